"""The recording product's action library (the stand-in libMrvActions.so)
through ctypes: its catalogue records and the binary form of actions and match
templates, written here from their layouts.

Records (x86-64, natural alignment, texts are pointers into the library; the
8-bit forms are UTF-8):
  class      80 bytes: int32 code at 0; name 8-bit 8, UTF-16 16, reserved 24;
             display name 8-bit 32, UTF-8 40, UTF-16 48; description 8-bit 56,
             UTF-8 64, UTF-16 72
  action     80 bytes: int32 class 0, code 4, parameter count 8, priority 12;
             the eight texts from 16 (name 8-bit, UTF-16; display name 8-bit,
             UTF-8, UTF-16; description 8-bit, UTF-8, UTF-16)
  parameter  80 bytes: int32 type 0, hint 4, word 8, event-field count 12; the
             eight texts from 16
  enum value 56 bytes: int32 type 0, value 4; name 8-bit 8, UTF-16 16; display
             name 8-bit 24, UTF-8 32, UTF-16 40; a word 48

The binary form is built by mrv_binary.py from its layout.
"""

import ctypes
import os
import struct
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_binary import (ABSENT, ACTION, EVERY_TYPE, GUID, OPEN_INPUT_TEMPLATE, TEMPLATE,  # noqa: E402
                        VIEWER_CONNECT_LIVE_12_3, all_types, channel, form, present, string, wide)

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "../../build/bin"))

i32, u32, ptr = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
ALL_TYPES = 2147483647


class ClassInfo(ctypes.Structure):
    _fields_ = [("ClassCode", i32), ("NameA", ptr), ("NameW", ptr), ("Reserved", ptr),
                ("DisplayNameA", ptr), ("DisplayNameUtf8", ptr), ("DisplayNameW", ptr),
                ("DescriptionA", ptr), ("DescriptionUtf8", ptr), ("DescriptionW", ptr)]


TEXTS = [("NameA", ptr), ("NameW", ptr), ("DisplayNameA", ptr), ("DisplayNameUtf8", ptr), ("DisplayNameW", ptr),
         ("DescriptionA", ptr), ("DescriptionUtf8", ptr), ("DescriptionW", ptr)]


class ActionInfo(ctypes.Structure):
    _fields_ = [("ClassCode", i32), ("ActionCode", i32), ("ParameterCount", i32), ("Priority", i32)] + TEXTS


class ParameterInfo(ctypes.Structure):
    _fields_ = [("ParameterType", i32), ("Hint", i32), ("Word", i32), ("EventFieldCount", i32)] + TEXTS


class EnumInfo(ctypes.Structure):
    _fields_ = [("ParameterType", i32), ("Value", i32), ("NameA", ptr), ("NameW", ptr),
                ("DisplayNameA", ptr), ("DisplayNameUtf8", ptr), ("DisplayNameW", ptr), ("Word", ptr)]


def utf16_at(address):
    units = []
    while True:
        unit = ctypes.c_uint16.from_address(address + 2 * len(units)).value
        if unit == 0:
            return "".join(map(chr, units)).encode("utf-16-le", "surrogatepass").decode("utf-16-le")
        units.append(unit)


def utf8_at(address):
    return ctypes.string_at(address).decode("utf-8")


def names(record):
    """(name, display name, description) of a record, checked to agree in all their forms."""
    forms = {}
    for field, _ in record._fields_:
        address = getattr(record, field)
        if field.endswith(("A", "W", "Utf8")) and field != "Reserved":
            assert address, field
            forms[field] = utf16_at(address) if field.endswith("W") else utf8_at(address)
    out = []
    for stem in ("Name", "DisplayName", "Description"):
        texts = {forms[k] for k in forms if k.startswith(stem) and k[len(stem):] in ("A", "W", "Utf8")}
        if texts:
            assert len(texts) == 1, (stem, texts)
            out.append(texts.pop())
    return tuple(out)


