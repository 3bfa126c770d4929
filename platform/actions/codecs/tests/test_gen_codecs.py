#!/usr/bin/env python3
"""The codec generator takes the checked-in member tables and refuses faulty
copies, naming the file, the line and the value at fault."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CODECS = os.path.dirname(HERE)
CATALOGUE = os.path.join(CODECS, "..", "catalogue")
MAP = os.path.join(CODECS, "..", "exports", "libPlxActions.map")
GEN = os.path.join(CODECS, "gen_codecs.py")
TABLE = "members_startevent_to_zoomstop.tsv"
sys.path.insert(0, CODECS)
sys.dont_write_bytecode = True
import gen_codecs  # noqa: E402


def edit_row(text, export, column, value):
    """The table text with the cell `column` of the member `export` replaced."""
    lines = text.split("\n")
    header = next(l for l in lines if l and not l.startswith("#")).split("\t")
    for i, line in enumerate(lines):
        cells = line.split("\t")
        if cells[0] == export:
            cells[header.index(column)] = value
            lines[i] = "\t".join(cells)
            return "\n".join(lines)
    raise KeyError(export)


def count_line(rows):
    """The count line that the member rows (lists of cells) call for."""
    parameters = [p for m in rows if m[3] != "-" for p in m[3].split(";")]
    enums = {re.search(r"enum=([0-9]+)", p).group(1) for p in parameters if "enum=" in p}
    return (f"# A to B: rows={len(rows)} parameters={len(parameters)} "
            f"optional={sum(',optional' in p for p in parameters)} enums={len(enums)} "
            f"ansi={sum(',ansi' in p for p in parameters)}")


def recounted(text):
    """The table text with its count line made to fit its rows."""
    lines = text.split("\n")
    rows = [l.split("\t") for l in lines[1:] if l and not l.startswith("#")][1:]
    return "\n".join([count_line(rows)] + lines[1:])


def line_of(text, export):
    return next(i for i, l in enumerate(text.split("\n"), start=1) if l.split("\t")[0] == export)


class Copies(unittest.TestCase):
    """Each case works on a copy of the member and catalogue tables."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="codecs-")
        self.tables = os.path.join(self.folder, "tables")
        self.catalogue = os.path.join(self.folder, "catalogue")
        os.makedirs(self.tables)
        shutil.copytree(CATALOGUE, self.catalogue, ignore=shutil.ignore_patterns("*.py", "*.cpp", "*.h", "tests"))
        for path in glob.glob(os.path.join(CODECS, "members_*.tsv")):
            shutil.copy(path, self.tables)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def read(self, name=TABLE, folder=None):
        with open(os.path.join(folder or self.tables, name), encoding="utf-8") as f:
            return f.read()

    def write(self, text, name=TABLE, folder=None):
        with open(os.path.join(folder or self.tables, name), "w", encoding="utf-8") as f:
            f.write(text)

    def rows(self, name=TABLE):
        """The member rows of a table (lists of cells)."""
        return [l.split("\t") for l in self.read(name).split("\n") if l and not l.startswith("#")][1:]

    def generate(self):
        return gen_codecs.generate(self.tables, self.catalogue, MAP)

    def refused(self, pattern):
        with self.assertRaises(gen_codecs.TableError) as caught:
            self.generate()
        self.assertRegex(str(caught.exception), pattern)

    def table_of(self, name, rows):
        """A member table of the given rows with a fitting count line."""
        self.write("\n".join([count_line([r.split("\t") for r in rows]), "export\taction\tcode\tparameters"] +
                             rows) + "\n", name)


