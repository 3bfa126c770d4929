#!/usr/bin/env python3
"""Local transfers of the fetch driver, through plxdbi-probe local-fetch.

    plxdbi-probe local-fetch ROWS COLUMNS KIND MODE [NAME=VALUE...]
                 [--abort soft|hard ROWS] [--file-errors N]

registers a generated table GEN of ROWS rows with its first COLUMNS columns,
opens a statement over it as a local data set and runs one transfer of the
fetch kind (0 fetch, 1 locate by bookmark, 2 locate by condition) and mode on
its cursor. It prints "status S", "count N" and "buffer HEX", the result
buffer as the driver wrote it; an error is printed as class text, class,
code and message, TAB-separated, with exit code 1.

The generated row r (position r) holds: ID INT64 r; I32 INT32 3r - 1000; DBL
DOUBLE r / 4 (NULL when r % 5 == 4); TXT STRING "R" + r; FLG BOOL r % 2; U8
UINT8 r % 256; U16 UINT16 7r % 65536; U32 UINT32 2654435761 r % 2^32; TS
DATETIME 13000000000000 + 1000 r UTC milliseconds with bias 60; VEC VECTOR the
first r % 3 of (r, -r, r * r); BLB BLOB (NULL when r % 7 == 3).

The result buffer: uint8 answer flag 1, int32 status, int32 record count, then
per record the bookmark (int32 table count n, three int32 statement words, an
int64 position, n times an int64 record id and an int32 table index), field
entries (uint16 index, the value) and uint16 0xFFFF. Values: Bool and UInt8 1
byte, UInt16 and Int16 2, UInt32, Int32 and Float 4, Int64, Double and
DateTime 8 (48-bit UTC milliseconds, int16 bias), String int32 count, UTF-16
units and a zero unit, Blob and Int64Vector an 8-byte header (count or size,
absolute position of the data; 0 for none) and the data where it points.
Statuses: 0 on a row, 1 the beginning reached, 2 the end reached, 3 a locate
found no row, 0x7FFFFFFF aborted.
"""

import os
import struct
import subprocess
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, UINT8, UINT16, UINT32, INT16, INT32, INT64, FLOAT, DOUBLE, STRING, DATETIME, BLOB, VECTOR = range(1, 14)
COLUMNS = [("ID", INT64), ("I32", INT32), ("DBL", DOUBLE), ("TXT", STRING), ("FLG", BOOL), ("U8", UINT8),
           ("U16", UINT16), ("U32", UINT32), ("TS", DATETIME), ("VEC", VECTOR), ("BLB", BLOB)]
FIXED = {BOOL: "<B", UINT8: "<B", UINT16: "<H", INT16: "<h", UINT32: "<I", INT32: "<i", FLOAT: "<f",
         INT64: "<q", DOUBLE: "<d"}
ABORTED = 0x7FFFFFFF


def expected(r, name):
    """The generated value of a column in row r, or None for NULL."""
    if name == "ID":
        return r
    if name == "I32":
        return struct.unpack("<i", struct.pack("<I", (3 * r - 1000) & 0xFFFFFFFF))[0]
    if name == "DBL":
        return None if r % 5 == 4 else r / 4
    if name == "TXT":
        return "R%d" % r
    if name == "FLG":
        return r % 2
    if name == "U8":
        return r % 256
    if name == "U16":
        return 7 * r % 65536
    if name == "U32":
        return 2654435761 * r % 2 ** 32
    if name == "TS":
        return (13000000000000 + 1000 * r, 60)
    if name == "VEC":
        return [r, -r, r * r][: r % 3]
    if name == "BLB":
        return None if r % 7 == 3 else b""
    raise KeyError(name)


