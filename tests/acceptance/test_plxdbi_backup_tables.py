#!/usr/bin/env python3
"""Queries over the six tables of backup files through plxdbi-probe, against
files made by the independent peer plx_backup_peer.py; the expected rows are
worked out here from the records the peer stored, and simple queries are
also put to Python's sqlite3 over the same rows.

plxdbi-probe backup-sql FILE [--key HEX] STATEMENT [--abort-after ROWS]
[--backward] [--stop-after N]: "# result R" (another than 0: "# tables N" of
the fresh catalogue, exit code 1), the result column names (TAB-separated), one TSV
line per row ("\\N" NULL, times "milliseconds/bias", blobs
"POSITION:LENGTH:KEY:HEX" with the bytes ReadBlock gives), then "# end N",
"# aborted N" or "# error CLASS CODE TEXT" (exit code 1), and per table
"# table NAME slots S loads L reads R".
"""

import os
import sqlite3
import struct
import subprocess
import tempfile
import unittest

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
KEY = bytes(range(1, 33))
T0 = 13_300_000_000_000  # milliseconds since 1601
N = "\\N"


def time_text(ms, bias):
    return "%d/%d" % (ms, bias)


class Query:
    def __init__(self, stdout, code):
        lines = stdout.decode("utf-8").splitlines()
        self.code = code
        self.meta = [line[2:] for line in lines if line.startswith("# ")]
        body = [line for line in lines if not line.startswith("# ")]
        self.columns = body[0].split("\t") if body else []
        self.rows = [line.split("\t") for line in body[1:]]
        self.tables = {}
        for line in self.meta:
            words = line.split()
            if words[0] == "table":
                self.tables[words[1]] = {"slots": int(words[3]), "loads": int(words[5]), "reads": int(words[7])}
        self.end = next((line for line in self.meta if line.split()[0] in ("end", "aborted", "error")), None)


class TableFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="backup-tables-")
        self.addCleanup(self.folder.cleanup)
        self.count = 0

    def write(self, data):
        self.count += 1
        path = os.path.join(self.folder.name, "file%d.bak" % self.count)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def sql(self, data, statement, *options, key=None, code=0):
        path = data if isinstance(data, str) else self.write(data)
        args = [PROBE, "backup-sql", path]
        if key is not None:
            args += ["--key", key.hex()]
        done = subprocess.run(args + [statement, *map(str, options)], capture_output=True, timeout=300)
        self.assertEqual(done.returncode, code, (statement, done.stdout[-2000:], done.stderr[-2000:]))
        return Query(done.stdout, done.returncode)

    def rows(self, data, statement, key=None):
        query = self.sql(data, statement, key=key)
        self.assertEqual(query.end, "end %d" % len(query.rows))
        return query.rows


# ---- a file of three sessions with every table ----------------------------------


def blob_bytes(key, length):
    return bytes((key * 7 + i) & 0xFF for i in range(length))


