#!/usr/bin/env python3
"""Checks the documentation: every shown run is what the run gives, every option and
variable has its reference, every page is reachable from the README.

Four checks, each over README.md and every page under docs/:

1. Examples and their outputs. A page marks the code of a complete suite with a fence whose
   info string is `cpp example NAME [PATH] [added] [from=OTHER]`: a source file of the
   program NAME, kept at PATH (default NAME.cpp) in the example's folder. Several blocks with
   one NAME are the files of one program; a block for a PATH it already has shows that file
   anew, or with `added` goes at its end after a blank line ("Added to tests/x.cpp:"). A
   program first named with `from=OTHER` starts as a copy of OTHER. A `cpp file PATH` block
   is a file every example of the page gets (a header of the code under test, say); its
   folder is on the include path. An HTML comment line, which readers do not see,
   `<!-- variant NEW from=NAME PATH: `OLD` => `TEXT` -->` makes NEW as NAME with OLD replaced
   by TEXT in PATH (`\n` a line end; an empty OLD adds TEXT at the file's end), for the
   runs a page shows of a changed file ("had the check been ...").
   A block whose info string is `text output NAME [VARIABLE=VALUE...] [status=N] [ARGS...]`
   shows the standard output of NAME as the blocks before it make it, run with ARGS and
   those variables; `text stderr NAME ...` its standard error. When the block holds lines
   `$ [VARIABLE=VALUE...] PROGRAM ARGS...`, each is a run of its own with those arguments,
   showing the lines up to the next one (PROGRAM is the example whatever the line calls it).
   Each program is built with `COMPILER -std=c++20 -g -Wall -Wextra -Werror
   -fmacro-prefix-map=FOLDER/=`, as the guide's CMake builds a suite, against the checkout's
   public headers and the libraries of a build (`--lib-dir`), then run in its folder with
   only PATH and HOME from the environment. Its output and the block are both normalised by
   the golden cases' rules (tools/golden.py: run times, thread numbers, stack frames, the
   program's path as <PROGRAM>), and the example's folder, which a crash's place from the
   debug data shows, becomes <PROJECT>; then they must be equal. A block that no run gives
   is reported with its page, its line and a diff. `status=N` also checks the exit status
   (a negative N: the signal that ended it).
2. The reference. Every option of the product's `--help` must appear, in backquotes, in
   docs/command-line.md; every variable of run_front_end/platform/environment_names.h and
   every GTEST_* variable the GoogleTest drop-in reads, in docs/environment.md.
3. Links. Every relative link of a page must lead to a file that exists (and to a heading
   of it, when it names one).
4. Reachability. Every page under docs/ must be reachable from README.md by links.

Usage: check_docs.py --compiler CXX --include DIR --lib-dir DIR --product EXE [--root DIR]
The last line reads `N passed, M failed`, counting checked outputs and the other checks;
the exit status is 1 when anything failed.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import dataclasses
import difflib
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from compile_doc_snippets import FENCE, fenced_blocks, shown_path  # noqa: E402
from golden import normalise  # noqa: E402

FLAGS = ["-std=c++20", "-g", "-Wall", "-Wextra", "-Werror"]
# What run_front_end::run_front_end carries to a Linux link (run_front_end/CMakeLists.txt).
LINK_OPTIONS = ["-pthread", "-ldl", "-rdynamic", "-Wl,--wrap=exit", "-Wl,--wrap=quick_exit",
                "-Wl,--wrap=__cxa_throw"]
VARIABLE = re.compile(r"^[A-Z][A-Z0-9_]*=")
# `<!-- variant NEW from=NAME PATH: `OLD` => `NEW TEXT` -->`: the program NAME with OLD
# replaced by NEW TEXT in PATH (`\n` a line end), for a page's "had the check been ..." runs; an
# empty OLD adds NEW TEXT as the file PATH, or at its end. A comment, so readers do not see it.
VARIANT = re.compile(r"^\s*<!-- variant (?P<name>\S+) from=(?P<origin>\S+) (?P<path>\S+): "
                     r"`(?P<old>.*?)` => `(?P<new>.*)` -->$")
LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
RUN_TIMEOUT = 60
ROOT: list[pathlib.Path] = [pathlib.Path(".")]  # the root that reports name pages from


@dataclasses.dataclass
class Block:
    page: pathlib.Path
    line: int  # of the block's first content line, counting from 1
    words: list[str]
    body: list[str]


@dataclasses.dataclass
class Example:
    """A program as the blocks up to some point of its page make it."""
    name: str
    files: dict[str, list[str]] = dataclasses.field(default_factory=dict)  # path -> lines
    sources: list[str] = dataclasses.field(default_factory=list)  # its translation units
    places: dict[str, str] = dataclasses.field(default_factory=dict)  # path -> page:line

    def copy(self, name: str) -> "Example":
        return Example(name, {path: list(lines) for path, lines in self.files.items()},
                       list(self.sources), dict(self.places))

    def key(self) -> tuple:
        return (self.name, tuple(sorted((path, tuple(lines))
                                        for path, lines in self.files.items())))


@dataclasses.dataclass
class ShownRun:
    block: Block
    line: int  # of the shown output's first line
    stream: str  # "stdout" or "stderr"
    environment: dict[str, str]
    status: int | None
    arguments: list[str]
    shown: list[str]
    program: Example


def read_blocks(page: pathlib.Path) -> list[Block]:
    blocks: list[Block] = []
    lines = page.read_text(encoding="utf-8").splitlines()
    outside = 0  # the first line after the last block
    for start, end, first_line, words, body in fenced_blocks(lines, dedent=True):
        blocks += variants(page, lines, outside, start)
        blocks.append(Block(page, first_line, words, body))
        outside = end + 1
    return blocks + variants(page, lines, outside, len(lines))


def variants(page: pathlib.Path, lines: list[str], start: int, end: int) -> list[Block]:
    """The variant comments among lines[start:end], outside any block."""
    found: list[Block] = []
    for i in range(start, end):
        variant = VARIANT.match(lines[i])
        if variant:
            found.append(Block(page, i + 1, ["variant", variant["name"],
                                             f"from={variant['origin']}", variant["path"]],
                               [variant["old"], variant["new"].replace("\\n", "\n")]))
    return found


def leading_settings(words: list[str]) -> tuple[dict[str, str], int | None, list[str]]:
    """The VARIABLE=VALUE and status=N words that lead `words`, and the rest."""
    environment: dict[str, str] = {}
    status = None
    rest = list(words)
    while rest and (VARIABLE.match(rest[0]) or rest[0].startswith("status=")):
        key, value = rest.pop(0).split("=", 1)
        if key == "status":
            status = int(value)
        else:
            environment[key] = value
    return environment, status, rest


def shown_runs(block: Block, program: Example) -> list[ShownRun]:
    """The runs an output block shows: one per `$ COMMAND` line in it, else the one its
    info string names."""
    stream = "stdout" if block.words[1] == "output" else "stderr"
    environment, status, arguments = leading_settings(block.words[3:])
    commands = [i for i, line in enumerate(block.body) if line.startswith("$ ")]
    if not commands:
        return [ShownRun(block, block.line, stream, environment, status, arguments,
                         block.body, program)]
    runs = []
    for number, i in enumerate(commands):
        end = commands[number + 1] if number + 1 < len(commands) else len(block.body)
        # `$ [VARIABLE=VALUE...] PROGRAM ARGS...`: the program is the example itself.
        variables, _, words = leading_settings(shlex.split(block.body[i][2:]))
        runs.append(ShownRun(block, block.line + i + 1, stream, {**environment, **variables},
                             status, words[1:], block.body[i + 1:end], program))
    return runs


def page_runs(blocks: list[Block]) -> tuple[list[ShownRun], list[str]]:
    """Every shown run of a page, each with its program as the blocks before it make it;
    and the complaints about blocks that name no example."""
    shared: dict[str, list[str]] = {}
    examples: dict[str, Example] = {}
    runs: list[ShownRun] = []
    complaints: list[str] = []
    for block in blocks:
        words = block.words
        where = f"{shown_path(block.page, ROOT[0])}:{block.line}"
        if words[:2] == ["cpp", "file"] and len(words) == 3:
            shared[words[2]] = block.body
        elif words[:2] == ["cpp", "example"] and len(words) >= 3:
            name = words[2]
            origin = next((word[5:] for word in words[3:] if word.startswith("from=")), None)
            rest = [word for word in words[3:] if not word.startswith("from=")]
            added = "added" in rest
            rest = [word for word in rest if word != "added"]
            path = rest[0] if rest else f"{name}.cpp"
            if name not in examples:
                if origin is not None and origin not in examples:
                    complaints.append(f"{where}: `from={origin}` names no example before it")
                examples[name] = (examples[origin].copy(name) if origin in examples
                                  else Example(name))
            example = examples[name]
            if path in example.files and added:
                # "Added to tests/x.cpp": the block goes at the file's end, after a blank line.
                example.files[path] = example.files[path] + [""] + block.body
                example.places[path] += f", {where}"
            elif path in example.files:
                # The file shown whole again, as it is now.
                example.files[path] = list(block.body)
                example.places[path] = where
            else:
                example.files[path] = list(block.body)
                example.sources.append(path)
                example.places[path] = where
        elif words[:1] == ["variant"]:
            name, origin, path = words[1], words[2][5:], words[3]
            old_text, new_text = block.body
            if name not in examples:
                if origin not in examples:
                    complaints.append(f"{where}: `from={origin}` names no example before it")
                    continue
                examples[name] = examples[origin].copy(name)
            example = examples[name]
            text = "\n".join(example.files.get(path, []))
            if not old_text:
                text = f"{text}\n{new_text}" if text else new_text
                if path not in example.files:
                    example.sources.append(path)
                    example.places[path] = where
            elif text.count(old_text) != 1:
                complaints.append(f"{where}: `{old_text}` is not once in {path} of `{origin}`")
                continue
            else:
                text = text.replace(old_text, new_text)
            example.files[path] = text.split("\n")
        elif words[:2] in (["text", "output"], ["text", "stderr"]) and len(words) >= 3:
            if words[2] not in examples:
                complaints.append(f"{where}: the output of `{words[2]}`, which the page does "
                                  f"not mark as an example before it")
                continue
            program = examples[words[2]].copy(words[2])
            for path, lines in shared.items():
                program.files.setdefault(path, lines)
            runs += shown_runs(block, program)
    return runs, complaints


def build(example: Example, folder: pathlib.Path, options: argparse.Namespace) -> str | None:
    """Builds the example in `folder`; returns the compiler's complaint when it fails."""
    include_dirs = {str(folder)}
    for path, lines in example.files.items():
        target = folder / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text("\n".join(lines) + "\n", encoding="utf-8")
        if path not in example.sources:
            include_dirs.add(str(target.parent))
    libraries = sorted(str(library) for library in pathlib.Path(options.lib_dir).glob(
        "librun_front_end*.a"))
    command = [options.compiler, *FLAGS, f"-fmacro-prefix-map={folder}/=",
               *(f"-I{directory}" for directory in sorted(include_dirs)),
               f"-I{options.include}", *(str(folder / source) for source in example.sources),
               "-o", example.name,
               "-Wl,--start-group", *libraries, "-Wl,--end-group", *LINK_OPTIONS]
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                          errors="replace")
    if done.returncode == 0:
        return None
    # The compiler sees each file as the reader would write it, so its lines count from the
    # block's first line: say where each block stands.
    places = "".join(f"  {path} is the block at {place}\n"
                     for path, place in example.places.items())
    return places + done.stdout + done.stderr


