"""End-to-end test of the telegram layer against the test owner program.

Speaks the client protocol's framing from its byte layout: a frame is
  uint32 L XOR 0x534F4642, int32 L, payload, trailer "BFOE" (or 0x53454300 + c,
  c = 1: payload inverted), L = len(payload) + 12, little-endian.
A command payload starts with a uint32 command id (bit 24: request flag),
followed by tagged fields: a tag byte (0x80 | type) and the value.
"""
import datetime
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

SIGNATURE = 0x534F4642
PLAIN_TRAILER = b"BFOE"
REQUEST = 0x01000000


def frame(payload, trailer=PLAIN_TRAILER):
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + trailer


def recv_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed after %d of %d bytes" % (len(data), count))
        data += chunk
    return data


def recv_frame(sock):
    header = recv_exactly(sock, 8)
    word0, total = struct.unpack("<II", header)
    if word0 ^ total != SIGNATURE:
        raise AssertionError("bad signature in reply")
    rest = recv_exactly(sock, total - 8)
    if rest[-4:] != PLAIN_TRAILER:
        raise AssertionError("bad trailer in reply")
    return rest[:-4]


class Fields:
    """Reader of tagged fields."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def raw_u32(self):
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def tag(self, expected):
        tag = self.data[self.at]
        self.at += 1
        if tag != expected:
            raise AssertionError("tag 0x%02x where 0x%02x was expected" % (tag, expected))

    def int32(self):
        self.tag(0x89)
        (value,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        return value

    def uint32(self):
        self.tag(0x88)
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def boolean(self):
        self.tag(0x81)
        self.at += 1
        return self.data[self.at - 1] != 0

    def string(self):
        self.tag(0x91)
        (length,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        text = self.data[self.at:self.at + length]
        if self.data[self.at + length] != 0:
            raise AssertionError("string without its zero byte")
        self.at += length + 1
        return text.decode()

    def block(self):
        self.tag(0x94)
        (length,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        data = self.data[self.at:self.at + length]
        self.at += length
        return data

    def stamp(self):
        self.tag(0x8C)
        ms, day = struct.unpack_from("<ii", self.data, self.at)
        self.at += 8
        return ms, day

    def done(self):
        return self.at == len(self.data)


def utc_stamp_now():
    now = datetime.datetime.now(datetime.timezone.utc)
    day = (now.date() - datetime.date(1, 1, 1)).days + 1
    ms = ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.microsecond // 1000
    return ms, day


class TelegramLayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = os.environ.get("HALCYRA_TEST_DIR")
        if not folder:
            raise unittest.SkipTest("HALCYRA_TEST_DIR is not set")
        cls.owner = subprocess.Popen([os.path.join(folder, "telegram_owner")], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)
        line = cls.owner.stdout.readline().decode().split()
        if len(line) != 2 or line[0] != "PORT":
            cls.owner.kill()
            raise RuntimeError("the owner did not report its port")
        cls.port = int(line[1])

    @classmethod
    def tearDownClass(cls):
        cls.owner.stdin.close()
        try:
            cls.owner.wait(timeout=60)
        except subprocess.TimeoutExpired:
            cls.owner.kill()
            raise

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.addCleanup(sock.close)
        return sock

    def echo_of(self, sock):
        fields = Fields(recv_frame(sock))
        self.assertEqual(fields.raw_u32(), 0)
        command = fields.uint32()
        request = fields.boolean()
        rest = fields.block()
        self.assertTrue(fields.done())
        return command, request, rest

    def test_inquiry(self):
        sock = self.connect()
        sock.sendall(bytes.fromhex("52464f53 10000000 0100ff01 42464f45"))
        fields = Fields(recv_frame(sock))
        self.assertEqual(fields.raw_u32(), 0)
        self.assertEqual([fields.string() for _ in range(4)], ["Quandrel GmbH", "Halcyra", "telegram", "owner"])
        self.assertEqual([fields.int32() for _ in range(13)], [0, 6, 0, 5, 1, -1, -1, -1, 0, 0, 0, 0, 0])
        self.assertTrue(fields.done())

    def test_alive_check(self):
        sock = self.connect()
        sock.sendall(frame(struct.pack("<I", 0x00FF0020 | REQUEST)))
        self.assertEqual(recv_exactly(sock, 17), bytes.fromhex("53464f53 11000000 8900000000 42464f45"))

    def test_time_synchronisation(self):
        sock = self.connect()
        sock.sendall(frame(struct.pack("<I", 0xFE000006) + b"\x89" + struct.pack("<i", 3)))
        for _ in range(3):
            before = utc_stamp_now()
            sock.sendall(frame(struct.pack("<I", 0xFE000005 | REQUEST)))
            fields = Fields(recv_frame(sock))
            self.assertEqual(fields.raw_u32(), 0)
            ms, day = fields.stamp()
            self.assertTrue(fields.done())
            after = utc_stamp_now()
            self.assertLessEqual(before[1], day)
            self.assertLessEqual(day, after[1])
            if before[1] == day == after[1]:
                self.assertLessEqual(before[0] - 5, ms)
                self.assertLessEqual(ms, after[0] + 5)
        # The connection serves commands afterwards.
        sock.sendall(frame(struct.pack("<I", 0x00FF0020 | REQUEST)))
        self.assertEqual(recv_frame(sock), bytes.fromhex("8900000000"))

    def test_bad_round_count_gets_the_error_record(self):
        sock = self.connect()
        sock.sendall(frame(struct.pack("<I", 0xFE000006) + b"\x89" + struct.pack("<i", 51)))
        fields = Fields(recv_frame(sock))
        self.assertEqual(fields.raw_u32(), 0xFFFFFFFF)
        self.assertEqual((fields.int32(), fields.int32(), fields.string()), (0, 0, "SYNC PARAM ERROR"))

    def test_telegram_in_pieces_is_read_whole(self):
        sock = self.connect()
        payload = struct.pack("<I", 0x1234 | REQUEST) + b"\x89" + struct.pack("<i", -7) + b"\x91\x03\x00\x00\x00abc\x00"
        data = frame(payload)
        sock.sendall(data[:3])
        time.sleep(0.02)
        sock.sendall(data[3:8])
        for i in range(8, len(data)):
            time.sleep(0.002)
            sock.sendall(data[i:i + 1])
        command, request, rest = self.echo_of(sock)
        self.assertEqual(command, 0x1234)
        self.assertTrue(request)
        self.assertEqual(rest, payload[4:])

    def test_inverted_payload_reads_plain(self):
        sock = self.connect()
        payload = struct.pack("<I", 0x1001) + b"\x89" + struct.pack("<i", 1234567)
        inverted = bytes(~b & 0xFF for b in payload)
        sock.sendall(frame(inverted, bytes.fromhex("01434553")))
        command, request, rest = self.echo_of(sock)
        self.assertEqual(command, 0x1001)
        self.assertFalse(request)
        self.assertEqual(rest, payload[4:])

    def test_bad_frames_close_only_their_connection(self):
        good = self.connect()
        cases = {
            "bad signature": struct.pack("<II", 0x12345678, 16) + struct.pack("<I", 0x1001) + PLAIN_TRAILER,
            "length too small": struct.pack("<II", 8 ^ SIGNATURE, 8),
            "length too large": struct.pack("<II", 0x100001 ^ SIGNATURE, 0x100001),
            "bad trailer": frame(struct.pack("<I", 0x1001), b"XXXX"),
            "unknown code": frame(struct.pack("<I", 0x1001), bytes.fromhex("02434553")),
        }
        for name, data in cases.items():
            with self.subTest(name):
                bad = self.connect()
                bad.sendall(data)
                self.assertEqual(bad.recv(64), b"", "the bad client is closed")
                good.sendall(frame(struct.pack("<I", 0x00FF0020 | REQUEST)))
                self.assertEqual(recv_frame(good), bytes.fromhex("8900000000"), "the other client goes on")

    def test_disconnect(self):
        sock = self.connect()
        sock.sendall(frame(struct.pack("<I", 0x00FF0005 | REQUEST)))
        self.assertEqual(recv_exactly(sock, 16), frame(bytes.fromhex("00000000")))
        self.assertEqual(sock.recv(16), b"", "end of stream after the acknowledgement")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