class Library:
    def __init__(self):
        self.lib = lib = ctypes.CDLL(os.path.join(BIN, "libMrvActions.so"))
        for name, restype, argtypes in [
            ("MrvAct_GetNumberOfActionClasses", i32, []),
            ("MrvAct_EnumerateActionClasses", i32, [ptr, u32]),
            ("MrvAct_GetNumberOfActions", i32, []),
            ("MrvAct_EnumerateActions", i32, [ptr, u32]),
            ("MrvAct_GetNumberOfActionParameters", i32, [i32]),
            ("MrvAct_EnumerateActionParameters", i32, [ptr, u32, i32]),
            ("MrvAct_GetNumberOfEnumValues", i32, [i32]),
            ("MrvAct_EnumerateEnumValues", i32, [ptr, u32, i32]),
            ("MrvAct_GetMatchActionDescriptionInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_GetActionInfo", ctypes.c_bool, [ptr, i32]),
            ("MrvAct_CreateFromBinBuffer", ptr, [ctypes.c_char_p, i32, i32, ctypes.POINTER(i32)]),
            ("MrvAct_StoreToBinBuffer", ctypes.c_bool, [ptr, ctypes.c_char_p, i32, ctypes.POINTER(i32)]),
            ("MrvAct_CreateFromTextBufferW", ptr, [ctypes.c_char_p, i32, i32, i32, ctypes.POINTER(i32)]),
            ("MrvAct_StoreToTextBufferW", ctypes.c_bool, [ptr, ctypes.c_char_p, i32, i32, i32, ctypes.POINTER(i32)]),
            ("MrvAct_CloseHandle", ctypes.c_bool, [ptr]),
            ("MrvMatchAct_GetActionCode", ctypes.c_bool, [ptr, ctypes.POINTER(i32)]),
            ("MrvMatchAct_Matches", ctypes.c_bool, [ptr, ptr, ctypes.POINTER(ctypes.c_bool)]),
            ("MrvActTest_Create", ptr, [i32, ctypes.POINTER(i32), i32]),
            ("MrvActTest_OpenHandles", i32, []),
            ("MrvAct_GetEventDescriptionInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_GetEventFieldInfo", ctypes.c_bool, [ptr, i32]),
            ("MrvAct_SetNativeTranslation", None, [ctypes.c_bool]),
            ("MrvAct_SetActionClassPlainInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_SetActionPlainInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_SetActionParameterPlainInfo", ctypes.c_bool, [ptr, i32, i32]),
            ("MrvAct_SetEnumValuePlainInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_SetMatchActionDescriptionPlainInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_SetEventDescriptionPlainInfo", ctypes.c_bool, [ptr]),
            ("MrvAct_SetEventFieldPlainInfo", ctypes.c_bool, [ptr, i32]),
            ("MrvMatchAct_GetDescriptionW", ctypes.c_bool, [ptr, ctypes.POINTER(ptr)]),
            ("MrvActTest_CallLog", ctypes.c_char_p, []),
            ("MrvActTest_ClearCallLog", None, []),
            ("MrvActTest_NativeTranslation", ctypes.c_bool, []),
            ("MrvActTest_ResetTexts", None, []),
        ]:
            function = getattr(lib, name)
            function.restype, function.argtypes = restype, argtypes

    def test_create(self, code, *values):
        return self.lib.MrvActTest_Create(code, (i32 * len(values))(*values), len(values))

    def read(self, data, kind, consumed=False):
        used = i32(-1)
        handle = self.lib.MrvAct_CreateFromBinBuffer(data, len(data), kind, ctypes.byref(used) if consumed else None)
        return (handle, used.value) if consumed else handle

    def store(self, handle):
        needed = i32(0)
        self.lib.MrvAct_StoreToBinBuffer(handle, None, 0, ctypes.byref(needed))
        area = ctypes.create_string_buffer(needed.value)
        written = i32(0)
        assert self.lib.MrvAct_StoreToBinBuffer(handle, area, needed.value, ctypes.byref(written))
        return area.raw[:written.value]

    def text(self, handle):
        length = i32(0)
        self.lib.MrvAct_StoreToTextBufferW(handle, None, 0, 0, 0, ctypes.byref(length))
        area = ctypes.create_string_buffer(2 * (length.value + 1))
        assert self.lib.MrvAct_StoreToTextBufferW(handle, area, length.value + 1, 0, 0, ctypes.byref(length))
        return area.raw[:2 * length.value].decode("utf-16-le")

    def from_text(self, text, kind):
        units = text.encode("utf-16-le")
        return self.lib.MrvAct_CreateFromTextBufferW(units, len(units) // 2, kind, 0, None)

    def close(self, *handles):
        for handle in handles:
            assert self.lib.MrvAct_CloseHandle(handle)

    def template_code(self, handle):
        code = i32(0)
        return code.value if self.lib.MrvMatchAct_GetActionCode(handle, ctypes.byref(code)) else None

    def matches(self, template, action):
        result = ctypes.c_bool(False)
        assert self.lib.MrvMatchAct_Matches(template, action, ctypes.byref(result))
        return result.value


class StandInCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mrv = Library()

    def setUp(self):
        self.handles_before = self.mrv.lib.MrvActTest_OpenHandles()

    def tearDown(self):
        self.assertEqual(self.mrv.lib.MrvActTest_OpenHandles(), self.handles_before, "every handle is closed")


class Catalogue(StandInCase):
    def actions(self):
        count = self.mrv.lib.MrvAct_GetNumberOfActions()
        records = (ActionInfo * count)()
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActions(records, count), count)
        return list(records)

    def parameters(self, code):
        count = self.mrv.lib.MrvAct_GetNumberOfActionParameters(code)
        records = (ParameterInfo * max(count, 1))()
        filled = self.mrv.lib.MrvAct_EnumerateActionParameters(records, count, code)
        self.assertEqual(filled, count)
        return list(records)[:filled]

    def test_seven_classes_in_order_with_their_texts(self):
        lib = self.mrv.lib
        self.assertEqual(lib.MrvAct_GetNumberOfActionClasses(), 7)
        records = (ClassInfo * 7)()
        for record in records:
            record.Reserved = 0x5A5A
        self.assertEqual(lib.MrvAct_EnumerateActionClasses(records, 7), 7)
        self.assertEqual([r.ClassCode for r in records], [1, 2, 3, 4, 5, 6, 9])
        raw = bytes(records)
        displays = [utf16_at(struct.unpack_from("<Q", raw, 80 * i + 48)[0]) for i in range(7)]
        self.assertEqual(displays, ["Recording", "Connection", "Camera control", "Digital I/O", "Generic", "Events",
                                    "Test"])
        for record in records:
            self.assertTrue(all(names(record)), record.ClassCode)
            self.assertEqual(record.Reserved, 0x5A5A, "the reserved word is the caller's")

        records = (ClassInfo * 3)()
        self.assertEqual(lib.MrvAct_EnumerateActionClasses(records, 2), 2)
        self.assertEqual(bytes(records[2]), bytes(80), "the third record stays zero")
        self.assertEqual(lib.MrvAct_EnumerateActionClasses(None, 7), 0)

    def test_actions_in_catalogue_order_with_the_code_at_four(self):
        records = self.actions()
        count = len(records)
        raw = bytes((ActionInfo * count)(*records))
        codes = [struct.unpack_from("<i", raw, 80 * i + 4)[0] for i in range(count)]
        self.assertEqual(codes[:7], [1, 2, 7, 12, 8, 9, 25])
        self.assertEqual(len(set(codes)), count)
        all_types = records[codes.index(900)]
        self.assertEqual((all_types.ClassCode, all_types.ParameterCount), (9, 15))
        self.assertEqual(struct.unpack_from("<i", raw, 80 * codes.index(900) + 8)[0], 15)
        self.assertEqual(names(all_types)[0], "AllTypes")
        classes = {1, 2, 3, 4, 5, 6, 9}
        for record in records:
            self.assertIn(record.ClassCode, classes)
            self.assertTrue(all(names(record)), record.ActionCode)
            self.assertEqual(record.ParameterCount, self.mrv.lib.MrvAct_GetNumberOfActionParameters(record.ActionCode))
            for parameter in self.parameters(record.ActionCode):
                self.assertTrue(all(names(parameter)), record.ActionCode)

        few = (ActionInfo * 3)()
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActions(few, 2), 2)
        self.assertEqual(bytes(few[2]), bytes(80))

    def test_parameters_by_role_and_of_every_type(self):
        types = lambda code: [p.ParameterType for p in self.parameters(code)]  # noqa: E731
        self.assertEqual(types(900), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 100, 101, 102])
        self.assertEqual(types(9), [8, 8, 0, 0, 0], "cameras and viewers are media channels, contacts numbers")
        self.assertEqual(types(59), [1, 7, 4, 1], "event id, event type, text, foreign key")
        self.assertEqual(names(self.parameters(25)[0])[:2], ("VideoInput", "Video input"))
        self.assertEqual(self.mrv.lib.MrvAct_GetNumberOfActionParameters(4711), 0)
        records = (ParameterInfo * 4)()
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActionParameters(records, 4, 4711), 0)
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActionParameters(None, 4, 900), 0)
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActionParameters(records, 4, 900), 4)

    def test_action_info_by_code(self):
        record = ActionInfo()
        self.assertTrue(self.mrv.lib.MrvAct_GetActionInfo(ctypes.byref(record), 900))
        self.assertEqual((record.ClassCode, record.ActionCode, record.ParameterCount), (9, 900, 15))
        self.assertEqual(names(record)[:2], ("AllTypes", "All types"))
        untouched = ActionInfo.from_buffer_copy(bytes(range(80)))
        self.assertFalse(self.mrv.lib.MrvAct_GetActionInfo(ctypes.byref(untouched), 4711))
        self.assertEqual(bytes(untouched), bytes(range(80)))
        self.assertFalse(self.mrv.lib.MrvAct_GetActionInfo(None, 900))

    def test_enumeration_values(self):
        lib = self.mrv.lib
        self.assertEqual(lib.MrvAct_GetNumberOfEnumValues(ALL_TYPES), 8)
        self.assertEqual(lib.MrvAct_GetNumberOfEnumValues(10), 5)
        self.assertEqual(lib.MrvAct_GetNumberOfEnumValues(5), 2)
        self.assertEqual(lib.MrvAct_GetNumberOfEnumValues(11), 0)
        records = (EnumInfo * 8)()
        self.assertEqual(lib.MrvAct_EnumerateEnumValues(records, 8, ALL_TYPES), 8)
        listed = [(r.ParameterType, r.Value, names(r)) for r in records]
        self.assertEqual([(t, v, n[1]) for t, v, n in listed],
                         [(5, 0, "False"), (5, 1, "True"), (10, -1, "Unknown"), (10, 0, "Off"), (10, 1, "On"),
                          (10, 2, "Auto"), (10, 1, "Duplicate"), (19, 0, "Alpha")])
        raw = bytes(records)
        self.assertEqual(utf16_at(struct.unpack_from("<Q", raw, 56 * 4 + 40)[0]), "On")
        records = (EnumInfo * 8)()
        self.assertEqual(lib.MrvAct_EnumerateEnumValues(records, 8, 10), 5)
        self.assertEqual([names(r)[1] for r in records[:5]], ["Unknown", "Off", "On", "Auto", "Duplicate"])
        self.assertEqual(lib.MrvAct_EnumerateEnumValues(records, 2, 10), 2)
        self.assertEqual(lib.MrvAct_EnumerateEnumValues(records, 8, 11), 0)
        self.assertEqual(lib.MrvAct_EnumerateEnumValues(None, 8, 10), 0)

    def test_the_description_of_a_template(self):
        record = ParameterInfo()
        self.assertTrue(self.mrv.lib.MrvAct_GetMatchActionDescriptionInfo(ctypes.byref(record)))
        self.assertEqual(record.ParameterType, 4)
        self.assertEqual(names(record)[0], "Comment")
        self.assertFalse(self.mrv.lib.MrvAct_GetMatchActionDescriptionInfo(None))


