#!/usr/bin/env python3
"""The backup writer through plxdbi-probe backup-write over a local server of
a source file made by the independent peer plx_backup_peer.py; the written
file is checked by the peer's parser (every CRC and the cluster chain) and
read back with backup-sql and backup-open.

plxdbi-probe backup-write OUT SOURCE [options]: "connect R", "open 0",
"session 1", "progress size S class C sub U diff D flags F position P samples
N sample ID channel CH timestamp TS time T" per sample, "cluster ..." per
cluster, "result R", "last size ..." (the block GetLastProgressInfo gives),
"resume HEX|-" (--continue: a second call from that point, its "result",
"last" and "resume"), "closed P"; "error CLASS CODE TEXT" and exit code 1 on
a framework error.
"""

import hashlib
import os
import stat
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
        self.results = [int(line.split()[1]) for line in self.lines if line.startswith("result ")]
        self.resumes = [line.split()[1] for line in self.lines if line.startswith("resume ")]
        self.result = self.results[0] if self.results else None
        self.resume = self.resumes[0] if self.resumes else None
        self.closed = next((int(line.split()[1]) for line in self.lines if line.startswith("closed ")), None)
        self.samples = [dict(zip(l.split()[1::2], map(int, l.split()[2::2]))) for l in self.progress]


class WriterCase(unittest.TestCase):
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

    def opened(self, path, key=None):
        args = [PROBE, "backup-open", path] + (["--key", key.hex()] if key else [])
        done = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, (done.stdout[-2000:], done.stderr[-2000:]))
        return done.stdout.decode("utf-8").splitlines()

    def parsed(self, path, key=None):
        with open(path, "rb") as f:
            data = f.read()
        parsed = peer.parse_file(data, key=key)
        self.assertTrue(parsed["header"]["crc32_ok"] and parsed["header"]["crc32c_ok"])
        return data, parsed


class BackupWriter(WriterCase):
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
                self.assertIn("block %s valid 1" % user_block.hex(), self.opened(out, key=KEY))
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


def many_samples(count, size, channels=(5,), per_cluster=40):
    """Samples 1 .. count over the channels in turn with blobs of `size` bytes, `per_cluster` to a cluster."""
    clusters = []
    for first in range(1, count + 1, per_cluster):
        area = peer.SlotArea(72)
        blobs, units = [], 0
        for sid in range(first, min(first + per_cluster, count + 1)):
            area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channels[sid % len(channels)],
                                      TimeStamp=sid, Time=(T0 + sid * 40, 0), MediaClass=2, SampleDataLength=size,
                                      SampleDataUnit=units))
            blobs.append((bytes([sid & 0xFF]) * size, sid))
            units += peer.round_up(size, 16) // 16
        clusters.append({"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": True}], "blobs": blobs})
    return peer.build_file([clusters])


class OutputModes(WriterCase):
    """Files of recorded video are made for their owner only, whatever the umask lets through."""

    def setUp(self):
        super().setUp()
        self.addCleanup(os.umask, os.umask(0o022))

    def mode(self, path):
        return stat.S_IMODE(os.stat(path).st_mode)

    def test_the_written_backup_is_0600(self):
        out, run = self.write("--cipher", 2, "--key", "00" * 32, "--statement", "with Samples.ChannelID = 5")
        self.assertEqual(run.result, 0)
        self.assertEqual(self.mode(out), 0o600)

    def test_the_other_writers_outputs_are_0600(self):
        cases = [
            ("backup-raw", ["backup-raw", self.path("raw.bak"), "slot:1:1", "end"], self.path("raw.bak")),
            ("mpeg2-write", ["mpeg2-write", self.path("out.m2v")], self.path("out.m2v")),
            ("card-format", ["card-format", self.path("card.img"), "66600", "REC00001.DAT", "4096"],
             self.path("card.img")),
        ]
        for name, args, path in cases:
            with self.subTest(name):
                subprocess.run([PROBE, *args], capture_output=True, timeout=120)
                self.assertTrue(os.path.exists(path), name)
                self.assertEqual(self.mode(path), 0o600)


