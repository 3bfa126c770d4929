#!/usr/bin/env python3
"""The platform server's commands of group 1 and the remote data sets through
plxdbi-probe server-command and dataset against plx_fake_server, logged in.

Requests and answers (after the frame and the status byte), little-endian,
raw unless tagged:
  0    ping: ceil(n / 4) int32 counting down to 1; the same values back
  1/103 date-time / server record: uint32 size -> uint32 m, m - 4 bytes
  4    file operation: int32 op, uint8 1 + 16 id bytes or uint8 0, wide
       text, int64, int32, int32 -> 48 bytes, uint32 count, per item int32,
       int64 x 3, 16 bytes, uint8 x 4, int32 x 4, four wide texts
  6    ring buffers: int32 p1, 0, p2, int32 count, count int32 -> as 106
       with 48-byte items
  7    record query: int32 value, 16 id bytes -> uint32 count, per record
       uint32 s, s - 4 bytes
  8    directory access: int32, wide text, wide text, uint32 length + bytes
       (or int32 0) -> int32 x 4
  9    archive levels: int32 count, 32 bytes per item -> nothing
  10   media channels: int32 count, count int64 -> int64, uint32 count,
       168-byte items
  11   machine information: int32 kind -> the bytes
  12   machine data: int32 kind, the bytes -> int32
  14   VCA data: uint8 want, uint8 0, int32 c, per item int32 x 3, int64 x 4,
       32 bytes, int64 x 4, int64 0 x 4, uint8 1 + ANSI text or uint8 0 ->
       with want: uint32 k, k int64
  106  ring buffers: int32 p1, 0, p2, int64 mask -> int32 x 3, int64, uint32
       count, 24-byte items
  900-903 file transfer, 904 file group operation
Data sets: group 2 command 100 (int32 mode, ANSI statement -> int32 handle,
the field list) and 101 (int32 handle), or on servers with asynchronous
requests a channel of type 2 named "DataSet" whose request list holds
"DataSetOpenRequest" and whose answer list holds "DataSetOpenResult".
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from probe_lines import ProbeLines  # noqa: E402
from test_framework_buffers import fixed, text8, text16  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, INT32 = 0, 7
BUFFER = 13
READ_FAILED = "read failed - not enough bytes in buffer"
ID = bytes(range(0x10, 0x20))


def invalid(command, parameter):
    return ["1010", "0", "Command '%s' called with invalid parameter '%s'." % (command, parameter)]


def buffer_value(data):
    return bytes([BUFFER]) + struct.pack("<I", len(data)) + data


class Run:
    def __init__(self, done):
        self.stderr = done.stderr.decode()
        self.lines = [line.split("\t") for line in done.stdout.decode().splitlines()]

    def all(self, key):
        return [line[1:] for line in self.lines if line[0] == key]

    def one(self, key):
        found = self.all(key)
        assert len(found) == 1, (key, self.lines)
        return found[0]

    def items(self):
        return [None if item == ["null"] else bytes.fromhex(item[0]) for item in self.all("item")]

    def error(self):
        return self.all("error")


class Case(fake.UnencryptedCase):
    folder_prefix = "halcyra-servercmd-"

    def setUp(self):
        super().setUp()
        self.version = 304
        self.async_requests = False

    def login(self):
        entries = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, self.version))]
        if self.async_requests:
            entries.append(("async", fixed(BOOL, True)))
        fake.Login(self.server, entries=entries)

    def probe(self, command, *args):
        self.login()
        done = subprocess.run([PROBE, command, "127.0.0.1:%d" % self.server.port, "Sysadmin", "-", *map(str, args)],
                              capture_output=True, env=self.env, timeout=peer.TIMEOUT * 4)
        run = Run(done)
        self.assertEqual(run.all("connect"), [["0"]], done.stdout + done.stderr)
        return run, done.returncode

    def command(self, name, *args):
        run, code = self.probe("server-command", name, *args)
        self.assertEqual(code, 0, run.lines)
        return run

    def sent(self, command=None):
        return [request for request in self.server.requests
                if request.group == 1 and (command is None or request.command == command)]

    def assert_done(self, run):
        self.assertEqual((run.error(), run.all("done")), ([], [[]]))


class RecordsAndPing(Case):
    def test_ping_sends_the_values_counting_down_and_checks_the_echo(self):
        self.server.on(1, 0, fake.echo)
        run = self.command("ping", 5)
        self.assert_done(run)
        (request,) = self.sent(0)
        self.assertEqual(fake.frame(1, 0) + request.payload,
                         bytes.fromhex("66 00 00 00 01 01 00 02 00 00 00 01 00 00 00"))

        run = self.command("ping", 0)
        self.assert_done(run)
        self.assertEqual(self.sent(0)[-1].payload, b"")

        run = self.command("ping", 5000000)
        self.assert_done(run)
        payload = self.sent(0)[-1].payload
        self.assertEqual(len(payload), 4194304)
        self.assertEqual(struct.unpack_from("<2i", payload), (1048576, 1048575))
        self.assertEqual(struct.unpack_from("<i", payload, len(payload) - 4), (1,))

    def test_an_echo_that_differs_is_the_ping_data_error(self):
        text = "Data error in ping command."
        cases = [
            ("last value changed", 5, lambda p: p[:-4] + struct.pack("<i", 9), "5"),
            ("one value missing", 5, lambda p: p[:-4], "5"),
            ("a byte more", 5, lambda p: p + b"\0", "5"),
            ("anything for an empty ping", 0, lambda p: struct.pack("<i", 0), "0"),
            ("values reversed", 12, lambda p: p[::-1], "12"),
        ]
        for name, size, echo, code in cases:
            with self.subTest(name):
                self.server.on(1, 0, lambda request, echo=echo: fake.Answer(echo(request.payload)))
                run = self.command("ping", size)
                self.assertEqual(run.error(), [["1005", code, text]])

    def test_directory_access_sends_the_request_and_writes_the_four_results(self):
        self.server.on(1, 8, lambda request: fake.Answer(struct.pack("<4i", 7, -8, 9, 0x7FFFFFFF)))
        run = self.command("directory", 56, -3, "D:\\Archiv", "Zähler", "0102ff")
        self.assertEqual(run.one("results"), ["7", "-8", "9", str(0x7FFFFFFF)])
        (request,) = self.sent(8)
        self.assertEqual(request.payload, struct.pack("<i", -3) + text16("D:\\Archiv") + text16("Zähler")
                         + struct.pack("<I", 3) + b"\x01\x02\xff")

        run = self.command("directory", 64, 1, "-", "-", "-")
        self.assertEqual(run.one("results"), ["7", "-8", "9", str(0x7FFFFFFF)])
        self.assertEqual(self.sent(8)[-1].payload, struct.pack("<i", 1) + text16("") + text16("")
                         + struct.pack("<i", 0))

    def test_a_directory_record_below_its_size_sends_nothing(self):
        for size in (0, 39, 40, 55):
            with self.subTest(size=size):
                run = self.command("directory", size, 1, "-", "-", "-")
                self.assertEqual(run.error(),
                                 [["1010", "40", "TPlxRemoteServer::CheckDirectoryAccess: StructSize to small!"]])
        self.assertEqual(self.sent(), [])

    def test_server_and_date_time_records(self):
        server_record = struct.pack("<I", 60) + bytes(range(1, 57))
        self.server.on(1, 103, lambda request: fake.Answer(server_record))
        self.server.on(1, 1, lambda request: fake.Answer(struct.pack("<I", 64) + bytes(range(100, 160))))
        run = self.command("server-info", 4)
        self.assertEqual(run.one("record"), ["04000000"])
        self.assertEqual(self.sent(), [])

        run = self.command("server-info", 100)
        self.assertEqual(self.sent(103)[-1].payload, struct.pack("<I", 100))
        self.assertEqual(bytes.fromhex(run.one("record")[0]), server_record + bytes(40))

        run = self.command("date-time", 20)
        self.assertEqual(self.sent(1)[-1].payload, struct.pack("<I", 20))
        self.assertEqual(bytes.fromhex(run.one("record")[0]), struct.pack("<I", 20) + bytes(range(100, 116)))

    def test_a_server_record_below_its_size_field_or_cut_changes_nothing(self):
        for name, answer in [("size 3", struct.pack("<I", 3) + bytes(20)),
                             ("size 0", struct.pack("<I", 0)),
                             ("cut", struct.pack("<I", 60) + bytes(10)),
                             ("no size", b"\x01\x02")]:
            with self.subTest(name):
                self.server.on(1, 103, lambda request, answer=answer: fake.Answer(answer))
                run = self.command("server-info", 32)
                self.assertEqual((run.error(), run.all("record")), ([["0", "0", READ_FAILED]], []))
        self.assertEqual(len(self.sent(103)), 4)


def file_item(index, texts):
    """The wire form of one file information item and the 3704-byte record it becomes."""
    wire = struct.pack("<i3q", index, 10 + index, -20, 1 << 40) + bytes(range(index, index + 16))
    wire += bytes([1, 2, 3, 4]) + struct.pack("<4i", 52, 60, 64, 68)
    wire += b"".join(text16(text) for text in texts)
    record = struct.pack("<Ii3q", 3704, index, 10 + index, -20, 1 << 40) + bytes(range(index, index + 16))
    record += bytes([1, 2, 3, 4]) + struct.pack("<i", 52) + bytes(4) + struct.pack("<3i", 60, 64, 68)
    for text, units in zip(texts, (264, 264, 264, 1024)):
        cut = text.encode("utf-16-le")[:2 * (units - 1)]
        record += cut + bytes(2 * units - len(cut))
    assert len(record) == 3704
    return wire, record


class EngineAndStatistics(Case):
    def test_file_operation_request_result_and_items(self):
        long_texts = ["a" * 300, "Größe", "", "z" * 1100]
        first_wire, first = file_item(1, ["C:\\db", "x", "y", "Zähler"])
        second_wire, second = file_item(2, long_texts)
        result = bytes(range(48))
        self.server.on(1, 4, lambda request: fake.Answer(result + struct.pack("<I", 2) + first_wire + second_wire))
        run = self.command("dbe-file", 3, ID.hex(), "Älter", -5, 6, 7)
        self.assert_done(run)
        self.assertEqual(run.items(), [None, first, second])
        self.assertEqual(run.one("result"), [result.hex()])
        self.assertEqual(self.sent(4)[-1].payload, struct.pack("<iB", 3, 1) + ID + text16("Älter")
                         + struct.pack("<qii", -5, 6, 7))

        self.command("dbe-file", 0, "-", "", 0, 0, 0)
        self.assertEqual(self.sent(4)[-1].payload, struct.pack("<iB", 0, 0) + text16("") + struct.pack("<qii", 0, 0, 0))

    def test_a_file_text_that_is_not_wide_stops_after_the_items_before_it(self):
        first_wire, first = file_item(1, ["a", "b", "c", "d"])
        second_wire, _ = file_item(2, ["a", "b", "c", "d"])
        bad = second_wire[:len(second_wire) - len(text16("d"))] + text8("d")
        self.server.on(1, 4, lambda request: fake.Answer(bytes(48) + struct.pack("<I", 3) + first_wire + bad))
        run = self.command("dbe-file", 1, "-", "", 0, 0, 0)
        self.assertEqual(run.items(), [None, first])
        self.assertEqual(run.error(), [["0", "0", "ReadString(WStringPtr) failed - type mismatch"]])

    def basic_items(self):
        return [bytes([1, 2, 3, 4]) + struct.pack("<3iq", -5, 6, 7, 1 << 33),
                bytes([250, 251, 252, 253]) + struct.pack("<3iq", 8, -9, 10, -11)]

    def ring_answer(self, items):
        return struct.pack("<3iqI", 11, -12, 13, -(1 << 40), len(items)) + b"".join(items)

    def test_ring_buffer_statistics_hand_out_the_servers_items(self):
        items = self.basic_items()
        self.server.on(1, 106, lambda request: fake.Answer(self.ring_answer(items)))
        run = self.command("ring", 1, -2, 1 << 35)
        self.assertEqual(run.one("outs"), ["11", "-12", "13", str(-(1 << 40))])
        self.assertEqual(run.items(), [None] + items)
        self.assertEqual(self.sent(106)[-1].payload, struct.pack("<3iq", 1, 0, -2, 1 << 35))

    def test_extended_statistics_before_version_304_widen_the_basic_items(self):
        self.version = 303
        self.server.on(1, 106, lambda request: fake.Answer(self.ring_answer(self.basic_items())))
        widened = [struct.pack("<iHBBii", 1, 0, 2, 4, -5, 0) + bytes(16) + struct.pack("<iiq", 6, 7, 1 << 33),
                   struct.pack("<iHBBii", 250, 0, 251, 253, 8, 0) + bytes(16) + struct.pack("<iiq", -9, 10, -11)]
        cases = [("empty list", "empty", -1), ("no list", "-", -1),
                 ("values below 64", "0,5,63,64,-1,200", (1 | 1 << 5 | 1 << 63) - (1 << 64)),
                 ("only values of 64 and more", "64,65", 0)]
        for name, values, mask in cases:
            with self.subTest(name):
                run = self.command("ring-ex", 4, values, 9)
                self.assertEqual(run.items(), [None] + widened)
                self.assertEqual(run.one("outs"), ["11", "-12", "13", str(-(1 << 40))])
                self.assertEqual(self.sent(106)[-1].payload, struct.pack("<3iq", 4, 0, 9, mask))
        self.assertEqual(self.sent(6), [])

    def test_extended_statistics_from_version_304_send_the_list(self):
        items = [bytes(range(48)), bytes(range(100, 148))]
        self.server.on(1, 6, lambda request: fake.Answer(self.ring_answer(items)))
        run = self.command("ring-ex", 4, "3,70,-1", 9)
        self.assertEqual(run.items(), [None] + items)
        self.assertEqual(self.sent(6)[-1].payload, struct.pack("<7i", 4, 0, 9, 3, 3, 70, -1))
        self.command("ring-ex", 4, "-", 9)
        self.assertEqual(self.sent(6)[-1].payload, struct.pack("<4i", 4, 0, 9, 0))
        self.assertEqual(self.sent(106), [])

    def test_media_channel_statistics(self):
        item = bytes(range(168))
        self.server.on(1, 10, lambda request: fake.Answer(struct.pack("<qI", -77, 2) + item + item[::-1]))
        run = self.command("media", "5,-6")
        self.assertEqual(run.one("out"), ["-77"])
        self.assertEqual(run.items(), [None, item, item[::-1]])
        self.assertEqual(self.sent(10)[-1].payload, struct.pack("<iqq", 2, 5, -6))
        self.command("media", "-")
        self.assertEqual(self.sent(10)[-1].payload, struct.pack("<i", 0))

    def test_item_counts_beyond_the_answer_stop_at_the_buffer_error(self):
        self.server.on(1, 10, lambda request: fake.Answer(struct.pack("<qI", 1, 0xFFFFFFFF) + bytes(168)))
        run = self.command("media", "-")
        self.assertEqual(run.items(), [None, bytes(168)])
        self.assertEqual(run.error(), [["0", "0", READ_FAILED]])

    def test_record_query_cuts_records_to_1672_bytes(self):
        small = struct.pack("<I", 20) + bytes(range(16))
        big = struct.pack("<I", 2000) + bytes(i & 0xFF for i in range(1996))
        self.server.on(1, 7, lambda request: fake.Answer(struct.pack("<I", 3) + small + big + small))
        run = self.command("query", -4, ID.hex())
        self.assertEqual(run.items(), [None, small, struct.pack("<I", 1672) + big[4:1672], small])
        self.assertEqual(self.sent(7)[-1].payload, struct.pack("<i", -4) + ID)
        self.command("query", 2, "-")
        self.assertEqual(self.sent(7)[-1].payload, struct.pack("<i", 2) + bytes(16))

    def test_a_record_size_below_its_size_field_is_the_buffer_error(self):
        small = struct.pack("<I", 8) + b"abcd"
        self.server.on(1, 7, lambda request: fake.Answer(struct.pack("<II", 2, 8) + b"abcd" + struct.pack("<I", 3)))
        run = self.command("query", 0, "-")
        self.assertEqual(run.items(), [None, small])
        self.assertEqual(run.error(), [["0", "0", READ_FAILED]])


def archive_item(level, flag, value, size=32, fill=0):
    """Size, level byte at 4, flag at 9, int32 level at 12; the other bytes a pattern."""
    item = bytearray((fill + k) & 0xFF for k in range(32))
    struct.pack_into("<I", item, 0, size)
    item[4] = level
    item[9] = flag
    struct.pack_into("<i", item, 12, value)
    return bytes(item)


class ArchiveAndMachine(Case):
    def test_archive_levels_are_adjusted_in_the_copy(self):
        self.server.on(1, 9, lambda request: fake.Answer(b""))
        cases = [("flag set", (3, 1, 9), (255, 1, 9)),
                 ("level value 0 takes the level byte", (7, 0, 0), (7, 0, 7)),
                 ("level byte 0 takes the value's low byte", (0, 0, 0x1234), (0x34, 0, 0x1234)),
                 ("both set stay", (3, 0, 5), (3, 0, 5)),
                 ("both 0 stay", (0, 0, 0), (0, 0, 0))]
        for name, given, sent in cases:
            with self.subTest(name):
                run = self.command("archive", archive_item(*given, fill=40).hex())
                self.assert_done(run)
                request = self.sent(9)[-1]
                self.assertEqual(request.payload, struct.pack("<i", 1) + archive_item(*sent, fill=40))

    def test_eight_items_go_in_the_second_form_and_seven_in_the_standard_one(self):
        self.server.on(1, 9, lambda request: fake.Answer(b""))
        for count, compressed in ((7, False), (8, True)):
            with self.subTest(count=count):
                items = b"".join(archive_item(1, 0, 2, fill=i) for i in range(count))
                self.assert_done(self.command("archive", items.hex()))
                request = self.sent(9)[-1]
                self.assertEqual(len(fake.frame(1, 9) + request.payload), 7 + 4 + 32 * count)
                self.assertEqual(request.compressed, compressed)
                self.assertEqual(request.payload, struct.pack("<i", count) + items)

    def test_an_archive_item_of_another_size_sends_nothing(self):
        items = archive_item(1, 0, 2) + archive_item(1, 0, 2, size=28)
        run = self.command("archive", items.hex())
        self.assertEqual(run.error(), [invalid("DbeSetArchiveLevel", "ALDescItems")])
        self.assertEqual(self.sent(), [])

    def test_local_machine_information_is_held_until_released(self):
        answers = {3: b"machine", 4: b""}
        self.server.on(1, 11, lambda request: fake.Answer(answers[struct.unpack("<i", request.payload)[0]]))
        run = self.command("machine-info", 3)
        self.assertEqual((run.one("size"), run.one("data"), run.one("held")), (["7"], [b"machine".hex()], ["1"]))
        run = self.command("machine-info", 4)
        self.assertEqual((run.one("size"), run.one("data"), run.one("held")), (["0"], ["null"], ["0"]))

    def test_local_machine_data_is_cut_to_262144_bytes(self):
        self.server.on(1, 12, lambda request: fake.Answer(struct.pack("<i", len(request.payload))))
        run = self.command("machine-data", 9, "fill:300000")
        payload = self.sent(12)[-1].payload
        self.assertEqual(payload, struct.pack("<i", 9) + bytes(i & 0xFF for i in range(262144)))
        self.assertEqual(run.one("out"), [str(4 + 262144)])
        self.assertIn("ClipSizeT failed - Size > MaxSize", run.stderr)

        run = self.command("machine-data", -1, "a1b2")
        self.assertEqual(self.sent(12)[-1].payload, struct.pack("<i", -1) + b"\xa1\xb2")
        self.assertNotIn("ClipSizeT", run.stderr)

    def test_file_group_operation(self):
        self.server.on(1, 904, lambda request: fake.Answer(b""))
        self.assert_done(self.command("file-group", ID.hex(), -9))
        self.assertEqual(self.sent(904)[-1].payload, ID + struct.pack("<i", -9))

    def test_options_and_bandwidth_send_nothing(self):
        self.assert_done(self.command("options", 3))
        self.assert_done(self.command("bandwidth", 64000))
        self.assertEqual(self.sent(), [])


def vca_item(i, text=None):
    """The wire form of the probe's item i."""
    out = struct.pack("<3i", 10 * i + 1, 10 * i + 2, 10 * i + 3)
    out += struct.pack("<4q", 1000000 + i, i + 1, 2000 + i, 3000 + i)
    out += bytes((i + k) & 0xFF for k in range(32))
    out += struct.pack("<4q", 4000 + i, 5000 + i, 6000 + i, 7000 + i) + bytes(32)
    return out + (b"\x00" if text is None else b"\x01" + text8(text))


