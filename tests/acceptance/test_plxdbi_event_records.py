#!/usr/bin/env python3
"""libPlxDBI.so's event record exports through ctypes, on registries made by
PlxServer_CreateRegistry: the event settings record, time range membership,
recording tasks and channels with transcoding, and the four action lists.

C interface (bool is one byte; ids are pointers to 16 bytes; texts are
NUL-terminated UTF-16; every export takes the registry handle first and the
int32 result last):
  TPlxEventSettings, 104 bytes, little-endian:
    0 uint32 size, 8 int64 type number, 16 int64 override run time,
    24 int64 run time, 32..52 int32 order, ring buffer, archive level,
    prehistory, retrigger mode, override run time mode, 56..61 six flags,
    64 default task id, 80 backup target id, 96..103 eight notification flags
  GetEventSettings(h, id, record, text fn, 4 user values, result)
  SetEventSettings(h, id in/out, record, name, description, sub-folder, group, result)
  GUID fn(user, id, 0); text fn(user, text, length in UTF-16 units)
"""

import ctypes
import struct
import unittest

from plx_media_task_records import UNSET_MEDIA_TASK, MediaTask, media_task, media_task_fields
from setup_records_case import GuidCallback, RecordCalls, bind_exports
from setup_records_case import utf16z as wide
from test_plxdbi_config_tree_exports import NT_INT64, NT_LINK2, NT_LINK3, P, TreeCase, Variant, b, i32, \
    i64, p, u32, u8

TEXT = ctypes.c_char_p  # UTF-16 bytes with their NUL, see wide()
TextCallback = ctypes.CFUNCTYPE(None, p, p, i32)
NO_TEXT = TextCallback()

NEW_ENTRY = bytes.fromhex("B9758119 0ED9 BA4B B823A900487A70AB".replace(" ", ""))
NULL_ID = bytes.fromhex("F9CFBF80 8436 6E49 889BA7133CD430EF".replace(" ", ""))
ALWAYS = bytes.fromhex("7C1EA4BA 2893 7E42 943DA66B44EF2FDB".replace(" ", ""))
UNKNOWN = bytes([0x42]) * 16

SETTINGS = "<II3q6i6B2x16s16s8B"
SETTINGS_SIZE = 104
GET_SIZE_TEXT = "PlxRegistry_GetEventSettings: Invalid structure size of TPlxEventSettings."
SET_SIZE_TEXT = "PlxRegistry_SetEventSettings: Invalid structure size of TPlxEventSettings."
GENERIC = "Zantor::GenericException"

R = P(i32)
SIGNATURES = {
    "PlxRegistry_GetEventSettings": [u32, p, p, TextCallback, p, p, p, p, R],
    "PlxRegistry_SetEventSettings": [u32, p, p, TEXT, TEXT, TEXT, TEXT, R],
    "PlxRegistry_GetEventStopOnLeaveActiveTimeRange": [u32, p, P(u8), R],
    "PlxRegistry_SetEventStopOnLeaveActiveTimeRange": [u32, p, u8, R],
    "PlxRegistry_GetEventActiveInTimeRange": [u32, p, p, P(u8), R],
    "PlxRegistry_SetEventActiveInTimeRange": [u32, p, p, u8, R],
    "PlxRegistry_GetEvents": [u32, GuidCallback, p, R],
    "PlxRegistry_GetRecordingTasks": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetRecordingTaskSettings": [u32, TextCallback, p, P(i32), P(i32), P(i64), p, R],
    "PlxRegistry_SetRecordingTaskSettings": [u32, p, p, P(i32), i32, P(i64), TEXT, R],
    "PlxRegistry_GetRecordingChannels": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetRecordingChannelSettings": [u32, p, p, P(i32), P(u8), P(i64), p, R],
    "PlxRegistry_SetRecordingChannelSettings": [u32, p, p, p, i32, u8, P(i64), p, R],
    "PlxRegistry_GetEventTranscodingSettings": [u32, p, P(u8), P(u8), P(i32), P(u8), P(i32), P(i32), R],
    "PlxRegistry_SetEventTranscodingSettings": [u32, p, u8, u8, i32, u8, i32, i32, R],
    "PlxRegistry_GetEventStartByActions": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetEventStopByActions": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetEventOnStartActions": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetEventOnStopActions": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetEventStartByActionSettings": [u32, TextCallback, p, p, R],
    "PlxRegistry_GetEventStopByActionSettings": [u32, TextCallback, p, p, R],
    "PlxRegistry_GetEventOnStartActionSettings": [u32, TextCallback, p, P(i32), p, R],
    "PlxRegistry_GetEventOnStopActionSettings": [u32, TextCallback, p, P(i32), p, R],
    "PlxRegistry_SetEventStartByActionSettings": [u32, p, p, TEXT, R],
    "PlxRegistry_SetEventStopByActionSettings": [u32, p, p, TEXT, R],
    "PlxRegistry_SetEventOnStartActionSettings": [u32, p, p, P(i32), TEXT, R],
    "PlxRegistry_SetEventOnStopActionSettings": [u32, p, p, P(i32), TEXT, R],
}


