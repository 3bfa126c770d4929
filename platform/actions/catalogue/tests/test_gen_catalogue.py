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


def value_line(text, type_name, value):
    """The index (from 0) of the enumeration value row (type, value)."""
    return next(i for i, l in enumerate(text.split("\n")) if l.split("\t")[:2] == [type_name, str(value)])


def edit_value(text, type_name, value, column, new):
    lines = text.split("\n")
    header = next(l for l in lines if l and not l.startswith("#")).split("\t")
    index = value_line(text, type_name, value)
    cells = lines[index].split("\t")
    cells[header.index(column)] = new
    lines[index] = "\t".join(cells)
    return "\n".join(lines)


def swap_values(text, type_name, first, second):
    lines = text.split("\n")
    a, b = value_line(text, type_name, first), value_line(text, type_name, second)
    lines[a], lines[b] = lines[b], lines[a]
    return "\n".join(lines)


def insert_after(text, type_name, value, row):
    lines = text.split("\n")
    lines.insert(value_line(text, type_name, value) + 1, row)
    return "\n".join(lines)


# A definition of CameraAreaZoom with its one enumerated parameter, for copies whose
# definitions_a_k.tsv does not define it yet.
CAMERA_AREA_ZOOM = ("CameraAreaZoom\taction\t\t\t\t\tCamera area zoom\tCamera area zoom.\n"
                    "CameraAreaZoom.ZoomDirection\tInt32\t-\t5\tZoomDirection\t-\tzoom direction\tZoom direction\n")


def define_camera_area_zoom(text):
    return text if "\nCameraAreaZoom\taction\t" in text else text + CAMERA_AREA_ZOOM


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

    def read(self, name):
        with open(os.path.join(self.tables, name), encoding="utf-8", newline="") as f:
            return f.read()

    def test_faulty_enumeration_values_fail_naming_file_and_line(self):
        values = self.read("enum_values.tsv")
        types = self.read("enum_types.tsv")
        line = lambda type_name, value: f"enum_values.tsv:{value_line(values, type_name, value) + 1}:"
        zoom = f"enum_types.tsv:{value_line(types, 'ZoomDirection', 4172) + 1}:"
        at = lambda type_name, value: f"enum_values.tsv:{value_line(values, type_name, value) + 1}:"
        after = lambda type_name, value: f"enum_values.tsv:{value_line(values, type_name, value) + 2}:"
        texts_count = next(i for i, l in enumerate(values.split("\n")) if l.startswith("#count\ttexts\t66\t"))
        cases = [
            ("LenelEventID 848 before 847", lambda t: swap_values(t, "LenelEventID", 847, 848),
             at("LenelEventID", 848)),
            ("a second (4185, 847)",
             lambda t: insert_after(t, "LenelEventID", 847, "4185\t847\tAccessGrantedAgain\tagain\t"),
             after("LenelEventID", 847)),
            ("PlcPluginError with five rows",
             lambda t: insert_after(t, "PlcPluginError", 5, "PlcPluginError\t6\tSixth\tsixth\t"),
             after("PlcPluginError", 5)),
            ("a type in a second run",
             lambda t: insert_after(t, "VideoSignalNorm", 1, "DigitalInputState\t3\tHigher\thigher\t"),
             after("VideoSignalNorm", 1)),
            ("a name twice in a type, case ignored", lambda t: edit_value(t, "SystemLED", 3, "name", "green"),
             at("SystemLED", 3)),
            ("True with a display name", lambda t: edit_value(t, "Bool", 1, "plain_name", "yes"), at("Bool", 1)),
            ("LenelEventID up to 2290", lambda t: edit_value(t, "LenelEventID", 2289, "value", "2290"),
             at("LenelEventID", 2289)),
            ("a texts block of 65 rows", lambda t: t.replace("#count\ttexts\t66\t", "#count\ttexts\t65\t"),
             f"enum_values.tsv:{texts_count + 1}:"),
        ]
        for what, edit, where in cases:
            with self.subTest(what):
                self.setUp()
                self.change("enum_values.tsv", edit)
                code, err, _ = self.generate()
                self.assertEqual(code, 1, err)
                self.assertIn(where, err)
        with self.subTest("ZoomDirection naming CameraAreaZoom.Mode"):
            self.setUp()
            self.change("definitions_a_k.tsv", define_camera_area_zoom)
            self.assertEqual(self.generate()[0], 0)
            self.change("enum_types.tsv", lambda t: t.replace("CameraAreaZoom.ZoomDirection", "CameraAreaZoom.Mode"))
            code, err, _ = self.generate()
            self.assertEqual(code, 1, err)
            self.assertIn(zoom, err)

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
