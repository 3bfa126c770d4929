#!/usr/bin/env python3
"""libPlxDBI.so's data set and data packet exports through ctypes against
plx_fake_server's typed result (TypedResult: one column per field type, three
rows, the last with every value null) on 127.0.0.1: statements in both text
forms, field descriptions, fetches with their pending state, accept and
abort, bookmarks and every field accessor.

C interface (bool and byte results are one byte, handles uint32):
  TPlxFieldDesc (112 bytes): i32 type | i32 attribute 1 | i32 attribute 2 | i32 index |
    char[48] table | char[48] field
  TPlxDataPacketState (24 bytes): i32 status | i32 records | i32 fields | i32 step |
    i32 pending transfer (-1 none) | u8 backward | 3 bytes 0
  TPlxBlobRecord (16 bytes): i32 length | 4 pad | ptr data
  TPlxDBIDateTime (8 bytes): u32 + u16 UTC milliseconds since 1601 | i16 bias
  text callbacks (void* user, text, i32 length); vector callback (void* user, i64* first, i64* end);
  bookmark callback (void* user, void* bookmark, i32 size)
Errors of the objects: class 1007, class name "EDBI".
"""

import ctypes
import math
import os
import struct
import subprocess
import sys
import threading
import time
import unittest
import unittest.mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed, text8  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_server_exports import ConnectParams, FileParams, ProgressCallback, wide  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
REG = os.path.join(BIN, "halcyra-reg")

BOOL, INT32 = 0, 7
LOGGED_IN = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))]
INVALID_HANDLE = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value")
NOT_OPEN = (1007, 1, "EDBI", "DataSet must be open for this operation.")
RECORD_RANGE = (1007, 3, "EDBI", "RecordIndex out of range.")
FIELD_RANGE = (1007, 4, "EDBI", "FieldIndex out of range.")
PENDING = (1007, 8, "EDBI", "The record buffer has a pending transfer.")
ABORTED = 0x7FFFFFFF
WAIT_MS = peer.TIMEOUT * 1000

b, u8, u16, u32, i32, i64, p = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32, ctypes.c_int32,
                                ctypes.c_int64, ctypes.c_void_p)
StringCallback = ctypes.CFUNCTYPE(None, p, p, i32)
VectorCallback = ctypes.CFUNCTYPE(None, p, ctypes.POINTER(i64), ctypes.POINTER(i64))
BookmarkCallback = ctypes.CFUNCTYPE(None, p, p, i32)
(BOOL_F, UINT8_F, UINT16_F, UINT32_F, INT16_F, INT32_F, INT64_F, FLOAT_F, DOUBLE_F, STRING_F, DATETIME_F, BLOB_F,
 VECTOR_F) = range(13)


class FieldDesc(ctypes.Structure):
    _fields_ = [("Type", i32), ("Attribute1", i32), ("Attribute2", i32), ("Index", i32),
                ("TableName", ctypes.c_char * 48), ("FieldName", ctypes.c_char * 48)]


class PacketState(ctypes.Structure):
    _fields_ = [("Status", i32), ("RecordCount", i32), ("FieldCount", i32), ("Step", i32),
                ("PendingTransfer", i32), ("Backward", u8), ("Reserved", u8 * 3)]


class BlobRecord(ctypes.Structure):
    _fields_ = [("Length", i32), ("Data", p)]


class DateTime(ctypes.Structure):
    _fields_ = [("Low", u32), ("High", u16), ("Bias", ctypes.c_int16)]


