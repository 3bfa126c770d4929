#!/usr/bin/env python3
"""Checks the tables of action database files written by the engine, reading
the file from its layout alone.

File: header page (4096 bytes): "MDB1" at 0, page size at 32 (int32), page
count at 36, page area offset at 52 (int64). Table pages follow the page area
offset, each page_size bytes: "TAB1", header size 4096, CRC-32 of bytes
12..4095 (the usual CRC-32 complemented), kind byte at 12 (1 data,
2 descriptions, 3 actions, 4 alarm actions, 5 alarms), record size at 16, record
count at 20, blob end at 24, deleted marks from 96 (bit i of byte 96 + i/8),
records from 4096, each beginning with its int64 key.
Data record (24): key, int32 length at 8, int32 body offset at 12, int32
reference count at 16; the body starts with the key. Description record (32):
count at 8, texts key at 16. Action record (112): data keys at 32 and 40,
description keys at 48, 56, 64, 72, alarm key at 80. Alarm record (96):
description keys at 24 and 32, text key at 40.
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

DATA, DESC, ACTIONS, ALARM_ACTIONS, ALARMS = 1, 2, 3, 4, 5
RECORD_SIZES = {DATA: 24, DESC: 32, ACTIONS: 112, ALARM_ACTIONS: 112, ALARMS: 96}
DATA_REFS = {ACTIONS: (32, 40), ALARM_ACTIONS: (32, 40), ALARMS: (40,), DESC: (16,)}
DESC_REFS = {ACTIONS: (48, 56, 64, 72), ALARM_ACTIONS: (48, 56, 64, 72), ALARMS: (24, 32)}


def tool():
    bin_dir = os.environ.get("HALCYRA_BIN_DIR")
    if not bin_dir:
        sys.exit("HALCYRA_BIN_DIR is not set")
    return os.path.join(bin_dir, "actiondb_log_actions")


def run(*args, timeout=120):
    done = subprocess.run([tool()] + [str(a) for a in args], capture_output=True, text=True, timeout=timeout)
    values = {}
    callbacks = []
    for line in done.stdout.splitlines():
        if line.startswith("callback "):
            callbacks.append(line[len("callback "):])
        elif "=" in line:
            name, value = line.split("=", 1)
            values[name] = value
    return done, values, callbacks


class Table:
    def __init__(self):
        self.pages = []  # (first key, last key, page number)
        self.live = {}  # key -> record bytes
        self.data_bodies = {}  # key -> body key (data table)


def read_database(path):
    """Reads every table page; returns {kind: Table} and a list of problems."""
    problems = []
    tables = {kind: Table() for kind in RECORD_SIZES}
    with open(path, "rb") as f:
        header = f.read(4096)
        assert header[:4] == b"MDB1", "not a database file"
        page_size, page_count = struct.unpack_from("<ii", header, 32)
        (page_area,) = struct.unpack_from("<q", header, 52)
        for number in range(page_count):
            f.seek(page_area + number * page_size)
            page = f.read(page_size)
            head = page[:4096]
            if head == bytes(4096):
                continue
            magic, size, crc = struct.unpack_from("<4sII", head, 0)
            if magic != b"TAB1" or size != 4096 or crc != zlib.crc32(head[12:4096]) ^ 0xFFFFFFFF:
                problems.append("page %d has an invalid header" % number)
                continue
            kind = head[12]
            if kind == 0:
                continue
            record_size, count = struct.unpack_from("<ii", head, 16)
            if kind not in RECORD_SIZES or record_size != RECORD_SIZES[kind]:
                problems.append("page %d: kind %d with record size %d" % (number, kind, record_size))
                continue
            table = tables[kind]
            keys = []
            for i in range(count):
                at = 4096 + i * record_size
                record = page[at:at + record_size]
                (key,) = struct.unpack_from("<q", record, 0)
                keys.append(key)
                deleted = i < 16000 and (head[96 + i // 8] >> (i % 8)) & 1
                if deleted:
                    continue
                table.live[key] = record
                if kind == DATA:
                    length, body = struct.unpack_from("<ii", record, 8)
                    if not 4096 + count * 24 <= body <= page_size - 8 - length:
                        problems.append("data %d: body offset %d out of the page" % (key, body))
                        continue
                    (table.data_bodies[key],) = struct.unpack_from("<q", page, body)
            if any(b <= a for a, b in zip(keys, keys[1:])):
                problems.append("page %d: keys do not ascend" % number)
            if keys:
                table.pages.append((keys[0], keys[-1], number))
    for kind, table in tables.items():
        table.pages.sort()
        for (_, last, a), (first, _, b) in zip(table.pages, table.pages[1:]):
            if first <= last:
                problems.append("table %d: pages %d and %d overlap" % (kind, a, b))
    return tables, problems


def reference_problems(tables):
    problems = []
    data = tables[DATA]
    for key, body_key in data.data_bodies.items():
        if body_key != key:
            problems.append("data %d: body starts with %d" % (key, body_key))
    for target, refs, count_at in ((DATA, DATA_REFS, 16), (DESC, DESC_REFS, 8)):
        counted = {}
        for kind, offsets in refs.items():
            for record in tables[kind].live.values():
                for at in offsets:
                    (key,) = struct.unpack_from("<q", record, at)
                    if key:
                        counted[key] = counted.get(key, 0) + 1
        for key, record in tables[target].live.items():
            (stored,) = struct.unpack_from("<i", record, count_at)
            if stored != counted.get(key, 0):
                problems.append("table %d key %d: count %d, references %d" % (target, key, stored,
                                                                            counted.get(key, 0)))
        missing = [k for k in counted if k not in tables[target].live]
        if missing:
            problems.append("table %d: %d references to missing records, e.g. %d" % (target, len(missing),
                                                                                   missing[0]))
    return problems


class LoggedTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "TaviDB.mdb")

    def tearDown(self):
        self.dir.cleanup()

    def test_ring_mode_keeps_the_newest_actions(self):
        done, values, callbacks = run("ring", self.path, 300000)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertGreater(int(values["action_ring_counter"]), 0)
        self.assertEqual(values["next_action_id"], "300001")
        self.assertEqual(values["reopened_next_action_id"], "300001")
        self.assertEqual(values["lost_records"], "0")
        self.assertFalse([c for c in callbacks if "full" in c or "not written" in c], callbacks)
        tables, problems = read_database(self.path)
        problems += reference_problems(tables)
        self.assertEqual(problems, [])
        actions = sorted(tables[ACTIONS].live)
        # The ring released the oldest actions only: the newest are all there.
        self.assertEqual(actions[-1], 300000)
        self.assertEqual(actions, list(range(actions[0], 300001)))
        self.assertGreater(actions[0], 1)
        self.assertTrue(tables[ALARMS].live)
        for record in tables[ALARMS].live.values():
            first, last, ack, quit_ = struct.unpack_from("<qqqq", record, 64)
            if first:
                self.assertEqual((last, ack, quit_), (first + 3, first + 2, first + 3))

    def test_without_ring_mode_logging_stops_when_full(self):
        done, values, callbacks = run("full", self.path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(values["refused"], "302")
        self.assertLess(int(values["free_pages"]), 3)
        self.assertEqual(len([c for c in callbacks if c == "SystemError Tavi database is full"]), 1, callbacks)
        warnings = [c for c in callbacks if c.startswith("SystemWarning Tavi database exploitation")]
        self.assertEqual([int(w.split()[-2]) for w in warnings], [70, 75, 80, 85, 90, 95])
        tables, problems = read_database(self.path)
        self.assertEqual(problems, [])
        # What was queued when the file filled up is counted, not silently lost.
        written = len(tables[ACTIONS].live)
        lost = int(values["lost_records"])
        if written + 1 < int(values["next_action_id"]):
            self.assertGreater(lost, 0)
            self.assertTrue([c for c in callbacks if "not written" in c], callbacks)
        self.assertEqual(sorted(tables[ACTIONS].live), list(range(1, written + 1)))

    def test_a_killed_writer_leaves_everything_older_than_its_margin(self):
        # (actions a second, seconds before the kill after which an action may be lost)
        for rate, margin in ((250, 2.0), (20000, 1.0)):
            with self.subTest(rate=rate):
                path = self.path + ".%d" % rate
                self.kill_writer_and_check(path, rate, margin)

    def kill_writer_and_check(self, path, rate, margin):
        child = subprocess.Popen([tool(), "endless", path, str(rate)], stdout=subprocess.PIPE, text=True)
        seen = []  # (time received, key)

        def read():
            for line in child.stdout:
                if line.startswith("logged "):
                    seen.append((time.monotonic(), int(line.split()[1])))

        reader = threading.Thread(target=read)
        reader.start()
        start = time.monotonic()
        deadline = start + 30
        # Reports for longer than the margin, however late the first came on a busy machine.
        while time.monotonic() < deadline and (not seen or seen[-1][0] - seen[0][0] < margin + 1.0):
            if child.poll() is not None:
                break
            time.sleep(0.05)
        killed_at = time.monotonic()
        child.send_signal(signal.SIGKILL)
        child.wait(timeout=30)
        reader.join(timeout=30)
        child.stdout.close()
        self.assertEqual(child.returncode, -signal.SIGKILL)
        older = [key for at, key in seen if at <= killed_at - margin]
        self.assertTrue(older, "the writer reported nothing in time")
        must_have = max(older)

        tables, problems = read_database(path)
        self.assertEqual([p for p in problems if "invalid header" in p], [])
        actions = tables[ACTIONS].live
        lowest = min(actions)
        missing = [k for k in range(lowest, must_have + 1) if k not in actions]
        self.assertEqual(missing, [])

        done, values, _ = run("open", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Keys handed out before the kill are never handed out again.
        self.assertGreater(int(values["new_action_key"]), max(key for _, key in seen))


if __name__ == "__main__":
    unittest.main()
