#!/usr/bin/env python3
"""Remote data packets through plxdbi-probe packet-remote against
plx_fake_server: the fetch, execute and locate requests of group 2 field by
field, the follow-up that aborts a pending request, answers read back as
rows, the execute of servers before command version 304, and a connection
that the server closes while a transfer waits.

The requests of commands 102 (fetch) and 104 (execute), little-endian: int32
cursor id, int32 step, int32 MaxRecords, MaxBytes, MaxTime, MinRecords,
MinBytes, MinTime, uint16 fetch kind, uint16 flags, int32 mode, 8 zero bytes,
tagged ANSI text statement, int32 position size and its bytes. The answer is
a result buffer whose answer flag is the status byte: int32 status, int32
record count, records (bookmark, uint16 field index and value per field,
0xFFFF); an execute's answer carries the field list before it. The data set
open (command 100) answers int32 handle, uint32 count and per field table,
field, int32 type, int32 (unused), int32 attribute. A follow-up on the pending
request is an async request with the same request id and int32 0 (soft) or
1 (hard).
"""
import os
import struct
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from test_framework_buffers import fixed, text8  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, INT32 = 0, 7
INT32_TYPE, STRING_TYPE = 6, 10
STATEMENT = "SELECT A, B FROM T"
FETCH, LOCATE_BOOKMARK, LOCATE_WHERE = 0, 1, 2


def field_list(fields):
    """uint32 count, per field table, field, type, unused, attribute."""
    out = struct.pack("<I", len(fields))
    for table, field, type_code, attribute in fields:
        out += text8(table) + text8(field) + struct.pack("<iii", type_code, 99, attribute)
    return out


TWO_FIELDS = field_list([("T", "A", INT32_TYPE, 0), ("T", "B", STRING_TYPE, 40)])


def bookmark(row):
    """One table; the row's number in the session word and the record id."""
    return struct.pack("<6i", 1, row, 5, 6, -1, -1) + struct.pack("<qi", 1000 + row, 0)


def string_value(text):
    units = text.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units + b"\0\0"


def rows(status, count, first=0):
    """count rows: A = 10 + row, B = "r<row>"."""
    out = struct.pack("<ii", status, count)
    for row in range(first, first + count):
        out += (bookmark(row) + struct.pack("<H", 0) + struct.pack("<i", 10 + row) + struct.pack("<H", 1)
                + string_value("r%d" % row) + b"\xff\xff")
    return out


def command(cursor, step, kind, mode, statement="", position=b"", limits=(32, -1, -1, 0, 0, 0), flags=0):
    return (struct.pack("<8i", cursor, step, *limits) + struct.pack("<HHi", kind, flags, mode) + bytes(8)
            + text8(statement) + struct.pack("<i", len(position)) + position)


class Run:
    def __init__(self, out):
        self.lines = [line.split("\t") for line in out.splitlines()]

    def all(self, key):
        return [line[1:] for line in self.lines if line[0] == key]

    def text(self):
        return ["\t".join(line) for line in self.lines]


