#!/usr/bin/env python3
"""libPlxDBI.so's PLC client exports through ctypes against plx_fake_server on
127.0.0.1: the client on a server handle, push and pull callbacks, the
notification handles and their records, the commands with their argument
orders and request bytes, "NoResponseOnSendAction" and the lost connection.

C interface (bool and byte results are one byte, handles uint32):
  push callback (void* user, i32 type, u32 notification) on the thread "DBIPLC callback"
  list callbacks (void* user, first, end): u32 notification handles or i32 values, NULL NULL when empty
  TPlxPlcActionData (24): i32 Size | i32 DataSize | ptr Data | 8 reserved
  TPlxPlcEventData (360): i32 Size | i32 State | u8 HasValues | 7 | Info (72, Size at 16) | Values (272, Size at 88)
  TPlxPlcEventResult (24): i32 Size | 4 | i64 EventID | i64 EventTypeID
  TPlxPlcBlockingFilterByID (24): 16 ID | u8 State | 7 reserved

A request of group 6 is the frame 66 | u32 6 << 24 | command | u16 check and
the payload; its answer an i32 result and the command's data.
"""

import ctypes
import os
import queue
import select
import struct
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed, text8, text16  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_server_exports import ConnectParams, ProgressCallback, StringCallback, wide  # noqa: E402
from test_plxdbi_utility import last_error  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
REG = os.path.join(BIN, "halcyra-reg")
DBI_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI"

BOOL, INT32 = 0, 7
LOGGED_IN = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))]
LOST = 0x7FFFFFFF
PLC_CLASS = (1008, "PlxPLC::PlxPLCException")
INVALID_HANDLE = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value")
ACTION, EVENT, FILTER, TOUR, CYCLE, TIMER = 10, 11, 12, 78, 79, 80  # pushed commands

b, u8, i32, u32, i64, p = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64,
                           ctypes.c_void_p)
NotifyCallback = ctypes.CFUNCTYPE(None, p, i32, u32)
ListCallback = ctypes.CFUNCTYPE(None, p, p, p)


class ActionData(ctypes.Structure):
    _fields_ = [("Size", i32), ("DataSize", i32), ("Data", p), ("Reserved", u8 * 8)]


class EventResult(ctypes.Structure):
    _fields_ = [("Size", i32), ("EventID", i64), ("EventTypeID", i64)]


class TourData(ctypes.Structure):
    _fields_ = [("Size", i32), ("Name", p), ("ID", i32), ("Value1", i32), ("Value2", i32), ("Value3", i32),
                ("Flag", u8), ("Reserved", u8 * 7)]


class FilterByID(ctypes.Structure):
    _fields_ = [("ID", u8 * 16), ("State", u8), ("Reserved", u8 * 7)]


EVENT_SIZE, EVENT_INFO_SIZE, EVENT_VALUES_SIZE = 360, 72, 272


def event_record(size=EVENT_SIZE, info=EVENT_INFO_SIZE, values=EVENT_VALUES_SIZE):
    """A TPlxPlcEventData as bytes with its three Sizes."""
    record = ctypes.create_string_buffer(EVENT_SIZE)
    struct.pack_into("<i", record, 0, size)
    struct.pack_into("<i", record, 16, info)
    struct.pack_into("<i", record, 88, values)
    return record


