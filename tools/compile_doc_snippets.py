#!/usr/bin/env python3
"""Compiles the C++ snippets of documentation pages, so that a page never shows code that
does not build.

A snippet is a fenced block whose info string is `cpp compile`:

    ```cpp compile
    TEST(parse, reads_a_price) { CHECK_EQ(parse_cents("1.00"), 100); }
    ```

Blocks of other info strings (`cpp` alone, `cpp peer` for another harness's code, `text`,
`sh`, ...) are left alone. Each snippet is compiled on its own, as one translation unit, with
`COMPILER -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I INCLUDE_DIR`:

- A snippet with an `#include` line is a whole file and is compiled as it stands.
- A snippet without one is a fragment at namespace scope (tests, fixtures, helpers). It is
  compiled after this prelude, which gives it what a test file of the run front end usually
  includes:
      the standard headers <cmath>, <cstddef>, <cstdint>, <functional>, <limits>, <map>,
      <memory>, <optional>, <set>, <stdexcept>, <string>, <string_view>, <thread>, <tuple>,
      <utility>, <vector>;
      "run_front_end/checks.h" and "run_front_end/test_registration.h";
  then after the page's context blocks that came before it (below).
- A block whose info string is `cpp compile context` is compiled like a fragment, and is also
  put before every later fragment of its page: the code under test that the page's examples
  use, shown once. Declarations are enough, since nothing is linked.

- A block whose info string is `cpp compile NAME` is code written for a drop-in
  (run_front_end/drop_ins/NAME/): it is compiled with that drop-in's include folder first, and
  a fragment gets only the standard headers of the prelude, no context and none of the run
  front end's own headers (whose short macros the drop-in's would clash with).

The compiler sees `#line` directives, so its messages name the page and the line in it. A
snippet that fails is reported as `FAILED page:line`, with the compiler's messages. A page
without any snippet to compile is an error too, since a misspelt info string would
otherwise leave all its code unchecked.

Usage: compile_doc_snippets.py --compiler CXX --include DIR [--root DIR] PAGE...
The last line reads `N passed, M failed`, counting snippets; the exit status is 1 when a
snippet failed or a page had none.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import dataclasses
import os
import pathlib
import re
import subprocess
import sys
import tempfile

PRELUDE_HEADERS = [
    "<cmath>",
    "<cstddef>",
    "<cstdint>",
    "<functional>",
    "<limits>",
    "<map>",
    "<memory>",
    "<optional>",
    "<set>",
    "<stdexcept>",
    "<string>",
    "<string_view>",
    "<thread>",
    "<tuple>",
    "<utility>",
    "<vector>",
    '"run_front_end/checks.h"',
    '"run_front_end/test_registration.h"',
]

FLAGS = ["-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"]

FENCE = re.compile(r"^(?P<indent> *)(?P<fence>`{3,}|~{3,})(?P<info>.*)$")
INCLUDE = re.compile(r"^\s*#\s*include\b")


@dataclasses.dataclass
class Snippet:
    page: str  # as reports name it
    line: int  # of the block's first code line, counting from 1
    code: list[str]
    context: bool
    contexts: list["Snippet"]  # the page's context blocks before it
    drop_in: str = ""  # the drop-in whose headers it is written for, if any

    def is_whole_file(self) -> bool:
        return any(INCLUDE.match(line) for line in self.code)


def fenced_blocks(lines: list[str], dedent: bool = False):
    """Each fenced block of a page's lines: (index of its opening line, index of its closing
    line, number of its first body line counting from 1, the opening's info words, its body).
    A body stays as indented on the page (a block inside a list item, so that columns match
    it), or with `dedent` loses the opening fence's indentation."""
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        start, fence, indent = i, opening["fence"], len(opening["indent"])
        body: list[str] = []
        i += 1
        while i < len(lines):
            closing = FENCE.match(lines[i])
            if (closing and closing["fence"][0] == fence[0]
                    and len(closing["fence"]) >= len(fence) and not closing["info"].strip()):
                break
            line = lines[i]
            body.append(line[indent:] if dedent and line[:indent].isspace() else line)
            i += 1
        yield start, i, start + 2, opening["info"].split(), body
        i += 1


