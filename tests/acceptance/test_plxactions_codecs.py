#!/usr/bin/env python3
"""The per-action create and decode exports of libPlxActions.so, through ctypes.

The member tables in platform/actions/codecs (members_*.tsv) say, row by row,
the export's name, the action it builds, the code its decode requires and the
parameters in argument order; the C forms of each type are the library's
(a Bool by its byte, Int64, Double and records by pointer, optional values
through pointers that may be null, texts as UTF-16 or as UTF-8 with the "ansi"
flag, a DataSet as records and count). Every row is walked on the library in
the program folder.
"""

import ctypes
import glob
import os
import struct
import unittest

from plxactions_ctypes import (BOOL, DATA_SET, DATE_TIME, DOUBLE, EVENT_TYPE, GUID, INT32, INT64, MEDIA_CHANNEL,
                               REAL_LIBRARY, RECT, RESOURCE, SEEDED_LIBRARY, WIDE_STRING, DateTime, EventTypeID,
                               Guid, HandleCases, MediaChannelID, PlcDataSetRecord, PlcRect, PlxActions, ResourceID,
                               read_wide, wide)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(HERE, "../.."))
TABLES = sorted(glob.glob(os.path.join(SOURCE, "platform/actions/codecs/members_*.tsv")))
VALUE_TYPES = {"Bool": BOOL, "Int32": INT32, "Int64": INT64, "Double": DOUBLE, "String": WIDE_STRING,
               "DateTime": DATE_TIME, "Guid": GUID, "EventType": EVENT_TYPE, "MediaChannel": MEDIA_CHANNEL,
               "Resource": RESOURCE, "Rect": RECT, "DataSet": DATA_SET}
RECORDS = {"DateTime": DateTime, "Guid": Guid, "EventType": EventTypeID, "MediaChannel": MediaChannelID,
           "Resource": ResourceID, "Rect": PlcRect}
NUMBERS = {"Int32": ctypes.c_int32, "Int64": ctypes.c_int64, "Double": ctypes.c_double}
KEPT = object()  # an out variable that still holds its sentinel
DEAD = 0xDEAD0  # a pointer sentinel, never dereferenced


class Parameter:
    def __init__(self, text):
        self.name, _, rest = text.partition(":")
        cells = rest.split(",")
        self.type = cells[0]
        self.optional = "optional" in cells
        self.ansi = "ansi" in cells
        self.enum = next((int(c[5:].split("/")[0]) for c in cells if c.startswith("enum=")), 0)

    def value_type(self):
        return VALUE_TYPES[self.type]


class Member:
    def __init__(self, cells):
        self.export, self.action, self.code = cells["export"], cells["action"], int(cells["code"])
        self.parameters = [] if cells["parameters"] == "-" else [Parameter(p) for p in
                                                                  cells["parameters"].split(";")]


def read_members():
    members = {}
    for path in TABLES:
        with open(path, encoding="utf-8") as f:
            lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
        header = lines[0].split("\t")
        for line in lines[1:]:
            cells = dict(zip(header, line.split("\t")))
            members[cells["export"]] = Member(cells)
    return members


MEMBERS = read_members()


def guid_bytes(n):
    return bytes((n * 7 + i) & 0xFF for i in range(16))


def sample(parameter, n):
    """A value of the parameter's type that differs with n (16-bit fields with n modulo 10000)."""
    kind, m = parameter.type, n % 10000
    if kind == "Bool":
        return n % 3
    if kind == "Int32":
        return 1000 + n
    if kind == "Int64":
        return 10 ** 10 + n
    if kind == "Double":
        return n + 0.25
    if kind == "String":
        return f"text {n} \u00e4\u20ac"
    if kind == "DateTime":
        return (1000 * n + 1, 0x0123, -60 + m)
    if kind == "Guid":
        return guid_bytes(n)
    if kind == "EventType":
        return (1000 + n, f"Event {n}")
    if kind == "MediaChannel":
        return (2000 + n, f"Channel {n}", n + 3)
    if kind == "Resource":
        return (guid_bytes(n + 50), f"Resource {n}")
    if kind == "Rect":
        return (m, m + 1, -m, m + 3)
    if kind == "DataSet":
        return [(m, m + 1, m + 2, m + 3, 100 + n, f"row {n} a"), (-m, 7, 8, 9, -100, f"row {n} b")]
    raise ValueError(kind)


