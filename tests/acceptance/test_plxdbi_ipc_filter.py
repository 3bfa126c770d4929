#!/usr/bin/env python3
"""libPlxDBI.so's device filter exports through ctypes against plx_fake_server
answering group 1 command 13: the request holds the MAC separator as one
16-bit little-endian value; the answer is an XML document whose root holds one
TCamInfo element per device (attributes Name, MAC, IPv4, IPv6, Server,
Server-IPv4, Server-IPv6; each child element one further server).
Texts come to a wide string callback (void* user, char16_t* text, i32 length).
"""

import ctypes
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_data_exports import load as load_signatures, LOGGED_IN, ConnectedLibrary, SIGNATURES as DATA_SIGNATURES  # noqa: E402

b, u32, i32, p = ctypes.c_bool, ctypes.c_uint32, ctypes.c_int32, ctypes.c_void_p
P = ctypes.POINTER
WideCallback = ctypes.CFUNCTYPE(None, p, p, i32)
BAD_MAC = "Parameter strwMACAddress invalid in function TMACAddress:ConvertFromString"
TEXT = [u32, WideCallback, p, i32]
SIGNATURES = dict(DATA_SIGNATURES)
SIGNATURES.update({
    "PlxDBI_CreateLocalFileA": [P(u32), p],
    "PlxServer_CreateIPCFilter": [u32, P(u32), u32],
    "IPCFilter_Destroy": [u32],
    "IPCFilter_Refresh": [u32],
    "IPCFilter_Size": [u32, P(i32)],
    "IPCFilter_Find": [u32, P(i32), ctypes.c_wchar_p],
    "IPCFilter_Contains": [u32, P(b), ctypes.c_wchar_p],
    "IPCFilter_GetName": TEXT,
    "IPCFilter_GetMAC": TEXT,
    "IPCFilter_GetIPv4": TEXT,
    "IPCFilter_GetIPv6": TEXT,
    "IPCFilter_GetServerCount": [u32, P(i32), i32],
    "IPCFilter_GetServerName": TEXT + [i32],
    "IPCFilter_GetServerIPv4": TEXT + [i32],
    "IPCFilter_GetServerIPv6": TEXT + [i32],
})

DEVICES = ('<Root>'
           '<TCamInfo Name="Tor" MAC="00:1a:2b" IPv4="10.0.0.5" Server="Alpha" Server-IPv4="10.0.0.1">'
           '<Extra Server="Beta" Server-IPv6="fe80::2"/><Extra Server="Gamma"/></TCamInfo>'
           '<TCamInfo Name="Hof" IPv6="fe80::7"/>'
           '</Root>')


def wide(text):
    """A char16_t text: ctypes.c_wchar is 4 bytes here, so the bytes are given."""
    return ctypes.create_string_buffer((text + "\0").encode("utf-16-le"))


def load():
    # char16_t texts are passed as bytes: ctypes' wide texts are 4 bytes here.
    return load_signatures({name: [p if a is ctypes.c_wchar_p else a for a in arguments]
                            for name, arguments in SIGNATURES.items()})


