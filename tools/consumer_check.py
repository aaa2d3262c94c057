#!/usr/bin/env python3
"""Builds the example consumer project (examples/consumer/) the ways a user's project takes
the run front end, and checks what the user gets each time.

Ways, run in this order (each named one runs; default: all):
  front_end     this project configured with GoogleTest's sources pointing nowhere, as on a
                machine without them: the product builds and passes, and the run front end
                installs into WORK/prefix
  subdirectory  the consumer with add_subdirectory(<this checkout>)
  fetch         the consumer with FetchContent from this repository (its HEAD commit)
  package       the consumer with find_package(run_front_end CONFIG) from WORK/prefix
  pkg_config    the consumer's suite compiled by a plain g++ with pkg-config's flags
  windows       the consumer with add_subdirectory and the MinGW-w64 toolchain, under Wine

For each CMake way: `ctest -N` holds exactly the suite's tests; `ctest` passes with the
ignored test skipped; a test that prints an ignored test's result line on a std::thread and
then fails is failed in CTest, with that line captured in its own failure output; the
suite's JUnit report is read back by tools/junit_read_back.py.

Usage: python3 tools/consumer_check.py [--work DIR] [WAY...]
Exit status 0 when every way holds, 1 otherwise.
"""

from __future__ import annotations

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONSUMER = os.path.join(ROOT, "examples", "consumer")
WAYS = ["front_end", "subdirectory", "fetch", "package", "pkg_config", "windows"]

SUITE_TESTS = {
    "adding_the_same_item_twice_adds_up",
    "cart_starts_empty",
    "checkout_needs_a_payment_service",
    "removing_an_item_drops_its_line",
    "totals_are_counted_on_a_helper_thread",
    "zero_quantity_is_refused",
}
IGNORED_TEST = "checkout_needs_a_payment_service"
THREAD_TEST = "totals_are_counted_on_a_helper_thread"
THREAD_LINE = "helper thread: total 600 ... ignored"
FAIL_SWITCH = "CART_TESTS_FAIL_ON_PURPOSE"
# junitparser comes from Debian, so the reader runs on the system's interpreter.
SYSTEM_PYTHON = "/usr/bin/python3"


class CheckFailed(Exception):
    pass


def run(command: list[str], *, env_extra: dict[str, str] | None = None, check: bool = True,
        cwd: str | None = None) -> subprocess.CompletedProcess:
    env = dict(os.environ, WINEDEBUG="-all")
    env.pop(FAIL_SWITCH, None)
    env.update(env_extra or {})
    print("+ " + " ".join(command), flush=True)
    result = subprocess.run(command, capture_output=True, text=True, errors="replace", env=env,
                            cwd=cwd, timeout=1800)
    if check and result.returncode != 0:
        raise CheckFailed(f"{' '.join(command)} ended with status {result.returncode}:\n"
                          + result.stdout[-4000:] + result.stderr[-4000:])
    return result


# Debug builds: the quickest to compile, and a user's first build is often one.
BUILD_TYPE = "-DCMAKE_BUILD_TYPE=Debug"


def configure_and_build(source: str, build: str, options: list[str]) -> None:
    shutil.rmtree(build, ignore_errors=True)
    run(["cmake", "-S", source, "-B", build, "-G", "Ninja", BUILD_TYPE, *options])
    run(["cmake", "--build", build])


def check_ctest(build: str, suite: list[str]) -> None:
    """What CTest shows of the consumer's suite, and its JUnit report read back."""
    listed = run(["ctest", "--test-dir", build, "-N"]).stdout
    names = set(re.findall(r"Test +#\d+: (.*)$", listed, re.M))
    if names != SUITE_TESTS:
        raise CheckFailed(f"ctest -N lists {sorted(names)}, expected {sorted(SUITE_TESTS)}")

    passed = run(["ctest", "--test-dir", build, "--output-on-failure"], check=False)
    if passed.returncode != 0 or "0 tests failed out of 6" not in passed.stdout:
        raise CheckFailed("the suite did not pass in CTest:\n" + passed.stdout[-4000:])
    if not re.search(re.escape(IGNORED_TEST) + r" \.+\**Skipped", passed.stdout):
        raise CheckFailed(f"{IGNORED_TEST} is not skipped:\n" + passed.stdout[-4000:])

    failing = run(["ctest", "--test-dir", build, "--output-on-failure", "-R", f"^{THREAD_TEST}$"],
                  env_extra={FAIL_SWITCH: "1"}, check=False)
    if failing.returncode == 0 or not re.search(re.escape(THREAD_TEST) + r" \.+\**Failed",
                                                failing.stdout):
        raise CheckFailed(f"{THREAD_TEST} is not failed when it fails:\n" + failing.stdout[-4000:])
    captured = f"---- {THREAD_TEST} stdout ----\n{THREAD_LINE}\n"
    if captured not in failing.stdout.replace("\r\n", "\n"):
        raise CheckFailed("the helper thread's line is not in its test's output:\n"
                          + failing.stdout[-4000:])

    report = run([*suite, "--test-threads", "1", "-Zunstable-options", "--format", "junit"],
                 env_extra={"TESTRUN_UNSTABLE": "1"})
    read_back = subprocess.run([SYSTEM_PYTHON, os.path.join(ROOT, "tools", "junit_read_back.py")],
                               input=report.stdout.encode(), capture_output=True)
    if read_back.returncode != 0:
        raise CheckFailed("the JUnit reader rejected the report: " + read_back.stderr.decode())
    counts = json.loads(read_back.stdout)
    if counts["tests"] != 6 or counts["failures"] != 0 or counts["failed_cases"] != 0:
        raise CheckFailed(f"the JUnit report reads back as {counts}")
    print(f"  ctest: 6 tests, 1 skipped, a failing one failed; JUnit read back: {counts}")


