"""The checks of gen_mrv_catalogue_texts.py on the real catalogue files and on
copies with one fault each: the run fails and names the file and the line.

Usage: gen_mrv_catalogue_texts_test.py GENERATOR STRINGS.tsv ENUMS.tsv
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR, STRINGS, ENUMS = sys.argv[1:4]


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def line_of(lines, prefix):
    """The 1-based number of the first line that starts with prefix."""
    for number, line in enumerate(lines, 1):
        if line.startswith(prefix):
            return number
    raise AssertionError("no line starts with %r" % prefix)


def replace_line(prefix, new):
    def change(lines):
        number = line_of(lines, prefix)
        lines[number - 1] = new
        return number
    return change


def append_line(new):
    def change(lines):
        at = len(lines) if lines[-1] != "" else len(lines) - 1
        lines.insert(at, new)
        return at + 1
    return change


def last_row(lines):
    return max(n for n, line in enumerate(lines, 1) if line and not line.startswith("#"))


def reported_at_last_row(change):
    """A change whose fault is a count of the whole file, reported at its last row."""
    def changed(lines):
        change(lines)
        return last_row(lines)
    return changed


def remove_line(prefix):
    """Removes the line; the fault is reported at the file's last row."""
    def change(lines):
        del lines[line_of(lines, prefix) - 1]
        return last_row(lines)
    return change


# (name, file changed, change -> the line the fault must name, words of the message)
FAULTS = [
    ("repeated id", "strings", append_line("50002\tcomment"), "repeats the id"),
    ("changed quoted text", "strings",
     replace_line("51521\t", "51521\tThis action will be fired once at the system start-up."), "fixed text"),
    ("changed general text", "strings", replace_line("50037\t", "50037\tdouble value b"), "fixed text"),
    ("missing fixed text", "strings", remove_line("50009\t"), "50009"),
    ("text at the id of no row", "strings", append_line("51499\tnothing"), "51499"),
    ("repeated key", "enums", replace_line("17\t", "17\t50170\t0-3,3,9-11"), "repeats the key"),
    ("repeated type", "enums", append_line("10\t51200\t5"), "has a row already"),
    ("repeated text id", "enums", replace_line("13\t", "13\t50121\t0-1"), "repeats the id of type 12 value 1"),
    ("id out of range", "enums", replace_line("99\t", "99\t50991\t1-4,6-18,20-30,33-35,41-44,47-54,86,87,109-111,"
                                          "220-223,760-767,801-806,812,831-854,1502-1509,1542-1556,1785-1789,"
                                          "1794-1799,1808-1813,1887-1896,1910-1912,1914,1915,1920-1928,1936-1941,"
                                          "1943-1945,1968,1969,1978,1984,2289"), "outside"),
    ("bool values swapped", "enums", replace_line("5\t", "5\t50003\t0,1"), "type 5 value 1 must have id 50003"),
    ("one value fewer", "enums", reported_at_last_row(replace_line("18\t", "18\t50180\t0-9")),
     "560 values instead of 561"),
    ("one type fewer", "enums", remove_line("36\t"), "71 types instead of 72"),
    ("malformed row", "enums", replace_line("11\t", "11\t50110"), "separated by tabs"),
    ("backward range", "enums", replace_line("12\t", "12\t50120\t1-0"), "runs backwards"),
]


def run(strings, enums, output):
    return subprocess.run([sys.executable, GENERATOR, "--strings", strings, "--enums", enums, "--output", output],
                          capture_output=True, text=True)


class Generator(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.output = os.path.join(self.folder.name, "enum_text_ids.cpp")

    def tearDown(self):
        self.folder.cleanup()

    def test_the_catalogue_files_pass_and_give_the_table(self):
        done = run(STRINGS, ENUMS, self.output)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertRegex(done.stdout, r"catalogue_strings\.tsv: \d+ catalogue texts .*4321")
        with open(self.output, encoding="utf-8") as f:
            code = f.read()
        rows = re.findall(r"^    \{(-?\d+), (-?\d+), (\d+)u\},$", code, re.M)
        self.assertEqual(len(rows), 561)
        self.assertEqual(rows[0], ("5", "1", "50003"))
        self.assertEqual(rows[1], ("5", "0", "50004"))
        self.assertEqual(rows[-1], ("99", "2289", "51158"))
        self.assertIn(("24", "79", "50276"), rows)

    def test_each_fault_fails_naming_file_and_line(self):
        for name, which, change, words in FAULTS:
            with self.subTest(name):
                source = STRINGS if which == "strings" else ENUMS
                lines = read_lines(source)
                number = change(lines)
                copy = os.path.join(self.folder.name, os.path.basename(source))
                with open(copy, "w", encoding="utf-8") as f:
                    f.write("\n".join(lines))
                strings = copy if which == "strings" else STRINGS
                enums = copy if which == "enums" else ENUMS
                if os.path.exists(self.output):
                    os.remove(self.output)
                done = run(strings, enums, self.output)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn("%s:%d:" % (copy, number), done.stderr)
                self.assertIn(words, done.stderr)
                self.assertFalse(os.path.exists(self.output), "nothing is written")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
