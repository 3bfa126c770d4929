#!/usr/bin/env python3
"""libPlxDBI.so's internal switch exports through ctypes against plx_fake_server
on 127.0.0.1: the client on a remote server, the notifications on the thread
"InternalSwitchDBI callback" (a long kind 1 cut to the 64-byte record, the
loss once), none of a burst lost (also behind a callback that stalls, and
just before the server drops the connection), and the one-way data of group
9, command 1.

C interface (bool results are one byte, handles uint32):
  callback (void* user, i32 kind, const void* data, i32 length)
  PlxInternalSwitch_Send (handle, const void* data, i32 length, u8 trailing)
"""

import ctypes
import os
import queue
import struct
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed  # noqa: E402
from test_plxdbi_data_exports import SIGNATURES, ConnectedLibrary  # noqa: E402
from test_plxdbi_data_exports import load as load_with  # noqa: E402
from test_plxdbi_server_exports import wide  # noqa: E402

BOOL, INT32 = 0, 7
LOST = 0x7FFFFFFF
RECORD = 64
b, i32, u8, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_void_p
SwitchCallback = ctypes.CFUNCTYPE(None, p, i32, p, i32)
SWITCH_SIGNATURES = dict(SIGNATURES, **{
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxServer_CreateInternalSwitch": [u32, ctypes.POINTER(u32)],
    "PlxInternalSwitch_Destroy": [u32],
    "PlxInternalSwitch_OpenPushCallback": [u32, SwitchCallback, p],
    "PlxInternalSwitch_CloseCallback": [u32],
    "PlxInternalSwitch_Send": [u32, p, i32, u8],
    "PlxServer_Ping": [u32, i32],
    "PlxServer_Connected": [u32, ctypes.POINTER(u8), ctypes.POINTER(i32)],
})
BURST = 1000


def with_switch(offered):
    return [("zip", fixed(BOOL, True)), ("internalswitch", fixed(BOOL, offered)), ("cmdver", fixed(INT32, 304))]


def thread_name():
    with open("/proc/self/task/%d/comm" % threading.get_native_id()) as comm:
        return comm.read().strip()