def vca_batch(want, first, count):
    return struct.pack("<BBi", want, 0, count) + b"".join(vca_item(i) for i in range(first, first + count))


class VcaData(Case):
    def setUp(self):
        super().setUp()
        self.server.close_after_oneway = False

    def test_300_items_go_one_way_in_batches_of_128_128_and_44(self):
        run = self.command("vca", 0, 0, 300)
        self.assert_done(run)
        self.server.wait_for(lambda: len(self.server.oneway) == 3)
        self.assertEqual([(r.group, r.command) for r in self.server.oneway], [(1, 14)] * 3)
        self.assertEqual([r.payload for r in self.server.oneway],
                         [vca_batch(0, 0, 128), vca_batch(0, 128, 128), vca_batch(0, 256, 44)])
        self.assertEqual(self.sent(), [])

    def test_one_way_batches_still_queued_when_the_command_returns_are_written_before_the_close(self):
        # The server reads nothing after the first batch until the probe printed "done", so most of
        # the 64 batches (about 1.2 MB) still wait in the client's queue when the probe disconnects.
        count = 128 * 64
        self.server.oneway_gate = threading.Event()
        self.addCleanup(self.server.oneway_gate.set)
        self.login()
        probe = ProbeLines(self, [PROBE, "server-command", "127.0.0.1:%d" % self.server.port, "Sysadmin", "-",
                                  "vca", "0", "0", str(count)], self.env)
        probe.until("done")
        self.server.oneway_gate.set()
        lines, err = probe.finish()
        self.assertEqual([line for line in lines if line[0] == "error"], [], err)
        self.server.wait_for(lambda: len(self.server.closed) == 1)
        self.assertEqual(len(self.server.oneway), 64)
        self.assertEqual(self.server.oneway[-1].payload, vca_batch(0, count - 128, 128))

    def test_results_land_in_the_items_in_order(self):
        def answer(request):
            count = struct.unpack_from("<i", request.payload, 2)[0]
            first = struct.unpack_from("<q", request.payload, 6 + 12)[0] - 1000000
            results = [-(first + k) * 100 for k in range(count)]
            return fake.Answer(struct.pack("<I", count) + struct.pack("<%dq" % count, *results))

        self.server.on(1, 14, answer)
        run = self.command("vca", 1, 0, 300)
        self.assertEqual([r.payload for r in self.sent(14)],
                         [vca_batch(1, 0, 128), vca_batch(1, 128, 128), vca_batch(1, 256, 44)])
        self.assertEqual(run.all("result"), [[str(i), str(-i * 100)] for i in range(300)])

    def test_the_servers_result_count_limits_what_is_written(self):
        for name, k, given, written in [("fewer", 2, 2, 2), ("more", 9, 9, 5), ("none", 0, 0, 0)]:
            with self.subTest(name):
                self.server.on(1, 14, lambda request, k=k, given=given: fake.Answer(
                    struct.pack("<I", k) + struct.pack("<%dq" % given, *range(50, 50 + given))))
                run = self.command("vca", 1, 0, 5)
                self.assertEqual(run.all("result"),
                                 [[str(i), str(50 + i if i < written else -1)] for i in range(5)])

    def test_larger_items_are_walked_by_their_size(self):
        self.server.on(1, 14, lambda request: fake.Answer(struct.pack("<I3q", 3, 7, 8, 9)))
        run = self.command("vca", 1, 0, 3, "0:size=200", "1:size=136")
        self.assertEqual(self.sent(14)[-1].payload, vca_batch(1, 0, 3))
        self.assertEqual(run.all("result"), [["0", "7"], ["1", "8"], ["2", "9"]])

    def test_item_texts_by_encoding(self):
        self.server.on(1, 14, lambda request: fake.Answer(struct.pack("<I", 0)))
        for encoding, sent in ((0, "Zähler ✓"), (1, "Zähler ✓"), (2, ""), (7, "")):
            with self.subTest(encoding=encoding):
                self.command("vca", 1, encoding, 2, "1:text=Zähler ✓")
                self.assertEqual(self.sent(14)[-1].payload,
                                 struct.pack("<BBi", 1, 0, 2) + vca_item(0) + vca_item(1, sent))

    def test_bad_items_are_refused_before_anything_is_sent(self):
        cases = [("DataTime 0 in item 7", ["7:time=0"], "DataTime"),
                 ("ChannelID 0", ["200:channel=0"], "ChannelID"),
                 ("ChannelID -1", ["3:channel=-1"], "ChannelID"),
                 ("an item of 120 bytes", ["3:size=120"], "ItemSize"),
                 ("an item of 127 bytes", ["299:size=127"], "ItemSize")]
        for name, overrides, parameter in cases:
            with self.subTest(name):
                for want in (0, 1):
                    run = self.command("vca", want, 0, 300, *overrides)
                    self.assertEqual(run.error(), [invalid("StoreVCAData", parameter)])
        self.assertEqual((self.sent(), self.server.oneway), ([], []))

    def test_a_server_before_version_304_has_no_vca_data_store(self):
        self.version = 303
        run = self.command("vca", 1, 0, 3)
        self.assertEqual(run.error(), [["1000", "0", "Command not implemented: Server command version too old."]])
        self.assertEqual(self.sent(), [])


