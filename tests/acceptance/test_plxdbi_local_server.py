#!/usr/bin/env python3
"""The local server over backup files made by the independent peer
plx_backup_peer.py and recorder-card images made by plx_card_peer.py: connect
results through plxdbi-probe, statements over the file's tables with their
blobs, and the records, metadata and refusals through libPlxDBI.so's exports
(ctypes).

plxdbi-probe local FILE [--key HEX] [--sql STATEMENT] [--max N] [--info SIZE]
[--time SIZE] [--metadata KIND] [--stop-after N]: "connect R", "connected C
reason -1", for a statement "accepted A", "status S" and per record
"record I bookmark HEX" and "field J VALUE" (a blob: its size and its bytes
in hex, "-" for none), then the records ("info HEX", "time HEX": the record's
bytes and 16 more of a buffer filled with 0xEE) and
"metadata valid V information HEX size N data HEX".

Records (little-endian):
  server information (512 bytes): u32 size | 8 | u8 flag at 12 | identifier at 32 |
    system information at 48 (u16 architecture, u16 0, u32 page size, u64 lowest and
    highest address, u64 processor mask, u32 processors, u32 type 8664, u32 granularity
    65536, u16 level, u16 revision) | memory status at 96 (u32 length 64, u32 load, 7 x u64) |
    OS version at 160 (u32 size 284, major, minor, build, platform 2, 256 bytes, 3 x u16, u8 1, u8) |
    fixed file version at 448 (u32 0xFEEF04BD, u32 0x10000, 11 x u32)
  date and time (464 bytes): u32 size | 4 | u32 + u16 UTC milliseconds since 1601, i16 bias |
    16 | time-zone record at 32: i32 bias, 32 UTF-16 standard name, 8 x u16 date, i32 bias,
    32 UTF-16 daylight name, 8 x u16 date, i32 bias (172) | at 204 (size 464 only): 128
    UTF-16 key name, u8 disabled, 3
"""

import ctypes
import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_backup_peer as peer  # noqa: E402
import plx_card_peer as card_peer  # noqa: E402
from test_plxdbi_backup_tables import TableFiles  # noqa: E402
from test_plxdbi_data_exports import load  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_server_exports import FileParams, ProgressCallback, wide  # noqa: E402
from test_plxdbi_utility import last_error  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
T0 = 13_300_000_000_000
KEY = b"Schluessel-17"
FILE_ID = bytes(range(0x40, 0x50))
BACKUP_ID = bytes(range(0xA0, 0xB0))
CARD = bytes(range(0x10, 0x20))
CARD_FILE = bytes(range(0x30, 0x40))

b, u8, i32, u32, p = ctypes.c_bool, ctypes.c_uint8, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p


SIGNATURES = {
    "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxDBI_ReleaseReference": [p],
    "PlxServer_Destroy": [u32],
    "PlxServer_SetFileParams": [u32, ctypes.POINTER(FileParams)],
    "PlxServer_Connect": [u32, ctypes.POINTER(i32), ProgressCallback, p],
    "PlxServer_Connected": [u32, ctypes.POINTER(u8), ctypes.POINTER(i32)],
    "PlxServer_GetServerInfo": [u32, p],
    "PlxServer_GetDateTimeInfo": [u32, p],
    "PlxServer_Ping": [u32, i32],
    "PlxServer_ReadMetaData": [u32, i32, ctypes.POINTER(i32), ctypes.POINTER(p), p, ctypes.POINTER(u8)],
}


def blob_bytes(key, length):
    return bytes((key * 11 + i) & 0xFF for i in range(length))


def samples_file(lengths, cipher=peer.NONE, key=None, flags=0, user_block=None, units=None):
    """One cluster whose Samples slot holds a record per length (SampleID i + 1,
    its blob of that length unless 0); units overrides SampleDataUnit per record."""
    area = peer.SlotArea(72)
    blobs, unit = [], 0
    for i, length in enumerate(lengths):
        record_unit = unit
        if length:
            blobs.append((blob_bytes(i + 1, length), i + 1))
            unit += peer.round_up(length, 16) // 16
        if units is not None and units[i] is not None:
            record_unit = units[i]
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=3, TimeStamp=i, Time=(T0 + i, 60),
                                  MediaClass=2, SampleDataLength=length, SampleDataUnit=record_unit))
    cluster = {"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": True}], "blobs": blobs}
    return peer.build_file([[cluster]], cipher=cipher, key=key, flags=flags, user_block=user_block, file_id=FILE_ID,
                           backup_id=BACKUP_ID)


