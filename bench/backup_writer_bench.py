#!/usr/bin/env python3
"""The backup writer's rate: plxdbi-probe backup-write of a backup file's
samples through a local server into a new file, against cp of the same
source file on the same disk, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/backup_writer_bench.py [--samples 20000] [--size 102400] [--folder DIR]

The source: --samples samples of 4 channels with blobs of --size bytes
(default 20 000 x 100 KiB, about 2 GB), 100 to a cluster, written cluster by
cluster with the format's peer tests/acceptance/plx_backup_peer.py. Then
cp of the source, the writer without a cipher, with AES and with Salsa20;
each output is deleted before the next run and every file at the end. The
figures are MB/s (10^6 bytes) of the source's size over the wall time of
the process, and over that time plus an fsync of the output after it.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
import plx_backup_peer as peer  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.abspath("build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
CHANNELS = 4
PER_CLUSTER = 100
T0 = 13_300_000_000_000
FILE_ID = bytes(range(16))
SOURCES = (b"\x11" * 16, b"\x22" * 16)


def cluster_length(count, size):
    run = peer.round_up(count * peer.round_up(size, 16))
    return run, run + 2 * peer.PAGE + peer.SLOT_SIZE


def write_source(path, count, size):
    """The file, one cluster of one Samples slot at a time; returns its length."""
    patterns = [bytes((c * 37 + i) & 0xFF for i in range(size)) for c in range(CHANNELS)]
    groups = [range(first, min(first + PER_CLUSTER, count + 1)) for first in range(1, count + 1, PER_CLUSTER)]
    with open(path, "wb") as out:
        position = peer.PAGE
        first_cluster = 0
        out.write(bytes(peer.PAGE))
        for sequence, ids in enumerate(groups):
            run, length = cluster_length(len(ids), size)
            own = position + run
            first_cluster = first_cluster or own
            following = 0
            if sequence + 1 < len(groups):
                following = position + length + cluster_length(len(groups[sequence + 1]), size)[0]
            area = peer.SlotArea(72)
            units = 0
            for sid in ids:
                area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=1 + sid % CHANNELS,
                                          TimeStamp=sid, Time=(T0 + sid * 40, 0), MediaClass=2,
                                          SampleDataLength=size, SampleDataUnit=units))
                units += peer.round_up(size, 16) // 16
                blob = sid.to_bytes(8, "little") + patterns[sid % CHANNELS][8:]
                out.write(blob + bytes(peer.round_up(size, 16) - size))
            out.write(bytes(run - units * 16))
            values = {"magic": peer.CLUSTER_GUID, "size": peer.PAGE, "file_id": FILE_ID, "source1": SOURCES[0],
                      "source2": SOURCES[1], "own": own, "next": following, "data_start": own + 2 * peer.PAGE,
                      "run_base": position, "slot_size": peer.SLOT_SIZE, "slot_count": 1, "sequence": sequence}
            out.write(peer.build_header(peer.CLUSTER_HEADER, values))
            slot = peer.build_header(peer.SLOT_HEADER, {
                "magic": peer.SLOT_GUID, "size": peer.PAGE, "source1": SOURCES[0], "source2": SOURCES[1],
                "file_id": FILE_ID, "slot_size": peer.SLOT_SIZE, "index": 0, "type": peer.SAMPLES,
                "record_size": 72, "records": area.count, "used": area.used}, seal=False)
            index = peer.slot_index(peer.SAMPLES, area)
            slot[96:96 + len(index)] = index
            slot[16:20] = peer.header_crc(peer.SLOT_HEADER, slot).to_bytes(4, "little")
            out.write(slot)
            out.write(area.data)
            position += length
        out.seek(0)
        out.write(peer.file_header(True, file_id=FILE_ID, first_cluster=first_cluster))
    return position


def timed(args):
    started = time.perf_counter()
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit("%s failed: %s %s" % (args[:2], done.stdout[-500:], done.stderr[-500:]))
    return elapsed, done.stdout.decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=20_000)
    parser.add_argument("--size", type=int, default=100 * 1024)
    parser.add_argument("--folder", default=None, help="where the files go (default: a temporary folder)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="backup-writer-bench-", dir=args.folder) as folder:
        source, target = os.path.join(folder, "source.bak"), os.path.join(folder, "out.bak")
        started = time.perf_counter()
        length = write_source(source, args.samples, args.size)
        print("source: %d samples of %d bytes on %d channels, %d bytes, written in %.0f s"
              % (args.samples, args.size, CHANNELS, length, time.perf_counter() - started))
        megabytes = length / 1e6
        key = bytes(range(1, 33)).hex()
        runs = [("cp", ["cp", source, target]),
                ("writer", [PROBE, "backup-write", target, source]),
                ("writer AES", [PROBE, "backup-write", target, source, "--cipher", "2", "--key", key]),
                ("writer Salsa20", [PROBE, "backup-write", target, source, "--cipher", "3", "--key", key])]
        for name, command in runs:
            elapsed, output = timed(command)
            started = time.perf_counter()
            with open(target, "rb") as written_file:
                os.fsync(written_file.fileno())
            flushed = elapsed + time.perf_counter() - started
            written = os.path.getsize(target)
            result = next((line for line in output.splitlines() if line.startswith("result ")), "")
            print("%-15s %7.1f MB/s (%6.2f s), with the output's fsync %7.1f MB/s (%6.2f s); output %d bytes %s"
                  % (name, megabytes / elapsed, elapsed, megabytes / flushed, flushed, written, result))
            os.remove(target)


if __name__ == "__main__":
    main()
