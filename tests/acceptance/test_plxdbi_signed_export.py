#!/usr/bin/env python3
"""The signed H.264/HEVC export stream (PlxMpegExport_ type 4) and the video
export reader (PlxMpegReader_) of libPlxDBI.so through ctypes. Debian's ffmpeg
makes the input streams and ffprobe reads the output back; openssl makes the
signing keys and verifies the closing signature; the media processor stand-in
is offered through HALCYRA_LIB_DIR for the reader.

The output is an Annex B stream. The stream's own SEI units: 00 00 01, NAL
header 06 (H.264) or 4E 01 (HEVC, from the first VPS on), payload type 05, the
payload size as FF bytes and a last byte below 255, the UUID
2B3E1C5A4F9D614E8B7A0C2D4E6F8091, the data; no emulation prevention.
  after each PPS  "QuandrelSignedMedia", then the user text (none when empty)
  after a picture "QZS0" + 64 lower-case hex digits: SHA-256 over the
                  picture's units (without start codes; the two SEIs above
                  from their NAL header on), the previous chain value (the
                  initial value, or 64 zero bytes unsigned) and the constant
  at the end      the RSA signature (PKCS #1 v1.5, MD5 over all chain values)
                  in upper-case hex, for a signed sequence with pictures
Copied parameter sets and the units after them have four-byte start codes.

The signing key is the 708-byte record: uint32 modulus bits; modulus,
public and private exponent in 128 bytes each; the primes, the prime
exponents and the coefficient in 64 bytes each; numbers big-endian and
right-aligned.

C interface (bool one byte, natural x86-64 alignment):
  bool PlxMpegReader_OpenByFileName(uint32* handle, const char16* name)
  bool PlxMpegReader_OpenByHandle(uint32* handle, int32 fd)
  bool PlxMpegReader_Destroy(uint32 handle)
  bool PlxMpegReader_GetSequenceInformation(uint32 handle, void (*)(void* user, const char*, int32), void* user)
  bool PlxMpegReader_GetSequenceInformationW(uint32 handle, void (*)(void* user, const char16*, int32), void* user)
  bool PlxMpegReader_AuthenticateSequence(uint32 handle, int32* result, TMpegReaderAuthenticateParams*)
  TMpegReaderAuthenticateParams (32): 8 bytes not read, uint32 Options, 4 reserved,
      bool (*progress)(void* user, int64 position, int64 file_size), void* user
The stand-in's checker answers 0 (chains and, with HALCYRA_PLXMEDIA_PUBKEY
naming a PEM public key, the signature valid), 1 (a chain value differs),
2 (signature missing or invalid with a key), 3 (unknown format), 4 (progress
answered false), and describes a signed file as
"format=<h264|hevc>-signed;pictures=<n>;usertext=<text>;signature=<valid|invalid|missing|unchecked>".
"""

import ctypes
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import test_plxdbi_mpeg_export as export

UUID = bytes.fromhex("2B3E1C5A4F9D614E8B7A0C2D4E6F8091")
TAG = b"QuandrelSignedMedia"
INITIAL = b"84a84fd174e541e4c274167e7074dbab862103a91bedc3ec4dc3844697eabb03"
CONSTANT = b"74de7f3503fbe55214c5a3c623df0938b5a204f4602805c4fe27ed02d3512880"
TEXT = "Pforte Süd".encode()
CHILD_MARK = "HALCYRA_SIGNED_EXPORT_CHILD"

WORK = tempfile.mkdtemp(prefix="halcyra-signed-export-")

PROGRESS = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_int64, ctypes.c_int64)
TEXT_A = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32)
TEXT_W = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32)


class AuthenticateParams(ctypes.Structure):
    _fields_ = [("Reserved0", ctypes.c_uint8 * 8), ("Options", ctypes.c_uint32), ("Reserved1", ctypes.c_uint32),
                ("ProgressCallback", PROGRESS), ("ProgressUser", ctypes.c_void_p)]


