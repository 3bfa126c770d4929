#!/usr/bin/env python3
"""The password forms through plxdbi-probe against an independent peer:
SHA-512 and SHA-256 from hashlib, Blowfish-CBC and AES-256-CBC from the openssl
command, Salsa20/20 from zantor_crypto_peer. The test's registry holds its own
secret values, so every form here depends on them.

Text digest: SHA-512 of the text's UTF-16LE bytes, 128 lower-case hex digits.
"N" form: Blowfish-CBC (zero IV, no padding) under the key (the setting
"DefaultPasswordKey" when none is given) of the 64 digest bytes followed by the
check block "NFormChk"; "N" + Base64 of the first 64 bytes + Base64 of the last
8. The form without the check, "N" + Base64 of the 64 bytes, still opens.
Plug-in record: tag (8) | R (16) | length XOR mask (u32) | c random bytes |
text | d random bytes, c = R[14] >> 2, d = R[15] >> 2 (kind B: raised so that
bytes 8.. are whole 16-byte blocks); bytes 8.. sealed with Salsa20/20 (kind A,
key SHA-256 of "PluginKeySourceA", nonce "PluginNonceA") or AES-256-CBC (kind
B, key SHA-256 of "PluginKeySourceB", IV "PluginIvB").
Scramble: Base64 of the UTF-8 of the pairs (k, t + k); t = second - first.
"""

import base64
import hashlib
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import zantor_crypto_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
SECRETS_PATH = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI\\Secrets"
TAG_A = bytes.fromhex("5d4f41af918b45a0")
TAG_B = bytes.fromhex("cd4cb04f6b8e3287")


def digest(text):
    return hashlib.sha512(text.encode("utf-16-le")).digest()


