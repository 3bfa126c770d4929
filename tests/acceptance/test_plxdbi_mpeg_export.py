#!/usr/bin/env python3
"""The video export of libPlxDBI.so (PlxMpegExport_) through ctypes. MPEG-2
output is read back by Debian's ffprobe and ffmpeg; the encoder types run
against the media processor stand-in offered through HALCYRA_LIB_DIR.

C interface (bool is one byte, handles uint32, natural x86-64 alignment):
  bool PlxMpegExport_CreateByFileName(uint32* handle, const char16* name, uint32 flags)
  bool PlxMpegExport_CreateByHandle(uint32* handle, int32 fd)
  bool PlxMpegExport_Destroy(uint32 handle)
  bool PlxMpegExport_StartSequence(uint32 handle, TMpegExportSequenceParams*)
  bool PlxMpegExport_StopSequence(uint32 handle)
  bool PlxMpegExport_PutImage(uint32 handle, int64* file_size, TMpegExportImageParams*)
  bool PlxMpegExport_PutImageEx(uint32 handle, TMpegExportInfo*, TMpegExportImageParams*)
  TMpegExportSequenceParams (64): uint32 Size, reserved, ExportType, EncoderMode, Width, Height; int32 Quality;
      uint32 EncoderOption; double FrameRate; uint8 EncoderFlag, Authenticity; 6 reserved; char* UserText;
      void* SigningKey
  TMpegExportImageParams (72): uint32 Size, reserved, ImageKind, DataSize; 8 reserved; void* Plane0, Plane1,
      Plane2; int32 PictureValue; int64 Time, NextTime
  TMpegExportInfo (40): uint32 Size, reserved; int64 FileSize, FrameCount; uint64 Duration; double FrameDuration

The stand-in encoder's container (little-endian): "PMPV" uint32 codec, width,
height, double frame rate; per frame "PFRM" int64 time, next time, uint32
CRC-32 of the planes as I420; "PEND" uint32 count. Its control file
(HALCYRA_PLXMEDIA_CONTROL) receives "settings <hex of the 96-byte settings
record>" per encoder and takes "fail-write" requests. The settings record:
uint32 Size, reserved, Codec, EncoderMode, Width, Height; int32 Quality; uint32
EncoderOption; double FrameRate; uint8 EncoderFlag, Authenticity; 6 reserved;
char* UserText; three callbacks; context; key.

MPEG-2 start codes 00 00 01 xx: 00 picture, B3 sequence header, B7 sequence end.
"""

import ctypes
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
STANDIN_DIR = os.path.abspath(os.path.join(BIN, "..", "outside", "PlxMediaProcessor"))
STANDIN = os.path.join(STANDIN_DIR, "libPlxMediaProcessor.so")

WORK = tempfile.mkdtemp(prefix="halcyra-mpeg-export-")
CONTROL = os.path.join(WORK, "plxmedia-control.txt")
CHILD_MARK = "HALCYRA_MPEG_EXPORT_CHILD"
# Set before the library binds the media processor (a child keeps its own).
if CHILD_MARK not in os.environ:
    os.environ["HALCYRA_LIB_DIR"] = STANDIN_DIR
    os.environ["HALCYRA_PLXMEDIA_CONTROL"] = CONTROL

SEQUENCE_END = b"\x00\x00\x01\xb7"
PICTURE = b"\x00\x00\x01\x00"
SEQUENCE_HEADER = b"\x00\x00\x01\xb3"


class ErrorInfo(ctypes.Structure):
    _fields_ = [("error_class", ctypes.c_int32), ("error_code", ctypes.c_int32),
                ("class_name", ctypes.c_char_p), ("message", ctypes.c_char_p),
                ("wide_message", ctypes.c_void_p), ("description", ctypes.c_char_p)]


class SequenceParams(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_uint32), ("Reserved0", ctypes.c_uint32), ("ExportType", ctypes.c_uint32),
                ("EncoderMode", ctypes.c_uint32), ("Width", ctypes.c_uint32), ("Height", ctypes.c_uint32),
                ("Quality", ctypes.c_int32), ("EncoderOption", ctypes.c_uint32), ("FrameRate", ctypes.c_double),
                ("EncoderFlag", ctypes.c_uint8), ("Authenticity", ctypes.c_uint8),
                ("Reserved1", ctypes.c_uint8 * 6), ("UserText", ctypes.c_char_p), ("SigningKey", ctypes.c_void_p)]