class PacketRemote(fake.UnencryptedCase):
    folder_prefix = "halcyra-packet-"

    def setUp(self):
        super().setUp()
        self.version = 304
        self.server.on(2, 100, lambda request: fake.Answer(struct.pack("<i", 17) + TWO_FIELDS))
        self.server.on(2, 101, lambda request: fake.Answer(b""))
        self.server.on(2, 102, lambda request: fake.Answer(rows(0, 3)))

    def login(self):
        fake.Login(self.server, entries=[("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, self.version))])

    def args(self, statement, kind, *steps, params="-"):
        return [PROBE, "packet-remote", "127.0.0.1:%d" % self.server.port, "Sysadmin", "-", statement, str(kind),
                params, *steps]

    def probe(self, statement, kind, *steps, params="-"):
        self.login()
        done = subprocess.run(self.args(statement, kind, *steps, params=params), capture_output=True,
                              env=self.env, timeout=peer.TIMEOUT * 2)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        run = Run(done.stdout.decode())
        self.assertEqual(run.all("connect"), [["0"]])
        return run

    def group2(self):
        return [request for request in self.server.requests if request.group == 2]

    def transfers(self):
        """The payloads of the fetch and execute requests."""
        return [request.payload for request in self.group2() if request.command in (102, 104)]

    def test_a_fetch_with_null_parameters_sends_the_defaults(self):
        run = self.probe(STATEMENT, 2)
        self.assertEqual(run.all("open"), [["17", "2"]])
        opened, fetched, closed = self.group2()
        self.assertEqual((opened.command, opened.payload), (100, struct.pack("<i", 0) + text8(STATEMENT)))
        self.assertEqual(fetched.command, 102)
        self.assertEqual(fetched.payload, command(17, 1, FETCH, 0))
        self.assertFalse(fetched.compressed)
        self.assertEqual((closed.command, closed.payload), (101, struct.pack("<i", 17)))
        self.assertEqual(run.all("wait"), [["1"]])
        self.assertEqual(run.all("state"), [["0", "3", "2", "0", "-1", "0"]])
        self.assertEqual(run.text()[-3:], ["record 2 bookmark " + bookmark(2).hex(), "field 0 12", 'field 1 "r2"'])

    def test_kinds_and_locates_send_their_modes_steps_and_positions(self):
        self.probe(STATEMENT, 2, "wait", "fetch:7:-", "wait", "fetch:1:-", "wait", "fetch:4:-", "wait",
                   "locate:0x81:last", "wait", "where:3:last:A > 1", "wait", params="5,6,7,8,9,10,3")
        limits = (5, 6, 7, 8, 9, 10)
        self.assertEqual(self.transfers(), [command(17, 3, FETCH, 0, limits=limits),
                                # after the packet's own last row
                                command(17, 3, FETCH, 2, position=bookmark(2), limits=limits),
                                command(17, -3, FETCH, 1, limits=limits),
                                command(17, -3, FETCH, 3, limits=limits),
                                command(17, -3, LOCATE_BOOKMARK, 1, position=bookmark(2), limits=limits),
                                command(17, -3, LOCATE_WHERE, 3, "A > 1", bookmark(2), limits)])

    def test_locate_where_from_the_position_needs_a_bookmark(self):
        run = self.probe(STATEMENT, "-", "where:2:-:A > 1", "where:0:%s:A > 1" % bookmark(1).hex(), "wait")
        self.assertEqual(run.all("error"), [["1007", "5", "PositionBookmark required."]])
        self.assertEqual(self.transfers(), [command(17, 1, LOCATE_WHERE, 0, "A > 1")])

    def test_answer_status_2_with_two_records_reads_back(self):
        self.server.on(2, 102, lambda request: fake.Answer(rows(2, 2, first=4)))
        run = self.probe(STATEMENT, 2)
        self.assertEqual(run.all("state"), [["2", "2", "2", "0", "-1", "0"]])
        self.assertEqual(run.text()[-7:], ["status 2", "record 0 bookmark " + bookmark(4).hex(), "field 0 14",
                                           'field 1 "r4"', "record 1 bookmark " + bookmark(5).hex(), "field 0 15",
                                           'field 1 "r5"'])

    def abort_during_a_pending_fetch(self, how, status):
        pending = []
        follow_ups = []

        def keep(request):
            pending.append(request)

        def follow_up(request):
            follow_ups.append(request)
            self.server.answer(pending[0], fake.Answer(rows(status, 1 if status == 0 else 0)))

        self.server.on(2, 102, keep)
        self.server.on(None, None, follow_up)
        run = self.probe(STATEMENT, 2, "abort:%s:10000" % how, "wait")
        self.assertEqual(len(follow_ups), 1)
        request = follow_ups[0]
        self.assertEqual(request.packet.type, peer.ASYNC_REQUEST)
        self.assertEqual(request.packet.request_id, pending[0].packet.request_id)
        return request.payload, run

    def test_a_soft_abort_sends_the_follow_up_0_and_keeps_the_rows(self):
        payload, run = self.abort_during_a_pending_fetch("soft", 0)
        self.assertEqual(payload, struct.pack("<i", 0))
        self.assertEqual(run.all("state"), [["0", "1", "2", "0", "-1", "0"]])

    def test_a_hard_abort_sends_the_follow_up_1(self):
        payload, run = self.abort_during_a_pending_fetch("hard", 0x7FFFFFFF)
        self.assertEqual(payload, struct.pack("<i", 1))
        self.assertEqual(run.all("state"), [[str(0x7FFFFFFF), "0", "2", "0", "-1", "0"]])

    def test_an_execute_on_version_304_sends_104_and_reads_the_fields_first(self):
        fields = field_list([("VCAData", "ChannelID", 7, 0), ("VCAData", "Text", STRING_TYPE, 80)])
        answer = rows(2, 1)
        self.server.on(2, 104, lambda request: fake.Answer(fields + answer[:8] + bookmark(0)
                                                           + struct.pack("<Hq", 0, -5) + b"\xff\xff"))
        run = self.probe("-", "-", "execute:2:SELECT ChannelID, Text FROM VCAData", "wait")
        (executed,) = self.group2()
        self.assertEqual(executed.command, 104)
        self.assertEqual(executed.payload, command(0, 1, FETCH, 0, "SELECT ChannelID, Text FROM VCAData"))
        self.assertEqual(run.all("state"), [["2", "1", "2", "0", "-1", "0"]])
        self.assertEqual(run.text()[-2:], ["field 0 -5", "field 1 NULL"])

    def test_an_execute_below_version_304_fetches_on_a_temporary_data_set(self):
        self.version = 303
        self.server.on(2, 100, lambda request: fake.Answer(struct.pack("<i", 23) + TWO_FIELDS))
        run = self.probe("-", "-", "execute:1:SELECT A, B FROM T", "wait")
        opened, fetched, closed = self.group2()
        self.assertEqual((opened.command, opened.payload), (100, struct.pack("<i", 0) + text8("SELECT A, B FROM T")))
        # kind 1 without a position: the last rows, backwards
        self.assertEqual((fetched.command, fetched.payload), (102, command(23, -1, FETCH, 1)))
        # the temporary data set goes with the completed transfer
        self.assertEqual((closed.command, closed.payload), (101, struct.pack("<i", 23)))
        self.assertEqual(run.all("state"), [["0", "3", "2", "0", "-1", "1"]])

    def test_a_data_set_that_is_not_remote_is_refused(self):
        run = self.probe(STATEMENT, "-", "fetch-other:2", "state")
        self.assertEqual(run.all("error"), [["1010", "0", "Command 'TPlxRemoteDataPacket::InternalFetch' called "
                                             "with invalid parameter 'DataSet (must be a RemoteDataSet)'."]])
        self.assertEqual(self.transfers(), [])

    def test_a_second_fetch_while_one_is_pending_is_refused(self):
        self.server.on(2, 102, lambda request: None)
        run = self.probe(STATEMENT, 2, "fetch:2:-", "state")
        self.assertEqual(run.all("error"), [["1007", "8", "The record buffer has a pending transfer."]])
        self.assertEqual(run.all("state"), [["0", "0", "2", "0", "pending", "0"]])

    def test_long_conditions_go_in_the_second_form(self):
        self.server.on(2, 102, lambda request: fake.Answer(rows(3, 0)))
        # 7 frame bytes, 48 of the record, 5 of the text's head, 1 terminating zero, 4 of the position size
        short = "A" * (255 - 7 - 48 - 5 - 1 - 4)
        run = self.probe(STATEMENT, "-", "where:0:-:" + short, "wait", "where:0:-:" + short + "B", "wait")
        self.assertEqual(run.all("state"), [["3", "0", "2", "0", "-1", "0"]] * 2)
        first, second = [request for request in self.group2() if request.command == 102]
        self.assertEqual((first.compressed, second.compressed), (False, True))
        self.assertEqual(second.payload, command(17, 1, LOCATE_WHERE, 0, short + "B"))

    def test_closing_the_servers_side_while_a_transfer_waits(self):
        self.server.on(2, 102, lambda request: None)
        self.login()
        probe = subprocess.Popen(self.args(STATEMENT, 2, "wait:-1", "state"), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=self.env)
        fetched = self.server.wait_for(lambda: [r for r in self.group2() if r.command == 102])
        self.server.drop(fetched[0].connection)
        out, err = probe.communicate(timeout=peer.TIMEOUT)
        self.assertEqual(probe.returncode, 0, out + err)
        run = Run(out.decode())
        self.assertEqual(run.all("wait"), [["0"]])
        # the wait's own state, then the cleared packet
        self.assertEqual(run.all("state"), [["3", "0", "0", "0", "0", "0"], ["0", "0", "0", "0", "-1", "0"]])


if __name__ == "__main__":
    unittest.main()
