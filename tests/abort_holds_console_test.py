#!/usr/bin/env python3
"""A failure that cannot be caught holds the console: nothing follows its output and report.

Runs a fixture with two test threads a number of times. Its first test prints a line
through the captured std::cout, waits while another test works beside it, then lets an
exception of its own leave a noexcept function, which ends the process. Beside it:

- fixture_abort_beside_many (the default): quick tests finish all the time, so the run
  writes their result lines. Every run must end with standard output ending in the aborting
  test's captured output, written whole: no result line after it or inside it; and standard
  error holding exactly the failure report and the abort line.
- fixture_abort_beside_printf (--beside-printf): a test prints whole lines without pause
  through the C streams, "printf line" to stdout (flushed after each) and "fprintf line" to
  stderr; the holder holds the C streams too. Standard output must be the run's first line,
  whole "printf line" lines, then the aborting test's captured output at the very end;
  standard error whole "fprintf line" lines, then exactly the failure report and the abort
  line.
- --nocapture, with fixture_abort_beside_many: the tests' output is not captured. Both
  streams go to one pipe, which must end with the aborting test's failure report and the
  abort line: no result line between them or after them.

Usage: python3 tests/abort_holds_console_test.py EXECUTABLE [--beside-printf | --nocapture]
       [--wine] [--runs N]
Exit status 0 when every run holds, 1 otherwise.
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys


def report_patterns(test: str) -> tuple[str, str]:
    """The aborting test's captured output, and its report with the abort line."""
    captured = r"output before the abort\n"
    report = (r"\nthread '" + test + r"' \(\d+\) panicked at [^\n]*:\n"
              r"uncaught exception: must not fail\n"
              r"thread caused non-unwinding panic\. aborting\.\n")
    return captured, report


def problems_beside_many(stdout: str, stderr: str) -> list[str]:
    captured, report = report_patterns("aborts_beside_quick_tests")
    problems = []
    if re.search(captured + r"\Z", stdout) is None or stdout.count("output before the abort") != 1:
        problems.append("standard output does not end with the aborting test's output:\n"
                        + stdout[-600:])
    if re.fullmatch(report, stderr) is None:
        problems.append("standard error is not exactly the report and the abort line:\n"
                        + stderr[-600:])
    return problems


def problems_beside_printf(stdout: str, stderr: str) -> list[str]:
    captured, report = report_patterns("aborts_beside_printf")
    problems = []
    if "printf line" not in stdout or "fprintf line" not in stderr:
        problems.append("the printing test printed nothing before the abort")
    if re.fullmatch(r"\nrunning 2 tests\n(?:printf line\n)*" + captured, stdout) is None:
        problems.append("standard output is not printed lines, then the aborting test's "
                        "output:\n" + stdout[-600:])
    if re.fullmatch(r"(?:fprintf line\n)*" + report, stderr) is None:
        problems.append("standard error is not printed lines, then the report and the "
                        "abort line:\n" + stderr[-600:])
    return problems


def problems_without_capture(merged: str, _: str) -> list[str]:
    _, report = report_patterns("aborts_beside_quick_tests")
    if re.search(report + r"\Z", merged) is None:
        return ["the output does not end with the report and the abort line, together:\n"
                + merged[-600:]]
    return []


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("executable")
    parser.add_argument("--beside-printf", action="store_true")
    parser.add_argument("--nocapture", action="store_true")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--runs", type=int, default=20)
    options = parser.parse_args(argv)
    command = (["wine"] if options.wine else []) + [options.executable, "--test-threads", "2"]
    if options.nocapture:
        command.append("--nocapture")
    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env["WINEDEBUG"] = "-all"
    check = problems_beside_printf if options.beside_printf else problems_beside_many
    if options.nocapture:
        check = problems_without_capture
    failures = 0
    for run in range(1, options.runs + 1):
        finished = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT if options.nocapture
                                  else subprocess.PIPE, env=env, timeout=300)
        stdout = finished.stdout.decode("utf-8", errors="replace")
        stderr = (finished.stderr or b"").decode("utf-8", errors="replace")
        problems = []
        if finished.returncode in (0, 101):
            problems.append(f"ended with status {finished.returncode}, not by the abort")
        problems += check(stdout, stderr)
        for problem in problems:
            print(f"run {run}: {problem}", file=sys.stderr)
        failures += bool(problems)
    print(f"{options.runs - failures} of {options.runs} runs held the console")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
