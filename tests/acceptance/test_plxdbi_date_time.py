#!/usr/bin/env python3
"""libPlxDBI.so's PlxZantorDateTime_ exports through ctypes.

C interface (bool is one byte; every export runs in the last-error frame):
  SYSTEMTIME: eight uint16 (year, month, weekday, day, hour, minute, second, ms), 16 bytes
  TIME_ZONE_INFORMATION: int32 bias, char16 name[32], SYSTEMTIME standard date,
    int32 standard bias, char16 name[32], SYSTEMTIME daylight date, int32 daylight bias; 172 bytes
  bool CalcTzBias(int16* bias, int32 mode, uint64 ms since 1601, zone* or null)
  bool SQLStrToSystemTimeA/W(SYSTEMTIME* out, text, int32* consumed or null, int32* precision or null)
  bool SystemTimeToStrA/W(buffer, int32 size, int32* written, SYSTEMTIME*, uint32 mode)
  bool BiasToStrA/W(buffer, int32 size, int32* written, int32 bias, prefix or null)
  bool StrToBiasA/W(int16* bias, text, int32* consumed or null)
  bool EasterSunday(uint32 year, int32* month, int32* day)
  bool DateFromDateOffset(int32 y, m, d, offset, int32* y, m, d, bool* result)
  bool WeekdayNInMonth(int32 y, m, n, weekday, int32* day, bool* result)
  bool WeekdayNBeforeAfterDate(int32 y, m, d, n, weekday, offset, int32* y, m, d, bool* result)
Bias: minutes with UTC = local + bias. Errors: class 5 with the code.
"""

import ctypes
import datetime
import os
import subprocess
import sys
import unittest

from test_plxdbi_frame import ErrorInfo

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
EPOCH_1601 = datetime.datetime(1601, 1, 1)
# Central European rules as a POSIX zone (no tzdata needed).
CET_RULES = "CET-1CEST,M3.5.0,M10.5.0/3"
i16, i32, u32, u64, b, p = ctypes.c_int16, ctypes.c_int32, ctypes.c_uint32, ctypes.c_uint64, ctypes.c_bool, \
    ctypes.c_void_p


class SystemTime(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint16) for name in
                ("year", "month", "weekday", "day", "hour", "minute", "second", "milliseconds")]

    def fields(self):
        return (self.year, self.month, self.weekday, self.day, self.hour, self.minute, self.second,
                self.milliseconds)


class TimeZone(ctypes.Structure):
    _fields_ = [("bias", ctypes.c_int32), ("standard_name", ctypes.c_uint16 * 32), ("standard_date", SystemTime),
                ("standard_bias", ctypes.c_int32), ("daylight_name", ctypes.c_uint16 * 32),
                ("daylight_date", SystemTime), ("daylight_bias", ctypes.c_int32)]


def load():
    lib = ctypes.CDLL(LIBRARY)
    P = ctypes.POINTER
    signatures = {
        "PlxDBIGetLastError": [P(ErrorInfo)],
        "PlxZantorDateTime_CalcTzBias": [P(i16), i32, u64, P(TimeZone)],
        "PlxZantorDateTime_SQLStrToSystemTimeA": [P(SystemTime), p, P(i32), P(i32)],
        "PlxZantorDateTime_SQLStrToSystemTimeW": [P(SystemTime), p, P(i32), P(i32)],
        "PlxZantorDateTime_SystemTimeToStrA": [p, i32, P(i32), P(SystemTime), u32],
        "PlxZantorDateTime_SystemTimeToStrW": [p, i32, P(i32), P(SystemTime), u32],
        "PlxZantorDateTime_BiasToStrA": [p, i32, P(i32), i32, p],
        "PlxZantorDateTime_BiasToStrW": [p, i32, P(i32), i32, p],
        "PlxZantorDateTime_StrToBiasA": [P(i16), p, P(i32)],
        "PlxZantorDateTime_StrToBiasW": [P(i16), p, P(i32)],
        "PlxZantorDateTime_EasterSunday": [u32, P(i32), P(i32)],
        "PlxZantorDateTime_DateFromDateOffset": [i32, i32, i32, i32, P(i32), P(i32), P(i32), P(b)],
        "PlxZantorDateTime_WeekdayNInMonth": [i32, i32, i32, i32, P(i32), P(b)],
        "PlxZantorDateTime_WeekdayNBeforeAfterDate": [i32, i32, i32, i32, i32, i32, P(i32), P(i32), P(i32), P(b)],
    }
    for name, arguments in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def wide(text):
    return None if text is None else ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def narrow(text):
    return None if text is None else ctypes.create_string_buffer(text.encode())


