#!/usr/bin/env python3
"""libPlxDBI.so's live stream exports through ctypes against plx_fake_server's
live stream side on 127.0.0.1: creation on a remote server only, the open with
its checks, the default stream parameter and the outs, the commands that fail
while the stream is not open, frames taken and given back, DSP command answers
handed out in place, generic data receivers and the options.

C interface (bool results are one byte, handles uint32, natural x86-64 alignment):
  PlxLiveStream_Open (handle, descriptor (24), i32 type, i32* event fd, i32* task value, parameter (24) or NULL)
  PlxLiveStream_GetData (handle, bool* has data, data record (64))
    data record: u32 size (not written) | u32 value4 | u64 media channel id | u32 value16 | u32 value20 |
      u32 value40 | u32 value44 | u32 data size | 4 | data* | block* (the buffer reference) | own header*
  PlxLiveStream_DoneData (handle, data record*, bool release, i32 mode, u32 value)
  PlxLiveStream_SendSynchDSPCommand (handle, command*, u32 length, void** answer, i32* answer length)
  PlxLiveStream_SetGenericDataCallback (handle, i32 operation (0 add, 1 remove), receiver*)
    receiver (32): user* | add_ref(user) | release(user) | on_data(user, u32 a, u32 b, data*, u32 length, u32 0)
  PlxLiveStream_SetOptions (handle, u32 option, pointer-sized value)
"""

import ctypes
import os
import select
import struct
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_data_exports import SIGNATURES, ConnectedLibrary  # noqa: E402
from test_plxdbi_data_exports import load as load_with  # noqa: E402
from test_plxdbi_live_stream import LOGGED_IN, MCID, TASK, acknowledgement, data_packet, descriptor  # noqa: E402
from test_plxdbi_live_stream import generic_packet, tag  # noqa: E402
from test_plxdbi_server_exports import wide  # noqa: E402

i32, u32, p = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
H = u32


class LiveData(ctypes.Structure):
    _fields_ = [("Size", u32), ("Value4", u32), ("MediaChannelId", ctypes.c_uint64), ("Value16", u32),
                ("Value20", u32), ("Value40", u32), ("Value44", u32), ("DataSize", u32), ("Data", p), ("Block", p),
                ("OwnHeader", p)]


REFERENCE = ctypes.CFUNCTYPE(None, p)
ON_DATA = ctypes.CFUNCTYPE(None, p, u32, u32, ctypes.POINTER(ctypes.c_uint8), u32, u32)


class Receiver(ctypes.Structure):
    _fields_ = [("User", p), ("AddRef", REFERENCE), ("Release", REFERENCE), ("OnData", ON_DATA)]


assert ctypes.sizeof(LiveData) == 64 and LiveData.Block.offset == 48 and ctypes.sizeof(Receiver) == 32

LIVE_SIGNATURES = dict(SIGNATURES, **{
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxServer_CreateLiveStream": [H, ctypes.POINTER(u32)],
    "PlxLiveStream_Destroy": [H],
    "PlxLiveStream_Open": [H, p, i32, ctypes.POINTER(i32), ctypes.POINTER(i32), p],
    "PlxLiveStream_Start": [H],
    "PlxLiveStream_Stop": [H],
    "PlxLiveStream_PeekPicture": [H],
    "PlxLiveStream_RestartStream": [H],
    "PlxLiveStream_Close": [H, u32],
    "PlxLiveStream_SetDSPConfigMode": [H, i32],
    "PlxLiveStream_ModifyStreamParameter": [H, p],
    "PlxLiveStream_GetData": [H, ctypes.POINTER(ctypes.c_bool), ctypes.POINTER(LiveData)],
    "PlxLiveStream_DoneData": [H, ctypes.POINTER(LiveData), ctypes.c_bool, i32, u32],
    "PlxLiveStream_SendSynchDSPCommand": [H, p, u32, ctypes.POINTER(p), ctypes.POINTER(i32)],
    "PlxLiveStream_SetGenericDataCallback": [H, i32, ctypes.POINTER(Receiver)],
    "PlxLiveStream_SetOptions": [H, u32, ctypes.c_ssize_t],
    "PlxDBI_ReleaseReference": [p],
})
INVALID_POINTER = (0, 0, "Zantor::GenericException", "PlxDBI_ReleaseReference: Invalid pointer.")
INVALID_HANDLE = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value")


