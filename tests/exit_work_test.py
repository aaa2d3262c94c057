#!/usr/bin/env python3
"""A failed run ends through the process's exit work, where coverage and leak checkers write.

  --coverage EXECUTABLE [--wine]  EXECUTABLE is built with --coverage: a run whose test
                                  fails must still write the coverage data of its source
                                  (a .gcda file, redirected by GCOV_PREFIX into a scratch
                                  directory).
  --leaks EXECUTABLE              EXECUTABLE is built with the address sanitizer: a run whose
                                  test leaks and fails must end with LeakSanitizer's report,
                                  which it writes at the process's exit.

Exit status 0 when the case holds, 1 otherwise.
"""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys
import tempfile


def run(command: list[str], env: dict[str, str]) -> subprocess.CompletedProcess:
    base = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    base["WINEDEBUG"] = "-all"
    base.update(env)
    return subprocess.run(command, env=base, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=300, check=False)


def check_coverage(command: list[str]) -> list[str]:
    with tempfile.TemporaryDirectory() as scratch:
        # Every directory of the object file's path is stripped: the data lands in scratch.
        done = run(command + ["--exact", "exit_work_after_failure"],
                   {"GCOV_PREFIX": scratch, "GCOV_PREFIX_STRIP": "99"})
        written = sorted(path.name for path in pathlib.Path(scratch).rglob("*.gcda"))
    problems = []
    if done.returncode != 101:
        problems.append(f"status {done.returncode}, expected 101")
    if not any(name.startswith("never_green") for name in written):
        problems.append(f"no coverage data of the suite's source was written (found {written})")
    return problems


def check_leaks(command: list[str]) -> list[str]:
    done = run(command + ["--exact", "leaks_then_fails"],
               {"ASAN_OPTIONS": "detect_leaks=1"})
    stderr = done.stderr.decode("utf-8", "replace")
    problems = []
    if "LeakSanitizer: detected memory leaks" not in stderr:
        problems.append("no leak report on standard error")
    if done.returncode in (0,):
        problems.append("the run ended with status 0")
    return problems


def main() -> int:
    arguments = sys.argv[1:]
    wine = "--wine" in arguments
    arguments = [a for a in arguments if a != "--wine"]
    if len(arguments) != 2 or arguments[0] not in ("--coverage", "--leaks"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, executable = arguments
    command = (["wine"] if wine else []) + [executable]
    problems = check_coverage(command) if mode == "--coverage" else check_leaks(command)
    for problem in problems:
        print(f"exit_work_test {mode}: {problem}")
    if not problems:
        print(f"exit_work_test {mode}: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