def ms(*fields):
    """Milliseconds since 1601 of a calendar instant."""
    return (datetime.datetime(*fields) - EPOCH_1601) // datetime.timedelta(milliseconds=1)


def rule(month, day, weekday, hour, year=0):
    return SystemTime(year, month, weekday, day, hour, 0, 0, 0)


def zone(bias, standard=None, daylight=None, standard_bias=0, daylight_bias=-60):
    record = TimeZone()
    record.bias, record.standard_bias, record.daylight_bias = bias, standard_bias, daylight_bias
    record.standard_date = standard or SystemTime()
    record.daylight_date = daylight or SystemTime()
    return record


CENTRAL_EUROPE = zone(-60, rule(10, 5, 0, 3), rule(3, 5, 0, 2))
# UTC+10 with daylight saving from the first Sunday of October to the first Sunday of April.
SOUTHERN = zone(-600, rule(4, 1, 0, 3), rule(10, 1, 0, 2))


def machine_zone_biases(tz, cases):
    """CalcTzBias with a null zone in a process whose TZ is `tz`."""
    done = subprocess.run([sys.executable, __file__, "--machine-zone", *map(str, sum(cases, ()))],
                          env=dict(os.environ, TZ=tz), capture_output=True, text=True, timeout=60, check=True)
    return [int(line) if line.lstrip("-").isdigit() else line for line in done.stdout.splitlines()]


class DateTimeExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def error(self):
        info = ErrorInfo()
        self.assertTrue(self.lib.PlxDBIGetLastError(ctypes.byref(info)))
        return info.error_class, info.error_code, info.message.decode()

    def no_error(self):
        info = ErrorInfo()
        return not self.lib.PlxDBIGetLastError(ctypes.byref(info))

    def bias(self, mode, time, record):
        value = i16(12345)
        ok = self.lib.PlxZantorDateTime_CalcTzBias(ctypes.byref(value), mode, time,
                                                   ctypes.byref(record) if record is not None else None)
        return value.value if ok else self.error()

    def parse(self, text, with_consumed, variant):
        out = SystemTime(*([0xEEEE] * 8))
        consumed, precision = i32(-7), i32(-7)
        if variant == "A":
            function, buffer = self.lib.PlxZantorDateTime_SQLStrToSystemTimeA, narrow(text)
        else:
            function, buffer = self.lib.PlxZantorDateTime_SQLStrToSystemTimeW, wide(text)
        ok = function(ctypes.byref(out), buffer, ctypes.byref(consumed) if with_consumed else None,
                      ctypes.byref(precision))
        if not ok:
            # Nothing of the record is written on failure.
            self.assertEqual(out.fields(), (0xEEEE,) * 8)
            return self.error()
        return out.fields(), precision.value, consumed.value if with_consumed else None

    def format(self, time, mode, size=64, variant="A"):
        written = i32(-7)
        if variant == "A":
            buffer = ctypes.create_string_buffer(max(size, 1))
            ok = self.lib.PlxZantorDateTime_SystemTimeToStrA(buffer, size, ctypes.byref(written), ctypes.byref(time),
                                                             mode)
            text = buffer.raw[:max(written.value, 0)].decode()
        else:
            buffer = ctypes.create_string_buffer(2 * max(size, 1))
            ok = self.lib.PlxZantorDateTime_SystemTimeToStrW(buffer, size, ctypes.byref(written), ctypes.byref(time),
                                                             mode)
            text = buffer.raw[:2 * max(written.value, 0)].decode("utf-16-le")
        if not ok:
            self.assertEqual(written.value, 0)
            return self.error()
        return text

    def test_bias_of_zone_records(self):
        late = ms(9999, 12, 31) + 21000 * 365 * 86400000  # beyond the year 30827
        absolute_other_year = zone(-60, rule(10, 0, 0, 3, year=2023), rule(3, 31, 0, 2, year=2023))
        absolute = zone(-60, SystemTime(2024, 10, 0, 27, 3, 0, 0, 0), SystemTime(2024, 3, 0, 31, 2, 0, 0, 0))
        cases = [
            ("summer, UTC", CENTRAL_EUROPE, 1, ms(2024, 7, 1, 12), -120),
            ("winter, UTC", CENTRAL_EUROPE, 1, ms(2024, 1, 15), -60),
            ("spring change, UTC", CENTRAL_EUROPE, 1, ms(2024, 3, 31, 1), -120),
            ("before it, UTC", CENTRAL_EUROPE, 1, ms(2024, 3, 31, 0, 59), -60),
            ("autumn change, local", CENTRAL_EUROPE, 0, ms(2024, 10, 27, 3), -60),
            ("before it, local", CENTRAL_EUROPE, 7, ms(2024, 10, 27, 2, 59), -120),
            ("southern summer", SOUTHERN, 1, ms(2024, 1, 15), -660),
            ("southern winter", SOUTHERN, 0, ms(2024, 7, 15), -600),
            ("southern December", SOUTHERN, 0, ms(2024, 12, 15), -660),
            ("no daylight saving", zone(300, daylight=rule(3, 2, 0, 2), standard_bias=30), 1, ms(2024, 7, 1), 300),
            ("no daylight saving, late", zone(-330, standard=rule(10, 5, 0, 3)), 0, late, -330),
            ("absolute form", absolute, 1, ms(2024, 7, 1), -120),
            ("absolute form of another year", absolute_other_year, 1, ms(2024, 7, 1),
             (5, 1, "Transition date error in absolute format. Year not equal.")),
            ("weekday form with day 6", zone(-60, rule(10, 6, 0, 3), rule(3, 5, 0, 2)), 1, ms(2024, 7, 1),
             (5, 1, "Transition date of time zone is not valid.")),
            ("weekday 7", zone(-60, rule(10, 5, 7, 3), rule(3, 5, 0, 2)), 1, ms(2024, 7, 1),
             (5, 1, "Transition date of time zone is not valid.")),
            ("beyond 30827", CENTRAL_EUROPE, 1, late, (5, 13, "YearFromMilliseconds: Year/Century out of range.")),
            ("beyond 64 bits", CENTRAL_EUROPE, 1, 2**64 - 1,
             (5, 13, "YearFromMilliseconds: Year/Century out of range.")),
        ]
        for name, record, mode, time, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.bias(mode, time, record), expected)
        # The cache of the last year follows year and rules.
        for _ in range(2):
            self.assertEqual(self.bias(1, ms(2025, 3, 30, 1), CENTRAL_EUROPE), -120)
            self.assertEqual(self.bias(1, ms(2024, 3, 30, 1), CENTRAL_EUROPE), -60)
            self.assertEqual(self.bias(1, ms(2024, 12, 15), SOUTHERN), -660)

    def test_bias_of_the_machine_zone_follows_tz(self):
        cases = ((1, ms(2024, 7, 1, 12)), (1, ms(2024, 1, 15)), (0, ms(2024, 7, 1, 2, 30)),
                 (1, ms(9999, 1, 1) + 21000 * 365 * 86400000))
        # A zone with daylight saving time needs a year its rules can name; one without has its bias at any time.
        self.assertEqual(machine_zone_biases(CET_RULES, cases), [-120, -60, -120, "error 13"])
        self.assertEqual(machine_zone_biases("UTC0", cases), [0, 0, 0, 0])
        self.assertEqual(machine_zone_biases("AEST-10AEDT,M10.1.0,M4.1.0/3", cases[:2]), [-600, -660])

    def test_parse_sql_texts(self):
        cases = [
            ("2020/02/29 23:59:59,999", False, ((2020, 2, 0, 29, 23, 59, 59, 999), 0, None)),
            ("  2020-01-02  ", False, ((2020, 1, 0, 2, 0, 0, 0, 0), 3, None)),
            ("2020-01-02 10:30", True, ((2020, 1, 0, 2, 10, 30, 0, 0), 2, 16)),
            ("2020-01-02T10:30:05.5 GMT+01:00", True, ((2020, 1, 0, 2, 10, 30, 5, 5), 0, 21)),
            ("1601-1-1 0:0:0", False, ((1601, 1, 0, 1, 0, 0, 0, 0), 1, None)),
            ("2020-01-02 10:30:05", True, ((2020, 1, 0, 2, 10, 30, 5, 0), 1, 19)),
            ("2020-01-0234", True, (5, 10, "' ' or 'T' expected.")),
            ("2021-02-29", False, (5, 5, "Invalid day part in date/time string. Expected a number from 1 to 28.")),
            ("2020-01-02T", False, (5, 14, "Time expected after T separator.")),
            ("2020-01-02T ", True, (5, 14, "Time expected after T separator.")),
            ("2020/01-02", False, (5, 10, "'/' expected.")),
            ("2020.01.02", False, (5, 10, "'/' or '-' expected.")),
            ("2020-01-02x", False, (5, 10, "' ' or 'T' expected.")),
            ("2020-01-02 10", False, (5, 10, "':' expected.")),
            ("1600-01-01", False, (5, 3, "Invalid year part in date/time string. Expected a number from 1601 to 9999.")),
            ("", False, (5, 3, "Invalid year part in date/time string. Expected a number from 1601 to 9999.")),
            ("2020-13-01", False, (5, 4, "Invalid month part in date/time string. Expected a number from 1 to 12.")),
            ("2020-01-02 24:00", False, (5, 6, "Invalid hour part in date/time string. Expected a number from 0 to 23.")),
            ("2020-01-02 10:60", False,
             (5, 7, "Invalid minute part in date/time string. Expected a number from 0 to 59.")),
            ("2020-01-02 10:30:", False,
             (5, 8, "Invalid second part in date/time string. Expected a number from 0 to 59.")),
            ("2020-01-02 10:30:05,", False,
             (5, 9, "Invalid millisecond part in date/time string. Expected a number from 0 to 999.")),
            ("2020-01-02 x", False, (5, 12, 'End of date/time string or "Hour" expected.')),
            ("2020-01-02 10:30 x", False, (5, 12, 'End of date/time string or ":Seconds" expected.')),
            ("2020-01-02 10:30:05,1234", False,
             (5, 12, 'End of date/time string or ",Milliseconds or .Milliseconds" expected.')),
        ]
        for text, with_consumed, expected in cases:
            for variant in ("A", "W"):
                with self.subTest(text=text, variant=variant):
                    self.assertEqual(self.parse(text, with_consumed, variant), expected)
        # The A text is converted first: the consumed count is in characters.
        self.assertEqual(self.parse("2020-01-02 \u00e4", True, "A"), ((2020, 1, 0, 2, 0, 0, 0, 0), 3, 11))

    def test_format_modes(self):
        time = SystemTime(2020, 1, 4, 2, 3, 4, 5, 0)
        cases = [
            (0x21000, "2020-01-02 03:04:05"),
            (0x13000, '"2020/01/02 03:04:05"'),
            (0x20000, "2020-01-02 03:04:05.000"),
            (0x10000, "2020/01/02 03:04:05,000"),
            (0x22001, "'2020-01-02'"),
            (0x20002 | 0x200, "03:04"),
            (0x10800, "2020/01/02 03:04:05"),
            (0x3, ""),
            (0x0, "01/02/20 03:04:05"),
            (0x1, "01/02/20"),
            (0x2 | 0x200, "03:04"),
            (0x1 | 0x400, "Thu"),
            (0x1 | 0x100, "Thursday,  2 January 2020"),
            (0x20003, (5, 2, "Invalid value of TZantorDateTimeStrMode & dtsmModeMask")),
            (0x30000, (5, 2, "Invalid value of TZantorDateTimeStrMode & dtsmFormatMask")),
            (0x1FF0000, (5, 2, "Invalid value of TZantorDateTimeStrMode & dtsmFormatMask")),
        ]
        for mode, expected in cases:
            for variant in ("A", "W"):
                with self.subTest(mode=hex(mode), variant=variant):
                    self.assertEqual(self.format(time, mode, variant=variant), expected)
        zero = SystemTime(2020, 1, 4, 2, 3, 4, 0, 0)
        self.assertEqual(self.format(zero, 0x21000), "2020-01-02 03:04")
        self.assertEqual(self.format(SystemTime(2020, 1, 4, 2, 3, 4, 5, 250), 0x21000), "2020-01-02 03:04:05.250")

    def test_format_buffer_too_small(self):
        time = SystemTime(2020, 1, 4, 2, 3, 4, 5, 0)
        cases = [
            (0x20000, 23, 0x8007007A, "] in Zantor::CheckedStringCchPrintfEx"),
            (0x20000, 10, 0x8007007A, "] in Zantor::CheckedStringCchPrintfEx"),
            (0x20000, 11, 0x8007007A, "] in Zantor::CheckedStringCchCopyEx"),
            (0x22000, 1, 0x8007007A, "] in Zantor::CheckedStringCchCopyEx"),
            (0x20000, 0, 0x80070057, "] in Zantor::CheckedStringCchPrintfEx"),
            (0x0, 0, 122, "] in TZantorDateTime::SystemTimeToStr::GetDateFormat"),
            (0x2, 0, 122, "] in TZantorDateTime::SystemTimeToStr::GetTimeFormat"),
            (0x0, 4, 122, "] in TZantorDateTime::SystemTimeToStr::GetDateFormat"),
        ]
        for mode, size, code, context in cases:
            for variant in ("A", "W"):
                with self.subTest(mode=hex(mode), size=size, variant=variant):
                    error_class, error_code, message = self.format(time, mode, size, variant)
                    self.assertEqual((error_class, error_code & 0xFFFFFFFF), (2, code))
                    self.assertTrue(message.endswith(context), message)
        self.assertEqual(self.format(time, 0x20000, 24), "2020-01-02 03:04:05.000")
        # The locale format's mode 3 writes nothing even without room.
        self.assertEqual(self.format(time, 0x3, 0), "")
        written = i32(-7)
        self.assertFalse(self.lib.PlxZantorDateTime_SystemTimeToStrA(None, 0, ctypes.byref(written), None, 0x20000))
        self.assertEqual(self.error(), (1, 0, "Parameter SystemTime invalid in function "
                                              "PlxZantorDateTime_SystemTimeToStrA"))

    def test_bias_texts_both_ways(self):
        for bias, text in ((0, "+00:00"), (60, "-01:00"), (-570, "+09:30"), (-330, "+05:30"), (840, "-14:00")):
            with self.subTest(bias=bias):
                for variant in ("A", "W"):
                    written = i32(-7)
                    if variant == "A":
                        buffer = ctypes.create_string_buffer(16)
                        self.assertTrue(self.lib.PlxZantorDateTime_BiasToStrA(buffer, 16, ctypes.byref(written),
                                                                              bias, None))
                        self.assertEqual(buffer.raw[:written.value].decode(), text)
                        parsed = i16()
                        self.assertTrue(self.lib.PlxZantorDateTime_StrToBiasA(ctypes.byref(parsed), narrow(text),
                                                                              None))
                    else:
                        buffer = ctypes.create_string_buffer(32)
                        self.assertTrue(self.lib.PlxZantorDateTime_BiasToStrW(buffer, 16, ctypes.byref(written),
                                                                              bias, None))
                        self.assertEqual(buffer.raw[:2 * written.value].decode("utf-16-le"), text)
                        parsed = i16()
                        self.assertTrue(self.lib.PlxZantorDateTime_StrToBiasW(ctypes.byref(parsed), wide(text),
                                                                              None))
                    self.assertEqual(parsed.value, bias)
        written = i32(-7)
        buffer = ctypes.create_string_buffer(32)
        # The prefix, and only the low 16 bits of the bias.
        self.assertTrue(self.lib.PlxZantorDateTime_BiasToStrW(buffer, 16, ctypes.byref(written), 0x10000 + 60,
                                                              wide("UTC")))
        self.assertEqual(buffer.raw[:2 * written.value].decode("utf-16-le"), "UTC-01:00")
        self.assertTrue(self.lib.PlxZantorDateTime_BiasToStrA(buffer, 10, ctypes.byref(written), 60, b"UTC"))
        self.assertEqual(buffer.raw[:written.value], b"UTC-01:00")
        self.assertFalse(self.lib.PlxZantorDateTime_BiasToStrA(buffer, 9, ctypes.byref(written), 60, b"UTC"))
        self.assertEqual(written.value, 0)
        error_class, code, message = self.error()
        self.assertEqual((error_class, code & 0xFFFFFFFF), (2, 0x8007007A))
        self.assertTrue(message.endswith("] in Zantor::BiasToStr"), message)

    def test_bias_from_text(self):
        cases = [
            ("utc -01:00", False, (60, None)), ("GmT+5:30", False, (-330, None)), ("  UTC  - 2:00  ", False, (120, None)),
            ("01:00", False, (-60, None)), ("+05:30 rest", True, (-330, 6)), ("-00:00", False, (0, None)),
            ("+15:00", False, (5, 6, "Invalid hour part in date/time string. Expected a number from 0 to 14.")),
            ("+05:60", False, (5, 7, "Invalid minute part in date/time string. Expected a number from 0 to 59.")),
            ("+05", False, (5, 10, "':' expected.")),
            ("+05:30 x", False, (5, 12, "End of date/time string expected.")),
            ("CET+01:00", False, (5, 6, "Invalid hour part in date/time string. Expected a number from 0 to 14.")),
        ]
        for text, with_consumed, expected in cases:
            for variant in ("A", "W"):
                with self.subTest(text=text, variant=variant):
                    bias, consumed = i16(7), i32(-7)
                    function = self.lib.PlxZantorDateTime_StrToBiasA if variant == "A" else \
                        self.lib.PlxZantorDateTime_StrToBiasW
                    ok = function(ctypes.byref(bias), (narrow if variant == "A" else wide)(text),
                                  ctypes.byref(consumed) if with_consumed else None)
                    if ok:
                        self.assertEqual((bias.value, consumed.value if with_consumed else None), expected)
                    else:
                        self.assertEqual(self.error(), expected)

    def test_easter_sunday(self):
        for year, expected in ((2024, (3, 31)), (2019, (4, 21)), (1981, (4, 19)), (1954, (4, 18)), (2000, (4, 23)),
                               (2025, (4, 20)), (2008, (3, 23))):
            with self.subTest(year=year):
                month, day = i32(), i32()
                self.assertTrue(self.lib.PlxZantorDateTime_EasterSunday(year, ctypes.byref(month), ctypes.byref(day)))
                self.assertEqual((month.value, day.value), expected)
                self.assertTrue(self.no_error())

    def offset(self, year, month, day, days):
        out = [i32(), i32(), i32()]
        result = b(False)
        self.assertTrue(self.lib.PlxZantorDateTime_DateFromDateOffset(year, month, day, days,
                                                                      *map(ctypes.byref, out), ctypes.byref(result)))
        self.assertTrue(result.value)
        return tuple(value.value for value in out)

    def test_date_plus_days(self):
        cases = [
            ((2020, 2, 28), 1, (2020, 2, 29)), ((2021, 1, 1), -1, (2020, 12, 31)), ((2020, 3, 31), 31, (2020, 5, 1)),
            ((2020, 5, 10), 0, (2020, 5, 10)), ((2020, 2, 40), 0, (2020, 2, 40)), ((2020, 1, 31), 29, (2020, 2, 29)),
            ((1900, 2, 28), 1, (1900, 3, 1)), ((2000, 2, 28), 1, (2000, 2, 29)),
        ]
        for start, days, expected in cases:
            with self.subTest(start=start, days=days):
                self.assertEqual(self.offset(*start, days), expected)
        # Whole centuries and the extremes of an int32 agree with the proleptic calendar.
        for days in (146097, -146097, 3652425, 2**31 - 1, -(2**31)):
            with self.subTest(days=days):
                year, month, day = self.offset(2000, 2, 29, days)
                ordinal = datetime.date(2000, 2, 29).toordinal() + days
                if 1 <= ordinal <= datetime.date.max.toordinal():
                    self.assertEqual(datetime.date(year, month, day).toordinal(), ordinal)
                else:
                    # Outside Python's years: count 400-year cycles of 146097 days.
                    cycles, rest = divmod(ordinal - 1, 146097)
                    base = datetime.date.fromordinal(rest + 1)
                    self.assertEqual((year, month, day), (base.year + 400 * cycles, base.month, base.day))

    def test_weekday_rules(self):
        in_month = [
            ((2024, 3, 4, 0), (True, 31)), ((2021, 2, 4, 1), (True, 22)), ((2024, 3, 0, 0), (True, 3)),
            ((2024, 2, 4, 4), (True, 29)), ((2024, 3, 3, 0), (True, 24)), ((2024, 3, 0, 7), (True, 3)),
            ((2024, 3, 0, 0x100), (True, 3)), ((2024, 3, 0, 13), (True, 2)), ((2024, 3, 5, 0), (False, -1)),
            ((2024, 3, 100, 0), (False, -1)),
        ]
        for (year, month, n, weekday), expected in in_month:
            with self.subTest(year=year, month=month, n=n, weekday=weekday):
                day, result = i32(-1), b(True)
                self.assertTrue(self.lib.PlxZantorDateTime_WeekdayNInMonth(year, month, n, weekday,
                                                                           ctypes.byref(day), ctypes.byref(result)))
                self.assertEqual((result.value, day.value), expected)
                self.assertTrue(self.no_error())
        around = [
            ((2024, 1, 1, 1, 1, 0), (True, (2024, 1, 8))), ((2024, 1, 1, -1, 1, 0), (True, (2023, 12, 25))),
            ((2024, 1, 1, 2, 3, 0), (True, (2024, 1, 10))), ((2024, 1, 1, -2, 0, 0), (True, (2023, 12, 24))),
            ((2024, 1, 1, 1, 1, 2), (True, (2024, 1, 10))), ((2024, 1, 1, 0, 1, 0), (False, (0, 0, 0))),
        ]
        for (year, month, day, n, weekday, extra), expected in around:
            with self.subTest(date=(year, month, day), n=n, weekday=weekday, extra=extra):
                out = [i32(), i32(), i32()]
                result = b(True)
                self.assertTrue(self.lib.PlxZantorDateTime_WeekdayNBeforeAfterDate(
                    year, month, day, n, weekday, extra, *map(ctypes.byref, out), ctypes.byref(result)))
                self.assertEqual((result.value, tuple(value.value for value in out)), expected)
        day, result = i32(), b()
        for arguments in ((2023, 13, 0, 0), (1600, 1, 0, 0), (67137, 1, 0, 0)):
            with self.subTest(invalid=arguments):
                self.assertFalse(self.lib.PlxZantorDateTime_WeekdayNInMonth(*arguments, ctypes.byref(day),
                                                                            ctypes.byref(result)))
                error_class, code, message = self.error()
                self.assertEqual((error_class, code), (2, 87))
                self.assertTrue(message.endswith("] in Zantor::SystemTimeToFileTime"), message)


def print_machine_zone_biases(arguments):
    lib = load()
    for mode, time in zip(arguments[0::2], arguments[1::2]):
        value = i16()
        if lib.PlxZantorDateTime_CalcTzBias(ctypes.byref(value), int(mode), int(time), None):
            print(value.value)
        else:
            info = ErrorInfo()
            lib.PlxDBIGetLastError(ctypes.byref(info))
            print("error %d" % info.error_code)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--machine-zone":
        print_machine_zone_biases(sys.argv[2:])
    else:
        # The locale format in the C locale: "%m/%d/%y" and "%H:%M:%S".
        os.environ["LC_ALL"] = "C"
        unittest.main()