class Result:
    def __init__(self, data, types):
        self.data = data
        self.flag = data[0]
        self.status, self.count = struct.unpack_from("<ii", data, 1)
        self.rows = []
        pos = 9
        for _ in range(self.count):
            tables = struct.unpack_from("<i", data, pos)[0]
            size = 24 + 12 * tables
            head = struct.unpack_from("<iiiiq", data, pos)
            entries = [struct.unpack_from("<qi", data, pos + 24 + 12 * k) for k in range(tables)]
            bookmark = {"start": pos, "bytes": data[pos:pos + size], "head": head, "tables": entries}
            pos += size
            fields = {}
            while True:
                index = struct.unpack_from("<H", data, pos)[0]
                pos += 2
                if index == 0xFFFF:
                    break
                kind = types[index]
                if kind in FIXED:
                    value = struct.unpack_from(FIXED[kind], data, pos)[0]
                    pos += struct.calcsize(FIXED[kind])
                elif kind == DATETIME:
                    low, high, bias = struct.unpack_from("<IHh", data, pos)
                    value = (high << 32 | low, bias)
                    pos += 8
                elif kind == STRING:
                    units = struct.unpack_from("<i", data, pos)[0]
                    value = data[pos + 4:pos + 4 + 2 * units].decode("utf-16-le")
                    assert data[pos + 4 + 2 * units:pos + 6 + 2 * units] == b"\0\0"
                    pos += 6 + 2 * units
                else:
                    count, where = struct.unpack_from("<II", data, pos)
                    pos += 8
                    width = 8 if kind == VECTOR else 1
                    if where == 0:
                        raw = b""
                    else:
                        raw = data[where:where + count * width]
                        if where == pos:
                            pos += count * width
                    value = raw if kind == BLOB else list(struct.unpack("<%dq" % count, raw))
                fields[index] = value
            self.rows.append((bookmark, fields))
        self.end = pos

    def ids(self):
        return [fields[0] for _, fields in self.rows]

    def without_time_stamps(self):
        """The buffer with each bookmark's time stamp (the prepare's clock) zeroed."""
        data = bytearray(self.data)
        for bookmark, _ in self.rows:
            data[bookmark["start"] + 8:bookmark["start"] + 12] = b"\0\0\0\0"
        return bytes(data)


def run(rows, columns, kind, mode, *params, select=None):
    args = [PROBE, "local-fetch", str(rows), str(columns), str(kind), str(mode)] + list(params)
    if select is not None:
        args.append("select=" + select)
    return subprocess.run(args, capture_output=True, text=True, timeout=120)


def fetch(rows, columns, kind, mode, *params, select=None):
    done = run(rows, columns, kind, mode, *params, select=select)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)
    lines = dict(line.split("\t", 1) for line in done.stdout.splitlines())
    names = [name for name, _ in COLUMNS[:columns]] if select is None else select_names(select)
    types = [dict(COLUMNS)[name] for name in names]
    result = Result(bytes.fromhex(lines["buffer"]), types)
    assert int(lines["status"]) == result.status and int(lines["count"]) == result.count
    return result


def select_names(select):
    return [name.strip() for name in select[len("SELECT "):select.index(" FROM")].split(",")]


def failure(rows, columns, kind, mode, *params):
    done = run(rows, columns, kind, mode, *params)
    if done.returncode != 1:
        raise AssertionError("exit %d: %s" % (done.returncode, done.stdout))
    return done.stdout.strip().split("\t")


