#!/usr/bin/env python3
"""Shrink mode and the channel and user lookups of backups through
plxdbi-probe, and the stand-in of the video analysis library's privacy
transcoder driven through its object's slots with ctypes.

plxdbi-probe backup-shrink MODE VALUE: "config interval I count C tolerance T
max-error E count-clamp K", then per input line "SampleID BackLink TimeStamp
MediaClass MediaSubClass DifferentialType" either "keep ID error E" or
"drop ID" ("bad-line N" for a line that is none).
plxdbi-probe backup-channel SETUPXML CHANNEL [USER]: "fisheye CODE [TEXT]",
"privacy CODE [TEXT]", "ias KIND CODE GUID...", "name-and-order CODE [NAME
ORDER]", "media-channels CODE GUID...", "sub-nodes COUNT GUID...", "user CODE
[NAME RIGHTS]"; texts with tab, CR, LF and backslash escaped.
"""

import ctypes
import os
import struct
import subprocess
import tempfile
import unittest
import uuid
import zlib

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
STAND_IN_DIR = os.path.join(os.path.dirname(os.path.abspath(BIN)), "outside", "PlxVCA")


def probe(*args, stdin=""):
    run = subprocess.run([PROBE, *args], input=stdin, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args, run.returncode, run.stderr))
    return run.stdout.splitlines()


def shrink(mode, value, samples):
    text = "".join("%d %d %d %d %d %d\n" % s for s in samples)
    lines = probe("backup-shrink", str(mode), str(value), stdin=text)
    return lines[0], lines[1:]


def key(sample_id, time_stamp):
    return (sample_id, 0, time_stamp, 0, 4, 0)


def kept(lines):
    return [int(line.split()[1]) for line in lines if line.startswith("keep")]


class Shrink(unittest.TestCase):
    def test_by_time_keeps_pictures_a_full_interval_apart_within_the_tolerance(self):
        config, lines = shrink(0, 1000, [key(i + 1, t) for i, t in enumerate((0, 400, 990, 1500, 2100))])
        self.assertEqual(config, "config interval 1000 count 1000 tolerance 500 max-error 500 count-clamp 30")
        self.assertEqual(lines, ["keep 1 error 0", "drop 2", "keep 3 error -10", "keep 4 error -500", "drop 5"])

    def test_by_count_keeps_the_first_and_then_every_tenth_after_the_clamped_start(self):
        config, lines = shrink(1, 10, [key(i, 40 * i) for i in range(1, 61)])
        self.assertEqual(config, "config interval 67 count 10 tolerance 33 max-error 33 count-clamp 5")
        self.assertEqual(kept(lines), [1, 16, 26, 36, 46, 56])

    def test_a_predicted_picture_must_refer_to_the_last_kept_key_picture(self):
        for back_link, expected in ((1, "drop 3"), (2, "keep 3 error 0")):
            _, lines = shrink(0, 1000, [key(1, 0), key(2, 1000), (3, back_link, 2000, 0, 4, 1)])
            self.assertEqual(lines[2], expected, back_link)
        # By count: the fifteen after the first key picture fill the count.
        for back_link, expected in ((7, "drop 16"), (1, "keep 16 error 33")):
            samples = [key(i, 40 * i) for i in range(1, 16)] + [(16, back_link, 640, 0, 4, 1)]
            _, lines = shrink(1, 10, samples)
            self.assertEqual(lines[-1], expected, back_link)

    def test_media_classes_other_than_video(self):
        for mode in (0, 1):
            _, lines = shrink(mode, 1000, [key(1, 0), (2, 0, 1, 1, 0, 0), (3, 0, 2, 2, 0, 0), (4, 0, 3, 1, 0, 0)])
            self.assertEqual(lines[1:], ["keep 2 error 0", "drop 3", "keep 4 error 0"], mode)

    def test_configured_limits(self):
        cases = (
            ((0, 10), "config interval 67 count 10 tolerance 33 max-error 33 count-clamp 5"),
            ((0, 100000), "config interval 100000 count 32767 tolerance 500 max-error 2000 count-clamp 30"),
            ((1, 1), "config interval 67 count 2 tolerance 33 max-error 33 count-clamp 1"),
            ((0, 20000000), "config interval 10000000 count 32767 tolerance 500 max-error 2000 count-clamp 30"),
        )
        for (mode, value), expected in cases:
            self.assertEqual(shrink(mode, value, [])[0], expected)

    def test_lines_that_are_no_sample(self):
        lines = probe("backup-shrink", "0", "1000",
                      stdin="1 0 0 0 4\n2 0 0 0 4 0 9\n3 0 0 0 256 0\n281474976710656 0 0 0 4 0\nx 0 0 0 4 0\n\n"
                            "281474976710655 0 0 0 4 0\n")
        self.assertEqual(lines[1:], ["bad-line 1", "bad-line 2", "bad-line 3", "bad-line 4", "bad-line 5",
                                     "keep 281474976710655 error 0"])


