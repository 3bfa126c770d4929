#!/usr/bin/env python3
"""The backup file format through plxdbi-probe, against files and values made
by the independent peer plx_backup_peer.py.

plxdbi-probe backup-crc crc32|crc32c|crc16 HEX: the raw register in hex.
plxdbi-probe backup-header FILE: "platform R", "older R" (0, 202 or 203),
then the header's fields. plxdbi-probe backup-cluster FILE POS [--key HEX]:
"cluster valid|invalid ...", then "slot i valid|invalid type T ..." per slot
header, decrypted with its own position. plxdbi-probe backup-decrypt KIND
(--key HEX | --file-id GUID) LOW HIGH HEX: the plaintext in hex.
"""

import hashlib
import os
import random
import struct
import subprocess
import tempfile
import unittest
import uuid
import zlib

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")


def probe(*args, code=0):
    done = subprocess.run([PROBE, *map(str, args)], capture_output=True, timeout=60)
    assert done.returncode == code, (args[:2], done.returncode, done.stdout, done.stderr)
    return done.stdout.decode().splitlines()


class ProbeFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="backup-format-")
        self.addCleanup(self.folder.cleanup)
        self.count = 0

    def write(self, data):
        self.count += 1
        path = os.path.join(self.folder.name, "file%d.bak" % self.count)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def header_results(self, header):
        lines = probe("backup-header", self.write(bytes(header)))
        return int(lines[0].split()[1]), int(lines[1].split()[1])

    def cluster(self, data, position, *options):
        """(cluster line words, [slot line words])."""
        lines = probe("backup-cluster", self.write(data), position, *options)
        lines = [line for line in lines if line.startswith(("cluster", "slot"))]
        return lines[0].split(), [line.split() for line in lines[1:]]


def samples_area(count=2):
    area = peer.SlotArea(72)
    for i in range(count):
        ids = area.part(peer.pack_id(100 + i) + peer.pack_id(7))
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=3, Time=(13_000_000_000_000, 60),
                                  EventIDs=(ids, 2)))
    return area


class Checksums(ProbeFiles):
    def test_check_text(self):
        text = b"123456789".hex()
        self.assertEqual(probe("backup-crc", "crc32", text), ["340BC6D9"])
        self.assertEqual(~zlib.crc32(b"123456789") & 0xFFFFFFFF, 0x340BC6D9)
        self.assertEqual(probe("backup-crc", "crc32c", text), ["1CF96D7C"])
        self.assertEqual(probe("backup-crc", "crc16", text), ["BEEF"])

    def test_random_bytes_against_the_peer(self):
        rng = random.Random(149)
        for length in (0, 1, 3, 8, 17, 4076, 5000):
            data = bytes(rng.randrange(256) for _ in range(length))
            self.assertEqual(probe("backup-crc", "crc32", data.hex() or "-"), ["%08X" % peer.crc32(data)])
            self.assertEqual(probe("backup-crc", "crc32c", data.hex() or "-"), ["%08X" % peer.crc32c(data)])
            self.assertEqual(probe("backup-crc", "crc16", data.hex() or "-"), ["%04X" % peer.crc16(data)])


