#!/usr/bin/env python3
"""Writes the seed corpus of the parse_options fuzz target from the golden cases.

Every golden case of the product (tests/golden/cases/*/case.json whose program is the
product or one of its faulty-model builds) becomes one corpus file named after the case,
holding the case's argument vector and the environment variables that parse_options
reads, in the input layout of fuzz/parse_options_fuzz.cpp:

  byte 0    one bit per variable that is set, in the order of VARIABLES (bit 0 first);
            bit 7 stays clear, so the target puts the invocation name in front
  the rest  the arguments, each followed by a NUL byte, then the values of the set
            variables other than the bootstrap variable, last bit first, each followed
            by a NUL byte (the target takes them from the end, first bit first)

Arguments given as {"hex": "..."} objects are written as those bytes. Files in the
corpus directory that no case produces any more are removed.

Usage:
  python3 tools/make_fuzz_corpus.py [--cases DIR] [--out DIR]
"""

from __future__ import annotations

import argparse
import json
import sys
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_CASES = REPO_ROOT / "tests" / "golden" / "cases"
DEFAULT_OUT = REPO_ROOT / "fuzz" / "corpus" / "parse_options_fuzz"

# Must match kVariables in fuzz/parse_options_fuzz.cpp.
VARIABLES = [
    "TESTRUN_UNSTABLE",
    "TESTRUN_NOCAPTURE",
    "TESTRUN_SHUFFLE",
    "TESTRUN_SHUFFLE_SEED",
    "TESTRUN_TIME_UNIT",
    "TESTRUN_TIME_INTEGRATION",
    "TESTRUN_TIME_DOCTEST",
]


def argument_bytes(argument: object) -> bytes:
    if isinstance(argument, str):
        return argument.encode("utf-8")
    if isinstance(argument, dict) and set(argument) == {"hex"}:
        return bytes.fromhex(argument["hex"])
    raise ValueError(f"unsupported argument {argument!r}")


def corpus_entry(case: dict) -> bytes:
    env: dict[str, str] = case.get("env", {})
    selection = 0
    values: list[bytes] = []
    for bit, name in enumerate(VARIABLES):
        if name in env:
            selection |= 1 << bit
            if bit != 0:
                values.append(env[name].encode("utf-8"))
    data = bytearray([selection])
    for argument in case.get("args", []):
        data += argument_bytes(argument) + b"\0"
    for value in reversed(values):
        data += value + b"\0"
    return bytes(data)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", type=Path, default=DEFAULT_CASES)
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT)
    options = parser.parse_args(argv)

    entries: dict[str, bytes] = {}
    for case_file in sorted(options.cases.glob("*/case.json")):
        case = json.loads(case_file.read_text(encoding="utf-8"))
        if not case.get("program", "dashboard_refresh_tests").startswith(
            "dashboard_refresh_tests"
        ):
            continue
        entries[case_file.parent.name] = corpus_entry(case)

    options.out.mkdir(parents=True, exist_ok=True)
    for stale in options.out.iterdir():
        if stale.is_file() and stale.name not in entries:
            stale.unlink()
    for name, data in entries.items():
        path = options.out / name
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
    print(f"{len(entries)} corpus files in {options.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