def id_buffer(value):
    return ctypes.create_string_buffer(value, 16)


def record(**fields):
    """A 104-byte settings record; fields by name, the rest zero."""
    values = dict(size=SETTINGS_SIZE, type_id=0, override_time=0, run_time=0, order=0, ring_buffer=0,
                  archive_level=0, prehistory=0, retrigger=0, override_mode=0, flags=(0,) * 6,
                  default_task=bytes(16), backup_to=NULL_ID, notifications=(0,) * 8)
    values.update(fields)
    return struct.pack(SETTINGS, values["size"], 0, values["type_id"], values["override_time"],
                       values["run_time"], values["order"], values["ring_buffer"], values["archive_level"],
                       values["prehistory"], values["retrigger"], values["override_mode"], *values["flags"],
                       values["default_task"], values["backup_to"], *values["notifications"])


def unpack(raw):
    fields = struct.unpack_from(SETTINGS, raw)
    names = ["size", "reserved", "type_id", "override_time", "run_time", "order", "ring_buffer", "archive_level",
             "prehistory", "retrigger", "override_mode"]
    out = dict(zip(names, fields[:11]))
    out["flags"] = fields[11:17]
    out["default_task"], out["backup_to"] = fields[17], fields[18]
    out["notifications"] = fields[19:27]
    return out


class RecordCase(RecordCalls, TreeCase):
    """Registry helpers for the record exports: ids, lists, texts."""

    EXTRA_SIGNATURES = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        bind_exports(cls.lib, SIGNATURES)
        bind_exports(cls.lib, cls.EXTRA_SIGNATURES)

    # ---- calls ----

    def call(self, name, *arguments):
        """The export's result code; the export must succeed."""
        done, result = self.run_export(name, *arguments)
        self.ok(done)
        return result

    def call_fails(self, name, expected, *arguments):
        """The export fails with the error expected and leaves the result."""
        done, result = self.run_export(name, *arguments)
        got = self.fails(done, expected)
        self.assertEqual(result, self.UNTOUCHED)
        return got

    def list_of(self, name, *before_user):
        """(result, ids) of a list export called with a reset: one null first."""
        calls = []

        def take(user, guid, reserved):
            self.assertEqual((user, reserved), (5, None))
            calls.append(None if not guid else ctypes.string_at(guid, 16))

        callback = GuidCallback(take)
        result = self.call(name, callback, *before_user, p(5))
        if result == 0:
            self.assertEqual(calls[:1], [None], "a reset call first")
            return result, calls[1:]
        self.assertEqual(calls, [])
        return result, None

    def texts(self, count):
        """A text callback and its user values 1 .. count; got[user] = text."""
        got = {}

        def take(user, text, length):
            self.assertNotIn(user, got)
            got[user] = ctypes.string_at(text, 2 * length).decode("utf-16-le")
            self.assertEqual(ctypes.string_at(text + 2 * length, 2), b"\0\0")

        callback = TextCallback(take)
        return callback, got, [p(n) for n in range(1, count + 1)]

    # ---- nodes ----

    def node_of(self, guid):
        node = p()
        self.ok(self.lib.PlxRegistry_FindNodeGUID(self.registry.value, guid, ctypes.byref(node)))
        return node.value

    def path_of(self, guid):
        paths = []
        callback = TextCallback(lambda user, text, length: paths.append(ctypes.string_at(text, length).decode()))
        self.ok(self.lib.PlxRegNode_PathName(self.node_of(guid), False, callback, p(1)))
        return paths[0]

    def entry(self, path):
        """A new automatically named entry of the node at the path; its id."""
        created = p()
        self.ok(self.lib.PlxRegNode_CreateSubNodeAutoName(self.get_node(path.encode(), True), None, None,
                                                          ctypes.byref(created)))
        return self.node_id(created.value)

    def delete(self, guid):
        done = b(False)
        self.ok(self.lib.PlxRegistry_DeleteNode(self.registry.value, self.path_of(guid).encode(), ctypes.byref(done)))
        self.assertTrue(done.value)

    def has_value(self, guid, name):
        return self.flag(self.lib.PlxRegNode_ValueExists, self.node_of(guid), name.encode())

    def has_child(self, guid, name):
        return self.flag(self.lib.PlxRegNode_SubNodeExists, self.node_of(guid), name.encode())

    def value_type(self, guid, name):
        variant, index = Variant(), i32()
        self.ok(self.lib.PlxRegNode_GetValueInfoByName(self.node_of(guid), name.encode(), ctypes.byref(variant),
                                                       ctypes.byref(index)))
        return variant

    def int64_of(self, guid, name):
        out, used = i64(), b()
        self.ok(self.lib.PlxRegNode_ReadInt64(self.node_of(guid), name.encode(), ctypes.byref(out), None,
                                              ctypes.byref(used)))
        return out.value

    def drop(self, guid, name):
        done = b()
        self.ok(self.lib.PlxRegNode_DeleteValue(self.node_of(guid), name.encode(), ctypes.byref(done)))

    def write_wide(self, guid, name, text):
        data = text.encode("utf-16-le")
        self.ok(self.lib.PlxRegNode_WriteWideString(self.node_of(guid), name.encode(), data, len(text)))

    def link(self, holder, name, target, integrity):
        self.ok(self.lib.PlxRegNode_CreateLink(self.node_of(holder), name.encode(),
                                               self.node_of(target) if target else None, integrity))


