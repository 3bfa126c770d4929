#!/usr/bin/env python3
"""The map generator takes the checked-in map tables and refuses faulty copies,
naming the file and line of the fault."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.dirname(HERE)
CATALOGUE = os.path.join(TABLES, "..", "catalogue")
GEN = os.path.join(TABLES, "gen_mrvmaps.py")
MAPS = "maps_system_to_video.tsv"
CAMERA = "maps_camera_viewer.tsv"
BACKUP = "maps_backup_to_logistics.tsv"
LENEL = "maps_lenel_to_pp.tsv"
TABLE_NAMES = [MAPS, CAMERA, BACKUP, LENEL]


def read(name):
    with open(os.path.join(TABLES, name), encoding="utf-8") as f:
        return f.read()


def line_of(text, key):
    """The line number (from 1) of the row of `key`."""
    return next(i for i, l in enumerate(text.split("\n"), start=1) if l.split("\t")[0] == key)


def edit(text, key, column, value):
    lines = text.split("\n")
    header = next(l for l in lines if l and not l.startswith("#")).split("\t")
    number = line_of(text, key)
    cells = lines[number - 1].split("\t")
    cells[header.index(column)] = value
    lines[number - 1] = "\t".join(cells)
    return "\n".join(lines)


def insert_after(text, key, row):
    lines = text.split("\n")
    number = line_of(text, key)
    return "\n".join(lines[:number] + [row] + lines[number:])


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gen-mrvmaps-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.tables = {name: read(name) for name in TABLE_NAMES}
        self.maps = self.tables[MAPS]
        self.exceptions = read("exceptions.tsv")

    def run_generator(self, maps=None, exceptions=None, extra=None):
        """The generator over the checked-in tables, with `maps` in place of the first, `extra` in place of
        others and `exceptions` in place of exceptions.tsv."""
        files = {**self.tables, MAPS: self.maps if maps is None else maps,
                 "exceptions.tsv": self.exceptions if exceptions is None else exceptions, **(extra or {})}
        for name, text in files.items():
            with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        out = os.path.join(self.folder, "out", "rows.cpp")
        done = subprocess.run([sys.executable, GEN, "--tables", self.folder, "--catalogue", CATALOGUE, "--out", out],
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stderr, out

    def assertRefused(self, line, message, name=MAPS, **tables):
        code, err, out = self.run_generator(**tables)
        self.assertEqual(code, 1, err)
        self.assertIn(f"gen_mrvmaps.py: {name}:{line}: ", err)
        self.assertIn(message, err)
        self.assertFalse(os.path.exists(out))

    def test_the_tables_pass(self):
        code, err, out = self.run_generator()
        self.assertEqual(code, 0, err)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("{TMrvKind::Enum, u\"ClientType\", u\"ClientType\", 4136},  // UserLogin", text)
        self.assertIn("return {kEntries, 330};", text)
        for hooks in ("move", "pushaf", "vmx"):
            self.assertIn(f"extern const TMrvSpecialHooks kMrvSpecial{hooks};", text)
        self.assertIn('{u"MoveToAbsolutePositionEx", u"MoveToAbsolutePosition", ', text)

    def test_faults_name_file_and_line(self):
        login = line_of(self.maps, "UserLogin")
        clock = line_of(self.maps, "SetClock")
        stop = line_of(self.maps, "StopEvent")
        cases = [
            ("second key userlogin", insert_after(self.maps, "UserLogin", "userlogin\tUserLogin\t-\t-\t-"),
             login + 1, "repeats"),
            ("parameter SetClock lacks", edit(self.maps, "SetClock", "restore", "Date DateTime; Time DateTime"),
             clock, "SetClock lists no parameter 'Time'"),
            ("unregistered code", edit(self.maps, "UserLogin", "restore", self.row(login, 2).replace("4136", "4999")),
             login, "enumeration type 4999 is not in enum_types.tsv"),
            ("TypeId with label", edit(self.maps, "StopEvent", "restore", 'TypeID TypeId "TypeID"'),
             stop, "a TypeId step takes no label"),
            ("prefix without blank", edit(self.maps, "UserLogin", "describe",
                                          self.row(login, 3).replace('"User2: "', '"User2:"')),
             login, "does not pair"),
            ("unknown kind", edit(self.maps, "SetClock", "restore", "Date Time"), clock, "unknown kind 'Time'"),
            ("Enum description step", edit(self.maps, "SetClock", "describe", "Date Enum"), clock,
             "unknown kind 'Enum'"),
            ("Enum without code", edit(self.maps, "UserLogin", "restore",
                                       self.row(login, 2).replace(" 4136", "")), login, "needs its enumeration"),
            ("code on another kind", edit(self.maps, "SetClock", "restore", "Date DateTime 4096"), clock,
             "only an Enum restore step"),
            ("other code", edit(self.maps, "UserLogin", "restore", self.row(login, 2).replace("4136", "4106")),
             login, "enumeration type 4106 is not 4136 of UserLogin.ClientType"),
            ("Int32 on an enumeration", edit(self.maps, "UserLogin", "restore",
                                             self.row(login, 2).replace('Enum "ClientType" 4136', 'Int32 "ClientType"')),
             login, "an Enum step is due"),
            ("wrong value type", edit(self.maps, "SetClock", "restore", "Date String"), clock,
             "SetClock.Date is DateTime, not String"),
            ("unknown action", edit(self.maps, "SetClock", "creates", "SetClocks"), clock,
             "'SetClocks' is not in actions.tsv"),
            ("fewer description steps", edit(self.maps, "SetClock", "describe", "-"), clock,
             "1 restore steps and 0 description steps"),
            ("labels unpaired", edit(self.maps, "SetClock", "describe", 'Date DateTime "Date: "'), clock,
             "does not pair"),
            ("keys=66", self.maps.replace("keys=67", "keys=66", 1), len(self.maps.split("\n")) - 1,
             "67 keys, not 66"),
            ("labelled=70", self.maps.replace("labelled=69", "labelled=70", 1), len(self.maps.split("\n")) - 1,
             "69 labelled, not 70"),
            ("count line missing", self.maps.split("\n", 1)[1], 1, "first line is not"),
        ]
        for name, maps, line, message in cases:
            with self.subTest(name):
                self.assertRefused(line, message, maps=maps)

    def row(self, line, cell):
        return self.maps.split("\n")[line - 1].split("\t")[cell]

    def test_an_exception_lifts_exactly_its_rule(self):
        # In place of Date, so the totals of all tables still hold.
        maps = edit(self.maps, "SetClock", "restore", "Time DateTime")
        maps = edit(maps, "SetClock", "describe", "Time DateTime")
        granted = self.exceptions + "SetClock\tTime\tunlisted: kept beside the catalogue's parameters\n"
        code, err, _ = self.run_generator(maps=maps, exceptions=granted)
        self.assertEqual(code, 0, err)
        # The same step of the wrong kind is still refused for its other rule.
        typed = edit(self.maps, "SetClock", "restore", "Date String")
        code, err, _ = self.run_generator(maps=typed, exceptions=self.exceptions + "SetClock\tDate\tunlisted: x\n")
        self.assertEqual(code, 1)
        self.assertIn("is DateTime, not String", err)
        code, err, _ = self.run_generator(exceptions=self.exceptions + "SetClock\tDate\ttype: nothing to lift\n")
        self.assertEqual(code, 1)
        self.assertIn("exceptions.tsv:", err)
        self.assertIn("lifts nothing", err)
        code, err, _ = self.run_generator(exceptions=self.exceptions + "SetClock\tDate\tbecause\n")
        self.assertEqual(code, 1)
        self.assertIn("names no rule", err)

    def test_a_special_entry_refers_to_its_hooks(self):
        code, err, out = self.run_generator(maps=edit(self.maps, "SetClock", "special", "ClockHook"))
        self.assertEqual(code, 0, err)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("extern const TMrvSpecialHooks kMrvSpecialClockHook;", text)
        self.assertIn('u"ClockHook", &kMrvSpecialClockHook}', text)

    def test_keys_repeat_across_tables_and_all_tables_give_the_totals(self):
        head = "key\tcreates\trestore\tdescribe\tspecial\n"
        others = {
            "maps_camera_viewer.tsv": "# ZoomIn to ZoomIn: keys=1 described=1 restore_steps=2 labelled=0 enum_steps=0\n"
                                      + head + "ZoomIn\tZoomIn\tCamera MediaChannel; Speed Int32\t"
                                               "Camera MediaChannel; Speed Int32\t-\n",
            "maps_backup_to_logistics.tsv": "# ZoomOut to ZoomOut: keys=1 described=0 restore_steps=0 labelled=0 "
                                            "enum_steps=0\n" + head + "ZoomOut\tZoomOut\t-\tnone\t-\n",
            "maps_lenel_to_pp.tsv": "# ZoomStop to ZoomStop: keys=1 described=1 restore_steps=0 labelled=0 "
                                    "enum_steps=0\n" + head + "ZoomStop\tZoomStop\t-\t-\t-\n",
        }
        # Without the exceptions of the real tables' rows.
        no_exceptions = "".join(self.exceptions.splitlines(keepends=True)[:3])
        code, err, _ = self.run_generator(extra=others, exceptions=no_exceptions)
        self.assertEqual(code, 1)
        self.assertIn("maps_lenel_to_pp.tsv:1: the tables hold 70 keys in all, not 330", err)
        repeated = dict(others)
        repeated["maps_lenel_to_pp.tsv"] = others["maps_lenel_to_pp.tsv"].replace("ZoomStop", "SETCLOCK")
        code, err, _ = self.run_generator(extra=repeated, exceptions=no_exceptions)
        self.assertEqual(code, 1)
        self.assertIn(f"maps_lenel_to_pp.tsv:3: key 'SETCLOCK' repeats {MAPS}:{line_of(self.maps, 'SetClock')}", err)

    def test_faults_of_the_later_tables(self):
        camera, backup, lenel = self.tables[CAMERA], self.tables[BACKUP], self.tables[LENEL]
        no_lps = "".join(l for l in self.exceptions.splitlines(keepends=True) if not l.startswith("LPSPositionData\t"))
        lenel_refresh = line_of(lenel, "LenelRefreshNames")
        cases = [
            # The Ex row's texts come back only through the special of the action it creates.
            ("move special missing", CAMERA, {CAMERA: edit(camera, "MoveToAbsolutePosition", "special", "-")},
             None, line_of(camera, "MoveToAbsolutePositionEx"),
             f"MoveToAbsolutePositionEx creates MoveToAbsolutePosition, whose row (line "
             f"{line_of(camera, 'MoveToAbsolutePosition')}) has no special"),
            ("Ex row with a label", CAMERA,
             {CAMERA: edit(camera, "MoveToRelativePositionEx", "restore",
                           'Camera MediaChannel "Camera"; Alpha Double; Beta Double; Zoom Double; Focus Double')
              .replace("labelled=25", "labelled=26", 1)},
             None, line_of(camera, "MoveToRelativePositionEx"), "take no label"),
            ("LScannerID exception missing", BACKUP, {}, no_lps, line_of(backup, "LPSPositionData"),
             "description step 'ScannerID String \"ScannerID: \"' does not pair with restore step 'ScannerID String'"),
            ("keys=86", BACKUP, {BACKUP: backup.replace("keys=87", "keys=86", 1)}, None,
             len(backup.split("\n")) - 1, "87 keys, not 86"),
            ("a row fewer in all", LENEL,
             {LENEL: "\n".join(l for i, l in enumerate(lenel.split("\n"), start=1) if i != lenel_refresh)
              .replace("keys=67 described=67", "keys=66 described=66", 1)},
             None, 1, "the tables hold 329 keys in all, not 330"),
        ]
        for name, table, extra, exceptions, line, message in cases:
            with self.subTest(name):
                self.assertRefused(line, message, name=table, extra=extra, exceptions=exceptions)


if __name__ == "__main__":
    unittest.main()
