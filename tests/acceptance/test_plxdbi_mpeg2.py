#!/usr/bin/env python3
"""The MPEG-2 picture writer through plxdbi-probe's mpeg2-write, checked
against the bytes of ISO/IEC 13818-2 headers and read back by Debian's ffprobe
and ffmpeg (pictures from ffmpeg's testsrc, 704 x 576 and 704 x 480 I420).

Stream layout used here: start codes 00 00 01 xx; xx 00 picture, 01..AF slice,
B2 user data, B3 sequence header, B5 extension, B7 sequence end, B8 GOP.
"""

import hashlib
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
STANDIN_DIR = os.path.join(BIN, "..", "outside", "PlxMediaProcessor")
GENERATOR = os.path.join(SOURCE, "platform/dbi/media/gen_mpeg2_tables.py")
TABLE = os.path.join(SOURCE, "platform/dbi/media/mpeg2_tables.tsv")
SIGNATURE_KEY = r"HKLM\SOFTWARE\Quandrel\Plx\DBI\Mpeg2Signature"


def ensure_ffmpeg():
    if shutil.which("ffmpeg") and shutil.which("ffprobe"):
        return
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "ffmpeg"], check=True,
                   stdout=subprocess.DEVNULL)


def start_codes(data):
    """[(offset, code)] of every 00 00 01 xx."""
    return [(m.start(), data[m.start() + 3]) for m in re.finditer(b"\x00\x00\x01", data) if m.start() + 3 < len(data)]


def pictures(data):
    """The pictures as (offset, end, bytes): from a picture start code to the
    next picture, sequence header, GOP or sequence end code."""
    codes = start_codes(data)
    result = []
    for i, (offset, code) in enumerate(codes):
        if code != 0x00:
            continue
        end = len(data)
        for later, later_code in codes[i + 1:]:
            if later_code in (0x00, 0xB3, 0xB7, 0xB8):
                end = later
                break
        result.append((offset, end, data[offset:end]))
    return result


def picture_type(picture):
    return (picture[5] >> 3) & 7


def picture_structure(picture):
    """picture_structure of the coding extension that follows the header."""
    ext = picture.index(b"\x00\x00\x01\xb5")
    return picture[ext + 6] & 3


def slice_codes(picture):
    return [code for _, code in start_codes(picture) if 0x01 <= code <= 0xAF]


def user_data(picture):
    """The bytes of each user data block of a picture."""
    codes = start_codes(picture)
    blocks = []
    for i, (offset, code) in enumerate(codes):
        if code == 0xB2:
            end = codes[i + 1][0] if i + 1 < len(codes) else len(picture)
            blocks.append(picture[offset + 4:end])
    return blocks


def psnr(a, b):
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return float("inf") if error == 0 else 10 * math.log10(255 * 255 / error)