ACCESS = [u32, i32, i32]
SIGNATURES = {
    "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
    "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
    "PlxDBI_ReleaseReference": [p],
    "PlxDBI_CreateRemoteServerA": [ctypes.POINTER(u32), p],
    "PlxServer_Destroy": [u32],
    "PlxServer_SetConnectParams": [u32, p],
    "PlxServer_Connect": [u32, ctypes.POINTER(i32), ProgressCallback, p],
    "PlxServer_CreateDataSet": [u32, ctypes.POINTER(u32)],
    "PlxServer_CreateDataPacket": [u32, ctypes.POINTER(u32)],
    "PlxDataSet_Destroy": [u32],
    "PlxDataPacket_Destroy": [u32],
    "PlxDataSet_SetSQLStatementA": [u32, p],
    "PlxDataSet_SetSQLStatementW": [u32, p],
    "PlxDataSet_GetSQLStatementA": [u32, StringCallback, p],
    "PlxDataSet_GetSQLStatementW": [u32, StringCallback, p],
    "PlxDataSet_Open": [u32, i32],
    "PlxDataSet_OpenSqlA": [u32, p, i32],
    "PlxDataSet_OpenSqlW": [u32, p, i32],
    "PlxDataSet_Close": [u32],
    "PlxDataSet_Kind": [u32, ctypes.POINTER(i32)],
    "PlxDataSet_FieldCount": [u32, ctypes.POINTER(i32)],
    "PlxDataSet_FieldByIndex": [u32, ctypes.POINTER(FieldDesc), i32],
    "PlxDataSet_FindField": [u32, ctypes.POINTER(FieldDesc), p, p, ctypes.POINTER(u8)],
    "PlxDataSet_FindFieldW": [u32, ctypes.POINTER(FieldDesc), p, p, ctypes.POINTER(u8)],
    "PlxDataPacket_Abort": [u32, u8],
    "PlxDataPacket_AbortEx": [u32, i32],
    "PlxDataPacket_Clear": [u32],
    "PlxDataPacket_State": [u32, ctypes.POINTER(PacketState)],
    "PlxDataPacket_Accept": [u32, ctypes.POINTER(PacketState), ctypes.POINTER(u8), i32],
    "PlxDataPacket_FetchA": [u32, u32, ctypes.POINTER(i32), p, i32, p, StringCallback, p],
    "PlxDataPacket_FetchW": [u32, u32, ctypes.POINTER(i32), p, i32, p, StringCallback, p],
    "PlxDataPacket_ExecuteSqlA": [u32, ctypes.POINTER(i32), p, p, i32, StringCallback, p],
    "PlxDataPacket_LocateWhereA": [u32, u32, ctypes.POINTER(i32), p, i32, p, StringCallback, p],
    "PlxDataPacket_LocateBookmark": [u32, u32, ctypes.POINTER(i32), p, i32, i32, p],
    "PlxDataPacket_Bookmark": [u32, i32, BookmarkCallback, p],
    "PlxDataPacket_IsNull": ACCESS + [ctypes.POINTER(u8)],
    "PlxDataPacket_AsBool": ACCESS + [ctypes.POINTER(u8), ctypes.POINTER(u8)],
    "PlxDataPacket_AsByte": ACCESS + [ctypes.POINTER(u8), ctypes.POINTER(u8)],
    "PlxDataPacket_AsWord": ACCESS + [ctypes.POINTER(u16), ctypes.POINTER(u8)],
    "PlxDataPacket_AsDWord": ACCESS + [ctypes.POINTER(u32), ctypes.POINTER(u8)],
    "PlxDataPacket_AsInt": ACCESS + [ctypes.POINTER(i32), ctypes.POINTER(u8)],
    "PlxDataPacket_AsInt64": ACCESS + [ctypes.POINTER(i64), ctypes.POINTER(u8)],
    "PlxDataPacket_AsFloat": ACCESS + [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(u8)],
    "PlxDataPacket_AsDateTime": ACCESS + [ctypes.POINTER(DateTime), ctypes.POINTER(u8)],
    "PlxDataPacket_AsInt64Vector": ACCESS + [VectorCallback, p, ctypes.POINTER(u8)],
    "PlxDataPacket_AsAnsiString": ACCESS + [StringCallback, p, ctypes.POINTER(u8)],
    "PlxDataPacket_AsWideString": ACCESS + [StringCallback, p, ctypes.POINTER(u8)],
    "PlxDataPacket_AsBlob": ACCESS + [u8, ctypes.POINTER(BlobRecord), ctypes.POINTER(u8)],
}

# The scalar accessors: export, out type.
SCALARS = [("AsBool", u8), ("AsByte", u8), ("AsWord", u16), ("AsDWord", u32), ("AsInt", i32), ("AsInt64", i64),
           ("AsFloat", ctypes.c_double)]


def load(signatures=SIGNATURES):
    lib = ctypes.CDLL(LIBRARY)
    for name, arguments in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def mismatch(type_name, method):
    return (1007, 6, "EDBI", "Field type does not match access method! (Field type=%s AccessMethod=%s)"
            % (type_name, method))


