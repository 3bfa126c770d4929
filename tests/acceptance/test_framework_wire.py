"""Framework connections on the wire: a peer that builds and parses packets
with struct against `zantor-probe serve`. A packet is a 20-byte little-endian
header, then its payload:

  u8 protocol 3 | u8 packet type | u8 flags (1 always) | u8 request id bits 32-39
  u16 logical channel | u8 reserved | u8 encryption | u32 payload length
  u32 request id bits 0-31 | i32 payload type (-1: none)

The server's handler: command group 1, command 1 answers 1 and the bytes after
the command id, command 2 is refused (code 7, class 3); one-way packets come
back with their payload type; channel info requests are answered with a copy
of the request list.
"""
import os
import socket
import struct
import threading
import unittest

from test_framework_buffers import fixed, text8, text16, vlis
from test_framework_login import command_id
from zantor_crypto_peer import peer_closed, read_exactly, start_serve, stop_serve

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "zantor-probe")
TIMEOUT = 30

HEADER = struct.Struct("<BBBBHBBIIi")
UINT32, INT32 = 6, 7


def header(packet_type, length, request_id=0, channel=0, payload_type=-1, protocol=3):
    return HEADER.pack(protocol, packet_type, 1, request_id >> 32 & 0xFF, channel, 0, 0, length,
                       request_id & 0xFFFFFFFF, payload_type)


def packet(packet_type, payload, **fields):
    return header(packet_type, len(payload), **fields) + payload


def int_list(name, *entries, tag=INT32):
    return vlis(name, [(key, fixed(tag, value)) for key, value in entries])


class Peer:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data)

    def read(self, count):
        return read_exactly(self.sock, count)

    def packet(self):
        """(header bytes, fields, payload)."""
        head = self.read(20)
        fields = HEADER.unpack(head)
        return head, fields, self.read(fields[7])

    def request(self, payload, request_id):
        self.send(packet(1, payload, request_id=request_id))
        return self.packet()

    def ended(self):
        """True when the server closes the connection (within the time-out)."""
        return peer_closed(self.sock)


