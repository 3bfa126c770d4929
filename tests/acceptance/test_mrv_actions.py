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
