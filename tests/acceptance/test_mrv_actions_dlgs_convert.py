"""The conversion exports of libMrvActionsDlgs.so through ctypes.

Date and time texts: "yyyy/mm/dd hh:mm:ss,uuu GMT+hh:mm", the local time of the
value and its zone (sign "+" for a bias of 0 or below); read back as wall-clock
time in the zone given, with "UTC" or "GMT" required. The stored value is the
UTC time in milliseconds since 1601-01-01 (48 bits) and the bias in minutes
(local = UTC - bias). GUID texts: 8-4-4-4-12 hexadecimal digits. 8-bit texts are
UTF-8.
"""

import calendar
import ctypes
import os
import struct
import sys
import time
import unittest

# The zone of the present moment's bias: set before the library reads it.
os.environ["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3"
time.tzset()

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_actions_dlgs import DateTime, Guid, date_time, guid, i32, load, u32, utf16  # noqa: E402

EPOCH_1601 = 11644473600000  # milliseconds from 1601-01-01 to 1970-01-01


def utc_ms(record):
    return record.UTCHigh << 32 | record.UTCLow


def stored(record):
    return struct.pack("<IHh", record.UTCLow, record.UTCHigh, record.Bias)


def wall_clock_ms(year, month, day, hour=0, minute=0, second=0, ms=0):
    return calendar.timegm((year, month, day, hour, minute, second)) * 1000 + ms + EPOCH_1601


class DateTimes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def parse(self, text, length=None):
        value = DateTime(0xFFFFFFFF, 0xFFFF, -1)
        units = utf16(text)
        ok = self.lib.MrvActDlgs_ConvertStringToTZantorDateTime(units, len(text) if length is None else length,
                                                                 ctypes.byref(value))
        return ok, value

    def format(self, value, size=34):
        area = ctypes.create_string_buffer(2 * size)
        ok = self.lib.MrvActDlgs_ConvertTZantorDateTimeToString(area, size, ctypes.byref(value))
        return ok, area.raw.decode("utf-16-le").split("\0")[0] if ok else None

    def test_a_text_with_a_zone_west_of_greenwich(self):
        ok, value = self.parse("2018/2/3 4:05 GMT-01:30")
        self.assertTrue(ok)
        self.assertEqual(stored(value), bytes.fromhex("A087DF8AF80B5A00"))
        self.assertEqual(value.Bias, 90)
        self.assertEqual(utc_ms(value), wall_clock_ms(2018, 2, 3, 5, 35))
        self.assertEqual(self.format(value), (True, "2018/02/03 04:05:00,000 GMT-01:30"))

    def test_a_value_east_of_greenwich_formats_its_local_time(self):
        value = date_time(bytes.fromhex("03ECED02F90BC4FF"))
        self.assertEqual(value.Bias, -60)
        self.assertEqual(self.format(value, 34), (True, "2018/02/26 14:05:09,123 GMT+01:00"))
        self.assertEqual(len("2018/02/26 14:05:09,123 GMT+01:00"), 33)
        self.assertEqual(self.format(value, 33), (False, None))
        self.assertEqual(self.format(value, 0), (False, None))
        self.assertFalse(self.lib.MrvActDlgs_ConvertTZantorDateTimeToString(None, 64, ctypes.byref(value)))

    def test_accepted_texts(self):
        cases = [
            ("2018/02/03 04:05 GMT+01:30", wall_clock_ms(2018, 2, 3, 4, 5) - 90 * 60000, -90),
            ("  2018/02/03 GMT+00:00", wall_clock_ms(2018, 2, 3), 0),
            ("2018/02/03   04:05:06,7 utc 00:00", wall_clock_ms(2018, 2, 3, 4, 5, 6, 7), 0),
            ("2018/02/03 04:05:06,789 Gmt - 1:30  ", wall_clock_ms(2018, 2, 3, 4, 5, 6, 789) + 90 * 60000, 90),
            ("2016/2/29 23:59:59 GMT+13:00", wall_clock_ms(2016, 2, 29, 23, 59, 59) - 780 * 60000, -780),
            ("2018/02/03 04:05 GMT+14:00", wall_clock_ms(2018, 2, 3, 4, 5) - 840 * 60000, -840),
            ("9999/12/31 23:59:59,999 GMT-12:00", wall_clock_ms(9999, 12, 31, 23, 59, 59, 999) + 720 * 60000, 720),
            ("1601/01/01 00:00 GMT-00:01", 60000, 1),
        ]
        for text, milliseconds, bias in cases:
            with self.subTest(text=text):
                ok, value = self.parse(text)
                self.assertTrue(ok)
                self.assertEqual((utc_ms(value), value.Bias), (milliseconds, bias))

    def test_refused_texts(self):
        for text in ("2018-02-03 04:05 GMT", "2018/02/03 04:05", "2018/02/03 04:05 +01:00",
                     "2018/02/30 GMT+00:00", "1601/01/01 00:00 GMT+01:00", "2018/02/03 04:05 GMT",
                     "2018/02/03 04:05 GMT+01:00 x", "2018/02/03T04:05 GMT+01:00", "2018/02/03 04:05:06.1 GMT+01:00",
                     "2018/02/03 24:00 GMT+01:00", "2018/02/03 04:60 GMT+01:00", "2018/13/03 GMT+01:00",
                     "12018/02/03 GMT+01:00", "2018/002/03 GMT+01:00", "2018/02/03 04:05:06,1234 GMT+01:00",
                     "1600/12/31 GMT+00:00", "2018/02/03 04:05 GMT+15:00", "2018/02/03 04:05 GMT+01:60",
                     "2018/02/03 04:05 CET+01:00", "2018/02/03 04:05 GMT+0100", "x", " "):
            with self.subTest(text=text):
                self.assertFalse(self.parse(text)[0])

    def test_the_text_is_read_to_its_zero_whatever_the_length(self):
        for length in (1, 5, -1):
            with self.subTest(length=length):
                ok, value = self.parse("2018/2/3 4:05 GMT-01:30", length)
                self.assertTrue(ok)
                self.assertEqual(stored(value), bytes.fromhex("A087DF8AF80B5A00"))

    def test_no_text_gives_the_present_moment_with_the_local_bias(self):
        for text, length in ((None, 5), ("", 0), ("2018/2/3 GMT+00:00", 0)):
            with self.subTest(text=text, length=length):
                before = time.time_ns() // 1000000 + EPOCH_1601
                value = DateTime()
                self.assertTrue(self.lib.MrvActDlgs_ConvertStringToTZantorDateTime(utf16(text), length,
                                                                                   ctypes.byref(value)))
                after = time.time_ns() // 1000000 + EPOCH_1601
                self.assertLessEqual(before, utc_ms(value))
                self.assertLessEqual(utc_ms(value), after + 1)
                moment = (utc_ms(value) - EPOCH_1601) / 1000
                self.assertEqual(value.Bias, -time.localtime(moment).tm_gmtoff // 60)
                self.assertIn(value.Bias, (-60, -120))
        self.assertFalse(self.lib.MrvActDlgs_ConvertStringToTZantorDateTime(None, 0, None))

    def test_a_zone_formats_back_to_itself(self):
        for zone, bias in (("GMT+01:30", -90), ("GMT+00:00", 0), ("GMT-00:45", 45), ("GMT-12:00", 720),
                           ("GMT+14:00", -840), ("GMT+05:45", -345)):
            with self.subTest(zone=zone):
                ok, value = self.parse("2018/07/01 12:00 " + zone)
                self.assertTrue(ok)
                self.assertEqual(value.Bias, bias)
                self.assertEqual(self.format(value), (True, "2018/07/01 12:00:00,000 " + zone))

    def test_values_outside_the_calendar_do_not_format(self):
        latest = DateTime(0xFFFFFFFF, 0xFFFF, 0)
        ok, text = self.format(latest, 35)
        self.assertTrue(ok)
        self.assertEqual(len(text), 34, "a five-digit year")
        self.assertEqual(self.format(latest, 34), (False, None))
        self.assertEqual(self.format(DateTime(0, 0, 60)), (False, None), "local time before 1601")


class Guids(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def parse(self, text, length=None):
        value = Guid(1, 2, 3)
        ok = self.lib.MrvActDlgs_ConvertStringToGuid(utf16(text), len(text) if length is None else length,
                                                      ctypes.byref(value))
        return ok, bytes(value)

    def format(self, value, size):
        fill = b"\x55" * (2 * max(size, 1) + 2)
        area = ctypes.create_string_buffer(fill, len(fill))
        result = self.lib.MrvActDlgs_ConvertGuidToString(area, size, ctypes.byref(value))
        return result, area.raw

    DOOR = bytes.fromhex("3D2C1B0A5F4E71608293A4B5C6D7E8F9")

    def test_either_case_with_or_without_braces_gives_the_same_value(self):
        for text in ("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                     "0A1b2C3d-4E5f-6071-8293-a4B5c6D7e8F9 and more", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}x"):
            with self.subTest(text=text):
                self.assertEqual(self.parse(text), (True, self.DOOR))
        self.assertEqual(self.parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", -1), (True, self.DOOR))

    def test_refused_texts(self):
        for text, length in (("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9]", None),
                             ("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", None),
                             ("0A1B2C3D_4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("0A1B2C3D-4E5F-6071-82934A4B5C6D7E8F9", None),
                             ("0G1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             (" 0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("\u00c41B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", None),
                             ("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", 35)):
            with self.subTest(text=text, length=length):
                self.assertFalse(self.parse(text, length)[0])

    def test_no_text_gives_the_null_guid(self):
        self.assertEqual(self.parse(None, 36), (True, bytes(16)))
        self.assertEqual(self.parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", 0), (True, bytes(16)))
        self.assertFalse(self.lib.MrvActDlgs_ConvertStringToGuid(utf16("x"), 1, None))

    def test_formatting_cuts_to_the_buffer_and_always_terminates(self):
        value = guid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")
        full = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"
        for size in (37, 64, 36, 10, 2, 1):
            with self.subTest(size=size):
                result, area = self.format(value, size)
                self.assertEqual(result, 1)
                kept = full[:size - 1]
                self.assertEqual(area[:2 * len(kept) + 2], kept.encode("utf-16-le") + b"\0\0")
                self.assertEqual(area[2 * len(kept) + 2:], b"\x55" * (len(area) - 2 * len(kept) - 2))
        for size in (0, -5):
            with self.subTest(size=size):
                result, area = self.format(value, size)
                self.assertEqual(result, 1)
                self.assertEqual(area, b"\x55" * len(area), "nothing written")
        result, area = self.format(Guid(), 37)
        self.assertEqual(area[:72].decode("utf-16-le"), "00000000-0000-0000-0000-000000000000")
        self.assertEqual(self.lib.MrvActDlgs_ConvertGuidToString(None, 37, ctypes.byref(value)), 1)

    def test_a_formatted_guid_parses_back(self):
        value = guid("{FFFFFFFF-0001-ABCD-00FF-0123456789AB}")
        result, area = self.format(value, 37)
        text = area[:72].decode("utf-16-le")
        self.assertEqual(text, "ffffffff-0001-abcd-00ff-0123456789ab")
        self.assertEqual(self.parse(text), (True, bytes(value)))


class Texts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def to_ansi(self, text, size, with_buffer=True):
        area = ctypes.create_string_buffer(b"\x55" * 64, 64)
        room = i32(size)
        result = self.lib.MrvActDlgs_ConvertWideToAnsiString(area if with_buffer else None, ctypes.byref(room),
                                                              utf16(text))
        return result, room.value, area.raw

    def to_wide(self, data, size, with_buffer=True):
        area = ctypes.create_string_buffer(b"\x55" * 128, 128)
        room = u32(size)
        result = self.lib.MrvActDlgs_ConvertAnsiToWideString(area if with_buffer else None, ctypes.byref(room), data)
        return result, room.value, area.raw

    def test_the_size_protocol_from_utf16(self):
        self.assertEqual(self.to_ansi("Hallo", 5), (0, 6, b"\x55" * 64))
        result, room, area = self.to_ansi("Hallo", 6)
        self.assertEqual((result, room, area[:7]), (1, 6, b"Hallo\0\x55"))
        self.assertEqual(self.to_ansi("\u00c4pfel", 6)[:2], (0, 7))
        result, room, area = self.to_ansi("\u00c4pfel", 7)
        self.assertEqual((result, area[:7]), (1, "\u00c4pfel".encode("utf-8") + b"\0"))
        self.assertEqual(self.to_ansi("Hallo", 64, with_buffer=False)[:2], (0, 6))
        self.assertEqual(self.to_ansi("Hallo", -3)[:2], (0, 6))

    def test_the_size_protocol_to_utf16(self):
        self.assertEqual(self.to_wide("\u00c4pfel".encode("utf-8"), 5), (0, 6, b"\x55" * 128))
        result, room, area = self.to_wide("\u00c4pfel".encode("utf-8"), 6)
        self.assertEqual((result, area[:14]), (1, "\u00c4pfel\0".encode("utf-16-le") + b"\x55\x55"))
        self.assertEqual(self.to_wide(b"abc", 64, with_buffer=False)[:2], (0, 4))

    def test_empty_and_null_texts_convert_to_the_empty_text(self):
        for text in (None, ""):
            with self.subTest(text=text):
                self.assertEqual(self.to_ansi(text, 0)[:2], (0, 1))
                result, room, area = self.to_ansi(text, 1)
                self.assertEqual((result, area[:2]), (1, b"\0\x55"))
                data = None if text is None else b""
                self.assertEqual(self.to_wide(data, 0)[:2], (0, 1))
                result, room, area = self.to_wide(data, 1)
                self.assertEqual((result, area[:4]), (1, b"\0\0\x55\x55"))

    def test_characters_without_a_form_become_replacements(self):
        result, room, area = self.to_wide(b"\xffA", 8)
        self.assertEqual((result, area[:6]), (1, "\ufffdA\0".encode("utf-16-le")))
        # UTF-16 with a lone surrogate, given unit by unit.
        units = ctypes.create_string_buffer(struct.pack("<4H", 0x61, 0xD800, 0x62, 0), 8)
        area = ctypes.create_string_buffer(16)
        room = i32(16)
        self.assertEqual(self.lib.MrvActDlgs_ConvertWideToAnsiString(area, ctypes.byref(room), units), 1)
        self.assertEqual(area.raw[:4], b"a?b\0")
        result, room, area = self.to_ansi("\U0001F600", 5)
        self.assertEqual((result, area[:5]), (1, "\U0001F600".encode("utf-8") + b"\0"))

    def test_a_missing_size_is_refused(self):
        self.assertEqual(self.lib.MrvActDlgs_ConvertWideToAnsiString(None, None, utf16("x")), 0)
        self.assertEqual(self.lib.MrvActDlgs_ConvertAnsiToWideString(None, None, b"x"), 0)


if __name__ == "__main__":
    unittest.main()
