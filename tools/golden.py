#!/usr/bin/env python3
"""End-to-end golden runner.

Runs every case under tests/golden/cases/<case-name>/ against a built executable
and compares its standard output, standard error and exit status with the files
stored beside the case.

A case directory holds:

  case.json   what to run (every key is optional):
                "program"         executable base name without extension
                                  (default "dashboard_refresh_tests")
                "args"            list of arguments (default []); each is a string,
                                  or {"hex": "66ff"} for an argument given as raw
                                  bytes (for arguments that are not valid UTF-8;
                                  under Wine, Wine converts them to the wide
                                  command line by the locale in "env")
                "env"             object of extra environment variables (default {});
                                  "{repo}" in a value stands for the repository's
                                  root directory as the program sees it (under
                                  Wine its Windows path), e.g. for a TERMINFO
                                  directory committed under tests/
                "status"          expected exit status (default 0); an object
                                  {"linux": N, "windows": M} where the platforms
                                  end differently (a crash: a signal on Linux,
                                  the exception code under Wine); a negative N
                                  is the signal that ended the process
                "platforms"       list among "linux", "windows" (default both)
                "timeout"         seconds before the run counts as hung (default 120)
                "interrupt_on"    a text: once standard output or standard error shows
                                  it, the program's process gets SIGINT, as from Ctrl-C
                                  in a terminal (under Wine, Wine hands it to the
                                  program as the console's Ctrl-C event)
                "normalise_seed"  true to mask clock-based shuffle seeds (default false)
                "json_lines"      true: every line of standard output must parse as
                                  one JSON object, by Python's reader and by jq
                                  (checked besides the comparison)
                "junit"           {"tests": N, "failures": N, "skipped": N}: standard
                                  output is one JUnit XML document; xmllint must
                                  accept it, and junitparser (a reader CI systems
                                  use, tools/junit_read_back.py) must read it back
                                  with these counts, stated and found by walking its
                                  test cases (present cases + skipped cases not listed
                                  = tests; ignored tests are not listed, tests that a
                                  fault left unrun are, with a skipped result)
                "files"           object mapping a path relative to the working
                                  directory (a file the program writes, such as a
                                  log file) to the name of a file in the case
                                  directory holding its expected content; a file
                                  that was not written fails the case. The content
                                  is normalised like the output streams.
                "trace"           "shown": the frames of stack traces stay, for the
                                  cases that check them (see rule (c))
                "description"     free text, ignored
  stdout      expected standard output (a missing file means empty)
  stderr      expected standard error (a missing file means empty)
  stdout.linux, stderr.linux, stdout.windows, stderr.windows
              optional per-platform expectations; when present they take the
              place of the plain file on that platform.

The run environment is clean: only PATH, HOME and the sanitizers' *SAN_OPTIONS
variables are passed on from the caller
(for Wine also WINEPREFIX when set, and WINEDEBUG=-all), then the case's "env".
Standard input is empty and the working directory is a fresh temporary
directory, so relative paths in "args" (such as a log file) land there.

Normalisation is applied to the actual output and to the expected files alike,
before comparing. These are the only rules; nothing else is normalised:

  (a) run times:
        "finished in 1.23s"      -> "finished in <TIME>s"
        "<0.123s>"               -> "<<TIME>s>"
        '"exec_time": 0.0012'    -> '"exec_time": <TIME>'
        'time="0.0012"'          -> 'time="<TIME>"'
  (b) thread numbers in failure reports:
        "thread 'NAME' (1234) panicked" -> "thread 'NAME' (<TID>) panicked"
  (c) stack traces: after a line that reads exactly "stack backtrace:", the run
      of directly following frame lines ("  12: ...", "             at ...")
      and omitted-frame lines ("      [... omitted 3 frames ...]") is replaced
      by the single line "<FRAMES>"; the "stack backtrace:" line and the note
      after the frames stay as they are.
      For a case with "trace": "shown" the frame lines stay instead, and only
      what depends on where the program was loaded and started is masked: the
      code address of a frame line ("   3: 0x00007f3a... - ") becomes "<ADDR>",
      and the frames after the last one whose "at" line names a file under
      "crates\" or "tests\" (those of the thread's start, the C and C++
      libraries and the system) are replaced by the single line "<FRAMES BELOW>".
      The line and column of an "at" line in the harness's own sources move with
      every edit of them, so they are masked too:
        "at run_front_end\test_runtime\stack_trace.cpp:311:54" -> "at run_front_end\test_runtime\stack_trace.cpp:<LINE>"
  (d) only for a case with "normalise_seed": true, clock-based shuffle seeds:
        "shuffle seed: 1234"     -> "shuffle seed: <SEED>"
        '"shuffle_seed": 1234'   -> '"shuffle_seed": <SEED>'
  (e) the invocation name, that is the path under which the runner started the
      executable (element 0 of its argument vector, which the help's usage
      line shows), depends on where the build lives:
        the path as the program receives it -> "<PROGRAM>"
      On Linux that is the executable's absolute path; under Wine it is the
      same file's Windows path (drive Z:, backslashes, ".exe") that Wine
      puts first on the command line.
  (f) benchmark figures, which vary from run to run:
        "median 1234 ns"           -> "median <N> ns"
        "spread 56 ns"             -> "spread <N> ns"
        ", 95 MiB/s"               -> ", <N> MiB/s"
        '"median": 1234.5'         -> '"median": <N>'
        '"deviation": 56.25'       -> '"deviation": <N>'
        '"mib_per_second": 95'     -> '"mib_per_second": <N>'
      (the JUnit time of a benchmark falls under rule (a)).

The native build writes source positions with its own separator, the slash,
where the Windows build writes backslashes; the stored files hold the Windows
form, and one rule gives the native form (applied to the expected text only, so
the comparison stays exact):

  (g) on Linux, every project source path in the expected text, that is a path
      that starts with one of the project's folders (crates, run_front_end,
      tests, examples, bench, fuzz) followed by a backslash, has its
      backslashes (written "\\\\" inside JSON strings) turned into slashes:
        "panicked at crates\\app\\tests\\suite.cpp:46:4" -> "panicked at crates/app/tests/suite.cpp:46:4"
        '"source_path": "crates\\\\app\\\\x.cpp"'            -> '"source_path": "crates/app/x.cpp"'
      --update on Linux stores the Windows form of what it saw when rule (g)
      gives the output back from it, else it writes the .linux file.

Usage:
  python3 tools/golden.py --bin build/linux/bin [--wine] [--update] [--program NAME]
                          [--without-positions] [FILTER...]

A FILTER selects the cases whose name contains it; --program the cases of that
program; --without-positions the cases whose expected output shows no source
position, for a build by clang, which records the place of a check or a
marking at the macro's closing parenthesis where g++ records the macro's name. --update rewrites the
expected files from the actual (normalised) output; a wrong exit status still
fails. The last line is "N passed, M failed"; the exit status is 1 when any case
failed.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import difflib
import functools
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_CASES = REPO_ROOT / "tests" / "golden" / "cases"
DEFAULT_PROGRAM = "dashboard_refresh_tests"
DEFAULT_TIMEOUT = 120.0
PLATFORMS = ("linux", "windows")
JUNIT_COUNTS = ("tests", "failures", "skipped")
# junitparser is a Debian package, so it is read by the system's own interpreter.
SYSTEM_PYTHON = "/usr/bin/python3"
KNOWN_KEYS = {
    "program",
    "args",
    "env",
    "status",
    "platforms",
    "timeout",
    "interrupt_on",
    "normalise_seed",
    "json_lines",
    "junit",
    "files",
    "trace",
    "description",
}

# --- normalisation -----------------------------------------------------------

_NUMBER = r"-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?"
_TIME_RULES = [
    (re.compile(r"finished in \d+\.\d\ds"), "finished in <TIME>s"),
    (re.compile(r"<\d+\.\d\d\ds>"), "<<TIME>s>"),
    (re.compile(r'"exec_time": ' + _NUMBER), '"exec_time": <TIME>'),
    (re.compile(r'time="' + _NUMBER + '"'), 'time="<TIME>"'),
]
_THREAD_RULE = (re.compile(r"thread '(.*?)' \(\d+\) panicked"), r"thread '\1' (<TID>) panicked")
_SEED_RULES = [
    (re.compile(r"shuffle seed: \d+"), "shuffle seed: <SEED>"),
    (re.compile(r'"shuffle_seed": \d+'), '"shuffle_seed": <SEED>'),
]
_BENCH_RULES = [
    (re.compile(r"median \d+ ns"), "median <N> ns"),
    (re.compile(r"spread \d+ ns"), "spread <N> ns"),
    (re.compile(r", \d+ MiB/s"), ", <N> MiB/s"),
    (re.compile(r'"(median|deviation|mib_per_second)": ' + _NUMBER), r'"\1": <N>'),
]
_TRACE_START = "stack backtrace:"
_FRAME_LINE = re.compile(r"^(?:\s*\d+: |\s+at |\s+\[\.\.\. omitted \d+ frames?\s*\.\.\.\])")


def _split_ending(line: str) -> tuple[str, str]:
    """Split a line into its text and its line end ("\\r\\n", "\\n" or "")."""
    if line.endswith("\r\n"):
        return line[:-2], "\r\n"
    if line.endswith("\n"):
        return line[:-1], "\n"
    return line, ""


def _collapse_frames(text: str) -> str:
    out: list[str] = []
    after_header = False
    frame_end: str | None = None  # line end of the last collapsed frame line
    for line in text.splitlines(keepends=True):
        body, end = _split_ending(line)
        if after_header and _FRAME_LINE.match(body):
            frame_end = end
            continue
        if frame_end is not None:
            out.append("<FRAMES>" + frame_end)
            frame_end = None
        after_header = body == _TRACE_START
        out.append(line)
    if frame_end is not None:
        out.append("<FRAMES>" + frame_end)
    return "".join(out)


_FRAME_ADDRESS = re.compile(r"^(\s*\d+: )0x[0-9a-f]+ - ")
_TEST_POSITION = re.compile(r"^\s+at (?:crates|tests)[\\/]")
_HARNESS_POSITION = re.compile(r"^(\s+at run_front_end[\\/][^:]*):\d+(?::\d+)?")


def _mask_frames(text: str) -> str:
    """Rule (c) for cases whose frames are shown."""
    lines = text.splitlines(keepends=True)
    out: list[str] = []
    i = 0
    while i < len(lines):
        out.append(lines[i])
        i += 1
        if _split_ending(lines[i - 1])[0] != _TRACE_START:
            continue
        end = i
        while end < len(lines) and _FRAME_LINE.match(_split_ending(lines[end])[0]):
            end += 1
        frames = lines[i:end]
        last_test = max((n for n, line in enumerate(frames) if _TEST_POSITION.match(line)),
                        default=None)
        addressed = any(_FRAME_ADDRESS.match(line) for line in frames)
        for n, line in enumerate(frames):
            if addressed and last_test is not None and n > last_test:
                out.append("<FRAMES BELOW>" + _split_ending(frames[-1])[1])
                break
            out.append(_HARNESS_POSITION.sub(r"\1:<LINE>", _FRAME_ADDRESS.sub(r"\1<ADDR> - ", line)))
        i = end
    return "".join(out)


def normalise(
    data: bytes,
    normalise_seed: bool = False,
    invocation: str | None = None,
    trace_shown: bool = False,
) -> bytes:
    """Apply the documented rule set to one output stream."""
    text = data.decode("utf-8", errors="surrogateescape")
    if invocation:
        text = text.replace(invocation, "<PROGRAM>")
    for pattern, replacement in _TIME_RULES:
        text = pattern.sub(replacement, text)
    text = _THREAD_RULE[0].sub(_THREAD_RULE[1], text)
    text = _mask_frames(text) if trace_shown else _collapse_frames(text)
    for pattern, replacement in _BENCH_RULES:
        text = pattern.sub(replacement, text)
    if normalise_seed:
        for pattern, replacement in _SEED_RULES:
            text = pattern.sub(replacement, text)
    return text.encode("utf-8", errors="surrogateescape")


# Rule (g): a project source path, its separators backslashes (doubled in JSON strings).
_PROJECT_FOLDERS = r"(?:crates|run_front_end|tests|examples|bench|fuzz)"
_WINDOWS_SOURCE_PATH = re.compile(
    r"(?<![\w\\/.])" + _PROJECT_FOLDERS + r"(?:(?:\\\\|\\)[\w.+-]+)+")
_NATIVE_SOURCE_PATH = re.compile(r"(?<![\w\\/.])" + _PROJECT_FOLDERS + r"(?:/[\w.+-]+)+")


def native_positions(data: bytes) -> bytes:
    """Rule (g): the Windows form of source paths turned into the native one."""
    text = data.decode("utf-8", errors="surrogateescape")
    text = _WINDOWS_SOURCE_PATH.sub(
        lambda match: match.group(0).replace("\\\\", "/").replace("\\", "/"), text)
    return text.encode("utf-8", errors="surrogateescape")


def windows_positions(data: bytes) -> bytes:
    """The inverse of rule (g), for --update: doubled backslashes on a JSON line."""
    lines = data.decode("utf-8", errors="surrogateescape").splitlines(keepends=True)
    out = []
    for line in lines:
        separator = "\\\\" if line.lstrip().startswith("{") else "\\"
        out.append(_NATIVE_SOURCE_PATH.sub(
            lambda match: match.group(0).replace("/", separator), line))
    return "".join(out).encode("utf-8", errors="surrogateescape")


# --- showing differences -------------------------------------------------------

_NEEDS_ESCAPE = re.compile(r"[\x00-\x1f\x7f\udc80-\udcff]|\s$")
_INVALID_UTF8 = re.compile(r"[\udc80-\udcff]")


def _display_lines(data: bytes) -> list[str]:
    """Lines for the diff; a line that would hide something is shown escaped."""
    text = data.decode("utf-8", errors="surrogateescape")
    shown = []
    for line in text.splitlines(keepends=True):
        body, end = _split_ending(line)
        if end == "\n" and not _NEEDS_ESCAPE.search(body):
            shown.append(body)
        elif _INVALID_UTF8.search(line):
            shown.append(repr(line.encode("utf-8", errors="surrogateescape")))
        else:
            shown.append(repr(line))
    return shown


def _diff(expected: bytes, actual: bytes, label: str) -> list[str]:
    return list(
        difflib.unified_diff(
            _display_lines(expected),
            _display_lines(actual),
            fromfile=f"{label} (expected)",
            tofile=f"{label} (actual)",
            lineterm="",
        )
    )


# --- cases ----------------------------------------------------------------------


@dataclass
class Case:
    name: str
    directory: Path
    program: str = DEFAULT_PROGRAM
    args: list[str | bytes] = field(default_factory=list)
    env: dict[str, str] = field(default_factory=dict)
    status: int | dict[str, int] = 0
    platforms: list[str] = field(default_factory=lambda: list(PLATFORMS))
    timeout: float = DEFAULT_TIMEOUT
    interrupt_on: str | None = None
    normalise_seed: bool = False
    json_lines: bool = False
    junit: dict[str, int] | None = None
    files: dict[str, str] = field(default_factory=dict)
    trace_shown: bool = False
    problem: str | None = None  # a malformed case.json, reported as a failure


def _is_status(value: object) -> bool:
    def is_integer(item: object) -> bool:
        return isinstance(item, int) and not isinstance(item, bool)

    if isinstance(value, dict):
        return set(value) == set(PLATFORMS) and all(is_integer(v) for v in value.values())
    return is_integer(value)


def load_case(directory: Path) -> Case:
    case = Case(name=directory.name, directory=directory)
    try:
        data = json.loads((directory / "case.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        case.problem = f"cannot read case.json: {error}"
        return case
    if not isinstance(data, dict):
        case.problem = "case.json must hold an object"
        return case
    unknown = sorted(set(data) - KNOWN_KEYS)
    if unknown:
        case.problem = "unknown keys in case.json: " + ", ".join(unknown)
        return case
    case.program = data.get("program", case.program)
    case.args = data.get("args", case.args)
    case.env = data.get("env", case.env)
    case.status = data.get("status", case.status)
    case.platforms = data.get("platforms", case.platforms)
    case.timeout = data.get("timeout", case.timeout)
    case.interrupt_on = data.get("interrupt_on", case.interrupt_on)
    case.normalise_seed = data.get("normalise_seed", case.normalise_seed)
    case.json_lines = data.get("json_lines", case.json_lines)
    case.files = data.get("files", case.files)
    case.junit = data.get("junit", case.junit)
    trace = data.get("trace")
    case.trace_shown = trace == "shown"
    args = _decode_args(case.args)
    if not isinstance(case.program, str) or not case.program:
        case.problem = '"program" must be a non-empty string'
    elif args is None:
        case.problem = '"args" must be a list of strings and {"hex": "..."} objects'
    elif not isinstance(case.env, dict) or not all(
        isinstance(k, str) and isinstance(v, str) for k, v in case.env.items()
    ):
        case.problem = '"env" must map strings to strings'
    elif not _is_status(case.status):
        case.problem = '"status" must be an integer or an object of integers by platform'
    elif not isinstance(case.platforms, list) or not all(p in PLATFORMS for p in case.platforms):
        case.problem = '"platforms" must be a list among "linux", "windows"'
    elif not isinstance(case.timeout, (int, float)) or case.timeout <= 0:
        case.problem = '"timeout" must be a positive number'
    elif case.interrupt_on is not None and (
        not isinstance(case.interrupt_on, str) or not case.interrupt_on
    ):
        case.problem = '"interrupt_on" must be a non-empty string'
    elif trace is not None and trace != "shown":
        case.problem = '"trace" must be "shown"'
    elif not isinstance(case.normalise_seed, bool):
        case.problem = '"normalise_seed" must be true or false'
    elif not isinstance(case.json_lines, bool):
        case.problem = '"json_lines" must be true or false'
    elif case.junit is not None and (
        not isinstance(case.junit, dict)
        or set(case.junit) != set(JUNIT_COUNTS)
        or not all(isinstance(v, int) and not isinstance(v, bool) for v in case.junit.values())
    ):
        case.problem = '"junit" must map "tests", "failures" and "skipped" to integers'
    elif not isinstance(case.files, dict) or not all(
        isinstance(k, str) and isinstance(v, str) and v and "/" not in v
        for k, v in case.files.items()
    ):
        case.problem = '"files" must map paths to names of files in the case directory'
    else:
        case.args = args
    return case


def _decode_args(args: object) -> list[str | bytes] | None:
    """The argument list of case.json: strings stay, {"hex": ...} objects become bytes."""
    if not isinstance(args, list):
        return None
    decoded: list[str | bytes] = []
    for argument in args:
        if isinstance(argument, str):
            decoded.append(argument)
        elif isinstance(argument, dict) and set(argument) == {"hex"}:
            try:
                decoded.append(bytes.fromhex(argument["hex"]))
            except (TypeError, ValueError):
                return None
        else:
            return None
    return decoded


def expected_path(case: Case, stream: str, platform: str) -> Path:
    platform_file = case.directory / f"{stream}.{platform}"
    return platform_file if platform_file.exists() else case.directory / stream


def read_expected(path: Path) -> bytes:
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return b""


def write_expected(path: Path, data: bytes) -> None:
    if data:
        path.write_bytes(data)
    elif path.exists():
        path.unlink()


# --- running ----------------------------------------------------------------------


@dataclass
class Config:
    bin_dir: Path
    wine: bool
    update: bool
    # Windows form of bin_dir as Wine shows it to the program (for rule (e)).
    wine_bin_dir: str = ""

    @property
    def platform(self) -> str:
        return "windows" if self.wine else "linux"


@dataclass
class Result:
    case: Case
    passed: bool
    lines: list[str]


def _run_environment(case: Case, config: Config) -> dict[str, str]:
    env = {}
    # Sanitizer settings pass too: they change how a sanitized build reports, not what the
    # program does.
    for name in ("PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.setdefault("PATH", "/usr/local/bin:/usr/bin:/bin")
    if config.wine:
        env["WINEDEBUG"] = "-all"
        if "WINEPREFIX" in os.environ:
            env["WINEPREFIX"] = os.environ["WINEPREFIX"]
    repo = _repository_path(config.wine)
    env.update({name: value.replace("{repo}", repo) for name, value in case.env.items()})
    return env


@functools.lru_cache(maxsize=None)
def _repository_path(wine: bool) -> str:
    """The repository's root as the program sees it (the "{repo}" of "env" values)."""
    return _windows_path(REPO_ROOT) if wine else str(REPO_ROOT)


