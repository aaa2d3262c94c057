#!/usr/bin/env python3
"""A failing run whose debug data is damaged still ends as usual, and soon.

Makes copies of a failing suite's executable with one DWARF section overwritten by 0xff
bytes (texts without an end, numbers without an end, abbreviations that never close), runs
each with stack traces on, and checks that every run reports the failed test and ends with
status 101 within its time limit. Both ELF and PE executables are read.

Usage: python3 tests/damaged_debug_data_test.py EXECUTABLE TEST [--wine]
Exit status 0 when every copy behaves, 1 otherwise.
"""

from __future__ import annotations

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DAMAGED_SECTIONS = (".debug_str", ".debug_line_str", ".debug_abbrev", ".debug_line",
                    ".debug_info")
TIME_LIMIT_SECONDS = 60


def elf_sections(image: bytes) -> dict[str, tuple[int, int]]:
    """Name -> (file offset, size) of a little-endian ELF64 file's sections."""
    table, = struct.unpack_from("<Q", image, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", image, 0x3a)

    def header(index: int) -> tuple[int, int, int, int]:
        name, kind, _flags, _address, offset, size = struct.unpack_from(
            "<IIQQQQ", image, table + index * entry_size)
        return name, kind, offset, size

    _, _, names_offset, _ = header(names_index)
    sections = {}
    for index in range(count):
        name, kind, offset, size = header(index)
        end = image.index(b"\0", names_offset + name)
        if kind != 8:  # not NOBITS
            sections[image[names_offset + name:end].decode()] = (offset, size)
    return sections


def pe_sections(image: bytes) -> dict[str, tuple[int, int]]:
    """Name -> (file offset, size) of a PE file's sections; long names from the string table."""
    pe, = struct.unpack_from("<I", image, 0x3c)
    count, = struct.unpack_from("<H", image, pe + 6)
    symbols, symbol_count = struct.unpack_from("<II", image, pe + 12)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    strings = symbols + symbol_count * 18
    sections = {}
    for index in range(count):
        at = pe + 24 + optional_size + index * 40
        raw_name = image[at:at + 8].rstrip(b"\0")
        virtual_size, _address, raw_size, raw_offset = struct.unpack_from("<IIII", image, at + 8)
        if raw_name.startswith(b"/"):
            start = strings + int(raw_name[1:])
            raw_name = image[start:image.index(b"\0", start)]
        size = virtual_size if 0 < virtual_size < raw_size else raw_size
        sections[raw_name.decode()] = (raw_offset, size)
    return sections


def damaged_copy(source: str, section: str, folder: str) -> str | None:
    with open(source, "rb") as file:
        image = bytearray(file.read())
    sections = elf_sections(image) if image[:4] == b"\x7fELF" else pe_sections(image)
    if section not in sections:
        return None
    offset, size = sections[section]
    image[offset:offset + size] = b"\xff" * size
    name = os.path.basename(source)
    target = os.path.join(folder, section.lstrip(".") + "_" + name)
    with open(target, "wb") as file:
        file.write(image)
    shutil.copymode(source, target)
    return target


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("executable")
    parser.add_argument("test")
    parser.add_argument("--wine", action="store_true")
    options = parser.parse_args()

    env = {name: os.environ[name] for name in ("PATH", "HOME", "WINEPREFIX") if name in os.environ}
    env.update(WINEDEBUG="-all", TESTRUN_BACKTRACE="1")
    failures = []
    damaged = 0
    with tempfile.TemporaryDirectory() as folder:
        for section in DAMAGED_SECTIONS:
            copy = damaged_copy(options.executable, section, folder)
            if copy is None:
                continue
            damaged += 1
            command = (["wine"] if options.wine else []) + [
                copy, "--test-threads", "1", "--exact", options.test]
            try:
                run = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, errors="replace",
                                     timeout=TIME_LIMIT_SECONDS)
            except subprocess.TimeoutExpired:
                failures.append(f"{section}: still running after {TIME_LIMIT_SECONDS} s")
                continue
            expected = f"test {options.test} ... FAILED"
            if run.returncode != 101 or expected not in run.stdout or \
                    "stack backtrace:" not in run.stdout:
                failures.append(f"{section}: status {run.returncode}\n{run.stdout}{run.stderr}")
    if damaged == 0:
        failures.append("the executable has none of the sections to damage")
    for failure in failures:
        print("FAIL", failure)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
