#!/usr/bin/env python3
"""Queries over a backup file's Samples table through the engine against
Python's sqlite3 over the same rows, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/backup_tables_bench.py [--samples 1000000] [--repeat 5] [--file PATH]

--file keeps the written file at PATH and reuses it on the next run with the
same --samples (writing a million samples takes a minute or two).

The file: the samples of 20 channels over 24 hours in time order (every
slot mixes all channels over about 80 s), written by the format's peer
tests/acceptance/plx_backup_peer.py with each slot's index record.
engine   plxdbi-probe backup-sql --count-only: the time of the query alone
         ("query-ms", after the file was opened; rows counted, not printed),
         and the open of the file ("open-ms": the cluster walk and the tables).
sqlite3  an in-memory table (SampleID, ChannelID, Time in UTC ticks) with an
         index on (ChannelID, Time), every row fetched.
Queries: channel 7 in one hour (from 12:00 UTC), WITH conditions on the
engine's side and WHERE on sqlite3's; the full scan of every sample. The two
sides run in turn, --repeat times; the medians, the best times and the ratio
of the medians are given.
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
import plx_backup_peer as peer  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.abspath("build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
CHANNELS = 20
DAY_MS = 24 * 3600 * 1000
HOUR_MS = 3600 * 1000
START_MS = 13_300_000_000_000 // DAY_MS * DAY_MS  # a midnight, UTC, in milliseconds since 1601
SLOTS_PER_CLUSTER = 32


def samples(count):
    for i in range(count):
        yield i + 1, 1 + i % CHANNELS, START_MS + i * DAY_MS // count


def build(count):
    clusters, slots, area = [], [], None
    for sid, channel, ms in samples(count):
        if area is None or not area.fits():
            if area is not None:
                slots.append({"kind": peer.SAMPLES, "area": area, "index_record": True})
                if len(slots) == SLOTS_PER_CLUSTER:
                    clusters.append({"slots": slots})
                    slots = []
            area = peer.SlotArea(72)
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=ms, Time=(ms, 0)))
    slots.append({"kind": peer.SAMPLES, "area": area, "index_record": True})
    clusters.append({"slots": slots})
    return peer.build_file([clusters])


def engine_once(path, statement):
    done = subprocess.run([PROBE, "backup-sql", path, statement, "--count-only"], capture_output=True, check=True)
    meta = {}
    for line in done.stdout.decode().splitlines():
        words = line.split()
        if line.startswith("# end"):
            meta["rows"] = int(words[2])
        elif line.startswith("# time"):
            meta["open"], meta["query"] = float(words[3]), float(words[5])
        elif line.startswith("# table Samples"):
            meta["loads"], meta["slots"] = int(words[6]), int(words[4])
    return meta


def lite_once(db, statement, arguments):
    started = time.perf_counter()
    rows = db.execute(statement, arguments).fetchall()
    return (time.perf_counter() - started) * 1000, len(rows)


def compare(path, db, ours, theirs, arguments, repeat):
    """Both sides in turn, `repeat` times: the engine's runs and sqlite3's
    times, each sorted."""
    engine_runs, lite_times, lite_rows = [], [], 0
    for _ in range(repeat):
        engine_runs.append(engine_once(path, ours))
        elapsed, lite_rows = lite_once(db, theirs, arguments)
        lite_times.append(elapsed)
    engine_runs.sort(key=lambda run: run["query"])
    lite_times.sort()
    return engine_runs, lite_times, lite_rows


def figures(engine_runs, lite_times):
    """Median and best of both sides and the ratio of the medians."""
    middle = len(engine_runs) // 2
    ours, theirs = engine_runs[middle]["query"], lite_times[middle]
    return ("engine median %.2f ms (best %.2f), sqlite3 median %.2f ms (best %.2f), ratio %.2f"
            % (ours, engine_runs[0]["query"], theirs, lite_times[0], ours / theirs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--file", help="where the file is kept (and reused when it holds --samples samples)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="backup-bench-") as folder:
        started = time.perf_counter()
        path = args.file or os.path.join(folder, "samples.bak")
        stamp = path + ".samples"
        reuse = args.file and os.path.exists(path) and os.path.exists(stamp) and \
            open(stamp).read().strip() == str(args.samples)
        if not reuse:
            with open(path, "wb") as out:
                out.write(build(args.samples))
            with open(stamp, "w") as out:
                out.write("%d\n" % args.samples)
        print("file: %d samples, %d bytes, %s in %.0f s" % (args.samples, os.path.getsize(path),
                                                           "reused" if reuse else "built",
                                                           time.perf_counter() - started))
        db = sqlite3.connect(":memory:")
        db.execute("create table Samples (SampleID integer, ChannelID integer, Time integer)")
        db.executemany("insert into Samples values (?, ?, ?)",
                       ((sid, channel, ms * 10000) for sid, channel, ms in samples(args.samples)))
        db.execute("create index ByChannelTime on Samples (ChannelID, Time)")
        db.commit()

        low, high = (START_MS + 12 * HOUR_MS) * 10000, (START_MS + 13 * HOUR_MS) * 10000
        window = ("select SampleID from Samples with Samples.ChannelID = 7 and UTC(Samples.Time) >= \"$%X\" and "
                  "UTC(Samples.Time) < \"$%X\"" % (low, high))
        runs, times, rows = compare(path, db, window,
                                    "select SampleID from Samples where ChannelID = 7 and Time >= ? and Time < ?",
                                    (low, high), args.repeat)
        print("one hour of channel 7: %s; %d rows (sqlite3 %d), %d of %d slots read, open %.1f ms"
              % (figures(runs, times), runs[0]["rows"], rows, runs[0]["loads"], runs[0]["slots"], runs[0]["open"]))
        runs, times, rows = compare(path, db, "select SampleID from Samples", "select SampleID from Samples", (),
                                    args.repeat)
        print("full scan: %s; %d rows (sqlite3 %d), %d slots read"
              % (figures(runs, times), runs[0]["rows"], rows, runs[0]["loads"]))


if __name__ == "__main__":
    main()
