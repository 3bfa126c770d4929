#!/usr/bin/env python3
"""Members of the per-action codec family with something of their own: variants that build another
member's action, optional Bools, members without parameters, enumeration codes, UTF-8 and UTF-16
texts, argument orders and resource records.

The C signatures are written out here, one code per argument, not read from the member tables, so
that a table with a wrong order or form fails: "b" a Bool byte, "i32" an int32, "i64" and "dbl" a
pointer to the number, "w" UTF-16 text, "a" UTF-8 text, "dt" TPlxDateTime, "ch" TMediaChannelID,
"res" TResourceID, "et" TEventTypeID, "rect" TPlcRect, "ds" a record array and its count; an "o"
before a code makes it optional (a pointer that may be null, decoded through a pointer variable).
"""

import ctypes
import unittest

from plxactions_ctypes import (BOOL, DATA_SET, INT32, INT64, RECT, RESOURCE, WIDE_STRING, DateTime, EventTypeID,
                               MediaChannelID, PlcDataSetRecord, PlcRect, ResourceID, guid_text, read_wide, wide)
from test_plxactions_codecs import KEPT, MEMBERS, CodecCases, Codecs, sample, to_guid

RECORDS = {"dt": DateTime, "ch": MediaChannelID, "res": ResourceID, "et": EventTypeID, "rect": PlcRect}
NUMBERS = {"i32": ctypes.c_int32, "i64": ctypes.c_int64, "dbl": ctypes.c_double, "b": ctypes.c_uint8}
TYPE_NAMES = {"dt": "DateTime", "ch": "MediaChannel", "res": "Resource", "et": "EventType", "rect": "Rect"}
SUD = "S\u00fcd"



class Explicit:
    """Create and Decode exports called with the signature given by the caller."""

    def __init__(self, codecs):
        self.lib = codecs.lib
        self.codecs = codecs

    def record(self, code, value, keep):
        """A record of the code from its Python value, keeping its name buffers in keep."""
        def name(text):
            buffer = wide(text)
            keep.append(buffer)
            return ctypes.cast(buffer, ctypes.c_void_p)
        if code == "dt":
            return DateTime(*value)
        if code == "ch":
            return MediaChannelID(value[0], name(value[1]), value[2])
        if code == "res":
            return ResourceID(to_guid(value[0]), name(value[1]))
        if code == "et":
            return EventTypeID(value[0], name(value[1]))
        return PlcRect(*value)

    def create(self, export, signature, *values):
        keep, arguments, types = [], [], []
        for code, value in zip(signature.split(), values):
            optional, code = code.startswith("o"), code.lstrip("o")
            if code in ("b", "i32") and not optional:
                types.append(NUMBERS[code])
                arguments.append(value)
                continue
            types.append(ctypes.c_void_p)
            if code == "ds":
                rows = (PlcDataSetRecord * max(len(value), 1))(*[PlcDataSetRecord(*r) for r in value])
                keep.append(rows)
                arguments += [ctypes.addressof(rows), len(value)]
                types.append(ctypes.c_int32)
                continue
            if value is None:
                arguments.append(None)
                continue
            if code == "w":
                item = wide(value)
            elif code == "a":
                item = ctypes.create_string_buffer(value.encode("utf-8"))
            elif code in NUMBERS:
                item = NUMBERS[code](value)
            else:
                item = self.record(code, value, keep)
            keep.append(item)
            arguments.append(ctypes.addressof(item))
        function = getattr(self.lib, "PlxAct_Create" + export)
        function.restype, function.argtypes = ctypes.c_void_p, types
        return function(*arguments)

    def decode(self, export, signature, handle):
        """(result, values): texts as str ("w") or bytes ("a"), records as tuples, optional values
        through their pointers; None for a null pointer, KEPT for a variable left as it was."""
        codes = signature.split()
        variables = []
        for code in codes:
            optional, kind = code.startswith("o"), code.lstrip("o")
            if kind == "ds":
                variables.append([ctypes.c_void_p(0xDEAD0), ctypes.c_int32(-7)])
            elif optional or kind in ("w", "a"):
                variables.append([ctypes.c_void_p(0xDEAD0)])
            elif kind in NUMBERS:
                variables.append([NUMBERS[kind](0x5A if kind == "b" else -777)])
            else:
                record = RECORDS[kind]()
                ctypes.memset(ctypes.byref(record), 0xEE, ctypes.sizeof(record))
                variables.append([record])
        before = [[bytes(v) for v in vs] for vs in variables]
        outs = [ctypes.addressof(v) for vs in variables for v in vs]
        function = getattr(self.lib, "PlxAct_Decode" + export)
        function.restype, function.argtypes = ctypes.c_bool, [ctypes.c_void_p] * (1 + len(outs))
        result = function(handle, *outs)
        values = []
        for code, vs, old in zip(codes, variables, before):
            if [bytes(v) for v in vs] == old:
                values.append(KEPT)
            else:
                values.append(self.read(code, vs))
        return result, values

    def read(self, code, variables):
        optional, kind = code.startswith("o"), code.lstrip("o")
        first = variables[0]
        if kind == "ds":
            rows = ctypes.cast(first, ctypes.POINTER(PlcDataSetRecord))
            return [tuple(getattr(rows[i], f) for f, _ in PlcDataSetRecord._fields_[:5])
                    for i in range(variables[1].value)]
        if kind == "w":
            return read_wide(first.value)
        if kind == "a":
            return ctypes.string_at(first.value) if first.value else None
        if optional:
            if not first.value:
                return None
            target = ctypes.c_int32 if kind in ("b", "i32") else NUMBERS.get(kind) or RECORDS[kind]
            return self.value(kind, target.from_address(first.value))
        return self.value(kind, first)

    @staticmethod
    def value(kind, item):
        return Codecs.record_value(TYPE_NAMES.get(kind, "Int32"), item)