class RichFile:
    """Three sessions of two clusters each; the stored records and what their rows must be."""

    def __init__(self, cipher):
        self.pending = []  # per cluster: (table, [row makers taking the cluster's run base])
        sessions = [[self.cluster(s, c) for c in range(2)] for s in range(3)]
        self.key = KEY if cipher else None
        self.data = peer.build_file(sessions, cipher=cipher, key=self.key)

    def cluster(self, s, c):
        base = s * 100 + c * 10
        slots, blobs, made = [], [], []
        units = 0

        def add_blob(key, length):
            nonlocal units
            unit = units
            blobs.append((blob_bytes(key, length), key))
            units += peer.round_up(length, 16) // 16
            return unit

        # Samples: three records, the first with sample data.
        area = peer.SlotArea(72)
        rows = []
        for i in range(3):
            sid, channel, stamp, ms = base + i + 1, 1 + (base + i) % 5, base * 10 + i, T0 + base * 1000 + i
            length = 5 + i * 11 if i != 1 else 0
            unit = add_blob(sid, length) if length else 0
            area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=stamp,
                                      Time=(ms, 60), MediaClass=2, MediaFlags=i, SampleDataLength=length,
                                      SampleDataUnit=unit, BackLink=sid - 1 if i else 0))
            rows.append((sid, channel, stamp, ms, length, unit, i))

        def samples_rows(rows=rows):
            return [lambda run_base, r=r: [
                str(r[0]), str(r[1]), str(r[2]), time_text(r[3], 60), "2", "0", "0", str(r[6]), N,
                ("%d:%d:%d:%s" % (run_base + r[5] * 16, r[4], r[0], blob_bytes(r[0], r[4]).hex())) if r[4] else N,
                str(r[0] - 1) if r[6] else N, N, N, N, N, N] for r in rows]
        slots.append({"kind": peer.SAMPLES, "area": area, "index_record": True})
        made.append(("Samples", samples_rows()))

        if c == 0:
            area = peer.SlotArea(168)
            eid = base + 1
            unit = add_blob(eid, 33)
            area.add(peer.pack_record("TPlxEventDataRecord", EventDataID=eid, EventID=base + 2, EventTypeID=3,
                                      EventDataTime=(T0 + base, -60), EventDataKind=4, EventDataLength=33,
                                      EventDataUnit=unit))
            slots.append({"kind": peer.EVENT_DATA, "area": area, "index_record": True})
            made.append(("EventData", [lambda run_base, eid=eid, base=base, unit=unit: [
                str(eid), str(base + 2), "3", time_text(T0 + base, -60), "4"] + [N] * 20 +
                ["%d:33:%d:%s" % (run_base + unit * 16, eid, blob_bytes(eid, 33).hex())]]))
        else:
            area = peer.SlotArea(64)
            for i in range(2):
                area.add(peer.pack_record("TPlxEventsRecord", EventID=base + i + 1, EventTypeID=3,
                                          StartTime=(T0 + base + i, 0), StopTime=(T0 + base + 50, 0) if i else (0, 0)))
            slots.append({"kind": peer.EVENTS, "area": area, "index_record": True})
            made.append(("Events", [
                lambda run_base, base=base: [str(base + 1), "3", time_text(T0 + base, 0), N, N, N, N, N],
                lambda run_base, base=base: [str(base + 2), "3", time_text(T0 + base + 1, 0), N,
                                             time_text(T0 + base + 50, 0), N, N, N]]))
        if s == 0 and c == 0:
            area = peer.SlotArea(32)
            for i in range(2):
                area.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=i + 3))
            slots.append({"kind": peer.EVENT_TYPES, "area": area, "index_record": True})
            made.append(("EventTypes", [lambda run_base, i=i: [str(i + 3), "", ""] for i in range(2)]))
        if s == 1:
            area = peer.SlotArea(48)
            area.add(peer.pack_record("TPlxMediaChannelsRecord", ChannelID=base + 1, GlobalNumber=base + 2))
            slots.append({"kind": peer.MEDIA_CHANNELS, "area": area, "index_record": True})
            made.append(("MediaChannels", [lambda run_base, base=base: [str(base + 1), str(base + 2), "", "", "", "",
                                                                        N, "1"]]))
        if s == 2:
            area = peer.SlotArea(96)
            area.add(peer.pack_record("TPlxVCADataRecord", DataID=base + 1, ChannelID=4, DataKind=6,
                                      StartTime=(T0 + base, 0), EndTime=(T0 + base + 9, 0)))
            slots.append({"kind": peer.VCA_DATA, "area": area, "index_record": True})
            made.append(("VCAData", [lambda run_base, base=base: [
                str(base + 1), "6", time_text(T0 + base, 0), time_text(T0 + base + 9, 0), "4", N, N, N, N, N]]))
        self.pending.append(made)
        return {"slots": slots, "blobs": blobs}


