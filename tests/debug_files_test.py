#!/usr/bin/env python3
"""Stack traces read the same whether the debug data is in the executable or kept apart.

Builds tests/debug_files/probe.cpp (one failing test, its check two routines down, one of
them inlined) against the run front end's static libraries, once with its debug data in
the executable (the reference), and then kept apart from it:

  debuglink           stripped; probe.debug beside it, named by .gnu_debuglink
  debuglink_in_.debug stripped; the debug file in the .debug folder beside it
  gz_zlib             -gz=zlib: compressed sections, as the compiler and linker write them
  split_dwarf5        -gsplit-dwarf: skeleton units, the routines in probe.dwo
  split_dwarf4        the same with -gdwarf-4 (the GNU extension's attributes and forms)
  dwp                 the DWARF 4 units packed into probe.dwp by binutils' dwp, no .dwo left
  dwp_dwarf5          the DWARF 5 units packed by llvm-dwp (where it is installed)
  build_id            stripped without a link; the debug file in the system's build-id tree
  debuglink_in_system stripped; the debug file under the system's debug folder + its folder

Each runs with TESTRUN_BACKTRACE=full, and its trace (code addresses aside) must equal the
reference's. Then, where the debug data cannot be trusted or is gone, the probe's frames
must carry no position at all (never a wrong one), and keep their names from the symbol
table: a debug file whose CRC-32 differs from the link's, and split units whose .dwo files
were removed. The reference's own positions are held against the source's marked lines and,
on Linux, against addr2line.

The last two run the probe in a mount namespace of its own, with a folder of the test's
mounted on /usr/lib/debug; where the system gives no such namespace they are skipped.

With --windows the probe is built with the MinGW-w64 compiler given and run under Wine:
only the debug-link variants, which its objcopy writes into PE files.

Usage: python3 tests/debug_files_test.py --compiler CXX --include DIR [--windows]
           LIBRARY...
The libraries are the run front end's, in any order. Exit status 0 when every case holds.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PROBE = Path(__file__).resolve().parent / "debug_files" / "probe.cpp"
TIME_LIMIT = 60  # seconds, for any one compile, link or run
ADDRESS = re.compile(r"0x[0-9a-f]+")
FRAME = re.compile(r"^\s+\d+: (0x[0-9a-f]+) - (.*)$")
POSITION = re.compile(r"^\s+at (.*?):(\d+)(?::(\d+))?$")


def run(command: list[str], **options) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, timeout=TIME_LIMIT,
                          **options)


def checked(command: list[str], **options) -> None:
    finished = run(command, **options)
    if finished.returncode != 0:
        raise SystemExit(f"failed: {' '.join(command)}\n{finished.stdout}{finished.stderr}")


def parallel(commands: list[tuple[list[str], Path]]) -> None:
    """Runs the commands (each in its folder) at once; any failure ends the test."""
    started = [(command, subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, text=True))
               for command, folder in commands]
    for command, process in started:
        output, _ = process.communicate(timeout=TIME_LIMIT)
        if process.returncode != 0:
            raise SystemExit(f"failed: {' '.join(command)}\n{output}")


class Builder:
    def __init__(self, arguments: argparse.Namespace, root: Path):
        self.compiler = arguments.compiler
        self.windows = arguments.windows
        self.root = root
        self.compile_flags = ["-std=c++20", "-O1", "-I", str(Path(arguments.include).resolve())]
        libraries = ["-Wl,--start-group", *(str(Path(library).resolve())
                                             for library in arguments.libraries),
                     "-Wl,--end-group"]
        # The front end's own link options (its wraps among them), as the build gives them.
        libraries += arguments.link_options.split()
        if self.windows:
            self.link_flags = [*libraries, "-lshell32"]
            self.objcopy = "x86_64-w64-mingw32-objcopy"
            self.suffix = ".exe"
        else:
            # Without position-independent code the addresses in a trace are addr2line's.
            self.link_flags = [*libraries, "-no-pie", "-pthread", "-ldl"]
            self.objcopy = "objcopy"
            self.suffix = ""

    def folder(self, name: str) -> Path:
        path = self.root / name
        path.mkdir(parents=True, exist_ok=True)
        return path

    def build(self, flavours: dict[str, list[str]]) -> dict[str, Path]:
        """Compiles and links the probe once for each flavour of debug flags, each in a
        folder of its own (the split units land beside the object, named from it)."""
        programs = {name: self.folder(name) / f"probe{self.suffix}" for name in flavours}
        parallel([([self.compiler, *self.compile_flags, *flags, "-c", str(PROBE), "-o",
                    "probe.o"], programs[name].parent) for name, flags in flavours.items()])
        # Compression is the linker's to do as well.
        parallel([([self.compiler, "probe.o", "-o", programs[name].name, *self.link_flags,
                    *(flag for flag in flavours[name] if flag.startswith("-gz"))],
                   programs[name].parent) for name in flavours])
        return programs

    def stripped_by_build_id(self, program: Path, name: str) -> tuple[Path, Path]:
        """A copy of `program` without debug data or a link, and a folder laid out as the
        system's debug folder with its debug file under its build-id."""
        folder = self.folder(name)
        notes = run(["readelf", "-n", str(program)]).stdout
        found = re.search(r"Build ID: ([0-9a-f]+)", notes)
        if not found:
            raise SystemExit(f"{program} has no build-id:\n{notes}")
        build_id = found.group(1)
        root = self.folder(f"{name}_root")
        debug_file = root / ".build-id" / build_id[:2] / f"{build_id[2:]}.debug"
        debug_file.parent.mkdir(parents=True)
        copy = folder / program.name
        checked([self.objcopy, "--only-keep-debug", str(program), str(debug_file)])
        checked([self.objcopy, "--strip-debug", str(program), str(copy)])
        return copy, root

    def stripped_with_link_in_system(self, program: Path, name: str) -> tuple[Path, Path]:
        """A copy of `program` linked to a debug file that only a folder laid out as the
        system's debug folder holds, under the copy's own folder."""
        copy = self.stripped_with_link(program, name, ".")
        root = self.folder(f"{name}_root")
        placed = root / copy.parent.relative_to("/") / "probe.debug"
        placed.parent.mkdir(parents=True)
        shutil.move(copy.parent / "probe.debug", placed)
        return copy, root

    def stripped_with_link(self, program: Path, name: str, debug_folder: str) -> Path:
        """A copy of `program` without debug data, linked to its debug file in
        `debug_folder` (relative to the copy's folder)."""
        folder = self.folder(name)
        debug_file = folder / debug_folder / "probe.debug"
        debug_file.parent.mkdir(parents=True, exist_ok=True)
        copy = folder / program.name
        checked([self.objcopy, "--only-keep-debug", str(program), str(debug_file)])
        checked([self.objcopy, "--strip-debug", f"--add-gnu-debuglink={debug_file}",
                 str(program), str(copy)])
        return copy


