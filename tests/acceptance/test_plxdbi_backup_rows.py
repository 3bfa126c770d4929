#!/usr/bin/env python3
"""Rows and index records of stored backup records through plxdbi-probe,
against slot data areas and index records made by the independent peer
plx_backup_peer.py.

plxdbi-probe backup-row LAYOUT KIND SLOTFILE COUNT SIZE INDEX [RUNBASE]: the
record's row as one TSV line ("\\N" NULL, vectors "[a,b]", blobs
"position:length:key", times "milliseconds/bias"). backup-index platform KIND
SLOTFILE COUNT SIZE: the index record of the slot's records in hex.
backup-can-match LAYOUT KIND INDEXHEX "WITH ...": true or false.
"""

import os
import random
import struct
import subprocess
import tempfile
import unittest

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
BASE_TIME = 13_000_000_000_000


def probe(*args, code=0):
    done = subprocess.run([PROBE, *map(str, args)], capture_output=True, timeout=120)
    assert done.returncode == code, (args[:2], done.returncode, done.stdout, done.stderr)
    return done.stdout.decode().splitlines()


def ids(*values):
    return b"".join(peer.pack_id(v) for v in values)


class SlotFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="backup-rows-")
        self.addCleanup(self.folder.cleanup)
        self.count = 0

    def dump(self, area):
        self.count += 1
        path = os.path.join(self.folder.name, "slot%d.bin" % self.count)
        peer.dump_slot_area(area, path)
        return path

    def row(self, kind, area, index=0, layout="platform", run_base=None):
        extra = [] if run_base is None else [run_base]
        return probe("backup-row", layout, kind, self.dump(area), area.count, area.size, index, *extra)[0].split("\t")

    def index(self, kind, area):
        return bytes.fromhex(probe("backup-index", "platform", kind, self.dump(area), area.count, area.size)[0])

    def can_match(self, kind, index, condition, layout="platform"):
        answer = probe("backup-can-match", layout, kind, index.hex(), "WITH " + condition)
        return {"true": True, "false": False}[answer[0]]


def sample(area, **values):
    fields = dict(SampleID=1, ChannelID=2, Time=(BASE_TIME, 60))
    fields.update(values)
    area.add(peer.pack_record("TPlxSamplesRecord", **fields))