def load():
    lib = export.load()
    u32p = ctypes.POINTER(ctypes.c_uint32)
    signatures = {
        "PlxMpegReader_OpenByFileName": [u32p, ctypes.c_char_p],
        "PlxMpegReader_OpenByHandle": [u32p, ctypes.c_int32],
        "PlxMpegReader_Destroy": [ctypes.c_uint32],
        "PlxMpegReader_GetSequenceInformation": [ctypes.c_uint32, TEXT_A, ctypes.c_void_p],
        "PlxMpegReader_GetSequenceInformationW": [ctypes.c_uint32, TEXT_W, ctypes.c_void_p],
        "PlxMpegReader_AuthenticateSequence": [ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32),
                                               ctypes.POINTER(AuthenticateParams)],
    }
    for name, argtypes in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_bool
    return lib


def last_error(lib):
    info = export.ErrorInfo()
    if not lib.PlxDBIGetLastError(ctypes.byref(info)):
        return None
    return info.error_class, info.error_code, info.message.decode()


# ---- the input streams and keys ----

def make_stream(folder, codec, rate="25", name="input", extra=()):
    """50 frames of 320 x 240 at 25 fps (or `rate`) with access unit delimiters, split at them."""
    path = os.path.join(folder, name + "." + codec)
    if codec == "h264":
        encoder = ["-c:v", "libx264", "-x264-params", "aud=1:keyint=25", *extra, "-f", "h264"]
        delimiter = b"\x00\x00\x00\x01\x09"
    else:
        encoder = ["-c:v", "libx265", "-x265-params", "aud=1:keyint=25:log-level=error", *extra, "-f", "hevc"]
        delimiter = b"\x00\x00\x00\x01\x46\x01"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=" + rate,
                    "-frames:v", "50"] + encoder + [path], check=True, timeout=120)
    with open(path, "rb") as stream:
        data = stream.read()
    starts = [m.start() for m in re.finditer(re.escape(delimiter), data)]
    assert starts and starts[0] == 0, starts[:3]
    units = [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]
    assert len(units) == 50, len(units)
    return units


def make_key(folder, name):
    """(708-byte private key record, path of the PEM public key) of a new 1024-bit key."""
    private = os.path.join(folder, name + ".pem")
    public = os.path.join(folder, name + ".pub.pem")
    subprocess.run(["openssl", "genrsa", "-out", private, "1024"], check=True, capture_output=True)
    subprocess.run(["openssl", "rsa", "-in", private, "-pubout", "-out", public], check=True, capture_output=True)
    text = subprocess.run(["openssl", "rsa", "-in", private, "-text", "-noout"], check=True, capture_output=True,
                          text=True).stdout
    numbers = {}
    current = None
    for line in text.splitlines():
        field = re.match(r"^(\w+):\s*(\d+)?", line)
        if field:
            current = field.group(1)
            numbers[current] = int(field.group(2)) if field.group(2) else 0
        elif current and line.startswith(" "):
            numbers[current] = numbers[current] << (4 * len(line.strip().replace(":", ""))) | \
                int(line.strip().replace(":", ""), 16)
    layout = [("modulus", 128), ("publicExponent", 128), ("privateExponent", 128), ("prime1", 64),
              ("prime2", 64), ("exponent1", 64), ("exponent2", 64), ("coefficient", 64)]
    record = struct.pack("<I", numbers["modulus"].bit_length()) + \
        b"".join(numbers[field].to_bytes(size, "big") for field, size in layout)
    assert len(record) == 708
    return record, public


# ---- the peer's reading of the output ----

def nal_units(data):
    """(start code length, unit without trailing zero bytes) for every 00 00 01 of data."""
    starts = [m.start() for m in re.finditer(b"(?=\x00\x00\x01)", data)]
    units = []
    for i, start in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(data)
        code = 4 if start > 0 and data[start - 1] == 0 else 3
        units.append((code, data[start + 3:end].rstrip(b"\x00")))
    return units


def own_sei(unit):
    """(hevc, size bytes, data) of a user-data SEI with the stream's UUID, else None."""
    if unit[:2] == b"\x06\x05":
        hevc, at = False, 2
    elif unit[:3] == b"\x4e\x01\x05":
        hevc, at = True, 3
    else:
        return None
    first = at
    size = 0
    while unit[at] == 0xFF:
        size += 255
        at += 1
    size += unit[at]
    at += 1
    if unit[at:at + 16] != UUID:
        return None
    return hevc, unit[first:at], unit[at + 16:at + size]


