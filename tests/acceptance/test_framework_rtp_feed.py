"""zantor-probe rtp-feed against streams of Debian's ffmpeg: H.264 (RFC 6184),
H.265 (RFC 7798), JPEG (RFC 2435) and AAC (RFC 3640) packetised here, the
client's output decoded by ffmpeg again."""
import base64
import os
import shutil
import struct
import subprocess
import unittest

from probe_case import ProbeCase

MTU = 1400
FFMPEG = shutil.which("ffmpeg")
FFPROBE = shutil.which("ffprobe")


def run(*args):
    return subprocess.run(list(args), capture_output=True, check=True, timeout=120)


def nal_units(stream):
    """The NAL units of an Annex B stream."""
    units = []
    at = stream.find(b"\x00\x00\x01")
    while at >= 0:
        start = at + 3
        nxt = stream.find(b"\x00\x00\x01", start)
        end = len(stream) if nxt < 0 else nxt
        unit = stream[start:end]
        if nxt >= 0 and unit.endswith(b"\x00"):
            unit = unit[:-1]
        units.append(unit)
        at = nxt
    return units


def rtp(payload_type, sequence, timestamp, payload, marker=False):
    return struct.pack(">BBHII", 0x80, (0x80 if marker else 0) | payload_type, sequence & 0xFFFF,
                       timestamp & 0xFFFFFFFF, 0x12345678) + payload


class Packetizer:
    def __init__(self, payload_type=96):
        self.payload_type = payload_type
        self.packets = []

    def add(self, timestamp, payload, marker=False):
        self.packets.append(rtp(self.payload_type, len(self.packets) + 1000, timestamp, payload, marker))

    def write(self, path, skip_every=0):
        with open(path, "wb") as out:
            for number, packet in enumerate(self.packets, 1):
                if skip_every and number % skip_every == 0:
                    continue
                out.write(struct.pack(">H", len(packet)) + packet)


def fragment(packer, timestamp, head, kind, data, last):
    """FU packets of one unit: `head` (FU indicator or payload header), the FU header, a piece of data."""
    chunks = [data[i:i + MTU] for i in range(0, len(data), MTU)]
    for number, chunk in enumerate(chunks):
        end = number == len(chunks) - 1
        header = (0x80 if number == 0 else 0) | (0x40 if end else 0) | kind
        packer.add(timestamp, head + bytes([header]) + chunk, last and end)


def h264_packets(stream):
    """RFC 6184: STAP-A for SPS and PPS, single units, FU-A above the MTU; marker on an access unit's last packet."""
    packer = Packetizer()
    frame = 0
    held = []
    for unit in nal_units(stream):
        kind = unit[0] & 0x1F
        timestamp = frame * 3600
        if kind in (7, 8):
            held.append(unit)
            continue
        if held:
            packer.add(timestamp, b"\x18" + b"".join(struct.pack(">H", len(u)) + u for u in held))
            held = []
        if kind == 9:
            continue
        last = kind in (1, 5)
        if len(unit) <= MTU:
            packer.add(timestamp, unit, last)
        else:
            fragment(packer, timestamp, bytes([(unit[0] & 0xE0) | 28]), kind, unit[1:], last)
        if last:
            frame += 1
    return packer


def h265_packets(stream):
    """RFC 7798: single units, FU above the MTU; marker on a picture's last packet."""
    packer = Packetizer()
    frame = 0
    for unit in nal_units(stream):
        kind = (unit[0] >> 1) & 0x3F
        timestamp = frame * 3600
        if kind == 35:
            continue
        last = kind < 32
        if len(unit) <= MTU:
            packer.add(timestamp, unit, last)
        else:
            fragment(packer, timestamp, bytes([(unit[0] & 0x81) | (49 << 1), unit[1]]), kind, unit[2:], last)
        if last:
            frame += 1
    return packer


def sdp(video_lines, audio_lines=()):
    lines = ["v=0", "o=- 0 0 IN IP4 127.0.0.1", "s=feed", "t=0 0", *video_lines, *audio_lines]
    return "\r\n".join(lines) + "\r\n"


