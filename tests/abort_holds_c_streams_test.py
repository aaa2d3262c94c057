#!/usr/bin/env python3
"""A failure that cannot be caught holds the C streams too: nothing printed follows its report.

Runs fixture_abort_beside_printf with two test threads a number of times. Its first test
prints a line through the captured std::cout, waits, then fails where it cannot unwind;
beside it the second test prints whole lines without pause through the C streams, "printf
line" to stdout (flushed after each) and "fprintf line" to stderr. Every run must end with:

- standard output: the run's first line, whole "printf line" lines, then the aborting test's captured output (its
  line and its first failure report) at the very end;
- standard error: whole "fprintf line" lines, then exactly the second failure report and
  the abort line.

Usage: python3 tests/abort_holds_c_streams_test.py EXECUTABLE [--wine] [--runs N]
Exit status 0 when every run holds, 1 otherwise.
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys

TEST = "aborts_beside_printf"
STDOUT_WHOLE = re.compile(
    r"\nrunning 2 tests\n(?:printf line\n)*"
    r"output before the abort\n\nthread '" + TEST + r"' \(\d+\) panicked at [^\n]*:\n"
    r"assertion failed: false\n(?:note: [^\n]*\n)?"
)
STDERR_WHOLE = re.compile(
    r"(?:fprintf line\n)*"
    r"\nthread '" + TEST + r"' \(\d+\) panicked at [^\n]*:\n"
    r"panic in a function that cannot unwind\n"
    r"thread caused non-unwinding panic\. aborting\.\n"
)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("executable")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--runs", type=int, default=20)
    options = parser.parse_args(argv)
    command = (["wine"] if options.wine else []) + [options.executable, "--test-threads", "2"]
    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env["WINEDEBUG"] = "-all"
    failures = 0
    for run in range(1, options.runs + 1):
        finished = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                  env=env, timeout=300)
        stdout = finished.stdout.decode("utf-8", errors="replace")
        stderr = finished.stderr.decode("utf-8", errors="replace")
        problems = []
        if finished.returncode in (0, 101):
            problems.append(f"ended with status {finished.returncode}, not by the abort")
        if "printf line" not in stdout or "fprintf line" not in stderr:
            problems.append("the printing test printed nothing before the abort")
        if STDOUT_WHOLE.fullmatch(stdout) is None:
            problems.append("standard output is not printed lines, then the aborting test's "
                            "output:\n" + stdout[-600:])
        if STDERR_WHOLE.fullmatch(stderr) is None:
            problems.append("standard error is not printed lines, then the report and the "
                            "abort line:\n" + stderr[-600:])
        for problem in problems:
            print(f"run {run}: {problem}", file=sys.stderr)
        failures += bool(problems)
    print(f"{options.runs - failures} of {options.runs} runs held the C streams")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
