#!/usr/bin/env python3
"""The backup encrypters through plxdbi-probe encrypt, against independent
ciphers: AES-256-CBC from the openssl command, RC4 from plx_backup_peer, Salsa20/20
from zantor_crypto_peer.

plxdbi-probe encrypt KIND KEYHEX|-text TEXT [id:HEX] steps...: first line
"kind K keyid HEX|-", then the ciphertext of each data:HEX step in hex;
pos:P restarts the cipher at P. A -text key has key size 0.
AES and Salsa20 key with SHA-256 of the key bytes; AES SetPosition(p) sets the
chaining value to the little-endian words low(p), high(p), ~low(p), ~high(p);
Salsa20 SetPosition(p) takes p as nonce; RC4 restarts its key stream.
"""

import hashlib
import os
import struct
import subprocess
import unittest

import zantor_crypto_peer as peer
from plx_backup_peer import rc4_stream

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
RC4, AES, SALSA20 = 1, 2, 3


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def aes_cbc(key, iv, data):
    return peer.openssl("enc", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", iv.hex(), data=data)


def position_iv(p):
    low, high = p & 0xFFFFFFFF, p >> 32
    return struct.pack("<4I", low, high, ~low & 0xFFFFFFFF, ~high & 0xFFFFFFFF)


def salsa20_stream(key_bytes, nonce, count):
    return peer.Salsa20(hashlib.sha256(key_bytes).digest(), struct.pack("<Q", nonce)).crypt(bytes(count))


class Encrypters(unittest.TestCase):
    def run_probe(self, *args, ok=True):
        done = subprocess.run([PROBE, "encrypt", *map(str, args)], capture_output=True, timeout=60)
        if ok:
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def encrypt(self, kind, key, *steps):
        """(first line, [ciphertexts]); key is bytes or ("-text", text)."""
        key_args = list(key) if isinstance(key, tuple) else [key.hex()]
        lines = self.run_probe(kind, *key_args, *steps).stdout.decode().split("\n")
        self.assertEqual(lines[-1], "")
        return lines[0], [bytes.fromhex(line) for line in lines[1:-1]]

    def test_aes_against_openssl(self):
        key = hashlib.sha256(b"k").digest()
        data = os.urandom(48)
        head, out = self.encrypt(AES, b"k", "data:" + data.hex(), "pos:0", "data:" + data.hex(),
                                 "pos:0x0000000100000002", "data:" + data.hex(),
                                 "data:" + data[:16].hex(), "data:" + data[16:].hex())
        self.assertEqual(head, "kind 2 keyid -")
        self.assertEqual(out[0], aes_cbc(key, bytes(16), data))
        self.assertEqual(position_iv(0), bytes(8) + b"\xff" * 8)
        self.assertEqual(out[1], aes_cbc(key, position_iv(0), data))
        self.assertEqual(position_iv(0x0000000100000002), bytes.fromhex("0200000001000000fdfffffffeffffff"))
        self.assertEqual(out[2], aes_cbc(key, position_iv(0x0000000100000002), data))
        # The chaining value runs on from one call to the next.
        self.assertEqual(out[3] + out[4], aes_cbc(key, out[2][-16:], data))
        self.assertNotEqual(out[0], out[1])

    def test_aes_refuses_part_blocks(self):
        done = self.run_probe(AES, "6b", "data:" + "00" * 15, ok=False)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"Unable to encrypt data.", done.stdout + done.stderr)

    def test_rc4_against_python(self):
        key = bytes(range(1, 17))
        data = os.urandom(1000)
        _, out = self.encrypt(RC4, key, "data:" + data[:1].hex(), "data:" + data[1:64].hex(),
                              "data:" + data[64:].hex())
        self.assertEqual(b"".join(out), xor(data, rc4_stream(key, 1000)))

    def test_rc4_restarts_at_any_position(self):
        key = b"backup key"
        _, first = self.encrypt(RC4, key, "data:" + "00" * 37, "pos:123456789", "data:" + "00" * 100)
        _, second = self.encrypt(RC4, key, "pos:0", "data:" + "00" * 100, "pos:5", "data:" + "00" * 100)
        self.assertEqual(first[1], rc4_stream(key, 100))
        self.assertEqual(second[0], first[1])
        self.assertEqual(second[1], first[1])

    def test_salsa20_against_python(self):
        key = b"salsa key bytes"
        data = os.urandom(1000)
        _, out = self.encrypt(SALSA20, key, "data:" + data[:1].hex(), "data:" + data[1:64].hex(),
                              "data:" + data[64:].hex())
        self.assertEqual(b"".join(out), xor(data, salsa20_stream(key, 0, 1000)))

    def test_salsa20_position_is_the_nonce(self):
        key = b"salsa key bytes"
        _, out = self.encrypt(SALSA20, key, "pos:7", "data:" + "00" * 70, "data:" + "00" * 10, "pos:7",
                              "data:" + "00" * 80, "pos:0x0000000100000002", "data:" + "00" * 64)
        self.assertEqual(out[0] + out[1], out[2])
        self.assertEqual(out[2], salsa20_stream(key, 7, 80))
        self.assertEqual(out[3], salsa20_stream(key, 0x0000000100000002, 64))

    def test_kinds_and_key_ids(self):
        cases = [(0, "-", "kind 2 keyid -"), (1, "-", "kind 1 keyid -"), (2, "-", "kind 2 keyid -"),
                 (3, "-", "kind 3 keyid -"), (7, "-", "kind 2 keyid -"),
                 (1, "00112233445566778899aabbccddeeff", "kind 1 keyid 00112233445566778899AABBCCDDEEFF")]
        for kind, key_id, head in cases:
            id_step = [] if key_id == "-" else ["id:" + key_id]
            first, _ = self.encrypt(kind, b"key", *id_step)
            self.assertEqual(first.upper(), head.upper(), (kind, key_id))

    def test_text_keys(self):
        long_text = "".join(chr(ord("a") + i % 26) for i in range(300))
        _, out = self.encrypt(RC4, ("-text", long_text), "data:" + "00" * 64)
        self.assertEqual(out[0], rc4_stream(long_text[:256].encode(), 64))
        _, out = self.encrypt(RC4, ("-text", "abc"), "data:" + "00" * 64)
        self.assertEqual(out[0], rc4_stream(b"abc", 64))

        self.assertEqual(hashlib.sha256(b"").hexdigest()[:8], "e3b0c442")
        _, out = self.encrypt(AES, ("-text", "whatever"), "data:" + "00" * 32)
        self.assertEqual(out[0], aes_cbc(hashlib.sha256(b"").digest(), bytes(16), bytes(32)))
        _, out = self.encrypt(SALSA20, ("-text", "whatever"), "data:" + "00" * 32)
        self.assertEqual(out[0], salsa20_stream(b"", 0, 32))


if __name__ == "__main__":
    unittest.main()