def chain_step(units, previous):
    return hashlib.sha256(b"".join(units) + previous + CONSTANT).hexdigest().encode()


def is_chain(unit):
    sei = own_sei(unit)
    return sei is not None and sei[2][:4] == b"QZS0" and len(sei[2]) == 68


def pictures(units):
    """The output cut after every chain SEI: (units before it, its chain value), and what follows the last."""
    segments, current = [], []
    for _, unit in units:
        if is_chain(unit):
            segments.append((current, own_sei(unit)[2][4:]))
            current = []
        else:
            current.append(unit)
    return segments, current


def check_chain(test, segments, start=INITIAL):
    previous = start
    for i, (units, value) in enumerate(segments):
        test.assertEqual(value, chain_step(units, previous), "chain value %d" % i)
        previous = value


class ExportCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        export.ensure_ffmpeg()
        cls.lib = load()
        cls.folder = tempfile.mkdtemp(dir=WORK)
        cls.streams = {codec: make_stream(cls.folder, codec) for codec in ("h264", "hevc")}
        cls.key, cls.public = make_key(cls.folder, "signer")

    def export(self, name, access_units, text=TEXT, authenticity=1, key=True, stop=True):
        """Writes the access units as one type-4 sequence; (path, FrameCount and FrameDuration per picture)."""
        path = os.path.join(self.folder, name)
        handle = ctypes.c_uint32()
        self.assertTrue(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(handle), export.utf16(path), 0))
        self.addCleanup(self.lib.PlxMpegExport_Destroy, handle.value)
        params = export.sequence(4, width=320, height=240, text=text)
        params.Authenticity = authenticity
        key_buffer = ctypes.create_string_buffer(self.key, len(self.key))
        params.SigningKey = ctypes.addressof(key_buffer) if key else None
        self.assertTrue(self.lib.PlxMpegExport_StartSequence(handle, ctypes.byref(params)), last_error(self.lib))
        results = []
        for unit in access_units:
            data = ctypes.create_string_buffer(unit, len(unit))
            image = export.ImageParams(Size=ctypes.sizeof(export.ImageParams), DataSize=len(unit),
                                       Plane0=ctypes.addressof(data))
            info = export.ExportInfo(Size=ctypes.sizeof(export.ExportInfo))
            self.assertTrue(self.lib.PlxMpegExport_PutImageEx(handle, ctypes.byref(info), ctypes.byref(image)),
                            last_error(self.lib))
            self.assertEqual(info.FileSize, os.path.getsize(path))
            results.append((info.FrameCount, info.FrameDuration))
        if stop:
            self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle), last_error(self.lib))
        with open(path, "rb") as written:
            return path, written.read(), results

    def verify_signature(self, data, chain_values, public=None):
        """openssl's answer for the signature SEI's data over the chain values."""
        signature = os.path.join(self.folder, "signature.bin")
        signed = os.path.join(self.folder, "chain.bin")
        with open(signature, "wb") as out:
            out.write(bytes.fromhex(data.decode()))
        with open(signed, "wb") as out:
            out.write(b"".join(chain_values))
        done = subprocess.run(["openssl", "dgst", "-md5", "-verify", public or self.public, "-signature", signature,
                               signed], capture_output=True, text=True)
        return done.returncode == 0 and "Verified OK" in done.stdout