H, N, E = u32, ctypes.POINTER(u32), ctypes.POINTER(i32)
SIGNATURES = {
    "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
    "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
    "PlxDBI_CreateRemoteServerW": [N, p],
    "PlxDBI_CreateLocalFileW": [N, p],
    "PlxServer_Destroy": [H],
    "PlxServer_SetConnectParams": [H, p],
    "PlxServer_Connect": [H, E, ProgressCallback, p],
    "PlxServer_Connected": [H, ctypes.POINTER(u8), E],
    "PlxServer_CreatePLC": [H, N],
    "PlxPLC_Destroy": [H],
    "PlxPLC_OpenPushCallback": [H, NotifyCallback, p],
    "PlxPLC_OpenPullCallback": [H, E],
    "PlxPLC_GetNotification": [H, E, N],
    "PlxPLC_CloseCallback": [H],
    "PlxPLC_Notification_Destroy": [H],
    "PlxPLC_Notification_GetNotificationType": [H, E],
    "PlxPLC_Notification_GetActionData": [H, p],
    "PlxPLC_Notification_GetEventData": [H, p],
    "PlxPLC_Notification_GetTourData": [H, p],
    "PlxPLC_Notification_GetCycleData": [H, p],
    "PlxPLC_SubscribeActionsAll": [H],
    "PlxPLC_SubscribeActionsByCode": [H, i32, p],
    "PlxPLC_CheckActionSubscription": [H, ListCallback, p],
    "PlxPLC_SubscribeEventsByID": [H, i32, p],
    "PlxPLC_SubscribeEventsByName": [H, i32, p],
    "PlxPLC_UnsubscribeAll": [H, u8, u8],
    "PlxPLC_SendAction": [H, i32, p],
    "PlxPLC_StartEventByTypeID": [H, p, p, p],
    "PlxPLC_StartEventByTypeIDEx": [H, p, p, p, p],
    "PlxPLC_StartEventByNameEx": [H, p, p, p, p],
    "PlxPLC_StopEventByName": [H, p, p, p],
    "PlxPLC_EnumerateEvents": [H, ListCallback, p, u8],
    "PlxPLC_SubscribeBlockingFiltersByID": [H, i32, p],
    "PlxPLC_SetBlockingFilterByID": [H, i32, p],
    "PlxPLC_GetInfoW": [H, StringCallback, p, u8],
    "PlxPLC_StartTourByID": [H, i32, i32],
    "PlxPLC_StartCycleByName": [H, p, i32],
    "PlxPLC_PauseTour": [H, i32],
    "PlxPLC_NextCycleChannel": [H, i32],
    "PlxPLC_StartTimerByName": [H, p],
    "PlxPLC_StopTimerByID": [H, i32],
    "PlxPLC_EnumerateCycles": [H, ListCallback, p, u8],
    "PlxPLC_CheckTourSubscriptionByID": [H, ListCallback, p],
}


def load():
    lib = ctypes.CDLL(LIBRARY)
    for name, arguments in SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def thread_name():
    with open("/proc/self/task/%d/comm" % threading.get_native_id()) as comm:
        return comm.read().strip()


def utf16_at(address):
    """The zero-terminated UTF-16 text at the address."""
    units = []
    while True:
        unit = ctypes.string_at(address + 2 * len(units), 2)
        if unit == b"\0\0":
            return b"".join(units).decode("utf-16-le")
        units.append(unit)


