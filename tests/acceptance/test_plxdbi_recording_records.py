#!/usr/bin/env python3
"""libPlxDBI.so's record exports of permanent recording and live stream
entries, ring buffers in the classic and the thinning form, and the thinning
suppression, through ctypes on unbound registries.

C interface (after the registry handle, the int32 result last):
  PlxRegistry_GetPermanentRecordingSettings(channel, time range, TPlxMediaTask*, bool* active, int32* ring, result)
  PlxRegistry_SetPermanentRecordingSettings(channel, time range, const TPlxMediaTask*, bool active, int32 ring, result)
  PlxRegistry_SetPermanentRecordingTimeRange(channel, time range, new time range, result)
  PlxRegistry_DeletePermanentRecording(channel, time range, result)
  the live stream forms without the ring buffer
  PlxRegistry_Get_RingBufferSettings(wide callback, uint32 index, user, int32* mode, result)
  PlxRegistry_Set_RingBufferSettings(uint32 index, pool name, int32 mode, result)
  PlxRegistry_Get/SetRingBufferClassicSettings(uint32 index, stages, uint32 count, result), the FLTM forms
  PlxRegistry_Get...Ex(uint32 index, stages, uint32 count, uint32 version, uint32* total, result)
  PlxRegistry_Get/SetFLTMSuppressingSettings(bool, int32 review percent, int32 time range percent, result)
  PlxRegistry_Get/SetSuppressedFLTMTimeRange(time range, bool, result)
Stage records: classic <I i i B 3x> (16 bytes), thinning <I i i B 3x B B 2x i i i> (32 bytes); elements
follow each other at the first element's Size.
"""

import ctypes
import errno
import struct
import unittest

from plx_media_records import (ALWAYS_ACTIVE, DEFAULTS, UNKNOWN_ID, RecordsCase, WideTexts, wide)
from plx_media_task_records import (DEFAULT_MEDIA_TASK, UNSET_MEDIA_TASK, MediaTask, media_task,
                                    media_task_fields)
from test_plxdbi_config_tree_exports import LIBRARY, NT_LINK0, NT_LINK2, NT_LINK3, P, USER, b, i32, p, u32

CHANNELS = "/System/MediaChannels"
TIME_RANGES = "/System/TimeRanges/TimeRanges"
VIDEO = "/System/QualityProfiles/Video"
AUDIO = "/System/QualityProfiles/Audio"
RINGS = "/System/RingBuffers"
SUPPRESSING = "/System/RingBuffers/FLTMSuppressing"
CLASSIC = struct.Struct("<IiiB3x")
THINNING = struct.Struct("<IiiB3xBB2xiii")


def stages(layout, count, size=None):
    size = size or layout.size
    data = bytearray([0xCD] * (size * count))
    struct.pack_into("<I", data, 0, size)
    return data


def unpack(layout, data, count, size=None):
    size = size or layout.size
    return [layout.unpack_from(data, i * size) for i in range(count)]


class EntriesCase(RecordsCase):
    def setUp(self):
        super().setUp()
        self.channel = self.entry(CHANNELS, "0000", GlobalNumber=1)
        self.range = self.entry(TIME_RANGES, "Nacht", Order=0, Name="Nacht")

    def set_recording(self, record, active=True, ring=2, channel=None, time_range=None):
        return self.call("PlxRegistry_SetPermanentRecordingSettings", channel or self.channel,
                         time_range or self.range, ctypes.byref(record), active, ring)

    def get_recording(self, channel=None, time_range=None):
        record = media_task((9, 9, 9, 9), (9, 9, 9, 9), 9, 9)
        active, ring = b(True), i32(-5)
        result = self.call("PlxRegistry_GetPermanentRecordingSettings", channel or self.channel,
                           time_range or self.range, ctypes.byref(record), ctypes.byref(active), ctypes.byref(ring))
        return result, media_task_fields(record), active.value, ring.value

    def entries(self, list_name="PermanentRecording"):
        node = ctypes.c_void_p()
        self.ok(self.lib.PlxRegNode_FindSubNode(self.node_of(self.channel), list_name.encode(), ctypes.byref(node)))
        return self.sub_names(node.value) if node.value else []


