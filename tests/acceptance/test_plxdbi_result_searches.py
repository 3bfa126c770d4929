#!/usr/bin/env python3
"""The time line scanner and the metadata object searches through
plxdbi-probe against plx_fake_server serving a table the test generates.

A data set open is group 2 command 100: int32 mode, tagged ANSI statement;
the answer is int32 cursor handle and the field list (uint32 count; per
field table, field, int32 type, int32 unused, int32 attribute). A fetch is
command 102, little-endian: int32 cursor, int32 step, int32 MaxRecords,
MaxBytes, MaxTime, MinRecords, MinBytes, MinTime, uint16 fetch kind, uint16
flags, int32 mode (0 the first rows, 1 the last rows, 2 the rows after the
position; a negative step runs backwards), 8 zero bytes, tagged ANSI text,
int32 position size and the position bookmark. Its answer: int32 status (2:
the end of the data), int32 record count, per record a bookmark, uint16 field
index and value per non-NULL field, 0xFFFF. Int64 is type 7, Double 9,
DateTime 11 (48-bit UTC milliseconds since 1601 and an int16 bias).
"""
import datetime
import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from test_framework_buffers import fixed, text8  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, INT32 = 0, 7
INT64, DOUBLE, DATETIME = 7, 9, 11
EPOCH = datetime.datetime(1601, 1, 1)
T0 = int((datetime.datetime(2024, 5, 6, 7, 8) - EPOCH).total_seconds() * 1000)
HEAD = 48 + len(text8(""))

EVENT_FIELDS = [("Events", "EventID", INT64), ("Events", "EventTypeID", INT64), ("Events", "StartTime", DATETIME),
                ("Events", "StopTime", DATETIME), ("Events", "PrehistTime", DATETIME)]
VCA_FIELDS = [("VCAData", "StartTime", DATETIME), ("VCAData", "EndTime", DATETIME), ("VCAData", "DataKind", INT64),
              ("VCAData", "ChannelID", INT64), ("VCAData", "XLeft", DOUBLE), ("VCAData", "XRight", DOUBLE),
              ("VCAData", "YTop", DOUBLE), ("VCAData", "YBottom", DOUBLE)]
CHANNEL_FIELDS = [("VCAData", "ChannelID", INT64)]


def field_list(fields):
    out = struct.pack("<I", len(fields))
    for table, field, type_code in fields:
        out += text8(table) + text8(field) + struct.pack("<iii", type_code, 0, 0)
    return out


def bookmark(row):
    return struct.pack("<6i", 1, row, 5, 6, -1, -1) + struct.pack("<qi", 1000 + row, 0)


def value(type_code, v):
    if type_code == DATETIME:
        return struct.pack("<Q", v)[:6] + struct.pack("<h", 0)
    return struct.pack("<d" if type_code == DOUBLE else "<q", v)


def records(fields, rows):
    out = b""
    for number, row in rows:
        out += bookmark(number)
        for index, ((_, _, type_code), v) in enumerate(zip(fields, row)):
            if v is not None:
                out += struct.pack("<H", index) + value(type_code, v)
        out += b"\xff\xff"
    return out


class Fetch:
    def __init__(self, payload):
        self.payload = payload
        self.cursor, self.step, self.max_records = struct.unpack_from("<3i", payload, 0)
        self.kind, _, self.mode = struct.unpack_from("<HHi", payload, 32)
        size, = struct.unpack_from("<i", payload, HEAD)
        self.position = payload[HEAD + 4:HEAD + 4 + size]

    def after_row(self):
        return struct.unpack_from("<i", self.position, 4)[0] if self.position else None


