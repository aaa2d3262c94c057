#!/usr/bin/env python3
"""A run shuffled by the clock can be repeated from the seed it shows.

Runs the product once with --shuffle (seed from the system clock) and one worker, reads
the seed from the run-start line "running 3 tests (shuffle seed: S)", runs it again with
--shuffle-seed S and checks that both runs started the tests in the same order and showed
the same seed. Under Wine the seed must also be a multiple of 100, since the Windows
clock counts in steps of 100 nanoseconds.

Usage: python3 tests/shuffle_replay_test.py EXECUTABLE [--wine]
Exit status 0 when the check holds, 1 otherwise.
"""

from __future__ import annotations

import os
import re
import subprocess
import sys

RUN_START = re.compile(r"^running 3 tests \(shuffle seed: (\d+)\)$", re.M)
TEST_LINE = re.compile(r"^test (\S+) \.\.\. ok$", re.M)


def run(command: list[str], arguments: list[str]) -> str:
    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env.update({"TESTRUN_UNSTABLE": "1", "WINEDEBUG": "-all"})
    finished = subprocess.run(
        command + ["-Zunstable-options", "--test-threads", "1"] + arguments,
        capture_output=True,
        text=True,
        env=env,
        timeout=300,
    )
    if finished.returncode != 0:
        raise SystemExit(f"run {arguments} ended with {finished.returncode}:\n{finished.stderr}")
    return finished.stdout


def seed_and_order(output: str) -> tuple[int, list[str]]:
    start = RUN_START.search(output)
    if not start:
        raise SystemExit(f"no run-start line with a seed in:\n{output}")
    return int(start.group(1)), TEST_LINE.findall(output)


def main(argv: list[str]) -> int:
    if not argv or len(argv) > 2 or (len(argv) == 2 and argv[1] != "--wine"):
        print(__doc__, file=sys.stderr)
        return 2
    wine = len(argv) == 2
    command = (["wine"] if wine else []) + [argv[0]]

    seed, order = seed_and_order(run(command, ["--shuffle"]))
    replayed_seed, replayed_order = seed_and_order(run(command, ["--shuffle-seed", str(seed)]))

    problems = []
    if len(order) != 3 or len(set(order)) != 3:
        problems.append(f"the clock-seeded run did not run three tests once each: {order}")
    if replayed_seed != seed:
        problems.append(f"the replay showed seed {replayed_seed}, not {seed}")
    if replayed_order != order:
        problems.append(f"seed {seed}: order {order}, replayed {replayed_order}")
    if wine and seed % 100 != 0:
        problems.append(f"seed {seed} from the Windows clock is not a multiple of 100")
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print(f"seed {seed} repeats the order {order}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
