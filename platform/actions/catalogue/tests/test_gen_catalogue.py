#!/usr/bin/env python3
"""The catalogue generator takes the checked-in tables and refuses faulty copies,
naming the file and line of the fault."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.dirname(HERE)
GEN = os.path.join(TABLES, "gen_catalogue.py")
sys.path.insert(0, TABLES)
sys.dont_write_bytecode = True
import gen_catalogue  # noqa: E402


def edit_cell(text, key, column, value):
    """The table text with the cell `column` of the row whose first cell is `key` replaced."""
    lines = text.split("\n")
    header = next(l for l in lines if l and not l.startswith("#")).split("\t")
    col = header.index(column)
    for i, line in enumerate(lines):
        cells = line.split("\t")
        if cells[0] == key:
            cells[col] = value
            lines[i] = "\t".join(cells)
            return "\n".join(lines)
    raise KeyError(key)


def drop_row(text, key):
    return "\n".join(l for l in text.split("\n") if l.split("\t")[0] != key)


def action_rows(lines, action):
    """(first, end) of the action's row and its parameter rows in lines."""
    first = next(i for i, l in enumerate(lines) if l.split("\t")[0] == action)
    end = first + 1
    while end < len(lines) and lines[end].startswith(action + "."):
        end += 1
    return first, end


def move_after(text, action, other):
    """The table text with the rows of action moved behind those of other."""
    lines = text.split("\n")
    first, end = action_rows(lines, action)
    block = lines[first:end]
    del lines[first:end]
    _, other_end = action_rows(lines, other)
    lines[other_end:other_end] = block
    return "\n".join(lines)


def line_of(name, start):
    """The line number of the first line of a checked-in table that starts with start."""
    with open(os.path.join(TABLES, name), encoding="utf-8", newline="") as f:
        return next(number for number, line in enumerate(f, start=1) if line.startswith(start))