def _invocation_name(exe: Path, config: Config) -> str:
    """Element 0 of the argument vector as the program receives it (rule (e))."""
    if config.wine:
        return config.wine_bin_dir.rstrip("\\") + "\\" + exe.name
    return str(exe)


def _start_wine_services() -> None:
    """Starts Wine's server and services before any case runs.

    The first Wine program to run starts them, and they inherit its standard
    handles; were that a case, they would hold its output pipes open long after
    the case ended. Started here, they hold /dev/null, and the persistent server
    keeps them up for the whole run.
    """
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL, "env": {**os.environ, "WINEDEBUG": "-all"}}
    try:
        subprocess.run(["wineserver", "-p"], timeout=60, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], timeout=300, **quiet)
    except (OSError, subprocess.SubprocessError):
        pass  # the cases then report whatever goes wrong


def _windows_path(directory: Path) -> str:
    """The Windows path under which Wine shows a host directory."""
    try:
        shown = subprocess.run(
            ["winepath", "-w", str(directory)],
            capture_output=True,
            text=True,
            timeout=120,
            env={**os.environ, "WINEDEBUG": "-all"},
        ).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        shown = ""
    return shown or "Z:" + str(directory).replace("/", "\\")


def _json_line_problems(data: bytes) -> list[str]:
    """One message per line of standard output that is not a JSON object."""
    problems = []
    for number, line in enumerate(data.decode("utf-8", errors="replace").splitlines(), 1):
        try:
            value = json.loads(line)
        except ValueError as error:
            problems.append(f"  stdout line {number} is not JSON: {error}")
            continue
        if not isinstance(value, dict):
            problems.append(f"  stdout line {number} is JSON but not an object")
    return problems