class ServeChild:
    """Runs `zantor-probe serve 0` for the test class; its port in cls.port."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.port = start_serve(PROBE)

    @classmethod
    def tearDownClass(cls):
        stop_serve(cls.server)


class WireTest(ServeChild, unittest.TestCase):
    def peer(self):
        peer = Peer(self.port)
        self.addCleanup(peer.close)
        return peer

    def assert_echo_works(self, peer):
        _, fields, payload = peer.request(command_id(1, 1) + b"ok", 9)
        self.assertEqual((fields[1], fields[8], payload), (2, 9, b"\x01ok"))

    def test_echo_command_exact_bytes(self):
        request = bytes.fromhex("66 01 00 00 01 30 33") + b"\x0b\x06\x00\x00\x00hello\x00"
        for id_byte3 in (0x00, 0x05):
            peer = self.peer()
            sent = bytearray.fromhex("03 01 01 00 00 00 00 00 12 00 00 00 07 00 00 00 FF FF FF FF")
            sent[3] = id_byte3
            peer.send(bytes(sent) + request)
            expected = bytearray.fromhex("03 02 01 00 00 00 00 00 0C 00 00 00 07 00 00 00 FF FF FF FF")
            expected[3] = id_byte3
            head, _, payload = peer.packet()
            self.assertEqual(head, bytes(expected))
            self.assertEqual(payload, b"\x01" + request[7:])

    def test_refused_command_gets_the_failure_record(self):
        _, fields, payload = self.peer().request(command_id(1, 2), 0x0300000011)
        self.assertEqual(fields[1:5], (2, 1, 3, 0))  # answer, channel 0, id bits 32-39 kept
        self.assertEqual(fields[8], 0x11)
        self.assertEqual(payload, b"\x00" + struct.pack("<ii", 3, 7) + text8("Zantor::ZantorException")
                         + text16("Command refused") + text8(""))

    def test_unknown_commands_are_refused_and_the_connection_goes_on(self):
        peer = self.peer()
        for request in (command_id(1, 3), command_id(2, 1), b"\x67" + command_id(1, 1)[1:], b""):
            _, fields, payload = peer.request(request, 4)
            self.assertEqual(fields[1], 2)
            self.assertEqual(payload[:9], b"\x00" + struct.pack("<ii", 3, 3), request)
        self.assert_echo_works(peer)

    def test_one_way_brings_the_acknowledgement_then_the_echo(self):
        peer = self.peer()
        peer.send(packet(0, b"one way", payload_type=42))
        head, _, payload = peer.packet()
        acknowledgement = int_list("logicalChannelrequest", ("operation", 3), tag=UINT32)
        self.assertEqual(len(acknowledgement), 55)
        self.assertEqual(head, header(7, 55))
        self.assertEqual(payload, acknowledgement)
        head, _, payload = peer.packet()
        self.assertEqual(head, header(0, 7, payload_type=42))
        self.assertEqual(payload, b"one way")

    def test_logical_channel_open_and_info_request(self):
        peer = self.peer()
        peer.send(packet(7, int_list("logicalChannelrequest", ("receiver", 12), ("operation", 1)),
                         request_id=0x21))
        head, _, payload = peer.packet()
        answer = int_list("logicalChannelrequestanswer", ("logicalChannel", 1), tag=UINT32)
        self.assertEqual(head, header(8, len(answer), request_id=0x21))
        self.assertEqual(payload, answer)
        self.assertTrue(payload.endswith(b"logicalChannel\x00" + bytes.fromhex("06 01000000")), payload.hex())

        info = vlis("logicalChannelrequest", [("requesttype", fixed(INT32, 1)), ("handler", fixed(INT32, 12)),
                                              ("description", text16("probe"))])
        request = vlis("probeRequest", [("camera", fixed(INT32, 3)), ("name", text8("gate"))])
        peer.send(packet(9, info + request, request_id=0x22, channel=1))
        head, _, payload = peer.packet()
        expected = b"\x01" + vlis("", []) + request
        self.assertEqual(head, header(2, len(expected), request_id=0x22, channel=1))
        self.assertEqual(payload, expected)

        # Traffic on the new channel stays on it; the acknowledgement travels on channel 0.
        peer.send(packet(0, b"on one", channel=1, payload_type=5))
        self.assertEqual(peer.packet()[1][:5], (3, 7, 1, 0, 0))
        head, _, payload = peer.packet()
        self.assertEqual((head, payload), (header(0, 6, channel=1, payload_type=5), b"on one"))

    def test_corrupt_headers_end_only_their_connection(self):
        survivor = self.peer()
        cases = {
            "protocol 4": header(1, 0, protocol=4),
            "PUT": b"PUT / HTTP/1.1\r\n\r\n\0\0",
            "2^31 bytes": header(1, 2 ** 31),
        }
        for name, data in cases.items():
            with self.subTest(name):
                victim = self.peer()
                victim.send(data)
                self.assertTrue(victim.ended())
                self.assert_echo_works(survivor)


class PipelinedTraffic(unittest.TestCase):
    """Peers that write many packets before reading: the server answers them
    all, stays responsive and still stops when asked."""

    def setUp(self):
        self.server, self.port = start_serve(PROBE)
        self.addCleanup(self.stop)
        self.stopped = False

    def stop(self):
        if not self.stopped:
            self.stopped = True
            stop_serve(self.server)

    def peer(self):
        peer = Peer(self.port)
        self.addCleanup(peer.close)
        return peer

    def send_in_background(self, peer, data):
        """Writes while the test reads, as a pipelining peer does; errors of a closed connection are kept."""
        errors = []

        def write():
            try:
                peer.send(data)
            except OSError as error:
                errors.append(error)

        writer = threading.Thread(target=write)
        writer.start()
        self.addCleanup(writer.join)
        return writer, errors

    def test_all_channel_opens_are_answered_and_the_limit_ends_the_connection(self):
        peer = self.peer()
        opens = b"".join(packet(7, int_list("logicalChannelrequest", ("receiver", 3), ("operation", 1)),
                                request_id=number) for number in range(1, 1000))
        self.send_in_background(peer, opens + packet(1, command_id(1, 1) + b"ping", request_id=5000))
        for number in range(1, 1000):
            head, _, payload = peer.packet()
            answer = int_list("logicalChannelrequestanswer", ("logicalChannel", number), tag=UINT32)
            self.assertEqual((head, payload), (header(8, len(answer), request_id=number), answer))
        _, fields, payload = peer.packet()
        self.assertEqual((fields[1], fields[8], payload), (2, 5000, b"\x01ping"))

        # 1000 channels with channel 0: one more open ends the connection ("Max logical channels reached").
        beyond = b"".join(packet(7, int_list("logicalChannelrequest", ("receiver", 3), ("operation", 1)),
                                 request_id=number) for number in range(1000, 6000))
        self.send_in_background(peer, beyond)
        self.assertTrue(peer.ended())
        _, fields, payload = self.peer().request(command_id(1, 1) + b"still there", 6)
        self.assertEqual((fields[1], payload), (2, b"\x01still there"))
        self.stop()

    def test_requests_beyond_both_queue_limits(self):
        # More requests than the receive queue holds, more answers than the send queue holds.
        peer = self.peer()
        count = 3000
        self.send_in_background(peer, b"".join(packet(1, command_id(1, 1) + struct.pack("<I", number),
                                                      request_id=number + 1) for number in range(count)))
        for number in range(count):
            _, fields, payload = peer.packet()
            self.assertEqual((fields[1], fields[8], payload), (2, number + 1, b"\x01" + struct.pack("<I", number)))
        self.stop()

    def test_channel_opens_and_closes_without_reading_then_a_stop(self):
        # The peer reads nothing: the server stops reading too, and still stops when its input ends.
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(TIMEOUT)
        sock.connect(("127.0.0.1", self.port))
        peer = Peer.__new__(Peer)
        peer.sock = sock
        self.addCleanup(peer.close)
        pair = (packet(7, int_list("logicalChannelrequest", ("receiver", 3), ("operation", 1)), request_id=1)
                + packet(7, int_list("logicalChannelrequest", ("logicalChannel", 1), ("operation", 2)),
                         request_id=2))
        writer, errors = self.send_in_background(peer, pair * 100000)
        self.assertEqual(peer.packet()[1][1], 8)
        self.stop()
        writer.join(TIMEOUT)
        self.assertTrue(errors)  # the connection was closed under the writer


if __name__ == "__main__":
    unittest.main()
