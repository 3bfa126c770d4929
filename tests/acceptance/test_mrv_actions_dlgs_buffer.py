"""The message buffer exports of libMrvActionsDlgs.so through ctypes, against
the byte layout of one recording-product action:

  int32 version 2, int32 action code, a flag byte and, when set, the comment
  as a wide text; then per parameter a flag byte and, when set, the value.
  Wide text: int32 count of UTF-16 units with the terminating zero (0 for a
  null text), then the units. String: int32 count of bytes with the zero, the
  bytes. GUID: uint32, uint16, uint16, 8 bytes. Compound values: media channel
  int64 id, int32 number, wide name; resource GUID, wide name; event type int64
  id, wide name.

The expected bytes come from mrv_binary.py, the independent writer of the
recording product's binary form, and from the literal bytes below.
"""

import ctypes
import os
import struct
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_actions_dlgs import (BUFFER_EXPORTS, CONVERSION_EXPORTS, LIBRARY, NO_ACTION_CODE,  # noqa: E402
                              DateTime, Guid, boolean, date_time, double, guid, i32, i64, load, ptr, utf16,
                              utf16_at)
from mrv_binary import EVERY_TYPE, GUID, TEMPLATE, all_types, channel, string, wide  # noqa: E402
from test_mrv_actions import Library as MrvActions  # noqa: E402  (the stand-in of the action library)

DOOR_GUID = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"


class Buffers:
    """Buffers made through the library, destroyed at the end of a test."""

    def __init__(self, lib):
        self.lib = lib
        self.made = []

    def write(self):
        handle = self.lib.MrvActDlgs_CreateWriteBuffer()
        assert handle
        self.made.append(handle)
        return handle

    def read(self, data):
        handle = self.lib.MrvActDlgs_CreateReadBuffer(data, len(data))
        assert handle
        self.made.append(handle)
        return handle

    def destroy_all(self):
        for handle in self.made:
            self.lib.MrvActDlgs_DestroyBuffer(handle)

    def bytes_of(self, handle):
        data, size = ptr(1), i32(-1)
        assert self.lib.MrvActDlgs_GetWriteBuffer(handle, ctypes.byref(data), ctypes.byref(size))
        if size.value == 0:
            assert data.value is None, "an empty buffer gives no address"
            return b""
        return ctypes.string_at(data.value, size.value)

    def valid(self, handle):
        flag = boolean(True)
        assert self.lib.MrvActDlgs_IsValidBuffer(handle, ctypes.byref(flag))
        return flag.value


class BufferCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def setUp(self):
        self.buffers = Buffers(self.lib)
        self.addCleanup(self.buffers.destroy_all)

    def header(self, handle):
        code, present, comment = i32(0), boolean(True), ptr(1)
        self.assertTrue(self.lib.MrvActDlgs_ReadActionInfo(handle, ctypes.byref(code), ctypes.byref(present),
                                                           ctypes.byref(comment)))
        text = utf16_at(comment.value) if comment.value else None
        return code.value, present.value, text


# One value of each kind: (write, read) through the library and its bytes
# after the flag byte. read(lib, handle) gives (result, present, value).
def text_value(address):
    return utf16_at(address) if address else None


def read_plain(name, kind, convert=lambda v: v.value):
    def read(lib, handle):
        present, value = boolean(False), kind()
        ok = getattr(lib, name)(handle, ctypes.byref(present), ctypes.byref(value))
        return ok, present.value, convert(value)
    return read


def read_text(name, decode):
    def read(lib, handle):
        present, value = boolean(False), ptr(0)
        ok = getattr(lib, name)(handle, ctypes.byref(present), ctypes.byref(value))
        return ok, present.value, decode(value.value)
    return read


def read_compound(name, *kinds):
    def read(lib, handle):
        present = boolean(False)
        outputs = [kind() for kind in kinds] + [ptr(0)]
        ok = getattr(lib, name)(handle, ctypes.byref(present), *[ctypes.byref(o) for o in outputs])
        values = [o.value if hasattr(o, "value") else guid_text(o) for o in outputs[:-1]]
        return ok, present.value, tuple(values) + (text_value(outputs[-1].value),)
    return read