class Recording(EntriesCase):
    def test_profile_number_is_linked_to_the_profile_of_that_order(self):
        profile = self.entry(VIDEO, "0000", Order=3, Name="drei")
        self.entry(VIDEO, "0001", Order=4, Name="vier")
        self.assertEqual(self.set_recording(media_task((-1, 3, 40, 0), (-1, 4, -1, 0))), 0)
        self.assertEqual(self.get_recording()[1][0], (-1, 3, 40, 0))
        task = self.get_node(("%s/0000/PermanentRecording/0000/Params/defaultTask" % CHANNELS).encode())
        self.assertEqual(self.value_type(task, "videoProfileIDLink"), NT_LINK0)
        self.assertEqual(self.value_type(task, "audioProfileIDLink"), NT_LINK0)
        # Values equal to "not set" are not stored; the number is, beside its link.
        self.assertIsNone(self.value_type(task, "audioProfileID"))
        self.assertEqual(self.int32_of(task, "videoProfileID"), 3)
        # The link follows the profile: a new number reads back.
        self.write(self.node_of(profile), "Order", 7)
        self.assertEqual(self.get_recording()[1][0], (-1, 7, 40, 0))

    def test_a_number_no_profile_has_reads_back_as_minus_one(self):
        self.entry(VIDEO, "0000", Order=3)
        self.assertEqual(self.set_recording(media_task((5, 8, 40, 0), (-1, 3, 40, 1), 2, 1)), 0)
        result, fields, active, ring = self.get_recording()
        self.assertEqual((result, active, ring), (0, True, 2))
        self.assertEqual(fields, ((-1, -1, 40, 0), (-1, 3, 40, 1), 2, 1))

    def test_defaults_id_gives_the_default_record_and_leaves_the_other_outputs(self):
        for time_range in (self.range, ALWAYS_ACTIVE, UNKNOWN_ID):
            with self.subTest(time_range=time_range.hex()):
                self.assertEqual(self.get_recording(channel=DEFAULTS, time_range=time_range),
                                 (0, DEFAULT_MEDIA_TASK, True, -5))
        record = media_task()
        active = b(True)
        self.assertEqual(self.call("PlxRegistry_GetLiveStreamSettings", DEFAULTS, self.range, ctypes.byref(record),
                                   ctypes.byref(active)), 0)
        self.assertEqual((media_task_fields(record), active.value), (DEFAULT_MEDIA_TASK, True))
        self.assertEqual(list(record.Reserved0), [0, 0])

    def test_no_entry_gives_25_and_26_with_the_outputs_untouched(self):
        self.assertEqual(self.get_recording()[0], 25)
        self.assertEqual(self.get_recording(channel=UNKNOWN_ID)[0], 25)
        record = media_task((9, 9, 9, 9))
        active = b(True)
        self.assertEqual(self.call("PlxRegistry_GetLiveStreamSettings", self.channel, self.range,
                                   ctypes.byref(record), ctypes.byref(active)), 26)
        self.assertEqual((record.defaultTask.audioProfileID, active.value), (9, True))

    def test_new_entries_need_the_channel_and_the_time_range(self):
        record = media_task()
        self.assertEqual(self.set_recording(record, channel=UNKNOWN_ID), 14)
        self.assertEqual(self.set_recording(record, time_range=UNKNOWN_ID), 19)
        self.assertEqual(self.entries(), [])
        self.assertEqual(self.set_recording(record, ring=1), 0)
        self.assertEqual(self.set_recording(record, time_range=ALWAYS_ACTIVE, ring=3, active=False), 0)
        # A second write rewrites the entry of its time range.
        self.assertEqual(self.set_recording(media_task((-1, -1, 120, 0)), ring=4), 0)
        self.assertEqual(self.entries(), ["0000", "0001"])
        base = CHANNELS + "/0000/PermanentRecording/"
        self.assertEqual(self.value_type(self.get_node((base + "0000").encode()), "TimeRange"), NT_LINK3)
        self.assertIsNone(self.value_type(self.get_node((base + "0001").encode()), "TimeRange"))
        self.assertEqual(self.get_recording()[1:], (((-1, -1, 120, 0), (-1, -1, -1, 0), 0, 0), True, 4))
        self.assertEqual(self.get_recording(time_range=ALWAYS_ACTIVE)[1:], (UNSET_MEDIA_TASK, False, 3))

    def test_live_stream_entries_have_no_ring_buffer(self):
        record = media_task((-1, -1, 80, 0), media_task_mode=1)
        self.assertEqual(self.call("PlxRegistry_SetLiveStreamSettings", self.channel, ALWAYS_ACTIVE,
                                   ctypes.byref(record), True), 0)
        entry = self.get_node((CHANNELS + "/0000/LiveStreaming/0000").encode())
        self.assertIsNone(self.value_type(entry, "RingBuffer"))
        back, active = MediaTask(), b(False)
        self.assertEqual(self.call("PlxRegistry_GetLiveStreamSettings", self.channel, ALWAYS_ACTIVE,
                                   ctypes.byref(back), ctypes.byref(active)), 0)
        self.assertEqual((media_task_fields(back), active.value), (media_task_fields(record), True))

    def test_moving_and_deleting_entries(self):
        other = self.entry(TIME_RANGES, "Tag", Order=1)
        self.assertEqual(self.call("PlxRegistry_SetPermanentRecordingTimeRange", self.channel, self.range, other), 25)
        self.assertEqual(self.set_recording(media_task()), 0)
        cases = [("unknown", UNKNOWN_ID, 19, self.range), ("other", other, 0, other),
                 ("always active", ALWAYS_ACTIVE, 0, ALWAYS_ACTIVE), ("back", self.range, 0, self.range)]
        current = self.range
        for label, target, result, found in cases:
            with self.subTest(label):
                self.assertEqual(self.call("PlxRegistry_SetPermanentRecordingTimeRange", self.channel, current,
                                           target), result)
                current = found
                self.assertEqual(self.get_recording(time_range=current)[0], 0)
        self.assertEqual(self.call("PlxRegistry_DeleteLiveStream", self.channel, self.range), 26)
        self.assertEqual(self.call("PlxRegistry_DeletePermanentRecording", self.channel, self.range), 0)
        self.assertEqual(self.call("PlxRegistry_DeletePermanentRecording", self.channel, self.range), 25)
        self.assertEqual(self.entries(), [])

    def test_deleting_a_time_range_deletes_the_entries_linked_to_it(self):
        self.assertEqual(self.set_recording(media_task()), 0)
        self.assertEqual(self.set_recording(media_task(), time_range=ALWAYS_ACTIVE), 0)
        deleted = b(False)
        self.ok(self.lib.PlxRegistry_DeleteNode(self.registry.value, (TIME_RANGES + "/Nacht").encode(),
                                                ctypes.byref(deleted)))
        self.assertTrue(deleted.value)
        self.assertEqual(self.entries(), ["0001"])
        self.assertEqual(self.get_recording(time_range=ALWAYS_ACTIVE)[0], 0)

    def test_a_null_record_is_refused(self):
        result = i32(-5)
        self.fails(self.lib.PlxRegistry_SetPermanentRecordingSettings(self.registry.value, self.channel, self.range,
                                                                     None, True, 0, ctypes.byref(result)),
                   (1010, 0, "EDBI", "Command 'PlxRegistry_SetPermanentRecordingSettings' called with invalid "
                                     "parameter 'media task'."))
        self.assertEqual((result.value, self.entries()), (-5, []))