class ConnectedLibrary:
    """A fake.ServerCase mix-in: the library loaded by cls.load_library() in the
    server's registry folder, the login settings, and connect()."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.environ["HALCYRA_REGISTRY"] = cls.env["HALCYRA_REGISTRY"]
        for key, name, kind, value in [(fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", "0123456789abcdef" * 2),
                                       ("HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "TcpCryptAlgorithm", "dword", "1")]:
            subprocess.run([REG, "set", key, name, kind, value], check=True, env=cls.env, timeout=60)
        cls.lib = cls.load_library()
        texts = []
        callback = StringCallback(lambda user, data, count: texts.append(ctypes.string_at(data, count)))
        assert cls.lib.PlxDBI_EncodeStringA(callback, ctypes.c_void_p(1), b"Geheim-42", -1, None, 0, 2)
        cls.encoded = texts[0]

    def setUp(self):
        super().setUp()
        self.kept = []

    def keep(self, item):
        self.kept.append(item)
        return item

    def error(self):
        info = ErrorInfo()
        if not self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            return None
        return info.error_class, info.error_code, info.class_name.decode(), info.message.decode()

    def wide_error(self):
        info = ErrorInfo()
        self.assertTrue(self.lib.PlxDBIGetLastError(ctypes.byref(info)))
        return ctypes.string_at(info.wide_message, 2 * 1024).decode("utf-16-le").split("\0", 1)[0]

    def ok(self, done):
        self.assertTrue(done, self.error())

    def fails(self, done, expected):
        self.assertFalse(done)
        self.assertEqual(self.error(), expected)

    def connect(self, port=None):
        """A connected server handle for the fake server on `port` (default: self.server)."""
        handle = u32()
        self.ok(self.lib.PlxDBI_CreateRemoteServerA(ctypes.byref(handle), b"Zentrale"))
        self.addCleanup(self.lib.PlxServer_Destroy, handle.value)
        record = ConnectParams(Size=ctypes.sizeof(ConnectParams), TcpCryptAlgorithm=1, Password=self.encoded)
        address = "127.0.0.1:%d" % (self.server.port if port is None else port)
        record.Address = ctypes.addressof(self.keep(wide(address)))
        record.User = ctypes.addressof(self.keep(wide("Sysadmin")))
        self.ok(self.lib.PlxServer_SetConnectParams(handle.value, ctypes.byref(record)))
        result = i32(-5)
        self.ok(self.lib.PlxServer_Connect(handle.value, ctypes.byref(result), ProgressCallback(), None))
        self.assertEqual(result.value, 0)
        return handle.value


class DataExports(ConnectedLibrary, fake.ServerCase):
    folder_prefix = "halcyra-data-exports-"
    load_library = staticmethod(load)

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.result = fake.TypedResult(self.server)
        self.server_handle = self.connect()

    # ---- helpers ----

    def create(self, export):
        handle = u32(77)
        self.ok(export(self.server_handle, ctypes.byref(handle)))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(self.lib.PlxDataSet_Destroy, handle.value)
        return handle.value

    def data_set(self):
        return self.create(self.lib.PlxServer_CreateDataSet)

    def packet(self):
        return self.create(self.lib.PlxServer_CreateDataPacket)

    def open_set(self, statement=b"SELECT * FROM Typen"):
        handle = self.data_set()
        self.ok(self.lib.PlxDataSet_OpenSqlA(handle, statement, 0))
        return handle

    def fetch(self, packet, data_set, mode=2):
        transfer = i32(-5)
        self.ok(self.lib.PlxDataPacket_FetchA(packet, data_set, ctypes.byref(transfer), None, mode, None,
                                              StringCallback(), None))
        return transfer.value

    def accept(self, packet, timeout_ms=WAIT_MS):
        state, completed = PacketState(), u8(9)
        self.ok(self.lib.PlxDataPacket_Accept(packet, ctypes.byref(state), ctypes.byref(completed), timeout_ms))
        return completed.value, state

    def filled(self):
        """A packet holding the three typed rows."""
        packet = self.packet()
        self.fetch(packet, self.open_set())
        completed, state = self.accept(packet)
        self.assertEqual(completed, 1)
        return packet

    def text(self, export, handle, *arguments, width=1):
        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(
            ctypes.string_at(data, width * count).decode("utf-8" if width == 1 else "utf-16-le")))
        self.ok(export(handle, *arguments, callback, ctypes.c_void_p(5)))
        self.assertEqual(len(calls), 1)
        return calls[0]

    def scalar(self, name, out_type, packet, record, field):
        value, present = out_type(99), u8(9)
        done = getattr(self.lib, "PlxDataPacket_" + name)(packet, record, field, ctypes.byref(value),
                                                          ctypes.byref(present))
        return done, value.value, present.value

    def string_of(self, packet, record, field, wide_form=False):
        """(text, present) of AsAnsiString or AsWideString."""
        calls = []
        width = 2 if wide_form else 1
        callback = StringCallback(lambda user, data, count: calls.append(
            ctypes.string_at(data, width * count).decode("utf-16-le" if wide_form else "utf-8")))
        present = u8(9)
        export = self.lib.PlxDataPacket_AsWideString if wide_form else self.lib.PlxDataPacket_AsAnsiString
        self.ok(export(packet, record, field, callback, ctypes.c_void_p(5), ctypes.byref(present)))
        self.assertEqual(len(calls), 1)
        return calls[0], present.value

    def blob(self, packet, record, field, keep=0):
        record_out, present = BlobRecord(-1, 1), u8(9)
        self.ok(self.lib.PlxDataPacket_AsBlob(packet, record, field, keep, ctypes.byref(record_out),
                                              ctypes.byref(present)))
        data = ctypes.string_at(record_out.Data, record_out.Length) if record_out.Data else None
        return record_out.Length, record_out.Data, data, present.value

    # ---- data sets ----

    def test_statements_in_both_forms(self):
        handle = self.data_set()
        self.ok(self.lib.PlxDataSet_SetSQLStatementW(handle, wide("SELECT \u00c4 FROM T")))
        self.assertEqual(self.text(self.lib.PlxDataSet_GetSQLStatementW, handle, width=2), "SELECT \u00c4 FROM T")
        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(ctypes.string_at(data, count)))
        self.ok(self.lib.PlxDataSet_GetSQLStatementA(handle, callback, None))
        self.assertEqual(calls, ["SELECT \u00c4 FROM T".encode()])
        # The A form keeps the bytes; null stores the empty statement.
        self.ok(self.lib.PlxDataSet_SetSQLStatementA(handle, b"SELECT \xff"))
        calls.clear()
        self.ok(self.lib.PlxDataSet_GetSQLStatementA(handle, callback, None))
        self.assertEqual(calls, [b"SELECT \xff"])
        self.ok(self.lib.PlxDataSet_SetSQLStatementA(handle, None))
        self.assertEqual(self.text(self.lib.PlxDataSet_GetSQLStatementW, handle, width=2), "")

    def test_open_stores_and_sends_the_statement_and_setting_closes(self):
        handle = self.data_set()
        kind = i32(9)
        self.ok(self.lib.PlxDataSet_Kind(handle, ctypes.byref(kind)))
        self.assertEqual(kind.value, 0)
        self.ok(self.lib.PlxDataSet_SetSQLStatementW(handle, wide("SELECT * FROM Typen")))
        self.ok(self.lib.PlxDataSet_Open(handle, 4))
        self.ok(self.lib.PlxDataSet_OpenSqlW(handle, wide("SELECT Bool FROM Typen"), 5))
        self.ok(self.lib.PlxDataSet_SetSQLStatementA(handle, b"SELECT 1"))
        self.ok(self.lib.PlxDataSet_Close(handle))
        group2 = [(r.command, r.payload) for r in self.server.requests if r.group == 2]
        close = (101, struct.pack("<i", fake.TypedResult.HANDLE))
        self.assertEqual(group2, [(100, struct.pack("<i", 4) + text8("SELECT * FROM Typen")), close,
                                  (100, struct.pack("<i", 5) + text8("SELECT Bool FROM Typen")), close])

    def test_field_descriptions(self):
        handle = self.data_set()
        count = i32(-1)
        self.ok(self.lib.PlxDataSet_FieldCount(handle, ctypes.byref(count)))
        self.assertEqual(count.value, 0)
        self.ok(self.lib.PlxDataSet_OpenSqlA(handle, b"SELECT * FROM Typen", 0))
        self.ok(self.lib.PlxDataSet_FieldCount(handle, ctypes.byref(count)))
        self.assertEqual(count.value, 13)
        field = FieldDesc()
        self.ok(self.lib.PlxDataSet_FieldByIndex(handle, ctypes.byref(field), 12))
        self.assertEqual((field.Type, field.Attribute1, field.Attribute2, field.Index, field.TableName,
                          field.FieldName), (13, 130, 0, 12, b"TYPEN", b"INT64VECTOR"))
        for index in (13, -1):
            self.fails(self.lib.PlxDataSet_FieldByIndex(handle, ctypes.byref(field), index), FIELD_RANGE)
        # Found: by field and table, by the field alone, in both forms.
        found = u8(9)
        for export, names in [(self.lib.PlxDataSet_FindField, (b"string", b"typen")),
                              (self.lib.PlxDataSet_FindField, (b"String", None)),
                              (self.lib.PlxDataSet_FindField, (b"Typen.String", None)),
                              (self.lib.PlxDataSet_FindFieldW, (wide("STRING"), wide("Typen")))]:
            field = FieldDesc()
            found.value = 9
            self.ok(export(handle, ctypes.byref(field), *names, ctypes.byref(found)))
            self.assertEqual((found.value, field.Index, field.Type), (1, 9, 10))
        # Missing: with a found pointer success and 0, without it class 1007 code 2.
        field = FieldDesc(Index=55)
        self.ok(self.lib.PlxDataSet_FindField(handle, ctypes.byref(field), b"missing", b"t", ctypes.byref(found)))
        self.assertEqual((found.value, field.Index), (0, 55))
        self.fails(self.lib.PlxDataSet_FindField(handle, ctypes.byref(field), b"missing", b"t", None),
                   (1007, 2, "EDBI", "Field missing.t not found."))
        self.fails(self.lib.PlxDataSet_FindField(handle, ctypes.byref(field), b"missing", None, None),
                   (1007, 2, "EDBI", "Field missing not found."))
        self.assertFalse(self.lib.PlxDataSet_FindFieldW(handle, ctypes.byref(field), wide("fehlt\u00e4"),
                                                        wide("T"), None))
        self.assertEqual(self.wide_error(), "Field fehlt\u00e4.T not found.")
        # A closed data set has no descriptions to search.
        self.ok(self.lib.PlxDataSet_Close(handle))
        self.fails(self.lib.PlxDataSet_FindField(handle, ctypes.byref(field), b"String", None, ctypes.byref(found)),
                   NOT_OPEN)

    def test_handles_of_the_other_kind_and_destroy(self):
        data_set, packet = self.data_set(), self.packet()
        self.fails(self.lib.PlxDataSet_Open(packet, 0), INVALID_HANDLE)
        self.fails(self.lib.PlxDataPacket_Clear(data_set), INVALID_HANDLE)
        # The field description exports take either kind.
        count = i32(-1)
        self.ok(self.lib.PlxDataSet_FieldCount(packet, ctypes.byref(count)))
        self.assertEqual(count.value, 0)
        self.ok(self.lib.PlxDataPacket_Destroy(data_set))
        self.fails(self.lib.PlxDataSet_Kind(data_set, ctypes.byref(i32())), INVALID_HANDLE)
        self.fails(self.lib.PlxDataSet_Destroy(data_set), INVALID_HANDLE)
        self.ok(self.lib.PlxDataSet_Destroy(packet))
        self.ok(self.lib.PlxDataPacket_Destroy(0))
        # Creation on an unknown server handle.
        handle = u32(77)
        self.fails(self.lib.PlxServer_CreateDataSet(packet, ctypes.byref(handle)), INVALID_HANDLE)
        self.assertEqual(handle.value, 0)

    # ---- transfers ----

    def test_fetch_needs_an_open_data_set_and_one_transfer_at_a_time(self):
        self.result.hold = True
        packet, data_set = self.packet(), self.data_set()
        transfer = i32(-5)
        self.fails(self.lib.PlxDataPacket_FetchA(packet, data_set, ctypes.byref(transfer), None, 2, None,
                                                 StringCallback(), None), NOT_OPEN)
        self.assertEqual(transfer.value, -5)
        # Nothing to accept: not completed.
        self.assertEqual(self.accept(packet, 0)[0], 0)
        self.ok(self.lib.PlxDataSet_OpenSqlA(data_set, b"SELECT * FROM Typen", 0))
        handle = self.fetch(packet, data_set)
        self.assertGreaterEqual(handle, 0)
        self.fails(self.lib.PlxDataPacket_FetchW(packet, data_set, ctypes.byref(transfer), None, 2, None,
                                                 StringCallback(), None), PENDING)
        self.fails(self.lib.PlxDataPacket_ExecuteSqlA(packet, ctypes.byref(transfer), b"SELECT 1", None, 2,
                                                      StringCallback(), None), PENDING)
        state = PacketState()
        self.ok(self.lib.PlxDataPacket_State(packet, ctypes.byref(state)))
        self.assertEqual(state.PendingTransfer, handle)
        # Not yet answered: not completed, still pending.
        self.server.wait_for(lambda: self.result.fetches)
        completed, result = self.accept(packet, 0)
        self.assertEqual((completed, result.Status, result.RecordCount), (0, 3, 0))
        self.result.answer_pending()
        completed, result = self.accept(packet, 5000)
        self.assertEqual(completed, 1)
        self.assertEqual((result.Status, result.RecordCount, result.FieldCount, result.PendingTransfer),
                         (2, 3, 13, -1))
        self.ok(self.lib.PlxDataPacket_State(packet, ctypes.byref(state)))
        self.assertEqual(bytes(state), bytes(result))

    def test_abort_with_wait_during_a_pending_fetch(self):
        self.result.hold = True

        def follow_up(request):
            self.result.answer_pending(fake.Answer(struct.pack("<ii", ABORTED, 0)))

        self.server.on(None, None, follow_up)
        packet = self.packet()
        self.fetch(packet, self.open_set())
        self.server.wait_for(lambda: self.result.fetches)
        self.ok(self.lib.PlxDataPacket_Abort(packet, 1))
        completed, result = self.accept(packet)
        self.assertEqual((completed, result.Status, result.RecordCount), (1, ABORTED, 0))
        # Nothing is pending any more.
        completed, result = self.accept(packet, 0)
        self.assertEqual((completed, result.Status, result.PendingTransfer), (0, 3, 0))

    def test_an_abort_waiting_for_a_silent_server_holds_up_no_other_caller(self):
        self.result.hold = True
        follow_ups = []
        self.server.on(None, None, follow_ups.append)  # never answered
        packet = self.packet()
        handle = self.fetch(packet, self.open_set())
        self.server.wait_for(lambda: self.result.fetches)
        aborted = []
        waiter = threading.Thread(target=lambda: aborted.append(self.lib.PlxDataPacket_Abort(packet, 1)))
        waiter.start()
        self.server.wait_for(lambda: follow_ups)
        # The abort now waits (up to 30 s) for an answer that does not come.
        state = PacketState()
        calls = [lambda: self.ok(self.lib.PlxDataPacket_State(packet, ctypes.byref(state))),
                 lambda: self.assertEqual(self.accept(packet, 0)[0], 0),
                 lambda: self.ok(self.lib.PlxDataPacket_AbortEx(packet, 2))]
        for call in calls:
            start = time.monotonic()
            call()
            self.assertLess(time.monotonic() - start, 0.1)
        self.assertEqual(state.PendingTransfer, handle)
        self.assertTrue(waiter.is_alive())
        self.server.wait_for(lambda: len(follow_ups) == 2)
        self.result.answer_pending(fake.Answer(struct.pack("<ii", ABORTED, 0)))
        waiter.join(peer.TIMEOUT)
        self.assertEqual(aborted, [True])
        completed, result = self.accept(packet)
        self.assertEqual((completed, result.Status, result.RecordCount), (1, ABORTED, 0))

    def test_clear_drops_a_pending_fetch(self):
        self.result.hold = True
        packet = self.packet()
        self.fetch(packet, self.open_set())
        self.ok(self.lib.PlxDataPacket_Clear(packet))
        state = PacketState(Status=9)
        self.ok(self.lib.PlxDataPacket_State(packet, ctypes.byref(state)))
        self.assertEqual((state.Status, state.RecordCount, state.FieldCount, state.PendingTransfer), (0, 0, 0, -1))
        self.assertEqual(self.accept(packet, 0)[0], 0)
        # The packet takes the next transfer.
        self.result.hold = False
        self.fetch(packet, self.open_set())
        completed, result = self.accept(packet)
        self.assertEqual((completed, result.RecordCount), (1, 3))

    def test_bookmarks_and_locates(self):
        packet = self.filled()
        calls = []
        callback = BookmarkCallback(lambda user, data, size: calls.append((user, ctypes.string_at(data, size))))
        self.ok(self.lib.PlxDataPacket_Bookmark(packet, -1, callback, ctypes.c_void_p(7)))
        self.ok(self.lib.PlxDataPacket_Bookmark(packet, 0, callback, None))
        self.ok(self.lib.PlxDataPacket_Bookmark(packet, 0, BookmarkCallback(), ctypes.c_void_p(7)))
        self.assertEqual(calls, [(7, fake.typed_bookmark(2))])
        self.fails(self.lib.PlxDataPacket_Bookmark(packet, 3, callback, ctypes.c_void_p(7)), RECORD_RANGE)
        # Locates send the packet's last bookmark or the caller's.
        data_set = self.open_set()
        transfer = i32()
        self.ok(self.lib.PlxDataPacket_LocateWhereA(packet, data_set, ctypes.byref(transfer), b"Int32 > 0", 2,
                                                    None, StringCallback(), None))
        self.assertEqual(self.accept(packet)[0], 1)
        mark = fake.typed_bookmark(1)
        self.ok(self.lib.PlxDataPacket_LocateBookmark(packet, data_set, ctypes.byref(transfer), mark, len(mark), 0,
                                                      None))
        self.assertEqual(self.accept(packet)[0], 1)
        sent = [r.payload for r in self.result.fetches]
        self.assertTrue(sent[-2].endswith(text8("Int32 > 0") + struct.pack("<i", 36) + fake.typed_bookmark(2)), sent[-2])
        self.assertTrue(sent[-1].endswith(struct.pack("<i", 36) + mark), sent[-1])

    # ---- field access ----

    def test_index_rules(self):
        packet = self.filled()
        self.assertEqual(self.scalar("AsInt", i32, packet, -1, INT32_F)[1:], (0, 0))
        self.assertEqual(self.scalar("AsInt", i32, packet, -3, INT32_F)[1:], (-70000, 1))
        for record, field, expected in [(3, INT32_F, RECORD_RANGE), (-4, INT32_F, RECORD_RANGE),
                                        (0, 13, FIELD_RANGE), (3, 13, FIELD_RANGE), (0, -1, FIELD_RANGE)]:
            with self.subTest(record=record, field=field):
                done, value, present = self.scalar("AsInt", i32, packet, record, field)
                self.assertFalse(done)
                self.assertEqual(self.error(), expected)
                self.assertEqual((value, present), (99, 9))

    def test_scalar_conversions(self):
        packet = self.filled()
        cases = [
            ("AsInt", DOUBLE_F, 0, 3), ("AsInt", DOUBLE_F, 1, 2147483647), ("AsInt", FLOAT_F, 1, 0),
            ("AsInt64", DOUBLE_F, 1, 9223372036854775807), ("AsInt64", FLOAT_F, 1, 0),
            ("AsInt", UINT16_F, 0, 60000), ("AsInt", INT16_F, 0, -2), ("AsInt", UINT32_F, 0, -294967296),
            ("AsDWord", INT32_F, 0, 4294897296), ("AsDWord", DOUBLE_F, 1, 4294967295),
            ("AsByte", UINT16_F, 0, 0x60), ("AsByte", DOUBLE_F, 0, 3), ("AsWord", INT32_F, 0, 0xEE90),
            ("AsBool", INT64_F, 0, 1), ("AsBool", BOOL_F, 1, 0), ("AsBool", FLOAT_F, 1, 1),
            ("AsInt64", INT64_F, 0, -5000000000), ("AsInt64", UINT32_F, 0, 4000000000),
            ("AsFloat", UINT8_F, 0, 200.0), ("AsFloat", BOOL_F, 0, 1.0), ("AsFloat", DOUBLE_F, 0, 3.9),
        ]
        types = dict(SCALARS)
        for name, field, record, expected in cases:
            with self.subTest(name=name, field=fake.TYPE_NAMES[field], record=record):
                done, value, present = self.scalar(name, types[name], packet, record, field)
                self.assertTrue(done, self.error())
                self.assertEqual((value, present), (expected, 1))
        done, value, present = self.scalar("AsFloat", ctypes.c_double, packet, 1, FLOAT_F)
        self.assertTrue(done and math.isnan(value) and present == 1)

    def test_type_mismatches_name_the_type_and_the_method(self):
        packet = self.filled()
        for name, out_type in SCALARS:
            with self.subTest(name):
                done, value, present = self.scalar(name, out_type, packet, 0, STRING_F)
                self.assertFalse(done)
                self.assertEqual(self.error(), mismatch("String", name))
                self.assertEqual((value, present), (99, 9))
        self.assertFalse(self.scalar("AsInt", i32, packet, 0, DATETIME_F)[0])
        self.assertEqual(self.error(), mismatch("DateTime", "AsInt"))
        self.assertFalse(self.lib.PlxDataPacket_AsDateTime(packet, 0, INT32_F, ctypes.byref(DateTime()),
                                                           ctypes.byref(u8())))
        self.assertEqual(self.error(), mismatch("Int32", "AsDateTime"))
        self.assertFalse(self.lib.PlxDataPacket_AsInt64Vector(packet, 0, BLOB_F, VectorCallback(), None,
                                                              ctypes.byref(u8())))
        self.assertEqual(self.error(), mismatch("Blob", "AsInt64Vector"))
        self.assertFalse(self.lib.PlxDataPacket_AsBlob(packet, 0, DOUBLE_F, 0, ctypes.byref(BlobRecord()),
                                                       ctypes.byref(u8())))
        self.assertEqual(self.error(), mismatch("Double", "AsBlob"))

    def test_texts(self):
        packet = self.filled()
        vector = [1000000000 + i for i in range(40)]
        for wide_form in (False, True):
            with self.subTest(wide=wide_form):
                text, present = self.string_of(packet, 0, VECTOR_F, wide_form)
                self.assertTrue(text.endswith("..."), text)
                self.assertLessEqual(len(text), 127)
                shown = text[:-3].split(";")
                self.assertEqual(shown, [str(v) for v in vector[:len(shown)]])
                self.assertGreater(len(shown), 8)
                self.assertEqual(self.string_of(packet, 1, VECTOR_F, wide_form), ("-1;1099511627776", 1))
                self.assertEqual(self.string_of(packet, 0, STRING_F, wide_form), ("Z\u00e4hler \u00c4", 1))
                self.assertEqual(self.string_of(packet, 0, INT16_F, wide_form), ("-2", 1))
                self.assertEqual(self.string_of(packet, 0, BOOL_F, wide_form), ("TRUE", 1))
                self.assertEqual(self.string_of(packet, 0, BLOB_F, wide_form), ("3", 1))
                self.assertEqual(self.string_of(packet, 0, DOUBLE_F, wide_form), ("3.9", 1))
        # No call without the user value.
        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(count))
        present = u8(9)
        self.ok(self.lib.PlxDataPacket_AsAnsiString(packet, 0, INT32_F, callback, None, ctypes.byref(present)))
        self.assertEqual((calls, present.value), ([], 1))

    def test_vectors(self):
        packet = self.filled()
        calls = []

        def record(user, first, end):
            if not first:
                calls.append((user, None, bool(end)))
                return
            count = (ctypes.cast(end, p).value - ctypes.cast(first, p).value) // 8
            calls.append((user, [first[i] for i in range(count)]))

        callback = VectorCallback(record)
        present = u8(9)
        self.ok(self.lib.PlxDataPacket_AsInt64Vector(packet, 1, VECTOR_F, callback, ctypes.c_void_p(3),
                                                     ctypes.byref(present)))
        self.assertEqual((calls, present.value), ([(3, [-1, 1 << 40])], 1))
        calls.clear()
        self.ok(self.lib.PlxDataPacket_AsInt64Vector(packet, 0, VECTOR_F, callback, ctypes.c_void_p(3),
                                                     ctypes.byref(present)))
        self.assertEqual(calls, [(3, [1000000000 + i for i in range(40)])])

    def test_hundred_element_vectors_as_text_and_as_elements(self):
        vectors = [list(range(100)), [1000000000 + i for i in range(100)], [-(1 << 63)] * 100, [7] * 100,
                   [-1, 22, -333, 4444] * 25]
        for vector in vectors:
            rows = [list(row) for row in fake.TypedResult.ROWS]
            rows[0][VECTOR_F] = vector
            with self.subTest(first=vector[:2]), unittest.mock.patch.object(fake.TypedResult, "ROWS", rows):
                packet = self.filled()
                for wide_form in (False, True):
                    text, present = self.string_of(packet, 0, VECTOR_F, wide_form)
                    self.assertEqual(present, 1)
                    self.assertTrue(text.endswith("..."), text)
                    self.assertLessEqual(len(text), 127)
                    shown = text[:-3].split(";")
                    self.assertEqual(shown, [str(v) for v in vector[:len(shown)]])
                    # Cut only when the next element and "..." do not fit or fewer than 5 are left.
                    kept = len(text) - 3
                    following = len(";" + str(vector[len(shown)]))
                    self.assertTrue(kept + following + 3 > 127 or 127 - kept <= 4, text)
                calls = []
                callback = VectorCallback(lambda user, first, end: calls.append(
                    [first[i] for i in range((ctypes.cast(end, p).value - ctypes.cast(first, p).value) // 8)]))
                present = u8(9)
                self.ok(self.lib.PlxDataPacket_AsInt64Vector(packet, 0, VECTOR_F, callback, ctypes.c_void_p(1),
                                                             ctypes.byref(present)))
                self.assertEqual((calls, present.value), ([vector], 1))

    def test_int64_vector_of_other_types_is_the_mismatch(self):
        packet = self.filled()
        calls = []
        callback = VectorCallback(lambda *a: calls.append(a))
        for field in (INT32_F, STRING_F, DOUBLE_F, BOOL_F):
            with self.subTest(field=fake.TYPE_NAMES[field]):
                present = u8(9)
                self.assertFalse(self.lib.PlxDataPacket_AsInt64Vector(packet, 0, field, callback, ctypes.c_void_p(1),
                                                                      ctypes.byref(present)))
                self.assertEqual(self.error(), mismatch(fake.TYPE_NAMES[field], "AsInt64Vector"))
                self.assertEqual(self.error()[1], 6)
                self.assertEqual(present.value, 9)
        self.assertEqual(calls, [])

    def test_every_accessor_on_the_null_row(self):
        packet = self.filled()
        for field in range(13):
            with self.subTest(field=fake.TYPE_NAMES[field]):
                is_null = u8(9)
                self.ok(self.lib.PlxDataPacket_IsNull(packet, 2, field, ctypes.byref(is_null)))
                self.assertEqual(is_null.value, 1)
                for name, out_type in SCALARS:
                    done, value, present = self.scalar(name, out_type, packet, 2, field)
                    self.assertTrue(done, (name, self.error()))
                    self.assertEqual((value, present), (0, 0), name)
                time, present = DateTime(1, 2, 3), u8(9)
                self.ok(self.lib.PlxDataPacket_AsDateTime(packet, 2, field, ctypes.byref(time), ctypes.byref(present)))
                self.assertEqual((bytes(time), present.value), (bytes(8), 0))
                self.assertEqual(self.string_of(packet, 2, field), ("", 0))
                self.assertEqual(self.string_of(packet, 2, field, True), ("", 0))
                self.assertEqual(self.blob(packet, 2, field, keep=1), (0, None, None, 0))
                calls = []
                callback = VectorCallback(lambda user, first, end: calls.append((user, bool(first), bool(end))))
                self.ok(self.lib.PlxDataPacket_AsInt64Vector(packet, 2, field, callback, ctypes.c_void_p(4),
                                                             ctypes.byref(present)))
                self.assertEqual((calls, present.value), ([(4, False, False)], 0))
        is_null = u8(9)
        self.ok(self.lib.PlxDataPacket_IsNull(packet, 0, STRING_F, ctypes.byref(is_null)))
        self.assertEqual(is_null.value, 0)

    def test_date_time(self):
        packet = self.filled()
        time, present = DateTime(), u8(9)
        self.ok(self.lib.PlxDataPacket_AsDateTime(packet, 0, DATETIME_F, ctypes.byref(time), ctypes.byref(present)))
        milliseconds = fake.TypedResult.MILLISECONDS
        self.assertEqual((time.Low, time.High, time.Bias, present.value),
                         (milliseconds & 0xFFFFFFFF, milliseconds >> 32, 60, 1))
        self.assertEqual(self.scalar("AsInt64", i64, packet, 0, DATETIME_F)[1:], (milliseconds, 1))

    def test_blobs_and_kept_pointers(self):
        packet = self.filled()
        self.assertEqual(self.blob(packet, 0, BLOB_F)[::2], (3, b"\x01\x02\x03"))
        self.assertEqual(self.blob(packet, 0, STRING_F)[::2], (16, "Z\u00e4hler \u00c4".encode("utf-16-le")))
        self.assertEqual(self.blob(packet, 1, VECTOR_F)[::2], (16, struct.pack("<qq", -1, 1 << 40)))
        self.assertEqual(self.blob(packet, 1, BLOB_F)[:2], (0, None))
        length, pointer, data, _ = self.blob(packet, 0, VECTOR_F, keep=1)
        self.assertEqual(length, 320)
        self.ok(self.lib.PlxDataPacket_Clear(packet))
        # The packet is empty; the kept bytes are still there.
        self.fails(self.scalar("AsInt", i32, packet, 0, 0)[0], FIELD_RANGE)
        self.assertEqual(ctypes.string_at(pointer, length), data)
        self.ok(self.lib.PlxDBI_ReleaseReference(pointer))
        self.assertFalse(self.lib.PlxDBI_ReleaseReference(pointer))


LOCAL_SIGNATURES = dict(SIGNATURES, **{
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxServer_SetFileParams": [u32, ctypes.POINTER(FileParams)],
})


class LibraryCalls:
    """A unittest.TestCase mix-in for self.lib: ok() and handle()."""

    def ok(self, done):
        info = ErrorInfo()
        if not done and self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            self.fail(info.message.decode())
        self.assertTrue(done)

    def handle(self, export, *arguments):
        """The handle an export that takes it last puts out."""
        out = u32()
        self.ok(export(*arguments, ctypes.byref(out)))
        return out.value


class LocalFileExports(LibraryCalls, unittest.TestCase):
    """The same exports over a local server on a backup file of plx_backup_peer.py."""

    @classmethod
    def setUpClass(cls):
        cls.lib = load(LOCAL_SIGNATURES)

    def test_media_channels_of_a_backup_file(self):
        import plx_backup_peer as backup
        import tempfile
        channels = [(5, 101, "Kamera S\u00fcd"), (6, 102, "Tor")]
        area = backup.SlotArea(48)
        for channel, number, name in channels:
            at = area.part(name.encode("utf-16-le"))
            area.add(backup.pack_record("TPlxMediaChannelsRecord", ChannelID=channel, GlobalNumber=number,
                                        ChannelName=(at, len(name)), Flags=1))
        cluster = {"slots": [{"kind": backup.MEDIA_CHANNELS, "area": area, "index_record": True}]}
        folder = tempfile.TemporaryDirectory(prefix="data-exports-local-")
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "kanaele.bak")
        with open(path, "wb") as out:
            out.write(backup.build_file([[cluster]]))

        server = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(server), wide("Archiv")))
        self.addCleanup(self.lib.PlxServer_Destroy, server.value)
        name = wide(path)
        params = FileParams(Size=ctypes.sizeof(FileParams), FileName=ctypes.addressof(name))
        self.ok(self.lib.PlxServer_SetFileParams(server.value, ctypes.byref(params)))
        result = i32(-5)
        self.ok(self.lib.PlxServer_Connect(server.value, ctypes.byref(result), ProgressCallback(), None))
        self.assertEqual(result.value, 0)

        data_set = self.handle(self.lib.PlxServer_CreateDataSet, server.value)
        self.addCleanup(self.lib.PlxDataSet_Destroy, data_set)
        packet = self.handle(self.lib.PlxServer_CreateDataPacket, server.value)
        self.addCleanup(self.lib.PlxDataPacket_Destroy, packet)
        kind = i32(9)
        self.ok(self.lib.PlxDataSet_Kind(data_set, ctypes.byref(kind)))
        self.assertEqual(kind.value, 1)
        self.ok(self.lib.PlxDataSet_OpenSqlA(data_set, b"SELECT * FROM MediaChannels", 0))
        count = i32(-1)
        self.ok(self.lib.PlxDataSet_FieldCount(data_set, ctypes.byref(count)))
        self.assertEqual(count.value, 8)
        transfer = i32(-5)
        self.ok(self.lib.PlxDataPacket_FetchA(packet, data_set, ctypes.byref(transfer), None, 2, None,
                                              StringCallback(), None))
        state, completed = PacketState(), u8(9)
        self.ok(self.lib.PlxDataPacket_Accept(packet, ctypes.byref(state), ctypes.byref(completed), WAIT_MS))
        self.assertEqual((completed.value, state.RecordCount, state.FieldCount), (1, 2, 8))
        for record, (channel, number, name) in enumerate(channels):
            value, present = i64(), u8()
            self.ok(self.lib.PlxDataPacket_AsInt64(packet, record, 0, ctypes.byref(value), ctypes.byref(present)))
            self.assertEqual((value.value, present.value), (channel, 1))
            number_out = u32()
            self.ok(self.lib.PlxDataPacket_AsDWord(packet, record, 1, ctypes.byref(number_out), ctypes.byref(present)))
            self.assertEqual(number_out.value, number)
            texts = []
            callback = StringCallback(lambda user, data, length: texts.append(
                ctypes.string_at(data, 2 * length).decode("utf-16-le")))
            self.ok(self.lib.PlxDataPacket_AsWideString(packet, record, 2, callback, ctypes.c_void_p(5),
                                                      ctypes.byref(present)))
            self.assertEqual(texts, [name])
            active = u8(9)
            self.ok(self.lib.PlxDataPacket_AsBool(packet, record, 7, ctypes.byref(active), ctypes.byref(present)))
            self.assertEqual(active.value, 1)
        self.ok(self.lib.PlxDataSet_Close(data_set))


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
