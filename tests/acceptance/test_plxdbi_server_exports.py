#!/usr/bin/env python3
"""libPlxDBI.so's server exports through ctypes against plx_fake_server on
127.0.0.1: handles and their counts, the connect record's sizes and the
encryption the peer sees, the connect in its synchronous and asynchronous
forms, the explicit login, state and information, and the argument checks.

C interface (bool and byte results are one byte, handles uint32):
  TPlxServerConnectParams (120 bytes): u32 Size | 8 pad | ptr dial | ptr dial extensions |
    ptr phone book | ptr address (UTF-16) | ptr tp | i32 time-out | i32 bandwidth | ptr user |
    ptr password (8-bit) | ptr key | u32 key length | 4 pad | ptr second user | ptr second password |
    ptr second key | u32 second key length | i32 algorithm (offset 116; Size 116 ends before it)
  TPlxServerLoginParams (80 bytes): u32 Size | u32 digest mode | ptr user | ptr password | ptr key |
    u32 key length | 4 pad | ptr second user | ptr second password | ptr second key |
    u32 second key length | u32 reserved[2] | 4 pad
  TPlxServerFileParams (40 bytes): u32 Size | 4 pad | ptr file name | u32 reserved[2] | ptr key | ptr data
  TPlxDirectoryAccess (56 bytes): u32 Size | i32 request | i32 results[4] | ptr text | ptr text |
    ptr data | u32 data length | 4 pad
  TDbeSetArchiveLevelDesc (32 bytes): u32 Size (32) | 28 bytes
  progress callback u8 (void* user, i32 position, i32 full); item callback (void* user, void* item, i32 0)

The encryption the peer sees: no key exchange for algorithm 1, else the
session's algorithm (2 AES, 3 Salsa20).
"""

import ctypes
import os
import select
import shutil
import socket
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
from test_framework_buffers import fixed, parse_vlis  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_passwords import digest  # noqa: E402
from test_plxdbi_utility import last_error  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
REG = os.path.join(BIN, "halcyra-reg")
DBI_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI"

BOOL, INT32, WIDE = 0, 7, 12
USER_ID = bytes(range(1, 17))
LOGGED_IN = [("zip", fixed(BOOL, True)), ("userid", fake.guid_value(USER_ID)), ("cmdver", fixed(INT32, 304))]
FULL = 1000000000
RUNNING, NONE = 0x7FFFFFFE, 0x7FFFFFFF

b, u8, i32, u32, i64, p = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64,
                           ctypes.c_void_p)
ProgressCallback = ctypes.CFUNCTYPE(u8, p, i32, i32)
ItemCallback = ctypes.CFUNCTYPE(None, p, p, i32)
StringCallback = ctypes.CFUNCTYPE(None, p, p, i32)


class ConnectParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("DialParams", p), ("DialExtensions", p), ("PhoneBook", p), ("Address", p),
                ("Tp", p), ("Timeout", i32), ("Bandwidth", i32), ("User", p), ("Password", ctypes.c_char_p),
                ("Key", p), ("KeyLength", u32), ("SecondUser", p), ("SecondPassword", ctypes.c_char_p),
                ("SecondKey", p), ("SecondKeyLength", u32), ("TcpCryptAlgorithm", i32)]


class LongConnectParams(ctypes.Structure):
    """A caller's record that goes on after the fields."""
    _fields_ = [("record", ConnectParams), ("more", u8 * 8)]


class LoginParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("DigestMode", u32), ("User", p), ("Password", ctypes.c_char_p), ("Key", p),
                ("KeyLength", u32), ("SecondUser", p), ("SecondPassword", ctypes.c_char_p), ("SecondKey", p),
                ("SecondKeyLength", u32), ("Reserved", u32 * 2)]


class FileParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("FileName", p), ("Reserved", u32 * 2), ("Key", ctypes.c_char_p), ("KeySize", u32)]


class DirectoryAccess(ctypes.Structure):
    _fields_ = [("Size", u32), ("Request", i32), ("Results", i32 * 4), ("Text1", p), ("Text2", p), ("Data", p),
                ("DataLength", u32)]


