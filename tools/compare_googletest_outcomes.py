#!/usr/bin/env python3
"""Runs a suite in GoogleTest's style twice, built on the GoogleTest drop-in and on GoogleTest
itself, and compares each test's outcome: passed, failed, or skipped (ignored, disabled).

Names map by the drop-in's rule: GoogleTest's `Suite.Name` is the run front end's
`Suite::Name` (`Prefix/Suite::Name/0`, `Suite/0::Name`). Our side is read from its JSON lines,
GoogleTest's from its XML document (--gtest_output=xml:FILE). Exits 1 with the list of
differences, 0 when every test has the same outcome on both."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def ours(command):
    environment = dict(os.environ, TESTRUN_UNSTABLE="1")
    run = subprocess.run(command + ["-Zunstable-options", "--format", "json"],
                         capture_output=True, env=environment, check=False)
    outcomes = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        event = json.loads(line)
        if event.get("type") != "test" or "name" not in event:
            continue
        kind = {"ok": "passed", "failed": "failed", "ignored": "skipped"}.get(event.get("event"))
        if kind:
            outcomes[event["name"]] = kind
    if not outcomes:
        sys.exit("the drop-in's run reported no test (status %d):\n%s" %
                 (run.returncode, run.stderr.decode("utf-8", "replace")))
    return outcomes


def peer(command):
    with tempfile.TemporaryDirectory() as folder:
        document = os.path.join(folder, "peer.xml")
        # A name relative to the folder, which a program under Wine reads as well.
        run = subprocess.run(command + ["--gtest_output=xml:peer.xml"], cwd=folder,
                             capture_output=True, check=False)
        if not os.path.exists(document):
            sys.exit("GoogleTest's run wrote no document (status %d):\n%s" %
                     (run.returncode, run.stdout.decode("utf-8", "replace")))
        root = ElementTree.parse(document).getroot()
    outcomes = {}
    for case in root.iter("testcase"):
        name = case.get("classname") + "::" + case.get("name")
        if case.find("failure") is not None or case.find("error") is not None:
            outcomes[name] = "failed"
        elif case.get("status") == "notrun" or case.get("result") in ("skipped", "suppressed") \
                or case.find("skipped") is not None:
            outcomes[name] = "skipped"
        else:
            outcomes[name] = "passed"
    return outcomes


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ours", required=True, help="the suite built on the drop-in")
    parser.add_argument("--peer", required=True, help="the suite built on GoogleTest")
    parser.add_argument("--emulator", default="",
                        help="what runs the programs (wine for a Windows build), if anything")
    arguments = parser.parse_args()
    emulator = [part for part in arguments.emulator.replace(";", " ").split() if part]

    our_outcomes = ours(emulator + [arguments.ours])
    peer_outcomes = peer(emulator + [os.path.abspath(arguments.peer)])
    differences = []
    for name in sorted(set(our_outcomes) | set(peer_outcomes)):
        mine = our_outcomes.get(name, "missing")
        theirs = peer_outcomes.get(name, "missing")
        if mine != theirs:
            differences.append("  %s: %s on the drop-in, %s on GoogleTest" % (name, mine, theirs))
    if differences:
        print("%d tests differ:" % len(differences))
        print("\n".join(differences))
        return 1
    print("%d tests, the same outcome on both" % len(our_outcomes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
