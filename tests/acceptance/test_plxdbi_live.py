#!/usr/bin/env python3
"""Live stream data packets, H.264 frame descriptions and multicast reception,
through plxdbi-probe.

A data packet: the command id (0x66, uint32 group << 24 | command, uint16
check value), the 48-byte data header (uint32 size, uint32, uint64 media
channel id, uint32 at 16 and 20, pacing at 24, 28, 32, flags byte at 36 (bit 0:
a block follows), 3 bytes, uint32 at 40 and 44; a larger size is skipped),
then the media block: 8 bytes, kind, media type, uint16 header length, uint32
total length, 8 bytes of date and time, the block's own header and its data.

The described block of an H.264 access unit: kind 0, media type 9, header
length 80, total length unit + 80, the current date and time at 16; the video
frame header: time at 0, 0xFFFFFFFF at 12, width and height at 16 and 18,
peek marker at 32, frame type at 33 (0 I, 1 P, 2 B), distance to the last
intra frame at 48.

The multicast tests run in a network namespace of their own: ffmpeg sends
H.264 over RTP to 239.255.0.1 out of a veth card, whose loopback copy the
probe's receive job gets after joining the group there.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
FFMPEG = shutil.which("ffmpeg")
FFPROBE = shutil.which("ffprobe")
IN_NETNS = os.environ.get("HALCYRA_IN_NETNS") == "1"
B_SLICES = "H264 B-slices are not supported"
GROUP = "239.255.0.1"
# 239.255.0.1 as /proc/net/igmp lists it.
GROUP_HEX = "0100FFEF"

COMMAND_ID = bytes([0x66, 0xEE, 0x03, 0x00, 0x04, 0x00, 0x00])  # group 4, command 1006, check value unread


def data_header(size=48, flags=1, channel=0x0123456789ABCDEF):
    head = struct.pack("<IIQIIIIIB3xII", size, 4, channel, 16, 20, 24, 28, 32, flags, 40, 44)
    return head + b"\xab" * (size - 48)


def block_header(kind, media_type, header_length, total):
    return b"\x11" * 8 + struct.pack("<BBHI", kind, media_type, header_length, total) + b"\x22" * 8


class ProbeRun:
    """Runs plxdbi-probe in its own registry folder."""

    def __init__(self, case):
        self.folder = tempfile.mkdtemp(prefix="halcyra-live-")
        case.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"))

    def run(self, *args, check=True, timeout=120):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=self.env, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError("probe failed: %s" % done.stderr.decode(errors="replace"))
        return done


def fields(output):
    return dict(line.split("\t", 1) for line in output.decode().splitlines() if "\t" in line)


class LivePacket(unittest.TestCase):
    def setUp(self):
        self.probe = ProbeRun(self)

    def read(self, packet):
        return fields(self.probe.run("live-packet", packet.hex()).stdout)

    def error(self, packet):
        done = self.probe.run("live-packet", packet.hex(), check=False)
        self.assertEqual(done.returncode, 1)
        return done.stdout.decode().strip().split("\t")

    def test_a_longer_header_is_skipped_before_the_block(self):
        data = bytes(range(256)) * 3 + bytes(252)
        self.assertEqual(len(data), 1020)
        packet = COMMAND_ID + data_header(52) + block_header(0, 9, 80, 1100) + b"\x5c" * 56 + data
        got = self.read(packet)
        self.assertEqual(got["size"], "ffffffff")  # offset 0 of the record is not written
        self.assertEqual((got["value4"], got["mediaChannelId"], got["value16"], got["value20"], got["value40"],
                          got["value44"]), ("4", str(0x0123456789ABCDEF), "16", "20", "40", "44"))
        # The block header after the 4 extra header bytes; the data 80 bytes after it.
        self.assertEqual(got["block"], str(7 + 52))
        self.assertEqual(got["ownHeader"], str(7 + 52 + 24))
        self.assertEqual(got["data"], str(7 + 52 + 80))
        self.assertEqual(got["dataSize"], "1020")
        self.assertEqual(bytes.fromhex(got["dataHex"]), data)
        self.assertEqual(got["registered"], "1")

    def test_header_size_47_is_refused(self):
        packet = COMMAND_ID + struct.pack("<I", 47) + data_header()[4:] + block_header(0, 9, 24, 24)
        self.assertEqual(self.error(packet),
                         ["MRVLiveStream::MrvLiveStreamException", "1004", "7", "Server is streaming invalid Data Header"])

    def test_without_a_block_the_record_tail_is_zero_and_nothing_is_registered(self):
        got = self.read(COMMAND_ID + data_header(flags=2) + block_header(0, 9, 80, 1100))
        self.assertEqual(got["tail"], "00" * 32)
        self.assertEqual((got["block"], got["data"], got["ownHeader"], got["dataSize"]), ("-", "-", "-", "0"))
        self.assertEqual(got["registered"], "0")

    def test_a_block_running_past_the_packet(self):
        for name, packet in (
                ("total beyond the data", COMMAND_ID + data_header() + block_header(0, 9, 80, 1100) + bytes(1075)),
                ("block header cut", COMMAND_ID + data_header() + bytes(20)),
                ("data header cut", COMMAND_ID + data_header()[:30])):
            with self.subTest(name):
                self.assertEqual(self.error(packet), ["Zantor::BufferException", "0", "0", "invalid pointer request"])

    def test_a_packet_without_command_id(self):
        self.assertEqual(self.probe.run("live-packet", (b"\x65" + COMMAND_ID[1:] + data_header()).hex()).stdout,
                         b"nocommand\n")


def encode(folder, name, *options, size="320x240", frames=24):
    """An Annex-B H.264 file with access unit delimiters made by libx264."""
    path = os.path.join(folder, name)
    subprocess.run([FFMPEG, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%s:rate=25" % size,
                    "-frames:v", str(frames), "-pix_fmt", "yuv420p", "-c:v", "libx264", *options, "-f", "h264", path],
                   check=True, timeout=120)
    return path


def pict_types(path):
    """ffprobe's picture type per byte position of the packet."""
    out = subprocess.run([FFPROBE, "-v", "error", "-select_streams", "v", "-show_entries", "frame=pkt_pos,pict_type",
                          "-of", "csv=p=0", path], capture_output=True, check=True, timeout=60).stdout.decode()
    types = {}
    for line in out.splitlines():
        parts = line.strip().strip(",").split(",")
        if len(parts) == 2 and parts[0].isdigit():
            types[int(parts[0])] = parts[1]
    return types


