#!/usr/bin/env python3
"""Checks that the run front end's includes point down its folders, never up or sideways.

The folders, from the bottom (folders on one rank are siblings and may not include each
other):

    0 text, debug_info                  1 platform        2 test_runtime    3 command_line
    4 terminal, selection               5 reports         6 run          7 entry

A file may include headers of its own folder and of folders of a lower rank. The drop-ins
(drop_ins/<name>/) sit above the entry: their files include the public headers and files of
their own drop-in only. The public
headers (include/run_front_end/) may include only each other; each belongs to the folder
that holds its source file (test_runtime for those without one), so a folder may include a
public header only when that folder is its own or a lower one. Every source lies in a
folder, none flat in run_front_end/, and no two headers share a name.

Usage: tools/check_include_direction.py [run_front_end folder]. Exit status 1 lists each
include that breaks the rule, with its file and line.
"""

import pathlib
import re
import sys

RANKS = {
    "text": 0,
    "debug_info": 0,
    "platform": 1,
    "test_runtime": 2,
    "command_line": 3,
    "terminal": 4,
    "selection": 4,
    "reports": 5,
    "run": 6,
    "entry": 7,
}
PUBLIC = "include"
DROP_INS = "drop_ins"
PUBLIC_DEFAULT_OWNER = "test_runtime"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}


def folder_of(root: pathlib.Path, path: pathlib.Path) -> str:
    return path.relative_to(root).parts[0]


def drop_in_problems(root: pathlib.Path, path: pathlib.Path, public_headers) -> list:
    """The includes of a drop-in's file that are neither public headers nor its own files."""
    parts = path.relative_to(root).parts
    if len(parts) < 3:
        return []  # the drop-ins' own CMake folder holds no sources
    drop_in = root / parts[0] / parts[1]
    problems = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        if target.startswith("run_front_end/"):
            if target[len("run_front_end/"):] not in public_headers:
                problems.append(f"{path}:{number}: includes \"{target}\", which is no public "
                                "header")
            continue
        if not any((base / target).is_file() for base in (path.parent, drop_in, drop_in / "include")):
            problems.append(f"{path}:{number}: includes \"{target}\", which is neither a public "
                            "header nor a file of its drop-in")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "run_front_end")
    problems = []
    files = sorted(p for p in root.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)

    private_headers = {}  # file name -> folder
    public_headers = {}  # file name -> owning folder
    sources = {}  # stem -> folder, for the sources of public headers
    for path in files:
        if path.parent == root:
            problems.append(f"{path}: lies flat in {root}/; it belongs in a folder")
            continue
        folder = folder_of(root, path)
        if folder == DROP_INS:
            continue
        if folder != PUBLIC and folder not in RANKS:
            problems.append(f"{path}: folder {folder}/ has no rank")
            continue
        if path.suffix == ".cpp":
            sources.setdefault(path.stem, folder)
        elif folder == PUBLIC:
            public_headers[path.name] = None
        elif path.name in private_headers:
            problems.append(f"{path}: a header named {path.name} is also in "
                            f"{private_headers[path.name]}/")
        else:
            private_headers[path.name] = folder
    for name in public_headers:
        public_headers[name] = sources.get(name[: -len(".h")], PUBLIC_DEFAULT_OWNER)

    for path in files:
        if path.parent == root:
            continue
        folder = folder_of(root, path)
        if folder == DROP_INS:
            problems.extend(drop_in_problems(root, path, public_headers))
            continue
        if folder != PUBLIC and folder not in RANKS:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            place = f"{path}:{number}: includes \"{target}\""
            if target.startswith("run_front_end/"):
                name = target[len("run_front_end/"):]
                if name not in public_headers:
                    problems.append(f"{place}, which is no public header")
                    continue
                owner = public_headers[name]
                if folder != PUBLIC and folder != owner and RANKS[owner] >= RANKS[folder]:
                    problems.append(f"{place}, which belongs to {owner}/, not below {folder}/")
                continue
            if folder == PUBLIC:
                problems.append(f"{place}: a public header includes only public headers")
                continue
            name = pathlib.PurePosixPath(target).name
            if (path.parent / target).is_file() and name not in private_headers:
                continue  # a file beside it that is no header of its own (tables, proxies)
            if name not in private_headers:
                problems.append(f"{place}, which is no header of the run front end")
                continue
            owner = private_headers[name]
            if owner != folder and RANKS[owner] >= RANKS[folder]:
                relation = "a sibling of" if RANKS[owner] == RANKS[folder] else "above"
                problems.append(f"{place}, which is in {owner}/ ({relation} {folder}/)")

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"include direction: {len(files)} files, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