class Mpeg2Writer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_ffmpeg()
        cls.dir = tempfile.mkdtemp(prefix="mpeg2-")
        cls.registry = os.path.join(cls.dir, "registry")
        os.makedirs(cls.registry)
        cls.env = dict(os.environ, HALCYRA_REGISTRY=cls.registry)
        cls.env.pop("HALCYRA_LIB_DIR", None)
        cls.planes = {}
        for lines in (576, 480, 288):
            path = os.path.join(cls.dir, "p%d.yuv" % lines)
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=704x%d:rate=25" % lines, "-frames:v", "1", "-pix_fmt", "yuv420p",
                            "-f", "rawvideo", path], check=True)
            cls.planes[lines] = path

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def write(self, *steps, env=None, name="out.m2v"):
        out = os.path.join(self.dir, name)
        done = subprocess.run([PROBE, "mpeg2-write", out] + list(steps), capture_output=True, text=True,
                              env=env or self.env, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(out, "rb") as f:
            return f.read(), done.stdout

    def raw(self, lines, count, scale, *options):
        return ":".join(["raw", self.planes[lines], str(count), str(scale)] + list(options))

    def decode(self, data, width=704, height=576):
        """The decoded luma planes, one bytes object per frame."""
        path = os.path.join(self.dir, "decode.m2v")
        with open(path, "wb") as f:
            f.write(data)
        # One output frame per decoded picture, in the stream's own sample range.
        done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                               "-pix_fmt", "yuv420p", "-"], capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        size = width * height * 3 // 2
        self.assertEqual(len(done.stdout) % size, 0)
        return [done.stdout[i:i + width * height] for i in range(0, len(done.stdout), size)]

    def probe_stream(self, data):
        path = os.path.join(self.dir, "probe.m2v")
        with open(path, "wb") as f:
            f.write(data)
        done = subprocess.run(["ffprobe", "-v", "error", "-show_streams", path], capture_output=True, text=True,
                              check=True, timeout=60)
        return dict(line.split("=", 1) for line in done.stdout.splitlines() if "=" in line)

    def source_luma(self, lines):
        with open(self.planes[lines], "rb") as f:
            return f.read(704 * lines)

    # Exact bytes of the headers.

    def test_raw_picture_headers_are_the_exact_bytes(self):
        data, out = self.write(self.raw(576, 1, 4), "finish")
        self.assertEqual(out, "dct built-in\n")
        head = bytes.fromhex("000001B32C02402302712380000001B5148200010000000001B52305050 50B021200".replace(" ", ""))
        head += b"\x00\x00\x01\xb2QUANDREL" + b"\x00\x00\x01\xb2\x80" + b"0" * 256
        head += bytes.fromhex("000001B800080040")
        head += bytes.fromhex("00000100000FFFF8000001B58FFFF3D900000001B2000001B2")
        self.assertEqual(data[:len(head)], head)
        self.assertEqual(data[len(head):len(head) + 4], b"\x00\x00\x01\x01")
        self.assertEqual(slice_codes(data), list(range(1, 37)))
        self.assertTrue(data.endswith(b"\x00\x00\x01\xb7\x00\x00"))
        self.assertEqual(len(pictures(data)), 1)

        data, _ = self.write(self.raw(480, 1, 4, "60hz"))
        self.assertTrue(data.startswith(bytes.fromhex("000001B32C01E025027123 80".replace(" ", ""))))
        display = data.index(b"\x00\x00\x01\xb5\x25")
        self.assertEqual(data[display + 8:display + 12], bytes.fromhex("0B020F00"))
        self.assertEqual(slice_codes(data), list(range(1, 31)))

    def test_stream_and_picture_texts_go_to_user_data(self):
        data, _ = self.write(self.raw(576, 2, 4, "text=cam 7", "stream=export one"))
        self.assertIn(b"\x00\x00\x01\xb2export one\x00\x00\x01\xb8", data)
        for _, _, picture in pictures(data):
            self.assertEqual(user_data(picture), [b"", b"cam 7"])

    def test_quantiser_outside_the_range_is_clamped(self):
        for scale, code in ((0, 1), (200, 31), (9, 8), (27, 17)):
            data, _ = self.write(self.raw(576, 1, scale))
            first_slice = data.index(b"\x00\x00\x01\x01")
            self.assertEqual(data[first_slice + 4] >> 3, code, scale)

    def test_quantiser_divides_by_the_scale_of_the_code(self):
        # Scale 9 is coded as 8 and 27 as 28: the decoder multiplies by 8 and
        # 28, so the coefficients must be divided by them, not by 9 and 27.
        for requested, coded in ((9, 8), (27, 28), (101, 104)):
            self.assertEqual(self.write(self.raw(576, 1, requested))[0], self.write(self.raw(576, 1, coded))[0])

    # What decoders see.

    def test_ffprobe_reads_main_profile_at_main_level(self):
        for lines, options, rate in ((576, [], "25/1"), (480, ["60hz"], "30/1")):
            data, _ = self.write(self.raw(lines, 1, 4, *options), "finish")
            info = self.probe_stream(data)
            self.assertEqual((info["codec_name"], info["profile"], info["level"]), ("mpeg2video", "Main", "8"))
            self.assertEqual((info["width"], info["height"], info["r_frame_rate"]), ("704", str(lines), rate))
            self.assertEqual(len(self.decode(data, height=lines)), 1)

    def test_count_sixteen_gives_two_gops_with_the_same_slices(self):
        data, _ = self.write(self.raw(576, 16, 4), self.raw(576, 3, 4), "finish")
        frames = self.decode(data)
        self.assertEqual(len(frames), 19)
        gops = [offset for offset, code in start_codes(data) if code == 0xB8]
        self.assertEqual(len(gops), 3)
        found = pictures(data)
        self.assertEqual([picture_type(p) for _, _, p in found],
                         [1, 2] + [3] * 13 + [1] + [1, 2, 3])
        intra = [p for _, _, p in found if picture_type(p) == 1]
        first, second = (p[p.index(b"\x00\x00\x01\x01"):] for p in intra[:2])
        self.assertEqual(first, second)
        self.assertEqual(len(slice_codes(first)), 36)
        # The skipped pictures repeat the intra picture.
        for frame in frames[1:16]:
            self.assertEqual(frame, frames[0])

    def test_psnr_of_the_decoded_picture(self):
        source = self.source_luma(576)
        values = []
        for scale in (2, 8, 31, 112):
            data, _ = self.write(self.raw(576, 1, scale), "finish")
            values.append(psnr(self.decode(data)[0], source))
        self.assertGreaterEqual(values[0], 38.0, values)
        for better, worse in zip(values, values[1:]):
            self.assertLessEqual(worse, better, values)

    def test_one_field_picture_gives_a_copy_field(self):
        data, _ = self.write(self.raw(288, 3, 4, "onefield"), "finish")
        found = [p for _, _, p in pictures(data)]
        self.assertEqual([picture_type(p) for p in found], [1, 2, 2, 3])
        self.assertEqual([picture_structure(p) for p in found], [1, 2, 3, 3])
        self.assertEqual([len(slice_codes(p)) for p in found], [18, 18, 36, 36])
        frames = self.decode(data)
        self.assertEqual(len(frames), 3)
        frame = frames[0]
        for line in range(0, 576, 2):
            self.assertEqual(frame[(line + 1) * 704:(line + 2) * 704], frame[line * 704:(line + 1) * 704], line)
        source = self.source_luma(288)
        top = b"".join(frame[line * 704:(line + 1) * 704] for line in range(0, 576, 2))
        self.assertGreater(psnr(top, source), 30)

    def test_count_zero_and_packed_records(self):
        intra, predicted = self.pass_frames(576)[:2]
        for step in (self.raw(576, 0, 4), "pass:2:%s:0:704:576:count=0" % intra, "pass:3:%s:0:704:576:count=0" % predicted):
            data, _ = self.write(step)
            self.assertEqual(data, b"", step)
        records = os.path.join(self.dir, "records.bin")
        with open(records, "wb") as f:
            f.write(self.packed([b"first", b"second"]))
        data, _ = self.write("packed:%s:count=0" % records, "finish", self.raw(576, 1, 4), "finish")
        self.assertEqual(data, b"firstsecond")
        with open(records, "wb") as f:
            f.write(self.packed([b"x"])[:-1] + b"\x09")
        done = subprocess.run([PROBE, "mpeg2-write", os.path.join(self.dir, "bad.m2v"), "packed:" + records],
                              capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("CMpeg2BitStream::WriteFrame: invalid packed media records", done.stdout + done.stderr)
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "bad.m2v")), 0)

    @staticmethod
    def packed(payloads):
        data = b""
        offsets = []
        for payload in payloads:
            offsets.append(len(data))
            header = bytearray(24)
            header[10:12] = (24).to_bytes(2, "little")
            header[12:16] = (24 + len(payload)).to_bytes(4, "little")
            data += bytes(header) + payload
        index = b"".join(o.to_bytes(4, "little") for o in offsets)
        return data + index + b"\0\0\0\0" + len(payloads).to_bytes(4, "little")

    # Pass-through.

    def pass_frames(self, lines):
        """Paths of an intra and three predicted frames cut from an ffmpeg
        mpeg2video stream without B-frames."""
        stream = os.path.join(self.dir, "source%d.m2v" % lines)
        if not os.path.exists(stream):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=704x%d:rate=25" % lines, "-frames:v", "4", "-c:v", "mpeg2video",
                            "-bf", "0", "-g", "100", "-f", "mpeg2video", stream], check=True)
        with open(stream, "rb") as f:
            found = pictures(f.read())
        self.assertEqual([picture_type(p) for _, _, p in found], [1, 2, 2, 2])
        paths = []
        for i, (_, _, picture) in enumerate(found):
            path = os.path.join(self.dir, "frame%d_%d.bin" % (lines, i))
            with open(path, "wb") as f:
                f.write(picture)
            paths.append(path)
        return paths

    def copies(self, data, frame_path):
        with open(frame_path, "rb") as f:
            return data.count(f.read())

    def test_pass_through_fills_gaps_with_the_predicted_frame(self):
        intra, first, second, _ = self.pass_frames(576)
        data, _ = self.write("pass:2:%s:0:704:576" % intra, "pass:3:%s:1000:704:576" % first,
                             "pass:3:%s:1200:704:576" % second, "finish")
        self.assertEqual(self.copies(data, first), 5)
        self.assertEqual(self.copies(data, second), 1)
        self.assertEqual(self.probe_stream(data)["codec_name"], "mpeg2video")
        frames = self.decode(data)
        self.assertEqual(len(frames), 1 + 5 + 1 + 1)
        self.assertTrue(data.endswith(b"\x00\x00\x01\xb7\x00\x00"))
        gop = data.index(b"\x00\x00\x01\xb8")
        self.assertEqual(data[gop + 4:gop + 8], bytes.fromhex("00080000"))

        data, _ = self.write("pass:2:%s:0:704:576:nogap" % intra, "pass:3:%s:1000:704:576:nogap" % first,
                             "pass:3:%s:1200:704:576:nogap" % second)
        self.assertEqual(self.copies(data, first), 1)

        data, _ = self.write("pass:2:%s:0:704:576" % intra, "pass:3:%s:1000:704:576" % first,
                             "pass:3:%s:3601000:704:576" % second)
        self.assertEqual(self.copies(data, first), 1001)

    def test_pass_through_at_60hz(self):
        intra, first, second, _ = self.pass_frames(480)
        data, _ = self.write("pass:2:%s:0:704:480:60hz" % intra, "pass:3:%s:1000:704:480:60hz" % first,
                             "pass:3:%s:1100:704:480:60hz" % second, "finish")
        self.assertEqual(self.copies(data, first), 3)
        info = self.probe_stream(data)
        self.assertEqual((info["height"], info["r_frame_rate"]), ("480", "30/1"))
        frames = self.decode(data, height=480)
        self.assertEqual(len(frames), 1 + 3 + 1 + 1)
        # The closing picture keeps the stream's frame rate.
        closing = data.rindex(b"\x00\x00\x01\xb3")
        self.assertEqual(data[closing + 7] & 0x0F, 5)

    # Signing.

    def set_signature_values(self, key, chain):
        for name, value in (("PictureKey", key), ("InitialChainValue", chain)):
            subprocess.run([REG, "set", SIGNATURE_KEY, name, "string", value], check=True, env=self.env)

    def check_signatures(self, data, key, chain):
        signatures = []
        for _, _, picture in pictures(data):
            placeholder = user_data(picture)[0]
            self.assertRegex(placeholder.decode("ascii"), r"^[0-9a-f]{64}$")
            start = picture.index(b"\x00\x00\x01\xb2") + 4
            hashed = picture[:start] + b"\xff" * 64 + picture[start + 64:]
            chain = hashlib.sha256(hashed + chain.encode() + key.encode()).hexdigest()
            self.assertEqual(placeholder.decode(), chain)
            signatures.append(chain)
        return signatures

    def test_every_picture_carries_its_chained_signature(self):
        key = "0123456789abcdef" * 4
        chain = "FEDCBA9876543210" * 4
        self.set_signature_values(key, chain)
        try:
            data, _ = self.write(self.raw(576, 17, 4, "sign", "text=t"), self.raw(288, 2, 4, "sign", "onefield"),
                                 "finish", self.raw(576, 1, 4, "sign"))
            found = pictures(data)
            self.assertEqual(len(found), 17 + 3 + 1)
            # The chain restarts after finish.
            first = self.check_signatures(data[:found[-1][0]], key, chain)
            last = self.check_signatures(data[found[-1][0]:], key, chain)
            self.set_signature_values("f" * 64, chain)
            changed, _ = self.write(self.raw(576, 17, 4, "sign", "text=t"), self.raw(288, 2, 4, "sign", "onefield"))
            others = self.check_signatures(changed, "f" * 64, chain)
            self.assertEqual(len(others), 20)
            for old, new in zip(first, others):
                self.assertNotEqual(old, new)
            self.assertEqual(len(last), 1)
            # A malformed value is ignored: the built-in value signs.
            self.set_signature_values("not a key", "g" * 64)
            odd, _ = self.write(self.raw(576, 1, 4, "sign"))
            builtin, _ = self.write(self.raw(576, 1, 4, "sign"),
                                    env=dict(self.env, HALCYRA_REGISTRY=os.path.join(self.dir, "none")))
            self.assertEqual(odd, builtin)
        finally:
            subprocess.run([REG, "delete", SIGNATURE_KEY], env=self.env)

    # The outside DCT.

    def test_stand_in_dct_counts_its_calls_and_matches_the_built_in_one(self):
        control = os.path.join(self.dir, "control.txt")
        env = dict(self.env, HALCYRA_LIB_DIR=STANDIN_DIR, HALCYRA_PLXMEDIA_CONTROL=control)
        source = self.source_luma(576)
        outside, out = self.write(self.raw(576, 3, 4), "finish", env=env)
        self.assertEqual(out, "dct outside\n")
        with open(control) as f:
            self.assertEqual(f.read(), "fdct_mm32 9504\n")
        builtin, _ = self.write(self.raw(576, 3, 4), "finish")
        a = psnr(self.decode(outside)[0], source)
        b = psnr(self.decode(builtin)[0], source)
        self.assertLess(abs(a - b), 0.1, (a, b))
        self.assertGreater(a, 35)

    # The table generator.

    def test_generator_checks_the_table(self):
        out = os.path.join(self.dir, "tables.cpp")
        done = subprocess.run([sys.executable, GENERATOR, TABLE, out], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(TABLE) as f:
            lines = f.read().splitlines(keepends=True)
        rows = [i for i, line in enumerate(lines) if line.strip() and not line.startswith("#")]
        broken = os.path.join(self.dir, "broken.tsv")
        for name, change in (("row removed", lambda l: l[:rows[60]] + l[rows[60] + 1:]),
                             ("prefix", lambda l: l[:rows[0]] + ["B-1\t1\t-\t01\n"] + l[rows[0] + 1:])):
            with open(broken, "w") as f:
                f.writelines(change(lines))
            done = subprocess.run([sys.executable, GENERATOR, broken, out], capture_output=True, text=True)
            self.assertEqual(done.returncode, 1, name)
            self.assertIn("gen_mpeg2_tables:", done.stderr)


if __name__ == "__main__":
    unittest.main()
