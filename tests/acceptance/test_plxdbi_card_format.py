#!/usr/bin/env python3
"""The recorder card through plxdbi-probe: pages checked against a CRC-16/XMODEM
and a page layout written here, boot streams built here in the loader block
layout, and a formatted FAT32 image checked with Debian's fsck.fat and mdir.

plxdbi-probe card-page KIND CARD FILE [HEX]: the page in hexadecimal.
plxdbi-probe card-check PAGEFILE KIND CARD FILE: "valid" or "invalid REASON"
(exit code 3); card-check PAGEFILE header CARD: the file header check.
plxdbi-probe firmware-id IMAGE: the identifier in hexadecimal.
plxdbi-probe card-format IMAGE SECTORS NAME SIZE.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import uuid

from corvane_card_peer import crc16 as crc16_xmodem

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
CARD = "{11111111-2222-3333-4444-555555555555}"
OTHER = "{99999999-2222-3333-4444-555555555555}"
FILE = "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"
NULL = "{00000000-0000-0000-0000-000000000000}"
ID_ADDRESS = 0xFFA13FF0




def block(address, count, flags, payload=b""):
    return struct.pack("<IIH", address, count, flags) + payload


class CardTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def probe(self, *args, code=0):
        done = subprocess.run([PROBE, *args], capture_output=True, timeout=120)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout.decode()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_crc_reference(self):
        self.assertEqual(crc16_xmodem(b"123456789"), 0x31C3)

    def test_page_bytes_and_checks(self):
        page = bytes.fromhex(self.probe("card-page", "file-header", CARD, FILE).strip())
        self.assertEqual(len(page), 512)
        self.assertEqual(page[:16], uuid.UUID("F898CBAD-EDA9-4386-8EB8-0B888D9EB5DA").bytes_le)
        self.assertEqual(page[18:32], bytes(14))
        self.assertEqual(page[32:48], uuid.UUID(FILE).bytes_le)
        self.assertEqual(page[48:64], uuid.UUID(CARD).bytes_le)
        self.assertEqual(struct.unpack_from("<4H", page, 64), (512, 16384, 1, 48))
        self.assertEqual(page[72:], bytes(440))
        self.assertEqual(struct.unpack_from("<H", page, 16)[0], crc16_xmodem(page[18:]))

        path = self.write("page", page)
        self.assertEqual(self.probe("card-check", path, "file-header", CARD, FILE), "valid\n")
        self.assertEqual(self.probe("card-check", path, "file-header", OTHER, FILE, code=3), "invalid identifier\n")
        self.assertEqual(self.probe("card-check", path, "firmware", CARD, FILE, code=3), "invalid kind\n")
        changed = bytearray(page)
        changed[200] ^= 0x40
        bad = self.write("bad", bytes(changed))
        self.assertEqual(self.probe("card-check", bad, "file-header", CARD, FILE, code=3), "invalid crc\n")

        # The file header check: a null expected identifier adopts the card's.
        self.assertEqual(self.probe("card-check", path, "header", NULL), "valid " + CARD[1:-1].lower() + "\n")
        self.assertEqual(self.probe("card-check", path, "header", CARD), "valid " + CARD[1:-1].lower() + "\n")
        self.probe("card-check", path, "header", OTHER, code=3)
        self.probe("card-check", bad, "header", NULL, code=3)

    def test_large_page_with_content(self):
        content = bytes(range(256)) * 6 + bytes(range(88))
        page = bytes.fromhex(
            self.probe("card-page", "activity-detection", CARD, FILE, content.hex()).strip())
        self.assertEqual(len(page), 4096)
        self.assertEqual(page[64:64 + 1624], content)
        self.assertEqual(page[64 + 1624:], bytes(4096 - 64 - 1624))
        self.assertEqual(struct.unpack_from("<H", page, 16)[0], crc16_xmodem(page[18:]))
        path = self.write("vmd", page)
        self.assertEqual(self.probe("card-check", path, "activity-detection", CARD, FILE), "valid\n")
        self.probe("card-page", "offline-date-time", CARD, FILE, "00" * 9, code=2)

    def firmware(self, image, code=0):
        return self.probe("firmware-id", self.write("image", image), code=code)

    def test_firmware_identifier(self):
        ident = bytes(range(0x40, 0x50))
        head = block(ID_ADDRESS, 16, 0, ident)
        final = block(0, 0, 0x8000)
        filler = 0x80000 - len(head) - 10 - len(final)
        image = head + block(0x1000, filler, 0, bytes(filler)) + final
        self.assertEqual(len(image), 0x80000)
        self.assertEqual(self.firmware(image), ident.hex() + "\n")

        too_large = self.firmware(image + b"\0", code=1)
        self.assertIn("UpdateCorvaneFirmware: FirmwareSize too large.", too_large)
        self.assertIn("\t87\t", too_large)

        short = self.firmware(block(ID_ADDRESS, 15, 0, bytes(15)) + final, code=1)
        self.assertIn("UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found.", short)

        second = bytes(range(0x60, 0x70))
        self.assertEqual(self.firmware(head + block(ID_ADDRESS, 16, 0, second) + final), second.hex() + "\n")
        self.assertEqual(self.firmware(head + block(0x2000, 0x100000, 1) + final), ident.hex() + "\n")
        no_final = self.firmware(head + block(0x1000, 4, 0, bytes(4)), code=1)
        self.assertIn("UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found.", no_final)

    def test_formatted_image_passes_fsck_and_lists_the_file(self):
        for tool in ("fsck.fat", "mdir"):
            if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
                self.skipTest(tool + " is not installed (Debian dosfstools, mtools)")
        image = os.path.join(self.dir, "card.img")
        out = self.probe("card-format", image, "131072", "REC00001.DAT", str(1 << 20))
        self.assertIn("sectors per cluster 1, FAT 1008 sectors", out)
        self.assertEqual(os.path.getsize(image), 131072 * 512)
        with open(image, "rb") as f:
            boot = f.read(512)
        self.assertEqual(boot[:3], b"\xEB\x58\x90")
        self.assertEqual(struct.unpack_from("<I", boot, 36)[0], 1008)

        fsck = shutil.which("fsck.fat") or "/usr/sbin/fsck.fat"
        done = subprocess.run([fsck, "-n", image], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        done = subprocess.run(["mdir", "-i", image, "::"], capture_output=True, timeout=60, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        listing = done.stdout.decode()
        self.assertRegex(listing, r"REC00001\s+DAT\s+1\s*048\s*576")
        done = subprocess.run(["mcopy", "-i", image, "::REC00001.DAT", os.path.join(self.dir, "copy")],
                              capture_output=True, timeout=60, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "copy")), 1 << 20)

        self.probe("card-format", image, "66600", "REC00001.DAT", "0", code=2)


if __name__ == "__main__":
    unittest.main()
