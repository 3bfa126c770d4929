#!/usr/bin/env python3
"""Fetches and locates of a local SQL session through plxdbi-probe sql-run.

    plxdbi-probe sql-run FOLDER TEXT STEP...

opens a session over the TSV tables of FOLDER and prints "open HANDLE" and the
error record, then per step "step TEXT" and for a move "result 0|1",
"position N", "found 0|1|-", "row CELLS..." or "norow", and
"error CLASS EXPECTED-TOKEN POSITION TEXT" (and "exception TEXT" when the
bookmark cannot be filled). Steps: fetch:MODE:COUNT, bookmark (prints
"bookmark HEX"), locate:MODE:COUNT:HEX ("@" is the last bookmark step's),
where:MODE:CONDITION, abort[:LEVEL], add:TABLE:CELLS, delete:TABLE:ROW.
A waiting fetch prints "sleep MS" for every pause and reads one line of
standard input before it goes on: empty, "add TABLE CELLS..." or
"abort LEVEL".

Bookmarks are checked against the byte layout: int32 table count, session
handle, time stamp and serial, int64 position, then per table an int64 record
id and an int32 table index, all little-endian.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

EVENTS = ("EventID:INT64:key\tChannelID:INT64\tKind:STRING\tLevel:INT32\n"
          "1\t1\tMotion\t3\n"
          "2\t2\tDoor\t7\n"
          "3\t1\tMotion\t5\n"
          "4\t3\tAlarm\t9\n"
          "5\t2\tDoor\t1\n"
          "6\t1\tMotion\t6\n")
CHANNELS = "ChannelID:INT64:key\tName:STRING\n1\tEntrance\n2\tYard\n3\tHall\n"
STATEMENT = "SELECT EventID, Kind FROM Events"
LIMIT_TEXT = "Too many bookmark tables. Implementation limit exceeded."


def parse_steps(lines):
    """The step blocks of a run: dicts of the printed items ("row" as a list of cells)."""
    steps = []
    for line in lines:
        key, _, value = line.partition("\t")
        if key == "step":
            steps.append({"step": value, "sleeps": []})
        elif not steps:
            continue
        elif key == "row":
            steps[-1]["row"] = value.split("\t")
        elif key == "norow":
            steps[-1]["row"] = None
        elif key == "error":
            steps[-1]["error"] = value.split("\t")
        elif key == "sleep":
            steps[-1]["sleeps"].append(int(value))
        else:
            steps[-1][key] = value
    return steps


def bookmark_fields(hex_text):
    data = bytes.fromhex(hex_text)
    count, handle, stamp, serial, position = struct.unpack_from("<iiiiq", data)
    entries = [struct.unpack_from("<qi", data, 24 + 12 * k) for k in range(count)]
    return {"count": count, "handle": handle, "position": position, "entries": entries, "size": len(data)}


class SqlRun(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-sql-run-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.write("Events.tsv", EVENTS)
        self.write("MediaChannels.tsv", CHANNELS)

    def write(self, name, text, folder=None):
        with open(os.path.join(folder or self.folder, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_steps(self, *steps, text=STATEMENT, folder=None):
        done = subprocess.run([PROBE, "sql-run", folder or self.folder, text, *steps], capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode("utf-8").splitlines()
        self.assertEqual(lines[0].split("\t")[0], "open")
        return parse_steps(lines)

    def assertMove(self, step, row, position, found="-", result="1", error="NoErr"):
        self.assertEqual(step.get("row"), row, step)
        self.assertEqual(int(step["position"]), position, step)
        self.assertEqual(step["found"], found, step)
        self.assertEqual(step["result"], result, step)
        self.assertEqual(step["error"][0], error, step)

    def test_fetch_modes(self):
        cases = [
            (["fetch:0:1"], ["1", "Motion"], 0),
            (["fetch:1:-1"], ["6", "Motion"], 0),
            (["fetch:0:1", "fetch:2:1"], ["2", "Door"], 0),
            (["fetch:0:3"], ["3", "Motion"], 0),
            (["fetch:1:-2", "fetch:2:-1"], ["4", "Alarm"], 0),
            # Count 0 hands out the current row and moves nothing.
            (["fetch:0:2", "fetch:2:0"], ["2", "Door"], 0),
            (["fetch:0:2", "fetch:2:0", "fetch:2:1"], ["3", "Motion"], 0),
            (["fetch:2:0"], None, -1),
            # Past the ends.
            (["fetch:1:-1", "fetch:2:1"], None, -2),
            (["fetch:0:7"], None, -2),
            (["fetch:1:1"], None, -2),
            (["fetch:0:1", "fetch:2:-1"], None, -1),
            (["fetch:0:-1"], None, -1),
            (["fetch:1:-7"], None, -1),
            (["fetch:0:-1", "fetch:2:0"], None, -1),
            (["fetch:1:1", "fetch:2:0"], None, -2),
        ]
        for steps, row, position in cases:
            with self.subTest(steps=steps):
                last = self.run_steps(*steps)[-1]
                self.assertMove(last, row, position)

    def test_fetch_fills_the_bookmark_of_the_row(self):
        steps = self.run_steps("fetch:0:3", "bookmark", "fetch:1:1", "bookmark")
        on_row = bookmark_fields(steps[1]["bookmark"])
        self.assertEqual(on_row, {"count": 1, "handle": 1, "position": 0, "entries": [(2, 0)], "size": 36})
        after = bookmark_fields(steps[3]["bookmark"])
        self.assertEqual((after["position"], after["entries"]), (-2, [(-2, 0)]))

    def waiting_fetch(self, text, answer):
        """Runs fetch:3:0 answering each pause with answer(pauses so far, sleep calls of this pause)."""
        pauses = []
        lines = []
        with subprocess.Popen([PROBE, "sql-run", self.folder, text, "fetch:3:0"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
            for raw in process.stdout:
                line = raw.decode("utf-8").rstrip("\n")
                lines.append(line)
                key, _, value = line.partition("\t")
                if key != "sleep":
                    continue
                ms = int(value)
                # Each pause is its remainder below 100 ms, then 100 ms steps.
                if ms != 100:
                    pauses.append(ms)
                else:
                    pauses[-1] += ms
                process.stdin.write((answer(pauses) + "\n").encode("utf-8"))
                process.stdin.flush()
            process.stdin.close()
            self.assertEqual(process.wait(timeout=60), 0)
        return pauses, parse_steps(lines)[-1]

    def test_waiting_fetch_pauses_until_a_row_is_added(self):
        expected = [10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 5120]

        def answer(pauses):
            # After the eleventh pause (its last 100 ms step) a row appears.
            if len(pauses) == len(expected) and pauses[-1] == expected[-1]:
                return "add\tEvents\t7\t2\tLate\t250"
            return ""

        pauses, step = self.waiting_fetch(STATEMENT + " WHERE Level > 100", answer)
        self.assertEqual(pauses, expected)
        self.assertMove(step, ["7", "Late"], 0)

    def test_waiting_fetch_ends_on_an_abort_during_a_pause(self):
        def answer(pauses):
            return "abort\t0" if pauses == [10, 20, 40, 80, 60] else ""

        pauses, step = self.waiting_fetch(STATEMENT + " WHERE Level > 100", answer)
        self.assertEqual(pauses, [10, 20, 40, 80, 60])
        self.assertMove(step, None, -1)

    def test_waiting_fetch_on_a_result_with_rows_returns_the_last_row_at_once(self):
        step = self.run_steps("fetch:3:0", text=STATEMENT + " WHERE Level < 6")[-1]
        self.assertEqual(step["sleeps"], [])
        self.assertMove(step, ["5", "Door"], 0)

    def test_bookmark_of_a_deleted_row(self):
        # Row 3 (record id 2) is bookmarked, then deleted.
        cases = [("locate:0:0:@", ["4", "Alarm"], 0, "1"),
                 ("locate:1:0:@", ["2", "Door"], 0, "1"),
                 ("locate:2:0:@", None, -2, "0")]
        for step, row, position, found in cases:
            with self.subTest(step=step):
                steps = self.run_steps("fetch:0:3", "bookmark", "delete:Events:2", step)
                self.assertMove(steps[-1], row, position, found)

    def test_nearest_row_modes_without_any_row_are_not_found(self):
        deletes = ["delete:Events:%d" % k for k in range(6)]
        for step in ("locate:0:0:@", "locate:1:0:@"):
            with self.subTest(step=step):
                steps = self.run_steps("fetch:0:3", "bookmark", *deletes, step)
                self.assertEqual(steps[-1]["found"], "0")
                self.assertEqual(steps[-1]["row"], None)
                self.assertIn(int(steps[-1]["position"]), (-1, -2))

    def test_bookmark_locates_of_a_present_row(self):
        cases = [("locate:0:0:@", ["3", "Motion"]), ("locate:1:0:@", ["3", "Motion"]),
                 ("locate:2:0:@", ["3", "Motion"]),
                 # Forward and backward moves: max(|count|, 1) rows away.
                 ("locate:3:0:@", ["4", "Alarm"]), ("locate:3:1:@", ["4", "Alarm"]),
                 ("locate:3:2:@", ["5", "Door"]), ("locate:3:-2:@", ["5", "Door"]),
                 ("locate:4:0:@", ["2", "Door"]), ("locate:4:2:@", ["1", "Motion"])]
        for step, row in cases:
            with self.subTest(step=step):
                steps = self.run_steps("fetch:0:3", "bookmark", "fetch:1:-1", step)
                self.assertMove(steps[-1], row, 0, "1")
        # Moving past the end is not found.
        steps = self.run_steps("fetch:0:3", "bookmark", "locate:3:4:@")
        self.assertMove(steps[-1], None, -2, "0")
        steps = self.run_steps("fetch:0:3", "bookmark", "locate:4:3:@")
        self.assertMove(steps[-1], None, -1, "0")

    def test_bookmark_taken_before_the_first_row(self):
        steps = self.run_steps("bookmark", "fetch:1:-1", "locate:0:0:@")
        self.assertEqual(bookmark_fields(steps[0]["bookmark"])["position"], -1)
        self.assertMove(steps[-1], ["1", "Motion"], 0, "1")
        steps = self.run_steps("fetch:0:7", "bookmark", "fetch:0:1", "locate:0:0:@")
        self.assertMove(steps[-1], ["6", "Motion"], 0, "1")

    def test_bookmark_of_another_statements_tables_is_refused(self):
        other = self.run_steps("fetch:0:1", "bookmark", text="SELECT Name FROM MediaChannels")[1]["bookmark"]
        self.assertEqual(bookmark_fields(other)["entries"], [(0, 1)])
        # Events is table 0 and MediaChannels 1 in name order.
        self.assertEqual(bookmark_fields(self.run_steps("bookmark")[0]["bookmark"])["entries"], [(-1, 0)])
        steps = self.run_steps("fetch:0:2", "locate:0:0:" + other)
        self.assertMove(steps[-1], None, 0, "0", result="0", error="InvalBookmark")
        self.assertIn("type=InvalBookmark", steps[-1]["error"][3])
        # A bookmark naming two tables does not fit a one-table statement either.
        two = self.run_steps("fetch:0:1", "bookmark", text="SELECT Name, Kind FROM MediaChannels, Events")[1]
        steps = self.run_steps("locate:2:0:" + two["bookmark"])
        self.assertMove(steps[-1], None, -1, "0", result="0", error="InvalBookmark")

    def test_locate_where(self):
        motion = 'Kind = "Motion"'
        cases = [
            # (position of S by fetches, mode, condition, row, found)
            ("fetch:0:1", 2, motion, ["3", "Motion"], "1"),   # from a satisfying row: the next one
            ("fetch:0:2", 2, motion, ["3", "Motion"], "1"),   # from another row: the first after it
            ("fetch:0:4", 2, motion, ["6", "Motion"], "1"),
            ("fetch:1:-1", 2, 'Kind = "Door"', ["5", "Door"], "1"),  # none after: the nearest before
            ("fetch:0:5", 2, 'Kind = "Door"', None, "0"),     # from the last satisfying row
            ("fetch:0:4", 3, motion, ["3", "Motion"], "1"),
            ("fetch:0:3", 3, motion, ["1", "Motion"], "1"),
            ("fetch:0:1", 3, 'Kind = "Door"', ["2", "Door"], "1"),  # none before: the nearest after
            ("fetch:0:4", 0, motion, ["1", "Motion"], "1"),
            ("fetch:0:4", 1, motion, ["6", "Motion"], "1"),
            ("fetch:0:1", 0, "with Events.Level >= 7", ["2", "Door"], "1"),
            ("fetch:0:1", 2, "STRIPORG WHERE Level = 9", ["4", "Alarm"], "1"),
        ]
        for fetch, mode, condition, row, found in cases:
            with self.subTest(fetch=fetch, mode=mode, condition=condition):
                steps = self.run_steps(fetch, "where:%d:%s" % (mode, condition), "fetch:2:0")
                self.assertMove(steps[-2], row, 0 if row else int(steps[-2]["position"]), found)
                if row:
                    # S itself now stands on the row.
                    self.assertMove(steps[-1], row, 0)

    def test_locate_where_without_a_satisfying_row(self):
        for mode in range(4):
            with self.subTest(mode=mode):
                steps = self.run_steps("fetch:0:2", "where:%d:Level > 100" % mode, "fetch:2:0")
                self.assertEqual(steps[-2]["row"], None)
                self.assertEqual(steps[-2]["found"], "0")
                self.assertEqual(steps[-2]["result"], "1")
                self.assertIn(int(steps[-2]["position"]), (-1, -2))
                # S has not moved.
                self.assertMove(steps[-1], ["2", "Door"], 0)

    def test_locate_where_errors(self):
        for condition, error in [("", "MissWhere"), ("   ", "MissWhere"), ("Kind =", "Syntax"),
                                 ("Nothing = 1", "InvalidField")]:
            with self.subTest(condition=condition):
                steps = self.run_steps("fetch:0:2", "where:2:" + condition, "fetch:2:0")
                self.assertMove(steps[-2], None, int(steps[-2]["position"]), "0", result="0", error=error)
                self.assertMove(steps[-1], ["2", "Door"], 0)

    def test_a_statement_over_seventeen_tables_moves_then_cannot_fill_its_bookmark(self):
        folder = tempfile.mkdtemp(prefix="halcyra-sql-run-")
        self.addCleanup(shutil.rmtree, folder, True)
        for k in range(17):
            self.write("T%02d.tsv" % k, "ID%d:INT64:key\n%d\n" % (k, k), folder)
        text = "SELECT ID0, ID16 FROM " + ", ".join("T%02d" % k for k in range(17))
        steps = self.run_steps("fetch:0:1", "fetch:2:0", text=text, folder=folder)
        for step in steps:
            self.assertMove(step, ["0", "16"], 0, result="0")
            self.assertEqual(step["exception"], LIMIT_TEXT)
        # Sixteen tables still have a bookmark of 216 bytes.
        text = "SELECT ID0 FROM " + ", ".join("T%02d" % k for k in range(16))
        steps = self.run_steps("fetch:0:1", "bookmark", text=text, folder=folder)
        self.assertEqual(bookmark_fields(steps[1]["bookmark"])["size"], 216)


if __name__ == "__main__":
    unittest.main()