class LongCall(WriterCase):
    """Another thread beside a samples call of many samples (4 MiB of blobs: two write buffers)."""
    COUNT = 2000

    def setUp(self):
        super().setUp()
        with open(self.source, "wb") as out:
            out.write(many_samples(self.COUNT, 2048, channels=(5, 6), per_cluster=self.COUNT))

    def test_abort_from_another_thread_stops_after_the_current_sample(self):
        out, run = self.write("--abort-from-thread", 40)
        self.assertEqual(run.result, 5)
        self.assertEqual([s["sample"] for s in run.samples], list(range(1, 41)))
        self.assertEqual([int(r[0]) for r in self.sample_rows(out)], list(range(1, 41)))
        self.assertNotEqual(run.resume, "-")

    def test_the_progress_block_read_from_another_thread(self):
        # The rate makes the writer sleep outside its locks after the first
        # full write buffer, so the watching thread gets its turn in the call.
        out, run = self.write("--watch", "--limits", 0, 4_000_000)
        self.assertEqual(run.result, 0)
        seen = [dict(zip(l.split()[1::2], map(int, l.split()[2::2]))) for l in run.lines if l.startswith("watch ")]
        self.assertTrue(seen)
        self.assertTrue(all(block["size"] == 56 for block in seen), seen)
        counts = [block["samples"] for block in seen]
        self.assertEqual(counts, sorted(counts))
        self.assertLessEqual(counts[-1], self.COUNT)
        # Read while the call ran.
        self.assertTrue(any(block["during"] and 0 < block["samples"] for block in seen), seen)
        last = next(l for l in run.lines if l.startswith("last "))
        self.assertIn(" samples %d " % self.COUNT, last)


class FullVolume(WriterCase):
    def test_a_full_volume_ends_the_backup_with_four_and_a_readable_file(self):
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("unshare -rm is refused here: no tmpfs of our own")
        count, size = 640, 100 * 1024  # 64 MiB of samples for a 48 MiB volume
        with open(self.source, "wb") as out:
            out.write(many_samples(count, size))
        volume, kept = self.path("volume"), self.path("kept.bak")
        os.mkdir(volume)
        script = ('mount -t tmpfs -o size=48m tmpfs "$1" && "$2" backup-write "$1/out.bak" "$3" && '
                  'stat -c "length %s" "$1/out.bak" && cp "$1/out.bak" "$4"')
        done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", volume, PROBE, self.source, kept],
                              capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, (done.stdout[-2000:], done.stderr[-2000:]))
        run = Write(done)
        self.assertEqual(run.result, 4)
        written = len(run.samples)
        self.assertGreater(written * size, 30 * 1024 * 1024)
        self.assertLess(written, count)
        length = next(int(l.split()[1]) for l in run.lines if l.startswith("length "))
        self.assertEqual(length, run.closed)
        self.assertEqual(os.path.getsize(kept), run.closed)
        data, parsed = self.parsed(kept)
        # The file ends with its last cluster's slot data.
        last = parsed["clusters"][-1]["header"]
        self.assertEqual(length, last["data_start"] + last["slot_count"] * last["slot_size"])
        self.assertEqual(len(parsed["clusters"]), len(run.clusters))
        self.assertEqual(self.opened(kept)[0], "result 0")
        ids = [int(row[0]) for row in self.sql(kept, "select SampleID from Samples")]
        self.assertEqual(ids, list(range(1, len(ids) + 1)))
        self.assertEqual(len(ids), written)


    def test_a_device_that_cannot_open_for_lack_of_space_leaves_no_file_of_its_own(self):
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("unshare -rm is refused here: no tmpfs of our own")
        volume = self.path("small")
        os.mkdir(volume)
        # A file of the caller's, then the volume filled; the writer on a new name and on that file;
        # then the space freed and a new name again.
        script = ('mount -t tmpfs -o size=4m tmpfs "$1" && printf old > "$1/old.bak" && '
                  '{ dd if=/dev/zero of="$1/fill" bs=64k 2>/dev/null; true; } && '
                  'for name in new.bak old.bak; do "$2" backup-write "$1/$name" "$3"; echo "exit $?"; done; '
                  'echo "files" $(ls -A "$1"); rm "$1/fill"; "$2" backup-write "$1/new.bak" "$3" | tail -1; '
                  'echo "files" $(ls -A "$1")')
        done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", volume, PROBE, self.source],
                              capture_output=True, timeout=120)
        lines = done.stdout.decode("utf-8").splitlines()
        opens = [line for line in lines if line.startswith("open ")]
        self.assertEqual(len(opens), 2, lines)
        self.assertTrue(all(line.startswith("open error 2 112 ") for line in opens), lines)
        self.assertEqual([line for line in lines if line.startswith("exit ")], ["exit 1", "exit 1"])
        files = [line.split()[1:] for line in lines if line.startswith("files")]
        self.assertEqual(files[0], ["fill", "old.bak"], "no file of the new name; the caller's stays")
        self.assertTrue(lines[-2].startswith("closed "), lines)
        self.assertEqual(files[1], ["new.bak", "old.bak"], "with space the backup is written")