class EventCase(RecordCase):
    def new_event(self, order=-1, name="Event", **fields):
        event = id_buffer(NEW_ENTRY)
        settings = ctypes.create_string_buffer(record(order=order, **fields), SETTINGS_SIZE)
        self.assertEqual(self.call("PlxRegistry_SetEventSettings", event, settings, wide(name), wide("d"),
                                   wide("s"), wide("g")), 0)
        return event.raw, unpack(settings.raw)

    def get_settings(self, event, size=SETTINGS_SIZE, capacity=SETTINGS_SIZE, fill=b"\xEE"):
        memory = ctypes.create_string_buffer(fill * capacity, capacity)
        struct.pack_into("<I", memory, 0, size)
        callback, got, users = self.texts(4)
        result = self.call("PlxRegistry_GetEventSettings", id_buffer(event), memory, callback, *users)
        return result, memory.raw, got


class EventSettingsExports(EventCase):
    def test_size_103_fails_with_the_size_text_before_the_handle_and_writes_nothing(self):
        event, _ = self.new_event()
        for handle in (self.registry.value, 0x7FFF0001):
            memory = ctypes.create_string_buffer(b"\xEE" * 200, 200)
            struct.pack_into("<I", memory, 0, 103)
            before = memory.raw
            result = i32(-77)
            callback, got, users = self.texts(4)
            self.fails(self.lib.PlxRegistry_GetEventSettings(handle, id_buffer(event), memory, callback, *users,
                                                             ctypes.byref(result)),
                       (0, 0, GENERIC, GET_SIZE_TEXT))
            self.assertEqual((result.value, memory.raw, got), (-77, before, {}))

            memory = ctypes.create_string_buffer(record(size=103, order=9), SETTINGS_SIZE)
            new = id_buffer(NEW_ENTRY)
            self.fails(self.lib.PlxRegistry_SetEventSettings(handle, new, memory, wide("n"), wide(""), wide(""),
                                                             wide(""), ctypes.byref(result)),
                       (0, 0, GENERIC, SET_SIZE_TEXT))
            self.assertEqual((result.value, new.raw), (-77, NEW_ENTRY))
        self.assertEqual(self.list_of("PlxRegistry_GetEvents")[1], [event])

    def test_a_null_record_fails_like_a_short_one_and_null_outputs_are_left_alone(self):
        result = i32(-77)
        self.fails(self.lib.PlxRegistry_GetEventSettings(self.registry.value, id_buffer(UNKNOWN), None, NO_TEXT,
                                                         None, None, None, None, ctypes.byref(result)),
                   (0, 0, GENERIC, GET_SIZE_TEXT))
        self.assertEqual(result.value, -77)
        event, _ = self.new_event()
        task_id, order = id_buffer(NEW_ENTRY), i32(-1)
        self.assertEqual(self.call("PlxRegistry_SetRecordingTaskSettings", event, task_id, ctypes.byref(order), 1,
                                   ctypes.byref(i64(2)), wide("t")), 0)
        self.assertEqual(self.call("PlxRegistry_GetRecordingTaskSettings", NO_TEXT, task_id, None, None, None,
                                   None), 0)
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, ALWAYS, None), 1)
        # An in/out order must be given.
        self.call_fails("PlxRegistry_SetRecordingTaskSettings", (1, 0), event, id_buffer(NEW_ENTRY), None, 1,
                        ctypes.byref(i64(2)), wide("t"))
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingTasks", event)[1], [task_id.raw])

    def test_size_200_fills_only_the_first_104_bytes(self):
        event, _ = self.new_event()
        result, raw, _ = self.get_settings(event, size=200, capacity=200)
        self.assertEqual(result, 0)
        self.assertEqual(raw[SETTINGS_SIZE:], b"\xEE" * 96)
        self.assertEqual(struct.unpack_from("<I", raw)[0], 200)

    def test_every_field_goes_through_the_record_and_the_texts_in_order(self):
        backup = self.entry("/System/BackupTargets")
        written = dict(type_id=555, override_time=-5000000000, run_time=7000000000, order=12, ring_buffer=3,
                       archive_level=4, prehistory=5, retrigger=1, override_mode=0, flags=(1, 0, 1, 1, 1, 1),
                       backup_to=backup, notifications=(0, 1, 0, 1, 0, 1, 0, 1))
        event = id_buffer(NEW_ENTRY)
        settings = ctypes.create_string_buffer(record(**written), SETTINGS_SIZE)
        self.assertEqual(self.call("PlxRegistry_SetEventSettings", event, settings, wide("Gate ä"),
                                   wide("North"), wide("sub\\dir"), wide("Group")), 0)
        back = unpack(settings.raw)
        self.assertEqual(back["type_id"], 1, "a new event takes its type number from the counter")
        self.assertEqual(back["default_task"], self.node_id(self.get_node(
            (self.path_of(event.raw) + "/DefaultTask").encode())))

        calls = []

        def take(user, text, length):
            calls.append((user, ctypes.string_at(text, 2 * length).decode("utf-16-le")))

        memory = ctypes.create_string_buffer(SETTINGS_SIZE)
        struct.pack_into("<I", memory, 0, SETTINGS_SIZE)
        self.assertEqual(self.call("PlxRegistry_GetEventSettings", event, memory, TextCallback(take), p(1), p(2),
                                   p(3), p(4)), 0)
        self.assertEqual(calls, [(1, "Gate ä"), (2, "North"), (3, "sub\\dir"), (4, "Group")])
        read = unpack(memory.raw)
        for name, value in written.items():
            if name != "type_id":
                self.assertEqual(read[name], value, name)
        self.assertEqual((read["type_id"], read["default_task"]), (1, back["default_task"]))

    def test_reading_creates_the_default_task_once_with_its_defaults(self):
        event = self.entry("/System/Events")
        node = self.node_of(event)
        self.ok(self.lib.PlxRegNode_WriteInt64(node, b"EventTypeID", 3))
        self.ok(self.lib.PlxRegNode_WriteInt32(node, b"Order", 0))
        self.write_wide(event, "Name", "Bare")
        self.assertFalse(self.has_child(event, "DefaultTask"))
        result, raw, got = self.get_settings(event)
        self.assertEqual(result, 0)
        read = unpack(raw)
        task = self.node_id(self.get_node((self.path_of(event) + "/DefaultTask").encode()))
        self.assertEqual(read["default_task"], task)
        self.assertEqual((read["override_mode"], read["override_time"]), (2, 0))
        self.assertEqual((read["type_id"], read["order"], read["run_time"], read["retrigger"]), (3, 0, 10000, 2))
        self.assertEqual(read["flags"], (0, 1, 0, 0, 0, 0))
        self.assertEqual(read["notifications"], (1, 0, 1, 0, 1, 0, 1, 0))
        self.assertEqual(read["backup_to"], NULL_ID)
        self.assertEqual(got, {1: "Bare", 2: "", 3: "", 4: ""})
        self.assertEqual(unpack(self.get_settings(event)[1])["default_task"], task)

    def test_a_deleted_backup_target_reads_the_null_id(self):
        backup = self.entry("/System/BackupTargets")
        event, _ = self.new_event(backup_to=backup)
        self.assertEqual(self.value_type(event, "OnStopBackupTo").Type, NT_LINK2)
        self.assertEqual(unpack(self.get_settings(event)[1])["backup_to"], backup)
        self.delete(backup)
        self.assertEqual(raw_at(self.get_settings(event)[1], 80, 16), NULL_ID)
        # An id that names no node stores an empty link.
        event, _ = self.new_event(backup_to=UNKNOWN)
        self.assertEqual(raw_at(self.get_settings(event)[1], 80, 16), NULL_ID)

    def test_unknown_and_incomplete_events(self):
        self.assertEqual(self.get_settings(UNKNOWN)[0], 28)
        event, _ = self.new_event()
        for name in ("EventTypeID", "Order", "Name"):
            other, _ = self.new_event()
            self.drop(other, name)
            result, raw, got = self.get_settings(other)
            self.assertEqual((result, raw[4:], got), (1, b"\xEE" * 100, {}), name)
        settings = ctypes.create_string_buffer(record(), SETTINGS_SIZE)
        self.assertEqual(self.call("PlxRegistry_SetEventSettings", id_buffer(UNKNOWN), settings, wide("n"),
                                   wide(""), wide(""), wide("")), 28)
        self.assertEqual(self.get_settings(event)[0], 0)

    def test_new_events_number_and_order_themselves_and_updates_keep_the_type(self):
        first, one = self.new_event(order=-1, type_id=40)
        second, two = self.new_event(order=-1)
        self.assertEqual((self.path_of(first), self.path_of(second)), ("/System/Events/0000", "/System/Events/0001"))
        self.assertEqual((one["type_id"], two["type_id"]), (1, 2))
        self.assertEqual((one["order"], two["order"]), (0, 1))
        self.assertEqual(self.value_type(first, "EventTypeID").Type, NT_INT64)
        self.assertEqual(self.int64_of(first, "EventTypeID"), 1)
        for child in ("DefaultTask", "RecordingTasks", "StartBy", "StopBy", "OnStart", "OnStop"):
            self.assertTrue(self.has_child(first, child), child)

        settings = ctypes.create_string_buffer(record(type_id=99, order=7), SETTINGS_SIZE)
        self.assertEqual(self.call("PlxRegistry_SetEventSettings", id_buffer(first), settings, wide("n"), wide(""),
                                   wide(""), wide("")), 0)
        self.assertEqual(self.int64_of(first, "EventTypeID"), 1)
        self.assertEqual(unpack(self.get_settings(first)[1])["order"], 7)
        self.assertEqual(self.list_of("PlxRegistry_GetEvents")[1], [second, first])

    def test_a_null_text_is_refused_before_anything_is_written(self):
        for position in range(4):
            texts = [wide("a"), wide("b"), wide("c"), wide("d")]
            texts[position] = None
            event = id_buffer(NEW_ENTRY)
            settings = ctypes.create_string_buffer(record(order=-1), SETTINGS_SIZE)
            self.call_fails("PlxRegistry_SetEventSettings", (1, 0), event, settings, *texts)
            self.assertEqual(event.raw, NEW_ENTRY)
            self.assertEqual(unpack(settings.raw)["order"], -1)
            self.assertEqual(self.list_of("PlxRegistry_GetEvents")[0], 1, "no event list made")


