#!/usr/bin/env python3
"""Firmware package folders through plxdbi-probe, with package files written
by plx_package_files (the tree's binary form in "PLXR" setup files, images
enciphered by its own Blowfish).

plxdbi-probe fpc-list FOLDER: "folder F", "packages N", per package number
"package NNNN ID<TAB>revision R<TAB>date YYYY-MM-DD<TAB>name X<TAB>version V",
per device part kind "firmware KIND<TAB>VERSION", then "error TEXT"; without a
package set "no package set" in place of the packages.
plxdbi-probe fpc-get FOLDER NUMBER: "folder F", "id ID" when the number is
known, then "image HEX" (exit 0) or "none" and "error TEXT" (exit 3).
"""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest
import zlib

from plx_package_files import (Blowfish, crc, firmware_kind, i16, package, package_id, package_tree, seal,
                               setup_file)

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
KEY = b"0123456789abcdefFEDCBA9876543210"
DBI_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI"


class PackageCase(unittest.TestCase):
    def setUp(self):
        # Beside the build, so the probe can be linked into it.
        base = os.environ.get("HALCYRA_TEST_DIR")
        self.dir = tempfile.mkdtemp(prefix="fpc-", dir=base if base and os.path.isdir(base) else None)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.folder = os.path.join(self.dir, "packages")
        os.mkdir(self.folder)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.dir, "registry"))
        self.set_key(KEY)

    def set_key(self, key):
        subprocess.run([REG, "set", DBI_KEY, "FirmwarePackageKey", "string", key.decode()], check=True,
                       env=self.env, timeout=60)

    def write(self, name, tree=None, raw=None, folder=None):
        with open(os.path.join(folder or self.folder, name), "wb") as out:
            out.write(setup_file(tree) if raw is None else raw)

    def probe(self, *args, code=0, program=PROBE):
        done = subprocess.run([program, *map(str, args)], capture_output=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout.decode().splitlines()

    def listing(self, folder=None):
        """(packages count or None, {number: fields}, {kind: version}, error)."""
        count, packages, firmware, error = None, {}, {}, None
        for line in self.probe("fpc-list", folder or self.folder)[1:]:
            word, _, rest = line.partition(" ")
            if word == "packages":
                count = int(rest)
            elif word == "package":
                head, *fields = rest.split("\t")
                number, package_text = head.split(" ", 1)
                packages[int(number, 16)] = dict([("id", package_text)] + [f.split(" ", 1) for f in fields])
            elif word == "firmware":
                kind, version = rest.split("\t")
                firmware[kind] = version
            elif word == "error":
                error = rest
        return count, packages, firmware, error

    def get(self, number, folder=None):
        """(id or None, image bytes or None, error or None)."""
        done = subprocess.run([PROBE, "fpc-get", folder or self.folder, str(number)], capture_output=True,
                              env=self.env, timeout=60)
        self.assertIn(done.returncode, (0, 3), done.stdout + done.stderr)
        found = {}
        for line in done.stdout.decode().splitlines()[1:]:
            word, _, rest = line.partition(" ")
            found[word] = rest
        image = bytes.fromhex(found["image"]) if "image" in found else None
        self.assertEqual(done.returncode == 0, image is not None)
        return found.get("id"), image, found.get("error")


class BlowfishPeer(unittest.TestCase):
    def test_published_vector(self):
        self.assertEqual(Blowfish(bytes(8)).encrypt_ecb(bytes(8)).hex(), "4ef997456198dd78")
        self.assertEqual(Blowfish(b"\xff" * 8).encrypt_ecb(b"\xff" * 8).hex(), "51866fd5b85ecb8a")

    def test_crc_is_the_raw_register(self):
        self.assertEqual(crc(b"abc"), 0xCADBBE3D)


class Packages(PackageCase):
    def test_equal_ids_keep_the_first_files_package(self):
        same = package_id("05022021", 0x1001, 1)
        self.write("a.fpc", package_tree([package(1, same, seal(b"first image", KEY))]))
        self.write("b.fpc", package_tree([package(1, same, seal(b"second image", KEY), name="second")]))
        count, packages, _, error = self.listing()
        self.assertEqual(count, 1)
        self.assertEqual(packages[0x1001]["id"], same)
        self.assertEqual(self.get(0x1001), (same, b"first image", None))
        self.assertEqual(error, "")

    def test_ranking_by_revision_then_date_then_order(self):
        # (first package's date and revision, second's, the winner's index)
        cases = [
            (("05022021", 1), ("01012020", 2), 1),  # higher revision, earlier date
            (("05022021", 2), ("01012030", 1), 0),
            (("04022021", 3), ("05022021", 3), 1),
            (("05022021", 3), ("04022021", 3), 0),
            (("31122021", 3), ("01012022", 3), 1),
            (("01012022", 3), ("31122021", 3), 0),
            (("01032022", 3), ("28022022", 3), 0),  # a later month beats a later day
            (("05022021", 3), ("05022021", 3), 0),  # equal: the one indexed first stays
        ]
        for one_file in (True, False):
            for first, second, winner in cases:
                with self.subTest(first=first, second=second, one_file=one_file):
                    for name in os.listdir(self.folder):
                        os.unlink(os.path.join(self.folder, name))
                    ids = [package_id(first[0], 0x1001, first[1], "8a3c-000000000001"),
                           package_id(second[0], 0x1001, second[1], "8a3c-000000000002")]
                    images = [b"image of the first", b"image of the second"]
                    made = [package(i + 1 if one_file else 1, ids[i], seal(images[i], KEY)) for i in range(2)]
                    if one_file:
                        self.write("a.fpc", package_tree(made))
                    else:
                        self.write("a.fpc", package_tree(made[:1]))
                        self.write("b.fpc", package_tree(made[1:]))
                    count, packages, _, _ = self.listing()
                    self.assertEqual(count, 2)
                    chosen = packages[0x1001]
                    self.assertEqual(chosen["id"], ids[winner])
                    self.assertEqual(chosen["revision"], str([first, second][winner][1]))
                    self.assertEqual(self.get(0x1001), (ids[winner], images[winner], None))

    def test_listing_shows_date_name_and_version(self):
        pid = package_id("05022021", 0x1007, 0x12)
        self.write("a.fpc", package_tree([package(1, pid, seal(b"x", KEY), version="3.1", name="Dual DSP")]))
        _, packages, _, _ = self.listing()
        self.assertEqual(packages[0x1007], {"id": pid, "revision": "18", "date": "2021-02-05", "name": "Dual DSP",
                                            "version": "3.1"})

    def test_images_checked_and_deciphered(self):
        thirteen = bytes(range(1, 14))
        data = seal(thirteen, KEY)
        self.assertEqual(len(data), 16)
        altered = bytearray(data)
        altered[5] ^= 0x40
        ecb = Blowfish(KEY).encrypt_ecb
        bad_cipher = "Invalid source argument in function Zantor::CBlowFish::Decrypt"
        cases = [
            # (number, Data, CRC_E or None for the raw register of Data, image or None, error)
            (0x1001, data, None, thirteen, None),
            (0x1002, bytes(altered), crc(data), None, "CRC Mismatch in DSP-Firmware"),
            (0x1003, data, zlib.crc32(data), None, "CRC Mismatch in DSP-Firmware"),
            (0x1004, b"", None, b"", None),
            (0x1005, seal(b"12345678", KEY), None, b"12345678", None),  # a whole block of padding
            (0x1006, data[:15], None, None, bad_cipher),
            (0x1007, ecb(b"abcdefg\x09"), None, None, bad_cipher),
            (0x1008, ecb(b"abcdefg\x00"), None, None, bad_cipher),
        ]
        made = [package(i + 1, package_id("05022021", number, 1), body, crc_e=crc_e)
                for i, (number, body, crc_e, _, _) in enumerate(cases)]
        self.write("a.fpc", package_tree(made))
        for number, _, _, image, error in cases:
            with self.subTest(number=hex(number)):
                found, got, text_error = self.get(number)
                self.assertEqual(found, package_id("05022021", number, 1))
                self.assertEqual(got, image)
                if error:
                    self.assertEqual(text_error, error)

    def test_package_id_that_is_no_guid(self):
        good = package_id("05022021", 0x1001, 1)
        self.write("a.fpc", package_tree([package(1, "nonsense", seal(b"lost", KEY)),
                                          package(2, good, seal(b"kept", KEY))]))
        count, packages, _, error = self.listing()
        self.assertEqual(count, 2)
        self.assertEqual(list(packages), [0x1001])
        self.assertEqual(error, "Conversion of guid 'nonsense' failed.")
        self.assertEqual(self.get(0x1001)[1], b"kept")

    def test_unknown_number_and_missing_key(self):
        pid = package_id("05022021", 0x1001, 1)
        self.write("a.fpc", package_tree([package(1, pid, seal(b"image", KEY))]))
        self.assertEqual(self.get(0x1002), (None, None, ""))
        self.assertEqual(self.get(0x11001), (None, None, ""))
        subprocess.run([REG, "delete", DBI_KEY, "FirmwarePackageKey"], check=True, env=self.env, timeout=60)
        self.assertEqual(self.get(0x1001), (pid, None, "Firmware key not configured"))
        self.set_key(KEY[:31])
        self.assertEqual(self.get(0x1001), (pid, None, "Firmware key not configured"))
        self.set_key(KEY)
        self.assertEqual(self.get(0x1001), (pid, b"image", None))
        # The registry file that holds the key is private to its owner.
        hive = os.path.join(self.dir, "registry", "HKLM.reg")
        self.assertEqual(stat.S_IMODE(os.stat(hive).st_mode), 0o600)

    def test_failed_append_leaves_the_count(self):
        first = [package(1, package_id("01012021", 0x1001, 1), seal(b"one", KEY)),
                 package(2, package_id("01012021", 0x1002, 1), seal(b"two", KEY))]
        self.write("a.fpc", package_tree(first, extra_package_items=[i16("3", 0)]))
        self.write("b.fpc", package_tree([package(1, package_id("01012021", 0x1003, 1), seal(b"three", KEY))]))
        count, packages, _, error = self.listing()
        self.assertEqual(count, 2)
        self.assertEqual(sorted(packages), [0x1001, 0x1002])
        self.assertEqual(error, "Invalid node name. Value of same name exists.")

    def test_incomplete_package_is_not_counted(self):
        whole = package(2, package_id("01012021", 0x1002, 1), seal(b"two", KEY))
        # Without "Hardware": copied up to there, then left uncounted.
        partial = package(1, package_id("01012021", 0x1003, 1), seal(b"three", KEY))
        partial = partial.replace(b"Hardware", b"Hardwarf", 1)
        self.write("a.fpc", package_tree([package(1, package_id("01012021", 0x1001, 1), seal(b"one", KEY))]))
        self.write("b.fpc", package_tree([partial, whole]))
        count, packages, _, error = self.listing()
        self.assertEqual(count, 1)
        self.assertEqual(list(packages), [0x1001])
        self.assertEqual(error, "Node Hardware does not exist in /Packages/1/")


class DevicePartFirmware(PackageCase):
    def test_versions_compare_as_numbers(self):
        self.write("a.fpc", package_tree(firmware=[
            firmware_kind("FPGA", "2.10"), firmware_kind("ALIO", "2.5"), firmware_kind("USB_HEX", "1.0"),
            firmware_kind("USB_IIC", "1.0"), firmware_kind("DISPLAY_HEX", None)]))
        self.write("b.fpc", package_tree(firmware=[
            firmware_kind("FPGA", "2.9"), firmware_kind("ALIO", "2.50"), firmware_kind("USB_HEX", "1.1"),
            firmware_kind("USB_IIC", "0.1"), firmware_kind("DISPLAY_HEX", "9"), firmware_kind("DISPLAY_IIC", None)]))
        _, _, firmware, error = self.listing()
        self.assertEqual(firmware, {"FPGA": "2.9", "ALIO": "2.5", "USB_HEX": "1.1", "USB_IIC": "0.1",
                                    "DISPLAY_HEX": ""})
        self.assertEqual(error, "")

    def test_first_failing_copy_stops_the_merge(self):
        self.write("a.fpc", package_tree(firmware=[firmware_kind("DISPLAY_IIC", "1")]))
        self.write("b.fpc", package_tree(firmware=[
            firmware_kind("ALIO", "1"), firmware_kind("FPGA", "1", with_bin=False), firmware_kind("USB_HEX", "1"),
            firmware_kind("DISPLAY_IIC", "2")]))
        _, _, firmware, error = self.listing()
        # ALIO is copied; FPGA lacks its BIN (its Version is already copied); nothing after it.
        self.assertEqual(firmware, {"ALIO": "1", "FPGA": "1", "DISPLAY_IIC": "1"})
        self.assertEqual(error, "Node BIN does not exist in /Firmware/FPGA/")

    def test_usb_hex_without_its_iic_part(self):
        self.write("a.fpc", package_tree(firmware=[firmware_kind("ALIO", "1")]))
        self.write("b.fpc", package_tree(firmware=[firmware_kind("USB_hex", "3")]))
        _, _, firmware, error = self.listing()
        self.assertEqual(firmware, {"ALIO": "1", "USB_HEX": "3"})
        self.assertEqual(error, "Node USB_IIC does not exist in /Firmware/")


class Folders(PackageCase):
    def test_empty_folder_and_folder_without_package_files(self):
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        others = os.path.join(self.dir, "others")
        os.mkdir(others)
        self.write("a.fpcx", package_tree([package(1, package_id("01012021", 0x1001, 1), seal(b"x", KEY))]),
                   folder=others)
        os.mkdir(os.path.join(others, "dir.fpc"))
        for folder in (empty, others, os.path.join(self.dir, "missing")):
            with self.subTest(folder=folder):
                self.assertEqual(self.listing(folder), (0, {}, {}, ""))
                self.assertEqual(self.get(0x1001, folder), (None, None, ""))

    def test_names_in_any_case_and_byte_order(self):
        first = package_id("01012021", 0x1001, 1, "8a3c-000000000001")
        second = package_id("01012021", 0x1001, 1, "8a3c-000000000002")
        # "B.FPC" sorts before "a.fpc"; with equal rank the first file's package stays.
        self.write("a.fpc", package_tree([package(1, second, seal(b"from a", KEY))]))
        self.write("B.FPC", package_tree([package(1, first, seal(b"from B", KEY))]))
        self.assertEqual(self.get(0x1001), (first, b"from B", None))

    def test_unreadable_first_file_is_ignored(self):
        self.write("a.fpc", raw=b"not a package file")
        self.write("b.fpc", package_tree([package(1, package_id("01012021", 0x1001, 1), seal(b"x", KEY))],
                                         firmware=[firmware_kind("FPGA", "1.5")]))
        count, packages, firmware, error = self.listing()
        self.assertEqual((count, packages, firmware), (0, {}, {"FPGA": "1.5"}))
        self.assertIn("THugeStream::ReadBuffer", error)

    def test_unreadable_later_file_leaves_no_package_set(self):
        good = package_tree([package(1, package_id("01012021", 0x1001, 1), seal(b"x", KEY))])
        corrupt = bytearray(setup_file(good))
        corrupt[corrupt.index(b"Packages")] ^= 1  # still a tree, with other bytes
        cases = [
            ("header", setup_file(good)[:511], "THugeStream::ReadBuffer"),
            ("header crc", setup_file(good)[:20] + b"\x00" + setup_file(good)[21:],
             "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC"),
            ("data crc", bytes(corrupt), "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC."),
            ("cut", setup_file(good)[:-10], "CSetupFileInStream: End of file during read operation."),
        ]
        for name, raw, error in cases:
            with self.subTest(name):
                self.write("a.fpc", good)
                self.write("b.fpc", raw=raw)
                lines = self.probe("fpc-list", self.folder)
                self.assertEqual(lines[1], "no package set")
                self.assertIn(error, lines[2])
                self.assertEqual(self.get(0x1001), (None, None, lines[2][len("error "):]))

    @staticmethod
    def program_in(folder):
        """The probe placed in the folder (made with its parents)."""
        os.makedirs(folder, exist_ok=True)
        program = os.path.join(folder, "plxdbi-probe")
        try:
            os.link(os.path.realpath(PROBE), program)
        except OSError:
            shutil.copy(PROBE, program)
        return program

    def test_relative_folder_is_below_the_program(self):
        home = os.path.join(self.dir, "bin")
        program = self.program_in(home)
        os.mkdir(os.path.join(home, "fw"))
        pid = package_id("01012021", 0x1001, 1)
        self.write("p.fpc", package_tree([package(1, pid, seal(b"beside", KEY))]), folder=os.path.join(home, "fw"))
        lines = self.probe("fpc-get", "fw", 0x1001, program=program)
        self.assertEqual(lines, ["folder " + home + "/fw", "id " + pid, "image " + b"beside".hex()])

    def test_program_path_too_long(self):
        deep = self.dir
        while len(deep) < 1100:
            deep = os.path.join(deep, "d" * 100)
        program = self.program_in(deep)
        lines = self.probe("fpc-list", "fw", program=program)
        self.assertEqual(lines[1], "no package set")
        self.assertIn("GetModuleFileNameA", lines[2])
        # An absolute folder needs no program path.
        self.assertEqual(self.probe("fpc-list", self.folder, program=program)[1], "packages 0")


if __name__ == "__main__":
    unittest.main()
