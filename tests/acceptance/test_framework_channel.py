"""Framework payload compression and the channel layer's registry settings
through zantor-probe. Python's zlib is the independent peer for the
compressed form: a zlib stream, then the uncompressed length and 0x334488FF,
both little-endian.

Settings are written with halcyra-reg into a private registry folder.
"""
import os
import resource
import struct
import unittest
import zlib

from probe_case import ProbeCase

SOCKET_KEY = "HKLM\\Software\\Quandrel\\Zantor\\Socket"
MULTICAST_KEY = "HKLM\\SOFTWARE\\Quandrel\\Mirrane\\Multicast"
TRAILER_MAGIC = 0x334488FF


def trailer(length):
    return struct.pack("<II", length, TRAILER_MAGIC)


def limit_address_space():
    # 1 GiB: a 2 GiB allocation cannot succeed.
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


class Base(ProbeCase):
    folder_prefix = "halcyra-fwchannel-"

    def payload(self, command, data, preexec_fn=None):
        """(changed, bytes) of compress/decompress."""
        out, _ = self.run_probe(command, data.hex() or "-", preexec_fn=preexec_fn)
        flag, _, hex_bytes = out.rstrip("\n").partition("\t")
        return flag == "1", bytes.fromhex(hex_bytes)


class Compression(Base):
    def test_short_and_incompressible_payloads_stay(self):
        for data in (bytes(95), os.urandom(96), b""):
            self.assertEqual(self.payload("compress", data), (False, data), len(data))

    def test_zeros_become_a_zlib_stream_with_the_trailer(self):
        changed, packed = self.payload("compress", bytes(1000))
        self.assertTrue(changed)
        self.assertEqual(packed[-8:], bytes.fromhex("E803 0000 FF88 4433"))
        self.assertEqual(zlib.decompress(packed[:-8]), bytes(1000))
        self.assertLess(len(packed), 1000)

    def test_peer_streams_inflate(self):
        for data in (os.urandom(5000), b"abc" * 700, b""):
            self.assertEqual(self.payload("decompress", zlib.compress(data) + trailer(len(data))), (True, data))

    def test_refusals_keep_the_payload(self):
        data = os.urandom(300)
        stream = zlib.compress(data)
        for packed in (stream + struct.pack("<II", 300, 0x334488FE),  # wrong magic
                       stream + trailer(301),  # more stated than inflated
                       stream + trailer(299),  # less stated than inflated
                       b"\x00\x00\x00\xff\x88\x44\x33"):  # shorter than the trailer
            self.assertEqual(self.payload("decompress", packed), (False, packed))

    def test_a_trailer_of_two_gigabytes_is_refused_without_allocating(self):
        packed = zlib.compress(bytes(100)) + trailer(1 << 31)
        self.assertEqual(self.payload("decompress", packed, preexec_fn=limit_address_space), (False, packed))

    def test_the_payload_limit_comes_from_the_registry(self):
        self.assertEqual(self.run_probe("payload-limit")[0], "67108864\n")
        self.reg("set", SOCKET_KEY, "MaxPayloadBytes", "dword", 500)
        self.assertEqual(self.run_probe("payload-limit")[0], "500\n")
        packed = zlib.compress(bytes(1000)) + trailer(1000)
        self.assertEqual(self.payload("decompress", packed), (False, packed))
        packed = zlib.compress(bytes(500)) + trailer(500)
        self.assertEqual(self.payload("decompress", packed), (True, bytes(500)))


class ContinuousMulticast(Base):
    def test_value_and_debug_lines(self):
        out, err = self.run_probe("continuous-multicast")
        self.assertEqual(out, "0\n")
        self.assertNotIn("continuous multicast", err)
        cases = ((1, "1\n", "ReadRegistry - continuous multicast mode activated (default)\n"),
                 (0, "0\n", "ReadRegistry - continuous multicast mode deactivated\n"))
        for value, shown, line in cases:
            self.reg("set", MULTICAST_KEY, "ActivateContinuousMulticast", "dword", value)
            out, err = self.run_probe("continuous-multicast")
            self.assertEqual(out, shown)
            self.assertIn(line, err)


if __name__ == "__main__":
    unittest.main()