class Unit:
    def __init__(self, line):
        parts = line.split("\t")
        self.index, self.offset, self.ok = int(parts[1]), int(parts[2]), parts[3] == "ok"
        if self.ok:
            self.frame_type, self.width, self.height, self.distance = map(int, parts[4:8])
            self.block = bytes.fromhex(parts[8])
            self.frame = bytes.fromhex(parts[9])
            self.time = struct.unpack_from("<Q", self.frame, 0)[0]


@unittest.skipUnless(FFMPEG and FFPROBE, "ffmpeg and ffprobe are needed")
class H264Describe(unittest.TestCase):
    def setUp(self):
        self.probe = ProbeRun(self)
        self.folder = self.probe.folder

    def describe(self, path, *options):
        done = self.probe.run("h264-describe", path, *options)
        units = [Unit(line) for line in done.stdout.decode().splitlines() if line.startswith("unit\t")]
        return units, done.stderr.decode()

    def test_frame_types_equal_ffprobes_picture_types(self):
        path = encode(self.folder, "b.h264", "-g", "12", "-bf", "2", "-x264-params", "aud=1:scenecut=0")
        units, errors = self.describe(path, "--time-start", "1000", "--time-step", "40")
        types = pict_types(path)
        self.assertEqual(len(units), 24)
        self.assertEqual(sorted(types), [unit.offset for unit in units])
        expected = {"I": 0, "P": 1, "B": 2}
        self.assertEqual([unit.frame_type for unit in units], [expected[types[unit.offset]] for unit in units])
        b_frames = sum(1 for unit in units if unit.frame_type == 2)
        self.assertGreater(b_frames, 0)
        self.assertEqual(errors.count(B_SLICES), b_frames)
        for unit in units:
            self.assertEqual(unit.block[8:12], bytes([0, 9, 80, 0]))
            self.assertEqual(struct.unpack_from("<I", unit.block, 12)[0],
                             (units[unit.index + 1].offset if unit.index + 1 < len(units) else os.path.getsize(path))
                             - unit.offset + 80)
            self.assertEqual(unit.frame[12:16], b"\xff\xff\xff\xff")
            self.assertEqual(unit.time, 1000 + 40 * unit.index)

    def test_a_1080_line_picture_coded_as_1088(self):
        path = encode(self.folder, "hd.h264", "-preset", "ultrafast", "-x264-params", "aud=1", size="1920x1080",
                      frames=2)
        # 68 macroblock rows (1088 lines), 4 crop units of two lines at the bottom.
        with open(path, "rb") as f:
            stream = f.read()
        start = stream.index(b"\x00\x00\x01\x67") + 3
        sps = stream[start:stream.index(b"\x00\x00\x01", start)]
        done = subprocess.run([os.path.join(BIN, "zantor-probe"), "sps", sps.hex()], capture_output=True, check=True,
                              timeout=60, env=self.probe.env)
        values = dict(line.split("=", 1) for line in done.stdout.decode().splitlines() if "=" in line)
        self.assertEqual((values["pic_height_in_map_units_minus1"], values["frame_mbs_only_flag"],
                          values["frame_crop_bottom_offset"]), ("67", "1", "4"))
        units, _ = self.describe(path)
        self.assertEqual((units[0].frame_type, units[0].width, units[0].height), (0, 1920, 1080))

    def test_distance_to_the_intra_frame(self):
        path = encode(self.folder, "p.h264", "-g", "25", "-bf", "0", "-x264-params", "aud=1:scenecut=0", frames=3)
        units, _ = self.describe(path, "--time-start", "1000", "--time-step", "40")
        self.assertEqual([(u.frame_type, u.distance) for u in units], [(0, 0), (1, 40), (1, 80)])
        # The last intra time must be above 0: from 0 on every distance is 0.
        units, _ = self.describe(path, "--time-start", "0", "--time-step", "40")
        self.assertEqual([(u.frame_type, u.distance, u.time) for u in units], [(0, 0, 0), (1, 0, 40), (1, 0, 80)])

    def test_units_that_cannot_be_described(self):
        path = encode(self.folder, "p.h264", "-g", "25", "-bf", "0", "-x264-params", "aud=1:scenecut=0", frames=2)
        with open(path, "rb") as f:
            stream = f.read()
        starts = [m.start() for m in re.finditer(b"\x00\x00\x01", stream)]
        nal_types = [stream[s + 3] & 0x1F for s in starts]
        sps = starts[nal_types.index(7)]
        after_sps = starts[nal_types.index(7) + 1]
        second_aud = starts[[i for i, t in enumerate(nal_types) if t == 9][1]]
        slice_of_p = starts[[i for i, t in enumerate(nal_types) if t == 1][0]]
        # The intra unit without its sequence parameter set, then the predicted
        # unit with its slice cut behind the NAL header byte.
        damaged = stream[:sps] + stream[after_sps:second_aud] + stream[second_aud:slice_of_p + 4]
        broken = os.path.join(self.folder, "broken.h264")
        with open(broken, "wb") as f:
            f.write(damaged)
        units, _ = self.describe(broken)
        self.assertEqual([unit.ok for unit in units], [False, False])

    def test_without_a_step_the_times_follow_the_counter(self):
        path = encode(self.folder, "p.h264", "-g", "25", "-bf", "0", "-x264-params", "aud=1:scenecut=0", frames=25)
        started = time.monotonic()
        units, _ = self.describe(path, "--time-start", "5000")
        elapsed_ms = (time.monotonic() - started) * 1000
        times = [unit.time for unit in units]
        self.assertEqual(times, sorted(times))
        # Milliseconds since the library was loaded, not the start given without a step.
        self.assertLess(times[-1], elapsed_ms + 1)
        # Distances count from the intra frame once its time is above 0.
        self.assertEqual([unit.distance for unit in units], [t - times[0] if times[0] > 0 else 0 for t in times])