class FileHeaders(ProbeFiles):
    def test_platform_and_older_headers(self):
        platform = peer.file_header(True, cipher=peer.AES, flags=1, version=1001, created=0x01D9000000000000,
                                    first_cluster=8192, backup_id=b"\x42" * 16)
        self.assertEqual(self.header_results(platform), (0, 203))
        lines = probe("backup-header", self.write(bytes(platform)))
        self.assertIn("version 1001", lines)
        self.assertIn("first-cluster 8192", lines)
        self.assertIn("cipher 2", lines)
        self.assertIn("flags 1", lines)
        self.assertIn("created %d" % 0x01D9000000000000, lines)
        self.assertIn("file-id " + bytes(range(16)).hex(), lines)
        self.assertIn("backup-id " + "42" * 16, lines)
        self.assertIn("user-block 4096 0 0 FFFFFFFF", lines)
        self.assertEqual([line for line in lines if line.startswith("table ")],
                         ["table %d 1 %d %s" % (kind, size, name) for kind, name, size in peer.DIRECTORY])
        older = peer.older_file([{"slots": []}], version=1)
        self.assertEqual(self.header_results(older[:4096]), (203, 0))
        self.assertEqual(self.header_results(peer.file_header(False, version=0)), (203, 0))
        self.assertEqual(self.header_results(peer.file_header(False, version=2)), (203, 203))

    def test_standard_crc32_is_refused(self):
        header = peer.file_header(True)
        header[16:20] = struct.pack("<I", zlib.crc32(bytes(header[20:4096])))
        self.assertEqual(self.header_results(header), (202, 202))

    def test_flipped_bytes(self):
        for at in (24, 48, 100, 2600, 3000, 4075):
            header = peer.file_header(True)
            header[at] ^= 0x10
            self.assertEqual(self.header_results(header)[0], 202, at)
            peer.finish_file_header(header, platform=False)  # +16 only
            self.assertEqual(self.header_results(header)[0], 203, at)
        for at in (4080, 4095):
            header = peer.file_header(True)
            header[at] ^= 1
            self.assertEqual(self.header_results(header)[0], 202, at)
            peer.finish_file_header(header, platform=False)
            self.assertEqual(self.header_results(header)[0], 203, at)
        # The format GUID and the size field make it no backup file at all.
        for at in (0, 15, 21):
            header = peer.file_header(True)
            header[at] ^= 1
            peer.finish_file_header(header)
            self.assertEqual(self.header_results(header), (202, 202), at)

    def test_versions(self):
        for version, expected in ((1000, 0), (1001, 0), (1002, 203), (999, 203), (1, 203)):
            header = peer.file_header(True, version=version)  # both checksums recomputed
            self.assertEqual(self.header_results(header)[0], expected, version)

    def test_short_file(self):
        probe("backup-header", self.write(b"\0" * 100), code=1)