def read_snippets(path: pathlib.Path, shown_as: str) -> list[Snippet]:
    """The `cpp compile` blocks of a page, in their order."""
    snippets: list[Snippet] = []
    contexts: list[Snippet] = []
    lines = path.read_text(encoding="utf-8").splitlines()
    for _, _, first_line, words, body in fenced_blocks(lines):
        if words[:2] != ["cpp", "compile"]:
            continue
        is_context = words[2:] == ["context"]
        drop_in = words[2] if len(words) == 3 and not is_context else ""
        snippet = Snippet(shown_as, first_line, body, is_context,
                          [] if drop_in else list(contexts), drop_in)
        snippets.append(snippet)
        if is_context:
            contexts.append(snippet)
    return snippets


def escaped(text: str) -> str:
    return text.replace("\\", "\\\\").replace('"', '\\"')


def translation_unit(snippet: Snippet) -> str:
    """The source the compiler sees for a snippet."""
    parts: list[str] = []
    if not snippet.is_whole_file():
        parts += [f"#include {header}" for header in PRELUDE_HEADERS
                  if not (snippet.drop_in and header.startswith('"'))]
        for context in snippet.contexts:
            parts.append(f'#line {context.line} "{escaped(context.page)}"')
            parts += context.code
    parts.append(f'#line {snippet.line} "{escaped(snippet.page)}"')
    parts += snippet.code
    return "\n".join(parts) + "\n"


def compile_snippet(snippet: Snippet, compiler: str, include: str,
                    folder: str, index: int) -> tuple[Snippet, bool, str]:
    source = os.path.join(folder, f"snippet_{index}.cpp")
    with open(source, "w", encoding="utf-8") as file:
        file.write(translation_unit(snippet))
    drop_in_include = []
    if snippet.drop_in:
        folder_of_drop_in = pathlib.Path(include).parent / "drop_ins" / snippet.drop_in / "include"
        drop_in_include = [f"-I{folder_of_drop_in}"]
    command = [compiler, *FLAGS, *drop_in_include, f"-I{include}", source]
    try:
        done = subprocess.run(command, capture_output=True, text=True, errors="replace")
    except OSError as error:
        return snippet, False, f"cannot run {compiler}: {error}\n"
    return snippet, done.returncode == 0, done.stdout + done.stderr


def shown_path(path: pathlib.Path, root: pathlib.Path) -> str:
    try:
        return path.resolve().relative_to(root.resolve()).as_posix()
    except ValueError:
        return str(path)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", required=True, help="the C++ compiler to run")
    parser.add_argument("--include", required=True,
                        help="the run front end's public include directory")
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent),
                        help="pages are named relative to this directory in reports "
                             "(default: the repository's root)")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="compilers run at once (default: 2 at most)")
    parser.add_argument("pages", nargs="+", type=pathlib.Path)
    options = parser.parse_args()

    root = pathlib.Path(options.root)
    snippets: list[Snippet] = []
    pages_without_snippets: list[str] = []
    for page in options.pages:
        found = read_snippets(page, shown_path(page, root))
        if not found:
            pages_without_snippets.append(shown_path(page, root))
        snippets += found

    failed = 0
    with tempfile.TemporaryDirectory(prefix="doc_snippets_") as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
            results = pool.map(
                lambda numbered: compile_snippet(numbered[1], options.compiler,
                                                 options.include, folder, numbered[0]),
                enumerate(snippets))
            for snippet, compiled, messages in results:
                if compiled:
                    print(f"ok {snippet.page}:{snippet.line}")
                    continue
                failed += 1
                print(f"FAILED {snippet.page}:{snippet.line}: the snippet does not compile")
                sys.stdout.write(messages)
    for page in pages_without_snippets:
        print(f"FAILED {page}: no ```cpp compile block on the page")
    print(f"{len(snippets) - failed} passed, {failed} failed")
    return 1 if failed or pages_without_snippets else 0


if __name__ == "__main__":
    sys.exit(main())
