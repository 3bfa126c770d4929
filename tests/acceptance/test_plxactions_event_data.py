#!/usr/bin/env python3
"""Event data through the exports of libPlxActions.so, from outside through ctypes.

The record is declared from its field table (plxactions_ctypes.EventData):
filled from actions, built by hand and restored, described line by line.
Every case runs on the seeded test build and again on the library in the
program folder; the registry switch of the generic database fields is read
in child processes with registries of their own.
"""

import ctypes
import os
import subprocess
import sys
import tempfile
import unittest

# The library reads the switch once as it loads: this process sees an empty registry.
_REGISTRY = tempfile.TemporaryDirectory(prefix="plx-event-data-")
os.environ["HALCYRA_REGISTRY"] = _REGISTRY.name

from plxactions_ctypes import (EVENT_DATA_SIZE, EVENT_DESCRIPTION_CALLBACK, GATE, GUID, INT32,  # noqa: E402
                               MEDIA_CHANNEL, REAL_LIBRARY, RESOURCE, SEEDED_LIBRARY, WIDE_STRING, ZOOM_IN_IMAGE,
                               ZOOM_IN_TEXT, EventRecord, EventText, HandleCases, event_fields)

HERE = os.path.dirname(os.path.abspath(__file__))

ZOOM_IN_FIELDS = {"Int32_A": 3, "Int64_A": 12, "String_A": (11, "Gate camera"), "Int32_B": 5}


