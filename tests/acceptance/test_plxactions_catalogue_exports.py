#!/usr/bin/env python3
"""The catalogue exports of libPlxActions.so (counts, enumerations, info records,
text installers, code lookups) and the plc*.xml extension files read at load,
from outside through ctypes on the seeded test build.

The seeded catalogue holds the classes System, Video, CameraControl, Viewer and
the actions SystemStarted, CustomAction, StartEvent, EventStarted,
SensorVideoAlarm, ZoomIn, ZoomOut, ViewerTextOutput. Extension files are read
by child processes whose data folder (HALCYRA_DATA_DIR) is a temporary folder.
"""

import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from plxactions_ctypes import (BOOL, INT32, SEEDED_LIBRARY, CatalogueCallback, PlavikActionClassInfo,
                               PlavikActionInfo, PlavikEnumInfo, PlavikParameterInfo, PlxActionClassInfo,
                               PlxActionInfo, PlxActions, PlxEnumInfo, PlxParameterInfo, read_wide, wide)

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "../../build/bin"))
REG_TOOL = os.path.join(BIN, "halcyra-reg")
ALL = 2147483647
# The seeded actions by their name keys, and the codes in that order.
KEYS = ["customaction", "eventstarted", "sensorvideoalarm", "startevent", "systemstarted", "viewertextoutput",
        "zoomin", "zoomout"]
CODES = [1008, 1059, 1080, 1054, 1001, 1240, 1107, 1108]


def raw(record):
    return bytes(memoryview(record))


def filled(record_type, byte=0x5A):
    """A record whose every byte is `byte`, to see what an export leaves."""
    record = record_type()
    ctypes.memset(ctypes.byref(record), byte, ctypes.sizeof(record))
    return record


class CatalogueExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plx = PlxActions(SEEDED_LIBRARY)
        cls.lib = cls.plx.lib

    def test_counts(self):
        lib = self.lib
        self.assertEqual(lib.PlxAct_GetNumberOfActionClasses(), 4)
        self.assertEqual(lib.Plavik_Action_GetNumberOfActionClasses(), 4)
        self.assertEqual(lib.PlxAct_GetNumberOfActions(), 8)
        self.assertEqual(lib.Plavik_Action_GetNumberOfActions(), 8)
        self.assertEqual(lib.Plavik_Action_GetNumberOfActionParameters(0), 10, "the generic parameters")
        self.assertEqual(lib.PlxAct_GetNumberOfActionParameters(0), 0)
        self.assertEqual(lib.PlxAct_GetNumberOfActionParameters(1107), 2)
        self.assertEqual(lib.Plavik_Action_GetNumberOfActionParameters(1107), 2)
        self.assertEqual(lib.PlxAct_GetNumberOfActionParameters(999999), 0)
        fields = (PlxParameterInfo * 30)()
        self.assertEqual(lib.PlxAct_EnumerateEventFields(fields, 30), 20)
        plavik_fields = (PlavikParameterInfo * 30)()
        self.assertEqual(lib.Plavik_Action_EnumerateEventFields(plavik_fields, 30), 20)
        self.assertEqual([read_wide(f.NameW) for f in fields[:20]], [read_wide(f.NameW) for f in plavik_fields[:20]])

    def test_actions_in_key_order_up_to_the_capacity(self):
        lib = self.lib
        records = (PlxActionInfo * 6)()
        ctypes.memset(records, 0x5A, ctypes.sizeof(records))
        self.assertEqual(lib.PlxAct_EnumerateActions(records, 5), 5)
        block = raw(records)
        self.assertEqual([int.from_bytes(block[80 * i + 4:80 * i + 8], "little") for i in range(5)], CODES[:5])
        self.assertEqual([read_wide(r.NameW).lower() for r in records[:5]], KEYS[:5])
        self.assertEqual(block[400:], b"\x5a" * 80, "nothing past the capacity")
        everything = (PlavikActionInfo * 10)()
        self.assertEqual(lib.Plavik_Action_EnumerateActions(everything, 10), 8)
        self.assertEqual([r.ActionCode for r in everything[:8]], CODES)
        self.assertEqual(lib.PlxAct_EnumerateActions(records, 0), 0)
        self.assertEqual(lib.PlxAct_EnumerateActions(None, 5), 0)

        classes = (PlavikActionClassInfo * 4)()
        self.assertEqual(lib.Plavik_Action_EnumerateActionClasses(classes, 4), 4)
        self.assertEqual([read_wide(c.NameW) for c in classes], ["CameraControl", "System", "Video", "Viewer"])
        self.assertEqual([c.Reserved for c in classes], [None] * 4)
        plx_classes = (PlxActionClassInfo * 2)()
        self.assertEqual(lib.PlxAct_EnumerateActionClasses(plx_classes, 2), 2)
        self.assertEqual([(c.Code, c.NameA) for c in plx_classes], [(3, b"CameraControl"), (classes[1].Code, b"System")])

    def test_action_and_class_records(self):
        lib = self.lib
        record = filled(PlxActionInfo)
        self.assertTrue(lib.PlxAct_GetActionInfo(record, 1107))
        self.assertEqual((record.ClassCode, record.ActionCode, record.Flags, record.ParameterCount), (3, 1107, 0, 2))
        self.assertEqual((read_wide(record.NameW), record.NameA), ("ZoomIn", b"ZoomIn"))
        self.assertEqual((read_wide(record.DisplayNameW), record.DisplayNameA, record.DisplayNameUtf8),
                         ("Zoom in", b"Zoom in", b"Zoom in"))
        self.assertEqual(read_wide(record.DescriptionW).encode(), record.DescriptionUtf8)
        plavik = PlavikActionInfo()
        self.assertTrue(lib.Plavik_Action_GetActionInfo(plavik, 1107))
        self.assertEqual((plavik.ClassCode, plavik.ActionCode, plavik.Priority, plavik.ParameterCount), (3, 1107, 5, 2))
        before = raw(record)
        self.assertFalse(lib.PlxAct_GetActionInfo(record, 999999))
        self.assertEqual(raw(record), before, "untouched for an unknown code")
        self.assertFalse(lib.PlxAct_GetActionInfo(None, 1107))

        cls = filled(PlavikActionClassInfo)
        self.assertTrue(lib.Plavik_Action_GetActionClassInfo(cls, 3))
        self.assertEqual((cls.Code, read_wide(cls.NameW), cls.Reserved), (3, "CameraControl", None))
        untouched = filled(PlxActionClassInfo)
        self.assertFalse(lib.PlxAct_GetActionClassInfo(untouched, 77))
        self.assertEqual(raw(untouched), raw(filled(PlxActionClassInfo)))

    def test_parameter_records_in_both_numberings(self):
        lib = self.lib
        plavik = PlavikParameterInfo()
        self.assertTrue(lib.Plavik_Action_GetActionParameterInfo(plavik, 1080, 1))
        self.assertEqual((plavik.ValueType, plavik.Domain, plavik.PriorityLevel, plavik.EnumType, plavik.EventFields),
                         (2, 0, 5, 4104, 2))
        plx = filled(PlxParameterInfo)
        self.assertTrue(lib.PlxAct_GetActionParameterInfo(plx, 1080, 1))
        self.assertEqual((plx.TypeNumber, plx.Domain, plx.Reserved), (18, 0, 0))
        self.assertEqual(plx.Unwritten, 0x5A5A5A5A, "word 3 is not written")
        self.assertEqual(read_wide(plx.NameW), read_wide(plavik.NameW))

        # Every parameter of every action: the older type number follows the value type.
        numbers = {BOOL: 5, 3: 1, 4: 100, 5: 4, 6: 2, 7: 6, 8: 7, 9: 8, 10: 9, 11: 101, 12: 102}
        seen = set()
        for code in CODES:
            count = lib.PlxAct_GetNumberOfActionParameters(code)
            plavik_list = (PlavikParameterInfo * count)()
            plx_list = (PlxParameterInfo * count)()
            self.assertEqual(lib.Plavik_Action_EnumerateActionParameters(plavik_list, count, code), count)
            self.assertEqual(lib.PlxAct_EnumerateActionParameters(plx_list, count, code), count)
            for a, b in zip(plavik_list, plx_list):
                if a.ValueType == INT32:
                    expected = 0 if a.EnumType == 0 else 5 if a.EnumType == 1 else 10 + a.EnumType - 0x1000
                else:
                    expected = numbers[a.ValueType]
                self.assertEqual(b.TypeNumber, expected, read_wide(a.NameW))
                seen.add(a.ValueType)
        self.assertGreaterEqual(len(seen), 4)

        # Code 0: the generic parameters in registration order for one family, unknown for the other.
        generic = (PlavikParameterInfo * 12)()
        self.assertEqual(lib.Plavik_Action_EnumerateActionParameters(generic, 12, 0), 10)
        names = [read_wide(p.NameW) for p in generic[:10]]
        self.assertIn("Comment", names)
        third = PlavikParameterInfo()
        self.assertTrue(lib.Plavik_Action_GetActionParameterInfo(third, 0, 2))
        self.assertEqual(read_wide(third.NameW), names[2])
        self.assertFalse(lib.PlxAct_GetActionParameterInfo(PlxParameterInfo(), 0, 0))
        self.assertEqual(lib.PlxAct_EnumerateActionParameters((PlxParameterInfo * 3)(), 3, 0), 0)
        self.assertFalse(lib.Plavik_Action_GetActionParameterInfo(third, 1107, 2), "past the list")
        self.assertFalse(lib.Plavik_Action_GetActionParameterInfo(third, 0, 10))

    def test_enumeration_values_and_their_filters(self):
        lib = self.lib
        self.assertEqual(lib.Plavik_Action_GetNumberOfEnumValues(1, 4104), 2, "value type 1: the Bool values")
        self.assertEqual(lib.Plavik_Action_GetNumberOfEnumValues(1, 0), 2)
        vmd = lib.Plavik_Action_GetNumberOfEnumValues(INT32, 4104)
        self.assertGreater(vmd, 2)
        self.assertEqual(lib.PlxAct_GetNumberOfEnumValues(18), vmd)
        total = lib.Plavik_Action_GetNumberOfEnumValues(0, 0)
        self.assertEqual(lib.PlxAct_GetNumberOfEnumValues(ALL), total)
        self.assertEqual(lib.PlxAct_GetNumberOfEnumValues(5), 2)

        record = PlxEnumInfo()
        record.Unwritten = 0x1234
        self.assertTrue(lib.PlxAct_GetEnumValueInfo(record, 5, 1))
        self.assertEqual((record.TypeNumber, record.Value, read_wide(record.NameW), record.NameA),
                         (5, 1, "True", b"True"))
        self.assertEqual(record.Unwritten, 0x1234)
        before = raw(record)
        self.assertFalse(lib.PlxAct_GetEnumValueInfo(record, 5, 7))
        self.assertEqual(raw(record), before)

        values = (PlavikEnumInfo * vmd)()
        self.assertEqual(lib.Plavik_Action_EnumerateEnumValues(values, vmd, INT32, 4104), vmd)
        self.assertEqual([v.Value for v in values], sorted(v.Value for v in values))
        self.assertEqual({v.EnumType for v in values}, {4104})
        plx_values = (PlxEnumInfo * vmd)()
        self.assertEqual(lib.PlxAct_EnumerateEnumValues(plx_values, vmd, 18), vmd)
        self.assertEqual([read_wide(v.NameW) for v in plx_values], [read_wide(v.NameW) for v in values])
        single = PlavikEnumInfo()
        self.assertTrue(lib.Plavik_Action_GetEnumValueInfo(single, INT32, 4104, values[1].Value))
        self.assertEqual(read_wide(single.NameW), read_wide(values[1].NameW))
        self.assertTrue(lib.Plavik_Action_GetEnumValueInfo(single, BOOL, 4104, 0))
        self.assertEqual(read_wide(single.NameW), "False")
        everything = (PlavikEnumInfo * total)()
        self.assertEqual(lib.Plavik_Action_EnumerateEnumValues(everything, total, 0, 0), total)
        keys = [(v.EnumType, v.Value) for v in everything]
        self.assertEqual(keys, sorted(keys), "by type code, then value")

    def test_event_and_match_template_descriptions(self):
        lib = self.lib
        event = PlavikActionInfo()
        self.assertTrue(lib.Plavik_Action_GetEventDescriptionInfo(event))
        self.assertEqual((read_wide(event.NameW), event.ActionCode, event.ParameterCount), ("GeneralEventInfo", 0, 20))
        plx_event = PlxActionInfo()
        self.assertTrue(lib.PlxAct_GetEventDescriptionInfo(plx_event))
        self.assertEqual((plx_event.Flags, plx_event.ParameterCount), (0, 20))
        field = PlxParameterInfo()
        self.assertTrue(lib.PlxAct_GetEventFieldInfo(field, 19))
        self.assertFalse(lib.PlxAct_GetEventFieldInfo(field, 20))
        comment = PlavikParameterInfo()
        self.assertTrue(lib.Plavik_Action_GetMatchActionDescriptionInfo(comment))
        self.assertEqual(read_wide(comment.NameW), "Comment")
        self.assertEqual(comment.ValueType, 5)

    def test_installers_follow_the_translation_switch_and_leave_the_last_error(self):
        lib, plx = self.lib, self.plx
        self.assertIsNone(plx.get_int("GetActionCode", None))
        pending = plx.last_error()
        self.assertEqual((pending.error_class, pending.code), (1008, 1))
        original = PlxActionInfo()
        self.assertTrue(lib.PlxAct_GetActionInfo(original, 1107))
        description = read_wide(original.DescriptionW)
        try:
            self.assertTrue(lib.PlxAct_SetNativeTranslation(0))
            state = ctypes.c_uint8(9)
            self.assertTrue(lib.Plavik_Action_GetNativeTranslation(ctypes.byref(state)))
            self.assertEqual(state.value, 0)
            texts = wide("Zoom rein")
            change = PlxActionInfo()
            change.ActionCode, change.DisplayNameW = 1107, ctypes.cast(texts, ctypes.c_void_p)
            self.assertTrue(lib.PlxAct_SetActionPlainInfo(change))
            shown = PlxActionInfo()
            self.assertTrue(lib.PlxAct_GetActionInfo(shown, 1107))
            self.assertEqual(read_wide(shown.DisplayNameW), "Zoom rein")
            self.assertEqual(shown.DisplayNameA, "Zoom rein".encode())
            self.assertEqual(read_wide(shown.DescriptionW), description, "a null description keeps the old one")
            lib.PlxAct_SetNativeTranslation(1)
            self.assertTrue(lib.PlxAct_GetActionInfo(shown, 1107))
            self.assertEqual(read_wide(shown.DisplayNameW), "Zoom in")

            empty, d = wide(""), wide("d")
            only_description = PlavikActionInfo()
            only_description.ActionCode = 1107
            only_description.DisplayNameW = ctypes.cast(empty, ctypes.c_void_p)
            only_description.DescriptionW = ctypes.cast(d, ctypes.c_void_p)
            self.assertTrue(lib.Plavik_Action_SetActionPlainInfo(only_description))
            self.assertTrue(lib.PlxAct_GetActionInfo(shown, 1107))
            self.assertEqual((read_wide(shown.DisplayNameW), read_wide(shown.DescriptionW)), ("Zoom in", "d"))
            unknown = PlxActionInfo()
            unknown.ActionCode = 999999
            self.assertFalse(lib.PlxAct_SetActionPlainInfo(unknown))
            self.assertFalse(lib.PlxAct_SetActionPlainInfo(None))
            after = plx.last_error()
            self.assertIsNotNone(after, "still pending")
            self.assertEqual((after.error_class, after.code, after.message), (1008, 1, pending.message))
        finally:
            lib.PlxAct_SetNativeTranslation(1)
            restore, text = PlxActionInfo(), wide(description)
            restore.ActionCode, restore.DescriptionW = 1107, ctypes.cast(text, ctypes.c_void_p)
            lib.PlxAct_SetActionPlainInfo(restore)

    def test_installers_of_parameters_values_and_descriptions(self):
        lib = self.lib
        keep = []

        def texts(record, display, description=None, name=None):
            for field, text in (("DisplayNameW", display), ("DescriptionW", description), ("NameW", name)):
                if text is not None:
                    buffer = wide(text)
                    keep.append(buffer)
                    setattr(record, field, ctypes.cast(buffer, ctypes.c_void_p))
            return record

        # Code 0 of the Plavik_Action_ family: the generic parameter of the record's name, whatever the index.
        self.assertTrue(lib.Plavik_Action_SetActionParameterPlainInfo(
            texts(PlavikParameterInfo(), "Bemerkung", "Freitext", "comment"), 0, 99))
        comment = PlxParameterInfo()
        self.assertTrue(lib.PlxAct_GetMatchActionDescriptionInfo(comment))
        self.assertEqual((read_wide(comment.DisplayNameW), read_wide(comment.DescriptionW)), ("Bemerkung", "Freitext"))
        self.assertFalse(lib.Plavik_Action_SetActionParameterPlainInfo(texts(PlavikParameterInfo(), "x", name="nix"),
                                                                       0, 0))
        self.assertFalse(lib.PlxAct_SetActionParameterPlainInfo(texts(PlxParameterInfo(), "x", name="comment"), 0, 0))

        self.assertTrue(lib.PlxAct_SetActionParameterPlainInfo(texts(PlxParameterInfo(), "Kamera", "Welche"), 1107, 0))
        camera = PlavikParameterInfo()
        self.assertTrue(lib.Plavik_Action_GetActionParameterInfo(camera, 1107, 0))
        self.assertEqual((read_wide(camera.DisplayNameW), read_wide(camera.DescriptionW)), ("Kamera", "Welche"))
        self.assertFalse(lib.PlxAct_SetActionParameterPlainInfo(texts(PlxParameterInfo(), "x"), 1107, 2))

        # Enumeration values: the description comes from the record's UTF-16 name.
        value = texts(PlxEnumInfo(), "Wahr", name="Richtig")
        value.TypeNumber, value.Value = 5, 1
        self.assertTrue(lib.PlxAct_SetEnumValuePlainInfo(value))
        shown = PlavikEnumInfo()
        self.assertTrue(lib.Plavik_Action_GetEnumValueInfo(shown, BOOL, 0, 1))
        self.assertEqual((read_wide(shown.NameW), read_wide(shown.DisplayNameW), read_wide(shown.DescriptionW)),
                         ("True", "Wahr", "Richtig"))
        value.Value = 7
        self.assertFalse(lib.PlxAct_SetEnumValuePlainInfo(value))

        self.assertTrue(lib.Plavik_Action_SetEventFieldPlainInfo(texts(PlavikParameterInfo(), "Feld"), 3))
        field = PlavikParameterInfo()
        self.assertTrue(lib.Plavik_Action_GetEventFieldInfo(field, 3))
        self.assertEqual(read_wide(field.DisplayNameW), "Feld")
        self.assertFalse(lib.PlxAct_SetEventFieldPlainInfo(texts(PlxParameterInfo(), "x"), 20))
        self.assertTrue(lib.PlxAct_SetEventDescriptionPlainInfo(texts(PlxActionInfo(), "Ereignis")))
        event = PlxActionInfo()
        self.assertTrue(lib.PlxAct_GetEventDescriptionInfo(event))
        self.assertEqual(read_wide(event.DisplayNameW), "Ereignis")
        cls = texts(PlavikActionClassInfo(), "Kamerasteuerung")
        cls.Code = 3
        self.assertTrue(lib.Plavik_Action_SetActionClassPlainInfo(cls))
        shown_class = PlxActionClassInfo()
        self.assertTrue(lib.PlxAct_GetActionClassInfo(shown_class, 3))
        self.assertEqual(read_wide(shown_class.DisplayNameW), "Kamerasteuerung")

    def test_callbacks_run_under_the_catalogue_lock(self):
        lib = self.lib
        self.assertFalse(lib.Plavik_Action_EnumerateActionsInterface(None))
        seen, inside = [], []
        other = {}
        finished = threading.Event()

        def lookup_from_a_second_thread():
            other["code"] = lib.PlxAct_GetActionCodeByNameW(wide("ZoomIn"))
            finished.set()

        thread = threading.Thread(target=lookup_from_a_second_thread)

        def item(this, record):
            info = ctypes.cast(record, ctypes.POINTER(PlavikActionInfo)).contents
            seen.append((this, info.ActionCode, read_wide(info.NameW)))
            inside.append(lib.PlxAct_GetActionCodeByNameW(wide("zoomin")))
            if len(seen) == 1:
                thread.start()
                other["blocked"] = not finished.wait(0.5)

        callback = CatalogueCallback(item)
        self.assertTrue(lib.Plavik_Action_EnumerateActionsInterface(ctypes.byref(callback)))
        self.assertTrue(finished.wait(10))
        thread.join()
        self.assertEqual([code for _, code, _ in seen], CODES)
        self.assertEqual({this for this, _, _ in seen}, {ctypes.addressof(callback)})
        self.assertEqual(inside, [1107] * 8, "the same thread enters again")
        self.assertTrue(other["blocked"], "another thread waits for the end of the enumeration")
        self.assertEqual(other["code"], 1107)

        def counter(record_type, names):
            def item(this, record):
                names.append(read_wide(ctypes.cast(record, ctypes.POINTER(record_type)).contents.NameW))
            return CatalogueCallback(item)

        classes, parameters, generic, values = [], [], [], []
        self.assertTrue(lib.Plavik_Action_EnumerateActionClassesInterface(
            ctypes.byref(counter(PlavikActionClassInfo, classes))))
        self.assertEqual(classes, ["CameraControl", "System", "Video", "Viewer"])
        self.assertTrue(lib.Plavik_Action_EnumerateActionParametersInterface(
            ctypes.byref(counter(PlavikParameterInfo, parameters)), 1107))
        self.assertEqual(parameters, ["Camera", "Speed"])
        self.assertTrue(lib.Plavik_Action_EnumerateActionParametersInterface(
            ctypes.byref(counter(PlavikParameterInfo, generic)), 0))
        self.assertEqual(len(generic), 10)
        self.assertFalse(lib.Plavik_Action_EnumerateActionParametersInterface(
            ctypes.byref(counter(PlavikParameterInfo, parameters)), 999999))
        self.assertTrue(lib.Plavik_Action_EnumerateEnumValuesInterface(
            ctypes.byref(counter(PlavikEnumInfo, values)), BOOL, 4104))
        self.assertEqual(values, ["False", "True"])
        for export in ("EnumerateActionClassesInterface", "EnumerateEnumValuesInterface"):
            arguments = (None,) if export == "EnumerateActionClassesInterface" else (None, 0, 0)
            self.assertFalse(getattr(lib, "Plavik_Action_" + export)(*arguments))

    def test_code_lookups(self):
        lib = self.lib
        for family in ("PlxAct_", "Plavik_Action_"):
            call = lambda name, *args: getattr(lib, family + name)(*args)
            self.assertEqual(call("GetActionCodeByNameW", wide("ZOOMIN")), 1107)
            self.assertEqual(call("GetActionCodeByNameA", b"zoomin"), 1107)
            self.assertEqual(call("GetActionClassByNameW", wide("cameracontrol")), 3)
            self.assertEqual(call("GetActionClassByNameA", b"CAMERACONTROL"), 3)
            self.assertEqual(call("GetActionCodeByIndex", call("GetInternalIndexByCode", 1107)), 1107)
            for name in ("GetActionCodeByNameW", "GetActionClassByNameW"):
                self.assertEqual(call(name, wide("NoSuchName")), 0)
                self.assertEqual(call(name, None), 0)
            for name in ("GetActionCodeByNameA", "GetActionClassByNameA"):
                self.assertEqual(call(name, b"NoSuchName"), 0)
                self.assertEqual(call(name, None), 0)
            self.assertEqual(call("GetActionCodeByIndex", 12345), 0)
            self.assertEqual(call("GetInternalIndexByCode", 999999), 0)
        indexes = sorted(lib.PlxAct_GetInternalIndexByCode(code) for code in CODES)
        self.assertEqual(indexes, list(range(8)), "the order of registration")


