#!/usr/bin/env python3
"""Builds the example consumer project (examples/consumer/) the ways a user's project takes
the run front end, and checks what the user gets each time.

Ways, run in this order (each named one runs; default: all):
  front_end     this project configured in Release with GoogleTest's sources pointing nowhere,
                as on a machine without them: the product builds and passes, and the run
                front end installs into WORK/prefix
  install_command  the README's install command (DRT_BUILD_TESTS=OFF) in RelWithDebInfo
  subdirectory  the consumer with add_subdirectory(<this checkout>)
  fetch         the consumer with FetchContent from this repository (its HEAD commit)
  package       the consumer with find_package(run_front_end CONFIG) from WORK/prefix
  pkg_config    the consumer's suite, all its files, compiled by a plain g++ with the flags
                of pkg-config's run_front_end_main
  static        the consumer's suite linked with -static and pkg-config's static flags
  windows       the consumer with FetchContent and the README's one-line MinGW-w64
                toolchain, under Wine (quiet, by the run front end's own emulator)
  release       the consumer with find_package from WORK/prefix in a Release build

The consumer's suite is three files of tests (plain tests, a group, a fixture and a test for
each row of a table) and no main: it links run_front_end::main. Beside it, the same cart's
tests kept in GoogleTest's and in Catch2's style link the drop-ins (CTest label drop_in).
For each CMake way:
`ctest -N` holds exactly the suite's tests, every row one test; `--list` shows them in
ascending byte order of their names; `ctest` passes with the ignored test skipped; a test
that prints an ignored test's result line on a std::thread and then fails is failed in CTest,
with that line captured in its own failure output; the suite's JUnit report is read back by
tools/junit_read_back.py, with each test under its group's class. Each drop-in suite: its
CTest tests are its listing, they pass with the disabled or hidden test skipped, and its JUnit
report reads back with no failure. The pkg_config way builds the GoogleTest-style suite with
the flags of run_front_end_googletest_main as well.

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
WAYS = ["front_end", "install_command", "subdirectory", "fetch", "package", "pkg_config",
        "static", "windows", "release"]
SUITE_SOURCES = ["basics_tests.cpp", "filled_cart_tests.cpp", "totals_tests.cpp"]
# The suites kept in other harnesses' styles: folder/program, and the test their run leaves
# ignored.
DROP_IN_SUITES = {
    "googletest_style/cart_googletest_style":
        "FilledCartTest::DISABLED_ChecksOutWithAPaymentService",
    "catch2_style/cart_catch2_style": "checks out with a payment service",
}

# The suite's tests by JUnit class: a grouped test's class is its group (a fixture test's its
# fixture, a row's its test's name), a test of no group is in the class "unit".
SUITE_CLASSES = {
    "FilledCart": ["changes_in_place", "holds_both_lines", "refuses_what_it_cannot_do"],
    "line_total": ["0", "1", "2"],
    "totals": ["are_counted_on_a_helper_thread", "mean_item_price_is_the_total_over_the_items"],
    "unit": ["adding_the_same_item_twice_adds_up", "cart_starts_empty",
             "checkout_needs_a_payment_service", "removing_an_item_drops_its_line",
             "zero_quantity_is_refused"],
}
SUITE_TESTS = {name if group == "unit" else f"{group}::{name}"
               for group, names in SUITE_CLASSES.items() for name in names}
IGNORED_TEST = "checkout_needs_a_payment_service"
THREAD_TEST = "totals::are_counted_on_a_helper_thread"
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


# Debug builds: the quickest to compile, and a user's first build is often one. The release
# way builds the consumer alone in Release, on the package the front_end way installed.
BUILD_TYPE = "-DCMAKE_BUILD_TYPE=Debug"


def configure_and_build(source: str, build: str, options: list[str],
                        build_type: str = "Debug") -> None:
    shutil.rmtree(build, ignore_errors=True)
    run(["cmake", "-S", source, "-B", build, "-G", "Ninja", f"-DCMAKE_BUILD_TYPE={build_type}",
         *options])
    run(["cmake", "--build", build])


def check_listing(suite: list[str]) -> None:
    """The suite's own listing: every test, in ascending byte order of the names."""
    names = listed_names(suite)
    expected = sorted(SUITE_TESTS, key=lambda name: name.encode())
    if names != expected:
        raise CheckFailed(f"--list shows {names}, expected {expected}")