class SignedExport(ExportCase):
    def test_signed_streams_play_and_chain_every_picture(self):
        for codec in ("h264", "hevc"):
            with self.subTest(codec=codec):
                access_units = self.streams[codec]
                path, data, results = self.export("signed." + codec, access_units)
                self.assertEqual(results, [(n, 40.0) for n in range(1, 51)])
                probe = export.ffprobe(path, "codec_name", "width", "height", "nb_read_frames")
                self.assertEqual(probe, {"codec_name": codec, "width": "320", "height": "240",
                                         "nb_read_frames": "50"})
                units = nal_units(data)
                segments, rest = pictures(units)
                self.assertEqual(len(segments), 50)
                # The first picture: its parameter sets with four-byte start codes, the tag and the
                # text after the PPS, the rest of the access unit; its delimiter is gone.
                first = [unit for _, unit in nal_units(access_units[0])][1:]
                pps = 3 if codec == "hevc" else 2
                self.assertEqual([code for code, _ in units[:pps]], [4] * pps)
                self.assertEqual(segments[0][0][:pps], first[:pps])
                tag, text = own_sei(segments[0][0][pps]), own_sei(segments[0][0][pps + 1])
                self.assertEqual(tag, (codec == "hevc", bytes([35]), TAG))
                self.assertEqual(text, (codec == "hevc", bytes([16 + len(TEXT)]), TEXT))
                self.assertEqual(segments[0][0][pps + 2:], first[pps:])
                # Later pictures pass unchanged, each followed by one chain SEI of 84 bytes.
                for i in range(1, 50):
                    self.assertEqual(segments[i][0], [unit for _, unit in nal_units(access_units[i])])
                for _, unit in units:
                    if is_chain(unit):
                        self.assertEqual(own_sei(unit)[:2], (codec == "hevc", bytes([84])))
                check_chain(self, segments)
                # The closing signature: 128 bytes as 256 hex digits, payload size 272 = FF 11.
                self.assertEqual(len(rest), 1)
                hevc, size, signature = own_sei(rest[0])
                self.assertEqual((hevc, size, len(signature)), (codec == "hevc", b"\xff\x11", 256))
                self.assertEqual(signature, signature.upper())
                self.assertTrue(self.verify_signature(signature, [value for _, value in segments]))

    def test_the_first_picture_needs_its_parameter_sets(self):
        for codec in ("h264", "hevc"):
            with self.subTest(codec=codec):
                access_units = self.streams[codec]
                first = [unit for _, unit in nal_units(access_units[0])]
                if codec == "h264":  # x264 gives AUD SPS PPS SEI IDR; the SEI now comes before the SPS
                    self.assertEqual([unit[0] & 0x1F for unit in first], [9, 7, 8, 6, 5])
                    reordered = b"".join(b"\x00\x00\x00\x01" + unit for unit in [first[0], first[3]] + first[1:3]
                                         + first[4:])
                    kept = first[1:3] + first[4:]
                else:  # AUD VPS SPS PPS SEI IDR: the delimiter before the VPS is dropped
                    reordered = access_units[0]
                    kept = first[1:]
                # Predicted pictures without parameter sets first: only their chain SEIs.
                path, data, results = self.export("late." + codec, access_units[1:3] + [reordered]
                                                  + access_units[1:2])
                self.assertEqual([count for count, _ in results], [0, 0, 1, 2])
                units = nal_units(data)
                segments, _ = pictures(units)
                self.assertEqual([len(segment) for segment, _ in segments[:2]], [0, 0])
                written = segments[2][0]
                sets = 3 if codec == "hevc" else 2
                self.assertEqual(written[:sets], kept[:sets])
                self.assertEqual([own_sei(unit)[2] for unit in written[sets:sets + 2]], [TAG, TEXT])
                self.assertEqual(written[sets + 2:], kept[sets:])
                check_chain(self, segments)
                # HEVC: SEIs of the H.264 form until the VPS, two-byte headers from it on.
                forms = [own_sei(unit)[0] for _, unit in units if own_sei(unit) is not None]
                self.assertEqual(forms, [False, False] + [codec == "hevc"] * (len(forms) - 2))

    def test_frame_duration_from_the_vps_timing_of_hevc(self):
        # x265 writes no timing into its VPS; ffmpeg's hevc_metadata sets it there (and in the VUI).
        for rate, name in (("30000/1001", "ntsc"), ("50", "fifty")):
            with self.subTest(rate=rate):
                access_units = make_stream(self.folder, "hevc", rate, "timed_" + name,
                                           ["-bsf:v", "hevc_metadata=tick_rate=" + rate])
                path, _, results = self.export("timed_%s_out.hevc" % name, access_units)
                played = export.ffprobe(path, "r_frame_rate")["r_frame_rate"].split("/")
                interval = 1000.0 * int(played[1] if len(played) > 1 else 1) / int(played[0])
                self.assertEqual(len(results), 50)
                for count, frame_duration in results:
                    self.assertAlmostEqual(frame_duration, interval, places=9)
                self.assertEqual(results[-1][0], 50)

    def test_user_text_sizes(self):
        cases = [  # text length, its SEI's size bytes (None: no text SEI)
            (0, None),
            (239, b"\xff\x00"),
            (14774, b"\xff" * 58 + b"\x00"),
            (14775, None),
        ]
        for length, size in cases:
            with self.subTest(length=length):
                text = bytes(ord("a") + i % 26 for i in range(length))
                _, data, _ = self.export("text%d.h264" % length, self.streams["h264"][:1], text=text)
                segments, _ = pictures(nal_units(data))
                seis = [own_sei(unit) for unit in segments[0][0] if own_sei(unit) is not None]
                self.assertEqual(seis[0][2], TAG)
                texts = [sei for sei in seis[1:] if sei[2] == text]
                self.assertEqual([sei[1] for sei in texts], [size] if size else [])
                check_chain(self, segments)  # what was not written was not hashed

    def test_sequences_without_a_signature(self):
        h264 = self.streams["h264"]
        cases = [  # name, access units, authenticity, key, chain start
            ("stopped_early", h264[1:3], 1, True, INITIAL),
            ("unsigned", h264[:3], 0, True, b"\x00" * 64),
            ("keyless", h264[:3], 1, False, b"\x00" * 64),
        ]
        for name, access_units, authenticity, key, start in cases:
            with self.subTest(name=name):
                _, data, _ = self.export(name + ".h264", access_units, authenticity=authenticity, key=key)
                segments, rest = pictures(nal_units(data))
                self.assertEqual(rest, [])
                self.assertEqual(len(segments), len(access_units))
                check_chain(self, segments, start)
                if start != INITIAL:  # unsigned: no text
                    self.assertNotIn(TEXT, data)