# -- a source with every table --------------------------------------------------
# Minutes M(n) from a minute boundary; UTC in milliseconds since 1601.
MINUTE = 60_000
M0 = T0 // MINUTE * MINUTE


def M(n, seconds=0):
    return M0 + n * MINUTE + seconds * 1000


# SampleID: (ChannelID, time, EventIDs, PrehistEventID). Channel 5 has samples in minutes 0, 3 and 4.
RICH_SAMPLES = {1: (5, M(0, 10), [10], 0), 2: (6, M(0, 20), [12], 0), 3: (5, M(0, 50), [10, 11], 0),
                4: (7, M(1, 5), [], 0), 5: (5, M(3, 30), [], 11), 6: (6, M(3, 40), [12], 0),
                7: (5, M(4, 0), [13], 0)}
# EventID: (EventTypeID, StopHintID, MediaChannels). Type 105 has no row; event 14 is named by no sample.
RICH_EVENTS = {10: (100, 25, [5]), 11: (105, 0, [5, 6]), 12: (102, 0, [6]), 13: (103, 0, [5]), 14: (101, 0, [])}
RICH_EVENT_TYPES = {100: "Door", 101: "Motion", 102: "Alarm", 103: "Tamper"}
# EventDataID: (EventID, blob length). 9000 lies beyond event 10's stop hint range (10, 5025].
RICH_EVENT_DATA = {20: (10, 300), 21: (10, 0), 9000: (10, 70), 30: (11, 33), 40: (12, 50), 50: (13, 0)}
RICH_CHANNELS = {6: "Gate", 7: "Yard"}  # channel 5 has no row
# DataID: (ChannelID, start, end, bias). Channel 5's minutes are [0, 1) and [3, 5).
RICH_VCA = {100: (5, M(0, 5), M(0, 15), 0),      # inside minute 0
            101: (5, M(1, 10), M(2, 0), 0),      # between the runs
            102: (5, M(2, 50), M(3, 1), 60),     # ends in minute 3
            103: (6, M(0, 0), M(0, 30), 0),      # channel 6
            104: (5, M(6, 0), M(6, 10), 0),      # later
            105: (5, M(4, 59), M(5, 0), -120),   # starts in minute 4
            106: (5, M(5, 0), M(5, 5), 0)}       # starts at the end of the range
RICH_VCA_WRITTEN = {100, 102, 105}


def rich_blob(key, length):
    return bytes((key * 31 + i * 7) & 0xFF for i in range(length))


def ids(values):
    return b"".join(peer.pack_id(v) for v in values)