def older_file():
    samples = [peer.pack_record("TCompatSamplesRecord", SampleID=i + 1, ChannelID=3, TimeStamp=i, Time=(T0 + i, 60))
               for i in range(3)]
    return peer.older_file([{"slots": [{"kind": peer.SAMPLES, "rows": samples, "index_record": True}]}])


class Output:
    def __init__(self, text, code):
        self.code = code
        self.lines = text.splitlines()
        self.values = {}
        self.records = []
        for line in self.lines:
            words = line.split(" ")
            if words[0] == "record":
                self.records.append([])
            elif words[0] == "field":
                self.records[-1].append(" ".join(words[2:]))
            else:
                self.values.setdefault(words[0], " ".join(words[1:]))

    def connect(self):
        return int(self.values["connect"])

    def record(self, name):
        return bytes.fromhex(self.values[name])


class LocalFiles(TableFiles):
    def probe(self, path, *options, code=0, env=None):
        done = subprocess.run([PROBE, "local", path, *map(str, options)], capture_output=True, timeout=300, env=env)
        self.assertEqual(done.returncode, code, (options, done.stdout[-3000:], done.stderr[-2000:]))
        return Output(done.stdout.decode(), done.returncode)


class ConnectResults(LocalFiles):
    def test_each_kind_of_file_gives_its_result(self):
        keyed = samples_file([4], cipher=peer.AES, key=KEY)
        cases = [
            ("missing file", os.path.join(self.folder.name, "fehlt.bak"), [], 204),
            ("folder", self.folder.name, [], 204),
            ("platform layout", self.write(samples_file([4, 0])), [], 0),
            ("older layout after the platform reader's 203", self.write(older_file()), [], 0),
            ("other bytes", self.write(b"\x5a" * 9000), [], 202),
            # The reader's read error escapes the open.
            ("file shorter than a header page", self.write(b"\x5a" * 100), [], 101),
            ("keyed file without a key", self.write(keyed), [], 103),
            ("keyed file with its key", self.write(keyed), ["--key", KEY.hex()], 0),
            ("a stop during the open", self.write(samples_file([4])), ["--stop-after", 1], 100),
        ]
        for name, path, options, result in cases:
            with self.subTest(name):
                out = self.probe(path, *options)
                self.assertEqual(out.connect(), result)
                self.assertEqual(out.values["connected"], "%d reason -1" % (1 if result == 0 else 0))

    def test_a_statement_needs_the_open_file(self):
        out = self.probe(os.path.join(self.folder.name, "fehlt.bak"), "--sql", "select * from Samples", code=1)
        path = os.path.join(self.folder.name, "fehlt.bak")
        self.assertEqual(out.values["error"], "1001 0 Connection local [%s] not connected." % path)


