#!/usr/bin/env python3
"""The generator of the settings values takes the table as it is and refuses
tables that leave the order or the rules of the values."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "gen_settings_values.py")
TABLE = os.path.join(HERE, "..", "settings_values.tsv")


def run(lines):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "table.tsv")
        with open(table, "w", encoding="utf-8") as out:
            out.write("".join(lines))
        done = subprocess.run([sys.executable, GENERATOR, table, os.path.join(folder, "out.inc")],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


def rows():
    with open(TABLE, encoding="utf-8") as table:
        lines = table.readlines()
    header = next(i for i, line in enumerate(lines) if line.startswith("number\t"))
    return lines[:header + 1], lines[header + 1:]


def renumbered(body):
    return ["%d\t%s" % (i, line.split("\t", 1)[1]) for i, line in enumerate(body, 1)]


class Generator(unittest.TestCase):
    def test_the_table_as_it_is(self):
        head, body = rows()
        self.assertEqual(len(body), 166)
        self.assertEqual(run(head + body), (0, ""))

    def test_refused_tables(self):
        head, body = rows()

        def replaced(number, field, text):
            changed = list(body)
            fields = changed[number - 1].rstrip("\n").split("\t")
            fields[field] = text
            changed[number - 1] = "\t".join(fields) + "\n"
            return changed

        cases = {
            "a row missing": renumbered(body[:-1]),
            "two rows swapped": renumbered([body[1], body[0]] + body[2:]),
            "a number out of order": replaced(3, 0, "4"),
            "a name twice": replaced(12, 1, "server"),
            "an unknown kind": replaced(1, 3, "float"),
            "a filter box of another control": replaced(18, 2, "CB_Other"),
            "a numeric edit as text": replaced(71, 3, "text"),
            "a date as time": replaced(88, 3, "time"),
            "the tristate as a boolean": replaced(25, 3, "boolean"),
        }
        for name, table in cases.items():
            with self.subTest(name):
                code, error = run(head + table)
                self.assertNotEqual(code, 0)
                self.assertIn("settings_values.tsv: ", error)


if __name__ == "__main__":
    unittest.main()