def raw_at(raw, offset, length):
    return raw[offset:offset + length]


class TimeRangeExports(EventCase):
    def test_membership_links_and_the_always_active_range(self):
        event, _ = self.new_event()
        time_range = self.entry("/System/TimeRanges/TimeRanges")
        flag = u8(7)
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, time_range, ctypes.byref(flag)), 1)
        self.assertEqual(flag.value, 7)
        self.assertEqual(self.call("PlxRegistry_GetEventStopOnLeaveActiveTimeRange", event, ctypes.byref(flag)), 1)

        self.assertEqual(self.call("PlxRegistry_SetEventActiveInTimeRange", event, ALWAYS, 1), 0)
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, time_range, ctypes.byref(flag)), 0)
        self.assertEqual(flag.value, 0, "a range the event does not link")
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, ALWAYS, ctypes.byref(flag)), 0)
        self.assertEqual(flag.value, 1)

        ranges = self.node_id(self.get_node((self.path_of(event) + "/TimeRanges").encode()))
        for _ in range(2):
            self.assertEqual(self.call("PlxRegistry_SetEventActiveInTimeRange", event, time_range, 1), 0)
        name = self.path_of(time_range).rsplit("/", 1)[1]
        self.assertEqual(self.value_type(ranges, name).Type, NT_LINK2)
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.node_of(ranges)), 2)
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, time_range, ctypes.byref(flag)), 0)
        self.assertEqual(flag.value, 1)

        self.link(ranges, "Copy", time_range, 0)
        self.assertEqual(self.call("PlxRegistry_SetEventActiveInTimeRange", event, time_range, 0), 0)
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.node_of(ranges)), 1, "RestOfTime only")
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", event, time_range, ctypes.byref(flag)), 0)
        self.assertEqual(flag.value, 0)

        self.assertEqual(self.call("PlxRegistry_SetEventActiveInTimeRange", event, UNKNOWN, 1), 19)
        self.assertEqual(self.call("PlxRegistry_SetEventActiveInTimeRange", UNKNOWN, time_range, 1), 28)
        self.assertEqual(self.call("PlxRegistry_GetEventActiveInTimeRange", UNKNOWN, time_range, ctypes.byref(flag)),
                         28)

    def test_stop_on_leave(self):
        event, _ = self.new_event()
        self.assertEqual(self.call("PlxRegistry_SetEventStopOnLeaveActiveTimeRange", event, 1), 0)
        flag = u8(0)
        self.assertEqual(self.call("PlxRegistry_GetEventStopOnLeaveActiveTimeRange", event, ctypes.byref(flag)), 0)
        self.assertEqual(flag.value, 1)
        self.assertEqual(self.call("PlxRegistry_SetEventStopOnLeaveActiveTimeRange", UNKNOWN, 1), 28)


