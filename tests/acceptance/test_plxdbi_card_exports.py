#!/usr/bin/env python3
"""The recorder card exports of libPlxDBI.so through ctypes, against card
volumes formatted by PlxDBI_FormatSDCardForCorvane3 and the card file copied
out of them with mtools; pages are checked here from the card file format
(corvane_card_peer.py).

C interface (bool one byte, wide texts UTF-16, handles uint32):
  PlxDBI_FormatSDCardForCorvane(drive, int64 size, uint32 function, package folder, task*, settings*, ids*, int32*)
  PlxDBI_FormatSDCardForCorvane2(drive, int64 size, loader file, task*, settings*, ids*, int32* result)
  PlxDBI_FormatSDCardForCorvane3(drive, int64 size, image*, uint32 size, task*, settings*, ids*, int32* result)
  PlxDBI_GetCorvaneFirmwareID(uint8[16] out, image*, uint32 size)
  PlxCorvaneFile_Open(uint32* handle, path, int32 mode, int32* result), _Close(handle)
  updates: (handle, ...) as named below; reads end with bool* result
  PlxCorvaneFile_ReadFirmware(handle, void** data, uint32* size, uint8[16] id, bool* result)
"""

import ctypes
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from corvane_card_peer import boot_stream, crc16, is_valid, rc4_permutation, read_page
from plx_package_files import package, package_id, package_tree, seal, setup_file
from test_plxdbi_date_time import wide
from test_plxdbi_frame import ErrorInfo

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
REG = os.path.join(BIN, "halcyra-reg")
MIB = 1 << 20
MAX_FIRMWARE = 0x80000
ID = bytes(range(0x50, 0x60))
PACKAGE_KEY = b"0123456789abcdefFEDCBA9876543210"
TASK = bytes(range(104))
SETTINGS = bytes.fromhex("01000000" "02030405" "06000000") + bytes(range(1, 21))
IDS = "Card one".encode("utf-16-le").ljust(448, b"\0")

b, i32, u32, i64, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64, ctypes.c_void_p
bp, i32p, u32p = ctypes.POINTER(ctypes.c_bool), ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_uint32)


def load():
    lib = ctypes.CDLL(LIBRARY)
    signatures = {
        "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
        "PlxDBI_ReleaseReference": [p],
        "PlxDBI_FormatSDCardForCorvane": [p, i64, u32, p, p, p, p, i32p],
        "PlxDBI_FormatSDCardForCorvane2": [p, i64, p, p, p, p, i32p],
        "PlxDBI_FormatSDCardForCorvane3": [p, i64, p, u32, p, p, p, i32p],
        "PlxDBI_GetCorvaneFirmwareID": [p, p, u32],
        "PlxCorvaneFile_Open": [u32p, p, i32, i32p],
        "PlxCorvaneFile_Close": [u32],
        "PlxCorvaneFile_UpdateFirmwareFromFPC": [u32, u32, p],
        "PlxCorvaneFile_UpdateFirmwareFromLDR": [u32, p],
        "PlxCorvaneFile_UpdateFirmwareFromData": [u32, p, u32],
        "PlxCorvaneFile_ClearFirmware": [u32],
        "PlxCorvaneFile_UpdateStreamTask": [u32, p, p, u32],
        "PlxCorvaneFile_UpdateADParams": [u32, p],
        "PlxCorvaneFile_UpdateVMDParams": [u32, p],
        "PlxCorvaneFile_SetDateTimeOffline": [u32, p],
        "PlxCorvaneFile_UpdateCryptKey": [u32, p, u32, p, u32, bp],
        "PlxCorvaneFile_UpdateCardIdentifiers": [u32, p],
        "PlxCorvaneFile_ReadFirmwareID": [u32, p, bp],
        "PlxCorvaneFile_ReadFirmware": [u32, ctypes.POINTER(p), u32p, p, bp],
        "PlxCorvaneFile_ReadStreamTask": [u32, p, p, u32, bp],
        "PlxCorvaneFile_ReadADParams": [u32, p, bp],
        "PlxCorvaneFile_ReadVMDParams": [u32, p, bp],
        "PlxCorvaneFile_ReadCardIdentifiers": [u32, p, bp],
        "PlxCorvaneFile_ReadDeviceInfo": [u32, p, bp],
    }
    for name, arguments in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def block(data):
    return None if data is None else ctypes.create_string_buffer(bytes(data), len(data))


class CardExportsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()
        cls.top = tempfile.mkdtemp(dir=os.environ.get("HALCYRA_TEST_DIR"))
        os.environ["HALCYRA_REGISTRY"] = os.path.join(cls.top, "registry")
        os.environ.pop("HALCYRA_VOLUME_DIR", None)
        os.environ["MTOOLS_SKIP_CHECK"] = "1"
        cls.image = boot_stream(ID, 9000)
        # One formatted card, copied for each test.
        cls.card_dir = os.path.join(cls.top, "cards")
        os.mkdir(cls.card_dir)
        cls.formatted = os.path.join(cls.top, "formatted.zbk")
        volume = cls.new_volume("F")
        os.environ["HALCYRA_CARD_DIR"] = cls.card_dir
        try:
            ok, code = cls.format3("F:", 8 * MIB, cls.image, TASK, SETTINGS, IDS)
        finally:
            del os.environ["HALCYRA_CARD_DIR"]
        assert ok and code == 0, (ok, code)
        cls.copy_out(volume, cls.formatted)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)

    @classmethod
    def new_volume(cls, letter, size=64 * MIB):
        path = os.path.join(cls.card_dir, letter)
        with open(path, "wb") as f:
            f.truncate(size)
        return path

    @classmethod
    def format3(cls, drive, size, image=None, task=None, settings=None, ids=None):
        code = i32(-1)
        ok = cls.lib.PlxDBI_FormatSDCardForCorvane3(wide(drive), size, block(image), len(image or b""), block(task),
                                                    block(settings), block(ids), ctypes.byref(code))
        return ok, code.value

    @staticmethod
    def copy_out(volume, path):
        done = subprocess.run(["mcopy", "-n", "-i", volume, "::PIXOVANE.ZBK", path], capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.top)
        self.path = os.path.join(self.dir, "PIXOVANE.ZBK")
        shutil.copyfile(self.formatted, self.path)
        head = read_page(self.path, "header")
        self.card, self.file = head[0x30:0x40], head[0x20:0x30]

    def tearDown(self):
        shutil.rmtree(self.dir)

    def error(self):
        info = ErrorInfo()
        self.assertTrue(self.lib.PlxDBIGetLastError(ctypes.byref(info)))
        return info.error_code, (info.message or b"").decode()

    def assertFailsWith(self, ok, code, text):
        self.assertFalse(ok)
        error = self.error()
        self.assertEqual(error[0], code, error)
        self.assertIn(text, error[1])

    def open(self, mode=0, path=None):
        handle, result = u32(77), i32(-1)
        self.assertTrue(self.lib.PlxCorvaneFile_Open(ctypes.byref(handle), wide(path or self.path), mode,
                                                     ctypes.byref(result)))
        return handle.value, result.value

    def opened(self, mode=0):
        handle, result = self.open(mode)
        self.assertEqual(result, 0)
        self.assertNotEqual(handle, 0)
        self.addCleanup(self.lib.PlxCorvaneFile_Close, handle)
        return handle

    def read(self, name, handle, size, *extra):
        out = ctypes.create_string_buffer(b"\xEE" * size, size)
        answer = b(True)
        self.assertTrue(getattr(self.lib, name)(handle, out, *extra, ctypes.byref(answer)))
        return answer.value, out.raw

    def firmware(self, handle):
        data, size, answer = p(1), u32(5), b(True)
        firmware_id = ctypes.create_string_buffer(b"\xEE" * 16, 16)
        self.assertTrue(self.lib.PlxCorvaneFile_ReadFirmware(handle, ctypes.byref(data), ctypes.byref(size),
                                                             firmware_id, ctypes.byref(answer)))
        return answer.value, data.value, size.value, firmware_id.raw

    def package_folder(self, number, image):
        """A folder with one package file holding the image as package `number`, and the package key."""
        subprocess.run([REG, "set", "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "FirmwarePackageKey", "string",
                        PACKAGE_KEY.decode()], check=True, timeout=60)
        folder = os.path.join(self.dir, "packages")
        os.mkdir(folder)
        tree = package_tree([package(1, package_id("05022021", number, 1), seal(image, PACKAGE_KEY))])
        with open(os.path.join(folder, "a.fpc"), "wb") as f:
            f.write(setup_file(tree))
        return folder

    # --- opening -------------------------------------------------------------

    def test_open_results_give_a_handle_only_for_zero(self):
        no_header = os.path.join(self.dir, "plain.zbk")
        with open(no_header, "wb") as f:
            f.write(b"not a card" * 1000)
        altered = os.path.join(self.dir, "altered.zbk")
        shutil.copyfile(self.path, altered)
        with open(altered, "r+b") as f:
            f.seek(0x41)
            f.write(b"\x7F")
        cases = [(no_header, 0, 1006), (altered, 1, 1006), (os.path.join(self.dir, "none.zbk"), 3, 2)]
        for path, mode, code in cases:
            with self.subTest(path=os.path.basename(path), mode=mode):
                self.assertEqual(self.open(mode, path), (0, code))
        first = self.opened(0)
        # A writer holds the file alone; its handle stays usable.
        self.assertEqual(self.open(0), (0, 32))
        self.assertEqual(self.read("PlxCorvaneFile_ReadCardIdentifiers", first, 448), (True, IDS))

    def test_modes_outside_zero_to_three_and_null_outs_are_refused(self):
        handle, result = u32(9), i32(9)
        for mode in (-1, 4):
            with self.subTest(mode=mode):
                self.assertFailsWith(self.lib.PlxCorvaneFile_Open(ctypes.byref(handle), wide(self.path), mode,
                                                                  ctypes.byref(result)), 0, "Mode")
                self.assertEqual(handle.value, 0)
        self.assertFailsWith(self.lib.PlxCorvaneFile_Open(None, wide(self.path), 0, ctypes.byref(result)), 0, "Handle")
        self.assertFailsWith(self.lib.PlxCorvaneFile_Open(ctypes.byref(handle), wide(self.path), 0, None), 0, "Result")
        # Nothing was left open by the refused calls.
        self.opened(0)

    def test_closed_and_unknown_handles_fail(self):
        handle, _ = self.open(0)
        self.assertTrue(self.lib.PlxCorvaneFile_Close(handle))
        for name, args in [("PlxCorvaneFile_Close", ()), ("PlxCorvaneFile_ClearFirmware", ()),
                           ("PlxCorvaneFile_ReadCardIdentifiers", (block(bytes(448)), ctypes.byref(b())))]:
            with self.subTest(name=name):
                self.assertFailsWith(getattr(self.lib, name)(handle, *args), 0, "Invalid handle value")
        # The file is free again after the close.
        self.opened(0)

    def test_read_only_card_refuses_updates_and_keeps_its_pages(self):
        before = read_page(self.path, "ids")
        handle = self.opened(1)
        self.assertFalse(self.lib.PlxCorvaneFile_UpdateCardIdentifiers(handle, block(bytes(448))))
        self.assertEqual(read_page(self.path, "ids"), before)
        # Two readers share the file.
        self.opened(3)

    # --- firmware ------------------------------------------------------------

    def test_firmware_id_of_images(self):
        # The identifier block is what counts: a stream without its final block,
        # or cut inside a later block, still gives it.
        unfinished = self.image[:-10]
        cut = self.image[:len(self.image) // 2]
        cases = [(None, 0, bytes(16)), (None, 100, bytes(16)), (self.image, 0, bytes(16)),
                 (bytes(range(256)) * 8, 2048, bytes(16)), (self.image, len(self.image), ID),
                 (unfinished, len(unfinished), ID), (cut, len(cut), ID), (self.image[:20], 20, bytes(16))]
        for image, size, expected in cases:
            with self.subTest(image=None if image is None else len(image), size=size):
                out = ctypes.create_string_buffer(b"\xFF" * 16, 16)
                self.assertTrue(self.lib.PlxDBI_GetCorvaneFirmwareID(out, block(image), size))
                self.assertEqual(out.raw, expected)

    def test_firmware_size_limit_and_id_check(self):
        handle = self.opened(0)
        largest = boot_stream(bytes(range(0x70, 0x80)), MAX_FIRMWARE)
        self.assertEqual(len(largest), MAX_FIRMWARE)
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateFirmwareFromData(handle, block(largest), len(largest)))
        answer, address, size, firmware_id = self.firmware(handle)
        self.assertEqual((answer, size, firmware_id), (True, MAX_FIRMWARE, bytes(range(0x70, 0x80))))
        self.assertEqual(ctypes.string_at(address, size), largest)
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(address))
        head = read_page(self.path, "firmware")
        self.assertEqual(struct.unpack_from("<IIH", head, 0x40), (MAX_FIRMWARE, 0x400, crc16(largest)))

        refused = [(largest + b"\0", "UpdateCorvaneFirmware: FirmwareSize too large."),
                   (bytes(range(256)) * 40, "UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found.")]
        for image, text in refused:
            with self.subTest(text=text):
                self.assertFailsWith(self.lib.PlxCorvaneFile_UpdateFirmwareFromData(handle, block(image), len(image)),
                                     87, text)
                self.assertEqual(read_page(self.path, "firmware"), head)

    def test_read_firmware_hands_out_the_image_until_released(self):
        handle = self.opened(0)
        answer, address, size, firmware_id = self.firmware(handle)
        self.assertEqual((answer, size, firmware_id), (True, len(self.image), ID))
        self.assertEqual(ctypes.string_at(address, size), self.image)
        again = self.firmware(handle)[1]
        self.assertNotEqual(again, address)
        self.assertTrue(self.lib.PlxCorvaneFile_Close(handle))
        # The buffer outlives the card's handle.
        self.assertEqual(ctypes.string_at(address, size), self.image)
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(address))
        self.assertFailsWith(self.lib.PlxDBI_ReleaseReference(address), 0, "PlxDBI_ReleaseReference: Invalid pointer.")
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(again))

    def test_cleared_firmware_reads_as_none(self):
        handle = self.opened(0)
        self.assertTrue(self.lib.PlxCorvaneFile_ClearFirmware(handle))
        self.assertEqual(self.firmware(handle), (False, None, 0, bytes(16)))
        self.assertEqual(self.read("PlxCorvaneFile_ReadFirmwareID", handle, 16), (False, bytes(16)))
        page = read_page(self.path, "firmware")
        self.assertTrue(is_valid(page, "firmware", self.card, self.file))
        self.assertEqual(page[0x40:0x60], bytes(32))
        # Without image or size the data update clears as well.
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateFirmwareFromData(handle, block(self.image), len(self.image)))
        self.assertEqual(self.read("PlxCorvaneFile_ReadFirmwareID", handle, 16), (True, ID))
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateFirmwareFromData(handle, None, 0))
        self.assertEqual(self.read("PlxCorvaneFile_ReadFirmwareID", handle, 16), (False, bytes(16)))

    def test_firmware_from_a_loader_file_and_a_package_folder(self):
        other = bytes(range(0x90, 0xA0))
        loader = os.path.join(self.dir, "fw.ldr")
        with open(loader, "wb") as f:
            f.write(boot_stream(other, 4000))
        too_large = os.path.join(self.dir, "big.ldr")
        with open(too_large, "wb") as f:
            f.write(boot_stream(other, MAX_FIRMWARE + 1))
        handle = self.opened(0)
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateFirmwareFromLDR(handle, wide(loader)))
        self.assertEqual(self.read("PlxCorvaneFile_ReadFirmwareID", handle, 16), (True, other))
        self.assertFailsWith(self.lib.PlxCorvaneFile_UpdateFirmwareFromLDR(handle, wide(too_large)), 87,
                             "ReadFirmwareFromLDR: FirmwareSize too large.")

        packaged = boot_stream(ID, 5000)
        folder = self.package_folder(0x1003, packaged)
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateFirmwareFromFPC(handle, 3, wide(folder)))
        answer, address, size, firmware_id = self.firmware(handle)
        self.assertEqual((answer, firmware_id, ctypes.string_at(address, size)), (True, ID, packaged))
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(address))
        self.assertFailsWith(self.lib.PlxCorvaneFile_UpdateFirmwareFromFPC(handle, 4, wide(folder)), 87,
                             "ReadFirmwareFromFPC: Firmware not found.")

    # --- settings pages ------------------------------------------------------

    def read_task(self, handle, index):
        task = ctypes.create_string_buffer(b"\xEE" * 104, 104)
        settings = ctypes.create_string_buffer(b"\xEE" * 32, 32)
        answer = b(True)
        self.assertTrue(self.lib.PlxCorvaneFile_ReadStreamTask(handle, task, settings, index, ctypes.byref(answer)))
        return answer.value, task.raw, settings.raw

    def test_stream_task_indexes(self):
        handle = self.opened(0)
        kept = SETTINGS[:12] + bytes(20)
        self.assertEqual(self.read_task(handle, 0), (True, TASK, kept))
        self.assertEqual(self.read_task(handle, 1), (True, bytes(104), kept))
        self.assertEqual(self.read_task(handle, 4), (False, b"\xEE" * 104, b"\xEE" * 32))
        second = bytes([0xA5]) * 104
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateStreamTask(handle, block(second), None, 3))
        self.assertEqual(self.read_task(handle, 3), (True, second, kept))
        # At another index only the settings are written.
        settings = bytes.fromhex("11000000" "12131415" "16000000") + bytes(20)
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateStreamTask(handle, block(bytes(104)), block(settings), 7))
        for index, task in [(0, TASK), (1, bytes(104)), (2, bytes(104)), (3, second)]:
            self.assertEqual(self.read_task(handle, index), (True, task, settings))
        self.assertEqual(self.read_task(handle, 9)[0], False)
        # Either out may be left out.
        answer = b(False)
        self.assertTrue(self.lib.PlxCorvaneFile_ReadStreamTask(handle, None, None, 2, ctypes.byref(answer)))
        self.assertTrue(answer.value)

    def test_parameter_blocks_identifiers_and_offline_date(self):
        handle = self.opened(2)
        ad = bytes((i * 3) & 0xFF for i in range(1624))
        vmd = bytes((i * 5 + 1) & 0xFF for i in range(2128))
        ids = bytes(range(200)) + bytes(248)
        self.assertEqual(self.read("PlxCorvaneFile_ReadADParams", handle, 1624), (False, bytes(1624)))
        self.assertEqual(self.read("PlxCorvaneFile_ReadDeviceInfo", handle, 432), (False, bytes(432)))
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateADParams(handle, block(ad)))
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateVMDParams(handle, block(vmd)))
        self.assertTrue(self.lib.PlxCorvaneFile_UpdateCardIdentifiers(handle, block(ids)))
        self.assertEqual(self.read("PlxCorvaneFile_ReadADParams", handle, 1624), (True, ad))
        self.assertEqual(self.read("PlxCorvaneFile_ReadVMDParams", handle, 2128), (True, vmd))
        self.assertEqual(self.read("PlxCorvaneFile_ReadCardIdentifiers", handle, 448), (True, ids))
        for kind, payload in [("ad", ad), ("vmd", vmd), ("ids", ids)]:
            with self.subTest(kind=kind):
                page = read_page(self.path, kind)
                self.assertTrue(is_valid(page, kind, self.card, self.file))
                self.assertEqual(page[0x40:0x40 + len(payload)], payload)
        for null_block in ("PlxCorvaneFile_UpdateADParams", "PlxCorvaneFile_UpdateCardIdentifiers"):
            with self.subTest(name=null_block):
                self.assertFalse(getattr(self.lib, null_block)(handle, None))

        when = struct.pack("<ii", 20260101, 123456)
        self.assertTrue(self.lib.PlxCorvaneFile_SetDateTimeOffline(handle, block(when)))
        page = read_page(self.path, "offline")
        self.assertTrue(is_valid(page, "offline", self.card, self.file))
        self.assertEqual(page[0x40:0x48], when)
        self.assertTrue(self.lib.PlxCorvaneFile_SetDateTimeOffline(handle, None))
        self.assertEqual(read_page(self.path, "offline"), bytes(512))

    def test_crypt_key_change_needs_the_old_key(self):
        handle = self.opened(0)
        changed = b(False)

        def update(new, old):
            changed.value = not changed.value
            self.assertTrue(self.lib.PlxCorvaneFile_UpdateCryptKey(handle, block(new), len(new or b""), block(old),
                                                                   len(old or b""), ctypes.byref(changed)))
            return changed.value

        self.assertTrue(update(b"first key", None))
        page = read_page(self.path, "key")
        self.assertEqual((struct.unpack_from("<I", page, 0x40)[0], page[0x100:0x200]), (1, rc4_permutation(b"first key")))
        for old in (None, b"wrong key"):
            with self.subTest(old=old):
                self.assertFalse(update(b"second", old))
                self.assertEqual(read_page(self.path, "key"), page)
        self.assertTrue(update(b"second", b"first key"))
        self.assertEqual(read_page(self.path, "key")[0x100:0x200], rc4_permutation(b"second"))
        self.assertTrue(update(None, b"second"))
        page = read_page(self.path, "key")
        self.assertEqual((struct.unpack_from("<I", page, 0x40)[0], page[0x100:0x200]), (0, bytes(256)))

    # --- formatting ----------------------------------------------------------

    def test_drive_letters_name_volumes_in_the_card_folder(self):
        self.new_volume("E")
        os.environ["HALCYRA_CARD_DIR"] = self.card_dir
        self.addCleanup(os.environ.pop, "HALCYRA_CARD_DIR", None)
        for drive in ("E:", "e", "E:\\"):
            with self.subTest(drive=drive):
                with open(os.path.join(self.card_dir, "E"), "r+b") as f:
                    f.write(bytes(512))
                self.assertEqual(self.format3(drive, 8 * MIB), (True, 0))
                with open(os.path.join(self.card_dir, "E"), "rb") as f:
                    boot = f.read(512)
                self.assertEqual((boot[0x52:0x5A], boot[510:]), (b"FAT32   ", b"\x55\xAA"))
        copy = os.path.join(self.dir, "E.zbk")
        self.copy_out(os.path.join(self.card_dir, "E"), copy)
        self.assertEqual(os.path.getsize(copy), 8 * MIB)
        page = read_page(copy, "firmware")
        self.assertEqual(page[0x40:0x60], bytes(32))
        # The folder is used only for drive letters; "E:x" is a path of its own.
        self.assertEqual(self.format3("E:x", 8 * MIB), (True, 2))

    def test_format_results_without_a_volume(self):
        self.new_volume("G")
        cases = [("G:", 206), ("G", 206), ("", 123), (None, 123)]
        for drive, code in cases:
            with self.subTest(drive=drive):
                self.assertEqual(self.format3(drive, 8 * MIB, self.image), (True, code))
        with open(os.path.join(self.card_dir, "G"), "rb") as f:
            self.assertEqual(f.read(512), bytes(512))
        # A path is formatted as given.
        self.assertEqual(self.format3(os.path.join(self.card_dir, "G"), 8 * MIB), (True, 0))

    def test_format_firmware_sources(self):
        volume = self.new_volume("H")
        refused = [(boot_stream(ID, MAX_FIRMWARE + 1), 87, "UpdateCorvaneFirmware: FirmwareSize too large."),
                   (bytes(300), 87, "UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found.")]
        for image, code, text in refused:
            with self.subTest(text=text):
                result = i32(-1)
                self.assertFailsWith(self.lib.PlxDBI_FormatSDCardForCorvane3(
                    wide(volume), 8 * MIB, block(image), len(image), None, None, None, ctypes.byref(result)), code, text)
        loader = os.path.join(self.dir, "fw.ldr")
        other = bytes(range(0xC0, 0xD0))
        with open(loader, "wb") as f:
            f.write(boot_stream(other, 7000))
        result = i32(-1)
        self.assertTrue(self.lib.PlxDBI_FormatSDCardForCorvane2(wide(volume), 8 * MIB, wide(loader), block(TASK),
                                                                None, None, ctypes.byref(result)))
        self.assertEqual(result.value, 0)
        copy = os.path.join(self.dir, "H.zbk")
        self.copy_out(volume, copy)
        self.assertEqual(read_page(copy, "firmware")[0x50:0x60], other)
        self.assertEqual(read_page(copy, "task")[0x48:0xB0], TASK)
        self.assertFailsWith(self.lib.PlxDBI_FormatSDCardForCorvane2(
            wide(volume), 8 * MIB, wide(os.path.join(self.dir, "none.ldr")), None, None, None, ctypes.byref(result)),
            2, "")

        packaged = boot_stream(ID, 6000)
        folder = self.package_folder(0x1005, packaged)
        result = i32(-1)
        self.assertTrue(self.lib.PlxDBI_FormatSDCardForCorvane(wide(volume), 8 * MIB, 5, wide(folder), None, None,
                                                               block(IDS), ctypes.byref(result)))
        self.assertEqual(result.value, 0)
        os.remove(copy)
        self.copy_out(volume, copy)
        page = read_page(copy, "firmware")
        self.assertEqual((struct.unpack_from("<I", page, 0x40)[0], page[0x50:0x60]), (len(packaged), ID))
        self.assertEqual(read_page(copy, "ids")[0x40:], IDS)
        self.assertFailsWith(self.lib.PlxDBI_FormatSDCardForCorvane(
            wide(volume), 8 * MIB, 6, wide(folder), None, None, None, ctypes.byref(result)), 87,
            "ReadFirmwareFromFPC: Firmware not found.")

    def test_null_outs_of_the_formatters_and_the_id_search(self):
        self.assertFailsWith(self.lib.PlxDBI_FormatSDCardForCorvane3(wide("x"), 0, None, 0, None, None, None, None), 0,
                             "Result")
        self.assertFailsWith(self.lib.PlxDBI_GetCorvaneFirmwareID(None, block(self.image), len(self.image)), 0,
                             "FirmwareID")


if __name__ == "__main__":
    unittest.main()