class ImageParams(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_uint32), ("Reserved0", ctypes.c_uint32), ("ImageKind", ctypes.c_uint32),
                ("DataSize", ctypes.c_uint32), ("Reserved1", ctypes.c_uint8 * 8), ("Plane0", ctypes.c_void_p),
                ("Plane1", ctypes.c_void_p), ("Plane2", ctypes.c_void_p), ("PictureValue", ctypes.c_int32),
                ("Time", ctypes.c_int64), ("NextTime", ctypes.c_int64)]


class ExportInfo(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_uint32), ("Reserved0", ctypes.c_uint32), ("FileSize", ctypes.c_int64),
                ("FrameCount", ctypes.c_int64), ("Duration", ctypes.c_uint64), ("FrameDuration", ctypes.c_double)]


def load():
    lib = ctypes.CDLL(LIBRARY)
    u32p = ctypes.POINTER(ctypes.c_uint32)
    signatures = {
        "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
        "PlxMpegExport_CreateByFileName": [u32p, ctypes.c_char_p, ctypes.c_uint32],
        "PlxMpegExport_CreateByHandle": [u32p, ctypes.c_int32],
        "PlxMpegExport_Destroy": [ctypes.c_uint32],
        "PlxMpegExport_StartSequence": [ctypes.c_uint32, ctypes.POINTER(SequenceParams)],
        "PlxMpegExport_StopSequence": [ctypes.c_uint32],
        "PlxMpegExport_PutImage": [ctypes.c_uint32, ctypes.POINTER(ctypes.c_int64), ctypes.POINTER(ImageParams)],
        "PlxMpegExport_PutImageEx": [ctypes.c_uint32, ctypes.POINTER(ExportInfo), ctypes.POINTER(ImageParams)],
    }
    for name, argtypes in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_bool
    return lib


def utf16(text):
    return (text + "\0").encode("utf-16-le")


def sequence(export_type, width=704, height=576, quality=100, frame_rate=25.0, size=None, text=None):
    params = SequenceParams()
    params.Size = ctypes.sizeof(SequenceParams) if size is None else size
    params.ExportType = export_type
    params.EncoderMode = 1
    params.Width = width
    params.Height = height
    params.Quality = quality
    params.FrameRate = frame_rate
    params.UserText = text
    return params


