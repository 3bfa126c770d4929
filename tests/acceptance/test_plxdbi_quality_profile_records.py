#!/usr/bin/env python3
"""libPlxDBI.so's quality profile record exports through ctypes: the two
lists, the common settings and the seven codec records with their stored
value types and defaults.

C interface (after the registry handle, the int32 result last):
  PlxRegistry_GetVideoQualityProfiles / GetAudioQualityProfiles(GUID callback, user, result)
  PlxRegistry_GetQualityProfileSettings(wide callback, id, int32* order, name user, description user, result)
  PlxRegistry_SetQualityProfileSettings(id in/out, int32* order in/out, name, description, result)
  PlxRegistry_Get<codec>QualityProfileSettings(id, record*, result), Set(id, const record*, result)
Codec records (little-endian, offsets from the layout of each record; bytes
no field names are left alone):
  JPEG and IP camera JPEG 12: int8 VideoSubClass, int8 colorCoding, int8 QualityLevel, -, int32 HSize, int32 VSize
  plug-in 12: int8 QualityLevel, 3 unused, int32 HSize, int32 VSize
  H.264 16: int32 reserved0, int32 hSize, int32 vSize, int8 qualityLevel, 3 unused
  MPEG-2 20: int8 x4 (VideoSubClass, colorCoding, QualityLevel, QualityLevelBFrames), int32 x4
  MPEG-4 72: see MPEG4 below; audio 16: int8 AudioFormat, -, int32 NumberOfChannels, -, int32 SampleRate
"""

import ctypes
import struct
import unittest

from plx_media_records import (NEW_AUDIO_PROFILE, NEW_ENTRY, NEW_VIDEO_PROFILE, UNKNOWN_ID, GuidList, RecordsCase,
                               WideTexts, wide)
from test_plxdbi_config_tree_exports import NT_INT8, NT_INT16, NT_INT32, USER, i32

VIDEO = "/System/QualityProfiles/Video"
AUDIO = "/System/QualityProfiles/Audio"
I8, I16, I32 = ("b", NT_INT8), ("h", NT_INT16), ("i", NT_INT32)

# codec: child, size, [(offset, value name, (struct code, stored type), default)]
JPEG_FIELDS = [(0, "VideoSubClass", I8, 3), (1, "colorCoding", I8, 1), (2, "QualityLevel", I8, 90),
               (4, "HSize", I32, 704), (8, "VSize", I32, 288)]
MPEG4_FIELDS = [
    (0, "sequenceMode", I32, 2), (4, "gopMode", I32, 0), (8, "gopSize", I32, 18), (12, "deinterlaceMode", I32, 1),
    (16, "aspectRatio", I32, 1), (20, "HSize", I32, 720), (24, "VSize", I32, 576), (28, "qualityLevel", I8, 90),
    (32, "bitrateControl", I32, 0), (36, "bitrate", I32, 2194304), (40, "peakBitrate", I32, 4194404),
    (44, "convergationSpeed", I16, 70), (46, "motionSearchRange", I16, 32), (48, "hSubWindowEnable", I8, 0),
    (49, "vSubWindowEnable", I8, 0), (52, "hSubPixelOffset", I32, 0), (56, "vSubPixelOffset", I32, 0),
    (60, "dropFrame", I32, 0), (64, "signalType", I32, 1), (68, "horizontalScaleEnable", I8, 0),
    (69, "verticalScaleEnable", I8, 0), (70, "subSamplingEnable", I8, 0)]
CODECS = {
    "MrvJpeg": ("Jpeg", 12, JPEG_FIELDS),
    "IPCameraJpeg": ("IPCameraJpeg", 12, JPEG_FIELDS),
    "Plugin": ("Plugin", 12, [(0, "QualityLevel", I8, 90), (4, "HSize", I32, 704), (8, "VSize", I32, 288)]),
    "H264": ("H264", 16, [(0, "reserved0", I32, 15), (4, "hSize", I32, 720), (8, "vSize", I32, 576),
                          (12, "qualityLevel", I8, 90)]),
    "MrvMpeg2": ("Mpeg", 20, [(0, "VideoSubClass", I8, 4), (1, "colorCoding", I8, 2), (2, "QualityLevel", I8, 90),
                              (3, "QualityLevelBFrames", I8, 181), (4, "HSize", I32, 704), (8, "VSize", I32, 288),
                              (12, "gopSize", I32, -15), (16, "peakBitrate", I32, 9437184)]),
    "Mpeg4": ("Mpeg4", 72, MPEG4_FIELDS),
    "Audio": ("Params", 16, [(0, "AudioFormat", I8, 0), (4, "NumberOfChannels", I32, 2),
                             (12, "SampleRate", I32, 48000)]),
}


def field(record, offset, code):
    """A field as the caller sees it; 8-bit fields are unsigned bytes."""
    code = "B" if code == "b" else code
    return struct.unpack_from("<" + code, record, offset)[0]


def put(record, offset, code, value):
    struct.pack_into("<" + ("B" if code == "b" else code), record, offset, value & 0xFF if code == "b" else value)


def expected_default(code, default):
    return default & 0xFF if code == "b" else default