class Clusters(ProbeFiles):
    def test_record_sizes(self):
        slots = []
        for size in (15, 16, 1024, 1025):
            slots.append({"kind": peer.EVENT_TYPES, "area": peer.SlotArea(32), "record_size": size})
        data = peer.build_file([[{"slots": slots}]])
        position = peer.parse_file_header(data)["first_cluster"]
        cluster, lines = self.cluster(data, position)
        self.assertEqual(cluster[:4], ["cluster", "valid", "slots", "4"])
        self.assertEqual([words[2] for words in lines], ["invalid", "valid", "valid", "invalid"])

    def test_slot_index_and_size(self):
        slots = [{"kind": peer.SAMPLES, "area": samples_area()},
                 {"kind": peer.SAMPLES, "area": samples_area(), "index": 0},
                 {"kind": peer.EVENTS, "area": peer.SlotArea(64), "slot_size": 0x10000},
                 {"kind": peer.EVENTS, "area": peer.SlotArea(64), "file_id": b"\x99" * 16},
                 {"kind": 6, "area": peer.SlotArea(64)}]
        data = peer.build_file([[{"slots": slots}]])
        cluster, lines = self.cluster(data, peer.parse_file_header(data)["first_cluster"])
        self.assertEqual(cluster[1], "valid")
        self.assertEqual([words[2] for words in lines], ["valid", "invalid", "invalid", "invalid", "valid"])
        self.assertEqual(lines[0][3:], ["type", "0", "records", "2", "record-size", "72", "used", "24"])
        self.assertEqual(lines[4][3:5], ["type", "6"])

    def test_cluster_header_rules(self):
        base = {"slots": [{"kind": peer.SAMPLES, "area": samples_area()}]}
        data = peer.build_file([[dict(base)]])
        position = peer.parse_file_header(data)["first_cluster"]
        self.assertEqual(self.cluster(data, position)[0][1], "valid")
        self.assertEqual(self.cluster(data, position + 4096)[0][1], "invalid")
        for overrides in ({"slot_size": 0x30000}, {"slot_size": 0x4000}, {"own": position + 4096},
                          {"file_id": b"\x01" * 16}, {"size": 2048}, {"magic": peer.OLDER_CLUSTER_GUID},
                          {"slot_count": 128}):
            data = peer.build_file([[dict(base, **overrides)]])
            self.assertEqual(self.cluster(data, position)[0][1], "invalid", overrides)
        for size in (0x8000, 0x100000):
            data = peer.build_file([[dict(base, slot_size=size)]])
            cluster, lines = self.cluster(data, position)
            self.assertEqual(cluster[1], "valid", size)
            self.assertEqual(lines[0][2], "invalid")  # the slot header still says 0x40000
        # A flipped byte behind the fields breaks the CRC-32C.
        data = bytearray(peer.build_file([[dict(base)]]))
        data[position + 4000] ^= 1
        self.assertEqual(self.cluster(bytes(data), position)[0][1], "invalid")

    def test_slot_counts_beyond_the_file(self):
        data = peer.build_file([[{"slots": [{"kind": peer.SAMPLES, "area": samples_area()}], "slot_count": 127}]])
        position = peer.parse_file_header(data)["first_cluster"]
        cut = data[:position + 3 * 4096]
        cluster, lines = self.cluster(cut, position)
        self.assertEqual(cluster[:4], ["cluster", "valid", "slots", "127"])
        self.assertEqual(lines[-1], ["slot", "2", "missing"])

    def test_encrypted_slot_headers_need_their_own_position(self):
        key = b"backup key"
        slots = [{"kind": peer.SAMPLES, "area": samples_area()}, {"kind": peer.EVENTS, "area": peer.SlotArea(64)}]
        for cipher in (peer.RC4, peer.AES, peer.SALSA20):
            data = peer.build_file([[{"slots": slots}]], cipher=cipher, key=key)
            position = peer.parse_file(data, key=key)["header"]["first_cluster"]
            cluster, lines = self.cluster(data, position, "--key", key.hex())
            self.assertEqual(cluster[1], "valid", cipher)
            self.assertEqual([words[2] for words in lines], ["valid", "valid"], cipher)
            # The cluster header reads without a key; the slot headers do not.
            cluster, lines = self.cluster(data, position)
            self.assertEqual(cluster[1], "valid", cipher)
            self.assertEqual([words[2] for words in lines], ["invalid", "invalid"], cipher)
            cluster, lines = self.cluster(data, position, "--key", b"other key".hex())
            self.assertEqual([words[2] for words in lines], ["invalid", "invalid"], cipher)
            if cipher == peer.RC4:
                continue  # its key stream restarts at every unit whatever the value
            for shift in (lambda p: 0, lambda p: p + 4096, lambda p: p << 32):
                wrong = peer.build_file([[{"slots": slots}]], cipher=cipher, key=key, slot_restart=shift)
                cluster, lines = self.cluster(wrong, position, "--key", key.hex())
                self.assertEqual(cluster[1], "valid", cipher)
                self.assertEqual([words[2] for words in lines], ["invalid", "invalid"], cipher)

    def test_key_from_the_file_identifier(self):
        file_id = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff").bytes_le
        slots = [{"kind": peer.SAMPLES, "area": samples_area()}]
        for cipher in (peer.RC4, peer.AES, peer.SALSA20):
            data = peer.build_file([[{"slots": slots}], [{"slots": slots}]], cipher=cipher, key_from_id=True,
                                   file_id=file_id, user_block=b"user data")
            parsed = peer.parse_file(data)
            self.assertEqual(parsed["user_block"], b"user data")
            self.assertEqual(len(parsed["clusters"]), 2)
            for cluster_header in (c["header"] for c in parsed["clusters"]):
                lines = probe("backup-cluster", self.write(data), cluster_header["own"])
                self.assertEqual(lines[0], "key from file identifier")
                self.assertEqual(lines[1].split()[1], "valid")
                self.assertEqual(lines[2].split()[2], "valid", cipher)

    def test_older_layout(self):
        rows = [peer.pack_record("TCompatEventsRecord", EventID=1, StartTime=(5, 0))]
        data = peer.older_file([{"slots": [{"kind": peer.EVENTS, "rows": rows}, {"kind": peer.SAMPLES, "index": 5},
                                           {"kind": peer.SAMPLES, "slot_size": 0x40000}]},
                                {"slots": [{"kind": peer.EVENT_TYPES}], "slot_size": 0x40000}])
        first = peer.parse_file_header(data[:4096])["first_cluster"]
        cluster, lines = self.cluster(data, first)
        self.assertEqual(cluster[:6], ["cluster", "valid", "slots", "3", "slot-size", str(0x10000)])
        self.assertEqual([words[2] for words in lines], ["valid", "invalid", "invalid"])
        self.assertEqual(lines[0][3:], ["type", "1", "records", "1"])
        second = int(cluster[cluster.index("next") + 1])
        self.assertEqual(self.cluster(data, second)[0][1], "invalid")