def lines_in(name):
    with open(os.path.join(TABLES, name), encoding="utf-8", newline="") as f:
        return f.read().count("\n")


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-catalogue-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.tables = os.path.join(self.folder, "tables")
        shutil.copytree(TABLES, self.tables, ignore=shutil.ignore_patterns("tests", "*.py", "*.txt", "*.h",
                                                                           "*.cpp", "__pycache__"))

    def generate(self):
        """(exit status, standard error, output folder) of a run in this process."""
        out = os.path.join(self.folder, "out")
        err = io.StringIO()
        with mock.patch.object(sys, "argv", [GEN, "--tables", self.tables, "--out", out]), \
                contextlib.redirect_stderr(err):
            code = gen_catalogue.main()
        return code, err.getvalue(), out

    def change(self, name, edit):
        path = os.path.join(self.tables, name)
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(edit(text))

    def test_checked_in_tables_pass(self):
        out = os.path.join(self.folder, "out")
        done = subprocess.run([sys.executable, GEN, "--tables", TABLES, "--out", out],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "catalogue_actions.cpp"), encoding="utf-8") as f:
            actions = f.read()
        self.assertIn('{u"R7VCAAlarm", 2126, 19, 5}', actions)
        self.assertIn('{u"ZIB71ResetMainboard", 1423, 4, 5}', actions)
        with open(os.path.join(out, "catalogue_texts.cpp"), encoding="utf-8") as f:
            texts = f.read()
        # The four user and host fields share nothing with User1 and User2 but their plain names.
        self.assertEqual(texts.count('{u"first user", u"first user."}'), 1)
        self.assertEqual(texts.count('{u"Video content analytics", u"Video content analytics"}'), 1)

    def test_faulty_tables_fail_naming_file_and_line(self):
        cases = [
            ("a second row abcconnect", "actions.tsv", lambda t: edit_cell(t, "ABCDisconnect", "name", "abcconnect"),
             "actions.tsv:4:"),
            ("a code used twice", "actions.tsv", lambda t: edit_cell(t, "ABCPlayFile", "code", "1021"),
             "actions.tsv:5:"),
            ("a class that classes.tsv lacks", "actions.tsv",
             lambda t: edit_cell(t, "AxleLoad", "class", "Logistics"), "actions.tsv:28:"),
            ("382 actions", "actions.tsv", lambda t: drop_row(t, "ZoomOut"), "actions.tsv:384:"),
            ("a generic parameter with an event field", "generic_parameters.tsv",
             lambda t: edit_cell(t, "ClientHost", "event_fields", "String_A"), "generic_parameters.tsv:5:"),
            ("two event fields on one bit", "event_fields.tsv",
             lambda t: edit_cell(t, "Int32FieldD", "event_fields", "Int32_C"), "event_fields.tsv:10:"),
            ("an enumeration type that does not agree", "generic_parameters.tsv",
             lambda t: edit_cell(t, "ClientType", "enum_type", "4137 PlcClientType"), "generic_parameters.tsv:8:"),
            ("a class code out of order", "classes.tsv", lambda t: edit_cell(t, "5", "code", "6"),
             "classes.tsv:8:"),
            ("a repeated enumeration code", "enum_types.tsv", lambda t: edit_cell(t, "SMSIOStatus", "code", "4096"),
             "enum_types.tsv:70:"),
            ("a definition of an action that does not exist", "definitions_l_z.tsv",
             lambda t: t + "NoSuchAction\taction\t\t\t\t\tno such\tNo such.\n",
             f"definitions_l_z.tsv:{lines_in('definitions_l_z.tsv') + 1}:"),
            ("a parameter row of CameraSetPrePosText missing", "definitions_a_k.tsv",
             lambda t: drop_row(t, "CameraSetPrePosText.Position"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', '# AutoBackupFileStarted to ')}:"),
            ("two actions swapped", "definitions_a_k.tsv", lambda t: move_after(t, "ABCDisconnect", "ABCPlayFile"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'ABCDisconnect')}:"),
            ("a second Int32_A parameter in DigitalInput", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "DigitalInput.State", "event_fields", "Int32_A"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'DigitalInput.State')}:"),
            ("an enumeration type on a String parameter", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "ABCConnect.Address", "enum_type", "VideoSensorKind"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'ABCConnect.Address')}:"),
            ("a parameter name repeated in another case", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "ABCPlayFile.FileName", "entry", "ABCPlayFile.fileid"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'ABCPlayFile.FileName')}:"),
            ("a priority above 10", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "ABCConnect.Address", "priority", "11"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'ABCConnect.Address')}:"),
            ("an empty description", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "ABCDisconnect", "description", ""),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'ABCDisconnect')}:"),
            ("a field parameter of CustomActionEx with its own text", "definitions_a_k.tsv",
             lambda t: edit_cell(t, "CustomActionEx.Int64FieldA", "description", "64 bit value A"),
             f"definitions_a_k.tsv:{line_of('definitions_a_k.tsv', 'CustomActionEx.Int64FieldA')}:"),
            ("SetClientVCA after SetClock", "definitions_l_z.tsv", lambda t: move_after(t, "SetClientVCA", "SetClock"),
             f"definitions_l_z.tsv:{line_of('definitions_l_z.tsv', 'SetClientVCA')}:"),
            ("a second Int64_B parameter in LPSPositionData", "definitions_l_z.tsv",
             lambda t: edit_cell(t, "LPSPositionData.Z", "event_fields", "Int64_B"),
             f"definitions_l_z.tsv:{line_of('definitions_l_z.tsv', 'LPSPositionData.Z')}:"),
            ("enumeration code 4999", "definitions_l_z.tsv",
             lambda t: edit_cell(t, "LenelAccessEvent.SubType", "enum_type", "4999 LenelEventID"),
             f"definitions_l_z.tsv:{line_of('definitions_l_z.tsv', 'LenelAccessEvent.SubType')}:"),
            ("4185 LenelEventType", "definitions_l_z.tsv",
             lambda t: edit_cell(t, "LenelAccessEvent.SubType", "enum_type", "4185 LenelEventType"),
             f"definitions_l_z.tsv:{line_of('definitions_l_z.tsv', 'LenelAccessEvent.SubType')}:"),
            ("a field parameter of VideoResult without its field", "definitions_l_z.tsv",
             lambda t: edit_cell(t, "VideoResult.StringFieldD", "event_fields", "-"),
             f"definitions_l_z.tsv:{line_of('definitions_l_z.tsv', 'VideoResult.StringFieldD')}:"),
            ("the last action missing", "definitions_l_z.tsv",
             lambda t: drop_row(drop_row(t, "ZoomStop"), "ZoomStop.Camera"),
             f"definitions_l_z.tsv:{lines_in('definitions_l_z.tsv') - 2}:"),
        ]
        for what, name, edit, where in cases:
            with self.subTest(what):
                self.setUp()
                self.change(name, edit)
                code, err, _ = self.generate()
                self.assertEqual(code, 1, err)
                self.assertIn(where, err)

    def test_filled_definitions_give_texts_and_parameters(self):
        code, err, out = self.generate()
        self.assertEqual(code, 0, err)
        with open(os.path.join(out, "catalogue_definitions.cpp"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn('{u"FileID", 3, 0, 5, 0, 16, &kCatalogueTexts[', text)
        self.assertIn('{u"ExternalSystem", 2, 0, 5, 4104, 2, &kCatalogueTexts[', text)
        self.assertIn('{u"ID", 2, 0, 5, 4185, 1, &kCatalogueTexts[', text)
        self.assertIn('{u"ResultDataSet", 12, 0, 6, 0, 0, &kCatalogueTexts[', text)
        self.assertEqual(text.count("kParameters + "), 383)
        with open(os.path.join(out, "catalogue_texts.cpp"), encoding="utf-8") as f:
            texts = f.read()
        self.assertIn(r'u"POST parameters (optional, separate lines with \\r\\n)."', texts)
        self.assertIn(r'u"Alpha angle (-180\u00B0/+180\u00B0)."', texts)


if __name__ == "__main__":
    unittest.main()
