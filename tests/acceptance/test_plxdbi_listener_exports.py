#!/usr/bin/env python3
"""libPlxDBI.so's listener exports through ctypes: server and raw listeners
started on a port of 127.0.0.1, a calling peer speaking the first message as
test_plxdbi_listener.py builds it, the callback's record and result, and the
structure check of the listen parameters.

C interface (bool results are one byte, handles uint32):
  TPlxListenerParams (32): u32 Size | u32 Port | ptr Text | ptr Bytes | u32 Count | 4
  callback (uintptr user, TServerNotification* record, i32* result)
  TServerNotification (80): u32 Size | u32 Value | ptr Name | ptr Host | u32 Server | u32 Setup | ptr Xml |
                            u32 Reserved | 16 Id | i32 State | 12 reserved
"""

import ctypes
import os
import queue
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_listener import (ID, TREE_SOURCE, connect_when_listening, encipher_password,  # noqa: E402
                                  first_message, free_port, probe_text, read_record, send_record, xml_text)
from test_plxdbi_utility import last_error  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
SIZE_TEXT = "PlxListener_StartListen: Invalid structure size of TPlxListenerParams."
CLOSING = b"\x06\x00\x00\x00"

b, i32, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p


class ListenerParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("Port", u32), ("PasswordText", ctypes.c_char_p), ("PasswordBytes", p),
                ("PasswordByteCount", u32)]


class Notification(ctypes.Structure):
    _fields_ = [("Size", u32), ("Value", u32), ("ServerName", p), ("PeerHost", p), ("Server", u32), ("ClientSetup", u32), ("Xml", ctypes.c_char_p),
                ("Reserved", u32), ("Id", ctypes.c_uint8 * 16), ("State", i32), ("Reserved2", ctypes.c_uint8 * 12)]


NotificationCallback = ctypes.CFUNCTYPE(None, ctypes.c_size_t, ctypes.POINTER(Notification), ctypes.POINTER(i32))


def utf16_at(address):
    data = b""
    while True:
        unit = ctypes.string_at(address + len(data), 2)
        if unit == b"\0\0":
            return data.decode("utf-16-le")
        data += unit


def load():
    lib = ctypes.CDLL(LIBRARY)
    for name, args in (("Create_PlxServerListener", [ctypes.POINTER(u32), NotificationCallback, ctypes.c_size_t]),
                       ("Create_PlxRawListener", [ctypes.POINTER(u32), u32, u32]),
                       ("PlxListener_Destroy", [u32]),
                       ("PlxListener_StartListen", [u32, ctypes.POINTER(ListenerParams)]),
                       ("PlxListener_StopListen", [u32])):
        function = getattr(lib, name)
        function.argtypes, function.restype = args, b
    return lib


class ListenerExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()
        cls.password = probe_text("encode", "2", "Passwort")
        cls.decoded = probe_text("decode", cls.password)
        cls.xml = xml_text(TREE_SOURCE)

    def ok(self, result):
        self.assertTrue(result, last_error(self.lib))

    def create_raw(self, first=0, second=0):
        handle = u32(99)
        self.ok(self.lib.Create_PlxRawListener(ctypes.byref(handle), first, second))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxListener_Destroy, handle.value)
        return handle.value

    def listen(self, handle, text=None, size=ctypes.sizeof(ListenerParams)):
        port = free_port()
        params = ListenerParams(Size=size, Port=port, PasswordText=text)
        return port, self.lib.PlxListener_StartListen(handle, ctypes.byref(params))

    def assert_refused(self, port):
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=peer.TIMEOUT).close()

    def test_the_record_is_32_bytes_and_a_smaller_size_fails_before_the_lookup(self):
        self.assertEqual(ctypes.sizeof(ListenerParams), 32)
        handle = self.create_raw()
        for size, listener in ((20, handle), (31, handle), (0, 0), (20, 12345)):
            port, result = self.listen(listener, size=size)
            self.assertFalse(result)
            self.assertEqual(last_error(self.lib)[3], SIZE_TEXT, (size, listener))
            self.assert_refused(port)
        self.assertFalse(self.lib.PlxListener_StartListen(handle, None))
        self.assertEqual(last_error(self.lib)[3], SIZE_TEXT)

    def test_a_raw_listener_with_a_null_text_listens_until_stopped(self):
        handle = self.create_raw(7, 9)
        port, result = self.listen(handle)
        self.ok(result)
        sock = connect_when_listening(port)
        send_record(sock, b"anything")
        self.assertTrue(peer.peer_closed(sock))
        sock.close()
        self.ok(self.lib.PlxListener_StopListen(handle))
        self.assert_refused(port)
        self.ok(self.lib.PlxListener_StopListen(handle))
        # A new start listens on the new port only.
        again, result = self.listen(handle)
        self.ok(result)
        connect_when_listening(again).close()
        self.ok(self.lib.PlxListener_StopListen(handle))

    def test_destroy_removes_the_handle_and_stops_listening(self):
        handle = self.create_raw()
        port, result = self.listen(handle)
        self.ok(result)
        connect_when_listening(port).close()
        self.ok(self.lib.PlxListener_Destroy(handle))
        self.assert_refused(port)
        for result in (self.lib.PlxListener_Destroy(handle), self.lib.PlxListener_StopListen(handle)):
            self.assertFalse(result)
            self.assertEqual(last_error(self.lib)[2], "Zantor::ZantorInvalidHandleException")
        self.assertFalse(self.lib.Create_PlxRawListener(None, 0, 0))

    def test_a_server_listener_calls_back_on_the_work_items_thread(self):
        seen = queue.Queue()

        def notified(user, record, result):
            entry = result[0]
            r = record[0]
            seen.put(dict(user=user, thread=threading.get_ident(), size=r.Size, value=r.Value,
                          name=utf16_at(r.ServerName),
                          host=utf16_at(r.PeerHost), server=r.Server, setup=r.ClientSetup, xml=r.Xml.decode(),
                          id=bytes(r.Id), state=r.State, result=entry))
            result[0] = 1  # refuse: the peer gets the closing reply

        callback = NotificationCallback(notified)
        handle = u32()
        self.ok(self.lib.Create_PlxServerListener(ctypes.byref(handle), callback, 0))
        self.addCleanup(self.lib.PlxListener_Destroy, handle.value)
        port, result = self.listen(handle.value, text=self.password.encode())
        self.ok(result)
        sock = connect_when_listening(port)
        self.addCleanup(sock.close)
        send_record(sock, first_message(encipher_password(self.decoded, self.xml)))
        call = seen.get(timeout=peer.TIMEOUT)
        self.assertEqual(read_record(sock), CLOSING)
        self.assertTrue(peer.peer_closed(sock))
        self.assertNotEqual(call.pop("thread"), threading.get_ident())
        self.assertEqual(call, dict(user=0, size=80, value=77, name="Kamera 1", host="127.0.0.1", server=0, setup=0,
                                    xml=self.xml, id=ID, state=0, result=3))
        self.assertTrue(seen.empty())
        self.ok(self.lib.PlxListener_StopListen(handle.value))
        self.assert_refused(port)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