class ProfilesCase(RecordsCase):
    def set_profile(self, guid, order, name="p", description="d"):
        profile = (ctypes.c_uint8 * 16).from_buffer_copy(guid)
        number = i32(order)
        result = self.call("PlxRegistry_SetQualityProfileSettings", profile, ctypes.byref(number), wide(name),
                           wide(description))
        return result, bytes(profile), number.value

    def new_video(self, order=0):
        result, profile, _ = self.set_profile(NEW_VIDEO_PROFILE, order)
        self.assertEqual(result, 0)
        return profile

    def codec_get(self, codec, profile, record):
        return self.call("PlxRegistry_Get%sQualityProfileSettings" % codec, profile, record)

    def codec_set(self, codec, profile, record):
        return self.call("PlxRegistry_Set%sQualityProfileSettings" % codec, profile, record)


class Lists(ProfilesCase):
    def test_lists_by_order_and_1_without_the_list_node(self):
        for name in ("PlxRegistry_GetVideoQualityProfiles", "PlxRegistry_GetAudioQualityProfiles"):
            with self.subTest(name):
                listed = GuidList()
                self.assertEqual(self.call(name, listed.function, USER), 1)
                self.assertEqual(listed.calls, [])
        second = self.entry(VIDEO, "0000", Order=9)
        first = self.entry(VIDEO, "0001", Order=2)
        audio = self.entry(AUDIO, "0000", Order=0)
        for name, expected in [("PlxRegistry_GetVideoQualityProfiles", [None, first, second]),
                               ("PlxRegistry_GetAudioQualityProfiles", [None, audio])]:
            with self.subTest(name):
                listed = GuidList()
                self.assertEqual(self.call(name, listed.function, USER), 0)
                self.assertEqual(listed.calls, expected)


class Settings(ProfilesCase):
    def settings(self, profile):
        sink = WideTexts()
        order = i32(-99)
        result = self.call("PlxRegistry_GetQualityProfileSettings", sink.function, profile, ctypes.byref(order),
                           ctypes.c_void_p(1), ctypes.c_void_p(2))
        return result, order.value, sink.texts.get(1), sink.texts.get(2)

    def test_new_video_profile_with_order_200_takes_the_first_free_number_from_200(self):
        for order in (0, 1, 2, 3, 4, 5, 200):
            self.new_video(order)
        # Audio profiles do not count.
        self.assertEqual(self.set_profile(NEW_AUDIO_PROFILE, 201)[0], 0)
        result, profile, order = self.set_profile(NEW_VIDEO_PROFILE, 200, "Hoch", "volle Rate")
        self.assertEqual((result, order), (0, 201))
        self.assertEqual(self.int32_of(self.node_of(profile), "Order"), 201)
        self.assertEqual(self.settings(profile), (0, 201, [("Hoch", 4)], [("volle Rate", 10)]))

    def test_other_orders_are_stored_as_given(self):
        self.new_video(7)
        result, profile, order = self.set_profile(NEW_VIDEO_PROFILE, 7)
        self.assertEqual((result, order), (0, 7))
        _, audio, order = self.set_profile(NEW_AUDIO_PROFILE, -1)
        self.assertEqual(order, -1)
        self.assertEqual(self.sub_names(self.get_node(AUDIO.encode())), ["0000"])
        self.assertEqual(self.settings(audio)[:2], (0, -1))

    def test_unknown_profile_and_the_general_new_entry_id_give_23(self):
        for guid in (UNKNOWN_ID, NEW_ENTRY):
            with self.subTest(guid=guid.hex()):
                result, profile, _ = self.set_profile(guid, 3)
                self.assertEqual((result, profile), (23, guid))
                self.assertEqual(self.settings(guid), (23, -99, None, None))

    def test_settings_need_order_and_name_and_default_the_description(self):
        cases = [("all", {"Order": 4, "Name": "n", "Description": "d"}, (0, 4, [("n", 1)], [("d", 1)])),
                 ("no description", {"Order": 4, "Name": "n"}, (0, 4, [("n", 1)], [("", 0)])),
                 ("no order", {"Name": "n"}, (1, -99, None, None)),
                 ("no name", {"Order": 4}, (1, -99, None, None))]
        for index, (label, values, expected) in enumerate(cases):
            with self.subTest(label):
                self.assertEqual(self.settings(self.entry(VIDEO, "%04d" % index, **values)), expected)