def guid(n):
    return "{%08X-1111-2222-0102-030405060708}" % n


def shown(n):
    """A GUID as the probe prints it."""
    return guid(n).strip("{}").lower()


def value(name, kind, text):
    return '<Value Name="%s" ValueType="%s" Value="%s"/>' % (name, kind, text)


def node(name, *parts, node_id=None):
    ident = ' NodeID="%s"' % node_id if node_id else ""
    return '<Node Name="%s"%s>%s</Node>' % (name, ident, "".join(parts))


def entry(name, ident, order, text):
    return node(name, value("Order", "ntInt32", order), value("Name", "ntWideString", text),
                node("Params", value("Mask", "ntWideString", text)), node_id=guid(ident))


HW_MAIN, HW_EDGE, HW_INT = 1, 2, 3
MAIN, EDGE, ORDERS, INT_CAM = 10, 11, 12, 13
ZONE, OWN = 20, 22
NO_PASSWORD, ADMIN = 30, 31
SETUP = node(
    "", node(
        "System",
        node("Hardware", node("M1", node(
            "Channels",
            node("c0", value("id", "ntInt32", 0), value("FishEyeCam", "ntBool", 1),
                 node("FishEyeSettings", value("Lens", "ntInt32", 180)), node_id=guid(HW_MAIN)),
            node("c1", value("id", "ntInt32", 1), value("EdgeRecordingChannel", "ntBool", 1), node_id=guid(HW_EDGE)),
            node("c2", value("id", "ntInt32", 2), value("FishEyeCam", "ntInt32", 1), node_id=guid(HW_INT))))),
        node("MediaChannels",
             node("a", value("GlobalNumber", "ntInt32", 2), value("HardwareChannel", "ntLinkPliSetLinkNull",
                                                                  guid(HW_MAIN)),
                  node("IASSettings", node("PrivacyMasking", entry("x", 21, 1, "later"), entry("y", ZONE, 0, "zone"))),
                  node_id=guid(MAIN)),
             node("b", value("GlobalNumber", "ntInt32", 1), value("HardwareChannel", "ntLinkPliSetLinkNull",
                                                                  guid(HW_EDGE)),
                  node("IASSettings", node("PrivacyMasking", entry("x", OWN, 0, "own"))), node_id=guid(EDGE)),
             node("c", value("GlobalNumber", "ntInt32", 3),
                  node("IASSettings", node("PrivacyMasking", entry("x", 23, 1, "first"), entry("y", 24, 2, "second"))),
                  node_id=guid(ORDERS)),
             node("d", value("GlobalNumber", "ntInt32", 4), value("HardwareChannel", "ntLinkPliSetLinkNull",
                                                                  guid(HW_INT)), node_id=guid(INT_CAM)),
             node("e", node_id=guid(14))),
        node("Users",
             node("u", value("Name", "ntWideString", "nopass"), value("UserRights", "ntInt32", 1),
                  node_id=guid(NO_PASSWORD)),
             node("v", value("Name", "ntWideString", "admin"), value("Password", "ntString", "pw"),
                  value("UserRights", "ntInt32", 5), node_id=guid(ADMIN)))),
    node_id=guid(0xAB))