class CheckedInTables(Copies):
    def test_the_tables_give_one_export_pair_per_row(self):
        files = self.generate()
        tables = sorted(os.path.basename(p) for p in glob.glob(os.path.join(CODECS, "members_*.tsv")))
        self.assertIn(TABLE, tables)
        self.assertEqual(sorted(files), sorted(["codec_index.cpp", "libPlxActions.map", "plx_action_codecs.h"] +
                                               [re.sub(r"^members_(.*)\.tsv$", r"codecs_\1.cpp", t) for t in tables]))
        rows = sum(len(self.rows(t)) for t in tables)
        header = files["plx_action_codecs.h"]
        self.assertEqual(len(re.findall(r"^PlxAction\* PlxAct_Create\w+\(", header, re.M)), rows)
        self.assertEqual(len(re.findall(r"^bool PlxAct_Decode\w+\(PlxAction\* action", header, re.M)), rows)
        self.assertIn("PlxAction* PlxAct_CreateWatchdogActivate(void);", header)
        self.assertIn("bool PlxAct_DecodeViewerMaximize(PlxAction* action, TMediaChannelID* Viewer, uint8_t* Maximize);",
                      header)
        self.assertIn("const TPlcDataSetRecord* ResultDataSet, int32_t ResultDataSetCount);", header)
        self.assertIn("const int32_t** ADArea", header)
        self.assertIn("const char* XMLInfo", header)
        for prototype in [
            "PlxAction* PlxAct_CreateABCDisconnect(void);",
            "bool PlxAct_DecodeABCDisconnect(PlxAction* action);",
            "PlxAction* PlxAct_CreateABCPlayFile(const int64_t* FileID, const char16_t* FileName, uint8_t AutoRepeat);",
            "bool PlxAct_DecodeABCPlayFile(PlxAction* action, int64_t* FileID, const char16_t** FileName, "
            "uint8_t* AutoRepeat);",
            "PlxAction* PlxAct_CreateBackupEvent(const int64_t* EventID, const TEventTypeID* TypeID, "
            "const TResourceID* Destination, const int64_t* StartHintID, const int64_t* StopHintID, "
            "const char16_t* Subfolder);",
            "bool PlxAct_DecodeCameraAbsolutePosition(PlxAction* action, TMediaChannelID* Camera, uint8_t* Updated, "
            "double* Alpha, double* Beta, const double** Zoom, const double** Focus);",
            "bool PlxAct_DecodeAutoBackupScheduleStarted(PlxAction* action, TResourceID* Schedule, "
            "const TPlxDateTime** StartTime, TPlxDateTime* EffectiveStartTime, int32_t* OperationCount, "
            "uint8_t* TimerStart);",
            "PlxAction* PlxAct_CreateCameraCycleStart(const TMediaChannelID* Viewer, int32_t CycleID, "
            "const char* CycleName);",
            "bool PlxAct_DecodeCameraCycleStart(PlxAction* action, TMediaChannelID* Viewer, int32_t* CycleID, "
            "const char** CycleName);",
        ]:
            self.assertIn(prototype + "\n", header)
        script = files["libPlxActions.map"]
        global_part = script.split("global:", 1)[1].split("local:", 1)[0]
        self.assertIn("PlxAct_GetLastError;", global_part)
        self.assertIn("PlxAct_CreateStartEventEx;", global_part)
        self.assertEqual(len(re.findall(r"PlxAct_(?:Create|Decode)\w+;", global_part)) -
                         len(re.findall(r"PlxAct_(?:Create|Decode)\w+;", self.read("libPlxActions.map",
                                                                                     os.path.dirname(MAP)))), 2 * rows)

    def test_the_command_writes_the_files_and_reports_a_fault_with_status_1(self):
        out = os.path.join(self.folder, "out")
        args = [sys.executable, GEN, "--tables", self.tables, "--catalogue", self.catalogue, "--map", MAP, "--out", out]
        subprocess.run(args, check=True)
        self.assertTrue(os.path.exists(os.path.join(out, "codecs_startevent_to_zoomstop.cpp")))
        self.write(edit_row(self.read(), "ZoomIn", "code", "1108"))
        done = subprocess.run(args, capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"gen_codecs.py: {TABLE}:{line_of(self.read(), 'ZoomIn')}: action 'ZoomIn' with code 1108",
                      done.stderr)


