#!/usr/bin/env python3
"""Recorder card files through plxdbi-probe: the files are written here from the
card file format (corvane_card_peer.py) and read back here after the probe's
updates.

plxdbi-probe corvane FILE MODE STEP...: "open CODE", then one line per read
step; a failing step prints "error CODE MESSAGE" (exit code 3).
"""

import hashlib
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from corvane_card_peer import (boot_stream, card_file, crc16, guid, header, is_valid, page, rc4_permutation, read_page,
                               write_at)
from plx_package_files import package, package_id, package_tree, seal, setup_file

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
PACKAGE_KEY = b"0123456789abcdefFEDCBA9876543210"
CARD = guid("11111111-2222-3333-4444-555555555555")
OTHER = guid("99999999-2222-3333-4444-555555555555")
FILE = guid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")
SIBLING = guid("aaaaaaaa-bbbb-cccc-dddd-000000000001")
ID = bytes(range(0xA0, 0xB0))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class CorvaneFileTest(unittest.TestCase):
    def setUp(self):
        base = os.environ.get("HALCYRA_TEST_DIR")
        self.dir = tempfile.mkdtemp(dir=base)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.dir, "registry"))
        self.path = os.path.join(self.dir, "PIXOVANE.ZBK")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def probe(self, *args, code=0):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=self.env, timeout=120)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout.decode()

    def corvane(self, mode, *steps, code=0, path=None):
        lines = self.probe("corvane", path or self.path, mode, *steps, code=code).splitlines()
        return {line.split(" ", 1)[0]: line.split(" ", 1)[1] for line in lines if " " in line}

    def test_page_of_another_card_reads_as_missing(self):
        ids = bytes(range(200)) + bytes(248)
        card_file(self.path, CARD, FILE, pages=[("ids", page("ids", OTHER, FILE, ids))])
        out = self.corvane(1, "read-ids")
        self.assertEqual(out["ids"], "false " + "00" * 448)
        write_at(self.path, 0x400, page("ids", CARD, FILE, ids))
        self.assertEqual(self.corvane(1, "read-ids")["ids"], "true " + ids.hex())
        # A page of another file of the card does not count either.
        write_at(self.path, 0x400, page("ids", CARD, SIBLING, ids))
        self.assertEqual(self.corvane(1, "read-ids")["ids"], "false " + "00" * 448)

    def test_invalid_first_page_and_missing_file(self):
        card_file(self.path, CARD, FILE)
        broken = bytearray(header(CARD, FILE))
        struct.pack_into("<H", broken, 0x42, 0x2000)
        broken[0x10:0x12] = b"\0\0"
        write_at(self.path, 0, bytes(broken))
        self.assertEqual(self.corvane(1, code=3)["open"], "1006")
        self.assertEqual(self.corvane(1, code=3, path=os.path.join(self.dir, "none.zbk"))["open"], "2")

    def test_firmware_written_cleared_and_limits(self):
        card_file(self.path, CARD, FILE)
        image = boot_stream(ID, 0x80000)
        self.assertEqual(len(image), 0x80000)
        too_large = boot_stream(ID, 0x80001)
        before = digest(self.path)
        for name, data in (("large", too_large), ("exact", image)):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        out = self.probe("corvane", self.path, 0, "firmware:" + os.path.join(self.dir, "large"), code=3)
        self.assertIn("error 87 ", out)
        self.assertEqual(digest(self.path), before)

        out = self.corvane(0, "firmware:" + os.path.join(self.dir, "exact"), "read-firmware", "read-id")
        self.assertEqual(out["firmware-id"], ID.hex())
        self.assertEqual(out["image"], image.hex())
        fw = read_page(self.path, "firmware")
        self.assertTrue(is_valid(fw, "firmware", CARD, FILE))
        self.assertEqual(struct.unpack_from("<IIH", fw, 0x40), (0x80000, 0x400, crc16(image)))
        self.assertEqual(fw[0x4A:0x50], bytes(6))
        self.assertEqual(fw[0x50:0x60], ID)
        with open(self.path, "rb") as f:
            f.seek(0x80000)
            self.assertEqual(f.read(0x80000), image)

        # A small image is padded with zeros to 4096 bytes.
        small = boot_stream(ID)
        with open(os.path.join(self.dir, "small"), "wb") as f:
            f.write(small)
        write_at(self.path, 0x80000, b"\xFF" * 8192)
        self.corvane(0, "firmware:" + os.path.join(self.dir, "small"))
        with open(self.path, "rb") as f:
            f.seek(0x80000)
            self.assertEqual(f.read(8192), small + bytes(4096 - len(small)) + b"\xFF" * 4096)
        self.assertEqual(self.corvane(1, "read-firmware")["image"], small.hex())

        out = self.corvane(0, "clear-firmware", "read-id", "read-firmware")
        self.assertEqual(out["firmware-id"], "false")
        fw = read_page(self.path, "firmware")
        self.assertTrue(is_valid(fw, "firmware", CARD, FILE))
        self.assertEqual(fw[0x40:], bytes(448))

    def test_firmware_header_without_image_keeps_the_id(self):
        card_file(self.path, CARD, FILE)
        empty = os.path.join(self.dir, "empty")
        open(empty, "wb").close()
        self.corvane(0, "firmware-raw:%s:%s" % (empty, ID.hex()))
        fw = read_page(self.path, "firmware")
        self.assertTrue(is_valid(fw, "firmware", CARD, FILE))
        self.assertEqual(struct.unpack_from("<IIH", fw, 0x40), (0, 0, 0))
        self.assertEqual(fw[0x50:0x60], ID)
        self.assertEqual(self.corvane(1, "read-id")["firmware-id"], "false")

    def test_loader_file(self):
        card_file(self.path, CARD, FILE)
        loader = os.path.join(self.dir, "dsp.ldr")
        with open(loader, "wb") as f:
            f.write(bytes(600000))
        out = self.probe("corvane", self.path, 0, "ldr:" + loader, code=3)
        self.assertIn("error 87 ", out)
        self.assertIn("ReadFirmwareFromLDR: FirmwareSize too large.", out)
        with open(loader, "wb") as f:
            f.write(boot_stream(ID))
        self.assertEqual(self.corvane(0, "ldr:" + loader, "read-id")["firmware-id"], ID.hex())
        out = self.probe("corvane", self.path, 0, "ldr:" + os.path.join(self.dir, "none.ldr"), code=3)
        self.assertIn("error 2 ", out)

    def test_package_folder(self):
        subprocess.run([REG, "set", "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "FirmwarePackageKey", "string",
                        PACKAGE_KEY.decode()], check=True, env=self.env, timeout=60)
        folder = os.path.join(self.dir, "fw")
        os.mkdir(folder)
        image = boot_stream(ID, 5000)
        tree = package_tree([package(1, package_id("05022021", 0x1003, 1), seal(image, PACKAGE_KEY))])
        with open(os.path.join(folder, "a.fpc"), "wb") as f:
            f.write(setup_file(tree))
        card_file(self.path, CARD, FILE)
        out = self.corvane(0, "fpc:%s:3" % folder, "read-firmware")
        self.assertEqual(out["firmware-id"], ID.hex())
        self.assertEqual(out["image"], image.hex())
        out = self.probe("corvane", self.path, 0, "fpc:%s:4" % folder, code=3)
        self.assertIn("error 87 ", out)
        self.assertIn("ReadFirmwareFromFPC: Firmware not found.", out)

    def test_stream_task_slots_and_options(self):
        slots = [bytes([n + 1]) * 104 for n in range(4)]
        payload = struct.pack("<I", 9) + b"wxyz" + b"".join(slots)
        card_file(self.path, CARD, FILE, pages=[("task", page("task", CARD, FILE, payload))])
        before = read_page(self.path, "task")
        out = self.corvane(0, "task:4:%s:-" % ("77" * 104), "read-task:4", "read-task:3")
        self.assertEqual(out["task"], slots[3].hex())
        self.assertEqual(read_page(self.path, "task"), before)
        self.assertEqual(self.probe("corvane", self.path, 1, "read-task:4").splitlines()[1], "task false")

        options = bytes.fromhex("01000000" "02030405" "06000000") + bytes(range(1, 21))
        out = self.corvane(0, "task:1:%s:%s" % ("55" * 104, options.hex()), "read-task:1")
        self.assertEqual(out["task"], "55" * 104)
        self.assertEqual(out["options"], options[:12].hex() + "00" * 20)
        task = read_page(self.path, "task")
        self.assertTrue(is_valid(task, "task", CARD, FILE))
        self.assertEqual(task[0x40:0x44], bytes.fromhex("06000000"))
        self.assertEqual(task[0x44:0x48], bytes.fromhex("02030405"))
        self.assertEqual(task[0x1E8:0x1EC], bytes.fromhex("01000000"))
        self.assertEqual(task[0x1EC:], bytes(20))
        self.assertEqual(task[0x48:0xB0], slots[0])
        self.assertEqual(task[0x118:0x1E8], slots[2] + slots[3])

        # A page of another card is replaced by a fresh one.
        write_at(self.path, 0x2000, page("task", OTHER, FILE, payload))
        self.corvane(0, "task:2:%s:-" % ("33" * 104))
        task = read_page(self.path, "task")
        self.assertTrue(is_valid(task, "task", CARD, FILE))
        self.assertEqual(task[0x40:0x48 + 208], bytes(8 + 208))
        self.assertEqual(task[0x118:0x180], b"\x33" * 104)
        self.assertEqual(task[0x180:], bytes(512 - 0x180))

    def test_parameter_pages_and_offline_date(self):
        card_file(self.path, CARD, FILE)
        ad = bytes((i * 3) & 0xFF for i in range(1624))
        vmd = bytes((i * 5 + 1) & 0xFF for i in range(2128))
        out = self.corvane(0, "ad:" + ad.hex(), "vmd:" + vmd.hex(), "offline:0102030405060708", "read-ad", "read-vmd")
        self.assertEqual(out["ad"], ad.hex())
        self.assertEqual(out["vmd"], vmd.hex())
        self.assertEqual(read_page(self.path, "ad"), page("ad", CARD, FILE, ad))
        self.assertEqual(read_page(self.path, "vmd"), page("vmd", CARD, FILE, vmd))
        self.assertEqual(read_page(self.path, "offline"), page("offline", CARD, FILE, bytes(range(1, 9))))
        self.corvane(0, "offline:-")
        self.assertEqual(read_page(self.path, "offline"), bytes(512))
        self.assertEqual(self.corvane(1, "read-info")["device-info"], "false " + "00" * 432)
        info = bytes(range(216)) * 2
        write_at(self.path, 0x1C00, page("info", CARD, FILE, info))
        self.assertEqual(self.corvane(1, "read-info")["device-info"], "true " + info.hex())
        # Read-only files refuse updates.
        self.assertIn("error ", self.probe("corvane", self.path, 1, "ad:" + ad.hex(), code=3))

    def make_siblings(self):
        """PIXOVANE.ZB0 of this card, a small ZB1, a ZB2 of another card and ZB3 copying ZB0's file GUID."""
        card_file(self.path, CARD, FILE)
        paths = [os.path.join(self.dir, "PIXOVANE.ZB%d" % n) for n in range(4)]
        card_file(paths[0], CARD, SIBLING, first_block=0)
        card_file(paths[1], CARD, guid("aaaaaaaa-bbbb-cccc-dddd-000000000002"), size=(8 << 20) - 512, first_block=0)
        card_file(paths[2], OTHER, guid("aaaaaaaa-bbbb-cccc-dddd-000000000003"), first_block=0)
        card_file(paths[3], CARD, SIBLING, first_block=0)
        # Another base name, and the file's own name in other letters, are no siblings.
        card_file(os.path.join(self.dir, "PIXOVANEX.ZB4"), CARD, guid("aaaaaaaa-bbbb-cccc-dddd-000000000004"))
        return paths

    def test_siblings_of_mode_two(self):
        paths = self.make_siblings()
        out = self.probe("corvane", self.path, 2, "info")
        self.assertIn("siblings 1\n", out)
        self.assertRegex(out, r"sibling \{?aaaaaaaa-bbbb-cccc-dddd-000000000001\}? 0 .*PIXOVANE\.ZB[03]\n")
        self.assertIn("siblings 0\n", self.probe("corvane", self.path, 0, "info"))

        ids = bytes(range(100, 200)) + bytes(348)
        out = self.probe("corvane", self.path, 2, "info", "ids:" + ids.hex())
        listed = paths[0] if "PIXOVANE.ZB0" in out else paths[3]
        self.assertEqual(read_page(self.path, "ids"), page("ids", CARD, FILE, ids))
        self.assertEqual(read_page(listed, "ids"), page("ids", CARD, SIBLING, ids))
        for other in paths[1:3]:
            self.assertEqual(read_page(other, "ids"), bytes(512))

    def test_crypt_key_of_the_card_and_its_siblings(self):
        paths = self.make_siblings()
        os.remove(paths[3])
        old, new = b"old secret", b"new key!"
        # Unkeyed: the old key is not looked at.
        self.assertEqual(self.corvane(2, "key:%s:%s" % (old.hex(), b"whatever".hex()))["key"], "true")
        for path, file in ((self.path, FILE), (paths[0], SIBLING)):
            self.assertEqual(read_page(path, "key"),
                             page("key", CARD, file, struct.pack("<I", 1) + bytes(0xBC) + rc4_permutation(old)))
        before = [digest(p) for p in (self.path, paths[0])]
        self.assertEqual(self.corvane(2, "key:%s:%s" % (new.hex(), b"wrong".hex()))["key"], "false")
        self.assertEqual(self.corvane(2, "key:%s:-" % new.hex())["key"], "false")
        self.assertEqual([digest(p) for p in (self.path, paths[0])], before)
        self.assertEqual(self.corvane(2, "key:%s:%s" % (new.hex(), old.hex()))["key"], "true")
        for path, file in ((self.path, FILE), (paths[0], SIBLING)):
            self.assertEqual(read_page(path, "key"),
                             page("key", CARD, file, struct.pack("<I", 1) + bytes(0xBC) + rc4_permutation(new)))
        # Removing the key: flag 0 and zeros, in mode 0 only this file.
        self.assertEqual(self.corvane(0, "key:-:%s" % new.hex())["key"], "true")
        self.assertEqual(read_page(self.path, "key"), page("key", CARD, FILE, bytes(448)))
        self.assertTrue(is_valid(read_page(paths[0], "key"), "key", CARD, SIBLING))

    def test_writer_excludes_other_openers(self):
        card_file(self.path, CARD, FILE)
        holder = subprocess.Popen([PROBE, "corvane", self.path, "0", "hold"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, env=self.env)
        try:
            self.assertEqual(holder.stdout.readline(), b"open 0\n")
            self.assertEqual(holder.stdout.readline(), b"holding\n")
            self.assertEqual(self.corvane(1, code=3)["open"], "32")
            self.assertEqual(self.corvane(0, code=3)["open"], "32")
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
            holder.stdout.close()
        self.assertEqual(holder.returncode, 0)
        self.assertEqual(self.corvane(1)["open"], "0")


if __name__ == "__main__":
    unittest.main()
