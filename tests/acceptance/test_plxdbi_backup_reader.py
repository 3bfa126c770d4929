#!/usr/bin/env python3
"""Opening backup files through plxdbi-probe, against files made by the
independent peer plx_backup_peer.py.

plxdbi-probe backup-open FILE [--key HEX|--key-text TEXT] [--stop-after N]:
"result R", "progress-reports N complete 0|1", "counts" (six, in table
order Samples Events EventData VCAData EventTypes MediaChannels), "span T"
(local min, local max, UTC min, UTC max in ticks) for the four timed tables;
after a successful open "layout platform|older", "slots" (six, table order),
"identity HEX flag 0|1", "backup-id HEX" and "block HEX|none valid 0|1".
Debug lines of the walk go to standard error.
"""

import os
import struct
import subprocess
import tempfile
import unittest

import plx_backup_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
KEY = bytes(range(1, 33))
TICKS_PER_MS = 10000
TEN_O_CLOCK = 13_300_000_000_000  # milliseconds since 1601, in some year of this century


def samples_area(first_id, channel, times):
    area = peer.SlotArea(72)
    for i, (ms, bias) in enumerate(times):
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=first_id + i, ChannelID=channel, Time=(ms, bias)))
    return area


def events_area(count):
    area = peer.SlotArea(64)
    for i in range(count):
        area.add(peer.pack_record("TPlxEventsRecord", EventID=i + 1, EventTypeID=1, StartTime=(TEN_O_CLOCK + i, 0)))
    return area


def types_area(count):
    area = peer.SlotArea(32)
    for i in range(count):
        area.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=i + 1))
    return area


def slot(kind, area):
    return {"kind": kind, "area": area, "index_record": True}


def three_clusters():
    """Two sessions: Samples and EventTypes, then Events; 3 + 4 + 2 samples, 2 types, 5 events."""
    s = peer.SAMPLES
    return [[{"slots": [slot(s, samples_area(1, 1, [(TEN_O_CLOCK, 0)] * 3)), slot(peer.EVENT_TYPES, types_area(2))]},
             {"slots": [slot(s, samples_area(10, 2, [(TEN_O_CLOCK, 0)] * 4))]}],
            [{"slots": [slot(s, samples_area(20, 3, [(TEN_O_CLOCK, 0)] * 2)), slot(peer.EVENTS, events_area(5))]}]]


def reseal(data, **fields):
    """The file with header fields changed (offsets of FILE_HEADER) and both checksums recomputed."""
    header = bytearray(data[:4096])
    offsets = {name: (offset, form) for name, offset, form in peer.FILE_HEADER}
    for name, value in fields.items():
        offset, form = offsets[name]
        header[offset:offset + struct.calcsize("<" + form)] = struct.pack("<" + form, value)
    return bytes(peer.finish_file_header(header, True)) + data[4096:]


class ReaderFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="backup-reader-")
        self.addCleanup(self.folder.cleanup)
        self.count = 0

    def open(self, data, *options):
        """({first word: rest of the line}, standard error)."""
        self.count += 1
        path = os.path.join(self.folder.name, "file%d.bak" % self.count)
        with open(path, "wb") as out:
            out.write(data)
        done = subprocess.run([PROBE, "backup-open", path, *map(str, options)], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = {}
        for line in done.stdout.decode().splitlines():
            words = line.split()
            key = " ".join(words[:2]) if words[0] == "span" else words[0]
            lines[key] = words[2:] if words[0] == "span" else words[1:]
        return lines, done.stderr.decode()

    def result(self, data, *options):
        return int(self.open(data, *options)[0]["result"][0])


class Layouts(ReaderFiles):
    def test_platform_file_counts_and_slots(self):
        lines, _ = self.open(peer.build_file(three_clusters()))
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["layout"], ["platform"])
        self.assertEqual(lines["counts"], ["9", "5", "0", "0", "2", "0"])
        self.assertEqual(lines["slots"], ["3", "1", "0", "0", "1", "0"])
        self.assertEqual(lines["progress-reports"], ["3", "complete", "1"])

    def test_older_file_after_the_platform_reader(self):
        rows = [peer.pack_record("TCompatEventsRecord", EventID=1, StartTime=(5, 0))]
        types = [peer.pack_record("TCompatEventTypesRecord", EventTypeID=1)] * 2
        data = peer.older_file([{"slots": [{"kind": peer.EVENTS, "rows": rows}]},
                                {"slots": [{"kind": peer.EVENT_TYPES, "rows": types},
                                           {"kind": peer.MEDIA_CHANNELS, "rows": []}]}])
        lines, _ = self.open(data)
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["layout"], ["older"])
        self.assertEqual(lines["counts"], ["0", "1", "0", "0", "2", "0"])
        self.assertEqual(lines["slots"], ["0", "1", "0", "0", "1", "1"])

    def test_wrong_format_guid_is_not_a_backup_file(self):
        data = bytearray(peer.build_file(three_clusters()))
        data[0] ^= 1
        lines, _ = self.open(bytes(data))
        self.assertEqual(lines["result"], ["202"])
        self.assertNotIn("layout", lines)

    def test_no_cluster_and_unknown_cipher_give_200(self):
        data = peer.build_file(three_clusters())
        self.assertEqual(self.result(reseal(data, first_cluster=0)), 200)
        self.assertEqual(self.result(reseal(data, cipher=4), "--key", KEY.hex()), 200)

    def test_slot_types_beyond_the_layout_are_skipped(self):
        sessions = [[{"slots": [{"kind": 6, "area": types_area(1)}, slot(peer.SAMPLES, samples_area(1, 1, [(TEN_O_CLOCK, 0)]))]}]]
        lines, errors = self.open(peer.build_file(sessions))
        self.assertEqual(lines["result"], ["0"])
        self.assertIn("TZBKBackupReader::Open: Unknown slot type.", errors)
        self.assertEqual(lines["slots"], ["1", "0", "0", "0", "0", "0"])
        only_unknown = [[{"slots": [{"kind": 6, "area": types_area(1)}]}]]
        self.assertEqual(self.result(peer.build_file(only_unknown)), 200)

    def test_damaged_slot_header_costs_that_slot(self):
        data = bytearray(peer.build_file(three_clusters()))
        first = peer.parse_file(bytes(data))["clusters"][0]["header"]["own"]
        data[first + 4096 + 200] ^= 1  # the first slot header's index record
        lines, errors = self.open(bytes(data))
        self.assertEqual(lines["result"], ["0"])
        self.assertIn("TZBKBackupReader::Open: Invalid slot.", errors)
        self.assertEqual(lines["counts"], ["6", "5", "0", "0", "2", "0"])


class Walk(ReaderFiles):
    def test_stop_before_a_cluster_gives_100(self):
        data = peer.build_file(three_clusters())
        lines, _ = self.open(data, "--stop-after", 0)
        self.assertEqual(lines["result"], ["100"])
        self.assertEqual(lines["progress-reports"], ["0", "complete", "0"])
        self.assertNotIn("slots", lines)
        lines, _ = self.open(data, "--stop-after", 2)
        self.assertEqual(lines["result"], ["100"])
        self.assertEqual(lines["counts"][0], "7")  # what the two clusters held
        self.assertNotIn("slots", lines)

    def test_file_cut_inside_its_last_cluster_header(self):
        data = peer.build_file(three_clusters())
        last = peer.parse_file(data)["clusters"][-1]["header"]["own"]
        lines, _ = self.open(data[:last + 100])
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["counts"], ["7", "0", "0", "0", "2", "0"])

    def test_slot_headers_past_the_end_end_the_walk(self):
        data = peer.build_file(three_clusters())
        last = peer.parse_file(data)["clusters"][-1]["header"]["own"]
        lines, _ = self.open(data[:last + 4096 + 4096 + 100])  # the second slot header is cut
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["counts"], ["7", "0", "0", "0", "2", "0"])

    def test_slot_data_areas_that_wrap_are_skipped(self):
        clusters = three_clusters()
        clusters[0][0]["data_start"] = (1 << 64) - 0x80000  # the second slot's area would end past 2^64
        lines, errors = self.open(peer.build_file(clusters))
        self.assertEqual(lines["result"], ["0"])
        self.assertIn("TZBKBackupReader::Open: Invalid slot.", errors)
        self.assertEqual(lines["counts"], ["9", "5", "0", "0", "0", "0"])

    def test_next_position_must_grow(self):
        clusters = three_clusters()
        data = peer.build_file(clusters)
        parsed = peer.parse_file(data)
        first = parsed["clusters"][0]["header"]["own"]
        clusters[0][1]["next"] = first  # the second cluster points back
        lines, _ = self.open(peer.build_file(clusters))
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["counts"][0], "7")