def _jq_problems(data: bytes) -> list[str]:
    """What jq says of standard output read as a stream of JSON values, one per line."""
    try:
        read = subprocess.run(["jq", "-c", "."], input=data, capture_output=True, timeout=60)
    except OSError as error:
        return [f"  cannot run jq (tools/install-deps.sh installs it): {error}"]
    if read.returncode != 0:
        return [f"  jq rejects standard output: {read.stderr.decode(errors='replace').strip()}"]
    if len(read.stdout.splitlines()) != len(data.splitlines()):
        return ["  jq reads a different number of JSON values than there are lines"]
    return []


def _junit_problems(data: bytes, expected: dict[str, int]) -> list[str]:
    """What xmllint and junitparser say of standard output read as a JUnit document."""
    try:
        lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True,
                              timeout=60)
        read = subprocess.run([SYSTEM_PYTHON, str(REPO_ROOT / "tools" / "junit_read_back.py")],
                              input=data, capture_output=True, timeout=60)
    except OSError as error:
        return [f"  cannot run a JUnit reader (tools/install-deps.sh installs them): {error}"]
    problems = []
    if lint.returncode != 0:
        problems.append("  xmllint rejects standard output: "
                        + lint.stderr.decode(errors="replace").strip())
    if read.returncode != 0:
        problems.append("  " + read.stderr.decode(errors="replace").strip())
        return problems
    found = json.loads(read.stdout)
    stated = {name: found[name] for name in JUNIT_COUNTS}
    # Ignored tests are counted as skipped but not listed; tests a fault left unrun are listed
    # with a skipped result.
    unlisted = found["skipped"] - found["skipped_cases"]
    walked = {"tests": found["cases"] + unlisted, "failures": found["failed_cases"],
              "skipped": unlisted + found["skipped_cases"]}
    if stated != expected:
        problems.append(f"  junitparser reads the counts {stated}, expected {expected}")
    if walked != expected:
        problems.append(f"  junitparser finds the test cases {walked}, expected {expected}")
    return problems


