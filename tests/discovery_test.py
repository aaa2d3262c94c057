#!/usr/bin/env python3
"""CTest sees every suite test on its own: the product's three scenarios, and how a
passing, an ignored and a failing test of a suite look to it.

Runs ctest on a configured and built build directory:
- `ctest -N` lists the three scenario tests by name;
- one scenario run through CTest passes;
- a test whose name holds spaces, quotes, "&" and "<" is listed and runs under that name;
- of the outcomes fixture (labelled fixture_discovery), `passing` passes, `ignored_plain`
  is skipped and `failing_equality` fails with its failure report in CTest's output; CTest's
  own JUnit file (--output-junit) reads as XML with the same three results;
- a hung test discovered with a TIMEOUT reports itself as failed before CTest's limit, and a
  test discovered without one has no CTest time limit;
- only an ignored test is skipped: a test that prints an ignored test's result line and
  fails is failed, one that prints it and passes is passed, and an ignored test whose name
  holds regular-expression and list syntax is skipped;
- each row of a row test and each type of a typed test (fixture rows_and_types) is a CTest
  test: `ctest -N` lists them all, one a test, and a named row and a typed test whose name
  holds "<", "," and "::" run and pass or fail on their own.

Usage: python3 tests/discovery_test.py BUILD_DIR
Exit status 0 when everything holds, 1 otherwise.
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SCENARIOS = [
    "dashboard_refresh_tests_handles_per_card_failure_and_retry",
    "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command",
    "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive",
]


def ctest(build_dir: str, *arguments: str) -> subprocess.CompletedProcess:
    env = dict(os.environ, WINEDEBUG="-all")
    return subprocess.run(["ctest", "--test-dir", build_dir, *arguments], capture_output=True,
                          text=True, errors="replace", env=env, timeout=600)


# The tests the rows-and-types fixture lists: each row and each type one.
ROWS_AND_TYPES = (
    [f"Shelf::grows_past_four<{t}>" for t in ("char", "std::vector<int>")]
    + [f"Shelf::starts_with_three<{t}>" for t in ("int", "std::string")]
    + [f"containers::start_empty<{t}>"
       for t in ("std::map<int, std::string>", "std::string", "std::vector<int>")]
    + [f"currencies::{c}" for c in ("dinar", "euro", "yen")]
    + [f"holds_a_million<{t}>" for t in ("int", "long long", "short")]
    + [f"multiples_of_three::{i:02}" for i in range(11)]
    + [f"order_totals::{i}" for i in range(3)]
    + [f"padded_widths::{i}" for i in range(4)]
    + [f"parsing::accepts_digits_only::{r}" for r in ("empty", "text_12", "text_1x")]
    + [f"value_initialised_equals_default<{t}>"
       for t in ("Money", "double", "int", "unsigned long long")]
)


def check_rows_and_types(build_dir: str, problems: list[str]) -> None:
    prefix = "fixture_rows_and_types."
    listed = ctest(build_dir, "-N", "-L", "fixture_discovery", "-R", "^" + re.escape(prefix))
    found = re.findall(r"Test +#\d+: " + re.escape(prefix) + r"(.*)$", listed.stdout, re.M)
    if sorted(found) != sorted(ROWS_AND_TYPES):
        problems.append(f"ctest -N lists the rows-and-types tests {found}, expected "
                        f"{sorted(ROWS_AND_TYPES)}")
    if f"Total Tests: {len(ROWS_AND_TYPES)}" not in listed.stdout:
        problems.append("ctest -N does not count each row and each type once:\n"
                        + listed.stdout[-2000:])
    for name, status in [("containers::start_empty<std::map<int, std::string>>", r" +Passed"),
                         ("currencies::euro", r" +Passed"),
                         ("holds_a_million<short>", r"\**Failed")]:
        run = ctest(build_dir, "-L", "fixture_discovery", "-R",
                    "^" + re.escape(prefix + name) + "$", "--output-on-failure")
        pattern = re.escape(prefix + name) + r" \.+" + status
        if not re.search(pattern, run.stdout) or "out of 1" not in run.stdout:
            problems.append(f"{name} did not run alone as {status.strip('*+ ')}:\n"
                            + run.stdout[-3000:])


def main(argv: list[str]) -> int:
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = argv[0]
    problems = []

    listed = ctest(build_dir, "-N")
    for name in SCENARIOS:
        if not re.search(r"Test +#\d+: " + re.escape(name) + r"$", listed.stdout, re.M):
            problems.append(f"ctest -N does not list {name}")

    one = ctest(build_dir, "-R", "^" + SCENARIOS[2] + "$", "--output-on-failure")
    if one.returncode != 0 or "100% tests passed, 0 tests failed out of 1" not in one.stdout:
        problems.append("the scenario did not pass as one CTest test:\n" + one.stdout[-2000:])

    odd_name = 'fixture_reports.dashboard - refresh <all> & "f5"'
    if not re.search(r"Test +#\d+: " + re.escape(odd_name) + r"$", listed.stdout, re.M):
        problems.append(f"ctest -N does not list {odd_name}")
    odd = ctest(build_dir, "-L", "fixture_discovery", "-R", "^" + re.escape(odd_name) + "$")
    if odd.returncode != 0 or "0 tests failed out of 1" not in odd.stdout:
        problems.append("the test with an awkward name did not pass:\n" + odd.stdout[-2000:])

    with tempfile.TemporaryDirectory() as scratch:
        junit = os.path.join(scratch, "ctest.xml")
        fixture = ctest(build_dir, "-L", "fixture_discovery", "-R",
                        r"^fixture_outcomes\.(passing|ignored_plain|failing_equality)$",
                        "--output-on-failure", "--output-junit", junit)
        out = fixture.stdout
        expectations = [
            (r"fixture_outcomes\.passing \.+ +Passed", "passing did not pass"),
            (r"fixture_outcomes\.ignored_plain \.+\**Skipped", "ignored_plain was not skipped"),
            (r"fixture_outcomes\.failing_equality \.+\**Failed", "failing_equality did not fail"),
        ]
        for pattern, problem in expectations:
            if not re.search(pattern, out):
                problems.append(problem + ":\n" + out[-3000:])
        if "assertion `left == right` failed" not in out:
            problems.append("the failure report is not in CTest's output:\n" + out[-3000:])
        if fixture.returncode == 0:
            problems.append("ctest succeeded although a test failed")
        try:
            cases = ElementTree.parse(junit).getroot().iter("testcase")
            statuses = {case.get("name"): case.get("status") for case in cases}
        except (OSError, ElementTree.ParseError) as error:
            problems.append(f"CTest's JUnit file cannot be read: {error}")
        else:
            expected = {"fixture_outcomes.passing": "run",
                        "fixture_outcomes.ignored_plain": "notrun",
                        "fixture_outcomes.failing_equality": "fail"}
            if statuses != expected:
                problems.append(f"CTest's JUnit file holds {statuses}, expected {expected}")

    words = ctest(build_dir, "-L", "fixture_discovery", "-R", r"^fixture_discovery_words\.")
    for name, status in [("fails_after_printing_an_ignored_line", r"\**Failed"),
                         ("passes_after_printing_an_ignored_line", r" +Passed"),
                         ("ignored (a+b) [x];y.z", r"\**Skipped")]:
        pattern = r"fixture_discovery_words\." + re.escape(name) + r" \.+" + status
        if not re.search(pattern, words.stdout):
            problems.append(f"{name} is not shown as {status.strip('*+ ')}:\n"
                            + words.stdout[-3000:])
    if "out of 3" not in words.stdout or words.returncode == 0:
        problems.append("ctest did not run the three tests and fail:\n" + words.stdout[-3000:])

    # A hung test: with discover_suite_tests' TIMEOUT, the test reports itself as failed, with
    # its output so far, before CTest's limit; without one, no limit is set there, and
    # CTest's own --timeout stops it.
    hung = ctest(build_dir, "-L", "fixture_discovery", "-R", r"^fixture_process_ends\.m_hangs$",
                 "--output-on-failure")
    for text in ["hanging", "note: the test ran over its time limit of 7s (TESTRUN_TEST_TIMEOUT)",
                 "error: test m_hangs ran over its time limit of 7s"]:
        if text not in hung.stdout:
            problems.append(f"the hung test's report lacks {text!r}:\n" + hung.stdout[-3000:])
    if "Timeout" in hung.stdout or hung.returncode == 0:
        problems.append("the hung test was not failed by its own limit:\n" + hung.stdout[-3000:])
    listed = ctest(build_dir, "-N", "--show-only=json-v1", "-L", "fixture_discovery", "-R",
                   r"^fixture_outcomes\.passing$")
    if '"TIMEOUT"' in listed.stdout:
        problems.append("a test discovered without TIMEOUT has a time limit:\n" + listed.stdout)

    check_rows_and_types(build_dir, problems)

    for problem in problems:
        print(problem, file=sys.stderr)
    print("discovery: " + ("ok" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
