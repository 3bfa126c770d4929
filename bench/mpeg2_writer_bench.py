#!/usr/bin/env python3
"""Raw pictures per second through the MPEG-2 picture writer against
ffmpeg's own mpeg2video encoder on the same pictures, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/mpeg2_writer_bench.py [--count 250] [--scale 4]

writer   plxdbi-probe mpeg2-write with one raw step per picture (picture
         count 1, 704 x 576 at 50 Hz, the given quantiser scale), built-in DCT
         unless HALCYRA_LIB_DIR offers the media processor.
ffmpeg   ffmpeg -c:v mpeg2video -g 1 -threads 1 -qscale:v <scale> on the same
         I420 pictures (intra only, one thread).
Both times include reading the pictures and writing the stream; the
pictures come from ffmpeg's testsrc.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.abspath("build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
WIDTH, HEIGHT = 704, 576
PICTURE = WIDTH * HEIGHT * 3 // 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=250)
    parser.add_argument("--scale", type=int, default=4)
    args = parser.parse_args()
    if not shutil.which("ffmpeg"):
        sys.exit("ffmpeg is missing (Debian package ffmpeg)")
    with tempfile.TemporaryDirectory(prefix="mpeg2-bench-") as folder:
        source = os.path.join(folder, "all.yuv")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=%dx%d:rate=25" % (WIDTH, HEIGHT), "-frames:v", str(args.count),
                        "-pix_fmt", "yuv420p", "-f", "rawvideo", source], check=True)
        steps = []
        with open(source, "rb") as f:
            for i in range(args.count):
                path = os.path.join(folder, "p%04d.yuv" % i)
                with open(path, "wb") as out:
                    out.write(f.read(PICTURE))
                steps.append("raw:%s:1:%d" % (path, args.scale))

        start = time.perf_counter()
        done = subprocess.run([PROBE, "mpeg2-write", os.path.join(folder, "writer.m2v")] + steps + ["finish"],
                              capture_output=True, text=True, check=True)
        writer = time.perf_counter() - start

        start = time.perf_counter()
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                        "%dx%d" % (WIDTH, HEIGHT), "-i", source, "-c:v", "mpeg2video", "-g", "1", "-threads", "1",
                        "-qscale:v", str(args.scale), "-f", "mpeg2video", os.path.join(folder, "ffmpeg.m2v")],
                       check=True)
        ffmpeg = time.perf_counter() - start

        sizes = [os.path.getsize(os.path.join(folder, name)) for name in ("writer.m2v", "ffmpeg.m2v")]
        print("%d pictures %dx%d, scale %d" % (args.count, WIDTH, HEIGHT, args.scale))
        print("writer (%s)  %8.1f pictures/s  %10d bytes" % (done.stdout.split()[1], args.count / writer, sizes[0]))
        print("ffmpeg           %8.1f pictures/s  %10d bytes" % (args.count / ffmpeg, sizes[1]))


if __name__ == "__main__":
    main()
