#!/usr/bin/env python3
"""The backup writer through plxdbi-probe backup-write over a local server of
a source file made by the independent peer plx_backup_peer.py; the written
file is checked by the peer's parser (every CRC and the cluster chain) and
read back with backup-sql and backup-open.

plxdbi-probe backup-write OUT SOURCE [options]: "connect R", "open 0",
"session 1", "progress size S class C sub U diff D flags F position P samples
N sample ID channel CH timestamp TS time T" per sample, "cluster ..." per
cluster, "result R", the last progress block, "resume HEX|-", "closed P";
"error CLASS CODE TEXT" and exit code 1 on a framework error.
"""

import hashlib
import os
import subprocess
import uuid
import tempfile
import unittest

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
T0 = 13_300_000_000_000  # milliseconds since 1601
KEY = bytes(range(1, 33))

# (SampleID, ChannelID) of the source, in file order.
SAMPLES = [(1, 5), (2, 6), (3, 5), (4, 5), (5, 7), (6, 5)]


def blob(sid):
    return bytes((sid * 7 + i) & 0xFF for i in range(40 + sid * 10))


def source_file(flags=0):
    area = peer.SlotArea(72)
    blobs, units = [], 0
    for sid, channel in SAMPLES:
        data = blob(sid)
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=sid * 100,
                                  Time=(T0 + sid * 1000, 0), MediaClass=2, MediaFlags=sid % 3,
                                  SampleDataLength=len(data), SampleDataUnit=units))
        blobs.append((data, sid))
        units += peer.round_up(len(data), 16) // 16
    cluster = {"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": True}], "blobs": blobs}
    return peer.build_file([[cluster]], flags=flags)


class Write:
    def __init__(self, done):
        self.code = done.returncode
        self.lines = done.stdout.decode("utf-8").splitlines()
        self.progress = [line for line in self.lines if line.startswith("progress ")]
        self.clusters = [line for line in self.lines if line.startswith("cluster ")]
        self.result = next((int(line.split()[1]) for line in self.lines if line.startswith("result ")), None)
        self.resume = next((line.split()[1] for line in self.lines if line.startswith("resume ")), None)
        self.closed = next((int(line.split()[1]) for line in self.lines if line.startswith("closed ")), None)
        # Every progress line but the final copy of the block.
        self.samples = [dict(zip(l.split()[1::2], map(int, l.split()[2::2]))) for l in self.progress[:-1]]


