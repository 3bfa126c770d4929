"""libPlxActionsDlgs.so through ctypes: its export table, the identification
and settings calls, the conversions under both of their names, a process that
loads both dialog libraries, and what loading the library does (the
catalogue texts are in PlxActions right after the load). The dialogs
themselves are driven by plxactionsdlgs_qt_tests.

Date and time texts are written "yyyy/mm/dd hh:mm:ss,uuu GMT+hh:mm" (the
local time of the value and its zone) and read back as wall-clock time in the
zone given; the stored value is the UTC time in milliseconds since 1601-01-01
(48 bits) and the bias in minutes (local = UTC - bias)."""

import calendar
import ctypes
import os
import struct
import subprocess
import sys
import time
import unittest

# The zone of the present moment's bias: set before the library reads it.
os.environ["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3"
time.tzset()

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_actions_dlgs import BIN, DateTime, Guid, date_time, guid, u32, utf16  # noqa: E402
from mrv_actions_dlgs import LIBRARY as MRV_LIBRARY  # noqa: E402
from plx_actions_dlgs import LIBRARY, OWN, SHARED, STYLE_UNIT, load  # noqa: E402

EPOCH_1601 = 11644473600000  # milliseconds from 1601-01-01 to 1970-01-01
FAMILIES = ("PlxActDlgs_", "MrvActDlgs_")


def utc_ms(record):
    return record.UTCHigh << 32 | record.UTCLow


def stored(record):
    return struct.pack("<IHh", record.UTCLow, record.UTCHigh, record.Bias)


def wall_clock_ms(year, month, day, hour=0, minute=0, second=0, ms=0):
    return calendar.timegm((year, month, day, hour, minute, second)) * 1000 + ms + EPOCH_1601


def run_probe(code, *args, **env):
    environment = {k: v for k, v in os.environ.items() if k != "QUANDREL_RESOURCE"}
    environment.update(LANG="C.UTF-8", LC_ALL="", LC_MESSAGES="", **env)
    done = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, env=environment,
                          timeout=60)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return done.stdout.strip()


class Exports(unittest.TestCase):
    def test_the_library_exports_exactly_its_calls_the_style_unit_and_its_string_table(self):
        done = subprocess.run(["nm", "-D", "--defined-only", "--demangle", LIBRARY], capture_output=True, text=True,
                              check=True)
        rows = [line.split(None, 2) for line in done.stdout.splitlines() if line.strip()]
        names = sorted(row[2] for row in rows)
        calls = [family + name for family in FAMILIES for name, _, _ in SHARED] + \
                ["PlxActDlgs_" + name for name, _, _ in OWN]
        self.assertEqual(len(calls) + len(STYLE_UNIT), 35)
        self.assertEqual(names, sorted(calls + STYLE_UNIT + ["halcyra_string_table", "halcyra_string_table_count"]))
        address = {row[2]: row[0] for row in rows}
        for name, _, _ in SHARED:
            with self.subTest(name=name):
                self.assertEqual(address["MrvActDlgs_" + name], address["PlxActDlgs_" + name], "one function")


