#!/usr/bin/env python3
"""Runs a Catch2-style suite built on the drop-in and the same files built on Catch2 itself, and
compares each test's outcome: passed, failed, or ignored (a hidden or skipped test, which
Catch2 does not run by default).

Names map one to one: the drop-in names a test by its text, as Catch2 does. The drop-in's side
is read from its listing and its JUnit document (a test the document leaves out was ignored),
Catch2's from its XML report (-r xml) and its listing of hidden tests. A [!mayfail] test is
ignored on the drop-in, whatever it does on Catch2. Only the tests the
peer build has are compared: the peer build holds the files that use what Catch2 2 has.
"""

import argparse
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def ours(command):
    env = dict(os.environ, TESTRUN_UNSTABLE="1")
    # Every test, from the listing ("name: test"): one the document leaves out is ignored.
    listed = subprocess.run(command + ["--list"], capture_output=True, text=True, env=env,
                            check=False)
    outcomes = {line.rsplit(": ", 1)[0]: "ignored"
                for line in listed.stdout.splitlines() if line.endswith(": test")}
    run = subprocess.run(command + ["-Zunstable-options", "--format", "junit",
                                    "--test-threads", "1"],
                         capture_output=True, env=env, check=False)
    for case in ElementTree.fromstring(run.stdout).iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            outcome = "failed"
        elif case.find("skipped") is not None:
            outcome = "ignored"
        else:
            outcome = "passed"
        # The document splits a name at its last "::" into a class and a name.
        group = case.get("classname")
        name = case.get("name") if group == "unit" else f"{group}::{case.get('name')}"
        outcomes[name] = outcome
    return outcomes


def peer(command):
    run = subprocess.run(command + ["-r", "xml"], capture_output=True, check=False)
    outcomes = {}
    for case in ElementTree.fromstring(run.stdout).iter("TestCase"):
        result = case.find("OverallResult")
        passed = result is not None and result.get("success") == "true"
        # The drop-in has no outcome for a failure that does not count: it ignores the test.
        if "[!mayfail]" in (case.get("tags") or ""):
            outcomes[case.get("name")] = "ignored"
        else:
            outcomes[case.get("name")] = "passed" if passed else "failed"
    listed = subprocess.run(command + ["--list-test-names-only", "[.]"],
                            capture_output=True, text=True, check=False)
    for name in listed.stdout.splitlines():
        if name.strip():
            outcomes.setdefault(name.strip(), "ignored")
    return outcomes


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ours", required=True, help="the suite built on the drop-in")
    parser.add_argument("--peer", required=True, help="the same files built on Catch2")
    parser.add_argument("--emulator", default="", help="runs our program (wine)")
    arguments = parser.parse_args()
    our_command = ([arguments.emulator] if arguments.emulator else []) + [arguments.ours]
    our_outcomes = ours(our_command)
    peer_outcomes = peer([arguments.peer])
    if not peer_outcomes:
        print("the peer build reported no test")
        return 1
    differences = []
    for name, outcome in sorted(peer_outcomes.items()):
        mine = our_outcomes.get(name)
        if mine != outcome:
            differences.append(f"  {name!r}: Catch2 {outcome}, drop-in {mine or 'missing'}")
    if differences:
        print("outcomes differ:")
        print("\n".join(differences))
        return 1
    print(f"{len(peer_outcomes)} outcomes match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
