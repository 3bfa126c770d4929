#!/usr/bin/env python3
"""libPlxDBI.so's device browser through ctypes, in a network namespace of its
own (only lo, so every broadcast goes to 127.255.255.255:13003), against a peer
that watches the broadcasts and announces a component "CamHost" to
127.0.0.1:13003. The datagrams are those of test_framework_netstate's peer.

C interface (natural x86-64 alignment, bool results one byte):
  PlxDBI_SetDeviceBrowserCallback (bool add, callback, pointer-sized user), ...W the same for UTF-16 texts
  PlxDBI_UpdateDeviceBrowser ()
  callback (pointer-sized user, device record*, i32 flag: 1 new, 0 known)
  device record (64): u32 size 64 | u32 0 | guid* | name* | address* | network name* | version* | pid* |
    i32 state | i32 spstate
"""

import ctypes
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
import test_framework_netstate as netstate  # noqa: E402
from test_framework_netstate import BROADCAST, PORT, minf, parse  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
TIMEOUT = 30
QUIET = 0.5  # how long nothing must arrive where nothing may

p, i32, size_t = ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t
TEXTS = ("Guid", "Name", "Address", "NetworkName", "Version", "Pid")


class DeviceInfo(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_uint32), ("Reserved", ctypes.c_uint32)] + [(name, p) for name in TEXTS] + \
        [("State", i32), ("SpState", i32)]


NARROW = ctypes.CFUNCTYPE(None, size_t, ctypes.POINTER(DeviceInfo), i32)
WIDE = ctypes.CFUNCTYPE(None, size_t, ctypes.POINTER(DeviceInfo), i32)
assert ctypes.sizeof(DeviceInfo) == 64 and DeviceInfo.State.offset == 56

CAMHOST = {"name": "CamHost", "guid": "8d1f6c2e-93a0-4b7e-a1c4-55e0d3b2f901", "nwname": "Büro-7", "state": 1,
           "spstate": 0, "version": "7.1", "pid": "4242"}
NOT_INITIALISED = "PlxDBI_SetDeviceBrowserCallback: Internal error, DeviceBrowserInterface not initialized."


class ErrorInfo(ctypes.Structure):
    _fields_ = [("error_class", i32), ("error_code", i32), ("class_name", ctypes.c_char_p),
                ("message", ctypes.c_char_p), ("message_w", p), ("description", ctypes.c_char_p)]


def utf16(address):
    units = ctypes.cast(address, ctypes.POINTER(ctypes.c_uint16))
    out, n = [], 0
    while units[n]:
        out.append(units[n])
        n += 1
    return b"".join(unit.to_bytes(2, "little") for unit in out).decode("utf-16-le")


def utf8(address):
    return ctypes.string_at(address).decode()


def module_version(lib):
    """The file version of the library's own version record, "a.b.c.d"."""
    record = (ctypes.c_uint32 * 13).in_dll(lib, "halcyra_fixed_file_info")
    assert record[0] == 0xFEEF04BD
    return "%d.%d.%d.%d" % (record[2] >> 16, record[2] & 0xFFFF, record[3] >> 16, record[3] & 0xFFFF)


class Calls:
    """What the callbacks received: (user, fields, flag, thread id) in order."""

    def __init__(self):
        self.calls = []
        self.changed = threading.Condition()
        self.narrow = NARROW(lambda user, info, flag: self.note(user, info, flag, utf8))
        self.wide = WIDE(lambda user, info, flag: self.note(user, info, flag, utf16))

    def note(self, user, info, flag, text):
        record = info.contents
        fields = {name: text(getattr(record, name)) for name in TEXTS}
        fields.update(Size=record.Size, Reserved=record.Reserved, State=record.State, SpState=record.SpState)
        with self.changed:
            self.calls.append((user, fields, flag, threading.get_ident()))
            self.changed.notify_all()

    def of(self, user, **wanted):
        with self.changed:
            return [call for call in self.calls
                    if call[0] == user and all(call[1][key] == value for key, value in wanted.items())]

    def wait(self, user, **wanted):
        with self.changed:
            self.changed.wait_for(lambda: self.of(user, **wanted), TIMEOUT)
        found = self.of(user, **wanted)
        if not found:
            raise AssertionError("no call for %r with %r in %r" % (user, wanted, self.calls))
        return found[0]


class DeviceBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="halcyra-device-browser-")
        os.environ["HALCYRA_REGISTRY"] = os.path.join(cls.folder, "registry")
        cls.lib = ctypes.CDLL(LIBRARY)
        for name, callback in (("PlxDBI_SetDeviceBrowserCallback", NARROW),
                               ("PlxDBI_SetDeviceBrowserCallbackW", WIDE)):
            getattr(cls.lib, name).argtypes = [ctypes.c_bool, callback, size_t]
            getattr(cls.lib, name).restype = ctypes.c_bool
        cls.lib.PlxDBI_UpdateDeviceBrowser.argtypes = []
        cls.lib.PlxDBI_UpdateDeviceBrowser.restype = ctypes.c_bool
        cls.lib.PlxDBIGetLastError.argtypes = [ctypes.POINTER(ErrorInfo)]
        cls.lib.PlxDBIGetLastError.restype = ctypes.c_bool

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    def setUp(self):
        # Sees every broadcast; the peer announces from a port of its own.
        self.watch = self.udp((BROADCAST, PORT))
        self.peer = self.udp(("127.0.0.1", 0))
        self.seen = Calls()

    # A bound UDP socket, closed with the test.
    udp = netstate.NetState.udp

    def message(self):
        info = ErrorInfo()
        return info.message.decode() if self.lib.PlxDBIGetLastError(ctypes.byref(info)) else None

    def register(self, add, user, wide=False):
        if wide:
            done = self.lib.PlxDBI_SetDeviceBrowserCallbackW(add, self.seen.wide, user)
        else:
            done = self.lib.PlxDBI_SetDeviceBrowserCallback(add, self.seen.narrow, user)
        self.assertTrue(done, self.message())

    def announce(self, **changes):
        self.peer.sendto(minf(**dict(CAMHOST, **changes)), ("127.0.0.1", PORT))

    def broadcasts(self, until, timeout=TIMEOUT):
        """The entries of each broadcast up to the first for which until(entries) holds."""
        seen, deadline = [], time.monotonic() + timeout
        while True:
            self.watch.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data, _ = self.watch.recvfrom(65536)
            except socket.timeout:
                self.fail("no matching broadcast within %d s; saw %r" % (timeout, seen))
            seen.append(dict(parse(data)))
            if until(seen[-1]):
                return seen

    def own_state(self, state):
        return lambda entries: entries.get("inftype") == "MINF" and entries.get("name") == "PlxDBI" and \
            entries.get("state") == state

    def assert_quiet(self, user):
        """Neither a broadcast nor a call of `user` for a while."""
        self.watch.settimeout(QUIET)
        with self.assertRaises(socket.timeout):
            self.watch.recvfrom(65536)
        self.assertEqual(self.seen.of(user, Name="CamHost", SpState=4), [])

    def test_components_reach_every_registration_until_it_is_removed(self):
        main = threading.get_ident()
        # Nothing is announced before the first registration, and an update sends nothing.
        self.assertTrue(self.lib.PlxDBI_UpdateDeviceBrowser(), self.message())
        self.register(True, 5)
        # The start announces PlxDBI (0, then 1) and asks everyone (the request and the 1 in either order).
        seen = self.broadcasts(self.own_state(0))
        rest = self.broadcasts(self.own_state(1))
        if not any(entries["inftype"] == "INFREQUEST" for entries in rest):
            rest += self.broadcasts(lambda entries: entries["inftype"] == "INFREQUEST")
        own = seen[-1]
        self.assertEqual([key for key in own], ["name", "guid", "nwname", "state", "spstate", "version", "pid",
                                                "inftype"])
        self.assertEqual((own["nwname"], own["version"], own["pid"], own["spstate"]),
                         (socket.gethostname(), module_version(self.lib), "", 0))
        # The machine's identity, as the framework keeps it in the registry.
        stored = "".join(open(name, encoding="utf-8", errors="replace").read()
                         for name in glob.glob(os.path.join(self.folder, "registry", "*")))
        self.assertIn(own["guid"], stored)

        # A new component: flag 1 on the broadcast thread, with every text and value.
        self.announce()
        user, fields, flag, thread = self.seen.wait(5, Name="CamHost")
        self.assertEqual((flag, fields), (1, {
            "Size": 64, "Reserved": 0, "Guid": CAMHOST["guid"], "Name": "CamHost", "Address": "127.0.0.1",
            "NetworkName": "Büro-7", "Version": "7.1", "Pid": "4242", "State": 1, "SpState": 0}))
        self.assertNotEqual(thread, main)

        # A new registration (user value 0 is allowed) lists the known ones on the registering thread, once.
        self.register(True, 0)
        listed = self.seen.of(0, Name="CamHost")
        self.assertEqual([(call[1]["Address"], call[2], call[3]) for call in listed], [("127.0.0.1", 1, main)])
        self.assertEqual([call[2] for call in self.seen.of(0, Name="PlxDBI")], [1])
        before = len(self.seen.of(0))
        self.register(True, 0)
        self.assertEqual(len(self.seen.of(0)), before)
        # A wide one gets the same texts in UTF-16.
        self.register(True, 3, wide=True)
        self.assertEqual(self.seen.of(3, Name="CamHost")[0][1], dict(fields))

        # A known component announcing again: flag 0 to every registration, in (function, user) order.
        self.announce(spstate=2)
        for user in (0, 3, 5):
            self.assertEqual(self.seen.wait(user, Name="CamHost", SpState=2)[2:], (0, thread))
        with self.seen.changed:
            order = [call[0] for call in self.seen.calls if call[1]["SpState"] == 2]
        narrow = ctypes.cast(self.seen.narrow, p).value
        wide = ctypes.cast(self.seen.wide, p).value
        self.assertEqual(order, [user for _, user in sorted([(narrow, 0), (narrow, 5), (wide, 3)])])

        # One removal removes a pair registered twice; an unknown pair changes nothing.
        self.register(False, 0)
        self.register(False, 999)
        self.announce(spstate=3)
        self.seen.wait(5, SpState=3)
        self.seen.wait(3, SpState=3)
        self.assertEqual(self.seen.of(0, SpState=3), [])

        # An update asks every component again.
        self.assertTrue(self.lib.PlxDBI_UpdateDeviceBrowser(), self.message())
        self.assertEqual(self.broadcasts(lambda entries: entries["inftype"] != "MINF")[-1], {"inftype": "INFREQUEST"})

        # The last removal announces the stop; afterwards nothing is called and an update sends nothing.
        self.register(False, 5)
        self.register(False, 3, wide=True)
        self.assertEqual(self.broadcasts(lambda entries: entries.get("inftype") == "MINF")[-1]["state"], 3)
        self.assertTrue(self.lib.PlxDBI_UpdateDeviceBrowser(), self.message())
        self.announce(spstate=4)
        for user in (3, 5):
            self.assert_quiet(user)

    def test_a_removal_that_returned_sees_no_later_call(self):
        removed, late = threading.Event(), []
        # The pair removed while announcements keep coming; the other one keeps the broadcast running.
        watcher = NARROW(lambda user, info, flag: late.append(user) if removed.is_set() else None)
        self.assertTrue(self.lib.PlxDBI_SetDeviceBrowserCallback(True, watcher, 1), self.message())
        self.register(True, 2)
        stop = threading.Event()

        def flood():
            count = 0
            while not stop.is_set():
                count += 1
                self.announce(spstate=count % 1000 + 10)

        sender = threading.Thread(target=flood)
        sender.start()
        try:
            self.seen.wait(2, Name="CamHost")
            self.assertTrue(self.lib.PlxDBI_SetDeviceBrowserCallback(False, watcher, 1), self.message())
            removed.set()
            with self.seen.changed:
                heard = len(self.seen.calls)
                self.assertTrue(self.seen.changed.wait_for(lambda: len(self.seen.calls) > heard + 50, TIMEOUT))
        finally:
            stop.set()
            sender.join()
        self.register(False, 2)
        self.assertEqual(late, [])

    def test_a_null_callback_is_refused_and_its_removal_changes_nothing(self):
        self.assertFalse(self.lib.PlxDBI_SetDeviceBrowserCallback(True, NARROW(), 1))
        self.assertEqual(self.message(), "Parameter Callback invalid in function PlxDBI_SetDeviceBrowserCallback")
        self.assertFalse(self.lib.PlxDBI_SetDeviceBrowserCallbackW(True, WIDE(), 1))
        self.assertEqual(self.message(), "Parameter Callback invalid in function PlxDBI_SetDeviceBrowserCallbackW")
        self.assertTrue(self.lib.PlxDBI_SetDeviceBrowserCallback(False, NARROW(), 1), self.message())
        self.assert_quiet(1)

    def test_unloading_with_registrations_announces_the_stop(self):
        # A process that registers and exits without removing.
        child = ("import ctypes, sys\n"
                 "lib = ctypes.CDLL(sys.argv[1])\n"
                 "libc = ctypes.CDLL(None)\n"
                 "lib.PlxDBI_SetDeviceBrowserCallback.argtypes = [ctypes.c_bool, ctypes.c_void_p, ctypes.c_size_t]\n"
                 "lib.PlxDBI_SetDeviceBrowserCallback.restype = ctypes.c_bool\n"
                 "assert lib.PlxDBI_SetDeviceBrowserCallback(True, ctypes.cast(libc.getpid, ctypes.c_void_p), 1)\n")
        done = subprocess.run([sys.executable, "-c", child, LIBRARY], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        states = [entries["state"] for entries in self.broadcasts(self.own_state(3)) if entries.get("name") == "PlxDBI"]
        self.assertEqual(states, [0, 1, 3])


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
