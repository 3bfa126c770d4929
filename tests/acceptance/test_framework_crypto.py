"""Checksums, pattern search, Base64, GUID texts, digests, the RSA signer and
the ciphers through zantor-probe, checked against Python's zlib, hashlib,
base64 and pow(), openssl-generated keys and the published test vectors.
Bytes go to the probe and come back as hexadecimal text.
"""
import base64
import hashlib
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest
import zlib

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "zantor-probe")


def run(*args):
    done = subprocess.run([PROBE, *args], capture_output=True, timeout=60)
    out = done.stdout
    if out.endswith(b"\n"):
        out = out[:-1]
    return done.returncode, out.decode("latin-1")


def ok(*args):
    code, out = run(*args)
    if code != 0:
        raise AssertionError("%r failed (%d): %s" % (args, code, out))
    return out


def failure(*args):
    code, out = run(*args)
    if code != 1:
        raise AssertionError("%r: expected a raised exception, got %d: %s" % (args, code, out))
    fields = out.split("\t")
    return [fields[0], int(fields[1]), int(fields[2])] + fields[3:]


def crc32c(data):
    """The running value of reflected CRC-32C from 0xFFFFFFFF, not inverted."""
    table = []
    for i in range(256):
        value = i
        for _ in range(8):
            value = (value >> 1) ^ 0x82F63B78 if value & 1 else value >> 1
        table.append(value)
    crc = 0xFFFFFFFF
    for byte in data:
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]
    return crc


def hx(data):
    return data.hex() if data else "-"


