#!/usr/bin/env python3
"""The recorder card reader through plxdbi-probe, against card files built by
the independent peer plx_card_peer.py: open results, the block and index page
scan, motion events and the six card tables.

plxdbi-probe card-open FILE [--key-text TEXT] [--stop-after N] [--read ADDRESS
SIZE] [--attached KIND]: "result R", "counts ...", "span Samples ...",
"blocks B streams S", per block "block SEQUENCE ADDRESS RECORDS", per event
"event ID TYPE START STOP STOPHINT", "name ...", "description ...",
"identity HEX flag F", "reads N", "read HEX" or "read failed", "attached KIND
GUID HEX|none valid V".

plxdbi-probe card-sql FILE [--key-text TEXT] STATEMENT [--abort-after ROWS]
[--backward]: "# result R", the column names and TSV rows (slot references
"ADDRESS:SIZE:ID"), "# end N" or "# aborted N", "# reads N" and "# table
Samples blocks B loads L".
"""

import os
import subprocess
import tempfile
import unittest
import uuid

import corvane_card_peer as settings
import plx_card_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
CARD_TEXT = "11111111-2222-3333-4444-555566667777"
CARD = settings.guid(CARD_TEXT)
FILE_A = settings.guid("AAAAAAAA-0000-0000-0000-000000000001")
FILE_B = settings.guid("AAAAAAAA-0000-0000-0000-000000000002")
FILE_C = settings.guid("AAAAAAAA-0000-0000-0000-000000000003")
T0 = 13_300_000_000_000  # milliseconds since 1601
HOUR = 3_600_000
N = "\\N"


def run(*args, code=None):
    done = subprocess.run([PROBE, *map(str, args)], capture_output=True, timeout=300)
    if code is not None and done.returncode != code:
        raise AssertionError((args, done.returncode, done.stdout[-3000:], done.stderr[-2000:]))
    return done.stdout.decode("utf-8")


class Opened:
    def __init__(self, text):
        self.lines = text.splitlines()
        self.result = int(self.value("result"))
        self.blocks = [tuple(map(int, line.split()[1:])) for line in self.lines if line.startswith("block ")]
        self.events = [tuple(map(int, line.split()[1:])) for line in self.lines if line.startswith("event ")]
        self.reads = int(self.value("reads") or -1)

    def value(self, word):
        for line in self.lines:
            if line.startswith(word + " "):
                return line[len(word) + 1:]
        return None


class Query:
    def __init__(self, text):
        lines = text.splitlines()
        self.meta = [line[2:] for line in lines if line.startswith("# ")]
        body = [line for line in lines if not line.startswith("# ")]
        self.columns = body[0].split("\t") if body else []
        self.rows = [line.split("\t") for line in body[1:]]
        self.end = next((line for line in self.meta if line.split()[0] in ("end", "aborted", "error")), None)
        table = next((line.split() for line in self.meta if line.startswith("table Samples")), None)
        self.blocks, self.loads = (int(table[3]), int(table[5])) if table else (None, None)

    def column(self, name):
        i = self.columns.index(name.upper())
        return [row[i] for row in self.rows]


class CardTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="card-reader-")
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def card(self, file_name, blocks, file=FILE_A, **fields):
        return peer.CardFile(self.path(file_name), CARD, file, blocks, **fields).write()

    def open(self, path, *options):
        return Opened(run("card-open", path, *options, code=0))

    def sql(self, path, statement, *options):
        return Query(run("card-sql", path, statement, *options, code=0))

    def test_open_results(self):
        one = [peer.Block(1, 1, {0: peer.samples(3, T0)})]
        two = one + [peer.Block(2, 2, {0: peer.samples(3, T0 + HOUR)})]
        with open(self.path("plain.bin"), "wb") as f:
            f.write(bytes(range(256)) * 64)
        cases = [
            ("not a card header", self.path("plain.bin"), (), 202),
            ("key page with flag 0", self.card("k0.dat", one, key=b"secret", key_flag=0), (), 0),
            ("keyed without key", self.card("k1.dat", one, key=b"secret", key_flag=1), (), 103),
            ("keyed, wrong key", self.path("k1.dat"), ("--key-text", "wrong"), 200),
            ("keyed, its key", self.path("k1.dat"), ("--key-text", "secret"), 0),
            ("no valid block", self.card("none.dat", [peer.Block(1, 1, {0: peer.samples(3, T0)}, broken={0})]), (),
             200),
            ("stopped", self.card("two.dat", two), ("--stop-after", 1), 100),
            ("not stopped", self.path("two.dat"), (), 0),
        ]
        for name, path, options, result in cases:
            with self.subTest(name):
                self.assertEqual(self.open(path, *options).result, result)

    def test_names_from_the_identifiers_page_or_the_path(self):
        blocks = [peer.Block(1, 1, {0: peer.samples(2, T0)})]
        named = self.open(self.card("named.dat", blocks, name="Entrance", description="Gate 3 camera"))
        self.assertEqual((named.value("name"), named.value("description")), ("Entrance", "Gate 3 camera"))
        self.assertEqual(named.value("identity"), CARD.hex() + " flag 0")
        plain = self.open(self.card("plain.dat", blocks))
        self.assertEqual(plain.value("name"), os.path.realpath(self.path("plain.dat")))
        self.assertEqual(plain.value("description"), "Corvane - SD card{%s}" % CARD_TEXT)
        self.assertEqual(str(uuid.UUID(bytes_le=CARD)), CARD_TEXT)

    def test_block_with_stale_slots_is_skipped(self):
        blocks = [peer.Block(1, 1, {0: peer.samples(3, T0)}),
                  peer.Block(2, 2, {0: peer.samples(6, T0 + HOUR)}, stale=True),
                  peer.Block(3, 3, {0: peer.samples(2, T0 + 2 * HOUR)})]
        opened = self.open(self.card("stale.dat", blocks))
        self.assertEqual([b[0] for b in opened.blocks], [1, 3])
        rows = self.sql(self.path("stale.dat"), "select SampleID from Samples")
        self.assertEqual(rows.column("SampleID"), [str(i) for i in blocks[0].sample_ids() + blocks[2].sample_ids()])

    def test_tail_pages_read_only_after_mostly_valid_pages(self):
        pages = {k: [peer.Sample(T0 + k * 1000, 2 * k)] for k in range(41)}
        cut = peer.Block(1, 1, dict(pages), broken=range(20, 26))
        gap = peer.Block(1, 1, dict(pages), broken=range(10, 15))
        cut_open = self.open(self.card("cut.dat", [cut]))
        gap_open = self.open(self.card("gap.dat", [gap]))
        ids = lambda path: [int(i) for i in self.sql(path, "select SampleID from Samples").column("SampleID")]
        self.assertEqual(ids(self.path("cut.dat")), [peer.sample_id(1, k, 0) for k in range(20)])
        self.assertEqual(ids(self.path("gap.dat")),
                         [peer.sample_id(1, k, 0) for k in list(range(10)) + list(range(15, 41))])
        # The same reads but the one of pages 26 .. 63.
        self.assertEqual(gap_open.reads - cut_open.reads, 1)

    def test_entries_outside_the_rules_are_left_out(self):
        good = peer.samples(4, T0)
        cases = [peer.Sample(T0 + 1, 20, media_class=2), peer.Sample(T0 + 2, 0x4000, size=0),
                 peer.Sample(T0 + 3, 30, size=0x800000), peer.Sample(T0 + 4, 0x3FFF, size=512),
                 peer.Sample(T0 + 5, 0x3E00, size=0x3FFFF), peer.Sample(T0 + 6, 0x3E00, size=0x40000),
                 peer.Sample(T0 + 7, 50, size=0, media_class=0)]
        block = peer.Block(1, 1, {0: good + cases})
        ids = self.sql(self.card("rules.dat", [block]), "select SampleID, SampleData from Samples").rows
        taken = [0, 1, 2, 3, 8, 10]  # the four good ones, 0x3E00 x 512 + 0x3FFFF, the empty one of class 0
        self.assertEqual([int(row[0]) for row in ids], [peer.sample_id(1, 0, e) for e in taken])
        self.assertEqual(ids[-1][1], N)

    def test_index_page_with_more_than_126_entries(self):
        block = peer.Block(1, 1, {0: peer.samples(126, T0, size=100)})
        path = self.card("full.dat", [block])
        with open(path, "r+b") as f:
            page = bytearray(peer.index_page(1, 1, 0, [s.entry() for s in block.pages[0]], FILE_A, CARD, count=200))
            f.seek(2 * peer.BLOCK_SIZE - peer.INDEX_PAGE)
            f.write(page)
        self.assertEqual(self.open(path).blocks, [(1, peer.BLOCK_SECTORS, 126)])

    def test_blocks_beyond_the_last_whole_block_are_ignored(self):
        path = self.card("cut.dat", [peer.Block(1, 1, {0: peer.samples(2, T0)}),
                                     peer.Block(2, 2, {0: peer.samples(2, T0 + HOUR)})])
        with open(path, "r+b") as f:
            f.truncate(3 * peer.BLOCK_SIZE - 1)
        self.assertEqual([b[0] for b in self.open(path).blocks], [1])
        with open(path, "r+b") as f:
            f.truncate(peer.BLOCK_SIZE + 4096)
        self.assertEqual(self.open(path).result, 200)

    def test_blocks_of_two_files_sort_by_sequence(self):
        self.card("rec.000", [peer.Block(1, 5, {0: peer.samples(3, T0)}),
                              peer.Block(2, 7, {0: peer.samples(2, T0 + 2 * HOUR)})], file=FILE_A)
        self.card("rec.001", [peer.Block(1, 6, {0: peer.samples(4, T0 + HOUR), 1: peer.samples(1, T0 + HOUR + 9)})],
                  file=FILE_B)
        opened = self.open(self.path("rec.000"))
        self.assertEqual([(s, a >> 56) for s, a, _ in opened.blocks], [(5, 0), (6, 1), (7, 0)])
        self.assertEqual(opened.value("blocks"), "3 streams 2")
        ids = [int(i) for i in self.sql(self.path("rec.000"), "select SampleID from Samples").column("SampleID")]
        expected = ([peer.sample_id(5, 0, e) for e in range(3)] + [peer.sample_id(6, 0, e) for e in range(4)] +
                    [peer.sample_id(6, 1, 0)] + [peer.sample_id(7, 0, e) for e in range(2)])
        self.assertEqual(ids, expected)
        self.assertEqual(ids, sorted(ids))

    def test_file_without_blocks_takes_no_number(self):
        self.card("rec.000", [], size_blocks=3, file=FILE_A)
        self.card("rec.001", [peer.Block(2, 3, {0: peer.samples(2, T0)})], file=FILE_B)
        opened = self.open(self.path("rec.000"))
        self.assertEqual(opened.blocks, [(3, 2 * peer.BLOCK_SECTORS, 2)])
        self.assertEqual(opened.value("blocks"), "1 streams 1")
        # Three files, the middle one in listing order or not: the numbers are 0 and 1.
        self.card("rec.002", [peer.Block(1, 4, {0: peer.samples(2, T0)})], file=FILE_C)
        numbers = sorted(a >> 56 for _, a, _ in self.open(self.path("rec.000")).blocks)
        self.assertEqual(numbers, [0, 1])

    def test_motion_runs_make_events(self):
        block = peer.Block(1, 1, {0: peer.samples(30, T0, motion=list(range(5, 10)) + [20, 21, 22])})
        path = self.card("motion.dat", [block])
        sid = block.sample_ids()
        times = [T0 + 40 * i for i in range(30)]
        opened = self.open(path)
        self.assertEqual(opened.events, [(peer.event_id(sid[5]), 1, times[5], times[9], sid[9]),
                                         (peer.event_id(sid[20]), 1, times[20], times[22], sid[22])])
        self.assertEqual(opened.value("counts"), "30 2 0 0 0 0")
        events = self.sql(path, "select EventID, EventTypeID, StartTime, StopTime, StopHintID from Events")
        self.assertEqual(events.rows, [[str(peer.event_id(sid[5])), "1", "%d/0" % times[5], "%d/0" % times[9],
                                        str(sid[9])],
                                       [str(peer.event_id(sid[20])), "1", "%d/0" % times[20], "%d/0" % times[22],
                                        str(sid[22])]])
        rows = self.sql(path, "select EventIDs, EventTypeIDs, MediaFlags from Samples")
        for i, (event_ids, type_ids, flags) in enumerate(rows.rows):
            if 5 <= i <= 9 or 20 <= i <= 22:
                owner = sid[5] if i <= 9 else sid[20]
                self.assertEqual((event_ids, type_ids, flags), (str(peer.event_id(owner)), "1", "1"), i)
            else:
                self.assertEqual((event_ids, type_ids, flags), (N, N, "0"), i)

    def test_motion_to_the_last_record_closes_the_event(self):
        blocks = [peer.Block(1, 1, {0: peer.samples(4, T0, motion=[3])}),
                  peer.Block(2, 2, {0: peer.samples(5, T0 + HOUR, motion=[0, 1, 2, 3, 4])})]
        opened = self.open(self.card("tail.dat", blocks))
        first, second = blocks[0].sample_ids(), blocks[1].sample_ids()
        # The run goes on across the blocks and ends with the card's last record.
        self.assertEqual(opened.events, [(peer.event_id(first[3]), 1, T0 + 120, T0 + HOUR + 160, second[4])])

    def test_one_row_and_empty_tables(self):
        path = self.card("tables.dat", [peer.Block(1, 1, {0: peer.samples(3, T0, motion=[1])})],
                         name="Entrance", description="Gate 3")
        for statement in ("select * from EventData", "select * from VCAData",
                          "select EventDataID from EventData with EventData.EventDataID = 1",
                          "select * from VCAData where VCAData.DataID > 0"):
            with self.subTest(statement):
                query = self.sql(path, statement)
                self.assertEqual((query.rows, query.end), ([], "end 0"))
        types = self.sql(path, "select * from EventTypes")
        self.assertEqual(types.rows, [["1", "Corvane - Motion event", "Entrance (Gate 3)"]])
        channels = self.sql(path, "select ChannelID, GlobalNumber, ChannelName, Description from MediaChannels")
        self.assertEqual(channels.rows, [["1", "1", "Entrance", "Gate 3"]])
        join = self.sql(path, "select Samples.SampleID, EventTypes.EventName from Samples, EventTypes "
                              "where Samples.EventTypeIDs = EventTypes.EventTypeID")
        self.assertEqual(join.rows, [[str(peer.sample_id(1, 0, 1)), "Corvane - Motion event"]])

    def test_samples_rows(self):
        link = peer.Sample(T0 + 5, 40, size=0, media_class=0, subclass=7, differential=9, bias=60,
                           stamp=0x0102030405060708, link=(1, 0, 1))
        block = peer.Block(2, 1, {0: peer.samples(2, T0), 3: [link]})
        path = self.card("rows.dat", [block])
        rows = self.sql(path, "select * from Samples")
        address = 2 * peer.BLOCK_SECTORS
        self.assertEqual(rows.rows[0][:12], [str(peer.sample_id(1, 0, 0)), "1", str(0x1122334400000000 | (T0 & 0xFFFFFFFF)),
                                             "%d/0" % T0, "1", "2", "3", "0", N,
                                             "%d:600:%d" % (address, peer.sample_id(1, 0, 0)), N, N])
        self.assertEqual(rows.rows[2][:12], [str(peer.sample_id(1, 3, 0)), "1", str(0x0102030405060708),
                                             "%d/60" % (T0 + 5), "0", "7", "9", "0", N, N,
                                             str(peer.sample_id(1, 0, 1)), N])

    def test_time_and_class_conditions_skip_blocks(self):
        blocks = [peer.Block(1, 1, {0: peer.samples(3, T0)}),
                  peer.Block(2, 2, {0: peer.samples(3, T0 + HOUR, media_class=0)}),
                  peer.Block(3, 3, {0: peer.samples(3, T0 + 2 * HOUR)})]
        path = self.card("times.dat", blocks)
        late = self.sql(path, "select SampleID from Samples with Samples.ChannelID = 1 and "
                              "UTC(Samples.Time) >= \"$%X\"" % ((T0 + 2 * HOUR) * 10000))
        self.assertEqual(late.column("SampleID"), [str(i) for i in blocks[2].sample_ids()])
        self.assertEqual((late.blocks, late.loads), (3, 1))
        # Next from the last record of block 1 goes on at record 0 of block 3;
        # prior comes back the same way.
        forward = self.sql(path, "select SampleID from Samples with Samples.MediaClass = 1")
        expected = [str(i) for i in blocks[0].sample_ids() + blocks[2].sample_ids()]
        self.assertEqual((forward.column("SampleID"), forward.loads), (expected, 2))
        backward = self.sql(path, "select SampleID from Samples with Samples.MediaClass = 1", "--backward")
        self.assertEqual(backward.column("SampleID"), expected[::-1])
        none = self.sql(path, "select SampleID from Samples with Samples.ChannelID = 2")
        self.assertEqual((none.rows, none.loads), ([], 0))

    def test_aborted_query_ends_without_rows(self):
        path = self.card("abort.dat", [peer.Block(1, 1, {0: peer.samples(5, T0)})])
        for table in ("Samples", "Events", "EventTypes"):
            with self.subTest(table):
                query = self.sql(path, "select * from " + table, "--abort-after", 0)
                self.assertEqual((query.rows, query.end), ([], "aborted 0"))
        query = self.sql(path, "select * from Samples", "--abort-after", 2)
        self.assertEqual((len(query.rows), query.end), (2, "aborted 2"))

    def test_slot_reference_reads_the_slot(self):
        sample = peer.Sample(T0, 300, size=1000)
        block = peer.Block(1, 9, {0: [sample]})
        path = self.card("slot.dat", [block])
        reference = self.sql(path, "select SampleData from Samples").rows[0][0]
        address, size, key = map(int, reference.split(":"))
        self.assertEqual((address, size, key), (peer.BLOCK_SECTORS + 300, 1000, peer.sample_id(9, 0, 0)))
        opened = self.open(path, "--read", address, size, "--read", address | 5 << 56, size,
                           "--read", address + 1, size)
        reads = [line for line in opened.lines if line.startswith("read ")]
        self.assertEqual(reads, ["read " + sample.slot_bytes().hex(), "read failed", "read failed"])

    def test_attached_blocks(self):
        ids = bytearray(448)
        ids[0:8] = "Cam".encode("utf-16-le") + bytes(2)
        path = self.card("attached.dat", [peer.Block(1, 1, {0: peer.samples(1, T0)})], name="Cam")
        opened = self.open(path, "--attached", 4098, "--attached", 4097, "--attached", 7)
        lines = [line.split() for line in opened.lines if line.startswith("attached ")]
        self.assertEqual(lines[0], ["attached", "4098", settings.KINDS["ids"][0].hex(),
                                    bytes(ids).hex(), "valid", "1"])
        self.assertEqual(lines[1], ["attached", "4097", settings.KINDS["info"][0].hex(), "none", "valid", "0"])
        self.assertEqual(lines[2], ["attached", "7", "00" * 16, "none", "valid", "1"])


if __name__ == "__main__":
    unittest.main()