class Picture:
    """Three I420 planes of width x height, kept alive with the record."""

    def __init__(self, width, height, seed):
        row = bytes((x * 255 // max(width - 1, 1) + 7 * seed) & 255 for x in range(width))
        rows = [row[(y // 16 * 5 + seed) % width:] + row[:(y // 16 * 5 + seed) % width] for y in range(height)]
        chroma = ((width + 1) // 2) * ((height + 1) // 2)
        self.planes = [b"".join(rows), bytes([(96 + seed) & 255]) * chroma, bytes([160]) * chroma]
        self.buffers = [ctypes.create_string_buffer(plane, len(plane)) for plane in self.planes]

    def image(self, time, next_time):
        params = ImageParams()
        params.Size = ctypes.sizeof(ImageParams)
        params.ImageKind = 0
        params.Plane0, params.Plane1, params.Plane2 = (ctypes.addressof(b) for b in self.buffers)
        params.Time = time
        params.NextTime = next_time
        return params

    def crc(self):
        value = 0
        for plane in self.planes:
            value = zlib.crc32(plane, value)
        return value


def ffprobe(path, *entries):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                           "stream=" + ",".join(entries), "-of", "default=noprint_wrappers=1", path],
                          capture_output=True, text=True, check=True, timeout=120)
    return dict(line.split("=", 1) for line in done.stdout.splitlines() if "=" in line)


def ensure_ffmpeg():
    if shutil.which("ffmpeg") and shutil.which("ffprobe"):
        return
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "ffmpeg"], check=True,
                   stdout=subprocess.DEVNULL)


def control_lines():
    if not os.path.exists(CONTROL):
        return []
    with open(CONTROL) as control:
        return control.read().splitlines()


def child_start_without_standin(path):
    """Runs in a child process whose library folder has no media processor."""
    lib = load()
    handle = ctypes.c_uint32()
    assert lib.PlxMpegExport_CreateByFileName(ctypes.byref(handle), utf16(path), 0)
    # The MPEG-2 writer needs no library.
    assert lib.PlxMpegExport_StartSequence(handle, ctypes.byref(sequence(0)))
    picture = Picture(704, 576, 0)  # alive while its planes are read
    assert lib.PlxMpegExport_PutImage(handle, None, ctypes.byref(picture.image(0, 0)))
    started = lib.PlxMpegExport_StartSequence(handle, ctypes.byref(sequence(1)))
    info = ErrorInfo()
    lib.PlxDBIGetLastError(ctypes.byref(info))
    print(started, info.error_class, info.error_code, info.message.decode(), sep="\t")
    with open(path, "rb") as written:
        print(written.read()[-6:].hex())
    print(lib.PlxMpegExport_PutImage(handle, None, ctypes.byref(picture.image(40, 40))))


class MpegExport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_ffmpeg()
        cls.lib = load()

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, self.folder, True)

    def create(self, name="out.bin"):
        path = os.path.join(self.folder, name)
        handle = ctypes.c_uint32(77)
        self.assertTrue(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(handle), utf16(path), 0x80),
                        self.error())
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxMpegExport_Destroy, handle.value)
        return handle.value, path

    def error(self):
        info = ErrorInfo()
        if not self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            return None
        return info.error_class, info.message.decode()

    def start(self, handle, params):
        self.assertTrue(self.lib.PlxMpegExport_StartSequence(handle, ctypes.byref(params)), self.error())

    def put(self, handle, image):
        size = ctypes.c_int64(-1)
        self.assertTrue(self.lib.PlxMpegExport_PutImage(handle, ctypes.byref(size), ctypes.byref(image)),
                        self.error())
        return size.value

    def put_ex(self, handle, image):
        info = ExportInfo()
        info.Size = ctypes.sizeof(ExportInfo)
        info.Reserved0 = 0xA5A5A5A5
        self.assertTrue(self.lib.PlxMpegExport_PutImageEx(handle, ctypes.byref(info), ctypes.byref(image)),
                        self.error())
        self.assertEqual(info.Reserved0, 0xA5A5A5A5)
        return info

    def expect_failure(self, ok, text):
        self.assertFalse(ok)
        error = self.error()
        self.assertIsNotNone(error)
        self.assertIn(text, error[1])
        return error

    def test_size_checks_and_calls_without_a_sequence(self):
        handle, _ = self.create()
        picture = Picture(704, 576, 0)
        image = picture.image(0, 0)
        self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle))
        size = ctypes.c_int64()
        self.assertEqual(self.expect_failure(self.lib.PlxMpegExport_PutImage(handle, ctypes.byref(size), image),
                                             "No sequence started."),
                         (0, "PlxMpegExport_PutImage: No sequence started."))
        info = ExportInfo()
        info.Size = ctypes.sizeof(ExportInfo)
        self.assertEqual(self.expect_failure(self.lib.PlxMpegExport_PutImageEx(handle, info, image), "No sequence"),
                         (0, "PlxMpegExport_PutImageEx: No sequence started."))
        # Sizes are checked before the handle is looked up.
        cases = [
            (lambda: self.lib.PlxMpegExport_PutImageEx(0xDEAD, ExportInfo(Size=39), image),
             "PlxMpegExport_PutImageEx: Invalid structure size of TMpegExportInfo."),
            (lambda: self.lib.PlxMpegExport_PutImageEx(0xDEAD, info, ImageParams(Size=71)),
             "PlxMpegExport_PutImageEx: Invalid structure size of TMpegExportImageParams."),
            (lambda: self.lib.PlxMpegExport_PutImage(0xDEAD, ctypes.byref(size), ImageParams(Size=56)),
             "PlxMpegExport_PutImage: Invalid structure size of TMpegExportImageParams."),
            (lambda: self.lib.PlxMpegExport_StartSequence(0xDEAD, sequence(0, size=56)),
             "PlxMpegExport_StartSequence: Invalid structure size of TMpegExportSequenceParams."),
            (lambda: self.lib.PlxMpegExport_StartSequence(0xDEAD, sequence(0)), "Invalid handle value"),
            (lambda: self.lib.PlxMpegExport_StopSequence(0xDEAD), "Invalid handle value"),
        ]
        for call, text in cases:
            with self.subTest(text=text):
                self.assertEqual(self.expect_failure(call(), text)[1], text)
        self.assertTrue(self.lib.PlxMpegExport_Destroy(0))

    def test_raw_pictures_make_an_mpeg2_file(self):
        handle, path = self.create("raw.m2v")
        self.start(handle, sequence(0))
        pictures = [Picture(704, 576, i) for i in range(25)]
        sizes = [self.put(handle, picture.image(40 * i, 40 * i)) for i, picture in enumerate(pictures[:24])]
        self.assertEqual(sizes, sorted(set(sizes)))  # every picture adds bytes
        self.assertGreater(sizes[0], 0)
        info = self.put_ex(handle, pictures[24].image(960, 960))
        self.assertEqual((info.FrameCount, info.FrameDuration, info.Duration), (25, 40.0, 1000))
        self.assertEqual(info.FileSize, os.path.getsize(path))
        self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle))
        self.assertGreater(os.path.getsize(path), info.FileSize)  # the closing data
        probe = ffprobe(path, "codec_name", "width", "height", "nb_read_frames")
        self.assertEqual(probe, {"codec_name": "mpeg2video", "width": "704", "height": "576",
                                 "nb_read_frames": "25"})

    def test_frames_until_the_next_picture(self):
        ntsc = 1000.0 / 30
        cases = [  # height, time to the next picture, frames, frame duration
            (576, 45000, 750, 40.0),
            (576, 40, 1, 40.0),
            (576, 80, 2, 40.0),
            (480, 33, 1, ntsc),
            (480, 67, 2, ntsc),
            (480, 0, 1, ntsc),
        ]
        for height, step, frames, duration in cases:
            with self.subTest(height=height, step=step):
                handle, _ = self.create("frames_%d_%d.m2v" % (height, step))
                self.start(handle, sequence(0, height=height))
                picture = Picture(704, 576, 3)
                info = self.put_ex(handle, picture.image(1000, 1000 + step))
                self.assertEqual(info.FrameCount, frames)
                self.assertAlmostEqual(info.FrameDuration, duration, places=9)
                self.assertEqual(info.Duration, int(frames * duration))
                self.assertTrue(self.lib.PlxMpegExport_Destroy(handle))

    def test_ten_seconds_of_pictures_play_for_ten_seconds(self):
        # 25 pictures a second for 576 lines, 30 for 480 (times in whole milliseconds).
        for height, rate, count in ((576, 25, 250), (480, 30, 300)):
            with self.subTest(height=height):
                handle, path = self.create("ten_seconds_%d.m2v" % height)
                self.start(handle, sequence(0, height=height))
                pictures = [Picture(704, height, i) for i in range(5)]
                times = [i * 1000 // rate for i in range(count + 1)]
                for i in range(count):
                    info = self.put_ex(handle, pictures[i % 5].image(times[i], times[i + 1]))
                self.assertEqual((info.FrameCount, info.Duration), (count, 10000))
                self.assertAlmostEqual(info.FrameDuration, 1000.0 / rate, places=9)
                self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle))
                probe = ffprobe(path, "r_frame_rate", "avg_frame_rate", "nb_read_frames")
                self.assertEqual(probe, {"r_frame_rate": "%d/1" % rate, "avg_frame_rate": "%d/1" % rate,
                                         "nb_read_frames": str(count)})
                # The playing time of the stream's pictures by the times ffprobe gives them.
                done = subprocess.run(["ffprobe", "-v", "error", "-fflags", "+genpts", "-select_streams", "v:0",
                                       "-show_entries", "packet=dts_time,duration_time,size", "-of", "csv=p=0",
                                       path], capture_output=True, text=True, check=True, timeout=120)
                # The two zero bytes after the end code make a packet of their own.
                packets = [[float(value) for value in line.split(",")[:2]] for line in done.stdout.split()
                           if int(line.split(",")[2]) > 2]
                self.assertEqual(len(packets), count)
                seconds = packets[-1][0] - packets[0][0] + packets[-1][1]
                self.assertAlmostEqual(seconds, 10.0, delta=0.001)

    def test_an_unknown_type_ends_the_running_sequence(self):
        handle, path = self.create("refused.m2v")
        self.start(handle, sequence(0))
        picture = Picture(704, 576, 1)
        self.put(handle, picture.image(0, 0))
        self.assertEqual(
            self.expect_failure(self.lib.PlxMpegExport_StartSequence(handle, sequence(7)), "Invalid parameter"),
            (0, "PlxMpegExport_StartSequence: Invalid parameter."))
        with open(path, "rb") as written:
            self.assertTrue(written.read().endswith(SEQUENCE_END + b"\x00\x00"))
        self.expect_failure(self.lib.PlxMpegExport_PutImage(handle, None, picture.image(40, 40)),
                            "PlxMpegExport_PutImage: No sequence started.")

    def test_two_sequences_in_one_file(self):
        handle, path = self.create("two.m2v")
        pictures = [Picture(704, 576, i) for i in range(5)]
        for first, count in ((0, 3), (3, 2)):
            self.start(handle, sequence(0))
            for i in range(first, first + count):
                self.put(handle, pictures[i].image(40 * i, 40 * i))
        self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle))
        with open(path, "rb") as written:
            data = written.read()
        end = data.index(SEQUENCE_END)
        second_header = data.index(SEQUENCE_HEADER, end)
        self.assertEqual(data.count(SEQUENCE_END), 2)
        self.assertEqual(data[:end].count(PICTURE), 3)
        self.assertGreater(data.index(PICTURE, second_header), end)
        self.assertEqual(ffprobe(path, "nb_read_frames"), {"nb_read_frames": "5"})

    def test_encoder_types_write_through_the_standin(self):
        pictures = [Picture(352, 288, i) for i in range(10)]
        for export_type, codec in ((1, 0), (2, 1), (3, 4), (5, 5), (6, 6)):
            with self.subTest(export_type=export_type):
                handle, path = self.create("encoded_%d.pmpv" % export_type)
                seen = len(control_lines())
                self.start(handle, sequence(export_type, width=352, height=288, quality=60, frame_rate=12.5,
                                            text=b"lobby"))
                settings = [line for line in control_lines()[seen:] if line.startswith("settings ")]
                self.assertEqual(len(settings), 1)
                record = bytes.fromhex(settings[0].split()[1])
                self.assertEqual(len(record), 96)
                fields = struct.unpack_from("<IIIIIIiId", record)
                self.assertEqual(fields, (96, 0, codec, 1, 352, 288, 60, 0, 12.5))
                text_pointer, write, seek, tell, context = struct.unpack_from("<QQQQQ", record, 48)
                self.assertNotIn(0, (text_pointer, write, seek, tell, context))
                self.assertEqual(ctypes.string_at(text_pointer), b"lobby")
                for i, picture in enumerate(pictures):
                    info = self.put_ex(handle, picture.image(80 * i, 80 * (i + 1)))
                self.assertEqual((info.FrameCount, info.FrameDuration, info.Duration), (10, 80.0, 800))
                self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle))
                with open(path, "rb") as written:
                    data = written.read()
                self.assertEqual(data[:24], b"PMPV" + struct.pack("<IIId", codec, 352, 288, 12.5))
                frames = [struct.unpack_from("<4sqqI", data, 24 + 24 * i) for i in range(10)]
                self.assertEqual(frames, [(b"PFRM", 80 * i, 80 * (i + 1), pictures[i].crc()) for i in range(10)])
                self.assertEqual(data[24 + 240:], b"PEND" + struct.pack("<I", 10))
                self.assertEqual(self.check_with_standin(path), (0, "format=pmpv;frames=10"))

    def test_a_failed_encoder_write_is_reported_and_the_sequence_stops(self):
        handle, path = self.create("failing.pmpv")
        self.start(handle, sequence(2, width=352, height=288))
        picture = Picture(352, 288, 0)
        self.put(handle, picture.image(0, 40))
        with open(CONTROL, "a") as control:
            control.write("fail-write\n")
        size = ctypes.c_int64(-1)
        self.expect_failure(self.lib.PlxMpegExport_PutImage(handle, ctypes.byref(size), picture.image(40, 80)),
                            "THugeStream::WriteBuffer")
        self.assertEqual(size.value, -1)
        self.assertTrue(self.lib.PlxMpegExport_StopSequence(handle), self.error())
        with open(path, "rb") as written:
            data = written.read()
        self.assertEqual((len(data), data[-8:]), (24 + 24 + 8, b"PEND" + struct.pack("<I", 1)))

    def test_without_the_media_processor_encoder_types_fail(self):
        empty = os.path.join(self.folder, "no-libraries")
        os.mkdir(empty)
        done = subprocess.run(
            [sys.executable, "-c", "import test_plxdbi_mpeg_export as t; t.child_start_without_standin(%r)"
             % os.path.join(self.folder, "child.bin")],
            cwd=os.path.dirname(os.path.abspath(__file__)), env=dict(os.environ, HALCYRA_LIB_DIR=empty, **{CHILD_MARK: "1"}),
            capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        started, error_class, error_code, message = done.stdout.splitlines()[0].split("\t")
        self.assertEqual((started, error_class, error_code), ("False", "0", "0"))
        self.assertTrue(message.startswith("PlxMediaProcessor library not available: "), message)
        self.assertIn("libPlxMediaProcessor.so", message)
        # The running MPEG-2 sequence was finished first; none runs after the failure.
        self.assertEqual(done.stdout.splitlines()[1:], [(SEQUENCE_END + b"\x00\x00").hex(), "False"])

    def test_a_descriptor_is_owned_and_a_held_file_refused(self):
        fd = os.open("/dev/full", os.O_WRONLY)
        handle = ctypes.c_uint32()
        self.assertTrue(self.lib.PlxMpegExport_CreateByHandle(ctypes.byref(handle), fd))
        self.start(handle.value, sequence(0))
        picture = Picture(704, 576, 0)
        error = self.expect_failure(self.lib.PlxMpegExport_PutImage(handle.value, None, picture.image(0, 0)),
                                    "THugeStream::WriteBuffer")
        self.assertEqual(error[0], 2)  # a system error
        self.assertTrue(self.lib.PlxMpegExport_Destroy(handle.value))
        with self.assertRaises(OSError):
            fcntl.fcntl(fd, fcntl.F_GETFD)

        held, path = self.create("held.m2v")
        second = ctypes.c_uint32(55)
        self.expect_failure(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(second), utf16(path), 0),
                            "THugeFileStream::CheckedOpen: file create/open error!")
        self.assertEqual(second.value, 0)
        self.assertTrue(self.lib.PlxMpegExport_Destroy(held))
        self.assertTrue(self.lib.PlxMpegExport_CreateByFileName(ctypes.byref(second), utf16(path), 0))
        self.assertTrue(self.lib.PlxMpegExport_Destroy(second.value))
        closed = os.open(os.devnull, os.O_RDONLY)
        os.close(closed)
        self.expect_failure(self.lib.PlxMpegExport_CreateByHandle(ctypes.byref(second), closed),
                            "PlxMpegExport_CreateByHandle")
        self.assertEqual(second.value, 0)

    def check_with_standin(self, path):
        """The stand-in checker's answer for a file it reads through the four callbacks."""
        return StandinChecker().check(path)