class FileTransfer(Case):
    def setUp(self):
        super().setUp()
        self.data = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(200000))
        handle, self.path = tempfile.mkstemp(dir=self.folder)
        os.write(handle, self.data)
        os.close(handle)
        self.addCleanup(os.remove, self.path)
        self.server.on(1, 900, lambda request: fake.Answer(struct.pack("<qi", 0x1122334455, 1)))
        self.server.on(1, 901, lambda request: fake.Answer(b""))
        self.server.on(1, 903, lambda request: fake.Answer(struct.pack("<i", 0)))
        self.holds = self.data

    def digest_answer(self, request):
        handle, position, length = struct.unpack("<qqi", request.payload)
        held = self.holds[position:position + length]
        return fake.Answer(struct.pack("<i", 1 if held else 0) + (hashlib.sha512(held).digest() if held else bytes(64)))

    def transfer(self):
        self.server.on(1, 902, self.digest_answer)
        return self.command("transfer", self.path, ID.hex(), "Aufzeichnung.bin")

    def frames(self):
        """The commands in order; the blocks (903) go in the second form. (901 goes
        in it too, but a payload that small is never compressed.)"""
        for request in self.sent(903):
            self.assertTrue(request.compressed)
        return [r.command for r in self.sent()]

    def blocks(self):
        return [(0x1122334455, p, min(65536, len(self.data) - p)) for p in range(0, len(self.data), 65536)]

    def test_blocks_the_server_holds_with_the_same_digest_are_not_sent(self):
        self.assert_done(self.transfer())
        self.assertEqual(self.frames(), [900] + [902] * 4 + [901])
        opened, *digests, closed = self.sent()
        self.assertEqual(opened.payload, ID + struct.pack("<i", 1) + text16("Aufzeichnung.bin"))
        self.assertEqual([struct.unpack("<qqi", r.payload) for r in digests], self.blocks())
        self.assertEqual(closed.payload, struct.pack("<q", 0x1122334455))

    def test_blocks_the_server_lacks_or_holds_otherwise_are_sent(self):
        for name, holds in (("none", b""), ("other bytes", bytes(len(self.data)))):
            with self.subTest(name):
                self.server.requests.clear()
                self.holds = holds
                self.assert_done(self.transfer())
                self.assertEqual(self.frames(), [900] + [902, 903] * 4 + [901])
                sent = [r.payload for r in self.sent(903)]
                self.assertEqual([struct.unpack_from("<qqi", p) for p in sent], self.blocks())
                self.assertEqual([len(p) - 20 for p in sent], [65536, 65536, 65536, 3392])
                self.assertEqual(b"".join(p[20:] for p in sent), self.data)

    def test_a_stop_from_the_server_ends_the_blocks(self):
        self.holds = b""
        self.server.on(1, 903, lambda request: fake.Answer(struct.pack("<i", 1)))
        self.assert_done(self.transfer())
        self.assertEqual(self.frames(), [900, 902, 903, 901])

    def test_a_transfer_the_server_does_not_want_ends_after_900(self):
        self.server.on(1, 900, lambda request: fake.Answer(struct.pack("<qi", 5, 0)))
        self.assert_done(self.transfer())
        self.assertEqual(self.frames(), [900])

    def test_a_failure_after_900_closes_the_transfer_first(self):
        calls = []

        def second_fails(request):
            calls.append(request)
            if len(calls) == 2:
                return fake.Error(5, 77, "Zantor::ServerException", "Block unknown", "")
            return self.digest_answer(request)

        self.server.on(1, 902, second_fails)
        run = self.command("transfer", self.path, ID.hex(), "x")
        self.assertEqual(run.error(), [["5", "77", "Block unknown"]])
        self.assertEqual(self.frames(), [900, 902, 902, 901])

        self.server.requests.clear()
        self.server.on(1, 902, lambda request: fake.Answer(b"\x01\x00"))
        run = self.command("transfer", self.path, ID.hex(), "x")
        self.assertEqual(run.error(), [["0", "0", READ_FAILED]])
        self.assertEqual(self.frames(), [900, 902, 901])

    def test_a_missing_file_sends_nothing(self):
        run = self.command("transfer", os.path.join(self.folder, "fehlt.bin"), ID.hex(), "x")
        self.assertEqual(run.error()[0][:2], ["2", "2"])
        self.assertEqual(self.sent(), [])