class Sender:
    """ffmpeg sending H.264 over RTP to the group, a key frame every 10 pictures."""

    def __init__(self, folder):
        self.sdp = os.path.join(folder, "stream.sdp")
        self.process = subprocess.Popen(
            [FFMPEG, "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "240",
             "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-x264-params", "scenecut=0",
             "-f", "rtp", "-sdp_file", self.sdp, "rtp://%s:5004?ttl=1" % GROUP],
            stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.sdp) and os.path.getsize(self.sdp) > 0):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("ffmpeg wrote no SDP file")
            time.sleep(0.05)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class Reception:
    """The lines of one live-multicast run."""

    def __init__(self, output):
        self.taken = []
        self.inserted = []
        self.ended = None
        for line in output.splitlines():
            parts = line.split("\t")
            if parts[0] == "taken" and len(parts) == 6:
                self.taken.append(tuple(map(int, parts[1:])))  # index, kind, media type, frame type, time
            elif parts[0] == "frame":
                tag = int(parts[1], 16)
                values = list(map(int, parts[2:]))
                self.inserted.append({"tag": tag, "kind": values[0], "media_type": values[1], "frame_type": values[2],
                                      "peek": values[3], "time": values[5], "channel": values[6]})
            elif parts[0] == "ended":
                self.ended = dict(zip(parts[1::2], map(int, parts[2::2])))