def run(program: pathlib.Path, shown: ShownRun) -> tuple[int, bytes, bytes]:
    environment = {key: os.environ[key] for key in ("PATH", "HOME") if key in os.environ}
    environment.update(shown.environment)
    done = subprocess.run([str(program), *shown.arguments], cwd=program.parent,
                          env=environment, capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=RUN_TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def comparable(data: bytes, program: pathlib.Path) -> str:
    text = normalise(data, invocation=str(program)).decode("utf-8", errors="replace")
    return text.replace(f"{program.parent}/", "<PROJECT>/")


def check_run(shown: ShownRun, program: pathlib.Path, where: str) -> str | None:
    """What is wrong with one shown run, if anything."""
    command = " ".join([shown.program.name, *shown.arguments])
    try:
        status, out, err = run(program, shown)
    except subprocess.TimeoutExpired:
        return f"{where}: `{command}` still ran after {RUN_TIMEOUT}s"
    actual = comparable(out if shown.stream == "stdout" else err, program)
    expected = comparable(("\n".join(shown.shown) + "\n").encode("utf-8"), program)
    problems = []
    if actual != expected:
        shown_lines, run_lines = expected.splitlines(), actual.splitlines()
        first = next((i for i, (a, b) in enumerate(zip(shown_lines, run_lines)) if a != b),
                     min(len(shown_lines), len(run_lines)))
        where = f"{where.rsplit(':', 1)[0]}:{shown.line + first}"
        problems.append("".join(difflib.unified_diff(
            expected.splitlines(keepends=True), actual.splitlines(keepends=True),
            f"{where} (shown)", f"{command} (run)")))
    if shown.status is not None and status != shown.status:
        problems.append(f"exit status {status}, the page says {shown.status}\n")
    if not problems:
        return None
    return (f"{where}: the shown {shown.stream} of `{command}` is not what the run gives:\n"
            + "".join(problems))


def check_examples(pages: list[pathlib.Path], root: pathlib.Path,
                   options: argparse.Namespace) -> tuple[int, list[str]]:
    """Builds each program the pages' runs need and compares every shown run;
    (passed, failures)."""
    failures: list[str] = []
    programs: dict[tuple, list[ShownRun]] = {}
    for page in pages:
        runs, complaints = page_runs(read_blocks(page))
        failures += complaints
        for shown in runs:
            programs.setdefault((shown_path(page, root), *shown.program.key()),
                                []).append(shown)

    with tempfile.TemporaryDirectory(prefix="docs_examples_") as scratch:
        def check_program(numbered) -> tuple[int, list[str]]:
            number, (key, runs) = numbered
            page, example = key[0], runs[0].program
            folder = pathlib.Path(scratch) / f"{number}_{example.name}"
            folder.mkdir()
            complaint = build(example, folder, options)
            if complaint is not None:
                return 0, [f"{page}: the example `{example.name}` does not build:\n"
                           f"{complaint}"]
            found = [check_run(shown, folder / example.name, f"{page}:{shown.line}")
                     for shown in runs]
            bad = [problem for problem in found if problem]
            return len(found) - len(bad), bad

        passed = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
            for good, bad in pool.map(check_program, enumerate(programs.items())):
                passed += good
                failures += bad
    return passed, failures


def help_options(product: str) -> list[str]:
    done = subprocess.run([product, "--help"], capture_output=True, text=True,
                          errors="replace", env={"PATH": os.environ.get("PATH", "")})
    options = []
    for line in done.stdout.splitlines():
        found = re.match(r"^\s+(?:(-\w)[, ]\s*)?(--[\w-]+)?", line)
        if found and (found[1] or found[2]):
            options += [option for option in (found[1], found[2]) if option]
    return options


def variable_names(root: pathlib.Path) -> list[str]:
    names = re.findall(r'"([A-Z][A-Z0-9_]+)"', (
        root / "run_front_end/platform/environment_names.h").read_text(encoding="utf-8"))
    drop_in = root / "run_front_end/drop_ins/googletest"
    for source in sorted(drop_in.rglob("*.cpp")):
        names += re.findall(r'"(GTEST_[A-Z0-9_]+)"', source.read_text(encoding="utf-8"))
    return sorted(set(names))


def check_reference(root: pathlib.Path, product: str) -> list[str]:
    failures = []
    command_line = (root / "docs/command-line.md").read_text(encoding="utf-8")
    options = help_options(product)
    if not options:
        failures.append(f"`{product} --help` lists no option")
    for option in options:
        if not re.search(r"`" + re.escape(option) + r"(?![\w-])", command_line):
            failures.append(f"docs/command-line.md: the option `{option}` of --help is "
                            f"missing")
    environment = (root / "docs/environment.md").read_text(encoding="utf-8")
    for name in variable_names(root):
        if f"`{name}`" not in environment:
            failures.append(f"docs/environment.md: the variable `{name}` is missing")
    return failures


def prose_lines(page: pathlib.Path):
    """(number, line) of each line of a page outside its fenced blocks."""
    fence = ""
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        found = FENCE.match(line)
        if not fence:
            if found:
                fence = found["fence"]
            else:
                yield number, line
        elif (found and found["fence"][0] == fence[0] and len(found["fence"]) >= len(fence)
              and not found["info"].strip()):
            fence = ""


def heading_anchors(page: pathlib.Path) -> set[str]:
    anchors = set()
    for _, line in prose_lines(page):
        if line.startswith("#"):
            text = line.lstrip("#").strip().lower()
            text = re.sub(r"[^\w\- ]", "", text.replace("`", ""))
            anchors.add(text.replace(" ", "-"))
    return anchors


def page_links(page: pathlib.Path) -> list[tuple[int, str]]:
    return [(number, target) for number, line in prose_lines(page)
            for target in LINK.findall(line)]


def check_links(root: pathlib.Path, pages: list[pathlib.Path]) -> list[str]:
    failures = []
    reached = {(root / "README.md").resolve()}
    to_visit = [root / "README.md"]
    while to_visit:
        page = to_visit.pop()
        for number, target in page_links(page):
            if re.match(r"^[a-z]+:", target):
                continue  # another site
            path_part, _, anchor = target.partition("#")
            destination = (page.parent / path_part).resolve() if path_part else page.resolve()
            where = f"{shown_path(page, root)}:{number}"
            if not destination.exists():
                failures.append(f"{where}: the link `{target}` leads nowhere")
                continue
            if anchor and destination.suffix == ".md" and anchor not in heading_anchors(
                    destination):
                failures.append(f"{where}: the link `{target}` names no heading there")
            if destination.suffix == ".md" and destination not in reached:
                reached.add(destination)
                to_visit.append(destination)
    for page in pages:
        if page.resolve() not in reached:
            failures.append(f"{shown_path(page, root)}: not reachable from README.md by links")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", required=True, help="the C++ compiler to run")
    parser.add_argument("--include", required=True,
                        help="the run front end's public include directory")
    parser.add_argument("--lib-dir", required=True,
                        help="the build's folder of the run front end's libraries")
    parser.add_argument("--product", required=True, help="the built product, for its --help")
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent),
                        help="the repository's root (default: this checkout)")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="examples built at once (default: 2 at most)")
    options = parser.parse_args()

    root = pathlib.Path(options.root)
    ROOT[0] = root
    options.include = str(pathlib.Path(options.include).resolve())
    options.lib_dir = str(pathlib.Path(options.lib_dir).resolve())
    pages = [root / "README.md", *sorted((root / "docs").rglob("*.md"))]
    passed, failures = check_examples(pages, root, options)
    for name, found in (("reference", check_reference(root, options.product)),
                        ("links", check_links(root, pages[1:]))):
        failures += found
        if not found:
            passed += 1
            print(f"ok {name}")
    for failure in failures:
        print(f"FAILED {failure}")
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