class RecordingExports(EventCase):
    def new_task(self, event, order=-1, name="Task"):
        task, number = id_buffer(NEW_ENTRY), i32(order)
        self.assertEqual(self.call("PlxRegistry_SetRecordingTaskSettings", event, task, ctypes.byref(number), 2,
                                   ctypes.byref(i64(-1)), wide(name)), 0)
        return task.raw, number.value

    def test_recording_tasks_by_order_and_their_settings(self):
        event, _ = self.new_event()
        first, order_first = self.new_task(event)
        second, order_second = self.new_task(event)
        self.assertEqual((order_first, order_second), (0, 1))
        third, _ = self.new_task(event, order=-5)
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingTasks", event)[1], [third, first, second])
        callback, got, users = self.texts(1)
        order, mode, run_time = i32(), i32(), i64()
        self.assertEqual(self.call("PlxRegistry_GetRecordingTaskSettings", callback, second, ctypes.byref(order),
                                   ctypes.byref(mode), ctypes.byref(run_time), users[0]), 0)
        self.assertEqual((order.value, mode.value, run_time.value, got), (1, 2, -1, {1: "Task"}))
        self.assertEqual(self.call("PlxRegistry_GetRecordingTaskSettings", callback, UNKNOWN, ctypes.byref(order),
                                   ctypes.byref(mode), ctypes.byref(run_time), users[0]), 30)
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingTasks", UNKNOWN)[0], 28)
        task, number = id_buffer(NEW_ENTRY), i32(0)
        self.assertEqual(self.call("PlxRegistry_SetRecordingTaskSettings", UNKNOWN, task, ctypes.byref(number), 0,
                                   ctypes.byref(i64(0)), wide("x")), 28)
        self.assertEqual(self.call("PlxRegistry_SetRecordingTaskSettings", event, id_buffer(UNKNOWN),
                                   ctypes.byref(number), 0, ctypes.byref(i64(0)), wide("x")), 30)

    def test_a_channel_with_an_empty_media_channel_link_gives_14_with_the_media_task_filled(self):
        event, _ = self.new_event()
        task, _ = self.new_task(event)
        written = media_task(default=(-1, -1, 40, 1), activity=(-1, -1, 120, 0), privacy_zones_mode=2,
                             media_task_mode=1)
        channel = id_buffer(NEW_ENTRY)
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", task, channel, NULL_ID, 3, 1,
                                   ctypes.byref(i64(60000)), ctypes.byref(written)), 0)
        self.assertEqual(self.value_type(channel.raw, "MediaChannel").Type, NT_LINK3)
        media_channel = id_buffer(bytes([9]) * 16)
        mode, active, time = i32(-8), u8(8), i64(-8)
        out_task = MediaTask.from_buffer_copy(b"\xCC" * 48)
        self.assertEqual(self.call("PlxRegistry_GetRecordingChannelSettings", channel, media_channel,
                                   ctypes.byref(mode), ctypes.byref(active), ctypes.byref(time),
                                   ctypes.byref(out_task)), 14)
        self.assertEqual(media_task_fields(out_task), media_task_fields(written))
        self.assertEqual(list(out_task.Reserved0), [0, 0])
        self.assertEqual((media_channel.raw, mode.value, active.value, time.value), (bytes([9]) * 16, -8, 8, -8))

        target = self.entry("/System/MediaChannels")
        other = id_buffer(NEW_ENTRY)
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", task, other, target, 4, 0,
                                   ctypes.byref(i64(5)), ctypes.byref(media_task())), 0)
        self.assertEqual(self.call("PlxRegistry_GetRecordingChannelSettings", other, media_channel,
                                   ctypes.byref(mode), ctypes.byref(active), ctypes.byref(time),
                                   ctypes.byref(out_task)), 0)
        self.assertEqual(media_task_fields(out_task), UNSET_MEDIA_TASK)
        self.assertEqual((media_channel.raw, mode.value, active.value, time.value), (target, 4, 0, 5))
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingChannels", task)[1], [channel.raw, other.raw])
        # The media channel deleted: integrity 3 takes the channel entry along.
        self.delete(target)
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingChannels", task)[1], [channel.raw])

    def test_recording_channel_codes(self):
        event, _ = self.new_event()
        task, _ = self.new_task(event)
        record = ctypes.byref(media_task())
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", task, id_buffer(NEW_ENTRY), UNKNOWN,
                                   0, 0, ctypes.byref(i64(0)), record), 14)
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", UNKNOWN, id_buffer(NEW_ENTRY),
                                   NULL_ID, 0, 0, ctypes.byref(i64(0)), record), 30)
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", task, id_buffer(UNKNOWN), NULL_ID,
                                   0, 0, ctypes.byref(i64(0)), record), 31)
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingChannels", task)[0], 1)
        self.assertEqual(self.list_of("PlxRegistry_GetRecordingChannels", UNKNOWN)[0], 30)
        channel = id_buffer(NEW_ENTRY)
        self.assertEqual(self.call("PlxRegistry_SetRecordingChannelSettings", task, channel, NULL_ID, 0, 0,
                                   ctypes.byref(i64(0)), record), 0)
        out = id_buffer(bytes(16))
        args = [ctypes.byref(i32()), ctypes.byref(u8()), ctypes.byref(i64()), ctypes.create_string_buffer(48)]
        self.assertEqual(self.call("PlxRegistry_GetRecordingChannelSettings", UNKNOWN, out, *args), 31)
        self.drop(channel.raw, "RecordingMode")
        self.assertEqual(self.call("PlxRegistry_GetRecordingChannelSettings", channel, out, *args), 1)

    def test_transcoding_settings(self):
        event, _ = self.new_event()
        nodes = self.node_count()
        self.assertEqual(self.call("PlxRegistry_SetEventTranscodingSettings", UNKNOWN, 1, 1, 5, 1, 640, -1), 31)
        self.assertEqual(self.node_count(), nodes, "nothing created")
        outs = [u8(9), u8(9), i32(9), u8(9), i32(9), i32(9)]
        refs = [ctypes.byref(out) for out in outs]
        self.assertEqual(self.call("PlxRegistry_GetEventTranscodingSettings", UNKNOWN, *refs), 31)
        self.assertEqual(self.call("PlxRegistry_GetEventTranscodingSettings", event, *refs), 1)
        self.assertEqual([out.value for out in outs], [9] * 6)

        # Any node takes them, here the event itself.
        self.assertEqual(self.call("PlxRegistry_SetEventTranscodingSettings", event, 1, 0, 5, 1, 640, -1), 0)
        self.assertEqual(self.value_type(event, "TranscodeFixedHeight").Type, NT_INT64)
        self.assertEqual(self.int64_of(event, "TranscodeFixedHeight"), -1)
        self.assertEqual(self.call("PlxRegistry_GetEventTranscodingSettings", event, *refs), 0)
        self.assertEqual([out.value for out in outs], [1, 0, 5, 1, 640, -1])
        for name in ("TranscodingActive", "TranscodeQuality", "TranscodeFixedResolution", "TranscodeFixedWidth",
                     "TranscodeFixedHeight"):
            self.drop(event, name)
        self.assertEqual(self.call("PlxRegistry_GetEventTranscodingSettings", event, *refs), 0)
        self.assertEqual([out.value for out in outs], [1, 0, 0, 0, 0, 0])
        self.assertEqual(self.value_type(event, "OverrideTranscoding").Type, 2)