class Codecs(ProfilesCase):
    def test_missing_child_gives_1_and_leaves_the_record(self):
        profile = self.new_video()
        for codec, (_, size, _) in CODECS.items():
            with self.subTest(codec):
                record = (ctypes.c_uint8 * size)(*([0x5A] * size))
                self.assertEqual(self.codec_get(codec, profile, record), 1)
                self.assertEqual(bytes(record), b"\x5a" * size)

    def test_unknown_profile_gives_23_for_get_and_set(self):
        for codec, (_, size, _) in CODECS.items():
            with self.subTest(codec):
                record = (ctypes.c_uint8 * size)()
                self.assertEqual(self.codec_get(codec, UNKNOWN_ID, record), 23)
                self.assertEqual(self.codec_set(codec, UNKNOWN_ID, record), 23)

    def test_an_empty_child_reads_every_default(self):
        profile = self.new_video()
        node = self.node_of(profile)
        for codec, (child, size, fields) in CODECS.items():
            with self.subTest(codec):
                self.sub(node, child.encode())
                record = bytearray([0x5A] * size)
                buffer = (ctypes.c_uint8 * size).from_buffer(record)
                self.assertEqual(self.codec_get(codec, profile, buffer), 0)
                del buffer
                for offset, name, (code, _), default in fields:
                    self.assertEqual(field(record, offset, code), expected_default(code, default), name)

    def test_jpeg_size_absent_or_of_another_type_reads_704(self):
        profile = self.new_video()
        jpeg = self.sub(self.node_of(profile), b"Jpeg")
        record = (ctypes.c_uint8 * 12)()
        self.assertEqual(self.codec_get("MrvJpeg", profile, record), 0)
        self.assertEqual(field(bytes(record), 4, "i"), 704)
        self.ok(self.lib.PlxRegNode_WriteInt16(jpeg, b"HSize", 640))
        self.assertEqual(self.codec_get("MrvJpeg", profile, record), 0)
        self.assertEqual(field(bytes(record), 4, "i"), 704)
        self.ok(self.lib.PlxRegNode_WriteInt32(jpeg, b"HSize", 640))
        self.assertEqual(self.codec_get("MrvJpeg", profile, record), 0)
        self.assertEqual(field(bytes(record), 4, "i"), 640)

    def test_written_fields_are_stored_with_their_types_and_read_back(self):
        # The codec exports do not look at the profile's list: an audio profile takes a video record.
        _, profile, _ = self.set_profile(NEW_AUDIO_PROFILE, 0)
        for codec, (child, size, fields) in CODECS.items():
            with self.subTest(codec):
                record = bytearray([0xA5] * size)
                values = {}
                for number, (offset, name, (code, _), _) in enumerate(fields):
                    value = {"b": 100 + number, "h": -300 - number, "i": -70000 - number}[code]
                    put(record, offset, code, value)
                    values[name] = (offset, code, value)
                self.assertEqual(self.codec_set(codec, profile, (ctypes.c_uint8 * size).from_buffer(record)), 0)
                stored = self.get_node(("%s/%s" % (self.path_of(profile), child)).encode())
                for name, (offset, code, value) in values.items():
                    stored_type = dict((n, t) for _, n, (_, t), _ in fields)[name]
                    self.assertEqual(self.value_type(stored, name), stored_type, name)
                self.assertEqual(len(self.value_names(stored)), len(fields))
                # Read into a record whose unnamed bytes differ: they stay.
                back = bytearray([0x3C] * size)
                self.assertEqual(self.codec_get(codec, profile, (ctypes.c_uint8 * size).from_buffer(back)), 0)
                named = set()
                for name, (offset, code, value) in values.items():
                    width = struct.calcsize(code)
                    named.update(range(offset, offset + width))
                    expected = value & 0xFF if code == "b" else value
                    self.assertEqual(field(back, offset, code), expected, name)
                for offset in set(range(size)) - named:
                    self.assertEqual(back[offset], 0x3C, "byte %d of %s" % (offset, codec))

    def test_mpeg4_record_round_trip_of_its_22_fields(self):
        profile = self.new_video()
        self.assertEqual(len(MPEG4_FIELDS), 22)
        record = bytearray(72)
        for number, (offset, _, (code, _), _) in enumerate(MPEG4_FIELDS):
            put(record, offset, code, number + 1)
        unnamed = [29, 30, 31, 50, 51, 71]
        for offset in unnamed:
            record[offset] = 0xEE
        self.assertEqual(self.codec_set("Mpeg4", profile, (ctypes.c_uint8 * 72).from_buffer(record)), 0)
        back = bytearray(72)
        for offset in unnamed:
            back[offset] = 0x11
        self.assertEqual(self.codec_get("Mpeg4", profile, (ctypes.c_uint8 * 72).from_buffer(back)), 0)
        for number, (offset, name, (code, _), _) in enumerate(MPEG4_FIELDS):
            self.assertEqual(field(back, offset, code), number + 1, name)
        for offset in unnamed:
            self.assertEqual(back[offset], 0x11)

    def test_b_frame_quality_181_reads_back_181(self):
        profile = self.new_video()
        record = bytearray(20)
        put(record, 3, "b", 181)
        self.assertEqual(self.codec_set("MrvMpeg2", profile, (ctypes.c_uint8 * 20).from_buffer(record)), 0)
        back = (ctypes.c_uint8 * 20)()
        self.assertEqual(self.codec_get("MrvMpeg2", profile, back), 0)
        self.assertEqual(back[3], 181)

    # ---- helpers ----

    def path_of(self, guid):
        return self.text_of(self.lib.PlxRegNode_PathName, self.node_of(guid), False).decode()

    def value_names(self, node):
        count = i32(0)
        self.ok(self.lib.PlxRegNode_ValueCount(node, ctypes.byref(count)))
        return list(range(count.value))


if __name__ == "__main__":
    unittest.main()
