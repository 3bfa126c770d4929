#!/usr/bin/env python3
"""Checks action database files made by the engine against the file layout.

Header page (4096 bytes, little-endian): "MDB1", header size 4096, CRC-32 of
bytes 12..4095 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF, no final
complement), creation time (ms of day, day number), two reserved words, format
version 0x00010002, page size 0x20000, page count, setup area offset 4096
(int64), setup area size 0x2000000, page area offset 0x2001000 (int64), ring
mode byte, zeros. File length = 0x2001000 + pages * 0x20000.
Setup slots at 4096 and 4096 + 0x1000000: "REG1", 4096, CRC of 12..4095, data
length, int64 sequence; the data follows the 4096-byte slot header.
"""
import os
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

PAGE_AREA = 0x2001000
PAGE_SIZE = 0x20000
SLOTS = (4096, 4096 + 0x1000000)


def tool():
    bin_dir = os.environ.get("HALCYRA_BIN_DIR")
    if not bin_dir:
        sys.exit("HALCYRA_BIN_DIR is not set")
    return os.path.join(bin_dir, "actiondb_make_db")


def header_crc(block):
    # The usual CRC-32 complemented: start 0xFFFFFFFF, no final complement.
    return zlib.crc32(block[12:4096]) ^ 0xFFFFFFFF


def make(path, size, ring, setups=()):
    return subprocess.run([tool(), path, str(size), "1" if ring else "0"] + list(setups),
                          capture_output=True, text=True, timeout=60)


class DatabaseFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "TaviDB.mdb")

    def tearDown(self):
        self.dir.cleanup()

    def read(self, offset, count):
        with open(self.path, "rb") as f:
            f.seek(offset)
            return f.read(count)

    def check_header(self, pages, ring):
        self.assertEqual(os.path.getsize(self.path), PAGE_AREA + pages * PAGE_SIZE)
        h = self.read(0, 4096)
        magic, size, crc, ms, day, r20, r24, version, page_size, page_count = struct.unpack_from("<4sIIiiIIIiI", h, 0)
        setup_offset, setup_size, page_area = struct.unpack_from("<qiq", h, 40)
        self.assertEqual(magic, b"MDB1")
        self.assertEqual(size, 4096)
        self.assertEqual(crc, header_crc(h))
        self.assertTrue(0 <= ms < 86400000)
        self.assertGreater(day, 738000)  # after the year 2021
        self.assertEqual((r20, r24), (0, 0))
        self.assertEqual(version, 0x00010002)
        self.assertEqual(page_size, PAGE_SIZE)
        self.assertEqual(page_count, pages)
        self.assertEqual((setup_offset, setup_size, page_area), (4096, 0x2000000, PAGE_AREA))
        self.assertEqual(h[60], 1 if ring else 0)
        self.assertEqual(h[61:], bytes(4096 - 61))
        mode = stat.S_IMODE(os.stat(self.path).st_mode)
        self.assertEqual(mode, 0o600)

    def test_header_page(self):
        cases = [(0, False, 16), (-5, True, 16), (0x220000, False, 17), (0x2000000, True, 256)]
        for size, ring, pages in cases:
            with self.subTest(size=size, ring=ring):
                if os.path.exists(self.path):
                    os.remove(self.path)
                result = make(self.path, size, ring)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check_header(pages, ring)
                for slot in SLOTS:
                    self.assertEqual(self.read(slot, 4096), bytes(4096), "a new slot is empty")

    def test_existing_file_is_kept(self):
        self.assertEqual(make(self.path, 0, False).returncode, 0)
        before = self.read(0, 4096)
        result = make(self.path, 0x2000000, True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("error 10", result.stderr)
        self.assertEqual(self.read(0, 4096), before)
        self.assertEqual(os.path.getsize(self.path), PAGE_AREA + 16 * PAGE_SIZE)

    def test_setup_slots(self):
        setups = []
        for i, length in enumerate((1000, 9000, 0)):
            name = os.path.join(self.dir.name, "setup%d.set" % i)
            data = bytes((i * 31 + k * 7) & 0xFF for k in range(length))
            with open(name, "wb") as f:
                f.write(data)
            setups.append((name, data))
        result = make(self.path, 0, False, [name for name, _ in setups])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.check_header(16, False)
        # Three writes: slot 0 (1), slot 1 (2), slot 0 again (3).
        expected = {0: (setups[2][1], 3), 1: (setups[1][1], 2)}
        for index, (data, sequence) in expected.items():
            h = self.read(SLOTS[index], 4096)
            magic, size, crc, length, seq = struct.unpack_from("<4sIIiq", h, 0)
            self.assertEqual(magic, b"REG1")
            self.assertEqual(size, 4096)
            self.assertEqual(crc, header_crc(h))
            self.assertEqual(length, len(data))
            self.assertEqual(seq, sequence)
            self.assertEqual(self.read(SLOTS[index] + 4096, length), data)


if __name__ == "__main__":
    unittest.main()