class InternalSwitchExports(ConnectedLibrary, fake.ServerCase):
    folder_prefix = "halcyra-switch-exports-"
    load_library = staticmethod(lambda: load_with(SWITCH_SIGNATURES))

    def login(self, offered=True):
        fake.Login(self.server, entries=with_switch(offered))
        self.server.close_after_oneway = False
        return self.connect()

    def create(self, server):
        handle = u32(99)
        self.ok(self.lib.PlxServer_CreateInternalSwitch(server, ctypes.byref(handle)))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxInternalSwitch_Destroy, handle.value)
        return handle.value

    def subscribe(self, handle):
        calls = queue.Queue()

        def delivered(user, kind, data, length):
            calls.put((kind, None if data is None else ctypes.string_at(data, RECORD), length, thread_name()))

        callback = SwitchCallback(delivered)
        self.keep(callback)
        self.ok(self.lib.PlxInternalSwitch_OpenPushCallback(handle, callback, None))
        return calls

    def numbered(self, connection, channel, count):
        """Kind 1 notifications carrying their number."""
        for number in range(count):
            self.server.send_oneway(connection, channel, fake.frame(9, 1) + struct.pack("<ii", 4, number))

    @staticmethod
    def numbers(calls, count):
        got = [calls.get(timeout=peer.TIMEOUT) for _ in range(count)]
        return [struct.unpack_from("<i", data)[0] if kind == 1 else kind for kind, data, _, _ in got]

    def subscribe_stalling(self, handle):
        """A callback that stops at its first call until go_on is set."""
        stalled, go_on = threading.Event(), threading.Event()
        calls = queue.Queue()

        def delivered(user, kind, data, length):
            if not stalled.is_set():
                stalled.set()
                go_on.wait(peer.TIMEOUT)
            calls.put((kind, None if data is None else ctypes.string_at(data, RECORD), length, None))

        self.ok(self.lib.PlxInternalSwitch_OpenPushCallback(handle, self.keep(SwitchCallback(delivered)), None))
        return stalled, go_on, calls

    def channel(self):
        infos = [(c, channel) for c, channel, e in self.server.channel_requests if "requesttype" in e]
        self.assertEqual(len(infos), 1)
        return infos[0]

    def test_creating_on_a_local_server_or_a_bad_handle_fails_with_0_out(self):
        local = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(local), wide("Zentrale")))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        for server, expected in ((local.value, (1000, 0, "EDBI", "Command not implemented: Remote database required.")),
                                 (12345, (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value"))):
            handle = u32(99)
            self.fails(self.lib.PlxServer_CreateInternalSwitch(server, ctypes.byref(handle)), expected)
            self.assertEqual(handle.value, 0)

    def test_without_the_servers_switch_everything_succeeds_and_sends_nothing(self):
        handle = self.create(self.login(offered=False))
        calls = self.subscribe(handle)
        self.ok(self.lib.PlxInternalSwitch_Send(handle, b"abc", 3, 0x5A))
        self.ok(self.lib.PlxInternalSwitch_CloseCallback(handle))
        self.assertEqual((self.server.channel_requests, self.server.oneway), ([], []))
        self.assertTrue(calls.empty())

    def test_data_goes_one_way_only_while_subscribed(self):
        handle = self.create(self.login())
        self.ok(self.lib.PlxInternalSwitch_Send(handle, b"abc", 3, 0x5A))  # not subscribed: nothing
        self.subscribe(handle)
        self.ok(self.lib.PlxInternalSwitch_Send(handle, b"abc", 3, 0x5A))
        self.ok(self.lib.PlxInternalSwitch_Send(handle, None, 0, 0))
        self.server.wait_for(lambda: len(self.server.oneway) == 2)
        self.assertEqual([r.packet.payload for r in self.server.oneway],
                         [fake.frame(9, 1) + struct.pack("<i", 3) + b"abc\x5a", fake.frame(9, 1) + bytes(4)])
        self.ok(self.lib.PlxInternalSwitch_CloseCallback(handle))
        self.ok(self.lib.PlxInternalSwitch_CloseCallback(handle))
        self.ok(self.lib.PlxInternalSwitch_Send(handle, b"x", 1, 0))
        self.assertEqual(len(self.server.oneway), 2)

    def test_notifications_reach_the_callback_on_its_thread_and_the_loss_once(self):
        handle = self.create(self.login())
        calls = self.subscribe(handle)
        connection, channel = self.channel()
        long_data = bytes(range(1, 101))
        for payload in (fake.frame(9, 1) + struct.pack("<i", 100) + long_data,
                        fake.frame(9, 1) + struct.pack("<i", 5) + b"hello", fake.frame(9, 2), fake.frame(9, 3)):
            self.server.send_oneway(connection, channel, payload)
        got = [calls.get(timeout=peer.TIMEOUT) for _ in range(4)]
        self.assertEqual({thread for *_, thread in got}, {"InternalSwitchDBI callback"[:15]})  # the kernel keeps 15
        self.assertEqual([call[:3] for call in got],
                         [(1, long_data[:RECORD], RECORD), (1, b"hello" + bytes(RECORD - 5), 5), (2, None, 0),
                          (3, None, 0)])
        self.server.drop(connection)
        self.assertEqual(calls.get(timeout=peer.TIMEOUT)[:3], (LOST, None, 0))
        self.ok(self.lib.PlxInternalSwitch_CloseCallback(handle))
        self.assertTrue(calls.empty())
        self.ok(self.lib.PlxInternalSwitch_Destroy(handle))
        self.fails(self.lib.PlxInternalSwitch_Send(handle, None, 0, 0),
                   (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value"))

    def test_a_burst_reaches_the_callback_whole_in_every_round(self):
        handle = self.create(self.login())
        calls = self.subscribe(handle)
        connection, channel = self.channel()
        for round_number in range(20):
            with self.subTest(round=round_number):
                self.numbered(connection, channel, BURST)
                self.assertEqual(self.numbers(calls, BURST), list(range(BURST)))
        self.assertTrue(calls.empty())

    def test_a_callback_that_stalls_loses_nothing_and_holds_up_no_request(self):
        self.server.on(1, 0, fake.echo)
        server = self.login()
        handle = self.create(server)
        stalled, go_on, calls = self.subscribe_stalling(handle)
        connection, channel = self.channel()
        self.numbered(connection, channel, BURST)
        self.assertTrue(stalled.wait(peer.TIMEOUT))
        # The ping's answer comes after the whole burst: once it is back, the
        # client has read every notification while its callback stalls.
        self.ok(self.lib.PlxServer_Ping(server, 16))
        go_on.set()
        self.assertEqual(self.numbers(calls, BURST), list(range(BURST)))

    def test_a_burst_just_before_the_drop_comes_whole_before_the_loss(self):
        server = self.login()
        handle = self.create(server)
        stalled, go_on, calls = self.subscribe_stalling(handle)
        connection, channel = self.channel()
        self.numbered(connection, channel, BURST)
        self.server.drop(connection, graceful=True)
        self.assertTrue(stalled.wait(peer.TIMEOUT))
        # The callback goes on only once the client has seen the end.
        deadline = time.monotonic() + peer.TIMEOUT
        connected = u8(1)
        while self.lib.PlxServer_Connected(server, ctypes.byref(connected), None) and connected.value:
            self.assertLess(time.monotonic(), deadline, "the drop was never seen")
            time.sleep(0.01)
        go_on.set()
        self.assertEqual(self.numbers(calls, BURST + 1), list(range(BURST)) + [LOST])
        self.ok(self.lib.PlxInternalSwitch_CloseCallback(handle))
        self.assertTrue(calls.empty())


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