def expected_rows(rich):
    """Per table the rows in file order, from the per-cluster callbacks."""
    parsed = peer.parse_file(rich.data, rich.key)
    rows = {name: [] for name in ("Samples", "Events", "EventData", "VCAData", "EventTypes", "MediaChannels")}
    for callbacks, cluster in zip(rich.pending, parsed["clusters"]):
        run_base = cluster["header"]["run_base"]
        for table, makers in callbacks:
            rows[table] += [make(run_base) for make in makers]
    return rows


class Rows(TableFiles):
    def test_every_table_of_every_cipher_in_file_order(self):
        for cipher in (peer.NONE, peer.RC4, peer.AES, peer.SALSA20):
            with self.subTest(cipher=cipher):
                rich = RichFile(cipher)
                path = self.write(rich.data)
                for table, rows in expected_rows(rich).items():
                    self.assertTrue(rows, table)
                    self.assertEqual(self.rows(path, "select * from " + table, key=rich.key), rows, (cipher, table))

    def test_older_layout_rows_and_its_empty_vca_table(self):
        def older(kind, rows):
            return {"kind": kind, "rows": rows, "index_record": True}

        samples = [peer.pack_record("TCompatSamplesRecord", SampleID=i + 1, ChannelID=3, TimeStamp=i,
                                    Time=(T0 + i, 60)) for i in range(3)]
        events = [peer.pack_record("TCompatEventsRecord", EventID=7, EventTypeID=2, StartTime=(T0, 0))]
        data_rows = [peer.pack_record("TCompatEventDataRecord", EventDataID=9, EventID=7, EventTypeID=2,
                                      EventDataTime=(T0 + 5, 0), EventDataKind=1)]
        types = [peer.pack_record("TCompatEventTypesRecord", EventTypeID=2)]
        data = peer.older_file([{"slots": [older(peer.SAMPLES, samples[:2]), older(peer.EVENT_TYPES, types)]},
                                {"slots": [older(peer.SAMPLES, samples[2:]), older(peer.EVENTS, events),
                                           older(peer.EVENT_DATA, data_rows)]}])
        path = self.write(data)
        got = self.rows(path, "select SampleID, ChannelID, TimeStamp, Time, SampleData from Samples")
        self.assertEqual(got, [[str(i + 1), "3", str(i), time_text(T0 + i, 60), N] for i in range(3)])
        self.assertEqual(self.rows(path, "select EventID, EventTypeID, StartTime, StopTime from Events"),
                         [["7", "2", time_text(T0, 0), N]])
        self.assertEqual(self.rows(path, "select EventDataID, EventID, EventDataTime, EventDataKind from EventData"),
                         [["9", "7", time_text(T0 + 5, 0), "1"]])
        self.assertEqual(self.rows(path, "select EventTypeID from EventTypes"), [["2"]])
        query = self.sql(path, "select * from VCAData")
        self.assertEqual((query.rows, query.end), ([], "end 0"))
        self.assertEqual(query.tables["VCAData"]["reads"], 0)

    def test_a_condition_answers_as_sqlite3_does(self):
        clusters, stored = [], []
        for c in range(3):
            area = peer.SlotArea(72)
            for i in range(40):
                sid = c * 40 + i + 1
                channel, stamp = 1 + (sid * 7) % 9, (sid * 37) % 2000
                area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=stamp,
                                          Time=(T0 + sid, 0)))
                stored.append((sid, channel, stamp))
            clusters.append({"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": True}]})
        path = self.write(peer.build_file([clusters]))
        db = sqlite3.connect(":memory:")
        db.execute("create table Samples (SampleID integer, ChannelID integer, TimeStamp integer)")
        db.executemany("insert into Samples values (?, ?, ?)", stored)
        for condition in ("ChannelID = 5 and TimeStamp >= 1000", "ChannelID <> 5 or TimeStamp < 100",
                          "TimeStamp >= 300 and TimeStamp <= 900 and ChannelID >= 4"):
            with self.subTest(condition=condition):
                want = [[str(r[0])] for r in db.execute("select SampleID from Samples where %s order by rowid"
                                                         % condition)]
                self.assertTrue(want)
                self.assertEqual(self.rows(path, "select SampleID from Samples where " + condition), want)

    def test_a_record_with_a_wrong_checksum_is_skipped(self):
        area = peer.SlotArea(72)
        for i in range(5):
            area.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=1, Time=(T0 + i, 0)))
        index = peer.slot_index(peer.SAMPLES, area)
        area.data[2 * 72 + 30] ^= 0x40  # inside record 3, after its checksum was sealed
        data = peer.build_file([[{"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": index}]}]])
        self.assertEqual(self.rows(data, "select SampleID from Samples"), [["1"], ["2"], ["4"], ["5"]])
        query = self.sql(data, "select SampleID from Samples", "--backward")
        self.assertEqual(query.rows, [["5"], ["4"], ["2"], ["1"]])

    def test_short_stored_records_read_zero_bytes_beyond_their_end(self):
        area, whole = peer.SlotArea(64), peer.SlotArea(72)
        for i in range(2):
            full = bytearray(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=2, Time=(T0, 0),
                                              MediaClass=1, BackLink=77, RingNo=4, RingArchiveLevel=0x83))
            whole.add(full)
            area.add(peer.seal_record("TPlxSamplesRecord", full[:64]))
        # The index record of the same records stored whole.
        index = peer.slot_index(peer.SAMPLES, whole)
        data = peer.build_file([[{"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": index}]}]])
        got = self.rows(data, "select SampleID, MediaClass, BackLink, RingNo, ArchiveLevel from Samples")
        self.assertEqual(got, [["1", "1", N, N, N], ["2", "1", N, N, N]])