class LocalFetch(unittest.TestCase):
    def test_every_value_by_its_type(self):
        result = fetch(40, 11, 0, 0, "max-records=41")
        self.assertEqual(result.flag, 1)
        self.assertEqual(result.status, 2)
        self.assertEqual(result.count, 40)
        self.assertEqual(result.end, len(result.data))
        for r, (bookmark, fields) in enumerate(result.rows):
            self.assertEqual(bookmark["tables"], [(r, 0)])
            self.assertEqual(bookmark["head"][0], 1)
            self.assertEqual(bookmark["head"][4], 0)
            for index, (name, _) in enumerate(COLUMNS):
                want = expected(r, name)
                if want is None:
                    self.assertNotIn(index, fields, (r, name))
                else:
                    self.assertEqual(fields[index], want, (r, name))

    def test_max_records_zero_fetches_one_row_and_above_the_limit_thirty_thousand(self):
        self.assertEqual(fetch(10, 1, 0, 0, "max-records=0").ids(), [0])
        result = fetch(50000, 1, 0, 0, "max-records=40000")
        self.assertEqual(result.count, 30000)
        self.assertEqual(result.ids(), list(range(30000)))
        self.assertEqual(result.status, 0)

    def test_max_bytes(self):
        # 1000 is raised to 16000: the row that brings the buffer to 16000 - 32
        # is the last, so rows of 48 bytes stay within 16000.
        for columns in (1, 4):
            small = fetch(50000, columns, 0, 0, "max-records=30000", "max-bytes=1000")
            self.assertGreaterEqual(len(small.data) + 32, 16000)
            self.assertLess(small.rows[-1][0]["start"] + 32, 16000)
            if columns == 1:
                self.assertEqual(small.count, 333)
                self.assertLessEqual(len(small.data), 16000)
        # 0 allows 2 MiB.
        large = fetch(30000, 11, 0, 0, "max-records=30000", "max-bytes=0")
        self.assertLess(large.count, 30000)
        self.assertGreaterEqual(len(large.data) + 32, 0x200000)
        self.assertLess(large.rows[-1][0]["start"] + 32, 0x200000)

    def test_the_status_of_the_position_reached(self):
        forward = fetch(10, 1, 0, 0)
        self.assertEqual((forward.status, forward.ids()), (2, list(range(10))))
        backward = fetch(10, 1, 0, 1, "step=-1")
        self.assertEqual((backward.status, backward.ids()), (1, list(range(9, -1, -1))))
        nothing = fetch(10, 1, 2, 0, "text=ID = 99")
        self.assertEqual((nothing.status, nothing.count, len(nothing.data)), (3, 0, 9))
        # After the last row, forward and backward.
        last = fetch(10, 1, 0, 0).rows[-1][0]["bytes"].hex()
        self.assertEqual(fetch(10, 1, 0, 2, "position=" + last).status, 2)
        first = fetch(10, 1, 0, 0).rows[0][0]["bytes"].hex()
        self.assertEqual(fetch(10, 1, 0, 2, "step=-1", "position=" + first).status, 1)

    def test_a_hard_abort_discards_the_rows_and_a_soft_one_keeps_them(self):
        hard = fetch(1000, 1, 0, 0, "max-records=1000", "--abort", "hard", "100")
        self.assertEqual((hard.status, hard.count), (ABORTED, 0))
        self.assertEqual(hard.data, b"\x01" + struct.pack("<ii", ABORTED, 0))
        soft = fetch(1000, 1, 0, 0, "max-records=1000", "--abort", "soft", "100")
        self.assertEqual((soft.status, soft.ids()), (0, list(range(100))))

    def test_invalid_kinds_and_modes(self):
        self.assertEqual(failure(10, 1, 2, 4, "text=ID = 1"),
                         ["EDBI", "1010", "0", "Command 'ExecuteFetchCommand (sfkLocateWhere)' called with "
                                               "invalid parameter 'LocateWhereMode'."])
        self.assertEqual(failure(10, 1, 3, 0)[1:],
                         ["1010", "0", "Command 'ExecuteFetchCommand' called with invalid parameter 'FetchKind'."])

    def test_file_errors_are_hidden_seven_times_and_the_eighth_is_raised(self):
        self.assertEqual(fetch(10, 1, 0, 0, "--file-errors", "7").ids(), list(range(10)))
        self.assertEqual(failure(10, 1, 0, 0, "--file-errors", "8"),
                         ["EDbiFileError", "1200", "5", "The block of the generated table cannot be read."])

    def test_a_server_pushes_the_same_bytes(self):
        select = "SELECT ID, I32, DBL, TXT, FLG, U8, U16, U32, TS, VEC FROM GEN"
        row_5 = (struct.pack("<6i", 1, 0, 0, 0, 0, 0) + struct.pack("<qi", 5, 0)).hex()
        transfers = [(0, 0, ["max-records=25"]), (0, 0, ["max-records=100"]), (0, 1, ["step=-1", "max-records=8"]),
                     (1, 3, ["step=3", "position=" + row_5]), (2, 0, ["text=U8 >= 50"])]
        for kind, mode, params in transfers:
            pulled = fetch(60, 11, kind, mode, *params, select=select)
            pushed = fetch(60, 11, kind, mode, "server=1", *params, select=select)
            self.assertGreater(pulled.count, 0)
            self.assertEqual(pushed.without_time_stamps(), pulled.without_time_stamps(), params)
        self.assertEqual(failure(10, 1, 0, 0, "server=1", "extra-tables=16")[3],
                         "Too many bookmark tables. Implementation limit exceeded.")
        self.assertEqual(failure(10, 1, 0, 0, "server=1", "server-result=-2147467259")[1:],
                         ["1006", "-2147467259", "SQL server error: -2147467259"])


if __name__ == "__main__":
    unittest.main()
