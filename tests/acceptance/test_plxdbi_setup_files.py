#!/usr/bin/env python3
"""Setup files through plxdbi-probe, read and written here with struct and zlib.

A setup file is a 512-byte header, then the tree's binary form:
  0 "PLXR", 4 version int32 1, 8 content tag int32, 12 header size int32 512,
  16 data size uint32, 20 data CRC uint32, 24 484 zero bytes, 508 header CRC
  uint32 over bytes 0-507. Both CRCs are the complement of zlib.crc32.
Node record: type 1, name length, name, GUID (16 bytes), two uint32 words,
uint32 item count, then the items. Value record: type, name length, name,
payload (12 and 13: uint32 count and bytes).

plxdbi-probe setup-file-save HEXFILE OUTFILE TAG: the tree of the hex saved
with the tag; setup-file-load FILE: "tag N" and the loaded tree's hex, or the
error line "class<TAB>value<TAB>code<TAB>message" with exit 1.
"""

import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
import zlib

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
ROOT_GUID = bytes(range(16))
SETU = 0x55544553
BUFFER = 0xC000


def crc(data):
    return zlib.crc32(data) ^ 0xFFFFFFFF


def node(name, items, guid=ROOT_GUID):
    return struct.pack("<BB", 1, len(name)) + name + guid + struct.pack("<III", 0, 0, len(items)) + b"".join(items)


def text(name, payload):
    return struct.pack("<BB", 12, len(name)) + name + struct.pack("<I", len(payload)) + payload


def blob(name, payload):
    return struct.pack("<BB", 13, len(name)) + name + struct.pack("<I", len(payload)) + payload


def header(tag, data_size, data_crc, magic=b"PLXR"):
    head = magic + struct.pack("<iiiII", 1, tag, 512, data_size, data_crc) + bytes(484)
    return head + struct.pack("<I", crc(head))


def setup_file(data, tag=SETU, data_size=None):
    return header(tag, len(data) if data_size is None else data_size, crc(data)) + data


def read_header(raw):
    """The header fields after checking the layout and the header CRC."""
    magic, version, tag, size, data_size, data_crc = struct.unpack_from("<4siiiII", raw)
    (header_crc,) = struct.unpack_from("<I", raw, 508)
    return {"magic": magic, "version": version, "tag": tag, "size": size, "data_size": data_size,
            "data_crc": data_crc, "header_crc": header_crc, "header_ok": header_crc == crc(raw[:508]),
            "zero": raw[24:508] == bytes(484)}


class SetupFileCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="setupfile-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def file(self, data, name="in.set"):
        with open(self.path(name), "wb") as handle:
            handle.write(data)
        return self.path(name)

    def probe(self, *args, code=0):
        done = subprocess.run([PROBE, *args], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout.decode()

    def save(self, tree, tag=SETU):
        self.assertEqual(self.probe("setup-file-save", self.file(tree.hex().encode(), "tree.hex"),
                                    self.path("out.set"), str(tag)), "saved\n")
        with open(self.path("out.set"), "rb") as handle:
            return handle.read()

    def load_error(self, raw):
        return self.probe("setup-file-load", self.file(raw), code=1).rstrip("\n").split("\t")

    def test_crc_is_the_complement_of_zlib(self):
        self.assertEqual(crc(b"abc"), 0xCADBBE3D)

    def test_an_empty_tree_gives_the_header_and_the_bare_root(self):
        raw = self.save(node(b"", []))
        self.assertEqual(len(raw), 512 + 30)
        fields = read_header(raw)
        self.assertEqual(fields["magic"], b"PLXR")
        self.assertEqual((fields["version"], fields["tag"], fields["size"]), (1, SETU, 512))
        self.assertEqual(fields["data_size"], 30)
        self.assertEqual(fields["data_crc"], crc(raw[512:]))
        self.assertTrue(fields["header_ok"])
        self.assertTrue(fields["zero"])
        self.assertEqual(raw[512:], node(b"", []))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out.set")).st_mode), 0o600)
        self.assertEqual(self.probe("setup-file-load", self.path("out.set")),
                         "tag %d\n%s\n" % (SETU, node(b"", []).hex()))

    def test_content_tags_and_trees_come_back_unchanged(self):
        tree = node(b"", [node(b"A", [text(b"T", b"x" * 70000)], bytes([7] * 16)), node(b"B", [], bytes([8] * 16))])
        for tag in (SETU, 0x7FFFFFFF, -0x80000000, 0):
            raw = self.save(tree, tag)
            self.assertEqual(read_header(raw)["tag"], tag)
            self.assertEqual(raw[512:], tree)
            self.assertEqual(read_header(raw)["data_crc"], crc(tree))
            self.assertEqual(self.probe("setup-file-load", self.path("out.set")),
                             "tag %d\n%s\n" % (tag, tree.hex()))

    def test_exactly_one_buffer_of_data(self):
        bare = node(b"", [blob(b"B", b"")])
        tree = node(b"", [blob(b"B", b"z" * (BUFFER - len(bare)))])
        self.assertEqual(len(tree), BUFFER)
        raw = self.save(tree)
        self.assertEqual(len(raw), 512 + BUFFER)
        self.assertEqual(read_header(raw)["data_crc"], crc(tree))

    def test_damaged_files_fail_with_their_codes(self):
        tree = node(b"", [node(b"A", [text(b"T", b"text")], bytes([7] * 16))])
        good = setup_file(tree)
        changed_header = bytearray(good)
        changed_header[100] ^= 0x40
        # A value that announces 0xFFFFFFF0 bytes, in a file of 1000 bytes.
        announcing = node(b"", [struct.pack("<BB", 13, 1) + b"V" + struct.pack("<I", 0xFFFFFFF0)])
        announcing += bytes(1000 - 512 - len(announcing))
        self.assertEqual(len(setup_file(announcing)), 1000)
        cases = [
            ("header byte", bytes(changed_header), "1003",
             "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC"),
            ("cut data", good[:-5], "1001", "CSetupFileInStream: End of file during read operation."),
            ("ten bytes more", setup_file(tree + bytes(10), data_size=len(tree) + 10), "1002",
             "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC."),
            ("huge value", setup_file(announcing), "1001", "CSetupFileInStream: End of file during read operation."),
        ]
        for name, raw, code, message in cases:
            with self.subTest(name):
                line = self.load_error(raw)
                self.assertEqual(line[1:], ["6", code, message])
        line = self.load_error(b"\0" * 100)
        self.assertIn("THugeStream::ReadBuffer", line[-1])
        self.assertEqual(self.probe("setup-file-load", self.file(good + b"appended")),
                         "tag %d\n%s\n" % (SETU, tree.hex()))


if __name__ == "__main__":
    unittest.main()
