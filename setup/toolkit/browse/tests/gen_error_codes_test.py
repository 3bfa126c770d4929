#!/usr/bin/env python3
"""The generator takes the checked-in catalogue and refuses it with any one row
removed, a group name changed or an error row in the warning-only group."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "gen_error_codes.py")
TABLE = os.path.join(HERE, "..", "error_codes.tsv")


def generate(lines, folder):
    table = os.path.join(folder, "table.tsv")
    with open(table, "w", encoding="utf-8") as out:
        out.writelines(lines)
    return subprocess.run([sys.executable, GENERATOR, "--output", os.path.join(folder, "out.cpp"), table],
                          capture_output=True, text=True)


class Generator(unittest.TestCase):
    def setUp(self):
        with open(TABLE, encoding="utf-8") as table:
            self.lines = table.readlines()
        self.rows = [i for i, line in enumerate(self.lines) if line.strip() and not line.startswith("#")]
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def test_takes_the_catalogue(self):
        self.assertEqual(len(self.rows), 50)
        result = generate(self.lines, self.folder.name)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_refuses_any_row_removed(self):
        for index in (self.rows[0], self.rows[19], self.rows[-1]):
            lines = self.lines[:index] + self.lines[index + 1:]
            result = generate(lines, self.folder.name)
            self.assertNotEqual(result.returncode, 0, f"row {index} removed")
            self.assertIn("warning rows", result.stderr)

    def test_refuses_a_wrong_group_name(self):
        lines = list(self.lines)
        lines[self.rows[0]] = lines[self.rows[0]].replace("TaviServer\t", "Database\t", 1)
        result = generate(lines, self.folder.name)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("is not \"TaviServer\"", result.stderr)

    def test_refuses_an_error_row_of_video_routing(self):
        lines = list(self.lines)
        index = next(i for i in self.rows if lines[i].startswith("4000\t"))
        lines[index] = lines[index].replace("\tW\t", "\tE\t")
        result = generate(lines, self.folder.name)
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