def to_guid(data):
    g = Guid()
    ctypes.memmove(ctypes.byref(g), data, 16)
    return g


class Codecs:
    """The exports of one library with arguments made from Python values."""

    def __init__(self, path):
        self.plx = PlxActions(path)
        self.lib = self.plx.lib

    def create(self, member, values):
        """The handle from PlxAct_Create<export>; values in argument order, None for a null pointer."""
        keep, arguments, types = [], [], []
        for parameter, value in zip(member.parameters, values):
            kind = parameter.type
            if kind == "Bool" and not parameter.optional:
                arguments.append(value)
                types.append(ctypes.c_uint8)
                continue
            if kind == "Int32" and not parameter.optional:
                arguments.append(value)
                types.append(ctypes.c_int32)
                continue
            types.append(ctypes.c_void_p)
            if value is None:
                arguments.append(None)
                if kind == "DataSet":
                    arguments.append(0)
                    types.append(ctypes.c_int32)
                continue
            if kind == "Bool":
                item = ctypes.c_uint8(value)
            elif kind in NUMBERS:
                item = NUMBERS[kind](value)
            elif kind == "String" and parameter.ansi:
                item = ctypes.create_string_buffer(value.encode("utf-8"))
            elif kind == "String":
                item = wide(value)
            elif kind == "DateTime":
                item = DateTime(*value)
            elif kind == "Guid":
                item = to_guid(value)
            elif kind == "EventType":
                name = wide(value[1])
                keep.append(name)
                item = EventTypeID(value[0], ctypes.cast(name, ctypes.c_void_p))
            elif kind == "MediaChannel":
                name = wide(value[1])
                keep.append(name)
                item = MediaChannelID(value[0], ctypes.cast(name, ctypes.c_void_p), value[2])
            elif kind == "Resource":
                name = wide(value[1])
                keep.append(name)
                item = ResourceID(to_guid(value[0]), ctypes.cast(name, ctypes.c_void_p))
            elif kind == "Rect":
                item = PlcRect(*value)
            elif kind == "DataSet":
                item = (PlcDataSetRecord * max(len(value), 1))()
                for i, row in enumerate(value):
                    name = self.plx.com.SysAllocString(wide(row[5]))
                    keep.append(_Freed(self.plx.com, name))
                    item[i] = PlcDataSetRecord(*row[:5], name)
            keep.append(item)
            arguments.append(ctypes.addressof(item))
            if kind == "DataSet":
                arguments.append(len(value))
                types.append(ctypes.c_int32)
        function = getattr(self.lib, "PlxAct_Create" + member.export)
        function.restype, function.argtypes = ctypes.c_void_p, types
        return function(*arguments)

    def decode(self, member, handle):
        """(result, values): each value read back from its out variable, None for a null pointer, KEPT
        for a variable that still holds its sentinel."""
        variables = [self.variables(p) for p in member.parameters]
        sentinels = [[bytes(v) for v in vs] for vs in variables]
        function = getattr(self.lib, "PlxAct_Decode" + member.export)
        outs = [ctypes.addressof(v) for vs in variables for v in vs]
        function.restype, function.argtypes = ctypes.c_bool, [ctypes.c_void_p] * (1 + len(outs))
        result = function(handle, *outs)
        values = []
        for parameter, vs, before in zip(member.parameters, variables, sentinels):
            if [bytes(v) for v in vs] == before:
                values.append(KEPT)
            else:
                values.append(self.read(parameter, vs))
        return result, values

    @staticmethod
    def variables(parameter):
        kind = parameter.type
        if kind == "DataSet":
            return [ctypes.c_void_p(DEAD), ctypes.c_int32(-7)]
        if parameter.optional or kind == "String":
            return [ctypes.c_void_p(DEAD)]
        if kind == "Bool":
            return [ctypes.c_uint8(0xAB)]
        if kind in NUMBERS:
            return [NUMBERS[kind](-777777)]
        record = RECORDS[kind]()
        ctypes.memset(ctypes.byref(record), 0xEE, ctypes.sizeof(record))
        return [record]

    def read(self, parameter, variables):
        kind, first = parameter.type, variables[0]
        if kind == "DataSet":
            count = variables[1].value
            rows = ctypes.cast(first, ctypes.POINTER(PlcDataSetRecord))
            return [(r.value1, r.value2, r.value3, r.value4, r.value5, read_wide(r.name))
                    for r in (rows[i] for i in range(count))]
        if kind == "String":
            if not first.value:
                return None
            return ctypes.string_at(first.value).decode("utf-8") if parameter.ansi else read_wide(first.value)
        if parameter.optional:
            if not first.value:
                return None
            target = {"Bool": ctypes.c_int32, "Int32": ctypes.c_int32}.get(kind) or NUMBERS.get(kind) or RECORDS[kind]
            return self.record_value(kind, target.from_address(first.value))
        return self.record_value(kind, first)

    @staticmethod
    def record_value(kind, item):
        if kind in ("Bool", "Int32", "Int64", "Double"):
            return item.value
        if kind == "DateTime":
            return (item.Low, item.High, item.Bias)
        if kind == "Guid":
            return bytes(item)
        if kind == "EventType":
            return (item.id, read_wide(item.name))
        if kind == "MediaChannel":
            return (item.id, read_wide(item.name), item.number)
        if kind == "Resource":
            return (bytes(item.id), read_wide(item.name))
        return (item.left, item.top, item.right, item.bottom)

    def record_count(self, handle):
        """The number of parameters the action holds, from its binary form."""
        data = self.plx.store_binary(handle)
        _, name_units = struct.unpack_from("<ii", data, 0)
        return struct.unpack_from("<i", data, 8 + 2 * name_units)[0]