def listed_names(suite: list[str]) -> list[str]:
    listing = run([*suite, "--list", "--format", "terse"]).stdout.replace("\r\n", "\n")
    return re.findall(r"^(.*): (?:test|bench)$", listing, re.M)


def read_back_junit(suite: list[str]) -> dict:
    report = run([*suite, "--test-threads", "1", "-Zunstable-options", "--format", "junit"],
                 env_extra={"TESTRUN_UNSTABLE": "1"})
    read_back = subprocess.run([SYSTEM_PYTHON, os.path.join(ROOT, "tools", "junit_read_back.py")],
                               input=report.stdout.encode(), capture_output=True)
    if read_back.returncode != 0:
        raise CheckFailed("the JUnit reader rejected the report: " + read_back.stderr.decode())
    return json.loads(read_back.stdout)


def check_drop_in_suites(build: str, suite_of) -> None:
    """The suites kept in GoogleTest's and Catch2's style: CTest shows and passes each test of
    their listings, the ignored one skipped; their JUnit reports hold no failure."""
    expected: list[str] = []
    for program, ignored in DROP_IN_SUITES.items():
        suite = suite_of(program)
        names = listed_names(suite)
        if ignored not in names or len(names) < 4:
            raise CheckFailed(f"{program} --list shows {names}")
        expected += names
        counts = read_back_junit(suite)
        if counts["failures"] != 0 or counts["failed_cases"] != 0 or \
                counts["tests"] != len(names):
            raise CheckFailed(f"{program}'s JUnit report reads back as {counts}")
    listed = run(["ctest", "--test-dir", build, "-N", "-L", "drop_in"]).stdout
    names = re.findall(r"Test +#\d+: (.*)$", listed, re.M)
    if sorted(names) != sorted(expected):
        raise CheckFailed(f"ctest -N -L drop_in lists {sorted(names)}, expected {sorted(expected)}")
    passed = run(["ctest", "--test-dir", build, "--output-on-failure", "-L", "drop_in"],
                 check=False)
    if passed.returncode != 0 or f"0 tests failed out of {len(expected)}" not in passed.stdout:
        raise CheckFailed("the drop-in suites did not pass in CTest:\n" + passed.stdout[-4000:])
    for ignored in DROP_IN_SUITES.values():
        if not re.search(re.escape(ignored) + r" \.+\**Skipped", passed.stdout):
            raise CheckFailed(f"{ignored} is not skipped:\n" + passed.stdout[-4000:])
    print(f"  drop-in suites: {len(expected)} tests in CTest, passed, the ignored ones skipped; "
          "JUnit reports without failures")


def check_ctest(build: str, suite: list[str]) -> None:
    """What CTest shows of the consumer's suite, and its JUnit report read back."""
    check_listing(suite)
    listed = run(["ctest", "--test-dir", build, "-N", "-LE", "drop_in"]).stdout
    names = re.findall(r"Test +#\d+: (.*)$", listed, re.M)
    if sorted(names) != sorted(SUITE_TESTS):
        raise CheckFailed(f"ctest -N lists {sorted(names)}, expected {sorted(SUITE_TESTS)}")

    passed = run(["ctest", "--test-dir", build, "--output-on-failure", "-LE", "drop_in"],
                 check=False)
    if passed.returncode != 0 or f"0 tests failed out of {len(SUITE_TESTS)}" not in passed.stdout:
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

    counts = read_back_junit(suite)
    classes = counts.pop("classes")
    if (counts["tests"] != len(SUITE_TESTS) or counts["failures"] != 0
            or counts["failed_cases"] != 0):
        raise CheckFailed(f"the JUnit report reads back as {counts}")
    # Ignored tests are counted, not listed.
    expected_classes = {group: [name for name in names if name != IGNORED_TEST]
                        for group, names in SUITE_CLASSES.items()}
    if classes != expected_classes:
        raise CheckFailed(f"the JUnit report's classes are {classes}, expected {expected_classes}")
    print(f"  --list in name order; ctest: {len(SUITE_TESTS)} tests, 1 skipped, a failing one "
          f"failed; JUnit read back: {counts}, classes {sorted(classes)}")