class Statements(LocalFiles):
    def test_rows_and_blobs_of_every_cipher(self):
        lengths = [1, 16, 17, 0, 40]
        for cipher in (peer.NONE, peer.RC4, peer.AES, peer.SALSA20):
            with self.subTest(cipher=cipher):
                key = KEY if cipher else None
                path = self.write(samples_file(lengths, cipher=cipher, key=key))
                options = ["--key", key.hex()] if key else []
                out = self.probe(path, *options, "--sql", "select SampleID, ChannelID, Time, SampleData from Samples")
                self.assertEqual(out.values["accepted"], "1")
                self.assertEqual(out.values["status"], "2")
                expected = []
                for i, length in enumerate(lengths):
                    blob = "%d %s" % (length, blob_bytes(i + 1, length).hex()) if length else "NULL"
                    expected.append([str(i + 1), "3", out.records[i][2], blob])
                self.assertEqual(out.records, expected)

    def test_a_blob_that_cannot_be_read_arrives_empty_and_the_others_arrive(self):
        # The second record's blob lies far beyond the end of the file.
        path = self.write(samples_file([3, 5, 20], units=[None, 100000, None]))
        out = self.probe(path, "--sql", "select SampleID, SampleData from Samples")
        self.assertEqual(out.records, [["1", "3 " + blob_bytes(1, 3).hex()], ["2", "0 -"],
                                       ["3", "20 " + blob_bytes(3, 20).hex()]])

    def test_the_older_layouts_rows(self):
        out = self.probe(self.write(older_file()), "--sql", "select SampleID, ChannelID from Samples")
        self.assertEqual(out.records, [["1", "3"], ["2", "3"], ["3", "3"]])


    def test_a_statement_nested_beyond_the_limit_is_a_parse_error(self):
        path = self.write(samples_file([4]))
        # The statement runs on a thread of the library's work-item pool (256 KiB of stack).
        for levels, accepted in ((1000, True), (100000, False)):
            with self.subTest(levels=levels):
                statement = os.path.join(self.folder.name, "deep%d.sql" % levels)
                with open(statement, "w") as out:
                    out.write("select SampleID from Samples where " + "(" * levels + "SampleID = 1" + ")" * levels)
                out = self.probe(path, "--sql-file", statement, code=0 if accepted else 1)
                if accepted:
                    self.assertEqual(out.records, [["1"]])
                else:
                    self.assertEqual(out.values["error"],
                                     "1006 24 Error: class=ParserErrors, type=Syntax, parameters=nesting deeper "
                                     "than 1000 levels, position=%d" % (35 + 1001))


class CardImages(LocalFiles):
    def card(self, blocks, **fields):
        self.count += 1
        path = os.path.join(self.folder.name, "card%d.dat" % self.count)
        return card_peer.CardFile(path, CARD, CARD_FILE, blocks, **fields).write()

    def test_files_no_backup_reader_takes_go_to_the_card_reader(self):
        one = [card_peer.Block(1, 1, {0: card_peer.samples(3, T0)})]
        keyed = self.card(one, key=b"secret", key_flag=1)
        cases = [
            ("card image", self.card(one), [], 0),
            ("keyed card without a key", keyed, [], 103),
            ("keyed card with another key", keyed, ["--key", b"wrong".hex()], 200),
            ("keyed card with its key", keyed, ["--key", b"secret".hex()], 0),
            ("card without a valid block", self.card([card_peer.Block(1, 1, {0: card_peer.samples(2, T0)},
                                                                      broken={0})]), [], 200),
        ]
        for name, path, options, result in cases:
            with self.subTest(name):
                out = self.probe(path, *options)
                self.assertEqual(out.connect(), result)
                self.assertEqual(out.values["connected"], "%d reason -1" % (1 if result == 0 else 0))

    def test_card_rows_with_their_slots_and_the_cards_records(self):
        samples = card_peer.samples(3, T0, size=100)
        path = self.card([card_peer.Block(1, 1, {0: samples})], name="Karte 7", description="Einfahrt")
        out = self.probe(path, "--sql", "select SampleID, SampleData from Samples", "--info", 64,
                         "--metadata", 4098, "--metadata", 0)
        self.assertEqual(out.connect(), 0)
        self.assertEqual(out.records, [[str(card_peer.sample_id(1, 0, e)), "100 " + sample.slot_bytes().hex()]
                                       for e, sample in enumerate(samples)])
        info = out.record("info")
        self.assertEqual((info[12], info[32:48]), (0, CARD))
        lines = [line for line in out.lines if line.startswith("metadata ")]
        identifiers = lines[0].split(" ")
        self.assertEqual(identifiers[2], "1")
        self.assertEqual(identifiers[6], "448")
        data = bytes.fromhex(identifiers[8])
        self.assertEqual(data[:0x80].decode("utf-16-le").split("\0")[0], "Karte 7")
        self.assertEqual(data[0x80:].decode("utf-16-le").split("\0")[0], "Einfahrt")
        self.assertEqual(lines[1], "metadata valid 1 information %s size 0 data -" % ("00" * 32))