class FaultyRows(Copies):
    def test_each_faulty_cell_is_named_with_its_file_and_line(self):
        cases = [
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int33", "unknown type 'Int33'"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int32,maybe", "unknown or repeated flag 'maybe'"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int32,optional,optional", "flag 'optional'"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed", "'Speed' is not 'Name:Type'"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;camera:Int32", "'camera' repeats"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;action:Int32", "'action' is reserved"),
            ("ViewerTextOutput", "parameters", "Viewer:MediaChannel;Text:String,optional", "'optional' on a String"),
            ("TransferBinaryBuffer", "parameters", "InternalHandle:Guid,optional;Parameter:String",
             "'optional' on a Guid"),
            ("StopEvent", "parameters", "TypeID:EventType,optional", "'optional' on a EventType"),
            ("VideoResult", "parameters", None, "'optional' on a DataSet"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int32,ansi", "'ansi' on a Int32"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int32,enum=4200/Speeds", "code 4200 outside 4096"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int64,enum=4104/VideoSensorKind",
             "an enumeration on a Int64"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int32,enum=4146/Constants",
             "enumeration 4146/Constants is not in enum_types.tsv"),
            ("ZoomIn", "code", "1108", "action 'ZoomIn' with code 1108 is not a row of actions.tsv"),
            ("ZoomIn", "action", "ZoomInside", "action 'ZoomInside' with code 1107"),
            ("ZoomIn", "code", "x7", "code 'x7' is not a number"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Sped:Int32", "'Sped' is not in the catalogue's list"),
            ("ZoomIn", "parameters", "camera:MediaChannel;Speed:Int32", "'camera' is not in the catalogue's list"),
            ("ZoomIn", "parameters", "Speed:Int32;Camera:MediaChannel",
             "'Camera' is not after the ones before it in the catalogue's list of 'ZoomIn'"),
            ("ZoomIn", "parameters", "Camera:MediaChannel;Speed:Int64", r"'Speed' \(Int64, enumeration 0\) differs from "
             r"definitions_l_z.tsv:[0-9]+"),
            ("SensorVideoAlarm", "parameters", "Channel:MediaChannel;SensorType:Int32", "'SensorType' .*differs"),
            ("StartEventEx", "code", "1055", "variant 'StartEventEx' has code 1055, its action 'StartEvent' 1054"),
        ]
        original = self.read()
        for export, column, value, message in cases:
            with self.subTest(export=export, value=value):
                if value is None:
                    row = original.split("\n")[line_of(original, export) - 1]
                    value = row.split("\t")[3].replace("ResultDataSet:DataSet", "ResultDataSet:DataSet,optional")
                self.write(recounted(edit_row(original, export, column, value)))
                self.refused(f"^{TABLE}:{line_of(original, export)}: .*{message}")
        self.write(original)
        self.generate()

    def test_a_count_line_that_differs_from_the_rows(self):
        original = self.read()
        for field, wrong in [("rows", 87), ("parameters", 265), ("optional", 27), ("enums", 15), ("ansi", 6)]:
            with self.subTest(field=field):
                self.write(re.sub(field + r"=[0-9]+", f"{field}={wrong}", original, count=1))
                self.refused(f"^{TABLE}:1: {field}={wrong} where the table holds")
        self.write("\n".join(original.split("\n")[1:]))
        self.refused(f"^{TABLE}:1: the first line is not")

    def test_names_and_enumerations_across_tables(self):
        other = "members_abcconnect_to_cameralightoff.tsv"
        self.table_of(other, ["ZoomIn\tZoomIn\t1107\tCamera:MediaChannel;Speed:Int32"])
        self.refused(f"^{TABLE}:{line_of(self.read(), 'ZoomIn')}: export 'ZoomIn' repeats {other}:3")
        self.table_of(other, ["SensorVideoAlarmPlain\tSensorVideoAlarm\t1080\tChannel:MediaChannel;"
                              "SensorType:Int32,enum=4104/VideoSensorKind;ADArea:Int32,enum=4101/ADAreas,optional"])
        self.refused(r"enumeration 4101 is named '(ADArea|ADAreas)' here and '(ADArea|ADAreas)' at")
        self.table_of("members_elsewhere.tsv", ["ZoomInAgain\tZoomIn\t1107\t-"])
        self.refused("^members_elsewhere.tsv:1: not a table of the family")

    def test_the_family_must_add_up_once_all_its_tables_are_there(self):
        names = [n for n in gen_codecs.FAMILY_TABLES if n != TABLE]
        for name in names:
            if os.path.exists(os.path.join(self.tables, name)):
                os.remove(os.path.join(self.tables, name))
        for number, name in enumerate(names):
            self.table_of(name, [f"ZoomIn{number}\tZoomIn\t1107\tCamera:MediaChannel"])
            if number < len(names) - 1:
                self.generate()
        self.refused(f"the family's tables hold 92 rows, not {gen_codecs.FAMILY_ROWS}")

    def test_parameters_are_held_to_the_definitions_only_where_they_are_filled(self):
        text = edit_row(self.read(), "ZoomIn", "parameters", "Camera:MediaChannel;Sped:Int32")
        self.write(text)
        self.refused("'Sped' is not in the catalogue's list")
        for name in glob.glob(os.path.join(self.catalogue, "definitions_*.tsv")):
            with open(name, encoding="utf-8") as f:
                kept = [line for line in f if line.startswith("#") or line.startswith("entry\t")]
            with open(name, "w", encoding="utf-8") as f:
                f.writelines(kept)
        self.generate()


if __name__ == "__main__":
    unittest.main()