def samples_slot(first, count, channel, **fields):
    area = peer.SlotArea(72)
    for i in range(count):
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=first + i, ChannelID=channel, Time=(T0 + first + i, 0),
                                  **fields))
    return {"kind": peer.SAMPLES, "area": area, "index_record": True}


class SlotSkipping(TableFiles):
    def test_a_with_condition_loads_only_the_slot_that_can_match(self):
        clusters = [{"slots": [samples_slot(1, 4, 1), samples_slot(11, 4, 2)]},
                    {"slots": [samples_slot(21, 4, 7), samples_slot(31, 4, 3)]}]
        data = peer.build_file([clusters])
        query = self.sql(data, "select SampleID from Samples with Samples.ChannelID = 7")
        self.assertEqual(query.rows, [["21"], ["22"], ["23"], ["24"]])
        self.assertEqual((query.tables["Samples"]["loads"], query.tables["Samples"]["reads"]), (1, 1))
        # Without the condition every slot is read.
        self.assertEqual(self.sql(data, "select SampleID from Samples").tables["Samples"]["loads"], 4)

    def test_the_key_lookup_of_a_join_finds_every_channel(self):
        channels = []
        for c in range(4):
            area = peer.SlotArea(48)
            area.add(peer.pack_record("TPlxMediaChannelsRecord", ChannelID=c + 1, GlobalNumber=100 + c))
            channels.append({"kind": peer.MEDIA_CHANNELS, "area": area, "index_record": True})
        clusters = [{"slots": [samples_slot(1, 3, 4), channels[0], channels[1]]},
                    {"slots": [channels[2], samples_slot(11, 3, 1), channels[3], samples_slot(21, 2, 3)]}]
        data = peer.build_file([clusters])
        got = self.rows(data, "select Samples.SampleID, MediaChannels.GlobalNumber from Samples "
                              "join MediaChannels on Samples.ChannelID = MediaChannels.ChannelID")
        want = [[str(s), str(100 + ch - 1)] for s, ch in ((1, 4), (2, 4), (3, 4), (11, 1), (12, 1), (13, 1),
                                                            (21, 3), (22, 3))]
        self.assertEqual(got, want)

    def test_a_located_key_in_a_slot_the_conditions_exclude_is_not_found(self):
        area = peer.SlotArea(64)
        for i in range(3):
            area.add(peer.pack_record("TPlxEventsRecord", EventID=i + 1, EventTypeID=5, StartTime=(T0, 0)))
        events = {"kind": peer.EVENTS, "area": area, "index_record": True}
        data = peer.build_file([[{"slots": [samples_slot(1, 3, 1, PrehistEventID=2), events]}]])
        join = ("select Samples.SampleID, Events.EventID from Samples join Events on "
                "Samples.PrehistEventID = Events.EventID with Events.EventTypeID = %d")
        query = self.sql(data, join % 5)
        self.assertEqual(query.rows, [["1", "2"], ["2", "2"], ["3", "2"]])
        self.assertEqual(query.tables["Events"]["loads"], 1)
        query = self.sql(data, join % 6)
        self.assertEqual((query.rows, query.end), ([], "end 0"))
        self.assertEqual(query.tables["Events"]["reads"], 0)


