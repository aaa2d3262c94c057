#!/usr/bin/env python3
"""A run stopped from outside or by its own time limit still closes its report.

Runs fixture_process_ends (a passing test, a failing one, and m_hangs, which prints
"hanging", says so on standard error, and never ends) in a parallel run, each way once:

- stopped the way a test engine stops it at its time limit, once m_hangs printed: SIGTERM
  natively (as `timeout -s TERM` sends), the console's Ctrl-C event under Wine (which Wine
  makes of SIGINT). Reported as pretty, JSON lines and JUnit, each must name m_hangs on
  standard error, keep the earlier failure's text, and be whole: the JSON stream read by
  Python and by jq ends with its suite line, the JUnit document is accepted by xmllint and
  read back by junitparser with 3 tests and 2 failures. The status says the signal (Linux)
  or STATUS_CONTROL_C_EXIT (Windows; its low byte, as Wine passes it on), never 0.
- by TESTRUN_TEST_TIMEOUT=2: the same report, status 101, within a few seconds.

And a run whose test changes the working directory removes the premature-exit file it made
(TEST_PREMATURE_EXIT_FILE, a relative path) at its normal end.

Usage: python3 tests/interrupt_test.py FIXTURE [--wine]
Exit status 0 when everything holds, 1 otherwise.
"""

from __future__ import annotations

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")
# Wine hands the low byte of a Windows exit status to the Linux side.
STATUS_CONTROL_C_EXIT_SEEN_UNDER_WINE = 0xC000013A & 0xFF
TESTS = ["--exact", "a_passes", "b_fails", "m_hangs", "--test-threads", "4", "--color", "never"]
FORMATS = {
    "pretty": [],
    "json": ["-Zunstable-options", "--format", "json"],
    "junit": ["-Zunstable-options", "--format", "junit"],
}


def run(command: list[str], env: dict[str, str], cwd: str,
        stop_on: bytes | None, stop_signal: int) -> tuple[int, bytes, bytes, float]:
    """Runs `command`; with `stop_on`, sends `stop_signal` once standard output or standard
    error shows it. Returns the status, both streams and the seconds the run took."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, cwd=cwd)
    read = {"stdout": bytearray(), "stderr": bytearray()}
    shown = threading.Event()

    def drain(name: str) -> None:
        stream = getattr(process, name)
        while chunk := os.read(stream.fileno(), 65536):
            read[name] += chunk
            if stop_on is not None and stop_on in read[name]:
                shown.set()

    readers = [threading.Thread(target=drain, args=(name,), daemon=True) for name in read]
    for reader in readers:
        reader.start()
    if stop_on is not None and shown.wait(60):
        process.send_signal(stop_signal)
    try:
        status = process.wait(60)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
    for reader in readers:
        reader.join(10)
    return status, bytes(read["stdout"]), bytes(read["stderr"]), time.monotonic() - started


def report_problems(kind: str, stdout: bytes) -> list[str]:
    """What is wrong with the closed report of one format."""
    text = stdout.decode("utf-8", errors="replace")
    problems = []
    if kind == "pretty":
        for wanted in ["b's output", "---- m_hangs stdout ----\nabout to misbehave\nhanging\n",
                       "test result: FAILED. 1 passed; 2 failed"]:
            if wanted not in text:
                problems.append(f"the pretty report lacks {wanted!r}")
    elif kind == "json":
        lines = text.splitlines()
        try:
            events = [json.loads(line) for line in lines]
        except ValueError as error:
            return [f"a JSON line does not parse: {error}"]
        jq = subprocess.run(["jq", "-c", "."], input=stdout, capture_output=True)
        if jq.returncode != 0 or len(jq.stdout.splitlines()) != len(lines):
            problems.append("jq does not read the stream line by line")
        if not events or events[-1].get("type") != "suite" or events[-1].get("failed") != 2:
            problems.append("the stream does not end with a failed suite line")
        if not any(e.get("name") == "b_fails" and "b's output" in e.get("stdout", "")
                   for e in events):
            problems.append("the earlier failure's output is not in the stream")
    else:
        lint = subprocess.run(["xmllint", "--noout", "-"], input=stdout, capture_output=True)
        if lint.returncode != 0:
            problems.append("xmllint rejects the document: " + lint.stderr.decode(errors="replace"))
        back = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "junit_read_back.py")],
                              input=stdout, capture_output=True)
        if back.returncode != 0:
            problems.append("junitparser rejects the document: "
                            + back.stderr.decode(errors="replace"))
        else:
            counts = json.loads(back.stdout)
            if (counts["tests"], counts["failures"], counts["failed_cases"]) != (3, 2, 2):
                problems.append(f"junitparser reads {counts}, not 3 tests with 2 failures")
        if "b&apos;s output" not in text and "b's output" not in text:
            problems.append("the earlier failure's output is not in the document")
    return problems


def main(argv: list[str]) -> int:
    # The fixture gets interrupts the way a terminal's foreground does, even when this runs
    # as a script's background job, which starts with them ignored.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fixture")
    parser.add_argument("--wine", action="store_true")
    options = parser.parse_args(argv)
    prefix = ["wine"] if options.wine else []
    base_env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX")
                if name in os.environ}
    base_env.update({"WINEDEBUG": "-all", "TESTRUN_UNSTABLE": "1"})
    stop_signal = signal.SIGINT if options.wine else signal.SIGTERM
    stopped_status = STATUS_CONTROL_C_EXIT_SEEN_UNDER_WINE if options.wine else -signal.SIGTERM
    problems: list[str] = []

    with tempfile.TemporaryDirectory() as scratch:
        for kind, format_options in FORMATS.items():
            command = prefix + [options.fixture] + TESTS + format_options
            # Stopped from outside.
            status, stdout, stderr, _ = run(command, base_env, scratch, b"m_hangs is hanging", stop_signal)
            found = [f"{kind}, stopped: {problem}" for problem in report_problems(kind, stdout)]
            if status != stopped_status:
                found.append(f"{kind}, stopped: status {status}, expected {stopped_status}")
            if b"error: the run was interrupted by " not in stderr or b"m_hangs" not in stderr:
                found.append(f"{kind}, stopped: standard error does not name m_hangs: {stderr!r}")
            # Stopped by its own time limit.
            env = dict(base_env, TESTRUN_TEST_TIMEOUT="2")
            status, stdout, stderr, seconds = run(command, env, scratch, None, 0)
            found += [f"{kind}, time limit: {problem}"
                      for problem in report_problems(kind, stdout)]
            if status != 101:
                found.append(f"{kind}, time limit: status {status}, expected 101")
            if b"error: test m_hangs ran over its time limit of 2s" not in stderr:
                found.append(f"{kind}, time limit: standard error does not name m_hangs")
            if seconds > 15:
                found.append(f"{kind}, time limit: the run took {seconds:.1f} s")
            if found:
                found.append(f"{kind}: standard output was:\n"
                             + stdout.decode("utf-8", errors="replace")[-2000:])
            problems += found

        # The premature-exit file goes, wherever the tests moved the working directory.
        env = dict(base_env, TEST_PREMATURE_EXIT_FILE="premature_exit.marker")
        command = prefix + [options.fixture, "--exact", "changes_directory", "a_passes"]
        status, _, _, _ = run(command, env, scratch, None, 0)
        if status != 0:
            problems.append(f"the run that changes directory ended with {status}")
        if os.path.exists(os.path.join(scratch, "premature_exit.marker")):
            problems.append("the premature-exit file was left after a normal end")

    for problem in problems:
        print(problem, file=sys.stderr)
    print("interrupts: " + ("ok" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