def _kill_group(process: subprocess.Popen) -> None:
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _communicate(process: subprocess.Popen, timeout: float,
                 interrupt_on: str | None) -> tuple[bytes, bytes]:
    """Both output streams, read to their end within `timeout` seconds (past it
    subprocess.TimeoutExpired); with `interrupt_on`, the process gets SIGINT once either
    stream shows that text."""
    if interrupt_on is None:
        return process.communicate(timeout=timeout)
    wanted = interrupt_on.encode()
    read: dict[str, bytearray] = {"stdout": bytearray(), "stderr": bytearray()}
    shown = threading.Event()

    def drain(name: str) -> None:
        stream = getattr(process, name)
        while chunk := os.read(stream.fileno(), 65536):
            read[name] += chunk
            if wanted in read[name]:
                shown.set()

    readers = [threading.Thread(target=drain, args=(name,), daemon=True) for name in read]
    for reader in readers:
        reader.start()
    deadline = time.monotonic() + timeout
    if shown.wait(timeout):
        try:
            os.kill(process.pid, signal.SIGINT)
        except ProcessLookupError:
            pass
    for reader in readers:
        reader.join(max(0.0, deadline - time.monotonic()))
    if any(reader.is_alive() for reader in readers):
        raise subprocess.TimeoutExpired(process.args, timeout)
    process.wait(max(0.0, deadline - time.monotonic()))
    return bytes(read["stdout"]), bytes(read["stderr"])


