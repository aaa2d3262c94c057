#!/usr/bin/env python3
"""Reads a JUnit XML document back with junitparser, a reader that CI systems use.

Usage: python3 tools/junit_read_back.py < document.xml

Prints one JSON object: the counts the document states ("tests", "failures", "skipped",
"errors", summed over its test suites) and the counts found by walking its test cases
("cases": test cases present, "failed_cases": cases with a failure or error result,
"skipped_cases": cases with a skipped result), and
"classes": each class name the test cases give, with the names of its test cases in
document order.
Exit status 0 when the reader took the document, 1 with the reader's complaint otherwise.

junitparser comes from Debian (python3-junitparser), so run this with the system's
interpreter (/usr/bin/python3) when another python3 comes first on PATH.
"""

from __future__ import annotations

import json
import sys


def main() -> int:
    try:
        from junitparser import Error, Failure, JUnitXml, Skipped, TestSuite
    except ImportError as error:
        print(f"junit_read_back: junitparser is not installed ({error})", file=sys.stderr)
        return 1
    document = sys.stdin.buffer.read()
    try:
        parsed = JUnitXml.fromstring(document)
    except Exception as error:  # the reader's own complaint, whatever its type
        print(f"junit_read_back: the reader rejected the document: {error}", file=sys.stderr)
        return 1
    suites = [parsed] if isinstance(parsed, TestSuite) else list(parsed)
    counts = {"tests": 0, "failures": 0, "skipped": 0, "errors": 0, "cases": 0,
              "failed_cases": 0, "skipped_cases": 0}
    classes: dict[str, list[str]] = {}
    for suite in suites:
        counts["tests"] += int(suite.tests or 0)
        counts["failures"] += int(suite.failures or 0)
        counts["skipped"] += int(suite.skipped or 0)
        counts["errors"] += int(suite.errors or 0)
        for case in suite:
            counts["cases"] += 1
            classes.setdefault(case.classname or "", []).append(case.name or "")
            if any(isinstance(result, (Failure, Error)) for result in case.result):
                counts["failed_cases"] += 1
            if any(isinstance(result, Skipped) for result in case.result):
                counts["skipped_cases"] += 1
    print(json.dumps({**counts, "classes": classes}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