def way_front_end(work: str) -> None:
    build = os.path.join(work, "front_end")
    shutil.rmtree(build, ignore_errors=True)
    # Release, as the README's install command builds: warnings are no errors outside the
    # project's presets, so an optimiser that warns falsely stops nothing.
    run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         f"-DDRT_GOOGLETEST_SOURCE={os.path.join(work, 'no-googletest-here')}"])
    run(["cmake", "--build", build, "--target", "dashboard_refresh_tests", "run_front_end",
         "run_front_end_main", "run_front_end_googletest_main", "run_front_end_catch2_main"])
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
                     "lib/pkgconfig/run_front_end.pc", "lib/pkgconfig/run_front_end_main.pc",
                     "lib/librun_front_end.a", "lib/librun_front_end_main.a",
                     "include/run_front_end/drop_ins/googletest/gtest/gtest.h",
                     "include/run_front_end/drop_ins/catch2/catch2/catch_test_macros.hpp",
                     "lib/pkgconfig/run_front_end_googletest_main.pc",
                     "lib/pkgconfig/run_front_end_catch2_main.pc",
                     "lib/librun_front_end_googletest_main.a", "lib/librun_front_end_catch2.a"]:
        if not os.path.isfile(os.path.join(prefix, expected)):
            raise CheckFailed(f"the install lacks {expected}")
    print("  configured without GoogleTest, product passed, installed into " + prefix)


def way_install_command(work: str) -> None:
    # The README's install command as written, in the other optimised build type.
    build = os.path.join(work, "install_command")
    shutil.rmtree(build, ignore_errors=True)
    run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DDRT_BUILD_TESTS=OFF"])
    run(["cmake", "--build", build])
    print("  the install command built in RelWithDebInfo")


def way_subdirectory(work: str) -> None:
    build = os.path.join(work, "subdirectory")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=subdirectory",
                                          f"-DRUN_FRONT_END_SOURCE={ROOT}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])
    check_drop_in_suites(build, lambda program: [os.path.join(build, program)])


def way_fetch(work: str) -> None:
    build = os.path.join(work, "fetch")
    commit = run(["git", "-C", ROOT, "rev-parse", "HEAD"]).stdout.strip()
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=fetch",
                                          f"-DRUN_FRONT_END_GIT_REPOSITORY={ROOT}",
                                          f"-DRUN_FRONT_END_GIT_TAG={commit}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])
    check_drop_in_suites(build, lambda program: [os.path.join(build, program)])


def way_package(work: str) -> None:
    build = os.path.join(work, "package")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=package",
                                          f"-DCMAKE_PREFIX_PATH={os.path.join(work, 'prefix')}"])
    check_ctest(build, [os.path.join(build, "cart_tests")])
    check_drop_in_suites(build, lambda program: [os.path.join(build, program)])


def way_pkg_config(work: str) -> None:
    env = {"PKG_CONFIG_PATH": os.path.join(work, "prefix", "lib", "pkgconfig")}
    flags = run(["pkg-config", "--cflags", "--libs", "run_front_end_main"],
                env_extra=env).stdout.split()
    print("  pkg-config: " + " ".join(flags))
    suite = os.path.join(work, "pkg_config", "cart_tests")
    os.makedirs(os.path.dirname(suite), exist_ok=True)
    run(["g++", "-std=c++20", *(os.path.join(CONSUMER, source) for source in SUITE_SOURCES),
         "-o", suite, *flags])
    check_listing([suite])
    result = run([suite, "--color", "never"])
    summary = f"test result: ok. {len(SUITE_TESTS) - 1} passed; 0 failed; 1 ignored"
    if summary not in result.stdout:
        raise CheckFailed("the suite linked by g++ did not pass:\n" + result.stdout)
    print("  linked by g++ with pkg-config's flags and passed")
    flags = run(["pkg-config", "--cflags", "--libs", "run_front_end_googletest_main"],
                env_extra=env).stdout.split()
    kept = os.path.join(work, "pkg_config", "cart_googletest_style")
    run(["g++", "-std=c++20", os.path.join(CONSUMER, "googletest_style", "cart_test.cc"), "-o",
         kept, *flags])
    result = run([kept, "--color", "never"])
    if "test result: ok." not in result.stdout or " 0 failed; 1 ignored" not in result.stdout:
        raise CheckFailed("the GoogleTest-style suite linked by g++ did not pass:\n"
                          + result.stdout)
    print("  the GoogleTest-style suite linked by g++ with run_front_end_googletest_main's "
          "flags and passed")