def guid_text(value):
    tail = bytes(value.Data4).hex()
    return "%08x-%04x-%04x-%s-%s" % (value.Data1, value.Data2, value.Data3, tail[:4], tail[4:])


def record_bytes(value):
    return struct.pack("<IHh", value.UTCLow, value.UTCHigh, value.Bias)


KEEP = []  # texts handed to the library for the duration of the run


def keep(value):
    KEEP.append(value)
    return value


KINDS = [
    ("Int32", lambda lib, h: lib.MrvActDlgs_WriteInt32(h, True, -2),
     read_plain("MrvActDlgs_ReadInt32", i32), struct.pack("<i", -2), -2),
    ("Int64", lambda lib, h: lib.MrvActDlgs_WriteInt64(h, True, ctypes.byref(i64(-9000000000))),
     read_plain("MrvActDlgs_ReadInt64", i64), struct.pack("<q", -9000000000), -9000000000),
    ("Double", lambda lib, h: lib.MrvActDlgs_WriteDouble(h, True, ctypes.byref(double(0.1))),
     read_plain("MrvActDlgs_ReadDouble", double), struct.pack("<d", 0.1), 0.1),
    ("TZantorDateTime",
     lambda lib, h: lib.MrvActDlgs_WriteTZantorDateTime(h, True, ctypes.byref(date_time(bytes.fromhex(
         "a087df8af80b5a00")))),
     read_plain("MrvActDlgs_ReadTZantorDateTime", DateTime, record_bytes), bytes.fromhex("a087df8af80b5a00"),
     bytes.fromhex("a087df8af80b5a00")),
    ("GUID", lambda lib, h: lib.MrvActDlgs_WriteGUID(h, True, ctypes.byref(guid(DOOR_GUID))),
     read_plain("MrvActDlgs_ReadGUID", Guid, guid_text), GUID, DOOR_GUID.strip("{}").lower()),
    ("String", lambda lib, h: lib.MrvActDlgs_WriteString(h, True, "\u00c4b".encode("utf-8")),
     read_text("MrvActDlgs_ReadString", lambda a: ctypes.string_at(a).decode("utf-8")), string("\u00c4b"),
     "\u00c4b"),
    ("WideString", lambda lib, h: lib.MrvActDlgs_WriteWideString(h, True, keep(utf16("\u00c4 \U0001F600"))),
     read_text("MrvActDlgs_ReadWideString", utf16_at), wide("\u00c4 \U0001F600"), "\u00c4 \U0001F600"),
    ("Bool", lambda lib, h: lib.MrvActDlgs_WriteBool(h, True, True),
     read_plain("MrvActDlgs_ReadBool", boolean), b"\1", True),
    ("TMediaChannelID",
     lambda lib, h: lib.MrvActDlgs_WriteTMediaChannelID(h, True, ctypes.byref(i64(77)), 4, keep(utf16("Cam"))),
     read_compound("MrvActDlgs_ReadTMediaChannelID", i64, i32), channel(4, 77, "Cam"), (77, 4, "Cam")),
    ("TResourceID",
     lambda lib, h: lib.MrvActDlgs_WriteTResourceID(h, True, ctypes.byref(guid(DOOR_GUID)), keep(utf16("Gate"))),
     read_compound("MrvActDlgs_ReadTResourceID", Guid), GUID + wide("Gate"), (DOOR_GUID.strip("{}").lower(), "Gate")),
    ("TEventTypeID",
     lambda lib, h: lib.MrvActDlgs_WriteTEventTypeID(h, True, ctypes.byref(i64(42)), keep(utf16("Door"))),
     read_compound("MrvActDlgs_ReadTEventTypeID", i64), struct.pack("<q", 42) + wide("Door"), (42, "Door")),
]


def utf16_text(address):
    """The zero-terminated UTF-16 text at the address."""
    end = address
    while ctypes.c_uint16.from_address(end).value:
        end += 2
    return ctypes.string_at(address, end - address).decode("utf-16-le")