class EventDataTests(HandleCases):
    """The cases; a subclass names the library."""

    def zoom_in(self, camera=GATE, speed=5):
        action = self.kept(self.plx.create_by_name("ZoomIn"))
        self.assertTrue(self.plx.set(action, "Camera", MEDIA_CHANNEL, camera))
        self.assertTrue(self.plx.set(action, "Speed", INT32, speed))
        return action

    def restored(self, record, family="PlxAct_"):
        """The restored action's text form (the handle is closed at the end of the test)."""
        handle = self.plx.restore(record.data if isinstance(record, EventRecord) else record, family=family)
        self.assertIsNone(self.plx.last_error())
        return self.plx.store_text(self.kept(handle))

    def expect_error(self, error_class, code, message):
        error = self.plx.last_error()
        self.assertIsNotNone(error, "an error is pending")
        self.assertEqual((error.error_class, error.code, error.message, error.wide_message),
                         (error_class, code, message, message))

    # ---- fill ----

    def test_fill_points_into_the_actions_values(self):
        plx = self.plx
        action = self.zoom_in()
        template = self.kept(plx.template_of(action))
        for handle, family in ((action, "PlxAct_"), (action, "Plavik_Action_"), (template, "PlxMatchAct_"),
                               (template, "PlavikMatchAct_")):
            record = plx.event_data()
            record.ActionCode = 77
            for i in range(16):
                record.Cleared[i] = 0x55
            for i in range(8):
                record.CallerData[i] = 0xAA
            record.BinarySize, record.Binary = 9, 0x1234
            record.FirstUser = EventText(4, 0x5678)
            self.assertEqual(plx.fill_event_data(handle, record, family), (True, 0), family)
            self.assertEqual((record.Size, record.ActionCode), (EVENT_DATA_SIZE, 1107))
            self.assertEqual(event_fields(record), ZOOM_IN_FIELDS, family)
            self.assertEqual(bytes(record.Cleared), bytes(16))
            self.assertEqual(bytes(record.CallerData), b"\xaa" * 8, "the caller's 8 bytes are left alone")
            self.assertIsNone(plx.last_error())

        no_number = self.zoom_in(camera=(12, "Gate camera", 0))
        record = plx.event_data()
        self.assertEqual(plx.fill_event_data(no_number, record), (True, 0))
        self.assertEqual(event_fields(record), {"Int64_A": 12, "String_A": (11, "Gate camera"), "Int32_B": 5},
                         "channel number 0 is left out")

    def test_fill_converts_to_the_first_field_that_fits_and_stops_without_entry(self):
        plx = self.plx
        # Speed (Int32_B) set as a text reads as its number, kept in the value.
        action = self.kept(plx.create_by_name("ZoomIn"))
        plx.set(action, "Speed", WIDE_STRING, "42")
        record = plx.event_data()
        plx.fill_event_data(action, record)
        self.assertEqual(event_fields(record), {"Int32_B": 42})
        self.assertEqual(plx.get(action, "Speed"), (WIDE_STRING, 0, "42"), "the value keeps its type")

        unknown = self.kept(plx.create_by_name("NoSuchAction"))
        plx.set(unknown, "User1", WIDE_STRING, "alice")
        plx.set(unknown, "Int32FieldA", INT32, 1)
        record = plx.event_data()
        record.ActionCode = 5
        self.assertEqual(plx.fill_event_data(unknown, record), (True, 0))
        self.assertEqual((record.ActionCode, event_fields(record)), (0, {}), "without entry only the clearing")

    def test_user_fields_take_the_generic_parameters_and_come_back(self):
        plx = self.plx
        action = self.zoom_in()
        users = {"User1": "alice", "User2": "bob", "ClientHost": "pc1", "ClientAccount": "Kasse Süd"}
        for name, text in users.items():
            plx.set(action, name, WIDE_STRING, text)
        record = plx.event_data()
        plx.fill_event_data(action, record)
        self.assertEqual(event_fields(record), dict(ZOOM_IN_FIELDS, FirstUser=(5, "alice"), SecondUser=(3, "bob"),
                                              WindowsHost=(3, "pc1"), WindowsUser=(9, "Kasse Süd")))
        restored = self.kept(plx.restore(record))
        for name, text in users.items():
            self.assertEqual(plx.get(restored, name), (WIDE_STRING, 0, text))
        self.assertEqual(plx.get(restored, "Camera"), (MEDIA_CHANNEL, 0, GATE))
        self.assertEqual(plx.get(restored, "Speed"), (INT32, 0, 5))

    # ---- restore ----

    def test_restore_from_the_fields(self):
        plx = self.plx
        cases = [
            ("all four fields", dict(ZOOM_IN_FIELDS, String_A="Gate camera"), ZOOM_IN_TEXT),
            ("the camera without id and name", {"Int32_A": 3, "Int32_B": 5}, "ZoomIn (Speed: 5)"),
            ("a user", {"Int32_B": 5, "FirstUser": "alice"}, 'ZoomIn (Speed: 5, User1: "alice")'),
            ("a negative length", {"Int32_A": 3, "Int64_A": 12, "String_A": (-1, "Gate camera"), "Int32_B": 5,
                                   "FirstUser": (-5, "alice")}, "ZoomIn (Speed: 5)"),
            ("a length without text", {"Int32_A": 3, "Int64_A": 12, "String_A": (11, None), "Int32_B": 5,
                                       "SecondUser": (3, None)}, "ZoomIn (Speed: 5)"),
            ("an empty text", {"Int32_A": 3, "Int64_A": 12, "String_A": "", "Int32_B": 5},
             'ZoomIn (Camera: { 12, 3, "" }, Speed: 5)'),
        ]
        for name, values, text in cases:
            with self.subTest(name):
                self.assertEqual(self.restored(EventRecord(1107, **values)), text)

        general = self.kept(plx.restore(EventRecord(0).data))
        self.assertEqual(plx.get_text("GetActionNameW", general), "GeneralEventInfo")
        self.assertEqual(plx.get_int("GetActionCode", general), 0)
        self.assertEqual(plx.store_text(general), "GeneralEventInfo ()")
        # An unknown code: the fields under their own names, the users not among the generic ones.
        self.assertEqual(self.restored(EventRecord(424242, Int32_A=7, Double_B=2.5, FirstUser="alice")),
                         'GeneralEventInfo (DoubleFieldB: 2.5, Int32FieldA: 7, StringFieldFirstUser: "alice")')

    def test_restore_from_the_binary_form_first(self):
        plx = self.plx
        image = EventRecord(1107, Binary=ZOOM_IN_IMAGE, Int32_B=9)
        damaged = EventRecord(1107, Binary=b"\x09" + ZOOM_IN_IMAGE[1:], Int32_B=9)
        cut = EventRecord(1107, Binary=ZOOM_IN_IMAGE, Int32_B=9)
        cut.data.BinarySize = -120
        for family in ("PlxAct_", "Plavik_Action_"):
            self.assertEqual(self.restored(image, family), ZOOM_IN_TEXT, family)
            self.assertEqual(self.restored(damaged, family), "ZoomIn (Speed: 9)", family)
            self.assertEqual(self.restored(cut, family), "ZoomIn (Speed: 9)", "a negative size is no form")
        template_image = EventRecord(1107, Binary=b"\x04" + ZOOM_IN_IMAGE[1:], Int32_B=9)
        self.assertEqual(self.restored(template_image), "ZoomIn (Speed: 9)", "an image of a template is no action")

    def test_sizes_other_than_the_records_are_refused(self):
        plx = self.plx
        action = self.zoom_in()
        for size in (148, 152, 0, -272, EVENT_DATA_SIZE + 1):
            record = EventRecord(1107, size=size, Int32_B=5)
            for family in ("PlxAct_", "Plavik_Action_"):
                self.assertEqual(plx.fill_event_data(action, record.data, family), (False, 1), (size, family))
                self.expect_error(1008, 8, "Wrong structure size")
                self.assertEqual(plx.describe(record.data, family), (False, []))
                self.expect_error(1008, 8, "Wrong structure size")
            for family in ("PlxAct_", "Plavik_Action_", "PlxMatchAct_", "PlavikMatchAct_"):
                self.assertIsNone(plx.restore(record.data, family))
                self.expect_error(1008, 8, "Wrong structure size")
            self.assertEqual(record.data.ActionCode, 1107, "a refused record is not touched")

    # ---- description ----

    def test_description_line_by_line(self):
        plx = self.plx
        record = plx.event_data()
        plx.fill_event_data(self.zoom_in(), record)
        for family in ("PlxAct_", "Plavik_Action_"):
            self.assertEqual(plx.describe(record, family), (True, [
                (0, "PTZ head", "3 (Gate camera)"), (1, "speed", "5"),
                (-1, "Zoom in", "PTZ head: 3 (Gate camera); speed: 5;")]))
        self.assertEqual(plx.describe(EventRecord(0).data), (True, [(-1, "GeneralEventInfo", "")]))
        # A parameter outside the action's catalogue entry is in the text without a line of its own.
        self.assertEqual(plx.describe(EventRecord(1107, Int32_B=5, WindowsUser="ops").data), (True, [
            (0, "speed", "5"), (-1, "Zoom in", 'speed: 5; client account: "ops";')]))
        self.assertEqual(plx.describe(EventRecord(1107, Binary=ZOOM_IN_IMAGE).data)[1][-1],
                         (-1, "Zoom in", "PTZ head: 3 (Gate camera); speed: 5;"))
        # A code of the recording product: its library (not here) refuses the image, the fields are read.
        self.assertEqual(plx.describe(EventRecord(500, Binary=ZOOM_IN_IMAGE).data),
                         (True, [(-1, "GeneralEventInfo", "")]))
        self.assertTrue(plx.lib.PlxAct_GetActionEventDescription(ctypes.byref(record), None,
                                                                 EVENT_DESCRIPTION_CALLBACK(), 0),
                        "a null callback is never called")

    # ---- the switch ----

    SWITCH_CHILD = """
import sys
sys.path.insert(0, %r)
from plxactions_ctypes import INT32, MEDIA_CHANNEL, WIDE_STRING, PlxActions, read_wide
plx = PlxActions(%r)
action = plx.create_by_name("ZoomIn")
plx.set(action, "Camera", MEDIA_CHANNEL, (12, "Gate camera", 3))
plx.set(action, "Int32FieldA", INT32, 99)
plx.set(action, "Int32FieldC", INT32, 77)
plx.set(action, "StringFieldD", WIDE_STRING, "note")
plx.set(action, "DoubleFieldB", INT32, 4)
record = plx.event_data()
assert plx.fill_event_data(action, record) == (True, 0)
print(record.Int32_A[0], record.Int32_C[0] if record.Int32_C else None,
      read_wide(record.String_D.Text, record.String_D.Length) if record.String_D.Text else None,
      record.Double_B[0] if record.Double_B else None)
plx.close(action)
"""

    def run_with_switch(self, value):
        with tempfile.TemporaryDirectory(prefix="plx-switch-") as registry:
            if value is not None:
                with open(os.path.join(registry, "HKLM.reg"), "w", encoding="utf-8") as hive:
                    hive.write("Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Plx\\Server\\PLC]\r\n"
                               '"StoreGenericParamsToDBFields"=%s\r\n' % value)
            done = subprocess.run([sys.executable, "-c", self.SWITCH_CHILD % (HERE, self.LIBRARY)],
                                  env=dict(os.environ, HALCYRA_REGISTRY=registry), capture_output=True,
                                  text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_generic_database_fields_by_the_registry_switch(self):
        off, on = "3 None None None", "3 77 note 4.0"
        for value, expected in ((None, off), ("dword:00000000", off), ("dword:00000001", on),
                                ("dword:00000007", on), ('"1"', on)):
            with self.subTest(value):
                self.assertEqual(self.run_with_switch(value), expected)


class SeededBuild(EventDataTests, unittest.TestCase):
    LIBRARY = SEEDED_LIBRARY


class RealLibrary(EventDataTests, unittest.TestCase):
    LIBRARY = REAL_LIBRARY

    # Actions of the whole catalogue that the seeded build lacks.
    def test_guids_go_to_two_int64_fields_and_come_back(self):
        plx = self.plx
        schedule_id, export_id = "0badf00d-1122-4334-8556-6778899aabbc", "00112233-4455-6677-8899-aabbccddeeff"
        backup = self.kept(plx.create_by_name("AbortAutoBackup"))
        plx.set(backup, "Schedule", RESOURCE, (schedule_id, "Weekly"))
        export = self.kept(plx.create_by_name("CancelExport"))
        plx.set(export, "ExportID", GUID, export_id)
        plx.set(export, "AbortFlag", INT32, 1)
        halves = bytes.fromhex("0df0ad0b22113443" "85566778899aabbc")
        for action, code in ((backup, 1298), (export, 1456)):
            record = plx.event_data()
            self.assertEqual(plx.fill_event_data(action, record), (True, 0))
            self.assertEqual(record.ActionCode, code)
            present = event_fields(record)
            if action == backup:
                self.assertEqual(ctypes.string_at(record.Int64_A, 8) + ctypes.string_at(record.Int64_B, 8), halves)
                self.assertEqual(present["String_A"], (6, "Weekly"))
            restored = self.kept(plx.restore(record))
            self.assertEqual(plx.store_text(restored), plx.store_text(action))
        restored_export = self.kept(plx.restore(record))
        self.assertEqual(plx.get(restored_export, "ExportID"), (GUID, 0, export_id))
        self.assertEqual(plx.get(restored_export, "AbortFlag"), (INT32, 4161, 1), "with the catalogue's enumeration")


if __name__ == "__main__":
    unittest.main()