def run_case(case: Case, config: Config) -> Result:
    if case.problem:
        return Result(case, False, [f"  {case.problem}"])

    exe = config.bin_dir / (case.program + (".exe" if config.wine else ""))
    if not exe.is_file():
        return Result(case, False, [f"  program not found: {exe}"])
    command = (["wine"] if config.wine else []) + [str(exe)] + case.args
    invocation = _invocation_name(exe, config)
    written_files: dict[str, bytes | None] = {}

    with tempfile.TemporaryDirectory(prefix=f"golden-{case.name}-") as work_dir:
        try:
            process = subprocess.Popen(
                command,
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                cwd=work_dir,
                env=_run_environment(case, config),
                start_new_session=True,
            )
        except OSError as error:
            return Result(case, False, [f"  cannot start {command[0]}: {error}"])
        try:
            stdout, stderr = _communicate(process, case.timeout, case.interrupt_on)
        except subprocess.TimeoutExpired:
            _kill_group(process)
            try:
                # A helper process outside the group may still hold the pipes open.
                process.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            return Result(case, False, [f"  timed out after {case.timeout:g} s (hung?)"])
        finally:
            if process.poll() is None:
                _kill_group(process)
                process.wait()
        status = process.returncode
        for relative in case.files:
            try:
                written_files[relative] = (Path(work_dir) / relative).read_bytes()
            except OSError:
                written_files[relative] = None

    lines: list[str] = []
    passed = True
    expected_status = case.status
    if isinstance(expected_status, dict):
        expected_status = expected_status["windows" if config.wine else "linux"]
    if status != expected_status:
        passed = False
        shown = f"signal {-status}" if status < 0 else str(status)
        lines.append(f"  exit status: expected {expected_status}, got {shown}")

    if case.json_lines:
        problems = _json_line_problems(stdout) + _jq_problems(stdout)
        if problems:
            passed = False
            lines.extend(problems)
    if case.junit is not None:
        problems = _junit_problems(stdout, case.junit)
        if problems:
            passed = False
            lines.extend(problems)

    compared: list[tuple[str, bytes, Path]] = [
        (stream, actual_raw, expected_path(case, stream, config.platform))
        for stream, actual_raw in (("stdout", stdout), ("stderr", stderr))
    ]
    for relative, expected_name in case.files.items():
        content = written_files[relative]
        if content is None:
            passed = False
            lines.append(f"  file {relative} was not written")
            continue
        compared.append((f"file {relative}", content, case.directory / expected_name))

    native = config.platform == "linux"
    for label, actual_raw, path in compared:
        actual = normalise(actual_raw, case.normalise_seed, invocation, case.trace_shown)
        if config.update:
            stored = actual
            if native and path.suffix != ".linux":
                stored = windows_positions(actual)
                if native_positions(stored) != actual:
                    stored, path = actual, path.with_name(path.name + ".linux")
            if read_expected(path) != stored:
                write_expected(path, stored)
                lines.append(f"  updated {path.relative_to(case.directory.parent)}")
            continue
        expected = normalise(read_expected(path), case.normalise_seed, invocation, case.trace_shown)
        if native:
            expected = native_positions(expected)
        if expected != actual:
            passed = False
            lines.append(f"  {label} differs:")
            lines.extend(_diff(expected, actual, f"{case.name}/{path.name}"))
    return Result(case, passed, lines)