class TableServer:
    """Serves the rows of one table: `rows` in order, the fields by the statement
    (Events, VCAData or the channel-only select). With hold_from set, the fetches
    from that one on get no answer until the client's follow-up aborts them."""

    def __init__(self, case, rows, fields, hold_from=None):
        self.server = case.server
        fake.Login(self.server, entries=[("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))])
        self.rows = list(enumerate(rows))
        self.fields = fields
        self.hold_from = hold_from
        self.pending = []
        self.statements = []
        self.server.on(2, 100, self._open)
        self.server.on(2, 101, lambda request: fake.Answer(b""))
        self.server.on(2, 102, self._fetch)
        self.server.on(None, None, self._follow_up)

    def _open(self, request):
        self.statements.append(request.payload[4 + 5:-1].decode())
        return fake.Answer(struct.pack("<i", 17) + field_list(self.fields))

    def fetches(self):
        return [Fetch(r.payload) for r in self.server.requests if (r.group, r.command) == (2, 102)]

    def opens(self):
        return [r for r in self.server.requests if (r.group, r.command) == (2, 100)]

    def _fetch(self, request):
        if self.hold_from is not None and len(self.fetches()) > self.hold_from:
            self.pending.append(request)
            return None
        fetch = Fetch(request.payload)
        if fetch.mode == 0:
            chosen = self.rows
        elif fetch.mode == 1:
            chosen = self.rows[::-1]
        elif fetch.step > 0:
            chosen = self.rows[fetch.after_row() + 1:]
        else:
            chosen = self.rows[:fetch.after_row()][::-1]
        answer = chosen[:fetch.max_records]
        status = 2 if len(answer) == len(chosen) else 0
        return fake.Answer(struct.pack("<ii", status, len(answer)) + records(self.fields, answer))

    def _follow_up(self, request):
        for pending in self.pending:
            self.server.answer(pending, fake.Answer(struct.pack("<ii", 0x7FFFFFFF, 0)))
        self.pending = []


def run(case, *args):
    done = subprocess.run([PROBE, *args], capture_output=True, env=case.env, timeout=peer.TIMEOUT * 3)
    case.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    return [line.split("\t") for line in done.stdout.decode().splitlines()]


def lines(out, key):
    return [line[1:] for line in out if line[0] == key]


def event(i):
    """Event i: id 100 + i, type i % 7, one second each, no prehistory for odd ids."""
    start = T0 + 1000 * i
    return (100 + i, i % 7, start, start + 500, None if i % 2 else start - 100)


class TimeLine(fake.UnencryptedCase):
    folder_prefix = "halcyra-timeline-"

    def host(self):
        return "127.0.0.1:%d" % self.server.port

    def test_2500_events_come_in_three_chunks_and_one_callback(self):
        table = TableServer(self, [event(i) for i in range(2500)], EVENT_FIELDS)
        out = run(self, "timeline", self.host(), "Sysadmin", "-")
        self.assertEqual(lines(out, "statement"),
                         [["select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events"]])
        first, second, third = table.fetches()
        self.assertEqual([f.max_records for f in (first, second, third)], [1000] * 3)
        self.assertEqual((first.mode, first.step, first.position), (0, 1, b""))
        self.assertEqual((second.mode, second.position), (2, bookmark(999)))
        self.assertEqual((third.mode, third.position), (2, bookmark(1999)))
        self.assertEqual(lines(out, "callback"), [["2500", "items"]])
        items = lines(out, "item")
        want = [[str(v) for v in (48,) + event(i)[:4] + (event(i)[4] or 0,)] for i in range(2500)]
        self.assertEqual(items, want)
        self.assertEqual(lines(out, "release"), [["1"], ["0"]])

    def test_times_channels_and_types_go_into_the_statement(self):
        table = TableServer(self, [], EVENT_FIELDS)
        out = run(self, "timeline", self.host(), "Sysadmin", "-", str(T0), str(T0 + 60000), "--channels", "4,5",
                  "--types", "9")
        self.assertEqual(table.statements, ["select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events "
                                            "with UTC(Events.StopTime) >= \"2024/05/06 07:08\" and "
                                            "UTC(Events.StartTime) < \"2024/05/06 07:09\" and "
                                            "Events.MediaChannels between[4,5] and Events.EventTypeID=9"])
        # An empty range: a callback with null and 0.
        self.assertEqual(lines(out, "callback"), [["0", "null"]])
        self.assertEqual(lines(out, "release"), [])

    def test_a_stop_during_the_second_chunk_delivers_the_first(self):
        table = TableServer(self, [event(i) for i in range(2500)], EVENT_FIELDS, hold_from=1)
        out = run(self, "timeline", self.host(), "Sysadmin", "-", "--stop-after-chunks", "1")
        self.assertEqual(len(table.fetches()), 2)
        self.assertEqual(lines(out, "stopped"), [[]])
        self.assertEqual(lines(out, "callback"), [["1000", "items"]])
        self.assertEqual(lines(out, "item")[-1][1], "1099")

    def test_an_abort_delivers_nothing(self):
        TableServer(self, [event(i) for i in range(2500)], EVENT_FIELDS, hold_from=1)
        out = run(self, "timeline", self.host(), "Sysadmin", "-", "--abort")
        self.assertEqual(lines(out, "aborted"), [[]])
        self.assertEqual(lines(out, "no-callback"), [[]])

    def test_a_scanner_without_server_makes_no_callback(self):
        out = run(self, "timeline", "-", "-", "-")
        self.assertEqual(lines(out, "no-callback"), [[]])


def detection(channel, start, end, rect=(0.1, 0.1, 0.2, 0.2), kind=301):
    left, top, right, bottom = rect
    return (start, end, kind, channel, left, right, top, bottom)


class Mos(fake.UnencryptedCase):
    folder_prefix = "halcyra-mos-"

    def mos(self, rows, *params, fields=VCA_FIELDS, cls="3", channels="-", rect="-", max_items="0", merge="1000",
            minimum="100", sensitivity="0.5", hold_from=None):
        self.table = TableServer(self, rows, fields, hold_from=hold_from)
        return run(self, "mos", "127.0.0.1:%d" % self.server.port, "Sysadmin", "-", cls, "-", "-", channels, rect,
                   max_items, merge, minimum, sensitivity, *params)

    @staticmethod
    def intervals(out):
        return [(int(i[1]), int(i[2]) - T0, int(i[3]) - T0) for i in lines(out, "item")]

    def refused(self, text, *args):
        done = subprocess.run([PROBE, "mos", "-", "-", "-", *args], capture_output=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn(text, done.stdout.decode())

    def test_setup_checks_sensitivity_data_class_and_rectangle(self):
        self.refused("Sensitivity is out of range (Must be between 0.0 and 1.0)", "3", "-", "-", "-", "-", "0", "0",
                     "0", "1.5")
        self.refused("DataClass is out of range", "21474837", "-", "-", "-", "-", "0", "0", "0", "0.5")
        self.refused("Rectangle not valid", "3", "-", "-", "-", "0.5:0.2:0.4:0.8", "0", "0", "0", "0.5")
        out = run(self, "mos", "-", "-", "-", "21474836", "-", "-", "-", "0:0:1:1", "7", "1000", "100", "0.5")
        self.assertEqual(lines(out, "rules"), [["-1", "-1", "-1", "-1", "7", "10000000", "1000000"]])
        self.assertEqual(lines(out, "no-callback"), [[]])

    def test_merging_and_minimum_duration(self):
        rows = [detection(5, T0, T0 + 200), detection(5, T0 + 1000, T0 + 1300),     # 800 ms apart: one
                detection(5, T0 + 2500, T0 + 2650),                                  # 1200 ms: a second
                detection(5, T0 + 5000, T0 + 5050)]                                  # 50 ms: dropped
        out = self.mos(rows)
        self.assertEqual(self.intervals(out), [(5, 0, 1300), (5, 2500, 2650)])
        self.assertIn("VCAData.DataKind between [300,399]", self.table.statements[0])
        self.assertEqual([f.max_records for f in self.table.fetches()], [1000])

    def test_sensitivity_of_the_rectangle_test(self):
        search = "0:0:0.5:0.5"
        rows = [detection(1, T0, T0 + 200, (0.2, 0.0, 0.5, 0.5)),    # 60 % of the search rectangle
                detection(2, T0, T0 + 200, (0.3, 0.0, 0.7, 0.5)),    # 40 %
                detection(3, T0, T0 + 200, (0.1, 0.1, 0.2, 0.2)),    # inside
                detection(4, T0, T0 + 200, (0.6, 0.6, 0.9, 0.9))]    # outside
        out = self.mos(rows, rect=search)
        self.assertEqual([i[0] for i in self.intervals(out)], [1, 3])
        self.assertIn(" where (((VCAData.Xleft >= 0 and", self.table.statements[0])

    def test_max_items_limits_the_delivered_intervals(self):
        rows = [detection(7, T0 + 2000 * i, T0 + 2000 * i + 200) for i in range(25)]
        self.assertEqual(len(self.intervals(self.mos(rows, max_items="10"))), 10)
        self.assertEqual([f.max_records for f in self.table.fetches()], [50])

    def test_max_items_0_delivers_all(self):
        rows = [detection(7, T0 + 2000 * i, T0 + 2000 * i + 200) for i in range(25)]
        out = self.mos(rows)
        self.assertEqual(len(self.intervals(out)), 25)
        self.assertEqual(lines(out, "release"), [["1"], ["0"]])

    def test_the_last_kind_of_the_highest_class_is_compared_in_64_bits(self):
        rows = [detection(5, None, None, kind=2147483699), detection(5, T0, T0 + 300, kind=2147483601)]
        out = self.mos(rows, cls="21474836", minimum="0")
        self.assertEqual(self.intervals(out), [(5, 0, 300)])

    def test_a_stop_delivers_what_was_collected_and_an_abort_nothing(self):
        rows = [detection(7, T0 + 2000 * i, T0 + 2000 * i + 200) for i in range(5)]
        out = self.mos(rows, "--stop-after-items", "0", hold_from=0)
        self.assertEqual((lines(out, "stopped"), lines(out, "callback")), ([[]], [["0", "null"]]))
        out = self.mos(rows, "--abort", hold_from=0)
        self.assertEqual((lines(out, "aborted"), lines(out, "no-callback")), ([[]], [[]]))

    def test_channel_only_delivers_the_channels_with_data(self):
        out = self.mos([(9,), (9,)], "--channel-only", fields=CHANNEL_FIELDS, channels="4,2,9")
        self.assertEqual(lines(out, "channels"), [["1", "ids", "9"]])
        self.assertEqual(self.table.statements, ["select ChannelID from VCAData with VCAData.ChannelID in(2,4,9) "
                                                 "and VCAData.DataKind between [300,399]"])
        self.assertEqual([f.max_records for f in self.table.fetches()], [1000])

    def test_backward_searches_merge_towards_the_start(self):
        rows = [detection(5, T0, T0 + 200, (0.1, 0.1, 0.2, 0.2)),
                detection(5, T0 + 1000, T0 + 1300, (0.3, 0.3, 0.4, 0.4)),
                detection(5, T0 + 4000, T0 + 4200, (0.5, 0.5, 0.6, 0.6))]
        out = self.mos(rows, "backward")
        items = lines(out, "item")
        self.assertEqual(self.intervals(out), [(5, 4000, 4200), (5, 0, 1300)])
        # start rectangle from the earliest detection, end from the latest
        self.assertEqual(items[1][4:], ["0.1", "0.1", "0.2", "0.2", "0.3", "0.3", "0.4", "0.4"])
        first, = self.table.fetches()
        self.assertEqual((first.mode, first.step), (1, -1))


class Cached(fake.UnencryptedCase):
    folder_prefix = "halcyra-cached-"

    def steps(self, rows, *steps):
        self.table = TableServer(self, rows, VCA_FIELDS)
        return run(self, "mos", "127.0.0.1:%d" % self.server.port, "Sysadmin", "-", "--cached", "3", str(T0), "5",
                   "0", *steps)

    def test_stepping_inside_the_held_items_asks_no_server(self):
        rows = [detection(5, T0 + 2000 * i, T0 + 2000 * i + 300) for i in range(3)]
        out = self.steps(rows, "start", "current", "next", "next", "current", "avail", "next")
        self.assertEqual([line[0] for line in out if line[0] in ("next", "start")], ["start", "next", "next", "next"])
        self.assertEqual(lines(out, "next"), [["held"], ["held"], ["searched"]])
        starts = [int(c[2]) - T0 for c in lines(out, "current")]
        self.assertEqual(starts, [0, 4000])
        self.assertEqual(lines(out, "avail"), [["1", "1"]])
        self.assertEqual(len(self.table.opens()), 2)
        self.assertIn("UTC(VCAData.EndTime) >= \"2024/05/06 07:08:04,301\"", self.table.statements[1])

    def test_a_search_in_the_other_direction_reverses_the_held_items(self):
        rows = [detection(5, T0 + 2000 * i, T0 + 2000 * i + 300) for i in range(3)]
        out = self.steps(rows, "start", "at:%d:backward" % (T0 + 2100), "index", "current",
                         "at:%d:backward" % (T0 + 2300), "index", "prior", "prior", "index")
        self.assertEqual(lines(out, "at"), [["held"], ["held"]])
        self.assertEqual(lines(out, "index"), [["0", "backward", "3"], ["1", "backward", "3"], ["2", "backward", "3"]])
        self.assertEqual([int(c[2]) - T0 for c in lines(out, "current")], [0])
        # From the earliest held item on backwards: a new search before its start.
        self.assertEqual(lines(out, "prior"), [["held"], ["searched"]])
        self.assertEqual(len(self.table.opens()), 2)
        self.assertIn("with UTC(VCAData.StartTime) < \"2024/05/06 07:08\"", self.table.statements[1])
        self.assertEqual((self.table.fetches()[1].mode, self.table.fetches()[1].step), (1, -1))

    def test_turning_around_searches_from_the_item_shown(self):
        rows = [detection(5, T0 + 2000 * i, T0 + 2000 * i + 300) for i in range(3)]
        # Forwards at the first item, one step back: a backward search before its start.
        self.steps(rows, "start", "prior", "index")
        self.assertIn("with UTC(VCAData.StartTime) < \"2024/05/06 07:08\" and", self.table.statements[1])
        self.assertNotIn("UTC(VCAData.EndTime)", self.table.statements[1])
        self.assertEqual((self.table.fetches()[1].mode, self.table.fetches()[1].step), (1, -1))

    def test_turning_forwards_from_a_backward_result(self):
        rows = [detection(5, T0 + 2000 * i, T0 + 2000 * i + 300) for i in range(3)]
        # Backwards with the latest item shown, one step on: a forward search after its end.
        out = self.steps(rows, "start", "at:%d:backward" % (T0 + 4300), "index", "next", "index")
        self.assertEqual(lines(out, "index"), [["2", "backward", "3"], ["0", "forward", "3"]])
        self.assertEqual(len(self.table.opens()), 2)
        self.assertIn("with UTC(VCAData.EndTime) >= \"2024/05/06 07:08:04,301\"", self.table.statements[1])

    def test_availability_needs_exactly_the_cached_channel(self):
        out = self.steps([detection(6, T0, T0 + 300)], "start", "avail")
        self.assertEqual(lines(out, "avail"), [["1", "0"]])

    def test_availability_with_a_second_channel_is_false(self):
        out = self.steps([detection(5, T0, T0 + 300), detection(6, T0, T0 + 300)], "start", "avail")
        self.assertEqual(lines(out, "avail"), [["1", "0"]])

    def test_a_row_of_the_last_kind_names_its_channel_without_an_item(self):
        out = self.steps([detection(5, None, None, kind=399)], "start", "avail", "current", "index")
        self.assertEqual(lines(out, "avail"), [["1", "1"]])
        self.assertEqual(lines(out, "current"), [["none"]])
        self.assertEqual(lines(out, "index"), [["0", "forward", "0"]])


if __name__ == "__main__":
    unittest.main()