class Keys(ReaderFiles):
    def test_ciphers_with_and_without_key(self):
        for cipher in (peer.RC4, peer.AES, peer.SALSA20):
            with self.subTest(cipher=cipher):
                data = peer.build_file(three_clusters(), cipher=cipher, key=KEY)
                self.assertEqual(self.result(data), 103)
                lines, _ = self.open(data, "--key", KEY.hex())
                self.assertEqual(lines["result"], ["0"])
                self.assertEqual(lines["counts"], ["9", "5", "0", "0", "2", "0"])
                wrong, errors = self.open(data, "--key", bytes(32).hex())
                self.assertEqual(wrong["result"], ["200"])
                self.assertIn("Invalid slot.", errors)

    def test_key_from_the_file_identifier(self):
        data = peer.build_file(three_clusters(), cipher=peer.AES, key_from_id=True)
        lines, _ = self.open(data)
        self.assertEqual(lines["result"], ["0"])
        self.assertEqual(lines["counts"], ["9", "5", "0", "0", "2", "0"])

    def test_text_key(self):
        data = peer.build_file(three_clusters(), cipher=peer.RC4, key=b"secret text")
        self.assertEqual(self.result(data, "--key-text", "secret text"), 0)


class Summary(ReaderFiles):
    def test_local_and_utc_spans(self):
        ten, five_past = TEN_O_CLOCK, TEN_O_CLOCK + 5 * 60_000
        sessions = [[{"slots": [slot(peer.SAMPLES, samples_area(1, 1, [(ten, -60)])),
                                slot(peer.SAMPLES, samples_area(2, 1, [(five_past, 0)]))]}]]
        lines, _ = self.open(peer.build_file(sessions))
        local_min, local_max = five_past * TICKS_PER_MS, (ten + 60 * 60_000) * TICKS_PER_MS
        self.assertEqual([int(v) for v in lines["span Samples"]],
                         [local_min, local_max, ten * TICKS_PER_MS, five_past * TICKS_PER_MS])
        self.assertEqual(lines["span Events"], ["0"] * 4)

    def test_events_span_reaches_the_stop_time(self):
        area = peer.SlotArea(64)
        area.add(peer.pack_record("TPlxEventsRecord", EventID=1, EventTypeID=1, StartTime=(TEN_O_CLOCK, 0),
                                  StopTime=(TEN_O_CLOCK + 1000, 0)))
        area.add(peer.pack_record("TPlxEventsRecord", EventID=2, EventTypeID=1, StartTime=(TEN_O_CLOCK + 10, 0)))
        lines, _ = self.open(peer.build_file([[{"slots": [slot(peer.EVENTS, area)]}]]))
        t = TEN_O_CLOCK * TICKS_PER_MS
        self.assertEqual([int(v) for v in lines["span Events"]], [t, t + 1000 * TICKS_PER_MS] * 2)


class Identity(ReaderFiles):
    def test_user_block_valid_altered_and_absent(self):
        block = b"user block bytes" * 5 + b"tail"
        for cipher, key in ((peer.NONE, None), (peer.AES, KEY), (peer.RC4, KEY)):
            with self.subTest(cipher=cipher):
                data = peer.build_file(three_clusters(), cipher=cipher, key=key, user_block=block,
                                       backup_id=b"\x42" * 16)
                options = ("--key", KEY.hex()) if key else ()
                lines, _ = self.open(data, *options)
                self.assertEqual(lines["block"], [block.hex(), "valid", "1"])
                self.assertEqual(lines["backup-id"], ["42" * 16])
                altered = bytearray(data)
                altered[4096 + 3] ^= 0x10
                lines, _ = self.open(bytes(altered), *options)
                self.assertEqual(lines["block"][1:], ["valid", "0"])
                self.assertEqual(len(lines["block"][0]), 2 * len(block))
        lines, _ = self.open(peer.build_file(three_clusters()))
        self.assertEqual(lines["block"], ["none", "valid", "1"])

    def test_block_length_beyond_the_file_reads_what_is_reserved(self):
        block = b"0123456789abcdef" * 2
        data = peer.build_file(three_clusters(), user_block=block)
        lines, _ = self.open(reseal(data, user_length=0xFFFFFFF0))
        self.assertEqual(len(lines["block"][0]), 2 * 4096)  # cut to the reserved size
        self.assertEqual(lines["block"][0][:64], block.hex())
        self.assertEqual(lines["block"][1:], ["valid", "0"])
        lines, _ = self.open(reseal(data, user_reserved=1 << 62))
        self.assertEqual(lines["block"], [block.hex(), "valid", "1"])

    def test_file_identity_flag(self):
        file_id = bytes(range(16, 32))
        for flags, expected in ((0, "0"), (2, "1"), (1, "0"), (3, "1")):
            with self.subTest(flags=flags):
                data = peer.build_file(three_clusters(), file_id=file_id, flags=flags)
                lines, _ = self.open(data)
                self.assertEqual(lines["identity"], [file_id.hex(), "flag", expected])
        data = reseal(peer.build_file(three_clusters(), file_id=file_id, flags=2), version=1000)
        self.assertEqual(self.open(data)[0]["identity"][2], "0")


if __name__ == "__main__":
    unittest.main()