class Channel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.setup_file = os.path.join(cls.folder.name, "setup.xml")
        with open(cls.setup_file, "w", encoding="utf-8") as f:
            f.write(SETUP)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def lookups(self, channel, user=None):
        args = ["backup-channel", self.setup_file, guid(channel)] + ([guid(user)] if user else [])
        return {line.split(" ", 2)[0] + ("" if not line.startswith("ias") else line.split()[1]): line
                for line in probe(*args)}

    def test_edge_channel_answers_the_main_channels_order_zero_entry(self):
        result = self.lookups(EDGE)
        self.assertTrue(result["privacy"].startswith("privacy 0 "))
        text = result["privacy"][len("privacy 0 "):]
        self.assertIn('Value="zone"', text)
        self.assertNotIn('Value="own"', text)
        self.assertIn(shown(ZONE), text.lower())
        self.assertTrue(result["fisheye"].startswith("fisheye 0 "))
        self.assertIn('Name="Lens"', result["fisheye"])

    def test_codes_of_the_lookups(self):
        orders = self.lookups(ORDERS)
        self.assertEqual(orders["privacy"], "privacy 18")
        self.assertEqual(orders["fisheye"], "fisheye 1")
        self.assertEqual(orders["ias5"], "ias 5 17")
        self.assertEqual(orders["ias6"], "ias 6 0 %s %s" % (shown(23), shown(24)))
        self.assertEqual(orders["ias0"], "ias 0 1")
        unknown = self.lookups(99)
        for name in ("privacy", "fisheye", "ias0", "ias6"):
            self.assertIn(" 14", unknown[name], name)
        self.assertEqual(unknown["ias5"], "ias 5 17")
        self.assertEqual(unknown["name-and-order"], "name-and-order 18")
        self.assertEqual(self.lookups(14)["name-and-order"], "name-and-order 0 default 0")
        self.assertEqual(unknown["media-channels"], "media-channels 0 %s %s %s %s" % (shown(EDGE), shown(MAIN),
                                                                                   shown(ORDERS), shown(INT_CAM)))
        self.assertTrue(unknown["sub-nodes"].startswith("sub-nodes 5 %s %s" % (shown(MAIN), shown(EDGE))))

    def test_fish_eye_flag_of_another_type_raises_the_cast_error(self):
        run = subprocess.run([PROBE, "backup-channel", self.setup_file, guid(INT_CAM)], capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("Cannot cast a value of ntInt32 to ntBool during read.", run.stdout + run.stderr)

    def test_users(self):
        self.assertEqual(self.lookups(MAIN, NO_PASSWORD)["user"], "user 1")
        self.assertEqual(self.lookups(MAIN, ADMIN)["user"], "user 0 admin 5")
        self.assertEqual(self.lookups(MAIN, 77)["user"], "user 5")


IID = ctypes.c_void_p
QUERY = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)
COUNT = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)
INIT = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_wchar_p)


class Media(ctypes.Structure):
    _fields_ = [("PayloadLength", ctypes.c_uint32), ("Payload", ctypes.c_void_p), ("Header", ctypes.c_void_p),
                ("Codec", ctypes.c_void_p)]


MEDIA = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.POINTER(Media))


def chunk(sub_class, frame_type, payload):
    data = bytearray(80 + len(payload))
    data[9] = sub_class
    struct.pack_into("<HI", data, 10, 80, len(data))
    data[24 + 33] = frame_type
    data[80:] = payload
    return bytes(data)


