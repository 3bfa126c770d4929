#!/usr/bin/env python3
"""Result buffers of data transfers, built here from the layout, read by
plxdbi-probe packet FILE TYPE...

The buffer: uint8 answer flag (1 rows follow, 0 the far end's error record),
int32 status, int32 record count, then per record a bookmark (int32 table
count n, three int32 statement words, two int32 -1 words, n x (int64 row
position, int32 qualifier)), field entries (uint16 field index, the value's
bytes) and the uint16 0xFFFF. Values: Bool and UInt8 1 byte, UInt16 and Int16
2, UInt32, Int32 and Float 4, Int64, Double and DateTime 8 (48-bit UTC
milliseconds since 1601, int16 bias), String int32 count + UTF-16 units + a
zero unit, Blob and Int64Vector an 8-byte header (count, absolute position of
the data in the buffer).

The probe prints "status N", per record "record I bookmark HEX" and per field
"field J " with NULL or the value's text; a read error ends the output with
class text, class, code and message, TAB-separated, and exit code 1.
"""

import datetime
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
END = b"\xff\xff"
BUFFER_ERROR = "Zantor::BufferException\t0\t0\tread failed - not enough bytes in buffer"


def bookmark(tables=(), words=(7, 8, 9)):
    head = struct.pack("<6i", len(tables), *words, -1, -1)
    return head + b"".join(struct.pack("<qi", position, qualifier) for position, qualifier in tables)


def entry(index, value):
    return struct.pack("<H", index) + value


def result(status, count, records=b"", flag=1):
    return bytes([flag]) + struct.pack("<ii", status, count) + records


def i32(value):
    return struct.pack("<i", value)


def text(value):
    units = value.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units + b"\0\0"


def date_time(moment, bias):
    ms = int((moment - datetime.datetime(1601, 1, 1)).total_seconds() * 1000)
    return struct.pack("<IHh", ms & 0xFFFFFFFF, ms >> 32, bias)


def header(count, position):
    return struct.pack("<II", count, position)


class PacketTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_probe(self, data, *types):
        path = os.path.join(self.dir, "result")
        with open(path, "wb") as f:
            f.write(data)
        process = subprocess.Popen([PROBE, "packet", path, *[str(t) for t in types]], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        out, err = process.communicate(timeout=120)
        return process.returncode, out.decode(), err.decode()

    def packet(self, data, *types, code=0):
        returncode, out, err = self.run_probe(data, *types)
        self.assertEqual(returncode, code, out + err)
        return out.splitlines()

    def test_end_of_data_without_records(self):
        self.assertEqual(self.packet(result(2, 0), "Int32"), ["status 2"])

    def test_entries_name_their_fields_and_the_others_are_null(self):
        mark = bookmark([(5, 1)])
        row = (entry(3, text("Größe")) + entry(0, i32(-7))
               + entry(5, date_time(datetime.datetime(2024, 1, 22, 12, 0, 0, 5000), -60)) + END)
        lines = self.packet(result(0, 1, mark + row), "Int32", "Bool", "Double", "String", "Int64", "DateTime")
        self.assertEqual(lines[0], "status 0")
        self.assertEqual(lines[1].split(" ")[:3], ["record", "0", "bookmark"])
        self.assertEqual(bytes.fromhex(lines[1].split(" ")[3]), mark)
        self.assertEqual(lines[2:], ["field 0 -7", "field 1 NULL", "field 2 NULL", 'field 3 "Größe"', "field 4 NULL",
                                     "field 5 2024/01/22 13:00:00,005 GMT+01:00"])

    def test_every_value_type(self):
        values = [
            ("Bool", b"\x02", "TRUE"), ("Bool", b"\x00", "FALSE"), ("UInt8", b"\xfe", "254"),
            ("UInt16", struct.pack("<H", 65535), "65535"), ("UInt32", struct.pack("<I", 4294967295), "4294967295"),
            ("Int16", struct.pack("<h", -2), "-2"), ("Int32", i32(-2147483648), "-2147483648"),
            ("Int64", struct.pack("<q", -5), "-5"), ("Float", struct.pack("<f", 1 / 3), "0.3333333"),
            ("Double", struct.pack("<d", 1 / 3), "0.333333333333333"),
            ("DateTime", date_time(datetime.datetime(2000, 2, 29, 23, 30), 330), "2000/02/29 18:00:00,000 GMT-05:30"),
            ("String", text("a\U0001F600b"), '"a\U0001F600b"'), ("String", text(""), '""'),
        ]
        row = b"".join(entry(i, value) for i, (_, value, _) in enumerate(values)) + END
        lines = self.packet(result(0, 1, bookmark() + row), *[t for t, _, _ in values])
        self.assertEqual(lines[2:], ["field %d %s" % (i, shown) for i, (_, _, shown) in enumerate(values)])

    def test_field_index_beyond_the_fields(self):
        first = bookmark() + entry(0, i32(1)) + END
        bad = bookmark() + entry(6, i32(2)) + END
        lines = self.packet(result(0, 2, first + bad), *["Int32"] * 6, code=1)
        self.assertEqual(lines[0], "status 0")
        self.assertEqual(lines[2], "field 0 1")
        self.assertNotIn("record 1 bookmark " + bookmark().hex(), lines)
        self.assertEqual(lines[-1], "EDBI\t1007\t7\tReadFieldsOnly: FieldIndex invalid.")

    def test_row_cut_inside_an_entry_keeps_the_rows_before_it(self):
        rows = bookmark() + entry(0, i32(10)) + END + bookmark() + entry(0, i32(11)) + END
        cut = bookmark() + entry(0, i32(12))[:4]
        lines = self.packet(result(0, 3, rows + cut), "Int32", code=1)
        self.assertEqual(lines[-1], BUFFER_ERROR)
        self.assertEqual([line for line in lines if line.startswith("field")], ["field 0 10", "field 0 11"])
        self.assertEqual(len([line for line in lines if line.startswith("record")]), 2)

    def test_blob_headers(self):
        # The header of field 0 starts after the flag, status, count, bookmark
        # and field index: at 35, so it ends at 43.
        start = 9 + 24 + 2
        cases = [
            ("position 0: empty, 8 bytes consumed", header(5, 0), b"", "field 0 0 -"),
            ("before the header's end: empty", header(5, start + 7), b"", "field 0 0 -"),
            ("data right after the header", header(3, start + 8), b"\xa1\xa2\xa3", "field 0 3 a1a2a3"),
        ]
        for label, head, data, shown in cases:
            with self.subTest(label):
                row = bookmark() + entry(0, head) + data + entry(1, i32(42)) + END
                lines = self.packet(result(0, 1, row), "Blob", "Int32")
                self.assertEqual(lines[2:], [shown, "field 1 42"])

    def test_blob_and_vector_data_further_on(self):
        start = 9 + 24 + 2
        after = start + 8 + 10 + 2  # the blob header, the vector entry and the end mark
        row = bookmark() + entry(0, header(2, after)) + entry(1, header(2, after + 2)) + END
        data = b"\xb1\xb2" + struct.pack("<qq", -1, 1 << 40)
        lines = self.packet(result(0, 1, row + data), "Blob", "Int64Vector")
        self.assertEqual(lines[2].lower(), "field 0 2 b1b2")
        self.assertEqual(lines[3], "field 1 2 -1;1099511627776")
        # Data that would lie past the buffer's end is refused.
        lines = self.packet(result(0, 1, row + data[:-1]), "Blob", "Int64Vector", code=1)
        self.assertEqual(lines[-1], BUFFER_ERROR)

    def test_huge_record_count_with_two_records(self):
        rows = (bookmark() + entry(0, i32(1)) + END) * 2
        path = os.path.join(self.dir, "huge")
        with open(path, "wb") as f:
            f.write(result(0, 0x7FFFFFFF, rows))
        process = subprocess.Popen([PROBE, "packet", path] + ["Int32"] * 8, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        out = process.stdout.read().decode()
        _, status, usage = os.wait4(process.pid, 0)
        process.stdout.close()
        self.assertEqual(os.waitstatus_to_exitcode(status), 1, out)
        lines = out.splitlines()
        self.assertEqual(lines[-1], BUFFER_ERROR)
        self.assertEqual(len([line for line in lines if line.startswith("record")]), 2)
        # The probe itself, not room for two thousand million records.
        self.assertLess(usage.ru_maxrss, 64 * 1024, "peak resident KiB")

    def test_the_far_ends_error_instead_of_rows(self):
        def tagged(value):
            return b"\x0b" + struct.pack("<i", len(value) + 1) + value + b"\0"

        message = "Kein Datensatz".encode("utf-16-le")
        error = (struct.pack("<ii", 1006, 17) + tagged(b"EDBISqlError") + b"\x0c"
                 + struct.pack("<i", len(message) + 2) + message + b"\0\0" + tagged(b""))
        lines = self.packet(b"\x00" + error, "Int32", code=1)
        self.assertEqual(lines, ["EDBISqlError\t1006\t17\tKein Datensatz"])

    def test_types_by_code_and_unknown_types(self):
        lines = self.packet(result(0, 1, bookmark() + entry(0, i32(3)) + END), "6")
        self.assertEqual(lines[2], "field 0 3")
        lines = self.packet(result(0, 1, bookmark() + entry(0, i32(3)) + END), "14", code=1)
        self.assertEqual(
            lines[-1],
            "EDBI\t1007\t6\tField type does not match access method! (Field type=Unknown AccessMethod=ReadFieldData)")


if __name__ == "__main__":
    unittest.main()