class Checksums(unittest.TestCase):
    def test_crc32_is_the_complement_of_zlib(self):
        digits = b"123456789"
        self.assertEqual(ok("crc32", "crc32", hx(digits)), "340bc6d9")
        self.assertEqual(int("340bc6d9", 16), zlib.crc32(digits) ^ 0xFFFFFFFF)
        self.assertEqual(ok("crc32", "crc32", hx(digits), "5"), "340bc6d9")
        rng = random.Random(5)
        for n in (0, 1, 2, 3, 4, 5, 17, 1000):
            data = bytes(rng.randrange(256) for _ in range(n))
            self.assertEqual(int(ok("crc32", "crc32", hx(data), str(n // 2)), 16),
                             zlib.crc32(data) ^ 0xFFFFFFFF, n)

    def test_crc32c_check_value(self):
        self.assertEqual(ok("crc32", "crc32c", hx(b"123456789")), "1cf96d7c")
        self.assertEqual(int(ok("crc32c-fast", hx(b"123456789")), 16) ^ 0xFFFFFFFF, 0xE3069283)
        self.assertEqual(ok("crc32c-fast", "-"), "ffffffff")

    def test_crc32_file_over_large_and_empty_files(self):
        folder = tempfile.mkdtemp(prefix="halcyra-crc-")
        self.addCleanup(shutil.rmtree, folder, True)
        data = random.Random(8).randbytes(3 * 1024 * 1024 + 17)  # blocks, then a short tail
        path = os.path.join(folder, "data")
        with open(path, "wb") as f:
            f.write(data)
        self.assertEqual(int(ok("crc32-file", "crc32", path), 16), zlib.crc32(data) ^ 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(data[:100001])
        self.assertEqual(int(ok("crc32-file", "crc32c", path), 16), crc32c(data[:100001]))
        open(path, "wb").close()
        self.assertEqual(ok("crc32-file", "crc32", path), "ffffffff")
        code, _ = run("crc32-file", "crc32", os.path.join(folder, "missing"))
        self.assertEqual(code, 2)

    def test_pattern_search_at_the_ends(self):
        data = bytes(range(1, 21))
        self.assertEqual(ok("find-pattern", hx(data), hx(data[-7:])), "13")
        self.assertEqual(ok("find-pattern", hx(data), hx(data + b"\x15")), "null")
        self.assertEqual(ok("find-pattern", hx(data), "-"), "null")
        self.assertEqual(ok("find-start-code", "ff000000010203"), "2")
        self.assertEqual(ok("find-start-code", "000002000001"), "3")
        self.assertEqual(ok("find-start-code", "0000"), "null")

    def test_stream_copy_copies_every_byte(self):
        data = bytes(random.Random(2).randrange(256) for _ in range(100))
        self.assertEqual(ok("stream-copy", hx(data)), data.hex())


class Base64(unittest.TestCase):
    def test_encoding_and_line_breaks(self):
        for raw, text in ((b"abc", "YWJj"), (b"ab", "YWI="), (b"a", "YQ==")):
            self.assertEqual(ok("base64-encode", hx(raw)), text)
        self.assertEqual(ok("base64-encode", "-"), "")
        data = bytes(range(57))
        line = base64.b64encode(data).decode()
        self.assertEqual(ok("base64-encode", hx(data), "75"), line + "\r\n")
        data = bytes(range(58))
        whole = base64.b64encode(data).decode()
        self.assertEqual(ok("base64-encode", hx(data), "75"), whole[:76] + "\r\n" + whole[76:])
        self.assertEqual(ok("base64-encode-wide", "ä€"), base64.b64encode("ä€".encode()).decode())

    def test_decoding(self):
        cases = (("YWJj", "true", b"abc"), ("YWI=", "true", b"ab"), ("YQ==", "true", b"a"),
                 ("Y", "true", b""), ("YW Jj", "false", b"a"), ("YWJj=ignored", "true", b"abc"),
                 ("YW\\x0d\\nJj", "true", b"abc"), ("YW*", "false", b"a"), ("*YWJj", "false", b""))
        for text, flag, raw in cases:
            self.assertEqual(ok("base64-decode", text), "%s %s" % (flag, raw.hex()), text)
        data = bytes(range(200))
        wrapped = ok("base64-encode", hx(data), "75").replace("\r", "\\x0d").replace("\n", "\\n")
        self.assertEqual(ok("base64-decode", wrapped), "true " + data.hex())


class Guids(unittest.TestCase):
    def test_text_forms(self):
        upper = "{6B29FC40-CA47-1067-B31D-00DD010662DA}"
        lower = "6b29fc40-ca47-1067-b31d-00dd010662da"
        self.assertEqual(ok("guid-parse", upper), lower)
        self.assertEqual(ok("guid-parse", lower), lower)
        self.assertEqual(ok("guid-parse", lower + "xyz"), lower)
        self.assertEqual(ok("guid-parse", upper, "w"), "{" + lower + "}")
        for bad in ("{" + lower, lower.replace("-", "+", 1), lower[:-1], "g" + lower[1:], ""):
            self.assertEqual(failure("guid-parse", bad),
                             ["Zantor::GuidConversionException", 0, 0, "Conversion of guid '%s' failed." % bad])

    def test_guids_from_texts_and_new_guids(self):
        self.assertEqual(ok("guid-from-text", ""), "d98c1dd4-008f-04b2-e980-0998ecf8427e")
        digest = hashlib.md5(b"camera").digest()
        expected = "%s-%s-%s-%s-%s" % (digest[3::-1].hex(), digest[5:3:-1].hex(), digest[7:5:-1].hex(),
                                       digest[8:10].hex(), digest[10:].hex())
        self.assertEqual(ok("guid-from-text", "camera"), expected)
        seen = set()
        for _ in range(5):
            text = ok("guid-new")
            self.assertRegex(text, r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
            seen.add(text)
        self.assertEqual(len(seen), 5)


class Digests(unittest.TestCase):
    def test_standard_vectors_in_pieces(self):
        data = bytes(random.Random(9).randrange(256) for _ in range(300))
        for name in ("md5", "sha256", "sha512"):
            for raw in (b"", b"abc", data):
                for piece in ("1", "63", "64", "65"):
                    self.assertEqual(ok("digest", name, hx(raw), piece), hashlib.new(name, raw).hexdigest(),
                                     (name, len(raw), piece))

    def test_md2(self):
        self.assertEqual(ok("digest", "md2", "-"), "8350e5a3e24c153df2275c9f80692773")
        self.assertEqual(ok("digest", "md2", hx(b"abc")), "da853b0d3f88d99b30283a69e6ded6bb")
        alphabet = b"abcdefghijklmnopqrstuvwxyz"
        for piece in ("1", "15", "16", "17"):
            self.assertEqual(ok("digest", "md2", hx(alphabet), piece), "4e8ddff3650292ab5a4108c3aa47940b")


def key_record(openssl_text, bits):
    """The 708-byte record from `openssl rsa -text` output."""
    fields = {}
    name = None
    for line in openssl_text.splitlines():
        match = re.match(r"^(\w+):\s*(\d+)?", line)
        if match and not line.startswith(" "):
            name = match.group(1)
            fields[name] = int(match.group(2)) if match.group(2) else ""
            continue
        if name and line.startswith(" ") and isinstance(fields[name], str):
            fields[name] += line.strip().replace(":", "")
    number = {k: (int(v, 16) if isinstance(v, str) else v) for k, v in fields.items()}
    record = bits.to_bytes(4, "little")
    for key, size in (("modulus", 128), ("publicExponent", 128), ("privateExponent", 128), ("prime1", 64),
                      ("prime2", 64), ("exponent1", 64), ("exponent2", 64), ("coefficient", 64)):
        record += number[key].to_bytes(size, "big")
    assert len(record) == 708
    return record, number["modulus"], number["publicExponent"]


def small_prime(rng, bits):
    """A random prime (Miller-Rabin with 40 rounds) whose top bit is set."""
    while True:
        candidate = rng.getrandbits(bits) | (1 << (bits - 1)) | 1
        d, r = candidate - 1, 0
        while d % 2 == 0:
            d, r = d // 2, r + 1
        for _ in range(40):
            x = pow(rng.randrange(2, candidate - 1), d, candidate)
            if x in (1, candidate - 1):
                continue
            for _ in range(r - 1):
                x = pow(x, 2, candidate)
                if x == candidate - 1:
                    break
            else:
                break
        else:
            return candidate


@unittest.skipUnless(shutil.which("openssl"), "openssl is not installed")
class Signer(unittest.TestCase):
    def make_key(self, bits):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        pem = os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "genrsa", "-out", pem, str(bits)], check=True, capture_output=True)
        text = subprocess.run(["openssl", "rsa", "-in", pem, "-text", "-noout"], check=True,
                              capture_output=True, text=True).stdout
        record, n, e = key_record(text, bits)
        path = os.path.join(folder, "key.bin")
        with open(path, "wb") as f:
            f.write(record)
        return path, n, e

    def test_signature_verifies_with_the_public_key(self):
        path, n, e = self.make_key(1024)
        data = b"exported video " * 40
        prefixes = {"md5": (bytes.fromhex("3020300c06082a864886f70d020505000410"), hashlib.md5(data).digest()),
                    "md2": (bytes.fromhex("3020300c06082a864886f70d020205000410"), None)}
        for algorithm, (prefix, digest) in prefixes.items():
            result, signature = ok("sign", algorithm, path, data.hex()).split(" ")
            self.assertEqual(result, "0")
            self.assertEqual(len(signature), 256)
            block = pow(int(signature, 16), e, n).to_bytes(128, "big")
            self.assertEqual(block[:2], b"\x00\x01")
            self.assertEqual(block[2:128 - 35], b"\xff" * (128 - 37))
            self.assertEqual(block[128 - 35:128 - 16], b"\x00" + prefix)
            if digest is not None:
                self.assertEqual(block[-16:], digest)
            else:
                self.assertEqual(block[-16:].hex(), ok("digest", "md2", data.hex()))

    def test_short_key_fails_with_1033(self):
        # openssl refuses keys this short: two 176-bit primes made here.
        rng = random.Random(11)
        p, q = small_prime(rng, 176), small_prime(rng, 176)
        n, e = p * q, 65537
        d = pow(e, -1, (p - 1) * (q - 1))
        record = (352).to_bytes(4, "little") + b"".join(
            v.to_bytes(size, "big") for v, size in ((n, 128), (e, 128), (d, 128), (p, 64), (q, 64),
                                                    (d % (p - 1), 64), (d % (q - 1), 64), (pow(q, -1, p), 64)))
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "key.bin")
        with open(path, "wb") as f:
            f.write(record)
        self.assertEqual(ok("sign", "md5", path, "616263"), "1033 ")


class Ciphers(unittest.TestCase):
    def test_blowfish_vectors_and_errors(self):
        self.assertEqual(ok("blowfish", "encrypt", "0000000000000000", "0000000000000000"), "4ef997456198dd78")
        self.assertEqual(ok("blowfish", "encrypt", "ffffffffffffffff", "ffffffffffffffff"), "51866fd5b85ecb8a")
        twice = ok("blowfish", "encrypt", "0102030405", "00" * 16)
        self.assertNotEqual(twice[:16], twice[16:])
        self.assertEqual(ok("blowfish", "decrypt-cbc", "0102030405", twice), "00" * 16)
        self.assertEqual(ok("blowfish", "encrypt", "text:pass", "00" * 8),
                         ok("blowfish", "encrypt", b"pass".hex(), "00" * 8))
        self.assertEqual(failure("blowfish", "encrypt", "01", "00" * 9)[1:],
                         [0, 1, "Size must be a multiple of 8 in function Zantor::CBlowFish::EncryptRaw"])
        self.assertEqual(failure("blowfish", "decrypt", "01", "00" * 6, "w")[2:],
                         [2, "Invalid source argument in function Zantor::CBlowFish::Decrypt"])

    def test_salsa20_published_stream(self):
        key = "80" + "00" * 31
        stream = ("e3be8fdd8beca2e3ea8ef9475b29a6e7003951e1097a5c38d23b7a5fad9f6844"
                  "b22c97559e2723c7cbbd3fe4fc8d9a0744652a83e72a9c461876af4d7ef1a117")
        self.assertEqual(ok("salsa20", key, "0", "0", "00" * 64), stream)
        longer = ok("salsa20", key, "0", "0", "00" * 170)
        self.assertEqual(longer[:128], stream)
        self.assertEqual(ok("salsa20", key, "0", "0", "00" * 170, "10,60,100"), longer)
        self.assertEqual(ok("salsa20", key, "0", "0", "00" * 170, "170", "restart"), longer)
        self.assertEqual(failure("salsa20", "00" * 31, "0", "0", "00")[3],
                         "Salsa20: Invalid key size. Expected 32 byte.")
        self.assertEqual(failure("salsa20", key, "0", "0", "-")[3],
                         "Parameter Size invalid in function Salsa20::DeEncrypt")

    def test_rc4_vectors(self):
        self.assertEqual(ok("rc4", "0102030405", "00" * 8), "b2396305f03dc027")
        self.assertEqual(ok("rc4", b"Key".hex(), b"Plaintext".hex()), "bbf316e8d940af0ad3")
        self.assertEqual(ok("rc4", "text:Key", b"Plaintext".hex()), "bbf316e8d940af0ad3")
        self.assertEqual(ok("rc4", "text:", "00" * 8), "de188941a3375d3a")
        self.assertEqual(ok("rc4", "00", "00" * 8), "de188941a3375d3a")


class BadArguments(unittest.TestCase):
    """Every command answers bad arguments with its usage line and exit code 2."""

    def usage_lines(self):
        done = subprocess.run([PROBE], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        lines = {}
        for line in done.stderr.decode().splitlines():
            if line.startswith("  "):
                name, _, usage = line.strip().partition(" ")
                lines[name] = usage
        self.assertIn("crc32-file", lines)
        return lines

    def assert_refused(self, *args):
        done = subprocess.run([PROBE, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(done.returncode, 2, (args, done.stdout, done.stderr))
        self.assertIn("usage: zantor-probe %s " % args[0], done.stderr.decode())

    def test_commands_without_their_arguments(self):
        for name, usage in self.usage_lines().items():
            # "<x>..." lists may be empty.
            if usage.startswith("<") and not usage.split(" ")[0].endswith("..."):
                with self.subTest(name):
                    self.assert_refused(name)

    def test_malformed_arguments(self):
        for args in (("crc32", "crc32", "/etc/hostname"), ("crc32", "crc16", "00"), ("crc32-file", "md5", "/dev/null"),
                     ("crc32c-fast", "00", "zz"), ("crc32c-fast", "0g"), ("find-pattern", "zz", "00"),
                     ("easter", "x"), ("digest", "md5", "00", "99999999999999999999999")):
            with self.subTest(args):
                self.assert_refused(*args)


if __name__ == "__main__":
    unittest.main()
