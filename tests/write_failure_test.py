#!/usr/bin/env python3
"""A run or a listing whose standard output cannot be written ends with one error line.

Starts the product with its standard output going to a pipe whose reading end is already
closed (every write fails with a broken pipe), to /dev/full (every write fails with "no
space left"), to /dev/null opened only for reading, and with no standard output at all (as
after `>&-` in a shell); the last two fail with "bad file descriptor". The child gets the default SIGPIPE disposition,
as from a shell, so a product that let the signal end it would die of it instead of
reporting. Each case must end with exit status 101 and exactly one line on standard error:
"error: " and a text naming the I/O error, "io error when listing tests: " leading it for
--list.

Usage: python3 tests/write_failure_test.py EXECUTABLE [--wine]
With --wine the Windows build runs under Wine, whose system texts name the same errors in
Windows words. Exit status 0 when every case holds, 1 otherwise.
"""

from __future__ import annotations

import os
import signal
import subprocess
import sys

# (arguments, standard output, expected start of the error line, words naming the error)
BROKEN_PIPE = "broken pipe"
NO_SPACE = "no space left on device"
BAD_DESCRIPTOR = "bad file descriptor"
# The same errors as the Windows build names them under Wine.
WINDOWS_WORDS = {
    BROKEN_PIPE: "pipe not connected",
    NO_SPACE: "disk full",
    BAD_DESCRIPTOR: "invalid handle",
}
CASES = [
    ([], "closed pipe", "error: ", BROKEN_PIPE),
    (["--quiet"], "closed pipe", "error: ", BROKEN_PIPE),
    (["--test-threads", "1"], "closed pipe", "error: ", BROKEN_PIPE),
    (["--list"], "closed pipe", "error: io error when listing tests: ", BROKEN_PIPE),
    (["--list", "--quiet"], "closed pipe", "error: io error when listing tests: ", BROKEN_PIPE),
    ([], "/dev/full", "error: ", NO_SPACE),
    (["--list"], "/dev/full", "error: io error when listing tests: ", NO_SPACE),
    ([], "read-only", "error: ", BAD_DESCRIPTOR),
    (["--list"], "read-only", "error: io error when listing tests: ", BAD_DESCRIPTOR),
    ([], "closed", "error: ", BAD_DESCRIPTOR),
    (["--logfile", os.devnull], "closed", "error: ", BAD_DESCRIPTOR),
    (["--list"], "closed", "error: io error when listing tests: ", BAD_DESCRIPTOR),
    (["-Zunstable-options", "--format", "junit"], "closed", "error: ", BAD_DESCRIPTOR),
    # The machine-readable reports write to their own copy of standard output.
    (["-Zunstable-options", "--format", "json"], "closed pipe", "error: ", BROKEN_PIPE),
    (["-Zunstable-options", "--format", "junit"], "/dev/full", "error: ", NO_SPACE),
    (["-Zunstable-options", "--format", "json"], "read-only", "error: ", BAD_DESCRIPTOR),
]


def run_into(command: list[str], arguments: list[str], target: str) -> subprocess.CompletedProcess:
    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env["WINEDEBUG"] = "-all"
    env["TESTRUN_UNSTABLE"] = "1"
    close_stdout = None
    if target == "closed pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        stdout = write_end
    elif target == "read-only":
        stdout = os.open(os.devnull, os.O_RDONLY)
    elif target == "closed":
        stdout = os.open(os.devnull, os.O_WRONLY)  # closed again in the child
        close_stdout = lambda: os.close(1)  # noqa: E731
    else:
        stdout = os.open(target, os.O_WRONLY)
    try:
        return subprocess.run(
            command + arguments,
            stdin=subprocess.DEVNULL,
            stdout=stdout,
            stderr=subprocess.PIPE,
            env=env,
            restore_signals=True,  # SIGPIPE back to its default in the child
            preexec_fn=close_stdout,
            timeout=120,
        )
    finally:
        os.close(stdout)


def problems_of(
    finished: subprocess.CompletedProcess, line_start: str, error_words: str
) -> list[str]:
    problems = []
    status = finished.returncode
    if status < 0:
        problems.append(f"ended by signal {signal.Signals(-status).name}")
    elif status != 101:
        problems.append(f"exit status {status}, expected 101")
    stderr = finished.stderr.decode("utf-8", errors="replace")
    lines = stderr.splitlines(keepends=True)
    if len(lines) != 1 or not stderr.endswith("\n"):
        problems.append(f"standard error is not exactly one line: {stderr!r}")
    elif not stderr.startswith(line_start):
        problems.append(f"error line does not start with {line_start!r}: {stderr!r}")
    elif error_words not in stderr.lower():
        problems.append(f"error line does not name the error ({error_words}): {stderr!r}")
    return problems


def main(argv: list[str]) -> int:
    wine = "--wine" in argv
    paths = [argument for argument in argv if argument != "--wine"]
    if len(paths) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    command = (["wine"] if wine else []) + paths
    failed = False
    for arguments, target, line_start, error_words in CASES:
        if wine:
            error_words = WINDOWS_WORDS[error_words]
        finished = run_into(command, arguments, target)
        problems = problems_of(finished, line_start, error_words)
        name = f"{' '.join(arguments) or '(no arguments)'} into {target}"
        for problem in problems:
            print(f"{name}: {problem}", file=sys.stderr)
        if not problems:
            print(f"{name}: {finished.stderr.decode('utf-8', errors='replace').strip()}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