def field_list(fields):
    out = struct.pack("<I", len(fields))
    for table, field, type_code, attribute in fields:
        out += text8(table) + text8(field) + struct.pack("<iii", type_code, 99, attribute)
    return out


FIELDS = field_list([("VCAData", "ChannelID", 7, 0), ("VCAData", "Text", 10, 80)])


def rows(count):
    out = struct.pack("<ii", 2, count)
    for row in range(count):
        text = ("r%d" % row).encode("utf-16-le")
        out += (struct.pack("<6i", 1, row, 5, 6, -1, -1) + struct.pack("<qi", 1000 + row, 0)
                + struct.pack("<Hq", 0, 10 + row) + struct.pack("<Hi", 1, len(text) // 2) + text + b"\0\0"
                + b"\xff\xff")
    return out


class DataSets(Case):
    def setUp(self):
        super().setUp()
        self.server.on(2, 100, lambda request: fake.Answer(struct.pack("<i", 17) + FIELDS))
        self.server.on(2, 101, lambda request: fake.Answer(b""))
        self.server.on(2, 102, lambda request: fake.Answer(rows(2)))

    def dataset(self, statement, *options):
        run, code = self.probe("dataset", statement, *options)
        self.assertEqual(code, 0, run.lines)
        return run

    def group2(self):
        return [request for request in self.server.requests if request.group == 2]

    def check_rows(self, run, handle):
        self.assertEqual(run.error(), [])
        self.assertEqual(run.one("open"), [str(handle), "2"])
        self.assertEqual(run.all("field"), [["0", "VCADATA.CHANNELID", "7", "0", "0"],
                                            ["1", "VCADATA.TEXT", "10", "80", "0"]])
        self.assertEqual(run.one("wait"), ["1"])
        lines = ["\t".join(line) for line in run.lines]
        self.assertEqual(lines[lines.index("status 2"):lines.index("closed")],
                         ["status 2", "record 0 bookmark " + (struct.pack("<6i", 1, 0, 5, 6, -1, -1)
                                                             + struct.pack("<qi", 1000, 0)).hex(),
                          "field 0 10", 'field 1 "r0"',
                          "record 1 bookmark " + (struct.pack("<6i", 1, 1, 5, 6, -1, -1)
                                                  + struct.pack("<qi", 1001, 0)).hex(),
                          "field 0 11", 'field 1 "r1"'])

    def test_a_data_set_on_the_logged_in_connection(self):
        run = self.dataset("SELECT ChannelID, Text FROM VCAData")
        self.assertEqual(run.one("async"), ["0"])
        self.check_rows(run, 17)
        opened, fetched, closed = self.group2()
        self.assertEqual((opened.command, opened.payload),
                         (100, struct.pack("<i", 0) + text8("SELECT ChannelID, Text FROM VCAData")))
        self.assertEqual((fetched.command, struct.unpack_from("<i", fetched.payload)), (102, (17,)))
        self.assertEqual((closed.command, closed.payload), (101, struct.pack("<i", 17)))
        self.assertEqual({r.packet.channel for r in self.group2()}, {0})

    def test_an_open_of_256_request_bytes_goes_in_the_second_form(self):
        for length, compressed in ((238, False), (239, True)):
            with self.subTest(length=length):
                statement = "S" * length
                self.dataset(statement)
                opened = [r for r in self.group2() if r.command == 100][-1]
                self.assertEqual(len(fake.frame(2, 100) + opened.payload), 256 if compressed else 255)
                self.assertEqual((opened.compressed, opened.payload),
                                 (compressed, struct.pack("<i", 0) + text8(statement)))

    def test_a_data_set_on_a_channel_of_its_own(self):
        self.async_requests = True
        def channel_info(info, request):
            if info.get("requesttype") == 1:
                return fake.vlis("", [("DataSetOpenResult", buffer_value(b"\x01" + struct.pack("<i", 23) + FIELDS))])
            return fake.vlis("", [])

        self.server.on_channel_info(channel_info)
        self.server.on(2, 100, lambda request: fake.Error(1, 2, "x", "not on the connection", ""))
        run = self.dataset("SELECT ChannelID, Text FROM VCAData", "--async")
        self.assertEqual(run.one("async"), ["1"])
        self.check_rows(run, 23)
        opened, closing = [entry for entry in self.server.channel_lists if entry[2].get("handler") == 2]
        self.assertEqual((opened[2]["requesttype"], opened[2]["description"]), (1, "DataSet"))
        self.assertEqual(opened[3], [("DataSetOpenRequest",
                                      (BUFFER, struct.pack("<i", 0) + text8("SELECT ChannelID, Text FROM VCAData")))])
        self.assertEqual(closing[2]["requesttype"], 2)
        self.assertEqual(closing[3], [("DataSetCloseRequest", (BUFFER, struct.pack("<i", 23)))])
        self.assertEqual(closing[1], opened[1])
        (fetched,) = self.group2()
        self.assertEqual((fetched.command, struct.unpack_from("<i", fetched.payload)), (102, (23,)))
        self.assertEqual(fetched.packet.channel, opened[1])
        self.assertNotEqual(opened[1], 0)

    def test_the_channels_request_is_compressed_from_256_bytes_on(self):
        self.async_requests = True
        self.server.on_channel_info(lambda info, request: fake.vlis("", [(
            "DataSetOpenResult", buffer_value(b"\x01" + struct.pack("<i", 23) + FIELDS))]))
        for statement, compressed in (("SELECT 1", False), ("SELECT " + "A, " * 100 + "B FROM T", True)):
            with self.subTest(compressed=compressed):
                self.dataset(statement, "--async")
                opened = [entry for entry in self.server.channel_lists if entry[2].get("requesttype") == 1][-1]
                self.assertEqual(opened[3], [("DataSetOpenRequest", (BUFFER, struct.pack("<i", 0) + text8(statement)))])
                self.assertEqual(opened[4], compressed)

    def test_an_answer_list_without_the_result_is_the_value_list_error(self):
        self.async_requests = True
        run = self.dataset("SELECT 1", "--async")
        self.assertEqual(run.error(), [["0", "0", "ValueList.Get(name, Buffer::PtrType): value not found: value name = "
                                       "DataSetOpenResult"]])
        self.assertEqual(self.group2(), [])

    def test_without_the_servers_asynchronous_requests_async_is_refused(self):
        run, code = self.probe("dataset", "SELECT 1", "--async")
        self.assertEqual((code, run.one("async")), (1, ["0"]))
        self.assertEqual(self.group2(), [])


if __name__ == "__main__":
    unittest.main()