SYSTEM_DEBUG_ROOT = Path("/usr/lib/debug")


def with_system_debug_root(folder: Path) -> list[str] | None:
    """A launcher that runs a program with `folder` mounted on the system's debug folder, in
    a user and mount namespace of its own; None where the system gives none."""
    if shutil.which("unshare") is None or not SYSTEM_DEBUG_ROOT.is_dir():
        return None
    launcher = ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                f'mount --bind "$0" {SYSTEM_DEBUG_ROOT} && exec "$@"', str(folder)]
    return launcher if run([*launcher, "true"]).returncode == 0 else None


def dwp_tool() -> str | None:
    return next((tool for tool in ("llvm-dwp", "llvm-dwp-16", "llvm-dwp-14")
                 if shutil.which(tool)), None)


def trace_of(program: Path, emulator: list[str]) -> list[str]:
    environment = {key: os.environ[key] for key in ("PATH", "HOME") if key in os.environ}
    environment.update({"TESTRUN_BACKTRACE": "full", "WINEDEBUG": "-all"})
    finished = run([*emulator, str(program), "--test-threads", "1", "--color", "never"],
                   env=environment, cwd=program.parent)
    lines = finished.stdout.splitlines()
    if "stack backtrace:" not in lines:
        raise SystemExit(f"{program}: no stack trace (status {finished.returncode})\n"
                         f"{finished.stdout}{finished.stderr}")
    start = lines.index("stack backtrace:") + 1
    end = start
    while end < len(lines) and lines[end].startswith(" "):
        end += 1
    return lines[start:end]


