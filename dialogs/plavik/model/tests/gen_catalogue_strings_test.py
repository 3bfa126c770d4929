#!/usr/bin/env python3
"""The checker of the catalogue texts takes the checked-in files and refuses
faulty copies, naming file, line and fault."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.dirname(HERE)
GEN = os.path.join(MODEL, "gen_catalogue_strings.py")
STRINGS = os.path.join(MODEL, "catalogue_strings.tsv")
ENUM_IDS = os.path.join(MODEL, "enum_text_ids.tsv")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def line_of(text, prefix):
    """The line number (from 1) of the first line that starts with prefix."""
    return next(i for i, line in enumerate(text.split("\n"), 1) if line.startswith(prefix))


class GenCatalogueStrings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.strings = read(STRINGS)
        self.enum_ids = read(ENUM_IDS)

    def run_checker(self, strings=None, enum_ids=None):
        paths = []
        for name, text in (("catalogue_strings.tsv", strings or self.strings),
                           ("enum_text_ids.tsv", enum_ids or self.enum_ids)):
            path = os.path.join(self.dir.name, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            paths.append(path)
        out = os.path.join(self.dir.name, "out.cpp")
        result = subprocess.run([sys.executable, GEN, "--strings", paths[0], "--enum-ids", paths[1], "--out", out],
                                capture_output=True, text=True)
        return result, paths, out

    def assert_refused(self, cases, file):
        """Each (faulty text of the file, message) is refused with the message."""
        for text, message in cases:
            with self.subTest(message=message):
                self.assertNotEqual(text, getattr(self, file))
                result, _, _ = self.run_checker(**{file: text})
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_checked_in_files_pass_and_give_the_table(self):
        result, _, out = self.run_checker()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("catalogue_strings.tsv: 4675 catalogue texts", result.stdout)
        with open(out, encoding="utf-8") as f:
            code = f.read()
        # The rows in the order of the table, the values of each type in id order.
        for expected in ("EnumTextIds[574] = {\n    {1, 1, 30003u},\n    {1, 0, 30004u},\n    {4096, 0, 30100u},",
                      "    {4110, 70, 30267u},", "    {4185, 2289, 31158u},\n    {4186, 0, 30300u},",
                      "    {4193, 5, 30445u},\n    {0, 0, 0u},\n};"):
            self.assertTrue(expected in code, expected)

    def test_three_faults_are_each_named(self):
        strings = self.strings.replace("32060\tUser login\n", "32060\tUser logon\n")
        strings = strings.replace("30100\tlow\n", "")
        enum_ids = self.enum_ids.replace("4097\t30110\t0-2\n", "4097\t30110\t0-2, 1\n")
        self.assertNotEqual(strings, self.strings)
        self.assertNotEqual(enum_ids, self.enum_ids)
        result, (strings_path, enum_path), out = self.run_checker(strings, enum_ids)
        self.assertEqual(result.returncode, 1)
        line = line_of(strings, "32060\t")
        self.assertIn(f"{strings_path}:{line}: id 32060 reads 'User logon', not 'User login' of action UserLogin "
                      f"(definitions_l_z.tsv:", result.stderr)
        self.assertIn(f"{strings_path}:1: the row 30100 'low' is missing", result.stderr)
        line = line_of(enum_ids, "4097\t")
        self.assertIn(f"{enum_path}:{line}: key (4097, 1) repeats line {line}", result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_faults_of_the_id_table(self):
        cases = [
            (self.enum_ids.replace("1\t30003\t1, 0\n", "1\t30003\t0, 1\n"), "type 1 gives [(1, 30004), (0, 30003)]"),
            (self.enum_ids.replace("4096\t30100\t0-2\n", ""), "70 types, not 71"),
            (self.enum_ids.replace("4096\t30100\t0-2\n", "4096\t30100\t0-1\n"), "572 rows, not 573"),
            (self.enum_ids.replace("4097\t30110\t", "4097\t30100\t"), "id 30100 of (4097, 0) repeats line"),
            (self.enum_ids.replace("4193\t30440\t", "4193\t31155\t"), "id 31159 of (4193, 4) outside 30003 to 31158"),
            (self.enum_ids.replace("4096\t30100\t0-2\n", "4096\t30100\t2-0\n"), "'2-0' is no value or rising range"),
            (self.enum_ids.replace("4096\t30100\t0-2\n", "0\t30100\t0-2\n"), "type code 0 ends the table"),
        ]
        self.assert_refused(cases, "enum_ids")

    def test_faults_of_the_strings(self):
        cases = [
            (self.strings + "54822\tBeyond\n", "id 54822 outside 30001 to 54821"),
            (self.strings + "30005\tStray\n", "id 30005 belongs to no catalogue entry"),
            (self.strings.replace("31400\tSystem actions\n", "31400\tSystem\n"), "the row 31400 reads 'System'"),
            (self.strings.replace("30030\ttext C\n", ""), "id 30030 of event-data field 10 is missing"),
            # An enumeration value's text, a class and a generic parameter.
            (self.strings.replace("30110\topen\n", "30110\tOpen\n"), "not 'open' of value DigitalOutputState.Open"),
            (self.strings.replace("31402\tVideo control\n", ""), "id 31402 of class Video (classes.tsv:"),
            (self.strings.replace("31505\tUser account from where the connection is done.\n", ""),
             "id 31505 of description of generic parameter ClientAccount"),
            # A parameter after the ninth, in the free block after its action.
            (self.strings.replace("39066\tcurrency\n", ""), "id 39066 of parameter ATMTransaction.Currency"),
            (self.strings + "32020\tAgain\n", "id 32020 repeats the id of"),
        ]
        self.assert_refused(cases, "strings")

    def test_a_changed_catalogue_table_is_caught(self):
        tables = os.path.join(self.dir.name, "catalogue")
        os.makedirs(tables)
        source = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(MODEL))), "platform", "actions",
                              "catalogue")
        for name in os.listdir(source):
            if name.endswith(".tsv") or name == "gen_catalogue.py":
                text = read(os.path.join(source, name))
                if name == "classes.tsv":
                    text = text.replace("\tVideo control\t", "\tVideo\t")
                with open(os.path.join(tables, name), "w", encoding="utf-8") as f:
                    f.write(text)
        out = os.path.join(self.dir.name, "out.cpp")
        result = subprocess.run([sys.executable, GEN, "--strings", STRINGS, "--enum-ids", ENUM_IDS,
                                 "--catalogue", tables, "--out", out], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("id 31402 reads 'Video control', not 'Video' of class Video (classes.tsv:", result.stderr)


if __name__ == "__main__":
    unittest.main()