class LiveStreamExports(ConnectedLibrary, fake.ServerCase):
    folder_prefix = "halcyra-live-exports-"
    load_library = staticmethod(lambda: load_with(LIVE_SIGNATURES))

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.live = fake.LiveStream(self.server, [("LiveStreamTask", fake.binary(TASK))])

    def message(self):
        return self.error()[3]

    def create(self):
        handle = u32(99)
        self.ok(self.lib.PlxServer_CreateLiveStream(self.connect(), ctypes.byref(handle)))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxLiveStream_Destroy, handle.value)
        return handle.value

    def open(self, stream, connection_type=0, parameter=None):
        event, value = i32(-5), i32(-5)
        done = self.lib.PlxLiveStream_Open(stream, descriptor(), connection_type, ctypes.byref(event),
                                           ctypes.byref(value), parameter)
        return done, event.value, value.value

    def commands_fail(self, stream, text):
        parameter = struct.pack("<I", 24) + bytes(20)
        answer, length, got = p(), i32(), ctypes.c_bool()
        for done in (self.lib.PlxLiveStream_Start(stream), self.lib.PlxLiveStream_Stop(stream),
                     self.lib.PlxLiveStream_PeekPicture(stream), self.lib.PlxLiveStream_RestartStream(stream),
                     self.lib.PlxLiveStream_SetDSPConfigMode(stream, 1),
                     self.lib.PlxLiveStream_ModifyStreamParameter(stream, parameter),
                     self.lib.PlxLiveStream_GetData(stream, ctypes.byref(got), ctypes.byref(LiveData())),
                     self.lib.PlxLiveStream_SendSynchDSPCommand(stream, b"\1", 1, ctypes.byref(answer),
                                                                ctypes.byref(length)),
                     self.lib.PlxLiveStream_SetGenericDataCallback(stream, 0, None),
                     self.lib.PlxLiveStream_SetOptions(stream, 4, 0)):
            self.assertFalse(done)
            self.assertEqual(self.message(), text)

    def opened(self):
        stream = self.create()
        done, event, _ = self.open(stream)
        self.assertTrue(done, self.error())
        return stream, event

    def take(self, stream, event):
        """The next frame's record, waiting on the new-data event."""
        deadline = time.monotonic() + fake.peer.TIMEOUT
        record, got = LiveData(Size=0x5A5A), ctypes.c_bool()
        while True:
            self.ok(self.lib.PlxLiveStream_GetData(stream, ctypes.byref(got), ctypes.byref(record)))
            if got.value:
                return record
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, "no frame")
            select.select([event], [], [], left)

    def dsp(self, stream, command):
        answer, length = p(7), i32(7)
        self.ok(self.lib.PlxLiveStream_SendSynchDSPCommand(stream, command, len(command), ctypes.byref(answer),
                                                           ctypes.byref(length)))
        return answer.value, length.value

    def test_creating_on_a_local_server_or_a_bad_handle_fails_with_0_out(self):
        local = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(local), wide("Zentrale")))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        for server, expected in ((local.value, (1000, 0, "EDBI", "Command not implemented: Remote database required.")),
                                 (12345, INVALID_HANDLE)):
            handle = u32(99)
            self.fails(self.lib.PlxServer_CreateLiveStream(server, ctypes.byref(handle)), expected)
            self.assertEqual(handle.value, 0)

    def test_commands_before_open_fail_and_the_open_checks_its_type(self):
        stream = self.create()
        self.commands_fail(stream, "Invalid client instance")
        self.ok(self.lib.PlxLiveStream_Close(stream, 1))  # nothing to close
        self.assertEqual(self.open(stream, connection_type=1), (False, -5, -5))
        self.assertEqual(self.message(), "Unsupported connection type")
        self.assertFalse(self.lib.PlxLiveStream_Open(stream, None, 0, None, None, None))
        self.assertEqual(self.live.opens, [])

    def test_a_null_parameter_sends_the_default_and_a_second_open_fails(self):
        stream = self.create()
        done, event, value = self.open(stream)
        self.assertTrue(done, self.error())
        self.assertEqual(value, struct.unpack("<i", TASK[48:52])[0])
        # The event is a pollable descriptor of this process.
        self.assertEqual(select.select([event], [], [], 0)[0], [])
        _, _, entries = self.live.opens[0]
        self.assertIn(("TStreamParameter", (fake.BINARY_TAG, struct.pack("<I", 24) + bytes(20))), entries)
        self.assertEqual(self.open(stream)[0], False)
        self.assertEqual(self.message(), "Stream already open")
        self.ok(self.lib.PlxLiveStream_Close(stream, 1))
        self.commands_fail(stream, "Invalid client instance")
        # Opened again after the close, with the caller's parameter.
        parameter = bytes(range(24))
        self.assertTrue(self.open(stream, parameter=parameter)[0], self.error())
        self.assertIn(("TStreamParameter", (fake.BINARY_TAG, parameter)), self.live.opens[1][2])
        self.ok(self.lib.PlxLiveStream_Destroy(stream))
        self.fails(self.lib.PlxLiveStream_Start(stream), INVALID_HANDLE)

    def test_a_frame_is_taken_and_given_back_once(self):
        stream, event = self.opened()
        self.ok(self.lib.PlxLiveStream_Start(stream))
        self.live.push(tag(9, 0), data_packet(data=b"\0\0\1\x65\x88", pacing=30))
        record = self.take(stream, event)
        self.assertEqual((record.Size, record.Value4, record.MediaChannelId, record.Value16, record.Value20,
                          record.Value40, record.Value44, record.DataSize), (0x5A5A, 4, MCID, 16, 20, 40, 0, 5))
        self.assertEqual(ctypes.string_at(record.Data, 5), b"\0\0\1\x65\x88")
        self.assertEqual(ctypes.string_at(record.Block, 9)[8], 0)  # a media frame
        self.assertEqual(record.OwnHeader, record.Block + 24)
        # Given back with release: acknowledged, and the block is no longer held.
        self.ok(self.lib.PlxLiveStream_DoneData(stream, ctypes.byref(record), True, 1, 40))
        self.assertEqual(self.live.wait_posted(2)[1], (1013, acknowledgement(40, 30, 1, 1)))
        self.fails(self.lib.PlxDBI_ReleaseReference(record.Block), INVALID_POINTER)
        # The second time nothing reaches the server: the peek is the next command it sees.
        self.ok(self.lib.PlxLiveStream_DoneData(stream, ctypes.byref(record), True, 1, 40))
        self.ok(self.lib.PlxLiveStream_PeekPicture(stream))
        self.assertEqual([command for command, _ in self.live.wait_posted(3)], [1003, 1013, 1017])

        # Without release the block stays held until the caller gives it back.
        self.live.push(tag(9, 0), data_packet(time=2000, pacing=30))
        record = self.take(stream, event)
        self.ok(self.lib.PlxLiveStream_DoneData(stream, ctypes.byref(record), False, 1, 40))
        self.ok(self.lib.PlxDBI_ReleaseReference(record.Block))
        self.fails(self.lib.PlxDBI_ReleaseReference(record.Block), INVALID_POINTER)
        self.ok(self.lib.PlxLiveStream_DoneData(stream, ctypes.byref(record), True, 1, 40))
        self.assertFalse(self.lib.PlxLiveStream_GetData(stream, None, None))
        self.assertEqual(self.error()[3], "Parameter Data invalid in function PlxLiveStream_GetData")

    def test_a_dsp_answer_is_handed_out_in_place_until_it_is_given_back(self):
        stream, _ = self.opened()
        self.live.answers[1008] = b"\x05\x06\x07"
        first, length = self.dsp(stream, b"\x01\x02")
        self.assertEqual((ctypes.string_at(first, length), length), (b"\x05\x06\x07", 3))
        self.live.answers[1008] = b"\x0a" * 3
        second, length = self.dsp(stream, b"\x03")
        self.assertEqual(ctypes.string_at(second, length), b"\x0a" * 3)
        self.assertEqual(ctypes.string_at(first, 3), b"\x05\x06\x07")
        self.assertEqual([(r.command, r.payload) for r in self.live.requests[-2:]],
                         [(1008, b"\x01\x02"), (1008, b"\x03")])
        for answer in (first, second):
            self.ok(self.lib.PlxDBI_ReleaseReference(answer))
            self.fails(self.lib.PlxDBI_ReleaseReference(answer), INVALID_POINTER)
        # A failed command: an empty answer, or no command bytes (nothing sent), gives NULL and 0 and succeeds.
        self.live.answers[1008] = b""
        sent = len(self.live.requests)
        self.assertEqual(self.dsp(stream, b"\x04"), (None, 0))
        self.assertEqual(self.dsp(stream, b""), (None, 0))
        self.assertEqual(len(self.live.requests), sent + 1)

    def test_options_go_to_their_commands(self):
        stream, event = self.opened()
        new_task = bytes(range(100, 148))
        task = ctypes.create_string_buffer(new_task, 48)
        refreshed = struct.pack("<I", 52) + bytes(range(200, 248))
        self.live.answers[1012] = refreshed
        awaited = len(self.live.requests)
        # Option 3 takes the address of the caller's 48 bytes; 0 sends nothing; 2, 7 and 2^31 do nothing.
        for option, value in ((3, ctypes.addressof(task)), (3, 0), (4, 0), (2, 1), (7, 1), (0x80000000, 1),
                              (5, 0), (6, 0)):
            self.ok(self.lib.PlxLiveStream_SetOptions(stream, option, value))
        self.assertEqual([(r.command, r.payload) for r in self.live.requests[awaited:]],
                         [(1011, struct.pack("<II", 56, 52) + new_task), (1012, b"")])
        self.assertEqual(self.live.wait_posted(2), [(1014, b""), (1015, b"")])
        # Option 0 turns the acknowledgement flag off, 1 on again.
        self.ok(self.lib.PlxLiveStream_Start(stream))
        self.assertEqual(self.live.wait_posted(3)[2], (1003, b""))
        for option, flag in ((0, 0), (1, 1)):
            self.ok(self.lib.PlxLiveStream_SetOptions(stream, option, 0))
            self.live.push(tag(9, 0), data_packet(pacing=30, time=1000 + option))
            record = self.take(stream, event)
            posted = len(self.live.posted())
            self.ok(self.lib.PlxLiveStream_DoneData(stream, ctypes.byref(record), True, 1, 40))
            self.assertEqual(self.live.wait_posted(posted + 1)[-1], (1013, acknowledgement(40, 30, 1, flag)))

    def test_generic_data_reach_a_receiver_until_it_is_removed(self):
        stream, _ = self.opened()
        calls, lock, arrived = [], threading.Lock(), threading.Condition()

        def receiver(name):
            def note(*call):
                with arrived:
                    calls.append(call)
                    arrived.notify_all()
            record = Receiver(User=None, AddRef=REFERENCE(lambda user: note(name, "addref")),
                              Release=REFERENCE(lambda user: note(name, "release")),
                              OnData=ON_DATA(lambda user, a, b, data, length, zero: note(
                                  name, a, b, ctypes.string_at(data, length), zero, threading.get_ident())))
            self.addCleanup(lambda: record)  # alive until the end of the test
            return record

        def wait_for(call):
            with arrived:
                self.assertTrue(arrived.wait_for(lambda: call in [c[:len(call)] for c in calls], fake.peer.TIMEOUT),
                                calls)

        first, second = receiver("first"), receiver("second")
        for record in (first, first, second):  # a second registration of the same record adds nothing
            self.ok(self.lib.PlxLiveStream_SetGenericDataCallback(stream, 0, ctypes.byref(record)))
        self.live.push(tag(64, 0, kind=2), generic_packet(7, 9, b"hello"))
        wait_for(("first", 7, 9, b"hello", 0))
        wait_for(("second", 7, 9, b"hello", 0))
        self.assertNotEqual([c[5] for c in calls if c[1] == 7][0], threading.get_ident())
        # Removed, the first receiver gets nothing more and is let go.
        self.ok(self.lib.PlxLiveStream_SetGenericDataCallback(stream, 1, ctypes.byref(first)))
        self.live.push(tag(64, 0, kind=2), generic_packet(8, 1, b"again"))
        wait_for(("second", 8, 1, b"again", 0))
        wait_for(("first", "release"))
        with lock:
            self.assertEqual([c[:2] for c in calls if c[0] == "first"],
                             [("first", "addref"), ("first", 7), ("first", "release")])
        # Removing a record that is not registered changes nothing; destroying the stream lets the second go.
        self.ok(self.lib.PlxLiveStream_SetGenericDataCallback(stream, 1, ctypes.byref(first)))
        self.ok(self.lib.PlxLiveStream_Destroy(stream))
        wait_for(("second", "release"))
        self.assertEqual(sum(1 for c in calls if c[1] == "addref"), 2)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