class ArchiveLevel(ctypes.Structure):
    _fields_ = [("Size", u32), ("Rest", u8 * 28)]


SIGNATURES = {
    "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
    "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
    "PlxDBI_CreateRemoteServerA": [ctypes.POINTER(u32), p],
    "PlxDBI_CreateRemoteServerW": [ctypes.POINTER(u32), p],
    "PlxDBI_CreateLocalFileA": [ctypes.POINTER(u32), p],
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxServer_AddRef": [u32],
    "PlxServer_Destroy": [u32],
    "PlxServer_HandleIsValid": [u32],
    "PlxServer_SetConnectParams": [u32, p],
    "PlxServer_SetFileParams": [u32, p],
    "PlxServer_SetOptions": [u32, i32],
    "PlxServer_LimitBandwidth": [u32, i32],
    "PlxServer_GetLoginRandomString": [u32, StringCallback, p],
    "PlxServer_Login": [u32, ctypes.POINTER(i32), p],
    "PlxServer_Connect": [u32, ctypes.POINTER(i32), ProgressCallback, p],
    "PlxServer_ConnectAsync": [u32, ctypes.POINTER(i32)],
    "PlxServer_GetConnectResult": [u32, ctypes.POINTER(i32), i32, ctypes.POINTER(i64)],
    "PlxServer_Connected": [u32, ctypes.POINTER(u8), ctypes.POINTER(i32)],
    "PlxServer_Disconnect": [u32, i32],
    "PlxServer_GetAliasNameA": [u32, StringCallback, p],
    "PlxServer_GetAliasNameW": [u32, StringCallback, p],
    "PlxServer_GetServerCommandVersion": [u32, ctypes.POINTER(i32)],
    "PlxServer_GetMainUserID": [u32, ctypes.POINTER(u8), p],
    "PlxServer_IsLocalConnection": [u32, ctypes.POINTER(u8)],
    "PlxServer_GetServerInfo": [u32, p],
    "PlxServer_GetDateTimeInfo": [u32, p],
    "PlxServer_CheckDirectoryAccess": [u32, p],
    "PlxServer_Ping": [u32, i32],
    "PlxServer_GetRingBufferStatistics": [u32, ctypes.POINTER(i32), ctypes.POINTER(i32), ctypes.POINTER(i32),
                                          ctypes.POINTER(i64), p, ItemCallback, i32, i32, i64],
    "PlxServer_DbeSetArchiveLevel": [u32, i32, p],
    "PlxServer_ReadMetaData": [u32, i32, ctypes.POINTER(i32), ctypes.POINTER(p), p, ctypes.POINTER(u8)],
    "PlxServer_GetLocalMachineInfo": [u32, i32, ctypes.POINTER(i32), ctypes.POINTER(p)],
    "PlxServer_SendLocalMachineData": [u32, p, i32, i32, ctypes.POINTER(i32)],
    "PlxServer_StoreVCAData": [u32, p, i32, u8, u8],
}


def load():
    lib = ctypes.CDLL(LIBRARY)
    for name, arguments in SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def wide(text):
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def not_implemented(name):
    text = "Command not implemented: " + name
    return (1000, 0, "EDBI", text, text, "")


def invalid_parameter(command, parameter):
    text = "Command '%s' called with invalid parameter '%s'." % (command, parameter)
    return (1010, 0, "EDBI", text, text, "")


def generic_error(text):
    return (0, 0, "Zantor::GenericException", text, text, "")


INVALID_HANDLE = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value", "Invalid handle value", "")


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class CheckingLogin(fake.Login):
    """Answers code 0 only for the digest of `password` made with its own
    random string and the key, else 4 (refused); waits for `release` when one
    is given."""

    def __init__(self, server, password, key, release=None, **options):
        super().__init__(server, **options)
        self.password, self.key, self.release = password, key, release

    def _login(self, request):
        if self.release is not None:
            self.release.wait(peer.TIMEOUT)
        _, entries = parse_vlis(request.payload)
        sent = [value for name, (_, value) in entries if name == "pw"]
        self.code = 0 if sent == [fake.login_digest(digest(self.password).hex(), self.random, self.key)] else 4
        return super()._login(request)