class ActionExports(EventCase):
    def add(self, kind, event, text, order=None):
        entry = id_buffer(NEW_ENTRY)
        if order is None:
            self.assertEqual(self.call("PlxRegistry_SetEvent%sActionSettings" % kind, event, entry, wide(text)), 0)
            return entry.raw
        number = i32(order)
        self.assertEqual(self.call("PlxRegistry_SetEvent%sActionSettings" % kind, event, entry, ctypes.byref(number),
                                   wide(text)), 0)
        return entry.raw, number.value

    def test_on_start_with_order_minus_one_takes_the_first_free_number(self):
        event, _ = self.new_event()
        for order in (0, 1, 3):
            self.add("OnStart", event, "a%d" % order, order)
        entry, order = self.add("OnStart", event, "new", -1)
        self.assertEqual(order, 2)
        callback, got, users = self.texts(1)
        stored = i32()
        self.assertEqual(self.call("PlxRegistry_GetEventOnStartActionSettings", callback, entry, ctypes.byref(stored),
                                   users[0]), 0)
        self.assertEqual((stored.value, got), (2, {1: "new"}))
        _, ids = self.list_of("PlxRegistry_GetEventOnStartActions", event)
        self.assertEqual(ids[2], entry)
        # OnStop numbers its own list.
        self.assertEqual(self.add("OnStop", event, "s", -1)[1], 0)

    def test_start_by_and_stop_by_in_tree_order_with_their_texts(self):
        event, _ = self.new_event()
        for kind, code in (("StartBy", 32), ("StopBy", 33)):
            entries = [self.add(kind, event, "%s %d" % (kind, n)) for n in range(3)]
            self.assertEqual(self.list_of("PlxRegistry_GetEvent%sActions" % kind, event)[1], entries)
            callback, got, users = self.texts(1)
            self.assertEqual(self.call("PlxRegistry_GetEvent%sActionSettings" % kind, callback, entries[1],
                                       users[0]), 0)
            self.assertEqual(got, {1: "%s 1" % kind})
            self.assertEqual(self.call("PlxRegistry_GetEvent%sActionSettings" % kind, callback, UNKNOWN,
                                       users[0]), code)
            self.assertEqual(self.call("PlxRegistry_SetEvent%sActionSettings" % kind, event, id_buffer(UNKNOWN),
                                       wide("x")), code)
            self.assertEqual(self.call("PlxRegistry_SetEvent%sActionSettings" % kind, UNKNOWN,
                                       id_buffer(NEW_ENTRY), wide("x")), 28)
            self.drop(entries[0], "Value")
            self.assertEqual(self.call("PlxRegistry_GetEvent%sActionSettings" % kind, callback, entries[0],
                                       users[0]), 1)
            self.assertEqual(self.list_of("PlxRegistry_GetEvent%sActions" % kind, UNKNOWN)[0], 28)

    def test_codes_of_the_ordered_lists(self):
        event, _ = self.new_event()
        for kind, code in (("OnStart", 34), ("OnStop", 35)):
            number = i32(0)
            self.assertEqual(self.call("PlxRegistry_SetEvent%sActionSettings" % kind, event, id_buffer(UNKNOWN),
                                       ctypes.byref(number), wide("x")), code)
            callback, got, users = self.texts(1)
            self.assertEqual(self.call("PlxRegistry_GetEvent%sActionSettings" % kind, callback, UNKNOWN,
                                       ctypes.byref(number), users[0]), code)
            self.assertEqual(self.list_of("PlxRegistry_GetEvent%sActions" % kind, UNKNOWN)[0], 28)
            self.call_fails("PlxRegistry_SetEvent%sActionSettings" % kind, (1, 0), event, id_buffer(NEW_ENTRY),
                            ctypes.byref(number), None)
        # An event made by hand without its lists.
        bare = self.entry("/System/Events")
        for kind in ("StartBy", "StopBy", "OnStart", "OnStop"):
            self.assertEqual(self.list_of("PlxRegistry_GetEvent%sActions" % kind, bare)[0], 1, kind)


if __name__ == "__main__":
    unittest.main()