class StandinSignedChecker(ExportCase):
    """The stand-in's checker on written, cut and changed signed files."""

    def test_written_cut_and_changed_files(self):
        h264 = self.streams["h264"]
        _, signed, _ = self.export("five.h264", h264[:5])
        _, hevc, _ = self.export("five.hevc", self.streams["hevc"][:5])
        _, unsigned, _ = self.export("unsigned.h264", h264[:5], authenticity=0)
        _, dropped, _ = self.export("dropped.h264", h264[1:3])
        units = nal_units(signed)
        signature_unit = units[-1][1]
        last_chain = signed.rindex(b"\x00\x00\x01\x06\x05\x54")
        signature_at = signed.rindex(signature_unit) - 3
        digit = signature_at + 3 + 2 + 2 + 16 + 10
        flipped_digit = b"A" if signed[digit:digit + 1] != b"A" else b"B"
        chain_digit = last_chain + 3 + 3 + 16 + 4
        text = "usertext=Pforte Süd"
        cases = [  # name, bytes, key named, result, text (None: empty)
            ("signed", signed, True, 0, "format=h264-signed;pictures=5;%s;signature=valid" % text),
            ("signed, no key", signed, False, 0, "format=h264-signed;pictures=5;%s;signature=unchecked" % text),
            ("hevc", hevc, True, 0, "format=hevc-signed;pictures=5;%s;signature=valid" % text),
            ("two sequences", signed + signed, True, 0, "format=h264-signed;pictures=10;%s;signature=valid" % text),
            ("signature removed", signed[:signature_at], True, 2,
             "format=h264-signed;pictures=5;%s;signature=missing" % text),
            ("signature changed", signed[:digit] + flipped_digit + signed[digit + 1:], True, 2,
             "format=h264-signed;pictures=5;%s;signature=invalid" % text),
            ("cut in the last picture", signed[:last_chain], True, 1,
             "format=h264-signed;pictures=4;%s;signature=missing" % text),
            ("chain value changed", signed[:chain_digit] + b"g" + signed[chain_digit + 1:], True, 1,
             "format=h264-signed;pictures=5;%s;signature=invalid" % text),  # the signed values changed too
            ("unsigned", unsigned, True, 2, "format=h264-signed;pictures=5;usertext=;signature=missing"),
            ("unsigned, no key", unsigned, False, 0, "format=h264-signed;pictures=5;usertext=;signature=missing"),
            ("only dropped pictures", dropped, False, 0,
             "format=h264-signed;pictures=0;usertext=;signature=missing"),
            ("a byte before the first start code", b"\x07" + signed, True, 3, None),
            ("an MPEG-2 start", b"\x00\x00\x01\xb3" + signed[4:100], True, 3, None),
        ]
        for name, data, key, result, description in cases:
            with self.subTest(case=name):
                path = os.path.join(self.folder, "case.bin")
                with open(path, "wb") as out:
                    out.write(data)
                if key:
                    os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public
                else:
                    os.environ.pop("HALCYRA_PLXMEDIA_PUBKEY", None)
                self.assertEqual(export.StandinChecker().check(path), (result, description or ""))
        os.environ.pop("HALCYRA_PLXMEDIA_PUBKEY", None)