class StandIn(unittest.TestCase):
    """The stand-in as its caller sees it: the factory, the object's six slots
    and the lines of its control file. Settings go in as UTF-16 (Python's
    c_wchar_p is 32-bit on Linux, so the text is passed as UTF-16 bytes)."""

    @classmethod
    def setUpClass(cls):
        cls.lib = ctypes.CDLL(os.path.join(STAND_IN_DIR, "libPlxVCA.so"))
        cls.lib.CreateSimplePrivacyTranscoder.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_int32]
        cls.lib.CreateSimplePrivacyTranscoder.restype = ctypes.c_int32

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.control = os.path.join(self.folder.name, "control")
        os.environ["HALCYRA_PLXVCA_CONTROL"] = self.control

    def tearDown(self):
        del os.environ["HALCYRA_PLXVCA_CONTROL"]
        self.folder.cleanup()

    def lines(self):
        if not os.path.exists(self.control):
            return []
        with open(self.control, encoding="utf-8") as f:
            return f.read().splitlines()

    def create(self, quality=90):
        out = ctypes.c_void_p()
        result = self.lib.CreateSimplePrivacyTranscoder(ctypes.byref(out), quality)
        return result, out.value

    def slot(self, obj, index, prototype):
        table = ctypes.cast(ctypes.c_void_p.from_address(obj).value, ctypes.POINTER(ctypes.c_void_p))
        return prototype(table[index])

    def init(self, obj, text):
        wide = ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")
        return self.slot(obj, 3, ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_void_p))(obj, wide)

    def media(self, data):
        buffer = ctypes.create_string_buffer(data, len(data))
        base = ctypes.addressof(buffer)
        return buffer, Media(len(data) - 80, base + 80, base, base + 24)

    def test_transcode_output_and_the_lines_of_every_call(self):
        result, obj = self.create(77)
        self.assertEqual(result, 0)
        self.assertTrue(obj)
        self.assertTrue(self.init(obj, "zones \u00e9"))
        self.assertFalse(self.init(obj, "please reject"))
        self.assertFalse(self.init(obj, ""))
        for payload in (b"first ref", b"second"):
            keep, media = self.media(chunk(4, 0, payload))
            self.assertEqual(self.slot(obj, 5, MEDIA)(obj, ctypes.byref(media)), 0)
        keep, media = self.media(chunk(9, 2, b"the picture"))
        self.assertEqual(self.slot(obj, 4, MEDIA)(obj, ctypes.byref(media)), 0)
        header = ctypes.string_at(media.Header, 24)
        codec = ctypes.string_at(media.Codec, 56)
        payload = ctypes.string_at(media.Payload, media.PayloadLength)
        self.assertEqual(media.Codec, media.Header + 24)
        self.assertEqual(header[9], 9)
        self.assertEqual(struct.unpack_from("<HI", header, 10), (80, 80 + len(payload)))
        self.assertEqual(codec[33], 1)
        self.assertEqual(payload, b"PLXVCA" + struct.pack("<II", zlib.crc32(b"the picture"), 2))
        # The count starts again after each transcode; frame type 0 stays 0.
        keep, media = self.media(chunk(4, 0, b""))
        self.assertEqual(self.slot(obj, 4, MEDIA)(obj, ctypes.byref(media)), 0)
        self.assertEqual(ctypes.string_at(media.Codec, 56)[33], 0)
        self.assertEqual(ctypes.string_at(media.Payload, 14), b"PLXVCA" + struct.pack("<II", 0, 0))
        self.assertEqual(self.slot(obj, 1, COUNT)(obj), 2)
        self.assertEqual(self.slot(obj, 2, COUNT)(obj), 1)
        self.assertEqual(self.slot(obj, 2, COUNT)(obj), 0)
        self.assertEqual(self.lines(), ["create 77", "init zones \u00e9", "init please reject", "init ",
                                        "decompress 9", "decompress 6", "transcode 11 2", "transcode 0 0",
                                        "release", "release"])

    def test_requests_of_the_control_files_first_line(self):
        with open(self.control, "w") as f:
            f.write("no-object\n")
        self.assertEqual(self.create(), (1, None))
        with open(self.control, "w") as f:
            f.write("refuse-init\n")
        _, obj = self.create()
        self.assertFalse(self.init(obj, "fine"))
        with open(self.control, "w") as f:
            f.write("fail-transcode\n")
        keep, media = self.media(chunk(4, 0, b"p"))
        self.assertEqual(self.slot(obj, 4, MEDIA)(obj, ctypes.byref(media)), 7)
        self.assertEqual(self.slot(obj, 2, COUNT)(obj), 0)
        self.assertEqual(self.lines()[1:], ["transcode 1 0", "release"])


if __name__ == "__main__":
    unittest.main()
