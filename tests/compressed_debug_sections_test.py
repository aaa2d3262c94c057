#!/usr/bin/env python3
"""A program whose debug sections are compressed shows the same stack trace as the program.

Copies the program three ways: as it is, and with its debug sections compressed by objcopy
in each form it writes (ELF: SHF_COMPRESSED zlib sections and the older GNU ".zdebug_*"
sections; PE, with MinGW-w64's objcopy: ".zdebug_*" sections). Runs each copy the same way,
with a failing test and TESTRUN_BACKTRACE=full, and checks that every copy that really holds
compressed sections shows the same report as the plain one (addresses, thread ids and times
aside) and that the trace places the failing test's frame at its line.

Usage: python3 tests/compressed_debug_sections_test.py EXECUTABLE [--wine]
Exit status 0 when the check holds, 1 otherwise.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TEST = "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive"
# The failing check's frame, as the trace shows it with its position.
TEST_FRAME = re.compile(r"^ +at crates[/\\]app[/\\]tests[/\\]dashboard_refresh_tests\.cpp:91:5$",
                        re.M)
POSITION = re.compile(r"^ +at \S+:\d+(:\d+)?$", re.M)


def normalised(output: str) -> str:
    output = re.sub(r"0x[0-9a-fA-F]+", "<ADDR>", output)
    output = re.sub(r"' \(\d+\) panicked", "' (<TID>) panicked", output)
    return re.sub(r"finished in [0-9.]+s", "finished in <TIME>s", output)


def run(command: list[str]) -> str:
    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env.update({"TESTRUN_BACKTRACE": "full", "WINEDEBUG": "-all"})
    finished = subprocess.run(command + ["--test-threads", "1", "--exact", TEST],
                              capture_output=True, text=True, env=env, timeout=300)
    if finished.returncode != 101:
        raise SystemExit(f"{command} ended with {finished.returncode}, not 101:\n"
                         f"{finished.stdout}\n{finished.stderr}")
    return finished.stdout


def section_names(tool: str, path: Path) -> list[str]:
    """Each section's name, with " compressed" after the ELF ones flagged SHF_COMPRESSED."""
    if tool.endswith("objdump"):
        listing = subprocess.run([tool, "-h", str(path)], capture_output=True, text=True,
                                 check=True).stdout
        return re.findall(r"^\s*\d+\s+(\S+)", listing, re.M)
    listing = subprocess.run([tool, "-S", "-W", str(path)], capture_output=True, text=True,
                             check=True).stdout
    names = []
    for line in listing.splitlines():
        found = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\S*)", line)
        if found:
            names.append(found.group(1) + (" compressed" if "C" in found.group(2) else ""))
    return names


def main(argv: list[str]) -> int:
    if not argv or len(argv) > 2 or (len(argv) == 2 and argv[1] != "--wine"):
        print(__doc__, file=sys.stderr)
        return 2
    program = Path(argv[0])
    wine = len(argv) == 2
    if wine:
        objcopy = "x86_64-w64-mingw32-objcopy"
        lister = "x86_64-w64-mingw32-objdump"
        forms = {"zdebug": ["--compress-debug-sections"]}
        wanted = {"zdebug": ".zdebug_info"}
    else:
        objcopy, lister = "objcopy", "readelf"
        forms = {"zlib": ["--compress-debug-sections=zlib"],
                 "zdebug": ["--compress-debug-sections=zlib-gnu"]}
        wanted = {"zlib": ".debug_info compressed", "zdebug": ".zdebug_info"}

    problems = []
    with tempfile.TemporaryDirectory() as work:
        plain = Path(work) / program.name
        shutil.copy2(program, plain)
        copies = {}
        for form, options in forms.items():
            copy = Path(work) / form / program.name
            copy.parent.mkdir()
            subprocess.run([objcopy, *options, str(plain), str(copy)], check=True)
            if wanted[form] not in section_names(lister, copy):
                problems.append(f"{form}: objcopy left no {wanted[form]} section")
            copies[form] = copy

        command = ["wine"] if wine else []
        expected = normalised(run(command + [str(plain)]))
        if not TEST_FRAME.search(expected):
            problems.append(f"the plain program's trace has no position for the test:\n{expected}")
        for form, copy in copies.items():
            shown = normalised(run(command + [str(copy)]))
            if shown != expected:
                problems.append(f"{form}: the trace differs from the plain program's:\n{shown}\n"
                                f"expected:\n{expected}")
            else:
                print(f"{form}: the same trace, {len(POSITION.findall(shown))} positions")

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