class _Freed:
    def __init__(self, com, address):
        self.com, self.address = com, address

    def __del__(self):
        self.com.SysFreeString(self.address)


def expected_back(parameter, value):
    """What a Decode gives for a value the Create was given: a mandatory Bool as 0 or 1, an optional one as
    the stored byte."""
    if parameter.type == "Bool" and not parameter.optional and value is not None:
        return 1 if value else 0
    return value


class CodecCases(HandleCases):
    """Cases over the codecs of the real library: create() and decode() by export name."""
    LIBRARY = REAL_LIBRARY

    @classmethod
    def setUpClass(cls):
        cls.codecs = Codecs(cls.LIBRARY)
        cls.plx = cls.codecs.plx

    def create(self, export, *values):
        return self.kept(self.codecs.create(MEMBERS[export], list(values)))

    def decode(self, export, handle):
        return self.codecs.decode(MEMBERS[export], handle)

    def assert_error(self, error_class, code, message):
        error = self.plx.last_error()
        self.assertIsNotNone(error)
        self.assertEqual((error.error_class, error.code, error.wide_message), (error_class, code, message))


class CodecTests(CodecCases, unittest.TestCase):
    def test_the_tables_hold_the_members(self):
        self.assertTrue(TABLES)
        self.assertIn("SensorVideoAlarm", MEMBERS)
        self.assertGreaterEqual(len(MEMBERS), 88)

    def test_every_member_creates_and_decodes_its_parameters(self):
        generic = self.kept(self.plx.lib.PlxAct_CreateGenericAction(None, None, None, None, 5))
        for n, member in enumerate(MEMBERS.values()):
            with self.subTest(member=member.export):
                values = [sample(p, 100 * n + i) for i, p in enumerate(member.parameters)]
                handle = self.kept(self.codecs.create(member, values))
                self.assertEqual(self.plx.get_int("GetActionCode", handle), member.code)
                self.assertEqual(self.plx.get_text("GetActionNameW", handle), member.action)
                self.assertEqual(self.codecs.record_count(handle), len(member.parameters), "no other parameter")
                for parameter in member.parameters:
                    found = self.plx.get(handle, parameter.name)
                    self.assertIsNotNone(found, parameter.name)
                    self.assertEqual(found[:2], (parameter.value_type(), parameter.enum), parameter.name)
                ok, back = self.codecs.decode(member, handle)
                self.assertTrue(ok)
                self.assertIsNone(self.plx.last_error())
                self.assertEqual(back, [expected_back(p, v) for p, v in zip(member.parameters, values)])

                # Every optional value and every text left out.
                empty = [None if p.optional or p.type in ("String", "DataSet") else v
                         for p, v in zip(member.parameters, values)]
                handle = self.kept(self.codecs.create(member, empty))
                present = [p for p, v in zip(member.parameters, empty) if v is not None or p.type == "DataSet"]
                self.assertEqual(self.codecs.record_count(handle), len(present))
                ok, back = self.codecs.decode(member, handle)
                self.assertTrue(ok)
                self.assertEqual(back, [[] if p.type == "DataSet" else expected_back(p, v)
                                        for p, v in zip(member.parameters, empty)])

                ok, back = self.codecs.decode(member, generic)
                self.assertFalse(ok)
                self.assert_error(1008, 3, "Wrong decode method")
                self.assertEqual(back, [KEPT] * len(member.parameters))

    def test_sensor_video_alarm_stores_exactly_its_given_parameters(self):
        handle = self.create("SensorVideoAlarm", (7, "Cam 7", 7), 2, 2, None, None, None)
        self.assertEqual(self.plx.store_binary(handle), bytes.fromhex(
            "03000000 11000000 530065006e0073006f00720056006900640065006f0041006c00610072006d000000 03000000"
            " 07000000 4100440041007200650061000000 02000000 05100000 02000000"
            " 08000000 4300680061006e006e0065006c000000 09000000 00000000 06000000 430061006d00200037000000"
            " 0700000000000000 07000000"
            " 0b000000 530065006e0073006f00720054007900700065000000 02000000 08100000 02000000".replace(" ", "")))
        self.assertEqual(self.decode("SensorVideoAlarm", handle), (True, [(7, "Cam 7", 7), 2, 2, None, None, None]))

        # The pointer for ADArea is the same after a second Decode.
        member = MEMBERS["SensorVideoAlarm"]
        pointers = []
        for _ in range(2):
            variables = [self.codecs.variables(p) for p in member.parameters]
            function = self.plx.lib.PlxAct_DecodeSensorVideoAlarm
            function.restype, function.argtypes = ctypes.c_bool, [ctypes.c_void_p] * 7
            self.assertTrue(function(handle, *[ctypes.addressof(vs[0]) for vs in variables]))
            pointers.append(variables[2][0].value)
        self.assertEqual(pointers[0], pointers[1])
        self.assertEqual(ctypes.c_int32.from_address(pointers[0]).value, 2)

        unknown = self.create("SensorVideoAlarm", (7, "Cam 7", 7), 99, None, None, None, None)
        self.assertEqual(self.plx.get(unknown, "SensorType"), (INT32, 4104, 99), "the value is not checked")

    def test_a_decode_of_another_action_fails_and_a_later_success_clears_the_error(self):
        zoom_in = self.create("ZoomIn", (12, "Gate", 3), 5)
        self.assertEqual(self.decode("ZoomOut", zoom_in), (False, [KEPT, KEPT]))
        self.assert_error(1008, 3, "Wrong decode method")
        self.assertEqual(self.decode("ZoomIn", zoom_in), (True, [(12, "Gate", 3), 5]))
        self.assertIsNone(self.plx.last_error())

        # A null handle: "Invalid handle".
        self.assertEqual(self.decode("ZoomIn", None), (False, [KEPT, KEPT]))
        self.assert_error(1008, 1, "Invalid handle")

    def test_start_event_and_its_variant_decode_each_other(self):
        kind = (77, "Door")
        plain = self.create("StartEvent", kind)
        self.assertEqual(self.decode("StartEventEx", plain), (True, [kind, None]))
        extended = self.create("StartEventEx", kind, 4711)
        self.assertEqual(self.plx.get_text("GetActionNameW", extended), "StartEvent")
        self.assertEqual(self.plx.get_int("GetActionCode", extended), 1054)
        self.assertEqual(self.decode("StartEvent", extended), (True, [kind]))
        self.assertEqual(self.decode("StartEventEx", extended), (True, [kind, 4711]))

    def test_members_without_parameters(self):
        function = self.plx.lib.PlxAct_CreateWatchdogActivate
        function.restype, function.argtypes = ctypes.c_void_p, []
        handle = self.kept(function())
        decode = self.plx.lib.PlxAct_DecodeWatchdogActivate
        decode.restype, decode.argtypes = ctypes.c_bool, [ctypes.c_void_p]
        self.assertTrue(decode(handle))
        trigger = self.plx.lib.PlxAct_DecodeWatchdogTrigger
        trigger.restype, trigger.argtypes = ctypes.c_bool, [ctypes.c_void_p]
        self.assertFalse(trigger(handle))
        self.assertEqual(self.codecs.record_count(handle), 0)

    def test_enumerations_are_stored_with_their_codes_and_decoded_plain(self):
        handle = self.create("VideoSourceChanged", (1, "Gate", 2), 1, 2, 3)
        for name, code, value in (("SignalNorm", 4098, 1), ("SignalType", 4099, 2), ("InterlaceType", 4100, 3)):
            self.assertEqual(self.plx.get(handle, name), (INT32, code, value))
        self.assertEqual(self.decode("VideoSourceChanged", handle), (True, [(1, "Gate", 2), 1, 2, 3]))

    def test_a_bool_keeps_its_byte_and_decodes_as_one(self):
        handle = self.create("ViewerMaximize", (4, "Wall", 1), 2)
        data = self.plx.store_binary(handle)
        record = "Maximize\0".encode("utf-16-le")
        at = data.index(struct.pack("<i", 9) + record)
        self.assertEqual(struct.unpack_from("<iii", data, at + 4 + len(record)), (BOOL, 0, 2), "the byte as given")
        self.assertEqual(self.decode("ViewerMaximize", handle), (True, [(4, "Wall", 1), 1]))

    def test_texts_and_data_sets(self):
        handle = self.create("ViewerTextOutput", (3, "Wall", 3), None)
        self.assertIsNone(self.plx.get(handle, "Text"))
        self.assertEqual(self.decode("ViewerTextOutput", handle), (True, [(3, "Wall", 3), None]))

        fields = [sample(p, i) for i, p in enumerate(MEMBERS["VideoResult"].parameters)]
        empty = self.create("VideoResult", *fields[:-1], [])
        self.assertEqual(self.decode("VideoResult", empty)[1][-1], [])
        self.assertEqual(self.plx.get(empty, "ResultDataSet")[:2], (DATA_SET, 0))

        timer = self.create("SystemTimerStart", 4, "Pause \u00fc")
        self.assertEqual(self.plx.get(timer, "TimerName"), (WIDE_STRING, 0, "Pause \u00fc"), "stored as wide text")
        self.assertEqual(self.decode("SystemTimerStart", timer), (True, [4, "Pause \u00fc"]))

    def test_what_a_decode_gives_for_values_of_other_types(self):
        # (member, parameter, stored (type, value), what the Decode gives).
        cases = [
            ("ViewerTextOutput", "Text", (INT32, 5), "5"),
            ("SystemError", "XMLInfo", (INT32, 5), "5"),
            ("ZoomIn", "Speed", (DOUBLE, 7.9), 7),
            ("ZoomIn", "Speed", (GUID, "{00112233-4455-6677-8899-aabbccddeeff}"), KEPT),
            ("SystemError", "WindowsError", (DOUBLE, 3.5), 3),
            ("StartEventEx", "ForeignKey", (DATE_TIME, (5, 6, 0)), 1),
            ("ViewerPlayModeChanged", "ChannelTime", (INT64, 99), None),
            ("SystemSettingsChanged", "Date", (INT64, 0x10000000A), (10, 1, 0)),
            ("SystemSettingsChanged", "TimeRange", (MEDIA_CHANNEL, (1, "Gate", 2)), None),
            ("SystemSettingsChanged", "TimeRange", (RESOURCE, ("{00112233-4455-6677-8899-aabbccddeeff}", "Night")),
             (bytes.fromhex("33221100554477668899aabbccddeeff"), "Night")),
            ("VideoResult", "ResultDataSet", (WIDE_STRING, "1 2 3 4 5 'a'"), []),
        ]
        for export, name, (kind, stored), expected in cases:
            with self.subTest(export=export, name=name, kind=kind):
                member = MEMBERS[export]
                handle = self.kept(self.plx.create_by_name(member.action))
                self.assertTrue(self.plx.set(handle, name, kind, stored))
                ok, back = self.codecs.decode(member, handle)
                self.assertTrue(ok)
                self.assertEqual(back[[p.name for p in member.parameters].index(name)], expected)
                self.assertEqual(self.plx.get(handle, name)[2], self.plx_value(kind, stored),
                                 "the stored value is unchanged")

    def plx_value(self, kind, stored):
        """What Plavik_Action_GetParameterByName gives for a value set by the helper."""
        if kind == GUID:
            return stored.strip("{}")
        if kind == RESOURCE:
            return (stored[0].strip("{}"), stored[1])
        return stored

    def test_a_parameter_the_action_lacks_leaves_mandatory_variables_alone(self):
        handle = self.kept(self.plx.create_by_name("ZoomIn"))
        self.assertEqual(self.decode("ZoomIn", handle), (True, [KEPT, KEPT]))

    def test_a_match_template_of_the_same_code_decodes(self):
        handle, _ = self.plx.create_from_text('@ ZoomIn (Camera: { 12, 3, "Gate" }, Speed: 5)', kind=4)
        self.kept(handle)
        self.assertEqual(self.plx.get_int("GetMessageClass", handle, family="Plavik_Action_"), 4)
        self.assertEqual(self.decode("ZoomIn", handle), (True, [(12, "Gate", 3), 5]))

    def test_a_null_mandatory_pointer_fails_and_releases_the_partial_action(self):
        fields = [sample(p, i) for i, p in enumerate(MEMBERS["VideoResult"].parameters)]
        fields[2] = None  # Int64FieldC
        self.assertIsNone(self.codecs.create(MEMBERS["VideoResult"], fields))
        error = self.plx.last_error()
        self.assertEqual(error.error_class, 1)
        self.assertIn("invalid", error.message)
        self.assertIsNone(self.codecs.create(MEMBERS["ZoomIn"], [None, 5]))
        # tearDown: the open handle count is back where it was.


class SeededBuild(unittest.TestCase):
    """The seeded test build carries the exports too (its catalogue knows ZoomIn)."""

    def test_zoom_in_creates_and_decodes(self):
        codecs = Codecs(SEEDED_LIBRARY)
        before = codecs.plx.open_handles()
        handle = codecs.create(MEMBERS["ZoomIn"], [(4, "Dome", 4), 5])
        self.assertEqual(codecs.plx.get_int("GetActionCode", handle), 1107)
        self.assertEqual(codecs.decode(MEMBERS["ZoomIn"], handle), (True, [(4, "Dome", 4), 5]))
        self.assertTrue(codecs.plx.close(handle))
        self.assertEqual(codecs.plx.open_handles(), before)


if __name__ == "__main__":
    unittest.main()