# ---- extension files, each case in a child process of its own ----

CHILD = r"""
import ctypes, json, sys
sys.path.insert(0, sys.argv[1])
from plxactions_ctypes import PlxActions, PlxActionInfo, PlavikActionInfo, PlavikParameterInfo, PlavikEnumInfo, read_wide, wide
plx = PlxActions(sys.argv[2])
lib = plx.lib
out = {}
code = lib.PlxAct_GetActionCodeByNameW(wide("testaction"))
out["testaction"] = code
action = PlavikActionInfo()
if lib.Plavik_Action_GetActionInfo(action, code):
    out["class"] = action.ClassCode
    parameters = (PlavikParameterInfo * action.ParameterCount)()
    lib.Plavik_Action_EnumerateActionParameters(parameters, action.ParameterCount, code)
    out["parameters"] = [[read_wide(p.NameW), p.ValueType, p.Domain, p.EnumType, p.EventFields] for p in parameters]
value = PlavikEnumInfo()
out["value"] = read_wide(value.NameW) if lib.Plavik_Action_GetEnumValueInfo(value, 2, 0x1005, 1) else None
out["free"] = read_wide(value.NameW) if lib.Plavik_Action_GetEnumValueInfo(value, 2, 0x1000 + 500, 1) else None
out["enum_values"] = lib.Plavik_Action_GetNumberOfEnumValues(2, 0x1005)
out["zoomin"] = lib.PlxAct_GetActionCodeByNameW(wide("ZoomIn"))
info = PlxActionInfo()
lib.PlxAct_GetActionInfo(info, 1107)
out["1107"] = read_wide(info.NameW)
out["actions"] = lib.PlxAct_GetNumberOfActions()
out["beside"] = lib.PlxAct_GetActionCodeByNameW(wide("BesideTheLibrary"))
print(json.dumps(out))
"""