def way_front_end(work: str) -> None:
    build = os.path.join(work, "front_end")
    shutil.rmtree(build, ignore_errors=True)
    run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", BUILD_TYPE,
         f"-DDRT_GOOGLETEST_SOURCE={os.path.join(work, 'no-googletest-here')}"])
    run(["cmake", "--build", build, "--target", "dashboard_refresh_tests", "run_front_end"])
    product = run([os.path.join(build, "bin", "dashboard_refresh_tests"), "--color", "never"])
    if "test result: ok. 3 passed" not in product.stdout:
        raise CheckFailed("the product did not pass:\n" + product.stdout)
    prefix = os.path.join(work, "prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    run(["cmake", "--install", build, "--prefix", prefix])
    for expected in ["include/run_front_end/suite_entry.h",
                     "lib/cmake/run_front_end/run_front_endConfig.cmake",
                     "lib/cmake/run_front_end/run_front_endConfigVersion.cmake",
                     "lib/cmake/run_front_end/DiscoverSuiteTests.cmake",
                     "lib/pkgconfig/run_front_end.pc", "lib/librun_front_end.a"]:
        if not os.path.isfile(os.path.join(prefix, expected)):
            raise CheckFailed(f"the install lacks {expected}")
    print("  configured without GoogleTest, product passed, installed into " + prefix)


def way_subdirectory(work: str) -> None:
    build = os.path.join(work, "subdirectory")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=subdirectory",
                                          f"-DRUN_FRONT_END_SOURCE={ROOT}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])


def way_fetch(work: str) -> None:
    build = os.path.join(work, "fetch")
    commit = run(["git", "-C", ROOT, "rev-parse", "HEAD"]).stdout.strip()
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=fetch",
                                          f"-DRUN_FRONT_END_GIT_REPOSITORY={ROOT}",
                                          f"-DRUN_FRONT_END_GIT_TAG={commit}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])


def way_package(work: str) -> None:
    build = os.path.join(work, "package")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=package",
                                          f"-DCMAKE_PREFIX_PATH={os.path.join(work, 'prefix')}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])


def way_pkg_config(work: str) -> None:
    env = {"PKG_CONFIG_PATH": os.path.join(work, "prefix", "lib", "pkgconfig")}
    flags = run(["pkg-config", "--cflags", "--libs", "run_front_end"], env_extra=env).stdout.split()
    print("  pkg-config: " + " ".join(flags))
    suite = os.path.join(work, "pkg_config", "cart_tests")
    os.makedirs(os.path.dirname(suite), exist_ok=True)
    run(["g++", "-std=c++20", os.path.join(CONSUMER, "cart_tests.cpp"), "-o", suite, *flags])
    result = run([suite, "--color", "never"])
    if "test result: ok. 5 passed; 0 failed; 1 ignored" not in result.stdout:
        raise CheckFailed("the suite linked by g++ did not pass:\n" + result.stdout)
    print("  linked by g++ with pkg-config's flags and passed")


def way_windows(work: str) -> None:
    build = os.path.join(work, "windows")
    toolchain = os.path.join(ROOT, "cmake", "mingw-w64-x86_64.cmake")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=subdirectory",
                                          f"-DRUN_FRONT_END_SOURCE={ROOT}",
                                          f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"])
    suite = os.path.join(build, "cart_tests.exe")
    imports = run(["x86_64-w64-mingw32-objdump", "-p", suite]).stdout
    dlls = sorted(set(re.findall(r"DLL Name: (\S+)", imports)))
    runtime = [dll for dll in dlls if re.match(r"lib(stdc\+\+|gcc|winpthread)", dll, re.I)]
    if runtime:
        raise CheckFailed(f"the suite loads the C++ runtime as DLLs: {runtime}")
    print("  imports only " + ", ".join(dlls))
    check_ctest(build, ["wine", suite])


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "consumer"))
    parser.add_argument("ways", nargs="*", metavar="WAY", help="one of: " + ", ".join(WAYS))
    arguments = parser.parse_args(argv)
    unknown = [way for way in arguments.ways if way not in WAYS]
    if unknown:
        parser.error(f"unknown ways {unknown}; known: {', '.join(WAYS)}")
    work = os.path.abspath(arguments.work)
    os.makedirs(work, exist_ok=True)
    failures = 0
    for way in arguments.ways or WAYS:
        print(f"== consumer: {way}", flush=True)
        try:
            globals()[f"way_{way}"](work)
        except (CheckFailed, subprocess.TimeoutExpired) as problem:
            print(f"FAILED {way}: {problem}", file=sys.stderr, flush=True)
            failures += 1
    print("consumer: " + ("ok" if not failures else f"{failures} ways failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
