#!/usr/bin/env python3
"""The backup writer's I/O through plxdbi-probe: its registry settings, the
error lines of its buffers, and whole files written by the cluster and blob
buffers, compared byte for byte with the files the independent peer
plx_backup_peer.py builds from the same description and read back by its parser.

plxdbi-probe backup-write-settings DRIVE FLAGS [FOLDER]: "buffer N",
"flags XXXXXXXX", "overlapped 0|1" ["drive-type T"].
plxdbi-probe backup-raw OUT [options] STEP...: a file header (six tables,
creation time and identifiers from --fixed-time), then the steps: slot:KIND:COUNT
(COUNT records, record r holding the words r + k at 4k and its CRC-32C at 0),
blob:LENGTH:KEY (byte b = b * 31 + KEY, restart value KEY), end, final, cut,
predict:PENDING, damage (flips a byte of the last cluster header written).
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import uuid

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
WRITER_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\BackupWriter"
FILTER_KEY = "HKLM\\Software\\Quandrel\\Plx\\DebugOut\\Filter"

FIXED_TIME = 132000000000000000
FILE_ID = bytes(0xA0 + b for b in range(16))       # the first GUID of the fixed source
BACKUP_ID = bytes(0x30 + b for b in range(16))
SOURCES = (bytes(range(16, 32)), bytes(range(32, 48)))
SIZES = {kind: size for kind, _, size in peer.DIRECTORY}
CLUSTER_BYTES_ONE_SLOT = 2 * peer.PAGE + peer.SLOT_SIZE


def record(kind, r):
    size = SIZES[kind]
    data = bytearray(size)
    for k in range(1, size // 4):
        data[4 * k:4 * k + 4] = struct.pack("<I", r + k)
    data[0:4] = struct.pack("<I", peer.crc32c(data[4:]))
    return bytes(data)


def blob(length, key):
    return bytes((b * 31 + key) & 0xFF for b in range(length))


def expected_file(steps, **options):
    """The peer's file for the probe's steps (clusters of one session)."""
    clusters, slots, blobs = [], [], []
    for step in steps:
        parts = step.split(":")
        if parts[0] == "slot":
            kind, count = int(parts[1]), int(parts[2])
            if len(slots) == 127:
                continue
            area = peer.SlotArea(SIZES[kind])
            for r in range(count):
                area.add(record(kind, r))
            slots.append({"kind": kind, "area": area})
        elif parts[0] == "blob":
            length, key = int(parts[1]), int(parts[2], 0)
            if length:
                blobs.append((blob(length, key), key))
        elif parts[0] in ("end", "final") and slots:
            clusters.append({"slots": slots, "blobs": blobs, "session_start": FIXED_TIME})
            slots, blobs = [], []
    return peer.build_file([clusters], file_id=FILE_ID, backup_id=BACKUP_ID, created=FIXED_TIME, sources=SOURCES,
                           **options)


class WriterCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="backup-writer-io-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ)
        self.env["HALCYRA_REGISTRY"] = os.path.join(self.folder, "registry")
        self.count = 0

    def reg(self, key, name, value):
        if value is None:
            subprocess.run([REG, "delete", key, name], env=self.env, timeout=60, capture_output=True)
        else:
            subprocess.run([REG, "set", key, name, "dword", str(value)], check=True, env=self.env, timeout=60)

    def probe(self, *args, code=0):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=self.env, timeout=120)
        self.assertEqual(done.returncode, code, (args[:3], done.stdout[-2000:], done.stderr[-2000:]))
        return done.stdout.decode().splitlines(), done.stderr.decode()

    def write(self, steps, *options, code=0):
        """(file bytes, probe lines)."""
        self.count += 1
        path = os.path.join(self.folder, "out%d.bak" % self.count)
        lines, _ = self.probe("backup-raw", path, "--fixed-time", FIXED_TIME, *options, *steps, code=code)
        with open(path, "rb") as data:
            return data.read(), lines


class Settings(WriterCase):
    def settings(self, drive, flags):
        lines, _ = self.probe("backup-write-settings", drive, flags, self.folder)
        values = dict(line.split() for line in lines)
        return int(values["buffer"]), int(values["flags"], 16), values["overlapped"] == "1", int(values["drive-type"])

    def test_buffer_sizes(self):
        self.assertEqual(self.settings(3, 0)[0], 2048 * 1024)
        self.assertEqual(self.settings(4, 0)[0], 1024 * 1024)
        for value, size in ((9, 12288), (0, 8192), (5, 8192), (7, 8192), (8, 8192), (100000, 8 << 20),
                            (8192, 8 << 20), (8193, 8 << 20)):
            self.reg(WRITER_KEY, "WriteBufferSizeKB", value)
            self.assertEqual(self.settings(3, 0)[0], size, value)
        self.reg(WRITER_KEY, "WriteBufferSizeKB", 9)
        self.reg(WRITER_KEY, "WriteBufferSizeNetworkKB", 16)
        self.assertEqual(self.settings(4, 0)[0], 16384)
        for drive in (2, 3, 5):
            self.assertEqual(self.settings(drive, 0)[0], 12288, drive)

    def test_write_mode(self):
        for value, overlapped in ((None, True), (0, True), (1, True), (3, True), (2, False)):
            self.reg(WRITER_KEY, "WriteMode", value)
            _, flags, answer, _ = self.settings(3, 0x00000080)
            self.assertEqual(answer, overlapped, value)
            self.assertEqual(flags, 0x20000080 | (0x40000000 if overlapped else 0), value)
            _, flags, answer, _ = self.settings(2, 0x60000080)
            self.assertEqual(flags, 0x00000080 | (0x40000000 if overlapped else 0), value)
        self.assertEqual(self.settings(4, 0x20000000)[1] & 0x20000000, 0)

    def test_local_folder_is_a_fixed_drive(self):
        self.assertEqual(self.settings(3, 0)[3], 3)


class ErrorLines(WriterCase):
    def test_destructors_log_what_they_catch(self):
        _, err = self.probe("backup-destroy-log", "system")
        self.assertNotIn("TSlotWriteBuffer", err)  # level 18 is held back by default
        self.reg(FILTER_KEY, "BW", 19)
        lines, err = self.probe("backup-destroy-log", "system")
        text = lines[0].split(" ", 1)[1]
        self.assertIn("[BW,", err)
        self.assertIn("] %s in TSlotWriteBuffer::~TSlotWriteBuffer\n" % text, err)
        _, err = self.probe("backup-destroy-log", "unknown")
        self.assertIn("] Unknown exception occured in TSlotWriteBuffer::~TSlotWriteBuffer\n", err)
        _, err = self.probe("backup-destroy-log", "blob")
        self.assertIn("] Unknown exception occured in TDbiBlobWriteBuffer::~TDbiBlobWriteBuffer\n", err)


class Files(WriterCase):
    def check(self, steps, *options, key=None, **peer_options):
        data, lines = self.write(steps, *options)
        expected = expected_file(steps, key=key, **peer_options)
        self.assertEqual(len(data), len(expected))
        for at in range(0, len(data), peer.PAGE):
            self.assertEqual(data[at:at + peer.PAGE], expected[at:at + peer.PAGE], "page at %d" % at)
        return data, lines, peer.parse_file(data, key=key)

    def test_one_cluster_with_one_slot(self):
        steps = ["slot:0:3", "end"]
        data, lines, parsed = self.check(steps)
        self.assertEqual(len(data), peer.PAGE + CLUSTER_BYTES_ONE_SLOT)
        positions = [int(line.split()[1]) for line in lines if line.startswith("position")]
        self.assertEqual(positions, [4096, 4096, 4096 + 0x42000])
        header = parsed["header"]
        self.assertEqual(header["first_cluster"], 4096)
        self.assertTrue(header["crc32_ok"] and header["crc32c_ok"])
        self.assertEqual((header["version"], header["tables"], header["created"], header["cipher"]),
                         (1000, 6, FIXED_TIME, 0))
        cluster = parsed["clusters"][0]
        self.assertEqual((cluster["header"]["own"], cluster["header"]["data_start"], cluster["header"]["next"]),
                         (4096, 4096 + 8192, 0))
        slot = cluster["slots"][0]
        self.assertEqual((slot["header"]["records"], slot["header"]["type"], slot["header"]["record_size"]),
                         (3, 0, 72))
        self.assertEqual(slot["data"][:3 * 72], b"".join(record(0, r) for r in range(3)))
        self.assertIn("progress size 40 zero 0 position %d samples 0 sample-id 0 time 0" % (4096 + 0x42000), lines)

    def test_clusters_chain_with_sequences_and_run_bases(self):
        steps = ["blob:17:5", "slot:0:2", "blob:0:6", "slot:3:4", "end", "slot:1:1", "blob:100:7", "end",
                 "slot:2:5", "slot:4:1", "slot:5:2", "final", "final"]
        data, lines, parsed = self.check(steps)
        clusters = [c["header"] for c in parsed["clusters"]]
        self.assertEqual([c["sequence"] for c in clusters], [0, 1, 2])
        self.assertEqual(parsed["header"]["first_cluster"], clusters[0]["own"])
        self.assertEqual(clusters[0]["run_base"], 4096)
        for before, after in zip(clusters, clusters[1:]):
            end = before["data_start"] + before["slot_count"] * peer.SLOT_SIZE
            self.assertEqual(after["run_base"], end)
            self.assertEqual(before["next"], after["own"])
            raw = data[before["own"]:before["own"] + peer.PAGE]
            self.assertEqual(struct.unpack("<Q", raw[80:88])[0], after["own"])
            self.assertEqual(struct.unpack("<I", raw[16:20])[0], peer.crc32c(raw[20:]))
        self.assertEqual(clusters[2]["next"], 0)
        units = [line.split() for line in lines if line.startswith("blob")]
        self.assertEqual([(int(u[2]), int(u[4])) for u in units], [(0, 17), (0, 0), (0, 100)])
        # A second final with no slot in use writes nothing more.
        self.assertEqual([line for line in lines if line.startswith("progress")][-1].split()[6], str(len(data)))
        self.assertEqual(sum(1 for line in lines if line.startswith("progress")), 3)

    def test_blob_units_and_positions(self):
        steps = ["blob:17:1", "blob:0:2", "blob:33:3", "blob:16:4", "slot:3:1", "end"]
        data, lines, parsed = self.check(steps)
        units = [int(line.split()[2]) for line in lines if line.startswith("blob")]
        self.assertEqual(units, [0, 0, 2, 5])
        base = parsed["clusters"][0]["header"]["run_base"]
        for (length, key), unit in zip(((17, 1), (33, 3), (16, 4)), (0, 2, 5)):
            self.assertEqual(data[base + unit * 16:base + unit * 16 + length], blob(length, key))
        self.assertEqual(data[base + 17:base + 32], bytes(15))

    def test_a_blob_larger_than_the_buffer_is_split(self):
        self.reg(WRITER_KEY, "WriteBufferSizeKB", 8)
        steps = ["blob:100:1", "blob:20000:2", "blob:9000:3", "slot:3:1", "end", "blob:30000:4", "slot:1:2",
                 "final"]
        data, lines, parsed = self.check(steps)
        self.assertIn("buffer 8192", lines[0])
        units = [int(line.split()[2]) for line in lines if line.startswith("blob")]
        self.assertEqual(units, [0, 7, 1257, 0])
        for cluster, blobs in zip(parsed["clusters"], (((7, 20000, 2), (1257, 9000, 3)), ((0, 30000, 4),))):
            base = cluster["header"]["run_base"]
            for unit, length, key in blobs:
                self.assertEqual(data[base + unit * 16:base + unit * 16 + length], blob(length, key))

    def test_run_limit(self):
        _, lines = self.write(["blob:1000:1", "blob:24:2", "blob:1:3", "slot:3:1", "end", "blob:1024:4", "final"],
                              "--run-limit", 64)
        results = [line for line in lines if line.startswith("blob")]
        self.assertEqual(results[0].split()[:3], ["blob", "unit", "0"])
        self.assertEqual(results[1], "blob refused")
        self.assertEqual(results[2].split()[:3], ["blob", "unit", "63"])
        # A fresh run after the cluster takes the whole limit again.
        self.assertEqual(results[3].split()[:3], ["blob", "unit", "0"])

    def test_prediction_and_the_last_slot(self):
        _, lines = self.write(["slot:0:1", "slot:1:1", "slot:2:1", "predict:100", "predict:0"])
        self.assertIn("predicted 806912", lines)
        self.assertIn("predicted %d" % (3 * 0x41000 + 4096), lines)
        steps = ["slot:3:1"] * 128 + ["final"]
        data, lines, parsed = self.check(steps)
        self.assertEqual(lines.count("slot refused"), 1)
        self.assertEqual(lines[-5:-3], ["slot refused", "position 4096"])
        self.assertEqual(parsed["clusters"][0]["header"]["slot_count"], 127)
        self.assertEqual(len(data), 4096 + 128 * 4096 + 127 * peer.SLOT_SIZE)

    def test_encrypted_files(self):
        self.reg(WRITER_KEY, "WriteBufferSizeKB", 8)
        steps = ["blob:17:0x100000005", "slot:0:3", "blob:20000:9", "slot:2:2", "end", "slot:1:4",
                 "blob:40:0xFFFFFFFF", "final"]
        key = bytes(range(1, 33))
        for cipher in (peer.RC4, peer.AES, peer.SALSA20):
            with self.subTest(cipher=cipher):
                data, _, parsed = self.check(steps, "--cipher", cipher, "--key", key.hex(), key=key,
                                             cipher=cipher)
                self.assertEqual(parsed["header"]["cipher"], cipher)
                slot = parsed["clusters"][0]["slots"][0]
                self.assertEqual(slot["data"][:72], record(0, 0))
                # Cluster headers and the file header stay plain.
                own = parsed["clusters"][0]["header"]["own"]
                self.assertEqual(data[own:own + 16], peer.CLUSTER_GUID)
                self.assertNotEqual(data[own + 4096:own + 4112], peer.SLOT_GUID)

    def test_key_from_the_identifier(self):
        key_id = uuid.UUID("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")
        material = peer.file_id_material(key_id.bytes_le)
        steps = ["slot:4:2", "blob:50:3", "end"]
        data, lines = self.write(steps, "--cipher", peer.AES, "--key", material.hex(), "--key-id", str(key_id))
        expected = peer.build_file([[{"slots": [{"kind": 4, "area": self.area(4, 2)}], "blobs": [(blob(50, 3), 3)],
                                      "session_start": FIXED_TIME}]], cipher=peer.AES, key_from_id=True,
                                   file_id=key_id.bytes_le, backup_id=BACKUP_ID, created=FIXED_TIME, sources=SOURCES)
        self.assertEqual(data, expected)
        parsed = peer.parse_file(data)
        self.assertEqual((parsed["header"]["version"], parsed["header"]["flags"]), (1001, 1))

    @staticmethod
    def area(kind, count):
        area = peer.SlotArea(SIZES[kind])
        for r in range(count):
            area.add(record(kind, r))
        return area

    def test_both_write_modes_give_the_same_file(self):
        self.reg(WRITER_KEY, "WriteBufferSizeKB", 8)
        steps = ["blob:20000:1", "slot:0:2", "blob:5:2", "end", "slot:1:1", "blob:9000:3", "end", "slot:3:1",
                 "final", "cut"]
        for options in ((), ("--cipher", 2, "--key", "00112233")):
            files = []
            for mode in (0, 2):
                data, lines = self.write(steps, "--write-mode", mode, *options)
                self.assertIn("synchronous" if mode == 2 else "overlapped", lines[0])
                files.append(data)
            self.assertEqual(files[0], files[1], options)
            self.assertEqual(len(files[0]), int(lines[-1].split()[1]))

    def test_a_damaged_previous_cluster_header_stops_the_next_close(self):
        for mode in (0, 2):
            _, lines = self.write(["slot:3:1", "end", "damage", "slot:3:1", "end"], "--write-mode", mode, code=1)
            self.assertIn("Internal error in EndCluster(): ClusterHeader invalid!", "\n".join(lines))
            # Undamaged, the same steps link the two clusters.
            data, _ = self.write(["slot:3:1", "end", "slot:3:1", "end"], "--write-mode", mode)
            self.assertEqual(len(peer.parse_file(data)["clusters"]), 2)


if __name__ == "__main__":
    unittest.main()
