#!/usr/bin/env python3
"""The files a run writes are opened without waiting: a FIFO that no one reads is an error.

Makes a FIFO and hands it to the product as --logfile (for a run and for a listing) and as
the shard status file (TEST_SHARD_STATUS_FILE). With no reader on the FIFO, opening it
would wait forever; each case must instead end within a few seconds with status 101 and
exactly one line on standard error, the io error naming the file and the reason. A run that
is still going after the time limit is killed and counts as failed.

Then a FIFO with a reader that starts reading only after a pause, as the log file of a run
of the 20000 quick tests of fixture_abort_beside_many: the log is far larger than what the
FIFO holds, so the run must wait for its reader (the file is not left non-blocking) and
the reader must get every result line.

Usage: python3 tests/nonblocking_open_test.py PRODUCT MANY_TESTS_FIXTURE
POSIX only. Exit status 0 when every case holds, 1 otherwise.
"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 10  # seconds; the runs themselves take a fraction of one
# The run of the slow reader's case has 20,000 tests, which the sanitizer builds take many
# seconds for: only a hang may exceed this.
SLOW_READER_TIME_LIMIT = 120
NO_READER = "No such device or address"
QUICK_TESTS = 20000


def clean_environment() -> dict[str, str]:
    return {name: os.environ[name] for name in ("PATH", "HOME") if name in os.environ}


def blocked_open_cases(product: str, fifo: str) -> list[str]:
    shard_env = {"TEST_TOTAL_SHARDS": "1", "TEST_SHARD_INDEX": "0",
                 "TEST_SHARD_STATUS_FILE": fifo}
    cases = [
        (["--logfile", fifo], {},
         f"error: io error when running tests: failed to create log file '{fifo}': {NO_READER}"),
        (["--list", "--logfile", fifo], {},
         f"error: io error when listing tests: failed to create log file '{fifo}': {NO_READER}"),
        ([], shard_env,
         f"error: io error when running tests: failed to create file '{fifo}': {NO_READER}"),
    ]
    problems = []
    for arguments, extra_env, expected in cases:
        found = len(problems)
        name = " ".join(arguments) or " ".join(f"{k}={v}" for k, v in extra_env.items())
        try:
            finished = subprocess.run([product, *arguments], stdin=subprocess.DEVNULL,
                                      capture_output=True, env={**clean_environment(), **extra_env},
                                      timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            problems.append(f"{name}: still running after {TIME_LIMIT} s (blocked opening "
                            "the FIFO?)")
            continue
        stderr = finished.stderr.decode("utf-8", errors="replace")
        if finished.returncode != 101:
            problems.append(f"{name}: exit status {finished.returncode}, expected 101")
        if stderr != expected + "\n":
            problems.append(f"{name}: standard error {stderr!r}, expected {expected!r}")
        if len(problems) == found:
            print(f"{name}: {stderr.strip()}")
    return problems


def slow_reader_case(fixture: str, fifo: str) -> list[str]:
    # The test holds a writing end itself, so that the reader never sees the end of the
    # file before the run has opened it; the run's end is told by its exit instead.
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    keeper = os.open(fifo, os.O_WRONLY)
    process = subprocess.Popen([fixture, "--skip", "aborts", "--logfile", fifo],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=clean_environment())
    chunks = []
    try:
        time.sleep(1)  # the run fills the FIFO and must wait for its reader meanwhile
        deadline = time.monotonic() + SLOW_READER_TIME_LIMIT
        while True:
            try:
                chunk = os.read(reader, 1 << 16)
            except BlockingIOError:
                chunk = b""
            if chunk:
                chunks.append(chunk)
                continue
            if process.poll() is not None:
                break
            if time.monotonic() > deadline:
                process.kill()
                process.wait()
                return [f"slow reader: the run did not end within {SLOW_READER_TIME_LIMIT} s"]
            time.sleep(0.01)
    finally:
        os.close(keeper)
        os.close(reader)
    stderr = process.stderr.read().decode("utf-8", errors="replace")
    process.stderr.close()
    problems = []
    if process.returncode != 0:
        problems.append(f"slow reader: exit status {process.returncode}, expected 0: {stderr!r}")
    lines = b"".join(chunks).split(b"\n")
    expected = [f"ok quick_{i:05}".encode() for i in range(QUICK_TESTS)] + [b""]
    if sorted(lines) != sorted(expected):
        problems.append(f"slow reader: the log holds {len(lines) - 1} lines, not the "
                        f"{QUICK_TESTS} result lines")
    if not problems:
        print(f"slow reader: {len(lines) - 1} log lines")
    return problems


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    product, fixture = argv
    with tempfile.TemporaryDirectory() as directory:
        fifo = os.path.join(directory, "fifo")
        os.mkfifo(fifo)
        problems = blocked_open_cases(product, fifo) + slow_reader_case(fixture, fifo)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