class Collector:
    """What a list callback delivered: None for null bounds, else the values (fmt "I" or "i")."""

    def __init__(self, fmt="I"):
        self.calls = []
        self.callback = ListCallback(self._call)
        self.fmt = fmt

    def _call(self, user, first, end):
        if first is None and end is None:
            self.calls.append(None)
        else:
            data = ctypes.string_at(first, end - first)
            self.calls.append(list(struct.unpack("<%d%s" % (len(data) // 4, self.fmt), data)))


class PLCExports(fake.ServerCase):
    folder_prefix = "halcyra-plc-exports-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The library in this process reads the same registry.
        os.environ["HALCYRA_REGISTRY"] = cls.env["HALCYRA_REGISTRY"]
        for key, name, kind, value in [(fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", "0123456789abcdef" * 2),
                                       (DBI_KEY, "TcpCryptAlgorithm", "dword", "1")]:
            subprocess.run([REG, "set", key, name, kind, value], check=True, env=cls.env, timeout=60)
        cls.lib = load()
        results = []
        callback = StringCallback(lambda user, data, count: results.append(ctypes.string_at(data, count)))
        assert cls.lib.PlxDBI_EncodeStringA(callback, ctypes.c_void_p(1), b"Geheim-42", -1, None, 0, 2)
        cls.encoded = results[0]

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.plc = fake.PLC(self.server)
        self.kept = []
        self.no_response(None)

    # ---- helpers ----

    def no_response(self, value):
        if value is None:
            subprocess.run([REG, "delete", DBI_KEY, "NoResponseOnSendAction"], env=self.env, timeout=60,
                           capture_output=True)
        else:
            subprocess.run([REG, "set", DBI_KEY, "NoResponseOnSendAction", "dword", str(value)], check=True,
                           env=self.env, timeout=60)

    def keep(self, item):
        self.kept.append(item)
        return item

    def error(self):
        """(class, code, class name, wide message) of the last error, or None."""
        error = last_error(self.lib)
        return error and error[:3] + error[4:5]

    def assert_fails(self, ok, expected):
        self.assertFalse(ok)
        self.assertEqual(self.error(), expected)

    def assert_plc_error(self, ok, code, text):
        self.assert_fails(ok, (PLC_CLASS[0], code, PLC_CLASS[1], text))

    def ok(self, result):
        self.assertTrue(result, self.error())

    def server_handle(self, local=False):
        handle = u32(0)
        create = self.lib.PlxDBI_CreateLocalFileW if local else self.lib.PlxDBI_CreateRemoteServerW
        self.ok(create(ctypes.byref(handle), wide("Zentrale")))
        self.addCleanup(self.lib.PlxServer_Destroy, handle.value)
        return handle.value

    def connected_server(self):
        server = self.server_handle()
        record = ConnectParams(Size=ctypes.sizeof(ConnectParams), TcpCryptAlgorithm=1, Password=self.encoded)
        record.Address = ctypes.addressof(self.keep(wide("127.0.0.1:%d" % self.server.port)))
        record.User = ctypes.addressof(self.keep(wide("Sysadmin")))
        result = i32(-1)
        self.ok(self.lib.PlxServer_SetConnectParams(server, ctypes.byref(record)))
        self.ok(self.lib.PlxServer_Connect(server, ctypes.byref(result), ProgressCallback(), None))
        self.assertEqual(result.value, 0)
        return server

    def create_plc(self, server=None):
        plc = u32(0)
        self.ok(self.lib.PlxServer_CreatePLC(self.connected_server() if server is None else server,
                                             ctypes.byref(plc)))
        self.assertNotEqual(plc.value, 0)
        self.addCleanup(self.lib.PlxPLC_Destroy, plc.value)
        return plc.value

    def push_callback(self, plc):
        """Opens a push callback; its (type, handle, thread) arrive in the returned queue."""
        delivered = queue.Queue()
        callback = self.keep(NotifyCallback(lambda user, kind, handle: delivered.put((kind, handle, thread_name()))))
        opened = len(self.plc.opened())
        self.ok(self.lib.PlxPLC_OpenPushCallback(plc, callback, None))
        self.plc.wait_opened(opened + 1)
        return delivered

    def requests(self, command):
        return [r.payload for r in self.plc.requests if r.command == command]

    def destroy_once(self, handle):
        self.ok(self.lib.PlxPLC_Notification_Destroy(handle))
        self.assert_fails(self.lib.PlxPLC_Notification_Destroy(handle), INVALID_HANDLE)

    def type_of(self, handle):
        kind = i32(-5)
        self.ok(self.lib.PlxPLC_Notification_GetNotificationType(handle, ctypes.byref(kind)))
        return kind.value

    # ---- tests ----

    def test_exports_and_the_client_on_a_server(self):
        names = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True,
                               check=True).stdout.split()
        self.assertIn("PlxServer_CreatePLC", names)
        self.assertEqual(len([n for n in names if n.startswith("PlxPLC_")]), 75)

        plc = u32(99)
        self.assert_fails(self.lib.PlxServer_CreatePLC(self.server_handle(local=True), ctypes.byref(plc)),
                          (1000, 0, "EDBI", "Command not implemented: Remote database required."))
        self.assertEqual(plc.value, 0)
        plc = u32(99)
        self.assert_fails(self.lib.PlxServer_CreatePLC(12345, ctypes.byref(plc)), INVALID_HANDLE)
        self.assertEqual(plc.value, 0)
        self.assert_fails(self.lib.PlxServer_CreatePLC(self.server_handle(), None),
                          (1, 0, "Zantor::ZantorException",
                           "Parameter Handle invalid in function PlxServer_CreatePLC"))

        # The client keeps its server alive after the server handle's last destroy.
        server = self.connected_server()
        plc = self.create_plc(server)
        self.ok(self.lib.PlxServer_Destroy(server))
        self.assert_fails(self.lib.PlxServer_Connected(server, None, None), INVALID_HANDLE)
        self.push_callback(plc)
        self.ok(self.lib.PlxPLC_SubscribeActionsAll(plc))
        self.assertEqual(self.plc.requests[-1].packet.payload[:7], fake.frame(6, 2))
        # The last reference closes the callback: unsubscribe and channel close.
        self.ok(self.lib.PlxPLC_Destroy(plc))
        self.assertEqual(self.requests(8), [b"\x01\x01"])
        self.server.wait_for(lambda: self.plc.closed())
        self.assert_fails(self.lib.PlxPLC_Destroy(plc), INVALID_HANDLE)
        self.assert_fails(self.lib.PlxPLC_SubscribeActionsAll(plc), INVALID_HANDLE)
        self.ok(self.lib.PlxPLC_Destroy(0))
        self.ok(self.lib.PlxPLC_Notification_Destroy(0))

    def test_push_callback_and_the_records(self):
        plc = self.create_plc()
        self.assert_plc_error(self.lib.PlxPLC_SubscribeActionsAll(plc), 6, "Callback not installed")
        self.assertEqual(self.plc.requests, [])
        self.ok(self.lib.PlxPLC_CloseCallback(plc))  # nothing open: nothing to do

        delivered = self.push_callback(plc)
        self.ok(self.lib.PlxPLC_SubscribeActionsAll(plc))
        self.assertEqual(self.plc.requests[-1].packet.payload, fake.frame(6, 2))

        action = bytes([0xA5, 0, 1, 2, 0xFF, 7])
        self.plc.push(ACTION, struct.pack("<i", len(action)) + action)
        kind, handle, thread = delivered.get(timeout=peer.TIMEOUT)
        self.assertEqual((kind, thread), (1, "DBIPLC callback"))
        self.assertEqual(self.type_of(handle), 1)
        record = ActionData(Size=ctypes.sizeof(ActionData))
        self.ok(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(record)))
        self.assertEqual((record.DataSize, ctypes.string_at(record.Data, record.DataSize)), (len(action), action))

        # A getter of another type or a wrong Size fails, and the handle stays as it was.
        self.assert_plc_error(self.lib.PlxPLC_Notification_GetEventData(handle, event_record()), 9,
                              "Wrong notification type")
        for size in (16, 0, 25):
            self.assert_plc_error(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(
                ActionData(Size=size))), 8, "Wrong structure size")
        again = ActionData(Size=ctypes.sizeof(ActionData))
        self.ok(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(again)))
        self.assertEqual(ctypes.string_at(again.Data, again.DataSize), action)
        self.assert_fails(self.lib.PlxPLC_Notification_GetActionData(handle, None),
                          (1, 0, "Zantor::ZantorException",
                           "Parameter Record invalid in function PlxPLC_Notification_GetActionData"))
        self.destroy_once(handle)
        self.assert_fails(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(again)), INVALID_HANDLE)

        # An event: its three Sizes are checked, then the record is filled.
        event = fake.plc_event(3, fake.plc_event_info(1000, 7, "Alarm", 130000, stop=5), fake.plc_event_values(
            head=(1, 2, 3)), foreign_key=42)
        self.plc.push(EVENT, event)
        kind, handle, _ = delivered.get(timeout=peer.TIMEOUT)
        self.assertEqual(kind, 2)
        for sizes in [(200,) * 3, (EVENT_SIZE, 48, EVENT_VALUES_SIZE), (EVENT_SIZE, EVENT_INFO_SIZE, 152),
                      (216, EVENT_INFO_SIZE, EVENT_VALUES_SIZE)]:
            with self.subTest(sizes=sizes):
                self.assert_plc_error(self.lib.PlxPLC_Notification_GetEventData(handle, event_record(*sizes)), 8,
                                      "Wrong structure size")
        record = event_record()
        self.ok(self.lib.PlxPLC_Notification_GetEventData(handle, record))
        state, has_values = struct.unpack_from("<iB", record, 4)
        event_id, type_id, start = struct.unpack_from("<qqq", record, 32)
        name_pointer, key_pointer = struct.unpack_from("<Q", record, 24)[0], struct.unpack_from("<Q", record, 80)[0]
        self.assertEqual((state, has_values, event_id, type_id, start), (3, 1, 1000, 7, 130000))
        self.assertEqual(utf16_at(name_pointer), "Alarm")
        self.assertEqual(struct.unpack("<q", ctypes.string_at(key_pointer, 8))[0], 42)
        self.assertEqual(struct.unpack_from("<qqq", record, 96), (1, 2, 3))
        self.destroy_once(handle)

        # A record that cannot be read: code 10, and the caller's record stays as it was.
        self.plc.push(ACTION, struct.pack("<i", 100) + b"\x01\x02")
        kind, handle, _ = delivered.get(timeout=peer.TIMEOUT)
        self.assertEqual(kind, 1)
        cut = ActionData(Size=ctypes.sizeof(ActionData), DataSize=-9)
        self.assert_plc_error(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(cut)), 10,
                              "Wrong data transfered")
        self.assertEqual((cut.DataSize, cut.Data), (-9, None))
        self.destroy_once(handle)

        # A null callback closes the open one first, then fails.
        self.assert_plc_error(self.lib.PlxPLC_OpenPushCallback(plc, NotifyCallback(), None), 2,
                              "callback function not specified")
        self.assertEqual(self.requests(8), [b"\x01\x01"])
        self.server.wait_for(lambda: self.plc.closed())
        self.assert_plc_error(self.lib.PlxPLC_SubscribeActionsAll(plc), 6, "Callback not installed")
        self.assertEqual(len(self.requests(2)), 1)

    def test_pull_callback(self):
        plc = self.create_plc()
        kind, note = i32(-3), u32(77)
        self.assert_plc_error(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)), 6,
                              "callback not installed")
        event = i32(5)
        self.assert_fails(self.lib.PlxPLC_OpenPullCallback(4242, ctypes.byref(event)), INVALID_HANDLE)
        self.assertEqual(event.value, -1)

        self.ok(self.lib.PlxPLC_OpenPullCallback(plc, ctypes.byref(event)))
        self.assertGreaterEqual(event.value, 0)
        self.plc.wait_opened()
        self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
        self.assertEqual((kind.value, note.value), (0, 0))
        self.assertEqual(self.type_of(0), 0)
        self.assertEqual(select.select([event.value], [], [], 0)[0], [])

        self.plc.push(EVENT, fake.plc_event(1, fake.plc_event_info(7, 8, "E", 1), None))
        self.assertEqual(select.select([event.value], [], [], peer.TIMEOUT)[0], [event.value])
        self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
        self.assertEqual(kind.value, 2)
        self.assertEqual(self.type_of(note.value), 2)
        self.destroy_once(note.value)
        # The descriptor stays readable until a pull finds nothing.
        self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
        self.assertEqual((kind.value, note.value), (0, 0))
        self.assertEqual(select.select([event.value], [], [], 0)[0], [])

        self.plc.push(TOUR, fake.plc_tour("Runde", 4, 1, 10, 20, 30))
        self.assertEqual(select.select([event.value], [], [], peer.TIMEOUT)[0], [event.value])
        self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
        self.assertEqual(kind.value, 4)
        self.assertNotEqual(note.value, 0)
        self.assertEqual(self.type_of(note.value), 4)
        tour = TourData(Size=ctypes.sizeof(TourData))
        self.assert_plc_error(self.lib.PlxPLC_Notification_GetCycleData(note.value, ctypes.byref(tour)), 9,
                              "Wrong notification type")
        self.ok(self.lib.PlxPLC_Notification_GetTourData(note.value, ctypes.byref(tour)))
        self.assertEqual((utf16_at(tour.Name), tour.ID, tour.Value1, tour.Value3, tour.Flag), ("Runde", 4, 10, 30, 1))
        self.destroy_once(note.value)

        # Opening a push callback closes the pull one; GetNotification is for pull mode only.
        self.push_callback(plc)
        self.assertEqual(self.requests(8), [b"\x01\x01"])
        self.assert_plc_error(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)), 6,
                              "pull callback required")

        # After a lost connection each pull gives a new connection-lost handle.
        self.ok(self.lib.PlxPLC_OpenPullCallback(plc, ctypes.byref(event)))
        self.plc.wait_opened(3)
        self.plc.drop()
        # The loss does not signal the descriptor: poll until the client has seen it.
        deadline = time.monotonic() + peer.TIMEOUT
        while True:
            self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
            if kind.value != 0 or time.monotonic() > deadline:
                break
            self.assertEqual(note.value, 0)
            select.select([event.value], [], [], 0.05)
        self.assertEqual(kind.value, LOST)
        handles = [note.value]
        self.ok(self.lib.PlxPLC_GetNotification(plc, ctypes.byref(kind), ctypes.byref(note)))
        handles.append(note.value)
        self.assertEqual(kind.value, LOST)
        self.assertNotEqual(handles[0], handles[1])
        for handle in handles:
            self.assertEqual(self.type_of(handle), LOST)
            self.destroy_once(handle)

    def test_enumerations_deliver_handles(self):
        plc = self.create_plc()
        events = Collector()
        self.assert_plc_error(self.lib.PlxPLC_EnumerateEvents(plc, events.callback, None, 0), 6,
                              "Callback not installed")
        self.push_callback(plc)
        self.plc.answer(20, payload=fake.plc_records())
        self.ok(self.lib.PlxPLC_EnumerateEvents(plc, events.callback, None, 0))
        self.assertEqual(events.calls, [None])

        records = [fake.plc_event(i, fake.plc_event_info(500 + i, 9, "E%d" % i, i), None, foreign_key=None)
                   for i in range(3)]
        self.plc.answer(23, payload=fake.plc_records(*records))
        self.ok(self.lib.PlxPLC_EnumerateEvents(plc, events.callback, None, 1))
        self.assertEqual([self.plc.requests[-1].packet.payload[:7]], [fake.frame(6, 23)])
        handles = events.calls[1]
        self.assertEqual(len(set(handles)), 3)
        for index, handle in enumerate(handles):
            self.assertEqual(self.type_of(handle), 2)
            record = event_record()
            self.ok(self.lib.PlxPLC_Notification_GetEventData(handle, record))
            self.assertEqual((struct.unpack_from("<i", record, 4)[0], struct.unpack_from("<q", record, 32)[0]),
                             (index, 500 + index))
        for handle in handles:
            self.destroy_once(handle)

        # The cycle enumeration's byte picks 58 or 74.
        cycles = Collector()
        self.plc.script({58: (0, fake.plc_records(fake.plc_tour("Kreis", 2, 0, 1, 2, 3))),
                         74: (0, fake.plc_records())})
        self.ok(self.lib.PlxPLC_EnumerateCycles(plc, cycles.callback, None, 0))
        self.ok(self.lib.PlxPLC_EnumerateCycles(plc, cycles.callback, None, 1))
        self.assertEqual([r.command for r in self.plc.requests[-2:]], [58, 74])
        self.assertEqual(len(cycles.calls[0]), 1)
        self.assertEqual(cycles.calls[1], None)
        self.assertEqual(self.type_of(cycles.calls[0][0]), 5)
        self.destroy_once(cycles.calls[0][0])

    def test_send_action_with_and_without_the_answer(self):
        action = b"\x10\x20\x30"
        self.no_response(1)
        plc = self.create_plc()
        self.plc.silent(13)
        self.plc.silent(14)
        self.ok(self.lib.PlxPLC_SendAction(plc, len(action), action))
        self.server.wait_for(lambda: self.plc.oneway())
        self.assertEqual(self.plc.oneway()[0].packet.payload, fake.frame(6, 14) + struct.pack("<i", 3) + action)
        self.assertEqual(self.plc.requests, [])

        self.no_response(0)
        plc = self.create_plc()
        self.no_response(1)  # read when the client was made
        for result, expected in [(4, "Unknown action"), (3, "Wrong action"), (11, "Unknown exception from server"),
                                 (-1, "Unknown exception from server")]:
            with self.subTest(result=result):
                self.plc.answer(13, result=result)
                self.assert_plc_error(self.lib.PlxPLC_SendAction(plc, len(action), action), result, expected)
        self.plc.answer(13)
        self.ok(self.lib.PlxPLC_SendAction(plc, len(action), action))
        self.assertEqual(self.requests(13)[-1], struct.pack("<i", 3) + action)
        self.assert_plc_error(self.lib.PlxPLC_SendAction(plc, -1, action), 2, "Wrong parameter")

    def test_commands_send_their_arguments_in_order(self):
        plc = self.create_plc()
        self.push_callback(plc)
        name = self.keep(wide("Süd"))
        ident = bytes(range(16))
        key, type_id = i64(42), i64(-7)
        filters = (FilterByID * 2)(FilterByID(ID=(u8 * 16)(*ident), State=1), FilterByID(State=0))
        names = (p * 2)(ctypes.addressof(name), None)
        cases = [
            (lambda: self.lib.PlxPLC_SubscribeActionsByCode(plc, 2, (i32 * 2)(5, -1)), 3,
             struct.pack("<iii", 2, 5, -1)),
            (lambda: self.lib.PlxPLC_SubscribeEventsByID(plc, 1, (i64 * 1)(1 << 40)), 6, struct.pack("<iq", 1, 1 << 40)),
            (lambda: self.lib.PlxPLC_SubscribeEventsByName(plc, 2, names), 7,
             struct.pack("<i", 2) + text16("Süd") + text16("")),
            (lambda: self.lib.PlxPLC_SubscribeBlockingFiltersByID(plc, 1, ident), 32, struct.pack("<i", 1) + ident),
            (lambda: self.lib.PlxPLC_SetBlockingFilterByID(plc, 2, filters), 36,
             struct.pack("<i", 2) + ident + b"\x01" + bytes(16) + b"\x00"),
            (lambda: self.lib.PlxPLC_StartTourByID(plc, 5, 2), 39, struct.pack("<ii", 2, 5)),
            (lambda: self.lib.PlxPLC_PauseTour(plc, 3), 41, struct.pack("<i", 3)),
            (lambda: self.lib.PlxPLC_StartCycleByName(plc, name, 7), 47, struct.pack("<i", 7) + text16("Süd")),
            (lambda: self.lib.PlxPLC_NextCycleChannel(plc, -2), 51, struct.pack("<i", -2)),
            (lambda: self.lib.PlxPLC_StartTimerByName(plc, None), 54, text16("")),
            (lambda: self.lib.PlxPLC_StopTimerByID(plc, 9), 55, struct.pack("<i", 9)),
            (lambda: self.lib.PlxPLC_UnsubscribeAll(plc, 1, 0), 8, b"\x01\x00"),
        ]
        for call, command, payload in cases:
            with self.subTest(command=command):
                self.ok(call())
                self.assertEqual(self.plc.requests[-1].packet.payload, fake.frame(6, command) + payload)

        # The event commands: the ID or name, the values block, the foreign key of the Ex forms; the result.
        self.plc.script({15: (0, fake.plc_event_result(1001, 7)), 16: (0, fake.plc_event_result(1002, 8)),
                         18: (0, fake.plc_event_result(1003, 9))})
        result = EventResult(Size=ctypes.sizeof(EventResult))
        self.ok(self.lib.PlxPLC_StartEventByTypeID(plc, ctypes.byref(type_id), None, ctypes.byref(result)))
        self.assertEqual(self.requests(15)[-1], struct.pack("<q", -7) + b"\x00\x00")
        self.assertEqual((result.EventID, result.EventTypeID), (1001, 7))
        self.ok(self.lib.PlxPLC_StartEventByTypeIDEx(plc, ctypes.byref(type_id), None, ctypes.byref(result),
                                                     ctypes.byref(key)))
        self.assertEqual(self.requests(15)[-1], struct.pack("<q", -7) + b"\x00\x01" + struct.pack("<q", 42))
        self.ok(self.lib.PlxPLC_StartEventByNameEx(plc, name, None, ctypes.byref(result), None))
        self.assertEqual(self.requests(16)[-1], text16("Süd") + b"\x00\x00")
        self.assertEqual(result.EventID, 1002)
        self.ok(self.lib.PlxPLC_StopEventByName(plc, name, None, ctypes.byref(result)))
        self.assertEqual((self.requests(18)[-1], result.EventID), (text16("Süd") + b"\x00", 1003))
        sent = len(self.plc.requests)
        self.assert_fails(self.lib.PlxPLC_StartEventByTypeID(plc, None, None, ctypes.byref(result)),
                          (1, 0, "Zantor::ZantorException",
                           "Parameter ID invalid in function PlxPLC_StartEventByTypeID"))
        self.assert_plc_error(self.lib.PlxPLC_StartEventByTypeID(plc, ctypes.byref(type_id), None, ctypes.byref(
            EventResult(Size=16))), 8, "Wrong structure size")
        self.assertEqual(len(self.plc.requests), sent)

        # Lists and the information text through their callbacks.
        codes, tours = Collector("i"), Collector("i")
        self.plc.script({4: (0, struct.pack("<iii", 2, 10, -20)), 72: (0, struct.pack("<i", 0)),
                         38: (0, text8("Zähler"))})
        self.ok(self.lib.PlxPLC_CheckActionSubscription(plc, codes.callback, None))
        self.ok(self.lib.PlxPLC_CheckTourSubscriptionByID(plc, tours.callback, None))
        self.assertEqual((codes.calls, tours.calls), ([[10, -20]], [None]))
        texts = []
        callback = StringCallback(lambda user, data, count: texts.append(ctypes.string_at(data, 2 * count)))
        self.ok(self.lib.PlxPLC_GetInfoW(plc, callback, None, 2))
        self.assertEqual((self.requests(38)[-1], texts), (b"\x02", ["Zähler".encode("utf-16-le")]))

        # A non-zero result of the server fails the export with that code.
        self.plc.answer(41, result=5)
        self.assert_plc_error(self.lib.PlxPLC_PauseTour(plc, 1), 5, "Callback already installed")

    def test_a_lost_connection_reaches_the_push_callback_once(self):
        plc = self.create_plc()
        delivered = self.push_callback(plc)
        self.plc.drop()
        kind, handle, thread = delivered.get(timeout=peer.TIMEOUT)
        self.assertEqual((kind, thread), (LOST, "DBIPLC callback"))
        self.assertEqual(self.type_of(handle), LOST)
        self.assert_plc_error(self.lib.PlxPLC_Notification_GetActionData(handle, ctypes.byref(
            ActionData(Size=ctypes.sizeof(ActionData)))), 9, "Wrong notification type")
        # The close waits for the thread: nothing can follow it.
        self.ok(self.lib.PlxPLC_CloseCallback(plc))
        self.assertTrue(delivered.empty())
        self.assertEqual(self.requests(8), [])
        self.destroy_once(handle)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
