#!/usr/bin/env python3
"""Runs the string-table generator on good and bad files: usage gen_strings_test.py <gen_strings.py>."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "gen_strings.py")


class GenStrings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_generator(self, *files):
        out = os.path.join(self.dir.name, "out.cpp")
        result = subprocess.run([sys.executable, GENERATOR, "--symbol", "probe_string_table", "--output", out, *files],
                                capture_output=True, text=True)
        return result, out

    def test_table_is_sorted_and_escaped(self):
        a = self.write("a/strings.tsv", b"20\tTwenty \"quoted\"\n# a comment\n\n10\tTen\\nlines \xc3\xa4\n")
        b = self.write("b/strings.tsv", b"15\tFifteen\\\\\n")
        result, out = self.run_generator(a, b)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, encoding="utf-8") as f:
            code = f.read()
        self.assertIn('{10u, u"Ten\\nlines \\u00e4"},\n    {15u, u"Fifteen\\\\"},\n    {20u, u"Twenty \\"quoted\\""},', code)
        self.assertIn("const TStringTable probe_string_table = {kEntries, 3u};", code)

    def test_repeated_id_across_files_names_both_places(self):
        a = self.write("shell/strings.tsv", b"10106\tNone\n10950\tTaviSet\n")
        b = self.write("devices/strings.tsv", b"1\tOne\n10950\tAgain\n")
        result, out = self.run_generator(a, b)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("%s:2: id 10950 repeats the id of %s:2" % (b, a), result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_repeated_id_in_one_file(self):
        a = self.write("strings.tsv", b"7\tSeven\n8\tEight\n7\tSeven again\n")
        result, _ = self.run_generator(a)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("%s:3: id 7 repeats the id of %s:1" % (a, a), result.stderr)

    def test_malformed_lines_are_named_with_file_line_and_id(self):
        cases = [
            (b"10 no tab\n", ":1: no tab between id and text"),
            (b"x1\tText\n", ":1: the id 'x1' is not a 32-bit decimal number"),
            (b"-1\tText\n", ":1: the id '-1' is not a 32-bit decimal number"),
            (b"4294967296\tText\n", ":1: the id '4294967296' is not a 32-bit decimal number"),
            (b"\tText\n", ":1: the id '' is not a 32-bit decimal number"),
            (b"1\tok\n2\tbad \\q escape\n", ":2: id 2: unknown escape \\q"),
            (b"3\tends in \\\n", ":1: id 3: a backslash ends the text"),
            (b"4\ttwo\tcolumns\n", ":1: id 4: a tab inside the text"),
            (b"5\t\xff\n", ":1: the line is not UTF-8"),
        ]
        for data, message in cases:
            with self.subTest(data=data):
                path = self.write("strings.tsv", data)
                result, _ = self.run_generator(path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(path + message, result.stderr)

    def test_every_fault_is_reported_in_one_run(self):
        path = self.write("strings.tsv", b"1\tOne\nbad\n1\tAgain\n")
        result, _ = self.run_generator(path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.strip().splitlines()), 2, result.stderr)

    def test_empty_table(self):
        path = self.write("strings.tsv", b"# nothing yet\n")
        result, out = self.run_generator(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, encoding="utf-8") as f:
            self.assertIn("{kEntries, 0u}", f.read())


if __name__ == "__main__":
    unittest.main()
