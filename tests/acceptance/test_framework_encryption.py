"""Encrypted framework connections end to end: the independent peer of
zantor_crypto_peer, holding signing pairs of its own that the test writes into
a private registry, runs the signed key exchange against `zantor-probe serve`
(the peer connects with key set 1, the server accepts with key set 0) and then
talks to the server's echo command through the negotiated cipher.
"""
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import unittest

import zantor_crypto_peer as peer
from probe_case import PROBE, REG
from test_framework_buffers import fixed, parse_value, parse_vlis, text16, vlis
from test_framework_login import command_id

ECHO = command_id(1, 1)


def echo_request(fill):
    """A 33-byte echo command; the server answers 01 and the bytes after the command id."""
    return ECHO + bytes([fill]) * 26


class PairsInRegistry:
    """A private registry folder holding fresh signing pairs A and B."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="halcyra-encryption-")
        cls.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(cls.folder, "registry"))
        cls.pair_a, cls.pair_b = peer.new_signing_pairs()
        peer.install_signing_pairs(REG, cls.env, cls.pair_a, cls.pair_b)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)


class ServeEncryption(PairsInRegistry, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server, cls.port = peer.start_serve(PROBE, cls.env)

    @classmethod
    def tearDownClass(cls):
        try:
            peer.stop_serve(cls.server)
        finally:
            super().tearDownClass()

    def connect(self):
        connection = peer.PeerConnection.connect(self.port, self.pair_a, self.pair_b)
        self.addCleanup(connection.close)
        return connection

    def assert_key_exchange_packet(self, wire):
        # type 0, flags 05, channel 0, byte 7 = 0, 423 bytes, request id 0, payload type -1
        self.assertEqual(wire[:20], bytes.fromhex("03 00 05 00 00 00 00 00 A7 01 00 00 00 00 00 00 FF FF FF FF"))
        self.assertEqual(len(wire), 20 + peer.MESSAGE_LENGTH)

    def test_exchange_then_encrypted_echo(self):
        for algorithm, echo_length, encryption in ((peer.AES256, 48, 0x8F), (peer.SALSA20, 33, 0x80)):
            with self.subTest(algorithm=algorithm):
                connection = self.connect()
                reply = connection.initiate(algorithm)
                self.assert_key_exchange_packet(connection.last_sent)
                self.assert_key_exchange_packet(reply.wire)
                body, signature = reply.payload[:peer.SIGNED_LENGTH], reply.payload[peer.SIGNED_LENGTH:]
                self.assertEqual(struct.unpack_from("<i", body), (algorithm,))
                self.assertTrue(peer.ecdsa_verify(self.pair_b.x, self.pair_b.y, signature, body))
                self.assertFalse(peer.ecdsa_verify(self.pair_a.x, self.pair_a.y, signature, body))

                sent = []
                for request_id in (7, 8):
                    request = echo_request(0x41)
                    answer = connection.request(request, request_id)
                    sent.append(connection.last_sent)
                    self.assertEqual(len(sent[-1]), 20 + echo_length)
                    self.assertEqual(sent[-1][7], encryption)
                    self.assertEqual((answer.type, answer.request_id), (peer.ANSWER, request_id))
                    self.assertTrue(answer.encryption & 0x80)
                    self.assertEqual(answer.payload, b"\x01" + request[len(ECHO):])
                # The chain runs on: the same request leaves as other bytes.
                self.assertNotEqual(sent[0][20:], sent[1][20:])

                # A one-way packet comes back encrypted; the acknowledgement travels in the clear.
                connection.send(peer.ONE_WAY, b"one way", payload_type=42)
                packets = sorted((connection.receive(), connection.receive()), key=lambda p: p.type)
                self.assertEqual((packets[0].type, packets[0].payload_type, packets[0].payload),
                                 (peer.ONE_WAY, 42, b"one way"))
                self.assertTrue(packets[0].encryption & 0x80)
                self.assertTrue(peer.is_acknowledgement(packets[1]))
                self.assertEqual(packets[1].encryption, 0)

    def test_refused_messages_close_without_reply(self):
        def changed(offset):
            return lambda session: bytes(b ^ 1 if i == offset else b for i, b in enumerate(session.message()))

        cases = {
            "key text changed": changed(60),
            "salt text changed": changed(280),
            "signature changed": changed(400),
            "algorithm 5": lambda session: session.message(5),
            "algorithm 1": lambda session: session.message(peer.NONE),
            "signed with pair B": lambda session: peer.key_exchange_message(
                peer.AES256, peer.ecdh_public_blob(session.ephemeral), session.salt, self.pair_b),
        }
        for name, message in cases.items():
            with self.subTest(name):
                connection = self.connect()
                connection.send_key_exchange(message(peer.CryptSession(peer.AES256, 1, self.pair_a, self.pair_b)))
                self.assertTrue(connection.ended())

    def test_plaintext_request_after_the_exchange_gets_no_answer(self):
        connection = self.connect()
        connection.initiate(peer.AES256)
        connection.send(peer.REQUEST, echo_request(0x31), request_id=1, encrypt=False)
        answer = connection.request(echo_request(0x32), 2)
        self.assertEqual((answer.request_id, answer.payload), (2, b"\x01" + b"\x32" * 26))

    def test_second_key_exchange_message_ends_the_connection(self):
        connection = self.connect()
        connection.initiate(peer.SALSA20)
        connection.send_key_exchange(connection.crypt.message())
        self.assertTrue(connection.ended())


def split_lists(data):
    """The first value list of data and the bytes after it."""
    _, at = parse_value(data, 4)
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    for _ in range(2 * count):
        _, at = parse_value(data, at)
    return data[:at], data[at:]


SERVER_REQUEST_ID = 0x55


class ScriptedServer:
    """The accepting end for `zantor-probe connect`: answers the echo command as serve does, opens
    and closes channels, and sends one request of its own before it answers the first echo."""

    def __init__(self, connection):
        self.connection = connection
        self.received = []
        self.server_request_answer = None
        self.next_channel = 1

    def run(self):
        """Handles packets until the client closes the connection."""
        while True:
            try:
                packet = self.connection.receive()
            except (EOFError, ConnectionResetError):
                return
            self.handle(packet)

    def handle(self, packet):
        self.received.append(packet)
        reply = dict(request_id=packet.request_id, channel=packet.channel)
        if packet.type == peer.REQUEST and packet.payload.startswith(ECHO):
            if self.server_request_answer is None:
                self.ask_the_client()
            self.connection.send(peer.ANSWER, b"\x01" + packet.payload[len(ECHO):], **reply)
        elif packet.type == peer.ANSWER and packet.request_id == SERVER_REQUEST_ID:
            self.server_request_answer = packet
        elif packet.type == peer.CHANNEL_REQUEST and not peer.is_acknowledgement(packet):
            entries = {name: value for name, (_, value) in parse_vlis(packet.payload)[1]}
            answer = []
            if entries["operation"] == 1:
                answer = [("logicalChannel", fixed(7, self.next_channel))]
                self.next_channel += 1
            self.connection.send(peer.CHANNEL_ANSWER, vlis("logicalChannelrequestanswer", answer),
                                 request_id=packet.request_id)
        elif packet.type == peer.CHANNEL_INFO_REQUEST:
            _, request = split_lists(packet.payload)
            self.connection.send(peer.ANSWER, b"\x01" + vlis("", []) + request, **reply)

    def ask_the_client(self):
        self.connection.send(peer.REQUEST, command_id(1, 1) + b"from the server", request_id=SERVER_REQUEST_ID)
        while self.server_request_answer is None:
            self.handle(self.connection.receive())


class ConnectAgainstPeer(PairsInRegistry, unittest.TestCase):
    def connect_to_peer(self, algorithm, pair_a=None):
        """Runs `connect` against a ScriptedServer; (exit code, lines, server, first packet)."""
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        listener.settimeout(peer.TIMEOUT)
        client = subprocess.Popen([PROBE, "connect", "127.0.0.1:%d" % listener.getsockname()[1], str(algorithm)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        try:
            sock, _ = listener.accept()
            connection = peer.PeerConnection(sock, pair_a or self.pair_a, self.pair_b)
            self.addCleanup(connection.close)
            first = connection.receive()
            server = ScriptedServer(connection)
            if first.flags & peer.FLAG_KEY_EXCHANGE:
                try:
                    connection.respond(first)
                except peer.KeyExchangeRefused:
                    server = None
            else:
                server.handle(first)
            if server:
                server.run()
            out, _ = client.communicate(timeout=peer.TIMEOUT)
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
        return client.returncode, out.decode().splitlines(), server, first

    def test_connect_completes_against_the_peer(self):
        echo = "echo " + (b"\x01" + b"abcdefghijklmnopqrstuvwxyz").hex()
        # algorithm given, algorithm used, echo request length and encryption byte on the wire
        cases = ((0, 2, 48, 0x8F), (3, 3, 33, 0x80), (1, None, 33, 0))
        for algorithm, used, length, encryption in cases:
            with self.subTest(algorithm=algorithm):
                code, lines, server, first = self.connect_to_peer(algorithm)
                exchange = [] if used is None else ["key exchange %d ok" % used]
                self.assertEqual(lines, ["connected"] + exchange + [echo, "channel opened 1", "channel closed"])
                self.assertEqual(code, 0)
                if used is None:
                    self.assertEqual(first.type, peer.REQUEST)  # no exchange: the echo comes first, in the clear
                else:
                    self.assertEqual(first.wire[:20], bytes.fromhex(
                        "03 00 05 00 00 00 00 00 A7 01 00 00 00 00 00 00 FF FF FF FF"))
                    self.assertEqual(struct.unpack_from("<i", first.payload), (used,))
                echo_request = next(p for p in server.received if p.type == peer.REQUEST)
                self.assertEqual((len(echo_request.wire), echo_request.wire[7]), (20 + length, encryption))
                self.assertEqual(echo_request.payload, ECHO + b"abcdefghijklmnopqrstuvwxyz")
                if used is not None:
                    self.assertTrue(all(p.encryption & 0x80 for p in server.received[1:]
                                        if not peer.is_acknowledgement(p)))

                answer = server.server_request_answer
                self.assertEqual(answer.channel, 0)
                self.assertEqual(answer.payload[:9], b"\x00" + struct.pack("<ii", 3, 8))
                self.assertIn(text16("ServerRequest not implemented"), answer.payload)

    def test_refused_exchange_fails_the_connection(self):
        stranger, _ = peer.new_signing_pairs()
        code, lines, _, _ = self.connect_to_peer(2, pair_a=stranger)
        self.assertEqual((code, lines), (1, ["connected", "key exchange failed"]))


if __name__ == "__main__":
    unittest.main()