class StandinChecker:
    PROGRESS = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p)
    READ = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)
    SEEK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32)
    TELL = ctypes.CFUNCTYPE(ctypes.c_int64, ctypes.c_void_p)

    class Callbacks(ctypes.Structure):
        pass

    Callbacks._fields_ = [("Size", ctypes.c_uint32), ("Reserved0", ctypes.c_uint32), ("UserValue", ctypes.c_uint32),
                          ("Progress", PROGRESS), ("Read", READ), ("Seek", SEEK), ("Tell", TELL),
                          ("Context", ctypes.c_void_p)]

    def __init__(self):
        self.lib = ctypes.CDLL(STANDIN)
        self.lib.M4ACreate.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(self.Callbacks)]
        self.lib.M4AAuthenticateEx.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32),
                                               ctypes.POINTER(ctypes.c_char_p)]
        self.lib.M4AAuthenticate.argtypes = [ctypes.c_void_p]
        self.lib.M4ADestroy.argtypes = [ctypes.c_void_p]

    def check(self, path, answers=None):
        """(result, text); answers: the Progress callback's answers in turn (True once they run out)."""
        answers = list(answers or [])
        self.progress_calls = 0

        def progress(_):
            self.progress_calls += 1
            return answers.pop(0) if answers else True

        with open(path, "rb") as file:
            def read(_, buffer, length):
                data = file.read(length)
                ctypes.memmove(buffer, data, len(data))
                return len(data)

            callbacks = self.Callbacks(56, 0, 0, self.PROGRESS(progress), self.READ(read),
                                       self.SEEK(lambda _, low, high: file.seek(high << 32 | low) and None),
                                       self.TELL(lambda _: file.tell()), None)
            checker = ctypes.c_void_p()
            assert self.lib.M4ACreate(ctypes.byref(checker), ctypes.byref(callbacks)) == 0
            length, text = ctypes.c_int32(-1), ctypes.c_char_p()
            result = self.lib.M4AAuthenticateEx(checker, 1, ctypes.byref(length), ctypes.byref(text))
            described = ctypes.string_at(text, length.value).decode()
            again = self.lib.M4AAuthenticate(checker)
            self.lib.M4ADestroy(checker)
            assert again == result
            return result, described