def utf16_buffer(text):
    """A zero-terminated UTF-16 copy of the text (keep it while its address is used)."""
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


class CatalogueTexts(StandInCase):
    """Texts installed into the two modes through the Set calls."""

    def setUp(self):
        super().setUp()
        self.mrv.lib.MrvActTest_ResetTexts()
        self.kept = []

    def tearDown(self):
        self.mrv.lib.MrvActTest_ResetTexts()
        super().tearDown()

    def texts(self, record, display, description=None):
        """The record with its UTF-16 display name and description pointing at copies of the texts."""
        for field, text in (("DisplayNameW", display), ("DescriptionW", description)):
            if text is not None and hasattr(record, field):
                self.kept.append(utf16_buffer(text))
                setattr(record, field, ctypes.addressof(self.kept[-1]))
        return record

    def classes(self):
        records = (ClassInfo * 7)()
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateActionClasses(records, 7), 7)
        return {r.ClassCode: names(r) for r in records}

    def parameters(self, code):
        records = (ParameterInfo * 15)()
        filled = self.mrv.lib.MrvAct_EnumerateActionParameters(records, 15, code)
        return [names(r) for r in records[:filled]]

    def enum_values(self):
        records = (EnumInfo * 8)()
        self.assertEqual(self.mrv.lib.MrvAct_EnumerateEnumValues(records, 8, ALL_TYPES), 8)
        return [(r.ParameterType, r.Value, names(r)[1]) for r in records]

    def event_field(self, index):
        record = ParameterInfo()
        return names(record) if self.mrv.lib.MrvAct_GetEventFieldInfo(ctypes.byref(record), index) else None

    def test_each_mode_hands_out_the_texts_installed_in_it_in_every_form(self):
        lib = self.mrv.lib
        own = self.classes()
        self.assertEqual(own[1], ("Recording", "Recording", "Starting and stopping the recording of cameras."))
        self.assertFalse(lib.MrvActTest_NativeTranslation(), "the native mode at first and after a reset")
        lib.MrvAct_SetNativeTranslation(True)
        self.assertEqual(self.classes(), own, "both modes start with the library's own texts")

        record = ClassInfo(ClassCode=1)
        record = self.texts(record, "Aufnahme äöü €", "Kameras")
        self.assertTrue(lib.MrvAct_SetActionClassPlainInfo(ctypes.byref(record)))
        self.kept.clear()  # the texts were copied during the call
        self.assertEqual(self.classes()[1], ("Recording", "Aufnahme äöü €", "Kameras"))
        self.assertEqual(self.classes()[2], own[2])
        lib.MrvAct_SetNativeTranslation(False)
        self.assertEqual(self.classes()[1], own[1], "the native texts stay the library's own")
        self.assertTrue(lib.MrvAct_SetActionClassPlainInfo(ctypes.byref(self.texts(ClassInfo(ClassCode=1), "rec"))))
        self.assertEqual(self.classes()[1], ("Recording", "rec", ""), "a null description installs the empty text")
        lib.MrvAct_SetNativeTranslation(True)
        self.assertEqual(self.classes()[1][1], "Aufnahme äöü €")
        self.assertTrue(lib.MrvActTest_NativeTranslation())

    def test_texts_handed_out_stay_readable_after_new_ones_are_installed(self):
        lib = self.mrv.lib
        lib.MrvAct_SetActionPlainInfo(ctypes.byref(self.texts(ActionInfo(ActionCode=25), "first", "one")))
        record = ActionInfo()
        self.assertTrue(lib.MrvAct_GetActionInfo(ctypes.byref(record), 25))
        lib.MrvAct_SetActionPlainInfo(ctypes.byref(self.texts(ActionInfo(ActionCode=25), "second", "two")))
        self.assertEqual(names(record)[1:], ("first", "one"))
        self.assertTrue(lib.MrvAct_GetActionInfo(ctypes.byref(record), 25))
        self.assertEqual(names(record), ("ViewerConnectLive", "second", "two"))

    def test_a_parameter_is_set_by_action_code_and_index_only(self):
        lib = self.mrv.lib
        own_stop = self.parameters(2)
        record = self.texts(ParameterInfo(ParameterType=77, Hint=5), "camera", "The camera to show.")
        self.assertTrue(lib.MrvAct_SetActionParameterPlainInfo(ctypes.byref(record), 25, 0))
        self.assertEqual(self.parameters(25)[0], ("VideoInput", "camera", "The camera to show."))
        self.assertEqual(self.parameters(25)[1][1], "Video output")
        self.assertEqual(self.parameters(2), own_stop, "another action's video input keeps its texts")
        records = (ParameterInfo * 2)()
        lib.MrvAct_EnumerateActionParameters(records, 2, 25)
        self.assertEqual((records[0].ParameterType, records[0].Hint), (8, 0), "only the texts were taken")

    def test_an_enumeration_value_sets_the_first_entry_of_its_type_and_value(self):
        lib = self.mrv.lib
        record = self.texts(EnumInfo(ParameterType=10, Value=1), "terminated")
        self.assertTrue(lib.MrvAct_SetEnumValuePlainInfo(ctypes.byref(record)))
        values = self.enum_values()
        self.assertEqual(values[4], (10, 1, "terminated"))
        self.assertEqual(values[6], (10, 1, "Duplicate"), "the second entry of the key keeps its text")

    def test_the_description_event_description_and_fields(self):
        lib = self.mrv.lib
        event = ParameterInfo()
        self.assertTrue(lib.MrvAct_GetEventDescriptionInfo(ctypes.byref(event)))
        self.assertEqual(struct.unpack_from("<i", bytes(event), 12)[0], 16, "the field count at offset 12")
        self.assertEqual(names(event), ("EventData", "Event data", "The values that an event carries."))
        fields = [self.event_field(i) for i in range(16)]
        self.assertTrue(all(fields))
        self.assertEqual(len({f[0] for f in fields}), 16)
        self.assertEqual(fields[14][1], "GUID A")
        self.assertIsNone(self.event_field(16))
        self.assertIsNone(self.event_field(-1))
        self.assertFalse(lib.MrvAct_GetEventDescriptionInfo(None))

        self.assertTrue(lib.MrvAct_SetEventDescriptionPlainInfo(ctypes.byref(self.texts(ParameterInfo(), "A", "B"))))
        self.assertTrue(lib.MrvAct_SetEventFieldPlainInfo(ctypes.byref(self.texts(ParameterInfo(), "f3", "d3")), 3))
        comment = self.texts(ParameterInfo(), "c", "d")
        self.assertTrue(lib.MrvAct_SetMatchActionDescriptionPlainInfo(ctypes.byref(comment)))
        self.assertTrue(lib.MrvAct_GetEventDescriptionInfo(ctypes.byref(event)))
        self.assertEqual(names(event)[1:], ("A", "B"))
        self.assertEqual(struct.unpack_from("<i", bytes(event), 12)[0], 16)
        self.assertEqual(self.event_field(3)[1:], ("f3", "d3"))
        self.assertEqual(self.event_field(4), fields[4])
        comment = ParameterInfo()
        self.assertTrue(lib.MrvAct_GetMatchActionDescriptionInfo(ctypes.byref(comment)))
        self.assertEqual(names(comment), ("Comment", "c", "d"))

    def test_set_calls_refuse_entries_the_catalogue_lacks(self):
        lib = self.mrv.lib
        before = (self.classes(), self.enum_values(), self.parameters(900))
        parameter = ctypes.byref(self.texts(ParameterInfo(), "x", "y"))
        record = lambda r: ctypes.byref(self.texts(r, "x"))  # noqa: E731
        for name, call in [
            ("class 8", lambda: lib.MrvAct_SetActionClassPlainInfo(record(ClassInfo(ClassCode=8)))),
            ("action 4711", lambda: lib.MrvAct_SetActionPlainInfo(record(ActionInfo(ActionCode=4711)))),
            ("parameter 15 of 900", lambda: lib.MrvAct_SetActionParameterPlainInfo(parameter, 900, 15)),
            ("parameter -1 of 900", lambda: lib.MrvAct_SetActionParameterPlainInfo(parameter, 900, -1)),
            ("parameter of 4711", lambda: lib.MrvAct_SetActionParameterPlainInfo(parameter, 4711, 0)),
            ("value (10, 3)", lambda: lib.MrvAct_SetEnumValuePlainInfo(record(EnumInfo(ParameterType=10, Value=3)))),
            ("value (11, 0)", lambda: lib.MrvAct_SetEnumValuePlainInfo(record(EnumInfo(ParameterType=11)))),
            ("event field 16", lambda: lib.MrvAct_SetEventFieldPlainInfo(parameter, 16)),
            ("null class", lambda: lib.MrvAct_SetActionClassPlainInfo(None)),
            ("null value", lambda: lib.MrvAct_SetEnumValuePlainInfo(None)),
            ("null comment", lambda: lib.MrvAct_SetMatchActionDescriptionPlainInfo(None)),
            ("null event field", lambda: lib.MrvAct_SetEventFieldPlainInfo(None, 0)),
        ]:
            with self.subTest(name):
                self.assertFalse(call())
        self.assertEqual((self.classes(), self.enum_values(), self.parameters(900)), before)
        self.assertTrue(lib.MrvAct_SetEventFieldPlainInfo(parameter, 15))

    def test_the_description_of_a_template_is_read_in_place(self):
        lib = self.mrv.lib
        template = self.mrv.read(form(26, ABSENT, description="door"), TEMPLATE)
        self.assertTrue(template)
        text = ptr()
        self.assertTrue(lib.MrvMatchAct_GetDescriptionW(template, ctypes.byref(text)))
        self.assertEqual(utf16_at(text.value), "door")
        plain = self.mrv.read(form(26, ABSENT), TEMPLATE)
        self.assertTrue(lib.MrvMatchAct_GetDescriptionW(plain, ctypes.byref(text)))
        self.assertEqual(utf16_at(text.value), "")
        action = self.mrv.test_create(26, 1)
        self.assertFalse(lib.MrvMatchAct_GetDescriptionW(action, ctypes.byref(text)), "an action is no template")
        self.assertFalse(lib.MrvMatchAct_GetDescriptionW(template, None))
        self.mrv.close(template, plain, action)
        self.assertFalse(lib.MrvMatchAct_GetDescriptionW(template, ctypes.byref(text)), "a closed handle")

    def test_the_call_log_has_a_line_per_catalogue_call(self):
        lib = self.mrv.lib
        lib.MrvActTest_ClearCallLog()
        lib.MrvAct_SetNativeTranslation(True)
        lib.MrvAct_GetNumberOfEnumValues(10)
        self.enum_values()
        self.parameters(25)
        lib.MrvAct_SetActionParameterPlainInfo(ctypes.byref(self.texts(ParameterInfo(), "x")), 25, 1)
        lib.MrvAct_SetEnumValuePlainInfo(ctypes.byref(self.texts(EnumInfo(ParameterType=5, Value=1), "x")))
        self.event_field(2)
        self.assertEqual(lib.MrvActTest_CallLog().decode().splitlines(), [
            "MrvAct_SetNativeTranslation 1",
            "MrvAct_GetNumberOfEnumValues 10",
            "MrvAct_EnumerateEnumValues 8 2147483647",
            "MrvAct_EnumerateActionParameters 15 25",
            "MrvAct_SetActionParameterPlainInfo 25 1",
            "MrvAct_SetEnumValuePlainInfo 5 1",
            "MrvAct_GetEventFieldInfo 2",
        ])
        lib.MrvActTest_ClearCallLog()
        self.assertEqual(lib.MrvActTest_CallLog(), b"")