# --- main -----------------------------------------------------------------------------


# A source position in a report: "panicked at {file}:{line}:{column}", a trace's "at" line, a
# listing's place. clang records the place of a macro's closing parenthesis where g++ records
# its name, so a clang build runs only the cases without them (--without-positions).
_SOURCE_POSITION = re.compile(rb"\.(?:cpp|h):\d+|panicked at|\"start_line\": [1-9]")


def shows_positions(case: Case) -> bool:
    expected = [path for path in case.directory.iterdir()
                if path.name.split(".")[0] in ("stdout", "stderr")]
    expected += [case.directory / name for name in case.files.values()]
    return any(_SOURCE_POSITION.search(read_expected(path)) for path in expected)


def discover(cases_dir: Path, filters: list[str]) -> list[Case]:
    if not cases_dir.is_dir():
        return []
    names = sorted(
        entry.name
        for entry in cases_dir.iterdir()
        if entry.is_dir() and (entry / "case.json").is_file()
    )
    if filters:
        names = [name for name in names if any(f in name for f in filters)]
    return [load_case(cases_dir / name) for name in names]


def main(argv: list[str]) -> int:
    # The cases' programs get interrupts the way a terminal's foreground does. A script's
    # background job starts with them ignored, which its programs would inherit (and keep,
    # as a program started so should): they go back to the default here.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    parser = argparse.ArgumentParser(description="Run the golden cases against a build.")
    parser.add_argument("--bin", required=True, type=Path, help="directory of the executables")
    parser.add_argument("--wine", action="store_true", help="run <program>.exe under wine")
    parser.add_argument("--update", action="store_true", help="rewrite the expected files")
    parser.add_argument("--cases", type=Path, default=DEFAULT_CASES, help="case directory")
    parser.add_argument("--jobs", type=int, default=2, help="cases run at once (default 2)")
    parser.add_argument("--program", action="append", default=[],
                        help="run only the cases of this program (may be repeated)")
    parser.add_argument("--without-positions", action="store_true",
                        help="run only the cases whose expected output shows no source position "
                             "(for a build whose compiler records positions differently)")
    parser.add_argument("filters", nargs="*", help="run only cases whose name contains one")
    options = parser.parse_args(argv)

    sys.stdout.reconfigure(errors="backslashreplace")
    config = Config(bin_dir=options.bin.resolve(), wine=options.wine, update=options.update)
    if config.wine:
        _start_wine_services()
        config.wine_bin_dir = _windows_path(config.bin_dir)

    cases = discover(options.cases, options.filters)
    if not cases:
        print(f"golden: no case found in {options.cases}"
              + (f" matching {' '.join(options.filters)}" if options.filters else ""),
              file=sys.stderr)
        return 2
    if options.program:
        cases = [c for c in cases if c.problem or c.program in options.program]
    if options.without_positions:
        cases = [c for c in cases if c.problem or not shows_positions(c)]
    selected = [c for c in cases if c.problem or config.platform in c.platforms]
    skipped = len(cases) - len(selected)

    passed = failed = 0
    output_lock = threading.Lock()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        # map() yields in case order, so the report does not depend on timing.
        for result in pool.map(lambda case: run_case(case, config), selected):
            with output_lock:
                if result.passed:
                    passed += 1
                    print(f"ok {result.case.name}")
                else:
                    failed += 1
                    print(f"FAILED {result.case.name}")
                for line in result.lines:
                    print(line)
                sys.stdout.flush()

    summary = f"{passed} passed, {failed} failed"
    if skipped:
        summary += f", {skipped} skipped"
    print(summary)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