class Exports(unittest.TestCase):
    def test_the_library_exports_exactly_the_buffer_and_conversion_calls_and_its_string_table(self):
        done = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True, check=True)
        names = sorted(line.split()[-1] for line in done.stdout.splitlines() if line.strip())
        calls = [name for name, _, _ in BUFFER_EXPORTS + CONVERSION_EXPORTS]
        self.assertEqual(len(calls), 35)
        self.assertEqual(names, sorted(calls + ["halcyra_string_table", "halcyra_string_table_count"]))

    def test_the_string_table_holds_the_catalogue_texts_sorted_by_id(self):
        library = ctypes.CDLL(LIBRARY)
        count = ctypes.c_uint32.in_dll(library, "halcyra_string_table_count").value
        entries = ctypes.addressof(ctypes.c_char.in_dll(library, "halcyra_string_table"))
        table = {}
        for i in range(count):
            ident, text = struct.unpack_from("<I4xQ", ctypes.string_at(entries + 16 * i, 16))
            table[ident] = utf16_text(text)
        self.assertEqual(list(table), sorted(table))
        self.assertEqual(table[50002], "comment")
        self.assertEqual(table[50003], "yes")
        self.assertEqual(table[51520], "System started")
        self.assertNotIn(51499, table)


class Header(BufferCase):
    def test_a_fresh_write_buffer_holds_nothing(self):
        self.assertEqual(self.buffers.bytes_of(self.buffers.write()), b"")

    def test_a_header_without_a_comment_takes_nine_bytes(self):
        for with_comment, comment in ((False, "x"), (True, ""), (True, None)):
            with self.subTest(with_comment=with_comment, comment=comment):
                handle = self.buffers.write()
                text = utf16(comment)
                self.assertTrue(self.lib.MrvActDlgs_WriteActionInfo(handle, 25, with_comment, text))
                data = self.buffers.bytes_of(handle)
                self.assertEqual(data, bytes.fromhex("02000000 19000000 00"))
                self.assertEqual(self.header(self.buffers.read(data)), (25, False, None))

    def test_a_comment_is_stored_as_a_wide_text_and_read_in_place(self):
        handle = self.buffers.write()
        self.assertTrue(self.lib.MrvActDlgs_WriteActionInfo(handle, 25, True, utf16("ab")))
        data = self.buffers.bytes_of(handle)
        self.assertEqual(data, bytes.fromhex("02000000 19000000 01 03000000 610062000000"))
        self.assertEqual(len(data), 19)
        # Read back from the same buffer: the comment points into its bytes.
        code, present, comment = i32(0), boolean(False), ptr(0)
        self.assertTrue(self.lib.MrvActDlgs_ReadActionInfo(handle, ctypes.byref(code), ctypes.byref(present),
                                                           ctypes.byref(comment)))
        address, size = ptr(0), i32(0)
        self.lib.MrvActDlgs_GetWriteBuffer(handle, ctypes.byref(address), ctypes.byref(size))
        self.assertEqual((code.value, present.value, utf16_at(comment.value)), (25, True, "ab"))
        self.assertEqual(comment.value, address.value + 13)
        self.assertTrue(self.buffers.valid(handle))

    def test_a_header_of_another_version_gives_no_code_and_spoils_the_buffer(self):
        handle = self.buffers.read(bytes.fromhex("01000000 19000000 00 01 05000000"))
        self.assertEqual(self.header(handle), (NO_ACTION_CODE, False, None))
        self.assertFalse(self.buffers.valid(handle))
        present, value = boolean(True), i32(-1)
        self.assertFalse(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertEqual((present.value, value.value), (False, -1))

    def test_a_header_cut_short_gives_no_code(self):
        whole = bytes.fromhex("02000000 19000000 01 03000000 610062000000")
        for cut in (0, 3, 7, 8, 9, 12, 16, 18):
            with self.subTest(cut=cut):
                handle = self.buffers.read(whole[:cut])
                self.assertEqual(self.header(handle), (NO_ACTION_CODE, False, None))
                self.assertFalse(self.buffers.valid(handle))

    def test_a_comment_without_its_terminating_zero_gives_no_code(self):
        handle = self.buffers.read(bytes.fromhex("02000000 19000000 01 02000000 61006200"))
        self.assertEqual(self.header(handle), (NO_ACTION_CODE, False, None))
        self.assertFalse(self.buffers.valid(handle))


class Values(BufferCase):
    def test_each_kind_is_written_as_its_bytes_and_read_back(self):
        for name, write, read, stored, value in KINDS:
            with self.subTest(kind=name):
                handle = self.buffers.write()
                self.assertTrue(write(self.lib, handle))
                data = self.buffers.bytes_of(handle)
                self.assertEqual(data, b"\1" + stored)
                again = self.buffers.read(data)
                ok, present, got = read(self.lib, again)
                self.assertEqual((ok, present), (True, True))
                self.assertEqual(got, value)
                # Nothing is left over.
                self.assertFalse(self.lib.MrvActDlgs_ReadBool(again, None, None))

    def test_each_kind_cut_anywhere_reads_as_absent_and_spoils_the_buffer(self):
        for name, write, read, stored, value in KINDS:
            whole = b"\1" + stored
            for cut in range(len(whole)):
                with self.subTest(kind=name, cut=cut):
                    handle = self.lib.MrvActDlgs_CreateReadBuffer(whole, cut)
                    self.buffers.made.append(handle)
                    ok, present, _ = read(self.lib, handle)
                    self.assertEqual((ok, present), (False, False))
                    self.assertFalse(self.buffers.valid(handle))

    def test_a_null_wide_text_is_stored_with_count_zero_and_reads_as_an_empty_text(self):
        handle = self.buffers.write()
        self.assertTrue(self.lib.MrvActDlgs_WriteWideString(handle, True, None))
        self.assertTrue(self.lib.MrvActDlgs_WriteString(handle, True, None))
        self.assertTrue(self.lib.MrvActDlgs_WriteTEventTypeID(handle, True, ctypes.byref(i64(1)), None))
        self.assertEqual(self.buffers.bytes_of(handle),
                         bytes.fromhex("01 00000000 01 00000000 01 0100000000000000 00000000"))
        for reader in ("MrvActDlgs_ReadWideString", "MrvActDlgs_ReadString"):
            present, text = boolean(False), ptr(0)
            self.assertTrue(getattr(self.lib, reader)(handle, ctypes.byref(present), ctypes.byref(text)))
            self.assertTrue(present.value)
            self.assertTrue(text.value, "an empty text, not null")
            self.assertEqual(ctypes.string_at(text.value, 1), b"\0")
        ok, present, got = read_compound("MrvActDlgs_ReadTEventTypeID", i64)(self.lib, handle)
        self.assertEqual((ok, present, got), (True, True, (1, "")))

    def test_an_empty_wide_text_is_stored_with_its_zero(self):
        handle = self.buffers.write()
        self.assertTrue(self.lib.MrvActDlgs_WriteWideString(handle, True, utf16("")))
        self.assertEqual(self.buffers.bytes_of(handle), bytes.fromhex("01 01000000 0000"))

    def test_absent_values_take_one_byte_and_leave_the_outputs(self):
        handle = self.buffers.write()
        writes = [
            self.lib.MrvActDlgs_WriteInt32(handle, False, 5),
            self.lib.MrvActDlgs_WriteInt64(handle, False, ctypes.byref(i64(5))),
            self.lib.MrvActDlgs_WriteDouble(handle, False, ctypes.byref(double(5))),
            self.lib.MrvActDlgs_WriteTZantorDateTime(handle, False, ctypes.byref(DateTime(1, 2, 3))),
            self.lib.MrvActDlgs_WriteGUID(handle, False, ctypes.byref(guid(DOOR_GUID))),
            self.lib.MrvActDlgs_WriteString(handle, False, b"x"),
            self.lib.MrvActDlgs_WriteWideString(handle, False, utf16("x")),
            self.lib.MrvActDlgs_WriteBool(handle, False, True),
            self.lib.MrvActDlgs_WriteTMediaChannelID(handle, False, ctypes.byref(i64(5)), 5, utf16("x")),
            self.lib.MrvActDlgs_WriteTResourceID(handle, False, ctypes.byref(guid(DOOR_GUID)), utf16("x")),
            self.lib.MrvActDlgs_WriteTEventTypeID(handle, False, ctypes.byref(i64(5)), utf16("x")),
            # Absent values need no input.
            self.lib.MrvActDlgs_WriteInt64(handle, False, None),
        ]
        self.assertEqual(writes, [True] * 12)
        self.assertEqual(self.buffers.bytes_of(handle), bytes(12))
        sentinel_text = ctypes.create_string_buffer(b"s\0\0\0")
        marker = ctypes.addressof(sentinel_text)

        def absent(name, *outputs):
            present = boolean(True)
            ok = getattr(self.lib, name)(handle, ctypes.byref(present), *[ctypes.byref(o) for o in outputs])
            self.assertEqual((ok, present.value), (True, False), name)

        number, wide_number, real, flag = i32(-7), i64(-7), double(-7.5), boolean(True)
        stamp, gate = DateTime(9, 9, 9), guid(DOOR_GUID)
        texts = [ptr(marker) for _ in range(3)]
        absent("MrvActDlgs_ReadInt32", number)
        absent("MrvActDlgs_ReadInt64", wide_number)
        absent("MrvActDlgs_ReadDouble", real)
        absent("MrvActDlgs_ReadTZantorDateTime", stamp)
        absent("MrvActDlgs_ReadGUID", gate)
        plain_text, wide_text = ptr(marker), ptr(marker)
        absent("MrvActDlgs_ReadString", plain_text)
        absent("MrvActDlgs_ReadWideString", wide_text)
        absent("MrvActDlgs_ReadBool", flag)
        absent("MrvActDlgs_ReadTMediaChannelID", wide_number, number, texts[0])
        absent("MrvActDlgs_ReadTResourceID", gate, texts[1])
        absent("MrvActDlgs_ReadTEventTypeID", wide_number, texts[2])
        self.assertEqual((number.value, wide_number.value, real.value, flag.value), (-7, -7, -7.5, True))
        self.assertEqual(record_bytes(stamp), record_bytes(DateTime(9, 9, 9)))
        self.assertEqual(guid_text(gate), DOOR_GUID.strip("{}").lower())
        self.assertEqual([t.value for t in texts], [marker] * 3)
        # String and WideString point to the empty text when the value is absent.
        for text in (plain_text, wide_text):
            self.assertNotEqual(text.value, marker)
            self.assertEqual(ctypes.string_at(text.value, 1), b"\0")
        self.assertTrue(self.buffers.valid(handle))

    def test_any_flag_byte_other_than_zero_means_present(self):
        for flag in (1, 2, 0x80, 0xFF):
            with self.subTest(flag=flag):
                handle = self.buffers.read(bytes([flag]) + struct.pack("<i", 9) + bytes([flag, flag]))
                present, value, truth = boolean(False), i32(0), boolean(False)
                self.assertTrue(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
                self.assertEqual((present.value, value.value), (True, 9))
                self.assertTrue(self.lib.MrvActDlgs_ReadBool(handle, ctypes.byref(present), ctypes.byref(truth)))
                self.assertEqual((present.value, truth.value), (True, True))

    def test_a_bool_is_written_as_zero_or_one(self):
        handle = self.buffers.write()
        self.lib.MrvActDlgs_WriteBool(handle, True, False)
        self.lib.MrvActDlgs_WriteBool(handle, True, True)
        self.assertEqual(self.buffers.bytes_of(handle), bytes.fromhex("0100 0101"))

    def test_a_present_value_without_its_input_is_refused_and_writes_nothing(self):
        handle = self.buffers.write()
        self.assertFalse(self.lib.MrvActDlgs_WriteInt64(handle, True, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteDouble(handle, True, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteTZantorDateTime(handle, True, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteGUID(handle, True, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteTMediaChannelID(handle, True, None, 1, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteTResourceID(handle, True, None, None))
        self.assertFalse(self.lib.MrvActDlgs_WriteTEventTypeID(handle, True, None, None))
        self.assertEqual(self.buffers.bytes_of(handle), b"")
        self.assertTrue(self.buffers.valid(handle))

    def test_reads_and_writes_share_one_buffer(self):
        handle = self.buffers.write()
        self.lib.MrvActDlgs_WriteInt32(handle, True, 5)
        present, value = boolean(False), i32(0)
        self.assertTrue(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertEqual(value.value, 5)
        self.lib.MrvActDlgs_WriteInt32(handle, True, 6)
        self.assertTrue(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertEqual(value.value, 6)
        # Read past the end: the flag stays cleared, and writes report it.
        self.assertFalse(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertFalse(self.lib.MrvActDlgs_WriteInt32(handle, True, 7))
        self.assertEqual(len(self.buffers.bytes_of(handle)), 15, "the write appended all the same")
        self.assertFalse(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))

    def test_a_read_buffer_holds_a_copy(self):
        source = ctypes.create_string_buffer(b"\1\5\0\0\0", 5)
        handle = self.lib.MrvActDlgs_CreateReadBuffer(source, 5)
        self.buffers.made.append(handle)
        source[1] = b"\x09"
        present, value = boolean(False), i32(0)
        self.assertTrue(self.lib.MrvActDlgs_ReadInt32(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertEqual(value.value, 5)

    def test_create_read_buffer_refuses_what_it_cannot_copy(self):
        self.assertIsNone(self.lib.MrvActDlgs_CreateReadBuffer(b"x", -1))
        self.assertIsNone(self.lib.MrvActDlgs_CreateReadBuffer(None, 4))
        empty = self.lib.MrvActDlgs_CreateReadBuffer(None, 0)
        self.buffers.made.append(empty)
        self.assertTrue(empty)
        self.assertTrue(self.buffers.valid(empty))
        self.assertFalse(self.lib.MrvActDlgs_ReadBool(empty, None, None))


class Failures(BufferCase):
    def test_a_read_past_the_end_consumes_nothing_and_stays_failed(self):
        handle = self.buffers.read(b"\1" + bytes(7))
        present, value, truth = boolean(True), i64(-1), boolean(False)
        self.assertFalse(self.lib.MrvActDlgs_ReadInt64(handle, ctypes.byref(present), ctypes.byref(value)))
        self.assertEqual((present.value, value.value), (False, -1))
        self.assertFalse(self.buffers.valid(handle))
        # Seven bytes remain, but nothing reads any more.
        present.value = True
        self.assertFalse(self.lib.MrvActDlgs_ReadBool(handle, ctypes.byref(present), ctypes.byref(truth)))
        self.assertEqual((present.value, truth.value), (False, False))

    def test_text_counts_beyond_the_bytes_fail_without_a_crash(self):
        cases = {
            "wide count 0x7FFFFFFF": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<i", 0x7FFFFFFF) + bytes(8)),
            "wide count 0x40000000": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<i", 0x40000000) + bytes(8)),
            "wide count -1": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<i", -1) + bytes(8)),
            # Doubled in 32 bits these would be 2 and 0 bytes.
            "wide count 0x80000001": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<I", 0x80000001) + bytes(8)),
            "wide count 0x80000000": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<I", 0x80000000) + bytes(8)),
            "wide count one unit too many": ("MrvActDlgs_ReadWideString", b"\1" + struct.pack("<i", 3) + bytes(4)),
            "wide text without its zero": ("MrvActDlgs_ReadWideString",
                                           b"\1" + struct.pack("<i", 2) + "ab".encode("utf-16-le")),
            "wide text ending in half a zero": ("MrvActDlgs_ReadWideString",
                                                b"\1" + struct.pack("<i", 2) + b"a\0\0\1"),
            "string count 0x7FFFFFFF": ("MrvActDlgs_ReadString", b"\1" + struct.pack("<i", 0x7FFFFFFF) + bytes(8)),
            "string count -2": ("MrvActDlgs_ReadString", b"\1" + struct.pack("<i", -2) + bytes(8)),
            "string without its zero": ("MrvActDlgs_ReadString", b"\1" + struct.pack("<i", 2) + b"ab"),
        }
        for name, (reader, data) in cases.items():
            with self.subTest(name):
                handle = self.buffers.read(data)
                present, text = boolean(True), ptr(0)
                self.assertFalse(getattr(self.lib, reader)(handle, ctypes.byref(present), ctypes.byref(text)))
                self.assertFalse(present.value)
                self.assertTrue(text.value, "the empty text")
                self.assertEqual(ctypes.string_at(text.value, 1), b"\0")
                self.assertFalse(self.buffers.valid(handle))

    def test_a_compound_value_with_a_bad_name_keeps_its_numbers(self):
        data = b"\1" + struct.pack("<qi", 77, 4) + struct.pack("<i", 2) + "ab".encode("utf-16-le")
        handle = self.buffers.read(data)
        present, number_id, number, name = boolean(True), i64(-1), i32(-1), ptr(0)
        self.assertFalse(self.lib.MrvActDlgs_ReadTMediaChannelID(handle, ctypes.byref(present), ctypes.byref(number_id),
                                                                 ctypes.byref(number), ctypes.byref(name)))
        self.assertEqual((present.value, number_id.value, number.value), (False, -1, -1))
        self.assertEqual(utf16_at(name.value), "", "the name was reached: the empty text")

    def test_destroyed_and_unknown_handles_are_refused(self):
        self.assertTrue(self.lib.MrvActDlgs_DestroyBuffer(None))
        handle = self.lib.MrvActDlgs_CreateWriteBuffer()
        self.lib.MrvActDlgs_WriteInt32(handle, True, 1)
        self.assertTrue(self.lib.MrvActDlgs_DestroyBuffer(handle))
        self.assertFalse(self.lib.MrvActDlgs_DestroyBuffer(handle))
        stranger = ctypes.create_string_buffer(64)
        for dead in (handle, ctypes.addressof(stranger)):
            with self.subTest(handle="destroyed" if dead == handle else "never made"):
                present, value, valid = boolean(True), i32(-1), boolean(True)
                self.assertFalse(self.lib.MrvActDlgs_ReadInt32(dead, ctypes.byref(present), ctypes.byref(value)))
                self.assertEqual((present.value, value.value), (False, -1))
                self.assertFalse(self.lib.MrvActDlgs_WriteInt32(dead, True, 1))
                self.assertFalse(self.lib.MrvActDlgs_IsValidBuffer(dead, ctypes.byref(valid)))
                self.assertFalse(valid.value)
                self.assertFalse(self.lib.MrvActDlgs_GetWriteBuffer(dead, None, None))
                code, comment_present, comment = i32(0), boolean(True), ptr(1)
                self.assertFalse(self.lib.MrvActDlgs_ReadActionInfo(dead, ctypes.byref(code),
                                                                    ctypes.byref(comment_present),
                                                                    ctypes.byref(comment)))
                self.assertEqual((code.value, comment_present.value, comment.value), (NO_ACTION_CODE, False, None))
        self.assertFalse(self.lib.MrvActDlgs_DestroyBuffer(ctypes.addressof(stranger)))
        self.assertEqual(stranger.raw, bytes(64), "a stranger's memory is not touched")


class WithTheActionLibrary(BufferCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.mrv = MrvActions()

    def write_all_types(self, handle, int32=None, channel_value=None, wide_text=None, description="door"):
        """AllTypes (code 900): Int32, Int64, date and time, String, WideString, Bool, GUID, event type,
        media channel, resource, two enumerations, Double, Int16x4, entry list."""
        lib = self.lib
        self.assertTrue(lib.MrvActDlgs_WriteActionInfo(handle, 900, True, keep(utf16(description))))
        lib.MrvActDlgs_WriteInt32(handle, int32 is not None, int32 or 0)
        lib.MrvActDlgs_WriteInt64(handle, False, None)
        lib.MrvActDlgs_WriteTZantorDateTime(handle, False, None)
        lib.MrvActDlgs_WriteString(handle, False, None)
        lib.MrvActDlgs_WriteWideString(handle, wide_text is not None, keep(utf16(wide_text)))
        lib.MrvActDlgs_WriteBool(handle, False, False)
        lib.MrvActDlgs_WriteGUID(handle, False, None)
        lib.MrvActDlgs_WriteTEventTypeID(handle, False, None, None)
        if channel_value is None:
            lib.MrvActDlgs_WriteTMediaChannelID(handle, False, None, 0, None)
        else:
            channel_id, number, name = channel_value
            lib.MrvActDlgs_WriteTMediaChannelID(handle, True, ctypes.byref(i64(channel_id)), number,
                                                keep(utf16(name)))
        lib.MrvActDlgs_WriteTResourceID(handle, False, None, None)
        lib.MrvActDlgs_WriteInt32(handle, False, 0)
        lib.MrvActDlgs_WriteInt32(handle, False, 0)
        lib.MrvActDlgs_WriteDouble(handle, False, None)
        lib.MrvActDlgs_WriteInt64(handle, False, None)
        self.assertTrue(lib.MrvActDlgs_WriteWideString(handle, False, None))

    def test_a_template_written_here_is_one_the_action_library_reads_and_stores_alike(self):
        handle = self.buffers.write()
        self.write_all_types(handle, int32=7, channel_value=(77, 4, "Cam"))
        data = self.buffers.bytes_of(handle)
        self.assertEqual(data, all_types(struct.pack("<i", 7), *[None] * 7, channel(4, 77, "Cam"),
                                         *[None] * 6, description="door"))
        template = self.mrv.lib.MrvAct_CreateFromBinBuffer(data, len(data), TEMPLATE, None)
        self.assertTrue(template)
        try:
            code = i32(0)
            self.assertTrue(self.mrv.lib.MrvMatchAct_GetActionCode(template, ctypes.byref(code)))
            self.assertEqual(code.value, 900)
            self.assertEqual(self.mrv.store(template), data)
        finally:
            self.mrv.lib.MrvAct_CloseHandle(template)

    def test_an_action_the_action_library_stored_reads_here_value_by_value(self):
        handle = self.buffers.read(EVERY_TYPE)
        self.assertEqual(self.header(handle), (900, False, None))
        lib = self.lib
        got = []
        for read in (read_plain("MrvActDlgs_ReadInt32", i32), read_plain("MrvActDlgs_ReadInt64", i64),
                     read_plain("MrvActDlgs_ReadTZantorDateTime", DateTime, record_bytes),
                     read_text("MrvActDlgs_ReadString", lambda a: ctypes.string_at(a).decode("utf-8")),
                     read_text("MrvActDlgs_ReadWideString", utf16_at), read_plain("MrvActDlgs_ReadBool", boolean),
                     read_plain("MrvActDlgs_ReadGUID", Guid, guid_text),
                     read_compound("MrvActDlgs_ReadTEventTypeID", i64),
                     read_compound("MrvActDlgs_ReadTMediaChannelID", i64, i32),
                     read_compound("MrvActDlgs_ReadTResourceID", Guid), read_plain("MrvActDlgs_ReadInt32", i32),
                     read_plain("MrvActDlgs_ReadInt32", i32), read_plain("MrvActDlgs_ReadDouble", double),
                     read_plain("MrvActDlgs_ReadInt64", i64), read_text("MrvActDlgs_ReadWideString", utf16_at)):
            ok, present, value = read(lib, handle)
            self.assertTrue(ok and present)
            got.append(value)
        self.assertEqual(got, [-5, -9000000000, bytes.fromhex("a087df8af80b5a00"), "\u00c4b", "\u00c4 \"x\"", True,
                               DOOR_GUID.strip("{}").lower(), (42, "Door"), (77, 4, "Cam"),
                               (guid_text(Guid.from_buffer_copy(GUID[::-1])), "Gate"), -1, 0, 0.1,
                               0x0004000300020001, "1 2 3 4 5 'a'"])
        self.assertFalse(lib.MrvActDlgs_ReadBool(handle, None, None), "the action ends there")


if __name__ == "__main__":
    unittest.main()