class Identification(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def test_version_and_date_under_both_names(self):
        for family in FAMILIES:
            with self.subTest(family=family):
                self.assertEqual(getattr(self.lib, family + "InterfaceVersion")(), 122)
                self.assertEqual(getattr(self.lib, family + "InterfaceDate")(), b"26.02.2018")

    def test_the_settings(self):
        level = ctypes.c_int32(0)
        self.assertTrue(self.lib.PlxActDlgs_GetPriorityLevel(ctypes.byref(level)))
        self.assertEqual(level.value, 5, "the level at load")
        self.assertTrue(self.lib.PlxActDlgs_SetPriorityLevel(7))
        self.assertTrue(self.lib.PlxActDlgs_GetPriorityLevel(ctypes.byref(level)))
        self.assertEqual(level.value, 7)
        self.assertFalse(self.lib.PlxActDlgs_GetPriorityLevel(None))
        self.assertTrue(self.lib.PlxActDlgs_SetPriorityLevel(5))
        for on in (True, False):
            self.assertTrue(self.lib.PlxActDlgs_SetGenericAudit(on))
            self.assertTrue(self.lib.PlxActDlgs_SetGenericCenterPLC(on))
        self.assertTrue(self.lib.PlxActDlgs_SetStyle(0), "without a style file too")

    def test_destroying_no_dialog_succeeds_and_an_unknown_handle_fails(self):
        unknown = ctypes.create_string_buffer(64)
        for family in FAMILIES:
            with self.subTest(family=family):
                self.assertTrue(getattr(self.lib, family + "DestroyDialog")(None))
                self.assertFalse(getattr(self.lib, family + "DestroyDialog")(ctypes.addressof(unknown)))
                made = ctypes.c_void_p(12345)
                self.assertEqual(getattr(self.lib, family + "ShowModal")(ctypes.addressof(unknown), None,
                                                                         ctypes.byref(made)), 0)
                self.assertIsNone(made.value)


class Conversions(unittest.TestCase):
    """Every case through both names of the call, with the same result."""

    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def call(self, name, *args):
        results = [getattr(self.lib, family + name)(*args) for family in FAMILIES]
        return results

    def parse(self, text, length=None):
        outcomes = []
        for family in FAMILIES:
            value = DateTime(0xFFFFFFFF, 0xFFFF, -1)
            units = utf16(text)
            ok = getattr(self.lib, family + "ConvertStringToTZantorDateTime")(
                units, len(text) if length is None else length, ctypes.byref(value))
            outcomes.append((ok, stored(value) if ok else None))
        self.assertEqual(outcomes[0], outcomes[1], "both names")
        return outcomes[0]

    def format(self, raw, size):
        outcomes = []
        for family in FAMILIES:
            area = ctypes.create_string_buffer(2 * size + 2)
            ok = getattr(self.lib, family + "ConvertTZantorDateTimeToString")(area, size, ctypes.byref(date_time(raw)))
            outcomes.append((ok, area.raw.decode("utf-16-le").split("\0")[0] if ok else None))
        self.assertEqual(outcomes[0], outcomes[1], "both names")
        return outcomes[0]

    def test_accepted_date_texts(self):
        west = bytes.fromhex("A087DF8AF80B5A00")
        for text in ("2018/2/3 4:05 GMT-01:30", "2018-02-03T04:05 GMT-01:30", "2018/02/03 04:05 -01:30",
                     "  2018/02/03   04:05 gmt - 01:30  ", "2018-2-3 4:5 UTC-1:30"):
            with self.subTest(text=text):
                self.assertEqual(self.parse(text), (True, west))
        self.assertEqual(utc_ms(date_time(west)), wall_clock_ms(2018, 2, 3, 5, 35))
        ok, raw = self.parse("2018/02/03 04:05:06.7 utc+01:30")
        self.assertTrue(ok)
        value = date_time(raw)
        self.assertEqual(value.Bias, -90)
        self.assertEqual(utc_ms(value), wall_clock_ms(2018, 2, 3, 2, 35, 6, 7), "6 s and 7 ms")
        ok, raw = self.parse("2016-02-29 23:59:59,999 +14:00")
        self.assertEqual((ok, date_time(raw).Bias), (True, -840))

    def test_refused_date_texts(self):
        for text in ("2018/02-03 04:05 GMT+00:00", "2018/02/03 04:05", "2018-02-03T GMT+01:00",
                     "1601/01/01 00:00 +01:00", "2018/02/03 04:05 GMT+01:30 x", "2018/02/03 04:05 GMT+15:00",
                     "2018/02/03 04:05 GMT+01:60", "2017/02/29 04:05 GMT+00:00", "2018/02/03 24:00 GMT+00:00",
                     "20180/02/03 04:05 GMT+00:00", "2018/02/03 04:05:06;7 GMT+00:00", "2018/02/03T04:05 EST+01:00"):
            with self.subTest(text=text):
                self.assertEqual(self.parse(text), (False, None))

    def test_the_text_is_read_to_its_zero_whatever_the_length(self):
        self.assertEqual(self.parse("2018/2/3 4:05 GMT-01:30", 4), (True, bytes.fromhex("A087DF8AF80B5A00")))

    def test_no_text_gives_the_present_moment_with_the_local_bias(self):
        for family in FAMILIES:
            with self.subTest(family=family):
                value = DateTime()
                before = int(time.time() * 1000) + EPOCH_1601
                self.assertTrue(getattr(self.lib, family + "ConvertStringToTZantorDateTime")(
                    utf16("2018/2/3 4:05 GMT-01:30"), 0, ctypes.byref(value)))
                after = int(time.time() * 1000) + EPOCH_1601
                self.assertTrue(before <= utc_ms(value) <= after + 1)
                self.assertEqual(value.Bias, -time.localtime().tm_gmtoff // 60)
                self.assertTrue(getattr(self.lib, family + "ConvertStringToTZantorDateTime")(
                    None, 33, ctypes.byref(value)))

    def test_formatting(self):
        raw = bytes.fromhex("03ECED02F90BC4FF")
        self.assertEqual(self.format(raw, 34), (True, "2018/02/26 14:05:09,123 GMT+01:00"))
        self.assertEqual(self.format(raw, 33), (False, None))
        ok, west = self.parse("2018/02/03 04:05 GMT+01:30")
        self.assertEqual(self.format(west, 34), (True, "2018/02/03 04:05:00,000 GMT+01:30"))
        self.assertEqual(self.format(bytes.fromhex("A087DF8AF80B5A00"), 40), (True, "2018/02/03 04:05:00,000 GMT-01:30"))

    DOOR = bytes.fromhex("3D2C1B0A5F4E71608293A4B5C6D7E8F9")

    def parse_guid(self, text, length=None):
        outcomes = []
        for family in FAMILIES:
            value = Guid()
            ok = getattr(self.lib, family + "ConvertStringToGuid")(utf16(text), len(text or "") if length is None
                                                                   else length, ctypes.byref(value))
            outcomes.append((ok, bytes(value) if ok else None))
        self.assertEqual(outcomes[0], outcomes[1], "both names")
        return outcomes[0]

    def test_guid_texts_as_the_recording_product_library_reads_them(self):
        for text in ("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                     "0A1b2C3d-4E5f-6071-8293-a4B5c6D7e8F9 and more", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}x"):
            with self.subTest(text=text):
                self.assertEqual(self.parse_guid(text), (True, self.DOOR))
        self.assertEqual(self.parse_guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", -1), (True, self.DOOR))
        for text, length in (("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", None),
                             ("0G1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             (" 0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", 35)):
            with self.subTest(text=text, length=length):
                self.assertEqual(self.parse_guid(text, length), (False, None))
        self.assertEqual(self.parse_guid(None, 36), (True, bytes(16)))
        self.assertEqual(self.parse_guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", 0), (True, bytes(16)))
        mrv = ctypes.CDLL(MRV_LIBRARY)
        mrv.MrvActDlgs_ConvertGuidToString.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
        value = guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")
        theirs = ctypes.create_string_buffer(80)
        self.assertEqual(mrv.MrvActDlgs_ConvertGuidToString(theirs, 37, ctypes.byref(value)), 1)
        for family in FAMILIES:
            ours = ctypes.create_string_buffer(80)
            self.assertTrue(getattr(self.lib, family + "ConvertGuidToString")(ours, 37, ctypes.byref(value)))
            self.assertEqual(ours.raw, theirs.raw, "the recording-product library's text")

    def test_guid_formatting_cuts_to_the_buffer(self):
        value = guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")
        for family in FAMILIES:
            convert = getattr(self.lib, family + "ConvertGuidToString")
            for size, kept in ((37, "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"), (10, "0a1b2c3d-"), (1, "")):
                with self.subTest(family=family, size=size):
                    area = ctypes.create_string_buffer(b"\x55" * 80, 80)
                    self.assertIs(convert(area, size, ctypes.byref(value)), True)
                    self.assertEqual(area.raw[:2 * len(kept) + 4], kept.encode("utf-16-le") + b"\0\0\x55\x55")
            for size in (0, -5):
                area = ctypes.create_string_buffer(b"\x55" * 80, 80)
                self.assertIs(convert(area, size, ctypes.byref(value)), True)
                self.assertEqual(area.raw, b"\x55" * 80, "nothing written")
            self.assertIs(convert(None, 37, ctypes.byref(value)), True)
            area = ctypes.create_string_buffer(80)
            self.assertTrue(convert(area, 37, ctypes.byref(Guid())))
            self.assertEqual(area.raw[:72].decode("utf-16-le"), "00000000-0000-0000-0000-000000000000")

    def test_the_size_protocol_of_the_text_conversions(self):
        for family in FAMILIES:
            to_ansi = getattr(self.lib, family + "ConvertWideToAnsiString")
            to_wide = getattr(self.lib, family + "ConvertAnsiToWideString")
            with self.subTest(family=family):
                area = ctypes.create_string_buffer(b"\x55" * 16, 16)
                room = u32(5)
                self.assertIs(to_ansi(area, ctypes.byref(room), utf16("Hallo")), False)
                self.assertEqual((room.value, area.raw), (6, b"\x55" * 16))
                self.assertIs(to_ansi(area, ctypes.byref(room), utf16("Hallo")), True)
                self.assertEqual(area.raw[:7], b"Hallo\0\x55")
                room = u32(6)
                self.assertIs(to_ansi(area, ctypes.byref(room), utf16("\u00c4pfel")), False)
                self.assertEqual(room.value, 7)
                wide = ctypes.create_string_buffer(b"\x55" * 32, 32)
                room = u32(6)
                self.assertIs(to_wide(wide, ctypes.byref(room), "\u00c4pfel".encode("utf-8")), True)
                self.assertEqual(wide.raw[:14], "\u00c4pfel\0".encode("utf-16-le") + b"\x55\x55")
                room = u32(1)
                self.assertIs(to_wide(wide, ctypes.byref(room), b"abc"), False)
                self.assertEqual(room.value, 4)
                room = u32(1)
                self.assertIs(to_ansi(area, ctypes.byref(room), None), True)
                self.assertIs(to_ansi(area, None, utf16("x")), False)
                self.assertIs(to_wide(wide, None, b"x"), False)


# Loads both dialog libraries in the order given, RTLD_GLOBAL, and prints per
# library the version and whether it reads the platform's date form through
# the recording-product name.
BOTH = r'''
import ctypes, os, sys
text = "2018-02-03T04:05 GMT-01:30".encode("utf-16-le") + b"\0\0"
out = []
for path in sys.argv[1:]:
    lib = ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL)
    lib.MrvActDlgs_InterfaceVersion.restype = ctypes.c_int32
    parse = lib.MrvActDlgs_ConvertStringToTZantorDateTime
    parse.restype = ctypes.c_bool
    parse.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p]
    value = ctypes.create_string_buffer(8)
    out.append("%s:%d:%s" % (os.path.basename(path), lib.MrvActDlgs_InterfaceVersion(), parse(text, 26, value)))
print(" ".join(sorted(out)))
'''


class BothLibraries(unittest.TestCase):
    def test_each_library_keeps_its_own_calls_in_either_order(self):
        expected = "libMrvActionsDlgs.so:106:False libPlxActionsDlgs.so:122:True"
        for order in ((MRV_LIBRARY, LIBRARY), (LIBRARY, MRV_LIBRARY)):
            with self.subTest(first=os.path.basename(order[0])):
                self.assertEqual(run_probe(BOTH, *order), expected)


# Loads the dialog library from argv[1], then prints the Bool values' display
# names (enumeration type 1, by value) as the action library hands them out.
BOOL_TEXTS = r'''
import ctypes, sys
i32, ptr = ctypes.c_int32, ctypes.c_void_p
class EnumInfo(ctypes.Structure):
    _fields_ = [("EnumType", i32), ("Value", i32), ("NameA", ptr), ("NameW", ptr), ("DisplayNameA", ptr),
                ("DisplayNameUtf8", ptr), ("DisplayNameW", ptr), ("DescriptionA", ptr), ("DescriptionUtf8", ptr),
                ("DescriptionW", ptr)]
ctypes.CDLL(sys.argv[1])
plx = ctypes.CDLL(sys.argv[2])
count = plx.Plavik_Action_GetNumberOfEnumValues(0, 0)
records = (EnumInfo * count)()
filled = plx.Plavik_Action_EnumerateEnumValues(records, count, 0, 0)
texts = sorted((r.Value, ctypes.string_at(r.DisplayNameUtf8).decode()) for r in records[:filled] if r.EnumType == 1)
print("|".join(text for _, text in texts))
'''


class Loading(unittest.TestCase):
    def test_the_load_installs_the_catalogue_texts(self):
        texts = run_probe(BOOL_TEXTS, LIBRARY, os.path.join(BIN, "libPlxActions.so")).split("|")
        self.assertEqual(sorted(texts), ["no", "yes"])


if __name__ == "__main__":
    unittest.main()