@unittest.skipUnless(IN_NETNS, "needs a network namespace of its own")
@unittest.skipUnless(FFMPEG, "ffmpeg is needed")
class LiveMulticast(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for command in (["ip", "link", "add", "m0", "type", "veth", "peer", "name", "m1"],
                        ["ip", "addr", "add", "10.98.0.1/24", "dev", "m0"],
                        ["ip", "link", "set", "m0", "up", "multicast", "on"],
                        ["ip", "link", "set", "m1", "up", "multicast", "on"],
                        ["ip", "link", "set", "lo", "multicast", "on"],
                        ["ip", "route", "add", "239.0.0.0/8", "dev", "m0"]):
            subprocess.run(command, check=True, timeout=30)
        cls.folder = tempfile.mkdtemp(prefix="halcyra-multicast-")
        cls.sender = Sender(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.sender.close()
        subprocess.run(["ip", "link", "del", "m0"], timeout=30)
        shutil.rmtree(cls.folder, True)

    def setUp(self):
        self.probe = ProbeRun(self)

    def receive(self, *options):
        done = self.probe.run("live-multicast", self.sender.sdp, 77, "--seconds", 30, *options)
        reception = Reception(done.stdout.decode())
        self.assertIsNotNone(reception.ended, done.stdout.decode())
        return reception

    def test_frames_arrive_with_their_tags(self):
        got = self.receive("--cctv", "--start-after", 0, "--taken", 25)
        # The first picture the client hands on is a key frame with its parameter sets.
        self.assertEqual(got.taken[0][3], 0)
        self.assertEqual(len(got.inserted), 25)
        taken_types = {time_ms: frame_type for _, _, _, frame_type, time_ms in got.taken}
        for frame in got.inserted:
            self.assertEqual((frame["kind"], frame["media_type"], frame["channel"]), (0, 9, 77))
            self.assertEqual(frame["tag"], 9 << 16 | frame["frame_type"])
            self.assertEqual(frame["frame_type"], taken_types[frame["time"]])
        self.assertEqual([f["frame_type"] for f in got.inserted[:11]], [0] + [1] * 9 + [0])
        # Without the CCTV flag the client's media type is 8.
        plain = self.receive("--start-after", 0, "--taken", 3)
        self.assertEqual({(f["tag"] >> 16, f["media_type"]) for f in plain.inserted}, {(8, 8)})

    def test_the_latest_key_frame_before_the_start_goes_first(self):
        got = self.receive("--cctv", "--start-after", 15, "--taken", 18)
        before = [t for t in got.taken if t[0] < 15]
        key_frames = [t for t in before if t[3] == 0]
        self.assertGreaterEqual(len(key_frames), 2)
        after = [t for t in got.taken if t[0] >= 15]
        self.assertEqual(after[0][3], 1)
        # The kept key frame under its own tag (frame type 0), then the frames from the start on.
        self.assertEqual([(f["tag"], f["time"]) for f in got.inserted],
                         [(0x00090000, key_frames[-1][4])] + [(0x00090001, t[4]) for t in after])

    def test_a_peek_inserts_one_picture(self):
        # Asked just before a key frame: that frame alone.
        got = self.receive("--cctv", "--peek-after", 10, "--taken", 25)
        self.assertEqual(got.taken[10][3], 0)
        self.assertEqual([(f["tag"], f["time"], f["peek"]) for f in got.inserted],
                         [(0x00090000, got.taken[10][4], 0)])
        # Asked before a predicted frame: the kept key frame and that frame, then nothing.
        got = self.receive("--cctv", "--peek-after", 13, "--taken", 25)
        self.assertEqual([(f["tag"], f["time"]) for f in got.inserted],
                         [(0x00090000, got.taken[10][4]), (0x00090001, got.taken[13][4])])

    def test_only_changed_information_reopens_the_session(self):
        same = self.receive("--cctv", "--start-after", 0, "--update-after", 3, "--taken", 12)
        self.assertEqual(same.ended["opens"], 1)
        self.assertEqual(len(same.inserted), 12)
        changed = self.receive("--cctv", "--start-after", 0, "--change-after", 3, "--taken", 30)
        self.assertEqual(changed.ended["opens"], 2)
        # Reception goes on in the new session.
        self.assertGreater(len(changed.inserted), 12)

    def test_stopping_ends_the_job_and_leaves_the_group(self):
        process = subprocess.Popen([PROBE, "live-multicast", self.sender.sdp, "77", "--taken", "5", "--hold"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=self.probe.env, text=True)
        self.addCleanup(process.kill)
        joined = None
        for line in process.stdout:
            if line.startswith("taken") and joined is None:
                with open("/proc/net/igmp") as table:
                    joined = table.read()
            if line.startswith("ended"):
                break
        with open("/proc/net/igmp") as table:
            left = table.read()
        process.stdin.close()
        self.assertEqual(process.wait(timeout=30), 0)
        process.stdout.close()
        self.assertIn(GROUP_HEX, joined)
        self.assertNotIn(GROUP_HEX, left)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