def masked(trace: list[str]) -> list[str]:
    return [ADDRESS.sub("<ADDR>", line) for line in trace]


def placed_frames(trace: list[str]) -> list[tuple[str, str, str, int]]:
    """(address, routine, file, line) of each frame that has a position."""
    found = []
    for i, line in enumerate(trace[:-1]):
        frame = FRAME.match(line)
        position = POSITION.match(trace[i + 1])
        if frame and position:
            found.append((frame.group(1), frame.group(2), position.group(1),
                          int(position.group(2))))
    return found


def probe_frames(trace: list[str]) -> list[tuple[str, str, str, int]]:
    """The placed frames in the probe's source."""
    return [frame for frame in placed_frames(trace)
            if re.split(r"[\\/]", frame[2])[-1] == PROBE.name]


def marked_line(text: str) -> int:
    return next(number for number, line in enumerate(PROBE.read_text().splitlines(), 1)
                if text in line)


def check_reference(trace: list[str], program: Path, windows: bool) -> list[str]:
    problems = []
    frames = probe_frames(trace)
    expected = [("check_total", marked_line("CHECK(total == 3)")),
                ("add_and_check", marked_line("check_total(item + 1)")),
                ("sum_items", marked_line("add_and_check(item);")),
                ("probe_fails_two_routines_down", marked_line("sum_items(1)"))]
    seen = [(routine, line) for _, routine, _, line in frames]
    for (name, line), got in zip(expected, seen + [("", 0)] * len(expected)):
        if name not in got[0] or got[1] != line:
            problems.append(f"reference: expected {name} at line {line}, got {got}")
    if windows or problems:
        return problems
    # addr2line reads the same debug data: the positions of every frame at an address,
    # inlined ones first. (It names some inlined routines otherwise: only lines compare.)
    for address in dict.fromkeys(address for address, _, _, _ in frames):
        at_address = [(routine, line) for a, routine, _, line in placed_frames(trace)
                      if a == address]
        answer = run(["addr2line", "-i", "-f", "-C", "-e", str(program),
                      hex(int(address, 16) - 1)]).stdout.splitlines()
        pairs = list(zip(answer[0::2], answer[1::2]))
        for (routine, line), (name, place) in zip(at_address, pairs):
            place_line = place.split(" ")[0].rsplit(":", 1)[-1]
            if place_line != str(line):
                problems.append(f"reference at {address}: {routine} line {line}, but "
                                f"addr2line says {name} at {place}")
        if len(pairs) != len(at_address):
            problems.append(f"reference at {address}: {len(at_address)} frames, addr2line "
                            f"{len(pairs)}")
    return problems