def text_part(area, text):
    units = text.encode("utf-16-le")
    return (area.part(units), len(units) // 2)


def rich_source():
    blobs, units = [], 0

    def add_blob(data, key):
        nonlocal units
        at = units
        blobs.append((data, key))
        units += peer.round_up(len(data), 16) // 16
        return at

    samples = peer.SlotArea(72)
    for sid, (channel, ms, events, prehist) in RICH_SAMPLES.items():
        data = blob(sid)
        event_list = (samples.part(ids(events)), len(events)) if events else (0, 0)
        samples.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=sid * 100,
                                     Time=(ms, 60), MediaClass=2, MediaFlags=sid % 3, EventIDs=event_list,
                                     PrehistEventID=prehist, SampleDataLength=len(data),
                                     SampleDataUnit=add_blob(data, sid)))
    events = peer.SlotArea(64)
    for eid, (type_id, stop_hint, channels) in RICH_EVENTS.items():
        events.add(peer.pack_record("TPlxEventsRecord", EventID=eid, EventTypeID=type_id, StartTime=(M(0, eid), 0),
                                    StopTime=(M(2, eid), 0), StopHintID=stop_hint, ForeignKey=eid * 1000,
                                    Flags=eid % 2, MediaChannels=(events.part(ids(channels)), len(channels))))
    event_data = peer.SlotArea(168)
    for did, (eid, length) in RICH_EVENT_DATA.items():
        fields = dict(EventDataID=did, EventID=eid, EventTypeID=RICH_EVENTS[eid][0], EventDataTime=(M(1, did % 60), 0),
                      EventDataKind=did % 7, EventInt32_A=-did, EventInt64_B=did << 33, EventDouble_A=did / 8,
                      EventString_A=text_part(event_data, "data %d \u00e4" % did), Presence=1 | 2 << 4 | 1 << 8 | 1 << 12)
        if length:
            data = rich_blob(did, length)
            fields.update(EventDataLength=length, EventDataUnit=add_blob(data, did))
        event_data.add(peer.pack_record("TPlxEventDataRecord", **fields))
    event_types = peer.SlotArea(32)
    for tid, name in RICH_EVENT_TYPES.items():
        event_types.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=tid, EventName=text_part(event_types, name),
                                         Description=text_part(event_types, name + " event")))
    channels = peer.SlotArea(48)
    for cid, name in RICH_CHANNELS.items():
        channels.add(peer.pack_record("TPlxMediaChannelsRecord", ChannelID=cid, GlobalNumber=cid + 100,
                                      ChannelName=text_part(channels, name), Description=text_part(channels, "cam")))
    vca = peer.SlotArea(96)
    for data_id, (cid, start, end, bias) in RICH_VCA.items():
        data = ("<o id=\"%d\"/>" % data_id).encode()
        vca.add(peer.pack_record("TPlxVCADataRecord", DataID=data_id, ChannelID=cid, StartTime=(start, bias),
                                 EndTime=(end, bias), XLeft=0.25, YTop=0.5, DataKind=3, Presence=0x13,
                                 Data=(vca.part(data), len(data))))
    slots = [{"kind": kind, "area": area, "index_record": True} for kind, area in (
        (peer.SAMPLES, samples), (peer.EVENTS, events), (peer.EVENT_DATA, event_data),
        (peer.EVENT_TYPES, event_types), (peer.MEDIA_CHANNELS, channels), (peer.VCA_DATA, vca))]
    return peer.build_file([[{"slots": slots, "blobs": blobs}]])


def normalised(rows):
    """Rows with each blob cell's file position left out, sorted."""
    def cell(text):
        parts = text.split(":")
        return ":".join(parts[1:]) if len(parts) == 4 and all(p.isdigit() for p in parts[:3]) else text
    return sorted([cell(c) for c in row] for row in rows)


