#!/usr/bin/env python3
"""The console colour path inside a pseudo-terminal.

Runs the suite with standard output on a pseudo-terminal and TERM removed, so that
colour comes from the console terminal (console text attributes), not from a terminal
description:

  - the Windows build under Wine: Wine gives the program a console on the
    pseudo-terminal and shows every attribute change as an SGR sequence;
  - the Linux build: the platform stand-in writes the equivalent SGR sequence itself.

The output is replayed through a small SGR interpreter that tracks the foreground
colour of every printed character. The check: each result word "ok" (and nothing else)
is green, and the text after it is back in the default colour, that is, the console's
colour was really changed for the word and restored after it. --color auto is used, so
the pseudo-terminal must also count as a terminal.

Usage:
  python3 tests/terminfo/console_colour_pty.py build/linux/bin/dashboard_refresh_tests
  python3 tests/terminfo/console_colour_pty.py --wine build/windows/bin/dashboard_refresh_tests.exe

Exit status 0 when the check holds, 1 when it does not, 2 when the program could not be
run. Standard library only; POSIX only (pty).
"""

from __future__ import annotations

import argparse
import os
import pty
import re
import select
import subprocess
import sys
import time

GREEN = 32
SGR = re.compile(rb"\x1b\[([0-9;]*)m")
CURSOR_FORWARD = re.compile(rb"\x1b\[([0-9]*)C")
OTHER_CONTROL = re.compile(rb"\x1b(?:\[[0-9;?]*[A-Za-ln-z]|\([0-9A-Za-z]|[=>])")


def run_on_pty(command: list[str], env: dict[str, str], timeout: float) -> bytes:
    controller, terminal = pty.openpty()
    process = subprocess.Popen(command, stdin=terminal, stdout=terminal, stderr=terminal,
                               env=env, start_new_session=True)
    os.close(terminal)
    output = bytearray()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([controller], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(controller, 65536)
            except OSError:  # the terminal side is closed: the program has ended
                break
            if not chunk:
                break
            output += chunk
        elif process.poll() is not None:
            break
    else:
        process.kill()
    process.wait()
    os.close(controller)
    return bytes(output)


def coloured_text(output: bytes) -> list[tuple[str, int | None]]:
    """(character, foreground) for every printed character; None is the default colour."""
    foreground: int | None = None
    characters: list[tuple[str, int | None]] = []
    position = 0
    while position < len(output):
        sgr = SGR.match(output, position)
        if sgr:
            codes = [int(c) if c else 0 for c in sgr.group(1).split(b";")]
            for code in codes:
                if code in (0, 39):
                    foreground = None
                elif 30 <= code <= 37 or 90 <= code <= 97:
                    foreground = code
            position = sgr.end()
            continue
        forward = CURSOR_FORWARD.match(output, position)
        if forward:  # Wine's console moves over a blank instead of writing it
            characters.extend([(" ", None)] * int(forward.group(1) or b"1"))
            position = forward.end()
            continue
        other = OTHER_CONTROL.match(output, position)
        if other:
            position = other.end()
            continue
        characters.append((chr(output[position]), foreground))
        position += 1
    return characters


def check(characters: list[tuple[str, int | None]], default: set[int | None]) -> list[str]:
    text = "".join(c for c, _ in characters)
    problems = []
    ok_positions = set()
    for match in re.finditer(r"(?<=\.\.\. )ok|(?<=test result: )ok", text):
        ok_positions.update(range(match.start(), match.end()))
    # Four result words; Wine's console may draw the last line twice.
    if len(ok_positions) < 8:
        problems.append(f"expected four result words ok, found {len(ok_positions) // 2}")
    for index, (character, colour) in enumerate(characters):
        if not character.isprintable() or character == " ":
            continue
        wanted = {GREEN} if index in ok_positions else default
        if colour not in wanted:
            shown = text[max(0, index - 20):index + 5]
            problems.append(f"character {index} {character!r} of {shown!r} has colour {colour}, "
                            f"expected one of {sorted(wanted, key=str)}")
            break
    return problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the suite executable")
    parser.add_argument("--wine", action="store_true", help="run the program under wine")
    parser.add_argument("--timeout", type=float, default=120.0)
    options = parser.parse_args(argv)

    env = {name: value for name, value in os.environ.items()
           if name not in ("TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON")}
    env["TESTRUN_THREADS"] = "1"
    command = [options.program, "--color", "auto"]
    if options.wine:
        env["WINEDEBUG"] = "-all"
        command = ["wine"] + command
    try:
        output = run_on_pty(command, env, options.timeout)
    except OSError as error:
        print(f"cannot run {command[0]}: {error}", file=sys.stderr)
        return 2

    characters = coloured_text(output)
    # Wine's console writes the default colour as "no colour"; the Linux stand-in restores
    # the console's default explicitly (white on black, SGR 37).
    default = {None} if options.wine else {None, 37}
    problems = check(characters, default)
    if problems:
        print("console colour check FAILED:")
        for problem in problems:
            print("  " + problem)
        print("output: " + repr(output[:2000]))
        return 1
    print("console colour check ok: every result word green, the default restored after each")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