GATE = (12, "Gate", 3)
WHEN = (1000, 291, -60)
SHARE_GUID = bytes(range(16))


class ExplicitMemberCodecs(CodecCases, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.explicit = Explicit(cls.codecs)

    def create_as(self, export, signature, *values):
        return self.kept(self.explicit.create(export, signature, *values))

    def decode_as(self, export, signature, handle):
        return self.explicit.decode(export, signature, handle)

    def name_and_code(self, handle):
        return self.plx.get_text("GetActionNameW", handle), self.plx.get_int("GetActionCode", handle)

    def test_a_decode_of_another_code_fails_and_writes_nothing(self):
        # (the Decode, the member whose Create made the action)
        cases = [("PanLeft", "PanRight"), ("IrisOpen", "IrisClose"), ("CameraLightOn", "CameraOn"),
                 ("IPCameraRawCommand", "IPCameraRawCommandEx"), ("IPCameraRawCommandEx", "IPCameraRawCommand")]
        for decode, made_by in cases:
            with self.subTest(decode=decode, made_by=made_by):
                member = MEMBERS[made_by]
                handle = self.kept(self.codecs.create(member, [sample(p, i) for i, p in
                                                               enumerate(member.parameters)]))
                ok, back = self.codecs.decode(MEMBERS[decode], handle)
                self.assertFalse(ok)
                self.assert_error(1008, 3, "Wrong decode method")
                self.assertEqual(back, [KEPT] * len(MEMBERS[decode].parameters))
                self.assertTrue(self.codecs.decode(member, handle)[0])
                self.assertIsNone(self.plx.last_error())

    def test_extended_sensor_alarms_build_the_plain_action_and_decode_each_other(self):
        plain_form = "ch i32 oi32 oi32 oi32 oi32"
        extended_form = plain_form + " oi32 orect"
        for plain, code in (("SensorVideoAlarm", 1080), ("SensorInhibitVideoAlarm", 1081)):
            with self.subTest(plain=plain):
                made = self.create_as(plain, plain_form, GATE, 1, 2, None, 4, None)
                self.assertEqual(self.decode_as(plain + "Ex", extended_form, made),
                                 (True, [GATE, 1, 2, None, 4, None, None, None]))
                extended = self.create_as(plain + "Ex", extended_form, GATE, 3, None, 5, None, None, 2, (1, 2, 3, 4))
                self.assertEqual(self.name_and_code(extended), (plain, code))
                self.assertEqual(self.plx.get(extended, "VMDCycle"), (INT32, 4121, 2))
                self.assertEqual(self.plx.get(extended, "AlarmArea"), (RECT, 0, (1, 2, 3, 4)))
                self.assertEqual(self.decode_as(plain, plain_form, extended), (True, [GATE, 3, None, 5, None, None]))
                self.assertEqual(self.decode_as(plain + "Ex", extended_form, extended),
                                 (True, [GATE, 3, None, 5, None, None, 2, (1, 2, 3, 4)]))

    def test_event_started_and_its_variant_with_the_foreign_key(self):
        door = (77, "Door")
        made = self.create_as("EventStarted", "i64 et", 41, door)
        self.assertEqual(self.decode_as("EventStartedEx", "i64 et oi64", made), (True, [41, door, None]))
        extended = self.create_as("EventStartedEx", "i64 et oi64", 42, door, 1 << 40)
        self.assertEqual(self.name_and_code(extended), ("EventStarted", 1059))
        self.assertEqual(self.plx.get(extended, "ForeignKey"), (INT64, 0, 1 << 40))
        self.assertEqual(self.decode_as("EventStarted", "i64 et", extended), (True, [42, door]))
        self.assertEqual(self.decode_as("EventStartedEx", "i64 et oi64", extended), (True, [42, door, 1 << 40]))
        stopped = self.create_as("EventStopped", "i64 et", 43, door)
        self.assertEqual(self.decode_as("EventStopped", "i64 et", stopped), (True, [43, door]))
        self.assertFalse(self.decode_as("EventStartedEx", "i64 et oi64", stopped)[0])

    def test_custom_action_holds_a_64_bit_number(self):
        handle = self.create_as("CustomAction", "i64 w", (1 << 40) + 5, "abc")
        self.assertEqual(self.plx.get(handle, "Int"), (INT64, 0, (1 << 40) + 5))
        self.assertEqual(self.decode_as("CustomAction", "i64 w", handle), (True, [(1 << 40) + 5, "abc"]))

    def test_optional_bools_point_at_the_stored_32_bit_value(self):
        safebag = "i32 dt w w i32 odbl odbl odbl ob w w w"
        for has_difference, expected in ((1, 1), (None, None)):
            with self.subTest(has_difference=has_difference):
                handle = self.create_as("SafebagData", safebag, 7, WHEN, "S1", "info", 2, 1.5, None, None,
                                     has_difference, "n", "c", None)
                self.assertEqual(self.plx.get(handle, "HasDifference"),
                                 None if has_difference is None else (BOOL, 0, True))
                self.assertEqual(self.decode_as("SafebagData", safebag, handle),
                                 (True, [7, WHEN, "S1", "info", 2, 1.5, None, None, expected, "n", "c", None]))

        lenel = "oi32 w w oi32 oi64 oi32 oi32 w oi32 odt oi32 oi32 w ob ob oi32 oi32 ob oi32 w w"
        texts = {1: "Panel 1", 2: "Door 4", 7: "Access", 12: "Asset", 19: "lenel-host", 20: "granted"}
        values = [texts.get(i) for i in range(21)]
        handle = self.create_as("LenelAccessEvent", lenel, *values)
        self.assertEqual(self.codecs.record_count(handle), 6)
        for name, text in zip(("Panel", "Device", "Description", "AssetID", "CommServerHostName", "EventText"),
                              texts.values()):
            self.assertEqual(self.plx.get(handle, name), (WIDE_STRING, 0, text))
        self.assertEqual(self.decode_as("LenelAccessEvent", lenel, handle), (True, values))
        values[14] = 1  # Duress
        handle = self.create_as("LenelAccessEvent", lenel, *values)
        self.assertEqual(self.decode_as("LenelAccessEvent", lenel, handle), (True, values))

        total = "b b b dbl dbl dbl dbl dbl i64 i64 i64 odt odbl oi64 odbl ob"
        given = [1, 0, 1, 0.5, 1.5, 2.5, 3.5, 4.5, 10, 20, 30]
        handle = self.create_as("DatabaseRecordingInfoTotal", total, *given, None, None, None, None, None)
        self.assertEqual(self.codecs.record_count(handle), 11)
        self.assertEqual(self.decode_as("DatabaseRecordingInfoTotal", total, handle), (True, given + [None] * 5))
        handle = self.create_as("DatabaseRecordingInfoTotal", total, *given, WHEN, 9.5, 40, 1.25, 1)
        self.assertEqual(self.decode_as("DatabaseRecordingInfoTotal", total, handle),
                         (True, given + [WHEN, 9.5, 40, 1.25, 1]))

    def test_positions_of_an_lps_tag_without_its_optional_values(self):
        form = "i32 w i64 i64 oi64 odbl odbl i32 oi32 i32 odt w w"
        handle = self.create_as("LPSPositionData", form, 5, "scanner", 10, 20, None, None, None, 3, None, 2, None,
                             "data", "hall")
        self.assertEqual(self.codecs.record_count(handle), 8)
        self.assertEqual(self.plx.get(handle, "Status"), (INT32, 4163, 2))
        self.assertEqual(self.decode_as("LPSPositionData", form, handle),
                         (True, [5, "scanner", 10, 20, None, None, None, 3, None, 2, None, "data", "hall"]))

    def test_members_without_parameters(self):
        codes = {"LenelRefreshNames": 1514, "RedundantPowerFailure": 1037, "RedundantPowerOk": 1038,
                 "ResetMainboard": 1444, "KillAllEvents": 1065, "ObsilaAnalyticsLiveCheck": 1532, "CaseOpened": 1445,
                 "CaseClosed": 1446, "RIDOViewerCleared": 1341, "ZIB71ResetMainboard": 1423,
                 "ZIB71WDActivate": 1420, "ZIB71WDDeactivate": 1421, "ZIB71WDTrigger": 1422}
        names = list(codes)
        for index, name in enumerate(names):
            with self.subTest(name=name):
                create = getattr(self.plx.lib, "PlxAct_Create" + name)
                create.restype, create.argtypes = ctypes.c_void_p, []
                decode = getattr(self.plx.lib, "PlxAct_Decode" + name)
                decode.restype, decode.argtypes = ctypes.c_bool, [ctypes.c_void_p]
                made = self.kept(create())
                self.assertEqual(self.name_and_code(made), (name, codes[name]))
                self.assertEqual(self.codecs.record_count(made), 0)
                by_name = self.kept(self.plx.create_by_name(name))
                self.plx.set(by_name, "User1", WIDE_STRING, "extra")
                self.assertTrue(decode(made))
                self.assertTrue(decode(by_name), "any action of the code")
                other = self.kept(self.plx.create_by_name(names[(index + 1) % len(names)]))
                self.assertFalse(decode(other))
                self.assert_error(1008, 3, "Wrong decode method")

    def test_the_actions_are_spelled_as_the_catalogue_spells_them(self):
        handle = self.create_as("GEMOSalarm", "i64 i32 w", 1 << 33, 4, "alarm")
        self.assertEqual(self.name_and_code(handle), ("GEMOSalarm", 1300))
        self.assertEqual([self.plx.get(handle, n)[2] for n in ("GEMOSkey", "GEMOSint", "GEMOSstr")],
                         [1 << 33, 4, "alarm"])
        self.assertEqual(self.name_and_code(self.create_as("RIDOViewerConnected", "w ch", "srv", GATE)),
                         ("RIDOViewerConnected", 1340))
        self.assertEqual(self.name_and_code(self.create_as("ZIB71Temperature", "w i32", "ZIB71-00", 40)),
                         ("ZIB71Temperature", 1424))
        vca = "ch i32 i32 a a i32 a a rect a"
        values = [GATE, 1, 2, "rule", "presence", 3, "zone", "person", (1, 2, 3, 4), "<info/>"]
        handle = self.create_as("R7VCAAlarm", vca, *values)
        self.assertEqual(self.plx.get(handle, "Type"), (INT32, 4173, 1))
        self.assertEqual(self.decode_as("R7VCAAlarm", vca, handle)[1],
                         [v.encode() if isinstance(v, str) else v for v in values])

    def test_enumerations_are_stored_with_their_codes_and_decoded_plain(self):
        # (member, {parameter: enumeration code})
        cases = [
            ("LPRRecognition", {"PlateColour": 4174, "TextColour": 4174, "PlateSize": 4175}),
            ("SkidataEntry", {"MessageCode": 4152}),
            ("SkidataExit", {"MessageCode": 4154}),
            ("SkidataTransaction", {"MessageCode": 4156}),
            ("IPSwitchOperation", {"Operation": 4171}),
            ("KeyPressed", {"Key": 4120}),
            ("ChannelError", {"SensorType": 4104, "Source": 4107, "Message": 4110}),
        ]
        for export, codes in cases:
            with self.subTest(export=export):
                member = MEMBERS[export]
                values = [sample(p, i) for i, p in enumerate(member.parameters)]
                handle = self.kept(self.codecs.create(member, values))
                given = dict(zip((p.name for p in member.parameters), values))
                for name, code in codes.items():
                    self.assertEqual(self.plx.get(handle, name), (INT32, code, given[name]), name)
                self.assertEqual(self.codecs.decode(member, handle), (True, values))
        # The optional SensorType of ChannelError through a pointer, the others plain.
        form = "ch oi32 i32 i32 oi32 w a"
        handle = self.create_as("ChannelError", form, GATE, 3, 4, 5, None, "lost", "<x/>")
        self.assertEqual([self.plx.get(handle, n)[1] for n in ("SensorType", "Source", "Message")],
                         [4104, 4107, 4110])
        self.assertEqual(self.decode_as("ChannelError", form, handle), (True, [GATE, 3, 4, 5, None, "lost", b"<x/>"]))

    def test_texts_in_utf8_and_utf16(self):
        handle = self.create_as("SetCameraText", "ch a", GATE, None)
        self.assertEqual(self.codecs.record_count(handle), 1)
        self.assertEqual(self.decode_as("SetCameraText", "ch a", handle), (True, [GATE, None]))

        utf8 = b"\x53\xc3\xbc\x64"
        # (member, signature, arguments, the parameter given as text)
        cases = [
            ("ObsilaVMDReport", "ch a", [GATE, SUD], "ReportData"),
            ("ObsilaVMXAlarm", "ch i32 i32 i32 i32 rect a", [GATE, 1, 2, 3, 4, (0, 0, 8, 8), SUD], "ObjectPath"),
            ("DeviceFound", "a a a", [SUD, "cam", SUD], "Serial"),
            ("ObsilaADReport", "ch w", [GATE, SUD], "ReportData"),
        ]
        for export, form, values, name in cases:
            with self.subTest(export=export):
                handle = self.create_as(export, form, *values)
                self.assertEqual(self.plx.get(handle, name), (WIDE_STRING, 0, SUD), "stored as wide text")
                back = [utf8 if v == SUD and code == "a" else v.encode() if code == "a" else v
                        for v, code in zip(values, form.split())]
                self.assertEqual(self.decode_as(export, form, handle), (True, back))

        handle = self.create_as("DeviceFound", "a a a", "camera", "Gate", None)
        self.assertEqual(self.decode_as("DeviceFound", "a a a", handle), (True, [b"camera", b"Gate", None]))

    def test_lenel_intrusion_doors_take_the_host_name_in_their_own_places(self):
        # (member, signature, parameter names in argument order)
        cases = [
            ("LenelIntrusionDoor", "w w i32 i32 i32 i32 w",
             ["Method", "Name", "ID", "PanelID", "DeviceID", "Mode", "Hostname"]),
            ("LenelIntrusionDoorResponse", "w w w i32 i32 i32 i32 i64",
             ["Method", "Name", "Hostname", "ID", "PanelID", "DeviceID", "Mode", "Status"]),
        ]
        for export, form, names in cases:
            with self.subTest(export=export):
                values = [f"{n} text" if code == "w" else 100 + i for i, (n, code) in enumerate(zip(names,
                                                                                                 form.split()))]
                handle = self.create_as(export, form, *values)
                self.assertEqual([self.plx.get(handle, n)[2] for n in names], values)
                self.assertEqual(self.decode_as(export, form, handle), (True, values))

    def test_resource_records(self):
        share = (SHARE_GUID, "Share")
        form = "ch ores w odt"
        handle = self.create_as("VezuExportImageFromDB", form, GATE, share, "/tmp/x.jpg", WHEN)
        self.assertEqual(self.plx.get(handle, "Destination"), (RESOURCE, 0, (guid_text(to_guid(SHARE_GUID)), "Share")))
        self.assertEqual(self.decode_as("VezuExportImageFromDB", form, handle), (True, [GATE, share, "/tmp/x.jpg", WHEN]))
        handle = self.create_as("VezuExportImageFromDB", form, GATE, None, "/tmp/x.jpg", None)
        self.assertIsNone(self.plx.get(handle, "Destination"))
        self.assertEqual(self.decode_as("VezuExportImageFromDB", form, handle), (True, [GATE, None, "/tmp/x.jpg", None]))

        form = "i32 res i64 i64 i64 i32 i32 i32"
        values = [1, share, 1000, 400, 100, 40, 60, 10]
        handle = self.create_as("VezuCapacityWarning", form, *values)
        self.assertEqual(self.decode_as("VezuCapacityWarning", form, handle), (True, values))

        form = "w w w w w i64 i32 i32 i32 ch dt ds w w i64 i64 dbl dbl"
        values = ["7", "Doe", "Jo", "staff", "", 12, 90, 1, 40, GATE, WHEN, [], "a", "b", 1, 2, 0.5, 1.5]
        handle = self.create_as("FaceRecResult", form, *values)
        self.assertEqual(self.plx.get(handle, "ResultDataSet")[:2], (DATA_SET, 0))
        self.assertEqual(self.decode_as("FaceRecResult", form, handle), (True, values))
        rows = [(1, 2, 3, 4, 5, None), (6, 7, 8, 9, 10, None)]
        values[11] = rows
        handle = self.create_as("FaceRecResult", form, *values)
        self.assertEqual(self.decode_as("FaceRecResult", form, handle)[1][11], [r[:5] for r in rows])


if __name__ == "__main__":
    unittest.main()
