#!/usr/bin/env python3
"""WriteThenReadStreamBuffer through plxdbi-probe stream-exchange against a
peer on 127.0.0.1 that speaks the raw buffer records:
  plain:      u32 length n, n bytes (n at most 4194304)
  enciphered: u32 12, u32 n, u32 flags, u32 cipher marker, n bytes
The enciphered runs first swap the two 423-byte key exchange messages as plain
records (the peer initiates with key set 1, the probe answers with key set 0)
and then use the AES-256 or Salsa20/20 session of zantor_crypto_peer.
"""

import os
import socket
import struct
import subprocess
import unittest

import zantor_crypto_peer as peer
from test_framework_encryption import PairsInRegistry

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
TIMEOUT = 30


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError("peer closed after %d of %d bytes" % (len(data), count))
        data += chunk
    return data


def read_plain(sock):
    (length,) = struct.unpack("<I", read_exactly(sock, 4))
    return read_exactly(sock, length)


def plain_record(payload):
    return struct.pack("<I", len(payload)) + payload


class StreamBuffers(PairsInRegistry, unittest.TestCase):
    def exchange(self, payload, serve, *options):
        """The probe's output line after `serve(connection)` answered it."""
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.settimeout(TIMEOUT)
            probe = subprocess.Popen([PROBE, "stream-exchange", str(listener.getsockname()[1]), payload.hex(),
                                      *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
            try:
                connection, _ = listener.accept()
                with connection:
                    connection.settimeout(TIMEOUT)
                    serve(connection)
                    out, err = probe.communicate(timeout=TIMEOUT)
            finally:
                if probe.poll() is None:
                    probe.kill()
                    probe.wait()
        self.assertEqual(probe.returncode, 0, out + err)
        return out.decode().strip()

    def test_plain_round_trip(self):
        payload = os.urandom(1000)
        received = []

        def serve(connection):
            received.append(read_plain(connection))
            connection.sendall(plain_record(b"answer"))

        self.assertEqual(self.exchange(payload, serve).lower(), b"answer".hex())
        self.assertEqual(received, [payload])

    def test_announced_length_above_the_limit_gives_null(self):
        def serve(connection):
            read_plain(connection)
            connection.sendall(struct.pack("<I", 4194305) + b"x")

        self.assertEqual(self.exchange(b"q", serve), "null")

    def test_write_to_a_closed_connection_gives_null(self):
        received = []

        def serve(connection):
            received.append(connection.recv(16))

        self.assertEqual(self.exchange(b"never", serve, "-closed"), "null")
        self.assertEqual(received, [b""])  # closed without a byte

    def test_enciphered_round_trip(self):
        for algorithm in (peer.AES256, peer.SALSA20):
            with self.subTest(algorithm=algorithm):
                payload = os.urandom(333)
                received = []

                def serve(connection):
                    session = peer.CryptSession(algorithm, peer.INITIATOR_KEY_SET, self.pair_a, self.pair_b)
                    connection.sendall(plain_record(session.message()))
                    reply = read_plain(connection)
                    self.assertEqual(len(reply), peer.MESSAGE_LENGTH)
                    session.process(reply)
                    header_length, length, _flags, marker = struct.unpack("<4I", read_exactly(connection, 16))
                    self.assertEqual(header_length, 12)
                    self.assertEqual(marker & 0x80, 0x80)
                    received.append(session.decrypt(read_exactly(connection, length), marker))
                    answer, answer_marker = session.encrypt(b"enciphered answer")
                    connection.sendall(struct.pack("<4I", 12, len(answer), 0, answer_marker) + answer)

                self.assertEqual(self.exchange(payload, serve, "-crypt").lower(), b"enciphered answer".hex())
                self.assertEqual(received, [payload])

if __name__ == "__main__":
    unittest.main()