def picture_steps(output):
    return [int(line.split()[0]) for line in output.splitlines()
            if line.split()[0].isdigit() and int(line.split()[0]) in (13, 14, 40, 41, 51, 52, 53, 54, 15)]


@unittest.skipUnless(FFMPEG and FFPROBE, "Debian's ffmpeg is not installed")
class RtpFeedTest(ProbeCase):
    def path(self, name):
        return os.path.join(self.folder, name)

    def encode(self, codec, *options):
        target = self.path("source." + codec)
        run(FFMPEG, "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=25", "-pix_fmt",
            "yuv420p", *options, target)
        with open(target, "rb") as source:
            return source.read()

    def feed(self, description, packer, *options, skip_every=0):
        out = self.path("out")
        os.makedirs(out, exist_ok=True)
        with open(self.path("stream.sdp"), "w") as file:
            file.write(description)
        packer.write(self.path("packets.bin"), skip_every)
        stdout, _ = self.run_probe("rtp-feed", self.path("stream.sdp"), self.path("packets.bin"), out, *options)
        return stdout, out

    def frame_count(self, path):
        done = run(FFPROBE, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=nb_read_frames", "-of", "csv=p=0", path)
        return int(done.stdout.decode().strip())

    def test_h264_stream_decodes_and_losses_mark_pictures_until_the_next_idr(self):
        stream = self.encode("h264", "-c:v", "libx264", "-g", "25", "-bf", "0", "-x264-params", "slices=1",
                             "-f", "h264")
        units = nal_units(stream)
        sps = next(u for u in units if u[0] & 0x1F == 7)
        pps = next(u for u in units if u[0] & 0x1F == 8)
        description = sdp(["m=video 0 RTP/AVP 96", "a=rtpmap:96 H264/90000",
                           "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=%s,%s" %
                           (base64.b64encode(sps).decode(), base64.b64encode(pps).decode())])
        packer = h264_packets(stream)
        self.assertTrue(any(p[12] & 0x1F == 28 for p in packer.packets))
        _, out = self.feed(description, packer)
        video = os.path.join(out, "video.h264")
        check = run(FFMPEG, "-v", "error", "-i", video, "-f", "null", "-")
        self.assertEqual(check.stdout + check.stderr, b"")
        self.assertEqual(self.frame_count(video), 50)

        stdout, _ = self.feed(description, packer, "--discard-damaged", skip_every=40)
        steps = picture_steps(stdout)
        self.assertTrue(any(step in (40, 41) for step in steps), stdout)
        damaged = False
        for step in steps:
            if step in (40, 41):
                damaged = True
            elif step == 13:
                damaged = False
            else:
                self.assertFalse(damaged, "a clean P picture before the next IDR: %s" % steps)

    def test_h265_stream_decodes(self):
        stream = self.encode("h265", "-c:v", "libx265", "-x265-params",
                             "keyint=25:min-keyint=25:open-gop=0:bframes=0:log-level=error", "-f", "hevc")
        packer = h265_packets(stream)
        self.assertTrue(any((p[12] >> 1) & 0x3F == 49 for p in packer.packets))
        _, out = self.feed(sdp(["m=video 0 RTP/AVP 96", "a=rtpmap:96 H265/90000"]), packer)
        video = os.path.join(out, "video.h265")
        check = run(FFMPEG, "-v", "error", "-i", video, "-f", "null", "-")
        self.assertEqual(check.stdout + check.stderr, b"")
        self.assertEqual(self.frame_count(video), 50)

    def test_h265_open_gop_of_x265s_defaults_arrives_undamaged(self):
        # x265's own GOP: CRA key pictures (21) with RASL pictures (8, 9) after them, non-reference
        # TRAIL_N pictures (0), and the encoder's SEI (39) of more than a packet in front.
        stream = self.encode("h265", "-c:v", "libx265", "-x265-params", "keyint=25:log-level=error", "-f", "hevc")
        types = {(unit[0] >> 1) & 0x3F for unit in nal_units(stream)}
        self.assertTrue({0, 8, 21, 39} <= types, types)
        packer = h265_packets(stream)
        fragmented = {p[14] & 0x3F for p in packer.packets if (p[12] >> 1) & 0x3F == 49 and p[14] & 0x80}
        self.assertTrue({21, 39} <= fragmented, fragmented)
        stdout, out = self.feed(sdp(["m=video 0 RTP/AVP 96", "a=rtpmap:96 H265/90000"]), packer, "--discard-damaged")
        steps = picture_steps(stdout)
        self.assertEqual(len(steps), 50)
        self.assertEqual(set(steps), {51, 52}, steps)  # 53 and 54 are damaged pictures
        self.assertEqual(steps.count(51), 2)
        video = os.path.join(out, "video.h265")
        check = run(FFMPEG, "-v", "error", "-i", video, "-f", "null", "-")
        self.assertEqual(check.stdout + check.stderr, b"")
        self.assertEqual(self.frame_count(video), 50)

    def test_jpeg_with_in_band_tables_decodes(self):
        target = self.path("source.jpg")
        run(FFMPEG, "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1", "-pix_fmt",
            "yuvj420p", "-huffman", "default", target)
        with open(target, "rb") as source:
            jpeg = source.read()
        tables = b""
        at = 2
        while True:
            marker, length = struct.unpack(">HH", jpeg[at:at + 4])
            if marker == 0xFFDB:
                segment = jpeg[at + 4:at + 2 + length]
                while segment:
                    tables += segment[1:65]
                    segment = segment[65:]
            if marker == 0xFFDA:
                scan = jpeg[at + 2 + length:]
                break
            at += 2 + length
        # One table serves all components when the chrominance table equals the luminance one.
        self.assertIn(len(tables), (64, 128))
        packer = Packetizer(26)
        chunks = [scan[i:i + MTU] for i in range(0, len(scan), MTU)]
        offset = 0
        for number, chunk in enumerate(chunks):
            main = struct.pack(">B3sBBBB", 0, offset.to_bytes(3, "big"), 1, 255, 40, 30)
            quant = struct.pack(">BBH", 0, 0, len(tables)) + tables if number == 0 else b""
            packer.add(9000, main + quant + chunk, number == len(chunks) - 1)
            offset += len(chunk)
        _, out = self.feed(sdp(["m=video 0 RTP/AVP 26"]), packer)
        done = run(FFPROBE, "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                   os.path.join(out, "video.jpeg"))
        self.assertEqual(done.stdout.decode().strip(), "320,240")
        check = run(FFMPEG, "-v", "error", "-i", os.path.join(out, "video.jpeg"), "-f", "null", "-")
        self.assertEqual(check.stderr, b"")

    def test_aac_units_come_out_as_adts(self):
        target = self.path("source.aac")
        run(FFMPEG, "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac",
            "1", "-c:a", "aac", "-f", "adts", target)
        with open(target, "rb") as source:
            adts = source.read()
        packer = Packetizer(97)
        at = 0
        frames = 0
        while at + 7 <= len(adts):
            size = ((adts[at + 3] & 3) << 11) | (adts[at + 4] << 3) | (adts[at + 5] >> 5)
            header = 7 if adts[at + 1] & 1 else 9
            unit = adts[at + header:at + size]
            packer.add(frames * 1024, struct.pack(">HH", 16, len(unit) << 3) + unit)
            frames += 1
            at += size
        description = sdp(["m=video 0 RTP/AVP 96", "a=rtpmap:96 H264/90000"],
                          ["m=audio 0 RTP/AVP 97", "a=rtpmap:97 mpeg4-generic/44100/1",
                           "a=fmtp:97 streamtype=5;mode=AAC-hbr;config=1208;sizelength=13;indexlength=3;"
                           "indexdeltalength=3"])
        stdout, out = self.feed(description, packer)
        self.assertEqual(sum(1 for line in stdout.splitlines() if line.startswith("63 ")), frames)
        done = run(FFPROBE, "-v", "error", "-show_entries", "stream=sample_rate,channels", "-of", "csv=p=0",
                   os.path.join(out, "audio.bin"))
        self.assertEqual(done.stdout.decode().strip(), "44100,1")


if __name__ == "__main__":
    unittest.main()