class Exports(LocalFiles):
    @classmethod
    def setUpClass(cls):
        os.environ["TZ"] = "Europe/Berlin"
        time.tzset()
        cls.lib = load(SIGNATURES)

    def server(self, path, key=None):
        handle = u32(0)
        self.assertTrue(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(handle), wide("Archiv")), last_error(self.lib))
        self.addCleanup(self.lib.PlxServer_Destroy, handle.value)
        name = wide(path)
        params = FileParams(Size=ctypes.sizeof(FileParams), FileName=ctypes.addressof(name), Key=key,
                            KeySize=len(key or b""))
        self.assertTrue(self.lib.PlxServer_SetFileParams(handle.value, ctypes.byref(params)), last_error(self.lib))
        return handle.value

    def connect(self, handle):
        result = i32(-5)
        self.assertTrue(self.lib.PlxServer_Connect(handle, ctypes.byref(result), ProgressCallback(), None))
        connected, reason = u8(9), i32(9)
        self.assertTrue(self.lib.PlxServer_Connected(handle, ctypes.byref(connected), ctypes.byref(reason)))
        self.assertEqual(reason.value, -1)
        return result.value, connected.value

    def record(self, export, handle, size):
        buffer = (u8 * 1024)(*([0xEE] * 1024))
        struct.pack_into("<I", buffer, 0, size)
        self.assertTrue(export(handle, buffer), last_error(self.lib))
        return bytes(buffer)

    def test_server_information_of_the_file_and_the_machine(self):
        # Flags bit 1 with the version 1001 is the file's flag.
        handle = self.server(self.write(samples_file([4], flags=2)))
        self.assertEqual(self.connect(handle), (0, 1))
        full = self.record(self.lib.PlxServer_GetServerInfo, handle, 600)
        self.assertEqual(struct.unpack_from("<I", full, 0)[0], 512)
        self.assertEqual(full[512:], b"\xee" * 512)
        self.assertEqual(full[12], 1)
        self.assertEqual(full[32:48], FILE_ID)
        zero_ranges = [(4, 12), (13, 32), (444, 448), (500, 512)]
        for start, end in zero_ranges:
            self.assertEqual(full[start:end], bytes(end - start), (start, end))
        (arch, reserved, page, low, high, mask, count, kind, granularity, level,
         revision) = struct.unpack_from("<HHIQQQIIIHH", full, 48)
        self.assertIn(arch, (9, 12))
        self.assertEqual((reserved, page, low, high), (0, os.sysconf("SC_PAGESIZE"), 0x10000, 0x7FFFFFFEFFFF))
        self.assertEqual((kind, granularity), (8664, 65536))
        self.assertEqual(count, os.cpu_count())
        # The processors this process may run on, by number (not always from 0).
        allowed = sum(1 << cpu for cpu in os.sched_getaffinity(0) if cpu < 64)
        self.assertNotEqual(mask & allowed, 0)
        memory = struct.unpack_from("<II7Q", full, 96)
        self.assertEqual(memory[0], 64)
        self.assertLessEqual(memory[1], 100)
        total = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
        self.assertEqual(memory[2], total)
        self.assertGreaterEqual(memory[4], memory[2])
        self.assertEqual(memory[6], 0x7FFFFFFEFFFF - 0x10000 + 1)
        size, major, minor, build, platform = struct.unpack_from("<5I", full, 160)
        release = os.uname().release.split("-")[0].split(".")
        self.assertEqual((size, platform), (284, 2))
        self.assertEqual([major, minor], [int(release[0]), int(release[1])])
        self.assertEqual(full[160 + 282], 1)
        signature, structure = struct.unpack_from("<II", full, 448)
        self.assertEqual((signature, structure), (0xFEEF04BD, 0x10000))

        short = self.record(self.lib.PlxServer_GetServerInfo, handle, 100)
        self.assertEqual(struct.unpack_from("<I", short, 0)[0], 100)
        self.assertEqual(short[4:100], full[4:100])
        self.assertEqual(short[100:], b"\xee" * (1024 - 100))

    def test_date_and_time_with_and_without_the_zones_key_name(self):
        handle = self.server(os.path.join(self.folder.name, "fehlt.bak"))
        for size in (464, 600, 204):
            with self.subTest(size=size):
                before = int(time.time() * 1000) + 11644473600000
                # The transitions are those of the local year (in Berlin the
                # new year begins an hour before it does in UTC).
                years = {time.localtime().tm_year}
                data = self.record(self.lib.PlxServer_GetDateTimeInfo, handle, size)
                years.add(time.localtime().tm_year)
                # The record's time is rounded to the millisecond.
                after = int(time.time() * 1000) + 11644473600000 + 1
                written = min(size, 464)
                self.assertEqual(struct.unpack_from("<I", data, 0)[0], written)
                self.assertEqual(data[written:], b"\xee" * (1024 - written))
                low, high, bias = struct.unpack_from("<IHh", data, 8)
                self.assertLessEqual(before, (high << 32 | low))
                self.assertLessEqual((high << 32 | low), after)
                self.assertEqual(bias, -60 if time.localtime().tm_isdst == 0 else -120)
                zone_bias, = struct.unpack_from("<i", data, 32)
                standard = data[36:100].decode("utf-16-le").split("\0")[0]
                daylight = data[120:184].decode("utf-16-le").split("\0")[0]
                self.assertEqual((zone_bias, standard, daylight), (-60, "CET", "CEST"))
                self.assertIn(struct.unpack_from("<8H", data, 184)[0], years)  # daylight date
                self.assertEqual(struct.unpack_from("<8H", data, 184)[1], 3)
                self.assertEqual(struct.unpack_from("<8H", data, 100)[1], 10)  # standard date
                self.assertEqual(struct.unpack_from("<i", data, 200)[0], -60)
                if size >= 464:
                    self.assertEqual(data[204:460].decode("utf-16-le").split("\0")[0], "Europe/Berlin")
                    self.assertEqual(data[460:464], bytes(4))

    def test_ping_and_metadata(self):
        user = b"Benutzerdaten " * 5
        path = self.write(samples_file([4], cipher=peer.AES, key=KEY, user_block=user))
        handle = self.server(path, key=KEY)
        self.assertEqual(self.connect(handle), (0, 1))
        self.assertFalse(self.lib.PlxServer_Ping(handle, 5))
        text = "Command not implemented: Ping"
        self.assertEqual(last_error(self.lib), (1000, 0, "EDBI", text, text, ""))

        def metadata(kind):
            size, data, valid = i32(-1), p(1), u8(9)
            information = (u8 * 32)(*([0xEE] * 32))
            self.assertTrue(self.lib.PlxServer_ReadMetaData(handle, kind, ctypes.byref(size), ctypes.byref(data),
                                                            information, ctypes.byref(valid)), last_error(self.lib))
            return size.value, data.value, bytes(information), valid.value

        size, data, information, valid = metadata(0)
        self.assertEqual((size, information, valid), (len(user), BACKUP_ID + bytes(16), 1))
        self.assertEqual(ctypes.string_at(data, size), user)
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(data))
        self.assertFalse(self.lib.PlxDBI_ReleaseReference(data))
        for kind in (1, 4096, -1):
            self.assertEqual(metadata(kind), (0, None, bytes(32), 1), kind)

        # A damaged block comes with valid 0.
        with open(path, "rb") as original:
            damaged = bytearray(original.read())
        damaged[4096 + 3] ^= 0xFF
        handle = self.server(self.write(bytes(damaged)), key=KEY)
        self.assertEqual(self.connect(handle), (0, 1))
        size, data, information, valid = metadata(0)
        self.assertEqual((size, valid), (len(user), 0))
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(data))

    def test_a_keyed_file_through_the_file_parameters(self):
        path = self.write(samples_file([4], cipher=peer.RC4, key=KEY))
        self.assertEqual(self.connect(self.server(path)), (103, 0))
        self.assertEqual(self.connect(self.server(path, key=KEY)), (0, 1))

    def test_a_binary_key_with_zero_bytes_is_taken_at_its_size(self):
        key = b"\x00\x01Schl\x00ssel\xff"
        path = self.write(samples_file([4], cipher=peer.AES, key=key))
        self.assertEqual(self.connect(self.server(path, key=key)), (0, 1))
        # Cut at its first zero byte the key no longer fits the file.
        self.assertEqual(self.connect(self.server(path, key=key[:1]))[1], 0)


if __name__ == "__main__":
    unittest.main()