class IPCFilter(ConnectedLibrary, fake.ServerCase):
    folder_prefix = "halcyra-ipc-filter-"
    load_library = staticmethod(load)

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.answer = DEVICES
        self.server.on(1, 13, lambda request: fake.Answer(self.answer.encode()))
        self.server_handle = self.connect()

    def create(self, separator=ord(":")):
        handle = u32(77)
        self.ok(self.lib.PlxServer_CreateIPCFilter(self.server_handle, ctypes.byref(handle), separator))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.IPCFilter_Destroy, handle.value)
        return handle.value

    def find(self, filter_handle, text):
        index = i32(-7)
        done = self.lib.IPCFilter_Find(filter_handle, ctypes.byref(index), wide(text))
        return index.value if done else None

    def text(self, export, *args):
        texts = []
        callback = WideCallback(lambda user, data, count: texts.append(ctypes.string_at(data, 2 * count)
                                                                      .decode("utf-16-le")))
        self.ok(export(args[0], callback, p(1), *args[1:]))
        return texts

    def requests(self):
        return [r.payload for r in self.server.requests if (r.group, r.command) == (1, 13)]

    def test_mac_texts_find_the_same_entry_and_bad_ones_fail(self):
        handle = self.create()
        self.assertEqual(self.requests(), [b":\x00"])
        size = i32()
        self.ok(self.lib.IPCFilter_Size(handle, ctypes.byref(size)))
        self.assertEqual(size.value, 2)
        for text in ["00-1a-2b", "001A2B", "00:1A:2B", "0-01a-2:b"]:
            self.assertEqual(self.find(handle, text), 0, text)
        self.assertEqual(self.find(handle, ""), 1)
        self.assertEqual(self.find(handle, "001A2C"), -1)
        found = b(True)
        self.ok(self.lib.IPCFilter_Contains(handle, ctypes.byref(found), wide("001A2C")))
        self.assertFalse(found.value)
        for text in ["0" * 17, "00:1G", "001"]:
            self.assertIsNone(self.find(handle, text), text)
            self.assertEqual(self.error()[3], BAD_MAC)

    def test_entry_texts_servers_and_separators(self):
        handle = self.create()
        self.assertEqual(self.text(self.lib.IPCFilter_GetName, handle, 0), ["Tor"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetIPv4, handle, 0), ["10.0.0.5"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetIPv6, handle, 1), ["fe80::7"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetMAC, handle, 0), ["00:1A:2B"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetMAC, handle, 1), [""])
        count = i32()
        self.ok(self.lib.IPCFilter_GetServerCount(handle, ctypes.byref(count), 0))
        self.assertEqual(count.value, 3)
        self.ok(self.lib.IPCFilter_GetServerCount(handle, ctypes.byref(count), 1))
        self.assertEqual(count.value, 1)
        names = [self.text(self.lib.IPCFilter_GetServerName, handle, 0, position)[0] for position in range(3)]
        self.assertEqual(names, ["Alpha", "Beta", "Gamma"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetServerIPv4, handle, 0, 0), ["10.0.0.1"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetServerIPv6, handle, 0, 1), ["fe80::2"])
        callback = WideCallback(lambda user, data, count: None)
        for args in [(0, 3), (2, 0), (0, -1)]:
            self.assertFalse(self.lib.IPCFilter_GetServerName(handle, callback, p(1), *args))
            self.assertEqual(self.error()[3], "IPCFilter: PosServer out of range.")
        for export in (self.lib.IPCFilter_GetName, self.lib.IPCFilter_GetMAC):
            self.assertFalse(export(handle, callback, p(1), 2))
            self.assertEqual(self.error()[3], "IPCFilter: Index out of range.")
        self.assertFalse(self.lib.IPCFilter_GetServerCount(handle, ctypes.byref(count), -1))
        self.assertEqual(self.error()[3], "IPCFilter: Index out of range.")
        # A null callback or user: nothing is called and the call succeeds.
        calls = []
        self.ok(self.lib.IPCFilter_GetName(handle, WideCallback(), p(1), 0))
        self.ok(self.lib.IPCFilter_GetName(handle, WideCallback(lambda *a: calls.append(a)), None, 0))
        self.assertEqual(calls, [])
        plain, dashed = self.create(0), self.create(0x1002D)
        self.assertEqual(self.text(self.lib.IPCFilter_GetMAC, plain, 0), ["001A2B"])
        self.assertEqual(self.text(self.lib.IPCFilter_GetMAC, dashed, 0), ["00-1A-2B"])
        self.assertEqual(self.requests()[1:], [b"\x00\x00", b"-\x00"])

    def test_a_six_byte_mac_and_a_device_with_only_its_main_server(self):
        self.answer = ('<Root><TCamInfo Name="Tor" MAC="00-1a-2b-3c-4d-5e" Server="Alpha" Server-IPv4="10.0.0.1"'
                       ' Server-IPv6="fe80::1"/></Root>')
        for separator, expected in [(ord(":"), "00:1A:2B:3C:4D:5E"), (0, "001A2B3C4D5E"), (ord("."), "00.1A.2B.3C.4D.5E")]:
            with self.subTest(separator=separator):
                handle = self.create(separator)
                self.assertEqual(self.text(self.lib.IPCFilter_GetMAC, handle, 0), [expected])
                self.assertEqual(self.find(handle, "00:1A:2B:3C:4D:5E"), 0)
        handle = self.create()
        count = i32()
        self.ok(self.lib.IPCFilter_GetServerCount(handle, ctypes.byref(count), 0))
        self.assertEqual(count.value, 1)
        for export, text in [(self.lib.IPCFilter_GetServerName, "Alpha"), (self.lib.IPCFilter_GetServerIPv4, "10.0.0.1"),
                             (self.lib.IPCFilter_GetServerIPv6, "fe80::1")]:
            self.assertEqual(self.text(export, handle, 0, 0), [text])
            calls = []
            callback = WideCallback(lambda *a: calls.append(a))
            # Position 1 and an entry index out of range have the one server text.
            for index, position in [(0, 1), (1, 0)]:
                self.assertFalse(export(handle, callback, p(1), index, position))
                self.assertEqual(self.error()[3], "IPCFilter: PosServer out of range.")
            self.assertEqual(calls, [])
        # An entry index equal to the count is out of range for every entry getter.
        for export in (self.lib.IPCFilter_GetName, self.lib.IPCFilter_GetMAC, self.lib.IPCFilter_GetIPv4,
                       self.lib.IPCFilter_GetIPv6):
            self.assertFalse(export(handle, WideCallback(lambda *a: None), p(1), 1))
            self.assertEqual(self.error()[3], "IPCFilter: Index out of range.")

    def test_an_empty_root_and_a_refresh(self):
        self.answer = "<Root/>"
        handle = self.create()
        self.assertEqual(self.find(handle, "zz"), -1)
        size = i32(5)
        self.ok(self.lib.IPCFilter_Size(handle, ctypes.byref(size)))
        self.assertEqual(size.value, 0)
        self.answer = DEVICES
        self.ok(self.lib.IPCFilter_Refresh(handle))
        self.ok(self.lib.IPCFilter_Size(handle, ctypes.byref(size)))
        self.assertEqual(size.value, 2)
        # A failed reload keeps what it read before the bad element.
        self.answer = '<Root><TCamInfo Name="A"/><Cam/><TCamInfo Name="B"/></Root>'
        self.assertFalse(self.lib.IPCFilter_Refresh(handle))
        self.assertEqual(self.error()[3], "Parameter xml invalid in function FromXML")
        self.ok(self.lib.IPCFilter_Size(handle, ctypes.byref(size)))
        self.assertEqual(size.value, 1)
        self.assertEqual(self.text(self.lib.IPCFilter_GetName, handle, 0), ["A"])

    def test_creation_failures_leave_the_handle_0(self):
        handle = u32(77)
        self.answer = '<Root><Cam/></Root>'
        self.assertFalse(self.lib.PlxServer_CreateIPCFilter(self.server_handle, ctypes.byref(handle), 58))
        self.assertEqual((handle.value, self.error()[3]), (0, "Parameter xml invalid in function FromXML"))
        self.answer = '<Root><TCamInfo MAC="00:1G"/></Root>'
        handle.value = 77
        self.assertFalse(self.lib.PlxServer_CreateIPCFilter(self.server_handle, ctypes.byref(handle), 58))
        self.assertEqual((handle.value, self.error()[3]), (0, BAD_MAC))
        local = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileA(ctypes.byref(local), b"local"))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        handle.value = 77
        self.assertFalse(self.lib.PlxServer_CreateIPCFilter(local.value, ctypes.byref(handle), 58))
        self.assertEqual(handle.value, 0)
        self.assertIn("Remote database required.", self.error()[3])


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
