#!/usr/bin/env python3
"""The run under Bazel: shards, the engine's filter and time limit, and its test.xml files.

Runs `bazel test` on the product (its tests over three shards, all passing) and on
//tests/bazel:engine_suite (four shards; tests that pass, fail, crash
and hang) offline, with the repositories Bazel would download replaced by the stand-ins in
tests/bazel/stand_ins, then reads every shard's test.xml with junitparser:

- every test of the suite is a test case of exactly one shard, the failing one with its
  report in its output, the crashing one as crashed and the hanging one as a timeout (--test_timeout);
- --test_filter=NAME runs that test alone;
- the test that checks its temporary directory against TEST_TMPDIR passes.

Usage: python3 tests/bazel/engine_test.py   (from anywhere; Bazel runs in the project root)
Exit status 0 when all holds, 1 otherwise.
"""

from __future__ import annotations

import glob
import os
import subprocess
import sys

from junitparser import Error, Failure, JUnitXml

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGET = "//tests/bazel:engine_suite"
LOGS = os.path.join(ROOT, "bazel-testlogs", "tests", "bazel", "engine_suite")
STAND_INS = os.path.join(ROOT, "tests", "bazel", "stand_ins")
TESTS = ["a_passes_plainly", "b_fails_with_a_message", "c_passes_again",
         "d_writes_in_its_temp_dir", "e_crashes", "f_passes_last", "g_hangs",
         "h_passes_at_the_end"]
TIME_LIMIT = 10

# Offline: the three repositories Bazel would fetch, from their stand-ins; the tests run
# without Bazel's sandbox, which a container may not allow.
OFFLINE = [f"--override_repository={name}={os.path.join(STAND_INS, name)}"
           for name in ("rules_cc", "rules_java", "remote_coverage_tools")]
COMMON = OFFLINE + ["--spawn_strategy=local", "--test_env=TESTRUN_THREADS=1",
                    f"--test_timeout={TIME_LIMIT}"]


def bazel_test(*arguments: str, target: str = TARGET) -> int:
    command = ["bazel", "test", target, *COMMON, *arguments]
    print("+", " ".join(command), flush=True)
    return subprocess.run(command, cwd=ROOT, stdin=subprocess.DEVNULL).returncode


def shard_cases() -> dict[str, list[tuple[str, object, str]]]:
    """Test name -> [(shard folder, its result or None, its output)], from every test.xml."""
    cases: dict[str, list[tuple[str, object, str]]] = {}
    files = sorted(glob.glob(os.path.join(LOGS, "shard_*_of_4", "test.xml")))
    if len(files) != 4:
        raise AssertionError(f"{len(files)} shard test.xml files, not 4")
    for path in files:
        shard = os.path.basename(os.path.dirname(path))
        for suite in JUnitXml.fromfile(path):
            for case in suite:
                result = next(iter(case.result), None)
                cases.setdefault(case.name, []).append((shard, result, case.system_out or ""))
    return cases


def main() -> int:
    problems: list[str] = []

    product = "//crates/app:dashboard_refresh_tests"
    status = bazel_test(target=product)
    if status != 0:
        problems.append(f"bazel test {product} ended with {status}, not 0")

    status = bazel_test()
    if status != 3:  # some tests failed
        problems.append(f"bazel test ended with {status}, not 3 (tests failed)")
    cases = shard_cases()
    if sorted(cases) != TESTS:
        problems.append(f"the shards' test cases are {sorted(cases)}, not {TESTS}")
    for name, seen in sorted(cases.items()):
        if len(seen) != 1:
            problems.append(f"{name} is in {len(seen)} shards: {[s for s, _, _ in seen]}")
            continue
        _, result, output = seen[0]
        if name.startswith("b_"):
            # A failed check's report is the test case's output.
            expected = isinstance(result, Failure) and "assertion `left == right` failed" in output
        elif name == "e_crashes":
            expected = isinstance(result, (Failure, Error)) and "crashed" in (
                (result.message or "") + (result.text or ""))
        elif name == "g_hangs":
            expected = isinstance(result, (Failure, Error)) and result.type == "timeout"
        else:
            expected = result is None
        if not expected:
            text = "passed" if result is None else \
                f"{type(result).__name__} type={result.type!r} message={result.message!r}"
            problems.append(f"{name}: {text}")

    status = bazel_test("--test_filter=f_passes_last")
    if status != 0:
        problems.append(f"bazel test --test_filter=f_passes_last ended with {status}, not 0")
    cases = shard_cases()
    if sorted(cases) != ["f_passes_last"]:
        problems.append(f"--test_filter=f_passes_last ran {sorted(cases)}")

    for problem in problems:
        print("FAIL", problem)
    print("ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