class Rows(SlotFiles):
    def test_samples_event_ids_and_ring_bytes(self):
        area = peer.SlotArea(72)
        sample(area, PrehistEventID=7)
        sample(area)
        sample(area, EventIDs=(area.part(ids(*range(1, 301))), 300), EventTypeIDs=(area.size - 60, 40))
        sample(area, RingNo=0, RingArchiveLevel=0x83, SampleDataLength=100, SampleDataUnit=5)
        self.assertEqual(self.row(peer.SAMPLES, area, 0)[8], "[7]")
        self.assertEqual(self.row(peer.SAMPLES, area, 1)[8], "\\N")
        row = self.row(peer.SAMPLES, area, 2)
        self.assertEqual(row[8], "[" + ",".join(str(i) for i in range(1, 257)) + "]")
        self.assertEqual(row[11].count(",") + 1, 10)
        row = self.row(peer.SAMPLES, area, 3, run_base=0x201000)
        self.assertEqual(row[14:17], ["0", "3", "3"])
        self.assertEqual(row[9], "%d:100:1" % 0x201050)
        self.assertEqual(row[3], "%d/60" % BASE_TIME)

    def test_texts_and_settings(self):
        area = peer.SlotArea(48)
        name = "Kamera \u00e4".encode("utf-16-le")
        dewarp = b"d" * 20000
        area.add(peer.pack_record("TPlxMediaChannelsRecord", ChannelID=5, GlobalNumber=6,
                                  ChannelName=(area.part(name), len(name) // 2), Description=(8, 4),
                                  DewarpSettings=(area.part(dewarp), len(dewarp))))
        row = self.row(peer.MEDIA_CHANNELS, area)
        self.assertEqual(row[:4], ["5", "6", "Kamera \u00e4", ""])
        self.assertEqual(row[4], "d" * 16000)
        self.assertEqual(row[6:], ["\\N", "1"])

    def test_event_data_without_presence_bits(self):
        area = peer.SlotArea(168)
        area.add(peer.pack_record("TPlxEventDataRecord", EventDataID=1, EventID=2, EventTypeID=3,
                                  EventDataTime=(5, -60), EventDataKind=9, EventInt32_A=4))
        row = self.row(peer.EVENT_DATA, area)
        self.assertEqual(row[:5], ["1", "2", "3", "5/-60", "9"])
        self.assertEqual(row[5:], ["\\N"] * 21)

    def test_older_records(self):
        area = peer.SlotArea(64, peer.OLDER_SLOT_SIZE)
        for flags, low, mid, high in ((1, 0, 0, 0), (0, 0, 0, 0), (1, 1, 2, 3)):
            area.add(peer.pack_record("TCompatEventsRecord", Flags=flags, EventID=1, StartTime=(7, 0),
                                      ForeignKeyLow=low, ForeignKeyMid=mid, ForeignKeyHigh=high))
        keys = [self.row(peer.EVENTS, area, i, layout="older")[6] for i in range(3)]
        self.assertEqual(keys, ["0", "\\N", str(0x0003000200000001)])
        area = peer.SlotArea(80, peer.OLDER_SLOT_SIZE)
        lists = struct.pack("<qq", -5, 1 << 40)
        area.add(peer.pack_record("TCompatSamplesRecord", SampleID=3, Time=(7, 0), PrehistEventID=9,
                                  EventIDs=(area.part(lists), 2)))
        self.assertEqual(self.row(peer.SAMPLES, area, layout="older")[8], "[-5,%d,9]" % (1 << 40))


def random_time(rng):
    return BASE_TIME + rng.randrange(4) * (1 << 32) + rng.randrange(100_000_000), rng.choice((-120, -60, 0, 60, 330))


def random_list(rng, area, domain):
    values = [rng.randrange(domain) for _ in range(rng.randrange(5))]
    offset = area.part(ids(*values)) if values else None
    return (0, 0) if offset is None else (offset, len(values))


def random_samples(rng, count, domain):
    area = peer.SlotArea(72)
    for _ in range(count):
        if not area.fits(64):
            break
        area.add(peer.pack_record(
            "TPlxSamplesRecord", SampleID=rng.randrange(1, 1 << 48), ChannelID=rng.randrange(domain),
            TimeStamp=rng.randrange(-(1 << 62), 1 << 62), Time=random_time(rng), MediaClass=rng.randrange(6),
            MediaSubClass=rng.randrange(256), DifferentialType=rng.randrange(3), MediaFlags=rng.randrange(256),
            EventIDs=random_list(rng, area, domain), EventTypeIDs=random_list(rng, area, domain),
            PrehistEventID=rng.choice((0, rng.randrange(domain))), PrehistEventTypeID=rng.randrange(domain),
            BackLink=rng.choice((0, rng.randrange(domain)))))
    return area


def random_events(rng, count, domain):
    area = peer.SlotArea(64)
    for _ in range(count):
        if not area.fits(64):
            break
        area.add(peer.pack_record(
            "TPlxEventsRecord", EventID=rng.randrange(1, 1 << 48), EventTypeID=rng.randrange(domain),
            StartTime=random_time(rng), PrehistTime=rng.choice(((0, 0), random_time(rng))),
            StopTime=rng.choice(((0, 0), random_time(rng))), StopHintID=rng.choice((0, rng.randrange(1 << 40))),
            ForeignKey=rng.randrange(-(1 << 63), 1 << 63), Flags=rng.randrange(2),
            MediaChannels=random_list(rng, area, domain)))
    return area


def random_event_data(rng, count, domain):
    domain = min(domain, 1 << 31)
    area = peer.SlotArea(168)
    for _ in range(count):
        if not area.fits(128):
            break
        fields = dict(EventDataID=rng.randrange(1, 1 << 48), EventID=rng.randrange(domain),
                      EventTypeID=rng.randrange(domain), EventDataTime=random_time(rng),
                      EventDataKind=rng.randrange(-domain, domain), Presence=rng.randrange(1 << 20),
                      EventTime_A=random_time(rng), EventTime_B=random_time(rng),
                      EventDouble_A=rng.uniform(-1e6, 1e6), EventDouble_B=float(rng.randrange(-50, 50)))
        for c in "ABCD":
            fields["EventInt32_" + c] = rng.randrange(-domain, domain)
            fields["EventInt64_" + c] = rng.randrange(-(1 << 63), 1 << 63) >> rng.randrange(63)
        for name in peer.EVENT_DATA_TEXTS:
            text = "".join(chr(rng.randrange(32, 0x3000)) for _ in range(rng.randrange(6))).encode("utf-16-le")
            fields[name] = (area.part(text), len(text) // 2) if text else (0, 0)
        area.add(peer.pack_record("TPlxEventDataRecord", **fields))
    return area


def random_vca(rng, count, domain):
    area = peer.SlotArea(96)
    for _ in range(count):
        if not area.fits(64):
            break
        text = "<v a=\"%d\">\u20ac</v>" % rng.randrange(domain)
        data = text.encode() + (b"\xff" if rng.randrange(4) == 0 else b"")
        area.add(peer.pack_record(
            "TPlxVCADataRecord", DataID=rng.randrange(1, 1 << 48), ChannelID=rng.randrange(domain),
            DataKind=rng.randrange(1 << 32), StartTime=random_time(rng), EndTime=random_time(rng),
            XLeft=rng.uniform(-100, 100), YTop=rng.uniform(-1, 1), XRight=float(rng.randrange(10)),
            YBottom=rng.uniform(0, 1e9), Presence=rng.randrange(32), Data=(area.part(data), len(data))))
    return area


class IndexRecords(SlotFiles):
    def test_index_bytes_equal_the_peers(self):
        rng = random.Random(150)
        makers = [(peer.SAMPLES, random_samples, (1, 2, 89, 3000)), (peer.EVENTS, random_events, (1, 40, 1500)),
                  (peer.EVENT_DATA, random_event_data, (1, 27, 1200)), (peer.VCA_DATA, random_vca, (1, 33, 2000))]
        for kind, make, counts in makers:
            for count in counts:
                for domain in (30, 1 << 40):
                    area = make(rng, count, domain)
                    with self.subTest(kind=kind, count=count, domain=domain):
                        expected = peer.slot_index(kind, area)
                        got = self.index(kind, area)
                        first = next((i for i in range(len(expected)) if got[i] != expected[i]), None)
                        self.assertEqual(got, expected, "first difference at %s" % first)
        area = peer.SlotArea(32)
        area.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=1))
        self.assertEqual(self.index(peer.EVENT_TYPES, area), struct.pack("<I", 1))

    def test_can_match_never_skips_a_matching_record(self):
        rng = random.Random(1501)
        skipped = 0
        for count, domain in ((1, 1 << 40), (3, 1 << 40), (5, 40), (300, 50)):
            skipped += self.check_samples_slot(rng, random_samples(rng, count, domain))
        self.assertGreater(skipped, 50)

    def check_samples_slot(self, rng, area):
        """Conditions near the slot's values: never false where a record matches; the number answered false."""
        index = peer.slot_index(peer.SAMPLES, area)
        records = [peer.parse_record("TPlxSamplesRecord", area.data[i * 72:(i + 1) * 72]) for i in range(area.count)]

        def value(r, column, local):
            v = r[column]
            if column == "Time":
                return peer.local_ticks(v) if local else peer.utc_ticks(v)
            if column in ("BackLink", "PrehistEventID", "PrehistEventTypeID") and v == 0:
                return None
            return v

        tests = {"=": lambda x, a, b: x == a, "<>": lambda x, a, b: x != a, ">=": lambda x, a, b: x >= a,
                 "<": lambda x, a, b: x < a, "BETWEEN": lambda x, a, b: a <= x <= b}
        skipped = 0
        for column in ("SampleID", "ChannelID", "TimeStamp", "MediaClass", "BackLink", "PrehistEventID", "Time"):
            for local in (False, True):
                if column != "Time" and local:
                    continue
                pool = [v for v in (value(r, column, local) for r in records) if v is not None] or [1]
                for op, test in tests.items():
                    for _ in range(4):
                        a = rng.choice(pool) + rng.choice((-1, 0, 1))
                        b = a + rng.randrange(0, 3) * rng.choice((1, 1000, 1 << 33))
                        a = max(a, 0) if column != "TimeStamp" else a
                        if column == "MediaClass":
                            a, b = a & 0xFF, min(b, 255)
                        operand = ("BETWEEN [%d, %d]" % (a, b)) if op == "BETWEEN" else "%s %d" % (op, a)
                        if column == "Time":
                            operand = ("BETWEEN [\"$%X\", \"$%X\"]" % (a, b)) if op == "BETWEEN" \
                                else "%s \"$%X\"" % (op, a)
                            name = "%s(Samples.Time)" % ("LOCAL" if local else "UTC")
                        else:
                            name = "Samples." + column
                        exact = any(v is not None and test(v, a, b) for v in (value(r, column, local) for r in records))
                        answer = self.can_match(peer.SAMPLES, index, "%s %s" % (name, operand))
                        skipped += not answer
                        if exact:
                            self.assertTrue(answer, "%s %s" % (name, operand))
            nulls = any(value(r, column, False) is None for r in records)
            answer = self.can_match(peer.SAMPLES, index, "Samples.%s IS NULL" % column if column != "Time"
                                    else "UTC(Samples.Time) IS NULL")
            if nulls:
                self.assertTrue(answer, column)
        return skipped

    def test_slots_of_one_or_two_records(self):
        area = peer.SlotArea(72)
        sample(area, EventIDs=(area.part(ids(3, 4)), 2), PrehistEventID=17)
        index = peer.slot_index(peer.SAMPLES, area)
        self.assertTrue(self.can_match(peer.SAMPLES, index, "Samples.EventIDs = 17"))
        self.assertFalse(self.can_match(peer.SAMPLES, index, "Samples.PrehistEventID = 3"))
        self.assertFalse(self.can_match(peer.SAMPLES, bytes(8), "Samples.SampleID > 0"))
        # 10:00 UTC with bias +60: 09:00 local.
        ten = (BASE_TIME // 86_400_000 * 86_400_000 + 10 * 3_600_000)
        area = peer.SlotArea(64)
        area.add(peer.pack_record("TPlxEventsRecord", EventID=1, StartTime=(ten, 60)))
        index = peer.slot_index(peer.EVENTS, area)
        half_past_nine = (ten - 1_800_000) * 10000
        self.assertFalse(self.can_match(peer.EVENTS, index, "LOCAL(Events.StartTime) >= \"$%X\"" % half_past_nine))
        self.assertTrue(self.can_match(peer.EVENTS, index, "UTC(Events.StartTime) >= \"$%X\"" % half_past_nine))
        self.assertFalse(self.can_match(peer.EVENTS, index, "UTC(Events.StopTime) IS NOT NULL"))
        self.assertTrue(self.can_match(peer.EVENTS, index, "UTC(Events.StopTime) IS NULL"))
        area = peer.SlotArea(96)
        area.add(peer.pack_record("TPlxVCADataRecord", DataID=1))
        area.add(peer.pack_record("TPlxVCADataRecord", DataID=2, XLeft=5.5, Presence=1))
        index = peer.slot_index(peer.VCA_DATA, area)
        self.assertEqual(struct.unpack("<dd", index[1244:1260]), (0.0, 5.5))
        self.assertTrue(self.can_match(peer.VCA_DATA, index, "VCAData.XLeft IS NULL"))
        self.assertFalse(self.can_match(peer.VCA_DATA, index, "VCAData.XLeft > 6"))
        self.assertTrue(self.can_match(peer.EVENT_DATA, bytes([1]) + bytes(3831), "EventData.EventString_A = \"x\""))


if __name__ == "__main__":
    unittest.main()