class ServerExports(fake.ServerCase):
    folder_prefix = "halcyra-server-exports-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The library in this process reads the same registry.
        os.environ["HALCYRA_REGISTRY"] = cls.env["HALCYRA_REGISTRY"]
        cls.key = "0123456789abcdef0123456789ABCDEF"
        subprocess.run([REG, "set", fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", cls.key], check=True,
                       env=cls.env, timeout=60)
        cls.lib = load()
        cls.password = "Geheim-42"
        cls.encoded = cls.encode(cls.password)

    @classmethod
    def encode(cls, text):
        results = []
        callback = StringCallback(lambda user, data, count: results.append(ctypes.string_at(data, count)))
        assert cls.lib.PlxDBI_EncodeStringA(callback, ctypes.c_void_p(1), text.encode(), -1, None, 0, 2)
        return results[0]

    def setUp(self):
        super().setUp()
        self.kept = []
        self.set_algorithm(1)

    # ---- helpers ----

    def keep(self, item):
        self.kept.append(item)
        return item

    def error(self):
        return last_error(self.lib)

    def assert_fails(self, ok, expected):
        self.assertFalse(ok)
        self.assertEqual(self.error(), expected)

    def set_algorithm(self, value):
        if value is None:
            subprocess.run([REG, "delete", DBI_KEY, "TcpCryptAlgorithm"], env=self.env, timeout=60)
        else:
            subprocess.run([REG, "set", DBI_KEY, "TcpCryptAlgorithm", "dword", str(value)], check=True,
                           env=self.env, timeout=60)

    def create(self, name="Zentrale", local=False):
        handle = u32(0)
        create = self.lib.PlxDBI_CreateLocalFileW if local else self.lib.PlxDBI_CreateRemoteServerW
        self.assertTrue(create(ctypes.byref(handle), wide(name)), self.error())
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxServer_Destroy, handle.value)
        return handle.value

    def address(self):
        return "127.0.0.1:%d" % self.server.port

    def connect_record(self, user="", password=None, address=None, algorithm=1, size=None):
        record = ConnectParams(Size=ctypes.sizeof(ConnectParams) if size is None else size, TcpCryptAlgorithm=algorithm)
        record.Address = ctypes.addressof(self.keep(wide(address or self.address())))
        record.Tp = ctypes.addressof(self.keep(wide("Bahnhof")))
        record.User = ctypes.addressof(self.keep(wide(user)))
        record.Password = password
        return record

    def set_params(self, handle, record):
        return self.lib.PlxServer_SetConnectParams(handle, ctypes.byref(record))

    def connect(self, handle, callback=None):
        result = i32(-5)
        progress = ProgressCallback(callback) if callback else ProgressCallback()
        ok = self.lib.PlxServer_Connect(handle, ctypes.byref(result), progress, None)
        self.assertTrue(ok, self.error())
        return result.value

    def connected(self, handle):
        connected, state = u8(9), i32(9)
        self.assertTrue(self.lib.PlxServer_Connected(handle, ctypes.byref(connected), ctypes.byref(state)),
                        self.error())
        return connected.value, state.value

    def connect_result(self, handle, timeout_ms):
        result, progress = i32(-5), i64(-5)
        self.assertTrue(self.lib.PlxServer_GetConnectResult(handle, ctypes.byref(result), timeout_ms,
                                                            ctypes.byref(progress)), self.error())
        return result.value, progress.value

    def wide_text(self, export, handle):
        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(
            ctypes.string_at(data, 2 * count).decode("utf-16-le")))
        self.assertTrue(export(handle, callback, None), self.error())
        self.assertEqual(len(calls), 1)
        return calls[0]

    def login_record(self, user, password):
        record = LoginParams(Size=ctypes.sizeof(LoginParams), User=ctypes.addressof(self.keep(wide(user))),
                             Password=password)
        return record

    def peer_algorithm(self):
        connection = self.server.connections[-1]
        return connection.crypt.algorithm if connection.crypt is not None else 1

    # ---- creation and handles ----

    def test_alias_names_of_both_forms(self):
        self.assertEqual(ctypes.sizeof(ConnectParams), 120)
        self.assertEqual(ConnectParams.TcpCryptAlgorithm.offset, 116)
        self.assertEqual(ctypes.sizeof(LoginParams), 80)
        self.assertEqual(ctypes.sizeof(FileParams), 40)
        self.assertEqual(ctypes.sizeof(DirectoryAccess), 56)
        name = "Zentrale \u00dc"
        narrow = u32(0)
        self.assertTrue(self.lib.PlxDBI_CreateRemoteServerA(ctypes.byref(narrow), name.encode()))
        self.addCleanup(self.lib.PlxServer_Destroy, narrow.value)
        wide_handle = self.create(name)
        self.assertNotEqual(narrow.value, wide_handle)
        for handle in (narrow.value, wide_handle):
            self.assertEqual(self.wide_text(self.lib.PlxServer_GetAliasNameW, handle), name)
        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(ctypes.string_at(data, count)))
        self.assertTrue(self.lib.PlxServer_GetAliasNameA(wide_handle, callback, None))
        self.assertEqual(calls, [name.encode()])
        local = u32(0)
        self.assertTrue(self.lib.PlxDBI_CreateLocalFileA(ctypes.byref(local), "Archiv \u00e4".encode()))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        self.assertEqual(self.wide_text(self.lib.PlxServer_GetAliasNameW, local.value), "Archiv \u00e4")
        unnamed = u32(0)
        self.assertTrue(self.lib.PlxDBI_CreateRemoteServerW(ctypes.byref(unnamed), None))
        self.addCleanup(self.lib.PlxServer_Destroy, unnamed.value)
        self.assertEqual(self.wide_text(self.lib.PlxServer_GetAliasNameW, unnamed.value), "")
        text = "Parameter Handle invalid in function PlxDBI_CreateRemoteServerA"
        self.assert_fails(self.lib.PlxDBI_CreateRemoteServerA(None, b"x"), (1, 0, "Zantor::ZantorException", text,
                                                                            text, ""))

    def test_handle_counts_and_validity(self):
        handle = self.create()
        self.assertTrue(self.lib.PlxServer_AddRef(handle))
        self.assertTrue(self.lib.PlxServer_AddRef(handle))
        for _ in range(2):
            self.assertTrue(self.lib.PlxServer_Destroy(handle))
            self.assertEqual(self.connected(handle), (0, -1))
        self.assertTrue(self.lib.PlxServer_Destroy(handle))
        self.assert_fails(self.lib.PlxServer_Connected(handle, ctypes.byref(u8()), None), INVALID_HANDLE)
        self.assert_fails(self.lib.PlxServer_AddRef(handle), INVALID_HANDLE)
        self.assert_fails(self.lib.PlxServer_Destroy(handle), INVALID_HANDLE)
        self.assertTrue(self.lib.PlxServer_Destroy(0))

        other = self.create("Zweite")
        record = self.connect_record(size=118)
        self.assertFalse(self.set_params(other, record))
        before = self.error()
        self.assertFalse(self.lib.PlxServer_HandleIsValid(handle))
        self.assertFalse(self.lib.PlxServer_HandleIsValid(0))
        self.assertTrue(self.lib.PlxServer_HandleIsValid(other))
        self.assertEqual(self.error(), before)
        self.assertEqual(before, invalid_parameter("PlxServer_SetConnectParams", "TPlxServerConnectParams.Size"))

    # ---- connect parameters ----

    def test_connect_record_sizes(self):
        handle = self.create()
        refused = invalid_parameter("PlxServer_SetConnectParams", "TPlxServerConnectParams.Size")
        for size, accepted in ((0, False), (64, False), (115, False), (116, True), (117, False), (118, False),
                               (119, False), (120, True), (128, True), (4096, True)):
            with self.subTest(size=size):
                long_record = LongConnectParams(self.connect_record(size=size))
                ok = self.lib.PlxServer_SetConnectParams(handle, ctypes.byref(long_record))
                if accepted:
                    self.assertTrue(ok, self.error())
                    self.assertIsNone(self.error())
                else:
                    self.assert_fails(ok, refused)
        self.assert_fails(self.lib.PlxServer_SetConnectParams(handle, None), refused)

    def test_the_peer_sees_the_selected_algorithm(self):
        # setting (None: missing), Size, the record's algorithm, the algorithm at the peer
        cases = [(3, 116, 1, 3), (None, 116, 3, 2), (0, 116, 3, 2), (9, 116, 3, 2), (1, 128, 0, 1),
                 (3, 120, 0, 3), (1, 120, 3, 3), (3, 128, 7, 2), (1, 120, -1, 2)]
        fake.Login(self.server)
        for setting, size, algorithm, expected in cases:
            with self.subTest(setting=setting, size=size, algorithm=algorithm):
                self.set_algorithm(setting)
                handle = self.create()
                opened = len(self.server.connections)
                self.assertTrue(self.set_params(handle, self.connect_record(algorithm=algorithm, size=size)))
                self.assertEqual(self.connect(handle), 50)
                self.assertEqual(len(self.server.connections), opened + 1)
                self.assertEqual(self.peer_algorithm(), expected)
                self.assertTrue(self.lib.PlxServer_Destroy(handle))

    # ---- connect, login and state ----

    def test_connect_results(self):
        # user, password, address, result, connected, state
        cases = [("", None, None, 50, 0, -1), ("Sysadmin", self.encoded, None, 0, 1, 2),
                 ("Sysadmin", self.encode("falsch"), None, 302, 0, -1),
                 ("Sysadmin", self.encoded, "127.0.0.1:%d" % closed_port(), 301, 0, -1)]
        CheckingLogin(self.server, self.password, self.key, entries=LOGGED_IN)
        for user, password, address, result, connected, state in cases:
            with self.subTest(user=user, result=result):
                handle = self.create()
                self.assertTrue(self.set_params(handle, self.connect_record(user, password, address)))
                self.assertEqual(self.connect(handle), result)
                self.assertEqual(self.connected(handle), (connected, state))
                current, progress = self.connect_result(handle, 0)
                self.assertEqual(current, result)
                if result in (0, 50):
                    self.assertEqual(progress, FULL)
                self.assertTrue(self.lib.PlxServer_Destroy(handle))

    def test_logged_in_server_information(self):
        CheckingLogin(self.server, self.password, self.key, entries=LOGGED_IN)
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record("Sysadmin", self.encoded)))
        self.assertEqual(self.connect(handle), 0)
        version = i32()
        self.assertTrue(self.lib.PlxServer_GetServerCommandVersion(handle, ctypes.byref(version)))
        self.assertEqual(version.value, 304)
        known, user_id = u8(), (u8 * 16)()
        self.assertTrue(self.lib.PlxServer_GetMainUserID(handle, ctypes.byref(known), user_id))
        self.assertEqual((known.value, bytes(user_id)), (1, USER_ID))
        local = u8(9)
        self.assertTrue(self.lib.PlxServer_IsLocalConnection(handle, ctypes.byref(local)))
        self.assertEqual(local.value, 1)
        self.assertEqual(self.wide_text(self.lib.PlxServer_GetLoginRandomString, handle), "")
        self.assertTrue(self.lib.PlxServer_SetOptions(handle, 7))
        self.assertTrue(self.lib.PlxServer_LimitBandwidth(handle, 64))
        self.assertTrue(self.lib.PlxServer_Disconnect(handle, 2000))
        self.assertEqual(self.connected(handle), (0, -1))
        self.server.wait_for(lambda: len(self.server.closed) == 1)

    def test_connect_without_user_then_login(self):
        login = CheckingLogin(self.server, self.password, self.key, random="Zufall-7", entries=LOGGED_IN)
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record("")))
        self.assertEqual(self.connect(handle), 50)
        self.assertEqual(self.connected(handle), (0, -1))
        self.assertEqual(self.wide_text(self.lib.PlxServer_GetLoginRandomString, handle), "Zufall-7")

        result = i32(-5)
        short = self.login_record("Sysadmin", self.encoded)
        short.Size = 79
        self.assert_fails(self.lib.PlxServer_Login(handle, ctypes.byref(result), ctypes.byref(short)),
                          invalid_parameter("PlxServer_Login", "TPlxServerLoginParams.Size"))
        self.assert_fails(self.lib.PlxServer_Login(handle, ctypes.byref(result), None),
                          invalid_parameter("PlxServer_Login", "TPlxServerLoginParams.Size"))
        self.assertEqual(result.value, -5)
        self.assertEqual(login.lists, [])
        record = self.login_record("Sysadmin", self.encoded)
        for expected in (0, 51):
            self.assertTrue(self.lib.PlxServer_Login(handle, ctypes.byref(result), ctypes.byref(record)),
                            self.error())
            self.assertEqual(result.value, expected)
            self.assertEqual(self.connected(handle), (1, 2))
        self.assertEqual(len(login.lists), 1)
        self.assertEqual(len(login.challenges), 1)

    def test_progress_callback_answering_false_stops_the_attempt(self):
        fake.Login(self.server)
        self.server.on(0, 2, lambda request: None)  # the login is never answered
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record("Sysadmin", self.encoded)))
        calls = []

        def progress(user, position, full):
            calls.append((position, full))
            return position < 750000000  # stop once the login waits

        self.assertEqual(self.connect(handle, progress), 100)
        positions = [position for position, _ in calls]
        self.assertEqual(positions, sorted(positions))
        self.assertIn(750000000, positions)
        self.assertEqual({full for _, full in calls}, {FULL})
        self.assertEqual(self.connect_result(handle, 0)[0], 100)
        self.assertEqual(self.connected(handle), (0, -1))
        self.server.wait_for(lambda: len(self.server.closed) == 1)

    def test_connect_async_gives_a_descriptor_that_signals_the_end(self):
        release = threading.Event()
        self.addCleanup(release.set)
        login = CheckingLogin(self.server, self.password, self.key, release=release, entries=LOGGED_IN)
        handle = self.create()
        self.assertEqual(self.connect_result(handle, 0), (NONE, 0))
        self.assertTrue(self.set_params(handle, self.connect_record("Sysadmin", self.encoded)))
        event = i32(-1)
        self.assertTrue(self.lib.PlxServer_ConnectAsync(handle, ctypes.byref(event)), self.error())
        self.assertGreaterEqual(event.value, 0)
        poller = select.poll()
        poller.register(event.value, select.POLLIN)
        self.server.wait_for(lambda: self.server.requests and self.server.requests[-1].command == 2)
        self.assertEqual(poller.poll(0), [])
        self.assertEqual(self.connect_result(handle, 0), (RUNNING, 750000000))
        release.set()
        deadline = time.monotonic() + peer.TIMEOUT
        while not poller.poll(100) and time.monotonic() < deadline:
            pass
        self.assertEqual(poller.poll(0), [(event.value, select.POLLIN)])
        self.assertEqual(self.connect_result(handle, 5000), (0, FULL))
        self.assertEqual(self.connected(handle), (1, 2))
        self.assertEqual(len(login.lists), 1)

    # ---- information and argument checks ----

    def test_disconnected_server(self):
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record()))
        self.assertTrue(self.lib.PlxServer_Disconnect(handle, 2000))
        self.assertTrue(self.lib.PlxServer_Disconnect(handle, -1))
        text = "Connection Zentrale [%s] not connected." % self.address()
        self.assert_fails(self.lib.PlxServer_IsLocalConnection(handle, ctypes.byref(u8())),
                          (1001, 0, "EDBINotConnected", text, text, ""))
        record = (u8 * 64)(*([4, 0, 0, 0] + [0xAB] * 60))
        for size in (4, 0):
            record[0] = size
            self.assertTrue(self.lib.PlxServer_GetServerInfo(handle, record), self.error())
            self.assertTrue(self.lib.PlxServer_GetDateTimeInfo(handle, record), self.error())
            self.assertEqual(bytes(record), bytes([size, 0, 0, 0]) + b"\xab" * 60)
        self.assertFalse(self.lib.PlxServer_GetServerInfo(handle, None))
        self.assertEqual(self.error()[:2], (1, 0))

    def test_argument_checks_before_the_handle(self):
        handle = self.create()
        direct = generic_error("PlxServer_DbeSetArchiveLevel: Invalid structure size of TDbeSetArchiveLevelDesc.")
        items = (ArchiveLevel * 3)(ArchiveLevel(32), ArchiveLevel(28), ArchiveLevel(32))
        for target in (handle, 0, 0x7FFFFF00):
            with self.subTest(handle=target):
                self.assert_fails(self.lib.PlxServer_DbeSetArchiveLevel(target, 3, items), direct)
        items[1].Size = 32
        self.assert_fails(self.lib.PlxServer_DbeSetArchiveLevel(0, 3, items), INVALID_HANDLE)
        # Only the first `count` elements are looked at.
        items[2].Size = 33
        self.assert_fails(self.lib.PlxServer_DbeSetArchiveLevel(0, 2, items), INVALID_HANDLE)

        size_text = "TPlxRemoteServer::CheckDirectoryAccess: StructSize to small!"
        record = DirectoryAccess(Size=55)
        for target in (handle, 0):
            self.assert_fails(self.lib.PlxServer_CheckDirectoryAccess(target, ctypes.byref(record)),
                              (1010, 40, "EDBI", size_text, size_text, ""))
        self.assert_fails(self.lib.PlxServer_CheckDirectoryAccess(handle, None),
                          (1010, 40, "EDBI", size_text, size_text, ""))

    def test_item_callbacks_need_a_user_value(self):
        calls = []

        def record(user, item, zero):
            seen = len([request for request in self.server.requests if request.command == 106])
            calls.append((user, None if item is None else ctypes.string_at(item, 24), zero, seen))

        callback = ItemCallback(record)
        fake.Login(self.server, entries=LOGGED_IN)
        # Three int32, an int64 and one 24-byte record.
        item = bytes(range(24))
        self.server.on(1, 106, lambda request: fake.Answer(struct.pack("<iiiqI", 1, 2, 3, 4, 1) + item))
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record("Sysadmin", self.encoded)))
        self.assertEqual(self.connect(handle), 0)
        outs = [i32(-1), i32(-1), i32(-1), i64(-1)]
        self.assertTrue(self.lib.PlxServer_GetRingBufferStatistics(handle, *map(ctypes.byref, outs), None, callback,
                                                                   1, 2, 3), self.error())
        self.assertEqual(calls, [])
        self.assertEqual([out.value for out in outs], [1, 2, 3, 4])
        # With the user value: a null item before the request (the server has
        # seen only the first one), then each item.
        self.assertTrue(self.lib.PlxServer_GetRingBufferStatistics(handle, *map(ctypes.byref, outs), 77, callback,
                                                                   1, 2, 3), self.error())
        self.assertEqual(calls, [(77, None, 0, 1), (77, item, 0, 2)])

    def test_server_records_and_ping_through_the_commands(self):
        """Group 1: ping 0 (ceil(n / 4) int32 counting down, echoed), server
        information 103 (u32 caller's size; answer u32 m and m - 4 bytes)."""
        fake.Login(self.server, entries=LOGGED_IN)
        self.server.on(1, 0, fake.echo)
        self.server.on(1, 103, lambda request: fake.Answer(struct.pack("<I", 40) + bytes(range(1, 37))))
        handle = self.create()
        self.assertTrue(self.set_params(handle, self.connect_record("Sysadmin", self.encoded)))
        self.assertEqual(self.connect(handle), 0)
        record = (u8 * 64)(*([64, 0, 0, 0] + [0xAB] * 60))
        self.assertTrue(self.lib.PlxServer_GetServerInfo(handle, record), self.error())
        self.assertEqual(self.server.requests[-1].payload, struct.pack("<I", 64))
        self.assertEqual(bytes(record), struct.pack("<I", 40) + bytes(range(1, 37)) + bytes(24))

        self.assertTrue(self.lib.PlxServer_Ping(handle, 5000000), self.error())
        self.assertEqual(len(self.server.requests[-1].payload), 4194304)
        self.server.on(1, 0, lambda request: fake.Answer(request.payload[:-4] + struct.pack("<i", 9)))
        text = "Data error in ping command."
        self.assert_fails(self.lib.PlxServer_Ping(handle, 5), (1005, 5, "EDBI", text, text, ""))

    # ---- local servers ----

    def test_local_servers_lack_the_remote_operations(self):
        handle = self.create("Archiv", local=True)
        connect = self.connect_record()
        login = self.login_record("Sysadmin", self.encoded)
        directory = DirectoryAccess(Size=56)
        cases = [
            (lambda: self.set_params(handle, connect), "SetConnectParams"),
            (lambda: self.lib.PlxServer_SetOptions(handle, 1), "SetOptions"),
            (lambda: self.lib.PlxServer_LimitBandwidth(handle, 1), "LimitBandwidth"),
            (lambda: self.lib.PlxServer_Ping(handle, 5), "Ping"),
            (lambda: self.lib.PlxServer_Login(handle, ctypes.byref(i32()), ctypes.byref(login)), "Login"),
            (lambda: self.lib.PlxServer_CheckDirectoryAccess(handle, ctypes.byref(directory)),
             "CheckDirectoryAccess"),
            (lambda: self.lib.PlxServer_DbeSetArchiveLevel(handle, 0, None), "DbeSetArchiveLevel"),
            (lambda: self.lib.PlxServer_GetLocalMachineInfo(handle, 1, ctypes.byref(i32()), ctypes.byref(p())),
             "GetLocalMachineInfo"),
            (lambda: self.lib.PlxServer_SendLocalMachineData(handle, b"abc", 3, 1, ctypes.byref(i32())),
             "SendLocalMachineData"),
            (lambda: self.lib.PlxServer_StoreVCAData(handle, None, 0, 0, 0), "StoreVCAData"),
        ]
        for call, name in cases:
            with self.subTest(name=name):
                self.assert_fails(call(), not_implemented(name))
        version = i32(-1)
        self.assertTrue(self.lib.PlxServer_GetServerCommandVersion(handle, ctypes.byref(version)))
        self.assertEqual(version.value, 0)
        self.assertEqual(self.connected(handle), (0, -1))
        known, user_id = u8(9), (u8 * 16)(*([0xAA] * 16))
        self.assertTrue(self.lib.PlxServer_GetMainUserID(handle, ctypes.byref(known), user_id))
        self.assertEqual((known.value, bytes(user_id)), (0, bytes(16)))
        self.assertEqual(self.wide_text(self.lib.PlxServer_GetLoginRandomString, handle), "")
        local = u8(9)
        self.assertTrue(self.lib.PlxServer_IsLocalConnection(handle, ctypes.byref(local)))
        self.assertEqual(local.value, 1)
        self.assertTrue(self.lib.PlxServer_Disconnect(handle, 2000))

        remote = self.create()
        files = FileParams(Size=40)
        self.assert_fails(self.lib.PlxServer_SetFileParams(remote, ctypes.byref(files)),
                          not_implemented("SetFileParams"))
        self.assert_fails(self.lib.PlxServer_ReadMetaData(remote, 0, ctypes.byref(i32()), ctypes.byref(p()),
                                                          (u8 * 32)(), ctypes.byref(u8())),
                          not_implemented("ReadMetaData"))

    def test_file_params_and_a_missing_file(self):
        handle = self.create("Archiv", local=True)
        path = os.path.join(self.folder, "fehlt.bak")
        files = FileParams(Size=39, FileName=ctypes.addressof(self.keep(wide(path))), Key=b"Schluessel", KeySize=10)
        refused = invalid_parameter("PlxServer_SetFileParams", "TPlxServerFileParams.Size")
        self.assert_fails(self.lib.PlxServer_SetFileParams(handle, ctypes.byref(files)), refused)
        self.assert_fails(self.lib.PlxServer_SetFileParams(handle, None), refused)
        files.Size = 40
        self.assertTrue(self.lib.PlxServer_SetFileParams(handle, ctypes.byref(files)), self.error())
        for _ in range(2):
            self.assertEqual(self.connect(handle), 204)
            self.assertEqual(self.connected(handle), (0, -1))
        text = "Connection Archiv [%s] not connected." % path
        record = (u8 * 64)(64)
        self.assert_fails(self.lib.PlxServer_GetServerInfo(handle, record), (1001, 0, "EDBINotConnected", text,
                                                                             text, ""))


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
