#!/usr/bin/env python3
"""Tests of tools/check_layering.py on the fixture tree beside this file.

Every include line of the fixture that breaks a rule carries a comment "// expect: KIND"
(platform header, own layer, higher); the check must report exactly those lines, each with
its kind, and the one folder that is in no layer. Run: check_layering_test.py
"""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "check_layering.py")
FIXTURE = os.path.join(HERE, "fixture", "src")

sys.path.insert(0, os.path.dirname(TOOL))
import check_layering  # noqa: E402

# The words of the report that name each kind of broken rule.
KIND_WORDS = {
    "platform header": "includes the platform header",
    "own layer": "a subsystem of its own layer",
    "higher": "of the higher subsystem",
    "importer library": "includes the importer library header",
}


def expected_problems():
    """{"PATH:LINE": kind} from the markers of the fixture."""
    expected = {}
    for folder, _, files in os.walk(FIXTURE):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, FIXTURE)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, start=1):
                    match = re.search(r"// expect: (.+?)\s*$", line)
                    if match:
                        expected[f"{relative}:{number}"] = match.group(1)
    return expected


class CheckLayeringTest(unittest.TestCase):
    def test_reports_exactly_the_marked_lines_with_their_kind(self):
        expected = expected_problems()
        self.assertEqual(set(expected.values()), set(KIND_WORDS))  # every kind is present
        reported = {}
        folders = []
        for problem in check_layering.check_tree(FIXTURE):
            where, _, message = problem.partition(": ")
            if ":" in where:
                reported[where] = message
            else:
                folders.append(where)
        self.assertEqual(sorted(reported), sorted(expected))
        for where, kind in expected.items():
            self.assertIn(KIND_WORDS[kind], reported[where], where)
        self.assertEqual(folders, ["extras"])

    def test_command_exits_with_the_verdict(self):
        def status(*arguments):
            return subprocess.run([sys.executable, TOOL, *arguments], capture_output=True,
                                  text=True).returncode

        self.assertEqual(status(FIXTURE), 1)
        self.assertEqual(status(), 2)
        self.assertEqual(status(os.path.join(FIXTURE, "no_such_folder")), 2)


if __name__ == "__main__":
    unittest.main()
