#!/usr/bin/env python3
"""Prints why each skipped test was skipped, from CTest's JUnit report
(ctest --output-junit FILE): the message a GoogleTest skip gave, or the last
line a script wrote before its skip exit code."""

import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for at, line in enumerate(lines):
        if line.endswith(": Skipped") and at + 1 < len(lines) and not lines[at + 1].startswith("["):
            return lines[at + 1]
    return lines[-1] if lines else "no reason given"


def main(report):
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print("no test report to list skipped tests from (%s)" % error)
        return
    for case in cases:
        if case.find("skipped") is not None:
            print("skipped: %s: %s" % (case.get("name"), reason(case.findtext("system-out") or "")))


if __name__ == "__main__":
    main(sys.argv[1])