class RichSource(WriterCase):
    """Samples with events, event data, event types, media channels and VCA data."""

    def setUp(self):
        super().setUp()
        with open(self.source, "wb") as out:
            out.write(rich_source())

    def table(self, path, name):
        return self.sql(path, "select * from " + name)

    def keyed(self, path, name):
        return {int(row[0]): row for row in self.table(path, name)}

    def check_structure(self, path, run):
        """Every CRC (the peer's walk), every slot's index record and the cluster chain."""
        data, parsed = self.parsed(path)
        clusters = parsed["clusters"]
        self.assertEqual(len(clusters), len(run.clusters))
        self.assertEqual(parsed["header"]["first_cluster"], clusters[0]["header"]["own"])
        for number, cluster in enumerate(clusters):
            header = cluster["header"]
            later = clusters[number + 1]["header"]["own"] if number + 1 < len(clusters) else 0
            self.assertEqual(header["next"], later)
            self.assertEqual(header["sequence"], number)
            for i, slot in enumerate(cluster["slots"]):
                kind, size = slot["header"]["type"], slot["header"]["record_size"]
                area = peer.SlotArea(size, header["slot_size"])
                area.data[:] = slot["data"]
                area.count = slot["header"]["records"]
                expected = peer.slot_index(kind, area)
                at = header["own"] + (i + 1) * 4096 + 96
                self.assertEqual(data[at:at + len(expected)], expected, (number, i, kind))
        return parsed

    def check_tables(self, out, sample_ids):
        """The output's rows against the source's for the samples written."""
        source = {name: self.keyed(self.source, name) for name in
                  ("Samples", "Events", "EventData", "EventTypes", "MediaChannels", "VCAData")}
        events = set()
        for sid in sample_ids:
            events.update(RICH_SAMPLES[sid][2])
            events.update({RICH_SAMPLES[sid][3]} - {0})
        stop = {e: (RICH_EVENTS[e][1] or 0) for e in events}
        event_data = {d for d, (e, _) in RICH_EVENT_DATA.items()
                      if e in events and d > e and (stop[e] == 0 or d <= stop[e] + 5000)}
        types = {RICH_EVENTS[e][0] for e in events}
        channels = {RICH_SAMPLES[sid][0] for sid in sample_ids}
        for name, keys in (("Samples", set(sample_ids)), ("Events", events), ("EventData", event_data),
                           ("EventTypes", types & set(RICH_EVENT_TYPES)), ("MediaChannels", channels & set(RICH_CHANNELS)),
                           ("VCAData", RICH_VCA_WRITTEN)):
            with self.subTest(table=name):
                written = self.table(out, name)
                self.assertEqual(len(written), len({row[0] for row in written}))  # each once
                real = [row for row in written if int(row[0]) in source[name]]
                self.assertEqual(normalised(real), normalised(source[name][k] for k in keys))
        emulated = {int(row[0]): row for row in self.table(out, "EventTypes") if int(row[0]) not in RICH_EVENT_TYPES}
        self.assertEqual(set(emulated), types - set(RICH_EVENT_TYPES))
        for tid, row in emulated.items():
            self.assertEqual(row[1], "Event#%d" % tid)
        emulated = self.sql(out, "select ChannelID, GlobalNumber, ChannelName, Description from MediaChannels")
        emulated = [row for row in emulated if int(row[0]) not in RICH_CHANNELS]
        self.assertEqual(emulated, [[str(c), str(c), "Channel#%d" % c, "MediaChannel not found, emulated record!"]
                                    for c in sorted(channels - set(RICH_CHANNELS))])

    def test_a_channels_backup_holds_its_events_event_data_types_channels_and_vca_rows(self):
        out, run = self.write("--statement", "with Samples.ChannelID = 5")
        self.assertEqual(run.result, 0)
        self.assertEqual([s["sample"] for s in run.samples], [1, 3, 5, 7])
        self.check_structure(out, run)
        self.check_tables(out, [1, 3, 5, 7])
        # The events 10, 11 and 13, event data 20, 21, 30 and 50, types 100, 103 and the emulated 105.
        self.assertEqual(sorted(self.keyed(out, "Events")), [10, 11, 13])
        self.assertEqual(sorted(self.keyed(out, "EventData")), [20, 21, 30, 50])
        self.assertEqual(sorted(self.keyed(out, "EventTypes")), [100, 103, 105])
        self.assertEqual(sorted(self.keyed(out, "VCAData")), sorted(RICH_VCA_WRITTEN))
        # Event data blobs read back whole.
        blobs = {int(row[0]): row for row in self.sql(out, "select EventDataID, EventData from EventData")}
        self.assertEqual(blobs[20][1].split(":")[1:], ["300", "20", rich_blob(20, 300).hex()])

    def test_the_whole_source_keeps_the_real_media_channels(self):
        out, run = self.write()
        self.assertEqual(run.result, 0)
        self.check_structure(out, run)
        self.assertEqual(sorted(self.keyed(out, "MediaChannels")), [5, 6, 7])
        self.assertEqual(sorted(self.keyed(out, "Events")), [10, 11, 12, 13])

    def test_a_second_call_from_the_resume_point_continues_in_the_same_session(self):
        out, run = self.write("--statement", "with Samples.ChannelID = 5", "--false-after", 1, "--continue")
        self.assertEqual(run.results, [5, 0])
        self.assertEqual([s["sample"] for s in run.samples], [1, 3, 5, 7])
        self.assertEqual([s["samples"] for s in run.samples], [1, 2, 3, 4])
        self.check_structure(out, run)
        self.assertEqual([r[0] for r in self.sample_rows(out)], ["1", "3", "5", "7"])
        self.check_tables(out, [1, 3, 5, 7])


if __name__ == "__main__":
    unittest.main()