def way_windows(work: str) -> None:
    # Through FetchContent, with the README's one-line toolchain: no toolchain file of the run
    # front end exists before the fetch, and its CMake sets up the quiet Wine emulator.
    build = os.path.join(work, "windows")
    commit = run(["git", "-C", ROOT, "rev-parse", "HEAD"]).stdout.strip()
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=fetch",
                                          f"-DRUN_FRONT_END_GIT_REPOSITORY={ROOT}",
                                          f"-DRUN_FRONT_END_GIT_TAG={commit}",
                                          "-DCMAKE_SYSTEM_NAME=Windows",
                                          "-DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix"])
    suite = os.path.join(build, "cart_tests.exe")
    imports = run(["x86_64-w64-mingw32-objdump", "-p", suite]).stdout
    dlls = sorted(set(re.findall(r"DLL Name: (\S+)", imports)))
    runtime = [dll for dll in dlls if re.match(r"lib(stdc\+\+|gcc|winpthread)", dll, re.I)]
    if runtime:
        raise CheckFailed(f"the suite loads the C++ runtime as DLLs: {runtime}")
    print("  imports only " + ", ".join(dlls))
    check_ctest(build, ["wine", suite])
    check_drop_in_suites(build, lambda program: ["wine", os.path.join(build, program + ".exe")])


def way_static(work: str) -> None:
    # A static link with pkg-config's static flags: threads, process ends and traces work.
    env = {"PKG_CONFIG_PATH": os.path.join(work, "prefix", "lib", "pkgconfig")}
    flags = run(["pkg-config", "--static", "--cflags", "--libs", "run_front_end_main"],
                env_extra=env).stdout.split()
    suite = os.path.join(work, "static", "cart_tests")
    os.makedirs(os.path.dirname(suite), exist_ok=True)
    run(["g++", "-std=c++20", "-g", "-static",
         *(os.path.join(CONSUMER, source) for source in SUITE_SOURCES), "-o", suite, *flags])
    result = run([suite, "--color", "never"])
    summary = f"test result: ok. {len(SUITE_TESTS) - 1} passed; 0 failed; 1 ignored"
    if summary not in result.stdout:
        raise CheckFailed("the statically linked suite did not pass:\n" + result.stdout)
    failing = run([suite, "--color", "never", "--exact", THREAD_TEST],
                  env_extra={FAIL_SWITCH: "1", "TESTRUN_BACKTRACE": "1"}, check=False)
    if failing.returncode != 101 or THREAD_LINE not in failing.stdout or \
            "stack backtrace:" not in failing.stdout or "totals_tests.cpp:" not in failing.stdout:
        raise CheckFailed("the statically linked suite's failing test is not reported whole:\n"
                          + failing.stdout + failing.stderr)
    print("  linked statically (-static) with pkg-config's static flags; passed, and a failing "
          "test's report and trace are whole")


def way_release(work: str) -> None:
    build = os.path.join(work, "release")
    configure_and_build(CONSUMER, build, ["-DRUN_FRONT_END_FROM=package",
                                          f"-DCMAKE_PREFIX_PATH={os.path.join(work, 'prefix')}",
                                          "-DCART_DROP_IN_SUITES=OFF"],
                        build_type="Release")
    check_ctest(build, [os.path.join(build, "cart_tests")])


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