def blowfish_key16(key):
    """Blowfish cycles its key over the schedule, so a key whose length divides
    16 is the same key repeated to the 16 bytes that `openssl enc` takes."""
    assert 16 % len(key) == 0, "the peer takes keys of 1, 2, 4, 8 or 16 bytes"
    return key * (16 // len(key))


def blowfish_cbc(key, data, decrypt=False):
    return peer.openssl("enc", "-bf-cbc", "-provider", "legacy", "-provider", "default", "-nopad",
                        *(("-d",) if decrypt else ()), "-K", blowfish_key16(key).hex(), "-iv", "00" * 8, data=data)


def aes_cbc(key, iv, data, decrypt=False):
    return peer.openssl("enc", "-aes-256-cbc", "-nopad", *(("-d",) if decrypt else ()),
                        "-K", key.hex(), "-iv", iv.hex(), data=data)


class Secrets:
    def __init__(self):
        self.default_key = os.urandom(16)
        self.source_a, self.source_b = os.urandom(16), os.urandom(16)
        self.nonce_a, self.iv_b = os.urandom(8), os.urandom(16)
        self.mask_a, self.mask_b = struct.unpack("<II", os.urandom(8))

    def install(self, env):
        def reg(*args):
            subprocess.run([REG, "set", SECRETS_PATH, *map(str, args)], check=True, env=env, timeout=60)
        reg("DefaultPasswordKey", "binary", self.default_key.hex())
        reg("PluginKeySourceA", "binary", self.source_a.hex())
        reg("PluginKeySourceB", "binary", self.source_b.hex())
        reg("PluginNonceA", "binary", self.nonce_a.hex())
        reg("PluginIvB", "binary", self.iv_b.hex())
        reg("PluginLengthMaskA", "dword", self.mask_a)
        reg("PluginLengthMaskB", "dword", self.mask_b)

    def crypt(self, kind, body, decrypt):
        if kind == "A":
            return peer.Salsa20(hashlib.sha256(self.source_a).digest(), self.nonce_a).crypt(body)
        return aes_cbc(hashlib.sha256(self.source_b).digest(), self.iv_b, body, decrypt)

    def open(self, record):
        """(kind, text, c, d) of a record."""
        kind = {TAG_A: "A", TAG_B: "B"}[record[:8]]
        plain = self.crypt(kind, record[8:], True)
        r = plain[:16]
        length = struct.unpack("<I", plain[16:20])[0] ^ (self.mask_a if kind == "A" else self.mask_b)
        c = r[14] >> 2
        text = plain[20 + c:20 + c + length]
        return kind, text, c, len(record) - 28 - c - length

    def seal(self, kind, text):
        r = os.urandom(16)
        c, d = r[14] >> 2, r[15] >> 2
        if kind == "B" and (c + d + len(text) + 4) % 16:
            d += 16 - (c + d + len(text) + 4) % 16
        mask = self.mask_a if kind == "A" else self.mask_b
        plain = r + struct.pack("<I", len(text) ^ mask) + os.urandom(c) + text + os.urandom(d)
        return (TAG_A if kind == "A" else TAG_B) + self.crypt(kind, plain, False)


class PasswordForms(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-passwords-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"),
                        XDG_DATA_HOME=os.path.join(self.folder, "data"))
        self.secrets = Secrets()
        self.secrets.install(self.env)

    def run_probe(self, *args, code=0):
        done = subprocess.run([PROBE, *args], capture_output=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        out = done.stdout.decode("utf-8")
        self.assertTrue(out.endswith("\n"), out)
        return out[:-1]

    def peer_plain(self, text, key=None):
        chain = blowfish_cbc(key or self.secrets.default_key, digest(text) + b"NFormChk")
        return "N" + base64.b64encode(chain[:64]).decode() + base64.b64encode(chain[64:]).decode()

    def peer_unchecked(self, text, key=None):
        return "N" + base64.b64encode(blowfish_cbc(key or self.secrets.default_key, digest(text))).decode()

    def test_plain_form_equals_the_peers(self):
        empty = self.run_probe("encode", "2", "")
        self.assertRegex(empty, r"^N[A-Za-z0-9+/]{86}==[A-Za-z0-9+/]{11}=$")
        self.assertEqual(empty[:89], self.peer_unchecked(""))
        self.assertEqual(empty, self.peer_plain(""))
        self.assertEqual(self.run_probe("encode", "2", "Passwort"), self.peer_plain("Passwort"))
        self.assertEqual(self.run_probe("encode", "2", "Passwort", ""), self.peer_plain("Passwort"))
        self.assertEqual(self.run_probe("encode", "255", "x"), self.run_probe("encode", "2", "x"))
        key = bytes.fromhex("00112233")
        self.assertEqual(self.run_probe("encode", "2", "abc", key.hex()), self.peer_plain("abc", key))

    def test_decode_gives_the_digest_text(self):
        key = bytes.fromhex("00112233")
        for text in ("", "Passwort", "Gr\u00fc\u00dfe \u20ac \U0001F511"):
            expected = digest(text).hex()
            self.assertEqual(self.run_probe("decode", self.peer_plain(text)), expected)
            self.assertEqual(self.run_probe("decode", self.run_probe("encode", "2", text)), expected)
            self.assertEqual(self.run_probe("decode", self.peer_plain(text, key), key.hex()), expected)
            self.assertEqual(self.run_probe("decode", self.peer_unchecked(text, key), key.hex()), expected)

    def test_the_check_refuses_another_key(self):
        key = bytes.fromhex("00112233")
        self.assertEqual(self.run_probe("decode", self.peer_plain("abc", key), "00112234"), "false")
        self.assertEqual(self.run_probe("decode", self.peer_plain("abc", key)), "false")
        # Without the check another key gives another digest.
        other = self.run_probe("decode", self.peer_unchecked("abc", key), "00112234")
        self.assertEqual(len(other), 128)
        self.assertNotEqual(other, digest("abc").hex())

    def test_internal_form(self):
        self.assertEqual(self.run_probe("internal-encode", "abc"), digest("abc").hex())
        key = bytes.fromhex("00112233")
        self.assertEqual(self.run_probe("internal-encode", "abc", key.hex()), blowfish_cbc(key, digest("abc")).hex())

    def test_protected_forms(self):
        for mode, letter in (("0", "M"), ("1", "U"), ("-7", "M")):
            first = self.run_probe("encode", mode, "x")
            second = self.run_probe("encode", mode, "x")
            self.assertEqual((first[0], second[0]), (letter, letter))
            self.assertNotEqual(first, second)
            for text in (first, second):
                self.assertEqual(self.run_probe("decode", text), digest("x").hex())
        keyed = self.run_probe("encode", "0", "x", "0a0b0c")
        self.assertEqual(self.run_probe("decode", keyed, "0a0b0c"), digest("x").hex())
        self.assertEqual(self.run_probe("decode", keyed, "0a0b0d"), "false")
        self.assertEqual(self.run_probe("decode", keyed), "false")

    def test_broken_texts_decode_to_false(self):
        plain = self.peer_unchecked("abc")
        raw = base64.b64decode(plain[1:])
        for text in ("X" + plain[1:], "N" + base64.b64encode(raw[:63]).decode(), "M" + plain[1:], "N"):
            self.assertEqual(self.run_probe("decode", text), "false", text)

    def test_plugin_records_open_at_the_peer(self):
        for reserved, kind in (("0", "A"), ("1", "B")):
            for _ in range(3):
                record = bytes.fromhex(self.run_probe("plugin-encode", reserved, "secret"))
                self.assertEqual(record[:8], TAG_A if kind == "A" else TAG_B)
                got_kind, text, c, d = self.secrets.open(record)
                self.assertEqual((got_kind, text), (kind, b"secret"))
                self.assertLessEqual(c, 63)
                self.assertEqual(len(record), 28 + c + 6 + d)
                if kind == "A":
                    self.assertLessEqual(d, 63)
                else:
                    self.assertEqual((len(record) - 8) % 16, 0)
                    self.assertLess(d, 63 + 16)

    def test_peer_records_open_in_the_probe(self):
        for kind in ("A", "B"):
            for text in (b"", b"secret", "Kamera-P\u00e4sswort".encode()):
                record = self.secrets.seal(kind, text)
                self.assertEqual(self.run_probe("plugin-decode", record.hex()).encode(), text)

    def test_broken_records_open_to_nothing(self):
        record_a = self.secrets.seal("A", b"secret")
        unknown = bytearray(record_a)
        unknown[0] ^= 0x80
        for record in (record_a[:27], bytes(unknown), TAG_B + os.urandom(20)):
            self.assertEqual(self.run_probe("plugin-decode", record.hex()), "", record.hex())

    def test_reserved_two_is_refused(self):
        out = self.run_probe("plugin-encode", "2", "x", code=1)
        fields = out.split("\t")
        self.assertEqual(fields[1:], ["1", "0", "Parameter Reserved invalid in function MrvSecrets::EncodePluginPassword"])

    def test_scramble(self):
        texts = [self.run_probe("scramble", "Sysadmin") for _ in range(2)]
        self.assertNotEqual(texts[0], texts[1])
        for scrambled in texts:
            pairs = base64.b64decode(scrambled).decode("utf-8")
            self.assertEqual(len(pairs), 16)
            keys, values = pairs[0::2], pairs[1::2]
            self.assertTrue(all(k in "0123456789abcdef" for k in keys), keys)
            self.assertEqual("".join(chr((ord(v) - ord(k)) % 65536) for k, v in zip(keys, values)), "Sysadmin")


if __name__ == "__main__":
    unittest.main()