TEST_FILE = """<?xml version="1.0" encoding="UTF-8"?>
<PLC>
  <enums>
    <enum name="TestEnum" code="5"><values><value name="A" value="0"/><value name="B" value="1"/></values></enum>
    <enum name="FreeEnum" code="500"><values><value name="A" value="0"/><value name="B" value="1"/></values></enum>
  </enums>
  <actionclasses><actionclass name="TestClass" code="30"/></actionclasses>
  <actions>
    <action name="TestAction" code="5001" class="TestClass">
      <parameters>
        <parameter name="Level" type="testenum"/>
        <parameter name="Temp" type="double" view="VideoInput" dbfield="Int32_A|String_B"/>
        <parameter name="Flag" type="Int32" dbfield="Int32_A|Bogus"/>
      </parameters>
    </action>
    <action name="ZoomIn" code="4444" class="3"/>
    <action name="TakeOver" code="1107" class="3"/>
  </actions>
</PLC>
"""


DEBUG_CHILD = r"""
import ctypes, sys
sys.path.insert(0, sys.argv[1])
from plxactions_ctypes import PlxActions
lib = PlxActions(sys.argv[2]).lib
print(lib.Plavik_Action_EnumerateActionClassesInterface(None))
"""


class DebugLine(unittest.TestCase):
    def test_the_class_enumeration_writes_its_record_size_when_debug_output_is_on(self):
        line = "C++ sizeof(TPlavikActionClassPlainInfo): 88"
        for enabled in (False, True):
            with tempfile.TemporaryDirectory() as folder:
                env = dict(os.environ, HALCYRA_REGISTRY=folder, HALCYRA_DATA_DIR=folder)
                if enabled:
                    subprocess.run([REG_TOOL, "set", "HKLM\\Software\\Quandrel\\Plx\\DebugOut\\Filter", "XXX",
                                    "dword", "5"], env=env, check=True, capture_output=True)
                done = subprocess.run([sys.executable, "-c", DEBUG_CHILD, HERE, SEEDED_LIBRARY], capture_output=True,
                                      text=True, env=env, timeout=120)
                self.assertEqual(done.stdout.strip(), "False", done.stderr)
                lines = [text for text in done.stderr.splitlines() if line in text]
                self.assertEqual(len(lines), 1 if enabled else 0, done.stderr)
                if enabled:
                    self.assertIn("[XXX,", lines[0])


class ExtensionFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="plc_data_")
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, text, folder=None):
        path = os.path.join(folder or self.folder, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path

    def run_child(self, library=SEEDED_LIBRARY, data_dir=None):
        env = dict(os.environ)
        env["HALCYRA_DATA_DIR"] = data_dir or self.folder
        done = subprocess.run([sys.executable, "-c", CHILD, HERE, library], capture_output=True, text=True, env=env,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout), done.stderr

    def test_a_file_of_the_data_folder_extends_the_catalogue(self):
        path = self.write("plctest.xml", TEST_FILE)
        result, stderr = self.run_child()
        self.assertEqual(result["testaction"], 5001)
        self.assertEqual(result["class"], 30)
        self.assertEqual(result["parameters"], [["Level", 2, 0, 0x1005, 0], ["Temp", 4, 4, 0, 0x201],
                                                ["Flag", 2, 0, 0, 0]])
        # 0x1005 is the built-in ADArea of the seeded build: its values were filed first and stay.
        self.assertEqual((result["value"], result["enum_values"]), ("Area2", 4))
        self.assertEqual(result["free"], "B")
        self.assertEqual(result["zoomin"], 1107, "a known name is ignored")
        self.assertEqual(result["1107"], "TakeOver", "a new name takes the code over")
        self.assertEqual(result["actions"], 10)
        self.assertIn("++++: " + path + "\n", stderr)

    def test_a_malformed_file_is_reported_and_the_next_is_read(self):
        bad = self.write("PLCbad.xml", "<PLC><actions><action name='Half' code='6000' class='3'></PLC>")
        good = self.write("plctest.xml", TEST_FILE)
        self.write("plcnote.txt", TEST_FILE.replace("TestAction", "NotRead"))
        os.mkdir(os.path.join(self.folder, "plcfolder.xml"))
        result, stderr = self.run_child()
        self.assertEqual(result["testaction"], 5001)
        failed = 'PlxPLC::LoadXMLExtension("' + bad + '") failed!'
        self.assertIn(failed, stderr)
        self.assertLess(stderr.index("++++: " + bad), stderr.index(failed))
        self.assertLess(stderr.index(failed), stderr.index("++++: " + good), "read first, in byte order")
        self.assertNotIn("plcnote", stderr)
        self.assertNotIn("plcfolder", stderr)

    def test_a_file_beside_the_library_but_not_in_the_data_folder_is_not_read(self):
        beside = tempfile.mkdtemp(prefix="plc_lib_")
        self.addCleanup(shutil.rmtree, beside)
        library = os.path.join(beside, "libPlxActions.so")
        shutil.copy(SEEDED_LIBRARY, library)
        self.write("plcbeside.xml", TEST_FILE.replace("TestAction", "BesideTheLibrary"), folder=beside)
        result, stderr = self.run_child(library=library)
        self.assertEqual(result["beside"], 0)
        self.assertEqual(result["testaction"], 0)
        self.assertNotIn("plcbeside", stderr)


if __name__ == "__main__":
    unittest.main()