# ---- the reader ----

class Reader(ExportCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.other_key, cls.other_public = make_key(cls.folder, "other")
        os.environ["HALCYRA_LIB_DIR"] = export.STANDIN_DIR

    def setUp(self):
        self.addCleanup(os.environ.pop, "HALCYRA_PLXMEDIA_PUBKEY", None)
        if not hasattr(Reader, "signed"):
            Reader.signed, data, _ = self.export("reader.h264", self.streams["h264"])
            segments, _ = pictures(nal_units(data))
            # One byte inside the second picture's slice.
            slice_unit = segments[1][0][-1]
            at = data.index(slice_unit) + len(slice_unit) // 2
            Reader.flipped = os.path.join(self.folder, "flipped.h264")
            with open(Reader.flipped, "wb") as out:
                out.write(data[:at] + bytes([data[at] ^ 0x10]) + data[at + 1:])
            Reader.text_file = os.path.join(self.folder, "notes.txt")
            with open(Reader.text_file, "w") as out:
                out.write("no video here\n")

    def open(self, path):
        handle = ctypes.c_uint32(99)
        self.assertTrue(self.lib.PlxMpegReader_OpenByFileName(ctypes.byref(handle), export.utf16(path)),
                        last_error(self.lib))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxMpegReader_Destroy, handle.value)
        return handle.value

    def authenticate(self, handle, answer=True):
        """(result, the progress callback's calls); answer: its answer, or its answers in turn (then True)."""
        calls = []
        answers = list(answer) if isinstance(answer, list) else []

        def progress(user, position, size):
            calls.append((user, position, size))
            return answers.pop(0) if answers else answer is not False

        callback = PROGRESS(progress)
        params = AuthenticateParams(Options=7, ProgressCallback=callback, ProgressUser=0x5150)
        result = ctypes.c_int32(-1)
        self.assertTrue(self.lib.PlxMpegReader_AuthenticateSequence(handle, ctypes.byref(result),
                                                                    ctypes.byref(params)), last_error(self.lib))
        return result.value, calls

    def describe(self, handle, wide=True, user=0x77):
        texts = []
        if wide:
            callback = TEXT_W(lambda u, text, length: texts.append(
                (u, ctypes.string_at(text, 2 * length).decode("utf-16-le"))))
            ok = self.lib.PlxMpegReader_GetSequenceInformationW(handle, callback, user)
        else:
            callback = TEXT_A(lambda u, text, length: texts.append((u, ctypes.string_at(text, length))))
            ok = self.lib.PlxMpegReader_GetSequenceInformation(handle, callback, user)
        self.assertTrue(ok, last_error(self.lib))
        return texts

    def test_the_check_tells_each_kind_of_file(self):
        cases = [  # file, public key, result
            ("signed", "signer", 0),
            ("flipped", "signer", 1),
            ("signed", "other", 2),
            ("text_file", "signer", 3),
            ("signed", None, 0),
        ]
        for name, key, expected in cases:
            with self.subTest(file=name, key=key):
                if key:
                    os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public if key == "signer" else self.other_public
                else:
                    os.environ.pop("HALCYRA_PLXMEDIA_PUBKEY", None)
                handle = self.open(getattr(self, name))
                seen = len(export.control_lines())
                result, calls = self.authenticate(handle)
                self.assertEqual(result, expected)
                self.assertEqual(export.control_lines()[seen:], ["checker 7"])  # the options as user value
                size = os.path.getsize(getattr(self, name))
                self.assertIn((0x5150, 0, size), calls)
                # A second check on the same handle starts over.
                self.assertEqual(self.authenticate(handle)[0], expected)

    def test_progress_answering_false_stops_the_check(self):
        os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public
        handle = self.open(self.signed)
        result, calls = self.authenticate(handle, answer=False)
        self.assertEqual((result, calls), (4, [(0x5150, 0, os.path.getsize(self.signed))]))

    def test_progress_is_asked_every_mebibyte(self):
        with open(self.signed, "rb") as signed:
            sequence = signed.read()
        large = os.path.join(self.folder, "large.h264")
        with open(large, "wb") as out:
            out.write(sequence * (2 * 1024 * 1024 // len(sequence) + 1))  # a sequence after the other
        size = os.path.getsize(large)
        os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public
        handle = self.open(large)
        result, calls = self.authenticate(handle)
        self.assertEqual(result, 0)
        positions = [position for _, position, _ in calls]
        self.assertEqual(positions[0], 0)
        self.assertEqual(len(calls), 3)
        for before, after in zip(positions, positions[1:] + [size]):
            self.assertLessEqual(after - before, (1 << 20) + (64 << 10))
        self.assertEqual({file_size for _, _, file_size in calls}, {size})
        self.assertEqual(self.authenticate(handle, [True, False])[0], 4)

    def test_sequence_information(self):
        os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public
        description = "format=h264-signed;pictures=50;usertext=Pforte Süd;signature=valid"
        signed = self.open(self.signed)
        seen = len(export.control_lines())
        self.assertEqual(self.describe(signed), [(0x77, description)])
        self.assertEqual(export.control_lines()[seen:], ["checker 0"])
        self.assertEqual(self.describe(signed, wide=False), [(0x77, description.encode())])
        # Without a user value the check runs and nothing is delivered.
        seen = len(export.control_lines())
        self.assertEqual(self.describe(signed, user=None), [])
        self.assertEqual(export.control_lines()[seen:], ["checker 0"])
        # A failed check delivers an empty text.
        self.assertEqual(self.describe(self.open(self.flipped)), [(0x77, "")])
        self.assertEqual(self.describe(self.open(self.text_file), wide=False), [(0x77, b"")])
        os.environ.pop("HALCYRA_PLXMEDIA_PUBKEY")
        self.assertEqual(self.describe(signed), [(0x77, description.replace("=valid", "=unchecked"))])

    def test_opening_files_and_descriptors(self):
        handle = ctypes.c_uint32(5)
        missing = os.path.join(self.folder, "missing.h264")
        self.assertFalse(self.lib.PlxMpegReader_OpenByFileName(ctypes.byref(handle), export.utf16(missing)))
        self.assertEqual(handle.value, 0)
        self.assertEqual(last_error(self.lib)[:2], (2, 2))
        self.assertIn("THugeFileStream::CheckedOpen: file create/open error!", last_error(self.lib)[2])
        # A file an export holds is not read, and a file being read is not exported to.
        held = ctypes.c_uint32()
        exported = os.path.join(self.folder, "held.h264")
        self.assertTrue(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(held), export.utf16(exported), 0))
        self.assertFalse(self.lib.PlxMpegReader_OpenByFileName(ctypes.byref(handle), export.utf16(exported)))
        self.assertEqual(last_error(self.lib)[1], 32)
        self.assertTrue(self.lib.PlxMpegExport_Destroy(held))
        reader = self.open(exported)
        self.assertTrue(self.open(exported))  # readers share
        self.assertFalse(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(held), export.utf16(exported), 0))
        self.assertEqual(last_error(self.lib)[1], 32)
        self.assertTrue(self.lib.PlxMpegReader_Destroy(reader))
        # A descriptor is owned: destroying the reader closes it.
        fd = os.open(self.signed, os.O_RDONLY)
        os.lseek(fd, 1000, os.SEEK_SET)
        self.assertTrue(self.lib.PlxMpegReader_OpenByHandle(ctypes.byref(handle), fd))
        os.environ["HALCYRA_PLXMEDIA_PUBKEY"] = self.public
        self.assertEqual(self.authenticate(handle.value)[0], 0)  # read from the start
        self.assertTrue(self.lib.PlxMpegReader_Destroy(handle.value))
        with self.assertRaises(OSError):
            os.fstat(fd)
        closed = os.open(os.devnull, os.O_RDONLY)
        os.close(closed)
        self.assertFalse(self.lib.PlxMpegReader_OpenByHandle(ctypes.byref(handle), closed))
        self.assertEqual(last_error(self.lib)[:2], (2, 6))
        self.assertFalse(self.lib.PlxMpegReader_Destroy(0xDEAD))
        self.assertIn("Invalid handle value", last_error(self.lib)[2])

    def test_a_read_error_inside_the_check_is_reported(self):
        fd = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY)  # read(2) fails with EISDIR
        handle = ctypes.c_uint32()
        self.assertTrue(self.lib.PlxMpegReader_OpenByHandle(ctypes.byref(handle), fd))
        self.addCleanup(self.lib.PlxMpegReader_Destroy, handle.value)
        result = ctypes.c_int32(-1)
        self.assertFalse(self.lib.PlxMpegReader_AuthenticateSequence(handle, ctypes.byref(result),
                                                                     ctypes.byref(AuthenticateParams())))
        self.assertEqual(result.value, -1)
        self.assertEqual(last_error(self.lib)[0], 2)
        self.assertIn("THugeHandleStream::Read", last_error(self.lib)[2])
        texts = []
        callback = TEXT_A(lambda u, text, length: texts.append(length))
        self.assertFalse(self.lib.PlxMpegReader_GetSequenceInformation(handle, callback, 1))
        self.assertEqual(texts, [])

    def test_without_the_media_processor_every_check_fails(self):
        empty = os.path.join(self.folder, "no-libraries")
        os.makedirs(empty, exist_ok=True)
        done = subprocess.run(
            [sys.executable, "-c", "import test_plxdbi_signed_export as t; t.child_check(%r)" % self.signed],
            cwd=os.path.dirname(os.path.abspath(__file__)),
            env=dict(os.environ, HALCYRA_LIB_DIR=empty, **{CHILD_MARK: "1", export.CHILD_MARK: "1"}),
            capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 3, lines)
        for line in lines:
            ok, error_class, message = line.split("\t")
            self.assertEqual((ok, error_class), ("False", "0"))
            self.assertTrue(message.startswith("PlxMediaProcessor library not available: "), message)
            self.assertIn("libPlxMediaProcessor.so", message)


def child_check(path):
    """Runs in a child process whose library folder has no media processor."""
    lib = load()
    handle = ctypes.c_uint32()
    assert lib.PlxMpegReader_OpenByFileName(ctypes.byref(handle), export.utf16(path))
    result = ctypes.c_int32()
    callback = TEXT_A(lambda *_: None)
    calls = [
        lambda: lib.PlxMpegReader_AuthenticateSequence(handle, ctypes.byref(result),
                                                       ctypes.byref(AuthenticateParams())),
        lambda: lib.PlxMpegReader_GetSequenceInformation(handle, callback, 1),
        lambda: lib.PlxMpegReader_GetSequenceInformationW(handle, TEXT_W(lambda *_: None), 1),
    ]
    for call in calls:
        ok = call()
        error_class, _, message = last_error(lib)
        print(ok, error_class, message, sep="\t")


def tearDownModule():
    shutil.rmtree(WORK, True)
    shutil.rmtree(export.WORK, True)


if __name__ == "__main__":
    unittest.main()