class RingBuffers(RecordsCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The same library, with the calling thread's errno kept by ctypes.
        cls.errno_lib = ctypes.CDLL(LIBRARY, use_errno=True)
        for name in ("PlxRegistry_GetRingBufferClassicSettingsEx", "PlxRegistry_GetRingBufferFLTMSettingsEx"):
            function = getattr(cls.errno_lib, name)
            function.argtypes = [u32, u32, p, u32, u32, P(u32), P(i32)]
            function.restype = b

    def read(self, name, index, data, count, *more):
        buffer = (ctypes.c_uint8 * len(data)).from_buffer(data)
        return self.call(name, index, buffer, count, *more)

    def test_classic_stages_of_a_missing_ring(self):
        data = stages(CLASSIC, 3)
        self.assertEqual(self.read("PlxRegistry_GetRingBufferClassicSettings", 0, data, 3), 0)
        self.assertEqual(unpack(CLASSIC, data, 3), [(16, 21600, 0, 0), (16, 43200, 0, 0), (16, 64800, 0, 0)])

    def test_ex_forms_divide_the_total_depth(self):
        for name, layout, count, depths in [("PlxRegistry_GetRingBufferClassicSettingsEx", CLASSIC, 3,
                                             [3000, 6000, 9000]),
                                            ("PlxRegistry_GetRingBufferFLTMSettingsEx", THINNING, 2, [6000, 9000])]:
            with self.subTest(name):
                data = stages(layout, count)
                total = u32(9000)
                self.assertEqual(self.read(name, 0, data, count, 1, ctypes.byref(total)), 0)
                self.assertEqual([stage[1] for stage in unpack(layout, data, count)], depths)

    def test_ex_forms_refuse_another_version_or_no_total_with_the_system_error(self):
        for name in ("PlxRegistry_GetRingBufferClassicSettingsEx", "PlxRegistry_GetRingBufferFLTMSettingsEx"):
            for label, version, total in [("version 2", 2, u32(9000)), ("version 0", 0, u32(9000)),
                                          ("no total", 1, None)]:
                with self.subTest(name=name, case=label):
                    data = stages(THINNING, 2)
                    before = bytes(data)
                    result = i32(-5)
                    ctypes.set_errno(0)
                    done = getattr(self.errno_lib, name)(
                        self.registry.value, 0, (ctypes.c_uint8 * len(data)).from_buffer(data), 2, version,
                        ctypes.byref(total) if total is not None else None, ctypes.byref(result))
                    # errno carries the Windows error 87 (invalid parameter).
                    self.assertEqual(ctypes.get_errno(), errno.EINVAL)
                    self.assertTrue(done)
                    self.assertEqual(result.value, 1)
                    self.assertEqual(bytes(data), before)

    def test_too_small_first_elements_give_1(self):
        for name, size in [("PlxRegistry_GetRingBufferClassicSettings", 15),
                           ("PlxRegistry_GetRingBufferFLTMSettings", 31),
                           ("PlxRegistry_SetRingBufferClassicSettings", 15),
                           ("PlxRegistry_SetRingBufferFLTMSettings", 31)]:
            with self.subTest(name):
                data = stages(THINNING, 2, size)
                before = bytes(data)
                self.assertEqual(self.read(name, 1, data, 2), 1)
                self.assertEqual(bytes(data), before)

    def test_thinning_reads_take_the_b_values_for_every_later_stage(self):
        ring = self.path(RINGS + "/3")
        for name, value in [("DepthInMinutesB", 111), ("NthPictureB", 7), ("FrameDistanceA", 4000),
                            ("KeepAudioB", True), ("FLTMEnabledA", False), ("FLTMEnabledB", True)]:
            self.write(ring, name, value)
        data = stages(THINNING, 4)
        self.assertEqual(self.read("PlxRegistry_GetRingBufferFLTMSettings", 3, data, 4), 0)
        self.assertEqual(unpack(THINNING, data, 4), [
            (32, 43200, 0, 0, 1, 0, 0, 4000, 50),
            (32, 111, 0, 0, 1, 1, 0, 20000, 7),
            (32, 111, 0, 0, 1, 1, 0, 0, 7),
            (32, 111, 0, 0, 1, 1, 0, 0, 7)])

    def test_thinning_writes_two_stages_and_stage_a_always_enabled(self):
        data = bytearray()
        for i in range(3):
            data += THINNING.pack(32, 100 * (i + 1), i, 1, 0, 1, 2, 3000 + i, 5 + i)
        self.assertEqual(self.read("PlxRegistry_SetRingBufferFLTMSettings", 6, data, 3), 0)
        ring = self.get_node((RINGS + "/6").encode())
        self.assertEqual(self.int32_of(ring, "DepthInMinutesA"), 100)
        self.assertEqual(self.int32_of(ring, "DepthInMinutesB"), 200)
        self.assertEqual(self.bool_of(ring, "FLTMEnabledA"), True)
        self.assertEqual(self.bool_of(ring, "FLTMEnabledB"), False)
        back = stages(THINNING, 3)
        self.assertEqual(self.read("PlxRegistry_GetRingBufferFLTMSettings", 6, back, 3), 0)
        self.assertEqual(unpack(THINNING, back, 3)[1], (32, 200, 1, 1, 0, 1, 2, 3001, 6))
        count = i32(0)
        self.ok(self.lib.PlxRegNode_ValueCount(ring, ctypes.byref(count)))
        self.assertEqual(count.value, 16)

    def test_classic_elements_of_another_size_are_passed_over(self):
        data = bytearray(48)
        CLASSIC.pack_into(data, 0, 16, 10, 1, 1)
        CLASSIC.pack_into(data, 16, 20, 20, 2, 1)
        CLASSIC.pack_into(data, 32, 16, 30, 3, 0)
        self.assertEqual(self.read("PlxRegistry_SetRingBufferClassicSettings", 2, data, 3), 0)
        ring = self.get_node((RINGS + "/2").encode())
        self.assertEqual([self.int32_of(ring, "DepthInMinutes" + suffix) for suffix in ("", "1", "2")],
                         [10, None, 30])
        self.assertEqual(self.int32_of(ring, "Priority2"), 3)

    def test_a_write_without_stages_still_makes_the_ring_node(self):
        self.assertEqual(self.call("PlxRegistry_SetRingBufferClassicSettings", 9, None, 0), 0)
        self.assertEqual(self.sub_names(self.get_node(RINGS.encode())), ["9"])

    def test_pool_name_and_mode(self):
        def settings(index):
            sink = WideTexts()
            mode = i32(-1)
            result = self.call("PlxRegistry_Get_RingBufferSettings", sink.function, index, USER, ctypes.byref(mode))
            return result, mode.value, sink.texts.get(USER.value)

        self.assertEqual(settings(4), (27, 0, [("Ring 5", 6)]))
        self.assertEqual(self.call("PlxRegistry_Set_RingBufferSettings", 4, wide("Archiv"), 2), 0)
        self.assertEqual(settings(4), (0, 2, [("Archiv", 6)]))
        self.path(RINGS + "/5")
        self.assertEqual(settings(5), (0, 0, [("Ring 6", 6)]))
        self.assertEqual(settings(50), (27, 0, [("Ring 51", 7)]))


class Suppression(RecordsCase):
    def settings(self):
        during_review, review, time_range = b(False), i32(0), i32(0)
        result = self.call("PlxRegistry_GetFLTMSuppressingSettings", ctypes.byref(during_review),
                           ctypes.byref(review), ctypes.byref(time_range))
        return result, during_review.value, review.value, time_range.value

    def suppressed(self, time_range):
        out = b(True)
        result = self.call("PlxRegistry_GetSuppressedFLTMTimeRange", time_range, ctypes.byref(out))
        return result, out.value

    def test_settings_default_then_stored(self):
        self.assertEqual(self.settings(), (0, True, 100, 100))
        self.assertEqual(self.call("PlxRegistry_SetFLTMSuppressingSettings", False, 40, 60), 0)
        self.assertEqual(self.settings(), (0, False, 40, 60))

    def test_time_ranges_before_and_after_the_node_exists(self):
        night = self.entry(TIME_RANGES, "Nacht", Order=0)
        self.assertEqual(self.call("PlxRegistry_SetSuppressedFLTMTimeRange", night, True), 0)
        node = ctypes.c_void_p()
        self.ok(self.lib.PlxRegistry_FindNode(self.registry.value, RINGS.encode(), ctypes.byref(node)))
        self.assertIsNone(node.value)
        self.assertEqual(self.suppressed(night), (0, False))

        self.assertEqual(self.call("PlxRegistry_SetFLTMSuppressingSettings", True, 100, 100), 0)
        self.assertEqual(self.call("PlxRegistry_SetSuppressedFLTMTimeRange", UNKNOWN_ID, True), 19)
        self.assertEqual(self.call("PlxRegistry_SetSuppressedFLTMTimeRange", night, True), 0)
        suppressing = self.get_node(SUPPRESSING.encode())
        self.assertEqual(self.value_type(suppressing, "Nacht"), NT_LINK2)
        self.assertEqual(self.suppressed(night), (0, True))
        self.assertEqual(self.suppressed(ALWAYS_ACTIVE), (0, False))
        self.assertEqual(self.call("PlxRegistry_SetSuppressedFLTMTimeRange", ALWAYS_ACTIVE, True), 0)
        self.assertEqual(self.suppressed(ALWAYS_ACTIVE), (0, True))
        self.assertEqual(self.call("PlxRegistry_SetSuppressedFLTMTimeRange", night, False), 0)
        self.assertIsNone(self.value_type(suppressing, "Nacht"))
        self.assertEqual(self.suppressed(night), (0, False))


if __name__ == "__main__":
    unittest.main()