def check_unplaced(name: str, trace: list[str]) -> list[str]:
    """The probe's routines named (from the symbol table), but placed nowhere."""
    problems = []
    if probe_frames(trace) or any(PROBE.name in line for line in trace):
        problems.append(f"{name}: the probe's frames have positions:\n" + "\n".join(trace))
    if not any("check_total" in line for line in trace):
        problems.append(f"{name}: check_total is not named:\n" + "\n".join(trace))
    return problems


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--link-options", default="",
                        help="the front end's link options, separated by spaces")
    parser.add_argument("libraries", nargs="+")
    arguments = parser.parse_args()
    emulator = ["wine"] if arguments.windows else []

    with tempfile.TemporaryDirectory(prefix="debug_files_") as temporary:
        builder = Builder(arguments, Path(temporary).resolve())
        flavours = {"plain": ["-g"]}
        if not arguments.windows:
            flavours.update({"gz_zlib": ["-g", "-gz=zlib"],
                             "split_dwarf5": ["-g", "-gdwarf-5", "-gsplit-dwarf"],
                             "split_dwarf4": ["-g", "-gdwarf-4", "-gsplit-dwarf"]})
        programs = builder.build(flavours)
        plain = programs["plain"]
        reference = trace_of(plain, emulator)
        problems = check_reference(reference, plain, arguments.windows)

        variants = {
            "debuglink": builder.stripped_with_link(plain, "debuglink", "."),
            "debuglink_in_.debug": builder.stripped_with_link(plain, "dotdebug", ".debug"),
        }
        wrong_crc = builder.stripped_with_link(plain, "wrong_crc", ".")
        with open(wrong_crc.parent / "probe.debug", "ab") as debug_file:
            debug_file.write(b"\0")
        if not arguments.windows:
            sections = run(["readelf", "-S", "-W", str(programs["gz_zlib"])]).stdout
            if not re.search(r"\.debug_info\s.*\sC", sections):
                problems.append(f"gz_zlib: .debug_info is not compressed:\n{sections}")
            variants["gz_zlib"] = programs["gz_zlib"]
            variants["split_dwarf5"] = programs["split_dwarf5"]
            variants["split_dwarf4"] = programs["split_dwarf4"]
            packed = builder.folder("dwp") / "probe"
            shutil.copy(programs["split_dwarf4"], packed)
            # dwp finds the .dwo files from the folder it runs in.
            checked(["dwp", "-e", str(packed), "-o", f"{packed}.dwp"],
                    cwd=programs["split_dwarf4"].parent)
            variants["dwp"] = packed
            tool = dwp_tool()
            if tool is not None:
                packed5 = builder.folder("dwp_dwarf5") / "probe"
                shutil.copy(programs["split_dwarf5"], packed5)
                checked([tool, "-e", str(packed5), "-o", f"{packed5}.dwp"],
                        cwd=programs["split_dwarf5"].parent)
                variants["dwp_dwarf5"] = packed5
            else:
                print("skipped: dwp_dwarf5 (no llvm-dwp)")

        launchers = {name: emulator for name in variants}
        # Traces under a debug folder of the test's own compare with the plain program's
        # under the same: the system's debug files (the C library's) are out of sight there.
        references = {name: reference for name in variants}
        if not arguments.windows:
            for name, make in (("build_id", builder.stripped_by_build_id),
                               ("debuglink_in_system", builder.stripped_with_link_in_system)):
                copy, root = make(plain, name)
                launcher = with_system_debug_root(root)
                if launcher is None:
                    print(f"skipped: {name} (no mount namespace of the test's own here)")
                    continue
                variants[name] = copy
                launchers[name] = launcher
                references[name] = trace_of(plain, launcher)

        for name, program in variants.items():
            trace = trace_of(program, launchers[name])
            if masked(trace) != masked(references[name]):
                problems.append(f"{name}: the trace differs from the reference's:\n"
                                + "\n".join(trace) + "\nreference:\n"
                                + "\n".join(references[name]))
            else:
                print(f"ok: {name}")
        # The package is read in place of the .dwo files: with them gone, it alone places.
        unplaced = {"debuglink_with_wrong_crc": wrong_crc}
        if not arguments.windows:
            for flavour in ("split_dwarf4", "split_dwarf5"):
                (programs[flavour].parent / "probe.dwo").unlink()
                unplaced[f"{flavour}_without_dwo"] = programs[flavour]
            for name in ("dwp", "dwp_dwarf5"):
                if name not in variants:
                    continue
                trace = trace_of(variants[name], emulator)
                if masked(trace) != masked(reference):
                    problems.append(f"{name} without .dwo files: the trace differs:\n"
                                    + "\n".join(trace))
                else:
                    print(f"ok: {name} without .dwo files")
        for name, program in unplaced.items():
            found = check_unplaced(name, trace_of(program, emulator))
            problems += found
            if not found:
                print(f"ok: {name}")

    for problem in problems:
        print(f"FAILED: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
