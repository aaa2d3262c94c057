#!/usr/bin/env python3
"""The environment a test engine sets is honoured, as it is set by hand here.

Runs fixture_engine_files (passes_with_a_file, fails_with_a_file, leaves_an_output) with
TEST_TMPDIR, TEST_UNDECLARED_OUTPUTS_DIR and XML_OUTPUT_FILE set:
- the passing test's own directory under TEST_TMPDIR is gone after the run, the failing
  test's is there with its file;
- the output file is in TEST_UNDECLARED_OUTPUTS_DIR;
- the JUnit document in XML_OUTPUT_FILE is whole (xmllint) and reads back with junitparser
  with 3 tests and 1 failure, while standard output keeps the pretty report; no ".partial"
  file is left beside it;
- TESTBRIDGE_TEST_ONLY with a free argument runs only the test both select.
Then fixture_misbehaving's m_exit_zero (exit(0) after a passing and a failing test) with
XML_OUTPUT_FILE: the document of a run that ends early is whole, with the test's message. (An
exit rather than a crash, which the thread sanitizer's own handler would take first; the
crash closes the report the same way.)

Usage: python3 tests/test_engine_test.py BIN_DIR [--wine]
Exit status 0 when everything holds, 1 otherwise.
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")


def windows_path(path: str) -> str:
    """A Linux path as a program under Wine sees it."""
    return "Z:" + path.replace("/", "\\")


def junit_counts(path: str) -> tuple[dict | None, list[str]]:
    with open(path, "rb") as document:
        data = document.read()
    problems = []
    if subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode != 0:
        problems.append(f"xmllint rejects {path}")
    back = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "junit_read_back.py")],
                          input=data, capture_output=True)
    if back.returncode != 0:
        return None, problems + ["junitparser rejects it: " + back.stderr.decode(errors="replace")]
    return json.loads(back.stdout), problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("--wine", action="store_true")
    options = parser.parse_args(argv)
    suffix = ".exe" if options.wine else ""
    prefix = ["wine"] if options.wine else []
    seen = windows_path if options.wine else (lambda path: path)
    base_env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX")
                if name in os.environ}
    base_env["WINEDEBUG"] = "-all"
    problems: list[str] = []

    with tempfile.TemporaryDirectory() as scratch:
        temp_root = os.path.join(scratch, "tmp")
        outputs = os.path.join(scratch, "outputs")
        junit = os.path.join(scratch, "xml", "test.xml")
        for directory in (temp_root, outputs, os.path.dirname(junit)):
            os.makedirs(directory)
        env = dict(base_env, TEST_TMPDIR=seen(temp_root),
                   TEST_UNDECLARED_OUTPUTS_DIR=seen(outputs), XML_OUTPUT_FILE=seen(junit))
        program = os.path.join(options.bin_dir, "fixture_engine_files" + suffix)
        run = subprocess.run(prefix + [program, "--test-threads", "2"], env=env,
                             capture_output=True, cwd=scratch, timeout=120)
        stdout = run.stdout.decode(errors="replace")
        if run.returncode != 101 or "test result: FAILED. 2 passed; 1 failed" not in stdout:
            problems.append(f"the run ended with {run.returncode}:\n{stdout}"
                            + run.stderr.decode(errors="replace"))
        kept = sorted(os.listdir(temp_root))
        if len(kept) != 1 or not kept[0].startswith("fails_with_a_file-"):
            problems.append(f"TEST_TMPDIR holds {kept}, not the failing test's directory alone")
        elif not os.path.exists(os.path.join(temp_root, kept[0], "failing.txt")):
            problems.append("the failing test's file is not in its directory")
        if not os.path.exists(os.path.join(outputs, "output.txt")):
            problems.append("the output file is not in TEST_UNDECLARED_OUTPUTS_DIR")
        if sorted(os.listdir(os.path.dirname(junit))) != ["test.xml"]:
            problems.append(f"beside the JUnit file: {os.listdir(os.path.dirname(junit))}")
        else:
            counts, found = junit_counts(junit)
            problems += found
            if counts is not None and (counts["tests"], counts["failures"]) != (3, 1):
                problems.append(f"the JUnit file reads {counts}")

        # The engine's filter applies besides the free arguments.
        env = dict(base_env, TESTBRIDGE_TEST_ONLY="with_a_file")
        run = subprocess.run(prefix + [program, "passes", "leaves"], env=env,
                             capture_output=True, cwd=scratch, timeout=120)
        stdout = run.stdout.decode(errors="replace")
        if run.returncode != 0 or "test passes_with_a_file ... ok" not in stdout \
                or "running 1 test\n" not in stdout:
            problems.append(f"the engine's filter did not select one test:\n{stdout}")

        # A run that ends early still leaves a whole document.
        os.remove(junit)
        ending = os.path.join(options.bin_dir, "fixture_misbehaving" + suffix)
        env = dict(base_env, XML_OUTPUT_FILE=seen(junit))
        run = subprocess.run(prefix + [ending, "--exact", "a_passes", "b_fails", "m_exit_zero",
                                       "--test-threads", "1"],
                             env=env, capture_output=True, cwd=scratch, timeout=120)
        if run.returncode != 101:
            problems.append(f"the ending run ended with {run.returncode}")
        if not os.path.exists(junit):
            problems.append("the ending run left no JUnit file")
        else:
            counts, found = junit_counts(junit)
            problems += found
            if counts is not None and (counts["tests"], counts["failed_cases"]) != (3, 2):
                problems.append(f"the ending run's JUnit file reads {counts}")
            with open(junit, encoding="utf-8", errors="replace") as document:
                if "the process was ended with exit(0)" not in document.read():
                    problems.append("the ending run's JUnit file lacks the test's message")

    for problem in problems:
        print(problem, file=sys.stderr)
    print("test engine: " + ("ok" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