class BackupWriter(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="backup-writer-")
        self.addCleanup(self.folder.cleanup)
        self.source = self.path("source.bak")
        with open(self.source, "wb") as out:
            out.write(source_file())
        self.count = 0

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, *options, source=None):
        self.count += 1
        out = self.path("out%d.bak" % self.count)
        done = subprocess.run([PROBE, "backup-write", out, source or self.source, *map(str, options)],
                              capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, (done.stdout[-2000:], done.stderr[-2000:]))
        return out, Write(done)

    def sql(self, path, statement, key=None, code=0):
        args = [PROBE, "backup-sql", path] + (["--key", key.hex()] if key else []) + [statement]
        done = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, code, (done.stdout[-2000:], done.stderr[-2000:]))
        lines = [line for line in done.stdout.decode("utf-8").splitlines() if not line.startswith("# ")]
        return [line.split("\t") for line in lines[1:]]

    def sample_rows(self, path, condition="", key=None):
        rows = self.sql(path, "select SampleID, ChannelID, TimeStamp, Time, MediaClass, MediaFlags, SampleData "
                        "from Samples " + condition, key=key)
        # The blob without its position: LENGTH:KEY:HEX.
        return [row[:-1] + [row[-1].split(":", 1)[1]] for row in rows]

    def parsed(self, path, key=None):
        with open(path, "rb") as f:
            data = f.read()
        parsed = peer.parse_file(data, key=key)
        self.assertTrue(parsed["header"]["crc32_ok"] and parsed["header"]["crc32c_ok"])
        return data, parsed

    def test_a_channels_samples_are_written_with_their_media_channel(self):
        out, run = self.write("--statement", "with Samples.ChannelID = 5")
        self.assertEqual(run.result, 0)
        self.assertEqual([s["sample"] for s in run.samples], [1, 3, 4, 6])
        self.assertEqual([s["samples"] for s in run.samples], [1, 2, 3, 4])
        self.assertTrue(all(s["size"] == 56 and s["channel"] == 5 for s in run.samples))
        self.assertEqual(run.samples[0]["time"], T0 + 1000)
        self.assertEqual(run.samples[1]["flags"], 0)
        self.assertEqual(len(run.clusters), 1)
        data, parsed = self.parsed(out)
        self.assertEqual(len(data), run.closed)  # cut at the write position
        self.assertEqual(parsed["header"]["first_cluster"] % 4096, 0)
        self.assertEqual(self.sample_rows(out), self.sample_rows(self.source, "with Samples.ChannelID = 5"))
        self.assertEqual(len(self.sample_rows(out)), 4)
        channels = self.sql(out, "select ChannelID, ChannelName, Description from MediaChannels")
        self.assertEqual(channels, [["5", "Channel#5", "MediaChannel not found, emulated record!"]])

    def test_a_false_answer_stops_and_the_resume_point_continues(self):
        first_out, first = self.write("--statement", "with Samples.ChannelID = 5", "--false-after", "1")
        self.assertEqual(first.result, 5)
        self.assertEqual([s["sample"] for s in first.samples], [1])
        self.assertEqual([r[0] for r in self.sample_rows(first_out)], ["1"])
        self.assertNotEqual(first.resume, "-")
        second_out, second = self.write("--statement", "with Samples.ChannelID = 5", "--resume", first.resume)
        self.assertEqual(second.result, 0)
        self.assertEqual([s["sample"] for s in second.samples], [3, 4, 6])
        self.assertEqual([r[0] for r in self.sample_rows(second_out)], ["3", "4", "6"])
        # The resume point given back when nothing is written is the given one.
        third_out, third = self.write("--statement", "with Samples.ChannelID = 5", "--resume", second.resume)
        self.assertEqual((third.result, third.samples, third.resume), (0, [], second.resume))

    def test_abort_stops_after_the_current_sample(self):
        out, run = self.write("--abort-after", "2")
        self.assertEqual(run.result, 5)
        self.assertEqual([s["sample"] for s in run.samples], [1, 2])
        self.assertEqual([r[0] for r in self.sample_rows(out)], ["1", "2"])

    def test_results_of_the_source_and_the_columns(self):
        flagged = self.path("flagged.bak")
        with open(flagged, "wb") as f:
            f.write(source_file(flags=2))
        out, run = self.write(source=flagged)
        self.assertEqual((run.result, run.samples), (6, []))
        # Nothing written: the header alone, no cluster.
        data, parsed = self.parsed(out)
        self.assertEqual((len(data), parsed["clusters"]), (4096, []))
        out, run = self.write("--other-server")
        self.assertEqual((run.result, run.samples), (1, []))
        out, run = self.write("--statement", "select SampleID, ChannelID from Samples")
        self.assertEqual((run.result, run.samples), (2, []))
        data, parsed = self.parsed(out)
        self.assertEqual((len(data), parsed["clusters"]), (4096, []))

    def test_each_cipher_with_a_caller_key_and_a_user_block(self):
        user_block = bytes((i * 13 + 5) & 0xFF for i in range(5000))
        plain = self.sample_rows(self.source)
        for cipher in (1, 2, 3):
            with self.subTest(cipher=cipher):
                out, run = self.write("--cipher", cipher, "--key", KEY.hex(), "--user-block", user_block.hex())
                self.assertEqual(run.result, 0)
                data, parsed = self.parsed(out, key=KEY)
                header = parsed["header"]
                self.assertEqual((header["cipher"], header["version"], header["flags"]), (cipher, 1000, 0))
                self.assertEqual((header["user_position"], header["user_length"], header["user_reserved"]),
                                 (4096, 5000, 8192))
                self.assertEqual(header["user_crc"], peer.crc32c(user_block))
                self.assertEqual(parsed["user_block"], user_block)
                self.assertEqual(self.sample_rows(out, key=KEY), plain)
                self.sql(out, "select SampleID from Samples", code=1)
                self.sql(out, "select SampleID from Samples", key=bytes(32), code=1)

    def test_a_key_identifier_is_stored_and_opens_without_a_key(self):
        key_id = uuid.UUID("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")
        derived = hashlib.sha256(key_id.bytes_le).digest()
        out, run = self.write("--cipher", 3, "--key", derived.hex(), "--key-id", str(key_id), "--flags", 2)
        self.assertEqual(run.result, 0)
        data, parsed = self.parsed(out, key=derived)
        header = parsed["header"]
        self.assertEqual((header["version"], header["flags"], header["file_id"]), (1001, 3, key_id.bytes_le))
        self.assertEqual(data[32:48], key_id.bytes_le)
        self.assertEqual(self.sample_rows(out), self.sample_rows(self.source))


if __name__ == "__main__":
    unittest.main()
