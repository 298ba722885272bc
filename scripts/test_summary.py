#!/usr/bin/env python3
"""The closing lines of scripts/test.sh, from CTest's JUnit file: how many tests passed, failed
and were skipped, and why each skipped one could not run here, so a green run never hides a
suite that did not run.  Usage: scripts/test_summary.py build/junit.xml"""
import collections
import re
import sys
import xml.etree.ElementTree as ET


def reason(output):
    """The line a skipped test gave for itself: GoogleTest's message after "...: Skipped", our
    scripts' "skipped: WHY", or the world tool's "world: WHY"."""
    lines = [line.strip() for line in (output or "").splitlines()]
    found = None
    for i, line in enumerate(lines):
        if re.search(r": Skipped$", line) and i + 1 < len(lines) and lines[i + 1]:
            found = lines[i + 1]
        elif line.startswith(("skipped: ", "world: ")):
            found = line.split(": ", 1)[1]
    return found or "(it gave no reason)"


def main(path):
    try:
        suite = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"no test summary ({e})")
        return 0
    cases = suite.findall("testcase")
    failed = sum(1 for c in cases if c.find("failure") is not None)
    skipped = collections.defaultdict(list)
    for case in cases:
        if case.find("skipped") is not None:
            skipped[reason(case.findtext("system-out"))].append(case.get("name"))
    count = sum(len(names) for names in skipped.values())
    if count:
        print(f"{count} of {len(cases)} tests cannot run here and were skipped:")
        for why, names in sorted(skipped.items(), key=lambda item: -len(item[1])):
            print(f"  {len(names)}: {why}")
            print(f"     {', '.join(names)}")
    print(f"tests: {len(cases) - failed - count} passed, {failed} failed, {count} skipped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
