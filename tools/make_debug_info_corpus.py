#!/usr/bin/env python3
"""Writes the seed corpora of the debug_info and inflate fuzz targets (fuzz/*_fuzz.cpp).

Compiles a small program with two levels of inlined calls with g++, once with DWARF 4 and
once with DWARF 5, and writes for each:

  <version>-file      the linked executable, as the target's whole-file input
  <version>-file-zlib, <version>-file-zdebug
                      the same with its debug sections compressed by objcopy, as zlib
                      sections flagged SHF_COMPRESSED and in the GNU ".zdebug_*" form
  <version>-sections  its DWARF sections in the target's section layout: a byte of flags
                      (one bit per section present, in the order of SECTIONS), each present
                      section as a two-byte little-endian length and its bytes, then the
                      addresses of the program's routines as 8-byte little-endian values
  <version>-split-file
                      the program built with -gsplit-dwarf, with the sections of its split
                      units added to it (for DWARF 4 those of a .dwp package, with its unit
                      index), since the target serves the input as every file it asks for

and for the inflate target, from the DWARF 5 program's line and info sections and from the
whole program (large enough for blocks with codes of their own):

  <part>-<setting>    the part's size as 3 little-endian bytes, then the part compressed by
                      Python's zlib with that setting (stored, fixed codes, the fastest and
                      the best compression)

Usage:
  python3 tools/make_debug_info_corpus.py [--out DIR] [--inflate-out DIR]
"""

from __future__ import annotations

import argparse
import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_OUT = REPO_ROOT / "fuzz" / "corpus" / "debug_info_fuzz"
DEFAULT_INFLATE_OUT = REPO_ROOT / "fuzz" / "corpus" / "inflate_fuzz"
# Compression settings of the inflate seeds: level and strategy.
INFLATE_SETTINGS = {"stored": (0, zlib.Z_DEFAULT_STRATEGY), "fixed": (6, zlib.Z_FIXED),
                    "fast": (1, zlib.Z_DEFAULT_STRATEGY), "best": (9, zlib.Z_DEFAULT_STRATEGY)}

# Must match the order of the slots in fuzz/debug_info_fuzz.cpp.
SECTIONS = [".debug_info", ".debug_abbrev", ".debug_line", ".debug_line_str", ".debug_str",
            ".debug_str_offsets", ".debug_addr", ".debug_ranges", ".debug_rnglists"]

PROGRAM = r"""
static int depth;
[[gnu::noinline]] int leaf(int x) { depth += x; return depth; }
[[gnu::always_inline]] inline int inner(int x) { return leaf(x) + 1; }
[[gnu::always_inline]] inline int middle(int x) { return inner(x * 2) + 2; }
namespace space { [[gnu::noinline]] int outer(int x) { return middle(x) + 3; } }
int main(int argc, char**) { return space::outer(argc); }
"""


def section_bytes(executable: Path, name: str, work: Path) -> bytes | None:
    out = work / "section.bin"
    result = subprocess.run(["objcopy", "-O", "binary", f"--only-section={name}",
                             "--set-section-flags", f"{name}=alloc", str(executable), str(out)],
                            capture_output=True)
    if result.returncode != 0 or not out.exists() or out.stat().st_size == 0:
        return None
    return out.read_bytes()


# The sections of split units and packages that the reader uses.
SPLIT_SECTIONS = [".debug_info.dwo", ".debug_abbrev.dwo", ".debug_str.dwo",
                  ".debug_str_offsets.dwo", ".debug_rnglists.dwo", ".debug_cu_index"]


def split_file(source: Path, version: int, work: Path) -> bytes:
    folder = work / f"split{version}"
    folder.mkdir()
    subprocess.run(["g++", "-O2", f"-gdwarf-{version}", "-gsplit-dwarf", "-no-pie", "-c",
                    str(source), "-o", "chain.o"], cwd=folder, check=True)
    subprocess.run(["g++", "chain.o", "-o", "chain"], cwd=folder, check=True)
    units = folder / "chain.dwo"
    if version == 4:
        # binutils' dwp packs DWARF 4 split units only.
        subprocess.run(["dwp", "-e", "chain", "-o", "chain.dwp"], cwd=folder, check=True)
        units = folder / "chain.dwp"
    added = []
    for name in SPLIT_SECTIONS:
        data = section_bytes(units, name, work)
        if data is not None:
            part = folder / f"{name}.bin"
            part.write_bytes(data)
            added += ["--add-section", f"{name}={part}"]
    subprocess.run(["objcopy", *added, "chain", "combined"], cwd=folder, check=True)
    return (folder / "combined").read_bytes()


def routine_addresses(executable: Path) -> list[int]:
    listing = subprocess.run(["nm", "--defined-only", str(executable)], capture_output=True,
                             text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tT":
            found.append(int(parts[0], 16) + 1)
    return sorted(found)[:16]


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT)
    parser.add_argument("--inflate-out", type=Path, default=DEFAULT_INFLATE_OUT)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    args.inflate_out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        source = work / "chain.cpp"
        source.write_text(PROGRAM)
        for version in (4, 5):
            executable = work / f"chain{version}"
            subprocess.run(["g++", "-O2", f"-gdwarf-{version}", "-no-pie",
                            f"-fdebug-prefix-map={work}=", str(source), "-o", str(executable)],
                           check=True)
            (args.out / f"dwarf{version}-file").write_bytes(executable.read_bytes())
            for form, option in (("zlib", "zlib"), ("zdebug", "zlib-gnu")):
                compressed = work / f"chain{version}-{form}"
                subprocess.run(["objcopy", f"--compress-debug-sections={option}",
                                str(executable), str(compressed)], check=True)
                (args.out / f"dwarf{version}-file-{form}").write_bytes(compressed.read_bytes())
            flags = 0
            body = b""
            for index, name in enumerate(SECTIONS):
                data = section_bytes(executable, name, work)
                if index < 8 and data is None:
                    continue
                data = (data or b"")[:0xFFFF]
                if index < 8:
                    flags |= 1 << index
                body += struct.pack("<H", len(data)) + data
            addresses = b"".join(struct.pack("<Q", a) for a in routine_addresses(executable))
            (args.out / f"dwarf{version}-sections").write_bytes(bytes([flags]) + body + addresses)
            (args.out / f"dwarf{version}-split-file").write_bytes(split_file(source, version, work))
            if version != 5:
                continue
            parts = {name[1:]: section_bytes(executable, name, work) or b""
                     for name in (".debug_info", ".debug_line")}
            parts["program"] = executable.read_bytes()
            for part, data in parts.items():
                for setting, (level, strategy) in INFLATE_SETTINGS.items():
                    packer = zlib.compressobj(level, zlib.DEFLATED, 15, 8, strategy)
                    stream = packer.compress(data) + packer.flush()
                    (args.inflate_out / f"{part}-{setting}").write_bytes(
                        len(data).to_bytes(3, "little") + stream)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
