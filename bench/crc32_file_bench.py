#!/usr/bin/env python3
"""CRC-32 of a large file: zantor-probe crc32-file against zlib's crc32 over
the same file, read the same way, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/crc32_file_bench.py [--mib 64] [--rounds 3]

probe   zantor-probe crc32-file crc32 <file> (1 MiB reads).
zlib    a Python process that reads the file in 1 MiB blocks and chains
        zlib.crc32 over them.
Each tool's time is its best wall time over the rounds less its best time on
an empty file (process start), so both give the checksum's own time. The file
is read once first, so both read from the page cache. The values must agree:
the probe's is the complement of zlib's.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import zlib

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.abspath("build/bin"))
PROBE = os.path.join(BIN, "zantor-probe")
ZLIB_READER = """
import sys, zlib
crc = 0
with open(sys.argv[1], "rb", buffering=0) as f:
    while True:
        block = f.read(1 << 20)
        if not block:
            break
        crc = zlib.crc32(block, crc)
print("%08x" % crc)
"""


def best_time(command, rounds):
    best, output = None, None
    for _ in range(rounds):
        start = time.perf_counter()
        done = subprocess.run(command, capture_output=True, text=True, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        output = done.stdout.strip()
    return best, output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.path.exists(PROBE):
        sys.exit("no zantor-probe in %s (set HALCYRA_BIN_DIR)" % BIN)
    with tempfile.TemporaryDirectory(prefix="crc32-bench-") as folder:
        data = os.path.join(folder, "data")
        empty = os.path.join(folder, "empty")
        with open(data, "wb") as f:
            for _ in range(args.mib):
                f.write(os.urandom(1 << 20))
        open(empty, "wb").close()
        with open(data, "rb") as f:
            expected = zlib.crc32(f.read())
        tools = {
            "probe": lambda path: [PROBE, "crc32-file", "crc32", path],
            "zlib": lambda path: [sys.executable, "-c", ZLIB_READER, path],
        }
        times = {}
        for name, command in tools.items():
            full, value = best_time(command(data), args.rounds)
            start, _ = best_time(command(empty), args.rounds)
            if name == "probe" and int(value, 16) != expected ^ 0xFFFFFFFF:
                sys.exit("probe value %s, zlib's complement %08x" % (value, expected ^ 0xFFFFFFFF))
            if name == "zlib" and int(value, 16) != expected:
                sys.exit("zlib reader value %s, expected %08x" % (value, expected))
            times[name] = full - start
            print("%-6s %8.1f ms  %6.2f GB/s  (whole run %.1f ms, start %.1f ms)"
                  % (name, times[name] * 1e3, args.mib * (1 << 20) / times[name] / 1e9, full * 1e3, start * 1e3))
        print("probe / zlib speed: %.2f" % (times["zlib"] / times["probe"]))


if __name__ == "__main__":
    main()