class BinaryForm(StandInCase):
    def test_an_action_stores_its_exact_bytes_and_asks_for_room(self):
        handle = self.mrv.test_create(25, 12, 3)
        self.assertEqual(self.mrv.store(handle), VIEWER_CONNECT_LIVE_12_3)
        self.assertEqual(len(VIEWER_CONNECT_LIVE_12_3), 43)
        area = ctypes.create_string_buffer(b"\xEE" * 10, 10)
        needed = i32(0)
        self.assertFalse(self.mrv.lib.MrvAct_StoreToBinBuffer(handle, area, 10, ctypes.byref(needed)))
        self.assertEqual(needed.value, 43)
        self.assertEqual(area.raw, b"\xEE" * 10, "nothing written when it does not fit")
        self.mrv.close(handle)

    def test_those_bytes_read_as_a_template_and_as_an_action(self):
        template = self.mrv.read(VIEWER_CONNECT_LIVE_12_3, TEMPLATE)
        self.assertTrue(template)
        self.assertEqual(self.mrv.template_code(template), 25)
        self.assertEqual(self.mrv.store(template), VIEWER_CONNECT_LIVE_12_3)
        action = self.mrv.read(VIEWER_CONNECT_LIVE_12_3, ACTION)
        self.assertIsNone(self.mrv.template_code(action), "an action is no template")
        self.assertTrue(self.mrv.matches(template, action))
        self.mrv.close(template, action)

    def test_an_absent_parameter_is_an_open_one_of_a_template(self):
        template = self.mrv.read(OPEN_INPUT_TEMPLATE, TEMPLATE)
        self.assertTrue(template)
        self.assertEqual(self.mrv.text(template), "ViewerConnectLive(*,3)")
        for (camera, viewer), expected in [((7, 3), True), ((12, 3), True), ((7, 4), False)]:
            action = self.mrv.test_create(25, camera, viewer)
            self.assertEqual(self.mrv.matches(template, action), expected, (camera, viewer))
            self.mrv.close(action)
        self.assertEqual(self.mrv.store(template), OPEN_INPUT_TEMPLATE)
        self.mrv.close(template)

    def test_refused_bytes(self):
        base = bytearray(VIEWER_CONNECT_LIVE_12_3)
        wild_count = bytearray(base)
        wild_count[22:26] = struct.pack("<i", 0x7FFFFFFF)
        negative_count = bytearray(base)
        negative_count[22:26] = struct.pack("<i", -1)
        unterminated = form(240, present(channel(3)), present(struct.pack("<i", 2) + "ab".encode("utf-16-le")))
        unterminated_string = all_types(None, None, None, struct.pack("<i", 2) + b"ab", *[None] * 11)
        cases = {
            "cut to 42": bytes(base[:42]),
            "cut inside the header": bytes(base[:6]),
            "version 3": struct.pack("<i", 3) + bytes(base[4:]),
            "presence byte 2": bytes(base[:9]) + b"\2" + bytes(base[10:]),
            "a description presence byte 2": bytes(base[:8]) + b"\2" + bytes(base[9:]),
            "a wide count of 0x7FFFFFFF": bytes(wild_count),
            "a negative wide count": bytes(negative_count),
            "a wide text without its terminator": unterminated,
            "a String without its terminator": unterminated_string,
            "an unknown code": struct.pack("<ii", 2, 4711) + b"\0",
            "trailing bytes": bytes(base) + b"\0",
            "empty": b"",
        }
        for name, data in cases.items():
            for kind in (ACTION, TEMPLATE):
                with self.subTest(name, kind=kind):
                    self.assertIsNone(self.mrv.read(data, kind))
        self.assertIsNone(self.mrv.read(VIEWER_CONNECT_LIVE_12_3, 3), "no such kind")

    def test_with_a_consumed_count_what_follows_is_not_read(self):
        handle, used = self.mrv.read(VIEWER_CONNECT_LIVE_12_3 + b"\xFF\xFF", ACTION, consumed=True)
        self.assertTrue(handle)
        self.assertEqual(used, 43)
        self.mrv.close(handle)
        # The platform's image of a foreign action: the kind, then the form.
        for kind in (ACTION, TEMPLATE):
            handle, used = self.mrv.read(struct.pack("<i", kind) + VIEWER_CONNECT_LIVE_12_3, kind, consumed=True)
            self.assertTrue(handle)
            self.assertEqual(used, 47)
            self.assertEqual(self.mrv.template_code(handle), 25 if kind == TEMPLATE else None)
            self.mrv.close(handle)

    def test_a_template_keeps_its_description_and_an_empty_one_is_not_written(self):
        described = form(25, ABSENT, present(channel(3)), description="door \u00c4")
        template = self.mrv.read(described, TEMPLATE)
        self.assertEqual(self.mrv.store(template), described)
        self.mrv.close(template)
        template = self.mrv.read(form(25, ABSENT, present(channel(3)), description=""), TEMPLATE)
        self.assertEqual(self.mrv.store(template), OPEN_INPUT_TEMPLATE)
        self.mrv.close(template)
        action = self.mrv.read(described, ACTION)
        self.assertEqual(self.mrv.store(action), OPEN_INPUT_TEMPLATE, "an action has no description")
        self.mrv.close(action)

    def test_every_type_survives_the_binary_and_the_text_form(self):
        every = EVERY_TYPE
        few = all_types(None, None, None, None, wide("\u00c4"), None, GUID, None, channel(4, 77, "Cam"),
                             None, None, None, struct.pack("<d", 0.5), None, None)
        nulls = all_types(None, None, None, string(None), wide(None), None, None,
                               struct.pack("<q", 1) + wide(None), channel(2), GUID + wide(""), None, None, None,
                               None, wide(""))
        for name, data in [("every type", every), ("four of them", few), ("null and empty texts", nulls)]:
            for kind in (ACTION, TEMPLATE):
                with self.subTest(name, kind=kind):
                    handle = self.mrv.read(data, kind)
                    self.assertTrue(handle)
                    self.assertEqual(self.mrv.store(handle), data)
                    again = self.mrv.read(self.mrv.store(handle), kind)
                    self.assertEqual(self.mrv.store(again), data)
                    self.mrv.close(handle, again)
        # The text form carries every value of `every`, the names included.
        for kind in (ACTION, TEMPLATE):
            handle = self.mrv.read(every, kind)
            text = self.mrv.text(handle)
            self.assertIn('4:77:"Cam"', text)
            self.assertIn('"\u00c4 ""x"""', text)
            from_text = self.mrv.from_text(text, kind)
            self.assertTrue(from_text, text)
            self.assertEqual(self.mrv.store(from_text), every)
            self.mrv.close(handle, from_text)

    def test_a_template_of_every_type_matches_an_action_of_the_same_values(self):
        values = [struct.pack("<i", 3), struct.pack("<q", 4), bytes(8), struct.pack("<i", 2) + b"a\0",
                  wide("Text"), b"\0", GUID, struct.pack("<q", 5) + wide("x"), channel(6, 1, "a"),
                  GUID + wide("r"), struct.pack("<i", 2), struct.pack("<i", 0), struct.pack("<d", 1.5),
                  struct.pack("<q", 7), wide("e")]
        action = self.mrv.read(all_types(*values), ACTION)
        template = self.mrv.read(all_types(*values), TEMPLATE)
        self.assertTrue(self.mrv.matches(template, action))
        self.mrv.close(template)
        # Texts compare without regard to case; a media channel by its number.
        alike = list(values)
        alike[4] = wide("TEXT")
        alike[8] = channel(6, 99, "other")
        template = self.mrv.read(all_types(*alike), TEMPLATE)
        self.assertTrue(self.mrv.matches(template, action))
        self.mrv.close(template)
        for i, other in [(0, struct.pack("<i", 4)), (6, GUID[::-1]), (8, channel(7, 1, "a")),
                         (12, struct.pack("<d", 2.5)), (5, b"\1")]:
            changed = list(values)
            changed[i] = other
            template = self.mrv.read(all_types(*changed), TEMPLATE)
            self.assertFalse(self.mrv.matches(template, action), i)
            self.mrv.close(template)
        self.mrv.close(action)

    def test_the_test_hook_builds_typed_values(self):
        handle = self.mrv.test_create(900, *range(1, 16))
        data = self.mrv.store(handle)
        expected = all_types(
            struct.pack("<i", 1), struct.pack("<q", 2), bytes(8), wide(None), wide(None), b"\1", bytes(16),
            struct.pack("<q", 8) + wide(None), channel(9), bytes(16) + wide(None), struct.pack("<i", 11),
            struct.pack("<i", 12), struct.pack("<d", 13.0), struct.pack("<q", 14), wide(None))
        self.assertEqual(data, expected)
        self.mrv.close(handle)


if __name__ == "__main__":
    unittest.main()