class Decrypt(ProbeFiles):
    def decrypt(self, kind, key_option, key, low, high, data):
        return bytes.fromhex(probe("backup-decrypt", kind, key_option, key, low, high, data.hex())[0])

    def test_aes_restart_vector(self):
        material = b"material"
        plain = os.urandom(64)
        key = hashlib.sha256(material).digest()
        iv = bytes(8) + b"\xff" * 8
        self.assertEqual(peer.restart_iv(0, 0), iv)
        cipher = peer.aes_cbc(key, iv, plain)
        self.assertEqual(self.decrypt(2, "--key", material.hex(), 0, 0, cipher), plain)
        self.assertEqual(peer.aes_cbc(key, iv, cipher, decrypt=True), plain)
        cipher = peer.crypt_unit(peer.AES, material, plain, 0x0000000100001000)
        self.assertEqual(self.decrypt(2, "--key", material.hex(), 0x1000, 1, cipher), plain)

    def test_rc4_and_salsa20_against_the_peer(self):
        material = b"\x01\x02\x03\x04\x05"
        plain = os.urandom(1000)
        for kind in (peer.RC4, peer.SALSA20):
            for restart in (0, 4096, (1 << 32) + 16):
                cipher = peer.crypt_unit(kind, material, plain, restart)
                self.assertNotEqual(cipher, plain)
                self.assertEqual(self.decrypt(kind, "--key", material.hex(), restart & 0xFFFFFFFF, restart >> 32,
                                              cipher), plain, (kind, restart))

    def test_file_identity_key(self):
        text = "{03020100-0504-0706-0809-0A0B0C0D0E0F}"
        stored = bytes(range(16))
        self.assertEqual(uuid.UUID(text).bytes_le, stored)
        key = hashlib.sha256(hashlib.sha256(stored).digest()).digest()
        plain = os.urandom(32)
        cipher = peer.aes_cbc(key, peer.restart_iv(7, 0), plain)
        self.assertEqual(self.decrypt(2, "--file-id", text, 7, 0, cipher), plain)

    def test_kinds_without_cipher(self):
        data = os.urandom(20)
        self.assertEqual(self.decrypt(0, "--key", "6b", 0, 0, data), data)
        lines = probe("backup-decrypt", 4, "--key", "6b", 0, 0, data.hex(), code=1)
        self.assertEqual(lines, ["cipher 4 not supported"])


class PeerFiles(unittest.TestCase):
    """The peer's own builder and parser agree (every record type, a list, blobs)."""

    def test_records_round_trip(self):
        for name, (size, layout) in peer.RECORDS.items():
            values = {}
            for field, offset, form in layout:
                values[field] = {"id": 5, "time": (1000, -60), "short": (0x3FF00, 3), "long": (0x3FF00, 20),
                                 "ref": (0xFFF8, 2), "d": 1.5}.get(form, 1)
            record = peer.pack_record(name, **values)
            self.assertEqual(len(record), size)
            parsed = peer.parse_record(name, record)
            self.assertTrue(parsed["valid"], name)
            for field in values:
                self.assertEqual(parsed[field], values[field], (name, field))
            record[size - 1] ^= 1
            self.assertFalse(peer.parse_record(name, record)["valid"], name)

    def test_equal_lists_share_one_copy(self):
        area = peer.SlotArea(72)
        first = area.part(peer.pack_id(1) * 3)
        self.assertEqual(area.part(peer.pack_id(1) * 3), first)
        self.assertEqual(area.used, 18)


if __name__ == "__main__":
    unittest.main()
