#!/usr/bin/env python3
"""libPlxDBI.so's live stream exports through ctypes against plx_fake_server's
live stream side on 127.0.0.1: creation on a remote server only, the open with
its checks, the default stream parameter and the outs, and the commands that
fail while the stream is not open.

C interface (bool results are one byte, handles uint32):
  PlxLiveStream_Open (handle, descriptor (24), i32 type, i32* event fd, i32* task value, parameter (24) or NULL)
"""

import ctypes
import os
import select
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_data_exports import SIGNATURES, ConnectedLibrary  # noqa: E402
from test_plxdbi_data_exports import load as load_with  # noqa: E402
from test_plxdbi_live_stream import LOGGED_IN, TASK, descriptor  # noqa: E402
from test_plxdbi_server_exports import wide  # noqa: E402

i32, u32, p = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
H = u32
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
})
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
        for done in (self.lib.PlxLiveStream_Start(stream), self.lib.PlxLiveStream_Stop(stream),
                     self.lib.PlxLiveStream_PeekPicture(stream), self.lib.PlxLiveStream_RestartStream(stream),
                     self.lib.PlxLiveStream_SetDSPConfigMode(stream, 1),
                     self.lib.PlxLiveStream_ModifyStreamParameter(stream, parameter)):
            self.assertFalse(done)
            self.assertEqual(self.message(), text)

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


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
