"""Encrypted framework connections end to end: the independent peer of
zantor_crypto_peer, holding signing pairs of its own that the test writes into
a private registry, runs the signed key exchange against `zantor-probe serve`
(the peer connects with key set 1, the server accepts with key set 0) and then
talks to the server's echo command through the negotiated cipher.
"""
import os
import shutil
import struct
import tempfile
import unittest

import zantor_crypto_peer as peer
from probe_case import PROBE, REG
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


if __name__ == "__main__":
    unittest.main()