class FetchKinds(TableFiles):
    def test_a_table_without_slots_has_no_row_either_way(self):
        area = peer.SlotArea(32)
        area.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=1))
        data = peer.build_file([[{"slots": [{"kind": peer.EVENT_TYPES, "area": area, "index_record": True}]}]])
        for options in ((), ("--backward",)):
            query = self.sql(data, "select * from Samples", *options)
            self.assertEqual((query.rows, query.end), ([], "end 0"), options)
            self.assertEqual(query.tables["Samples"]["slots"], 0)
        self.assertEqual(self.sql(data, "select * from EventTypes", "--backward").rows, [["1", "", ""]])

    def test_backward_reads_every_slot_from_its_end(self):
        data = peer.build_file([[{"slots": [samples_slot(1, 3, 1), samples_slot(11, 2, 1)]}],
                                [{"slots": [samples_slot(21, 2, 1)]}]])
        query = self.sql(data, "select SampleID from Samples", "--backward")
        self.assertEqual([r[0] for r in query.rows], ["22", "21", "12", "11", "3", "2", "1"])

    def test_an_abort_after_ten_rows_ends_a_long_scan(self):
        slots = [samples_slot(1 + k * 3500, 3500, 1) for k in range(3)]
        data = peer.build_file([[{"slots": slots}]])
        query = self.sql(data, "select SampleID from Samples", "--abort-after", 10)
        self.assertLessEqual(len(query.rows), 11)
        self.assertEqual(query.end, "aborted 10")
        self.assertEqual(len(self.sql(data, "select SampleID from Samples").rows), 10500)


class Registration(TableFiles):
    def test_a_stop_before_the_first_cluster_registers_no_table(self):
        data = peer.build_file([[{"slots": [samples_slot(1, 3, 1)]}, {"slots": [samples_slot(11, 3, 1)]}]])
        for stop_after, result, tables in ((0, 100, 0), (1, 100, 0), (-1, 0, 6)):
            options = ("--stop-after", stop_after) if stop_after >= 0 else ()
            query = self.sql(data, "select SampleID from Samples", *options, code=0 if result == 0 else 1)
            self.assertEqual(query.meta[0], "result %d" % result)
            if result:
                self.assertEqual(query.meta[1], "tables %d" % tables)
            else:
                self.assertEqual(len(query.tables), tables)
                self.assertEqual(len(query.rows), 6)


class Truncated(TableFiles):
    def test_a_cut_slot_area_fails_with_the_file_error_after_eight_reads(self):
        data = peer.build_file([[{"slots": [samples_slot(1, 3, 1)]}, {"slots": [samples_slot(11, 3, 1)]}]])
        parsed = peer.parse_file(data)
        last = parsed["clusters"][-1]["header"]
        cut = data[:last["data_start"] + 1000]
        query = self.sql(cut, "select SampleID from Samples", code=1)
        self.assertEqual(query.rows, [["1"], ["2"], ["3"]])
        words = query.end.split()
        self.assertEqual(words[:3], ["error", "2", "38"])
        self.assertEqual(query.tables["Samples"], {"slots": 2, "loads": 1, "reads": 9})


if __name__ == "__main__":
    unittest.main()