class StandinCheckerFormats(unittest.TestCase):
    def test_only_complete_containers_of_its_own(self):
        frame = b"PFRM" + struct.pack("<qqI", 0, 40, 1234)
        header = b"PMPV" + struct.pack("<IIId", 0, 352, 288, 25.0)
        cases = [
            (header + frame * 2 + b"PEND" + struct.pack("<I", 2), (0, "format=pmpv;frames=2")),
            (header + b"PEND" + struct.pack("<I", 0), (0, "format=pmpv;frames=0")),
            (header + frame * 2 + b"PEND" + struct.pack("<I", 3), (3, "")),  # the count differs
            (header + frame + b"PEND" + struct.pack("<I", 1) + b"x", (3, "")),  # bytes after the end
            (header + frame[:10], (3, "")),  # cut in a frame
            (header + frame, (3, "")),  # no end
            (b"plain text\n", (3, "")),
            (b"", (3, "")),
        ]
        folder = tempfile.mkdtemp(dir=WORK)
        for i, (data, expected) in enumerate(cases):
            with self.subTest(case=i):
                path = os.path.join(folder, "case%d" % i)
                with open(path, "wb") as out:
                    out.write(data)
                self.assertEqual(StandinChecker().check(path), expected)

    def test_progress_is_asked_per_mebibyte_and_may_stop_the_check(self):
        frames = 50000  # 1.2 MB
        data = (b"PMPV" + struct.pack("<IIId", 0, 352, 288, 25.0) + (b"PFRM" + struct.pack("<qqI", 0, 40, 7)) * frames
                + b"PEND" + struct.pack("<I", frames))
        path = os.path.join(tempfile.mkdtemp(dir=WORK), "large.pmpv")
        with open(path, "wb") as out:
            out.write(data)
        checker = StandinChecker()
        self.assertEqual(checker.check(path), (0, "format=pmpv;frames=%d" % frames))
        # Asked before the first byte and once more after the first MiB, each time for both checks.
        self.assertEqual(checker.progress_calls, 4)
        self.assertEqual(checker.check(path, [True, False] * 2), (4, ""))  # both checks stopped


def tearDownModule():
    shutil.rmtree(WORK, True)


if __name__ == "__main__":
    unittest.main()
