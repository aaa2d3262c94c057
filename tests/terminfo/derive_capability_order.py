#!/usr/bin/env python3
"""Derives the standard capability order of the compiled terminfo format.

The compiled format stores booleans, numbers and strings by position only. This
script takes the capability names from the installed terminfo(5) manual page (the
tables of boolean, numeric and string capabilities) and lets `tic` show their
positions: it compiles descriptions in which every capability carries a value that
identifies it, reads the compiled sections back and prints the three ordered name
lists as C++ initialiser lists, ready for run_front_end/terminal/terminfo_capabilities.cpp.

Usage:
  python3 tests/terminfo/derive_capability_order.py [--man PATH]

Needs `tic` on PATH and the manual page source (default
/usr/share/man/man5/terminfo.5.gz). Standard library only.
"""

from __future__ import annotations

import argparse
import gzip
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

KINDS = {"Booleans": "boolean", "Numeric": "number", "String": "string"}
ROW = re.compile(r"^([a-z0-9_]+)\t(\S+)\t(\S+)\t")


def manual_names(man_path: Path) -> dict[str, list[str]]:
    """The capability names of each kind, in the manual's (alphabetical) order."""
    opener = gzip.open if man_path.suffix == ".gz" else open
    with opener(man_path, "rt", encoding="utf-8", errors="replace") as source:
        lines = source.read().splitlines()
    names: dict[str, list[str]] = {"boolean": [], "number": [], "string": []}
    kind = None
    for line in lines:
        header = re.match(r"^\\fB(Booleans|Numeric|String)\tname", line)
        if header:
            kind = KINDS[header.group(1)]
            continue
        if line.startswith(".TE"):
            kind = None
            continue
        if kind:
            row = ROW.match(line)
            if row:
                names[kind].append(row.group(2))
    return names


def compile_entry(body: str) -> bytes:
    with tempfile.TemporaryDirectory() as directory:
        source = Path(directory) / "entry.src"
        source.write_text("zz-order|capability order probe,\n" + body, encoding="ascii")
        subprocess.run(["tic", "-o", directory, str(source)], check=True,
                       capture_output=True)
        return (Path(directory) / "z" / "zz-order").read_bytes()


def sections(data: bytes) -> tuple[bytes, list[int], list[bytes | None]]:
    magic, name_size, bool_count, num_count, str_count, table_size = struct.unpack(
        "<6h", data[:12])
    width = 4 if magic == 0o1036 else 2
    position = 12 + name_size
    booleans = data[position:position + bool_count]
    position += bool_count
    position += position % 2
    numbers = [int.from_bytes(data[position + i * width:position + (i + 1) * width],
                              "little", signed=True) for i in range(num_count)]
    position += num_count * width
    offsets = struct.unpack(f"<{str_count}h", data[position:position + 2 * str_count])
    position += 2 * str_count
    table = data[position:position + table_size]
    strings = [None if offset < 0 else table[offset:table.index(b"\0", offset)]
               for offset in offsets]
    return booleans, numbers, strings


def derive(names: dict[str, list[str]]) -> dict[str, list[str]]:
    order: dict[str, list[str]] = {}

    # Strings: each carries its own name as its value.
    _, _, strings = sections(compile_entry("".join(f"\t{n}=Z{n},\n" for n in names["string"])))
    order["string"] = [value[1:].decode("ascii") for value in strings]

    # Numbers: each carries 100 + its place in the manual's list.
    _, numbers, _ = sections(
        compile_entry("".join(f"\t{n}#{100 + i},\n" for i, n in enumerate(names["number"]))))
    order["number"] = [names["number"][value - 100] for value in numbers]

    # Booleans carry no value: compile one entry per bit of (place + 1) and read the
    # place back from the bits each position shows.
    count = len(names["boolean"])
    places = [0] * count
    for bit in range((count + 1).bit_length()):
        chosen = [n for i, n in enumerate(names["boolean"]) if (i + 1) >> bit & 1]
        booleans, _, _ = sections(compile_entry("".join(f"\t{n},\n" for n in chosen)))
        for position, value in enumerate(booleans):
            if value == 1:
                places[position] |= 1 << bit
    order["boolean"] = [names["boolean"][place - 1] for place in places[:count]]

    for kind in names:
        if sorted(order[kind]) != sorted(names[kind]):
            raise SystemExit(f"{kind}: tic's order does not cover the manual's names")
    return order


def cpp_list(names: list[str]) -> str:
    return ", ".join(f'"{name}"' for name in names)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--man", type=Path, default=Path("/usr/share/man/man5/terminfo.5.gz"))
    options = parser.parse_args(argv)
    order = derive(manual_names(options.man))
    for kind in ("boolean", "number", "string"):
        print(f"// {kind}s ({len(order[kind])})")
        print("{" + cpp_list(order[kind]) + "}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
