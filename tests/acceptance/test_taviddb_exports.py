#!/usr/bin/env python3
"""Drives libTaviDB.so through its DB_ exports as the server would.

Exports (C linkage, bool results are one byte, integers int32 unless noted):
  DB_GetVersion_Interface() -> int32 0x00010001
  DB_Create(path, page-area bytes, ring bool, int32* err)
  DB_Start(ctx, callback, resolver ctx, 3 resolvers, path, int32* err)
  DB_Stop()
  DB_LogAlarm(ms, day, alarm type, start group, text, int64* id, int32* err)
  DB_LogAction(bytes, count, ms, day, text, int64* id, int32* err)
  DB_LogAction_Alarm_Start(..., alarm lo, alarm hi, reference lo, reference hi, int64* id, int32* err)
  DB_LogAction_Alarm / _Acknowledge / _Quit(..., alarm lo, alarm hi, int64* id, int32* err)
  DB_HandleQuery({bytes*, int32 count}*, int32* err)
  DB_GetInfos(208-byte record*, int32* err), ... (24 exports in all)
Callback: (ctx, bool answer, {bytes*, int32 count}*). An answer record is the
request's int64 tag and int32 client number, int32 answer type, parameters.
Messages in binary form: int32 kind, int64 sender, int64 recipient, int32 type
id, parameters (int32/int64 little-endian, bool 1 byte, string int32 length +
bytes, time stamp int32 ms + int32 day, embedded message int32 length + bytes).
"""
import ctypes
import os
import queue
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

EXPORTS = {
    "DB_GetVersion_Interface", "DB_Create", "DB_Start", "DB_Stop", "DB_SetBusyMarker", "DB_LogAlarm",
    "DB_LogAction", "DB_LogAction_Alarm_Start", "DB_LogAction_Alarm", "DB_LogAction_Alarm_Acknowledge",
    "DB_LogAction_Alarm_Quit", "DB_DeleteAll", "DB_OpenRegistry", "DB_RewriteRegistry", "DB_CloseRegistry",
    "DB_RegWrite", "DB_RegRead", "DB_HandleQuery", "DB_FreeClientQueries", "DB_SetAlarmSpaceRelation",
    "DB_GetAlarmSpaceRelation", "DB_ResetRingModeCounter", "DB_GetInfos", "DB_Debugout",
}

# Answer types.
ACCESS_DENIED, DB_OK, DB_ERROR, DB_TERMINATED, NOTHING = 1, 2, 3, 4, 5
QUERY_HANDLE, ALARM_ENTRY, ACTION_ENTRY, DELETED_ENTRIES = 15, 31, 32, 33

PAGES = 64
PAGE_SIZE = 0x20000
CLIENT = 9


class Block(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("size", ctypes.c_int32)]


CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_bool, ctypes.POINTER(Block))
i32, i64, b = ctypes.c_int32, ctypes.c_int64, ctypes.c_bool
P32, P64 = ctypes.POINTER(i32), ctypes.POINTER(i64)


def library_path():
    return os.path.join(os.environ["HALCYRA_BIN_DIR"], "libTaviDB.so")


def load():
    lib = ctypes.CDLL(library_path())
    sig = {
        "DB_GetVersion_Interface": (i32, []),
        "DB_Create": (b, [ctypes.c_char_p, i32, b, P32]),
        "DB_Start": (b, [ctypes.c_void_p, CALLBACK, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                         ctypes.c_void_p, ctypes.c_char_p, P32]),
        "DB_Stop": (b, []),
        "DB_LogAlarm": (b, [i32, i32, i32, i32, ctypes.c_char_p, P64, P32]),
        "DB_LogAction": (b, [ctypes.c_char_p, i32, i32, i32, ctypes.c_char_p, P64, P32]),
        "DB_LogAction_Alarm_Start": (b, [ctypes.c_char_p, i32, i32, i32, ctypes.c_char_p, i32, i32, i32, i32,
                                         P64, P32]),
        "DB_HandleQuery": (b, [ctypes.POINTER(Block), P32]),
        "DB_GetInfos": (b, [ctypes.c_char_p, P32]),
        "DB_DeleteAll": (b, [P32]),
        "DB_OpenRegistry": (b, []),
        "DB_RewriteRegistry": (b, []),
        "DB_CloseRegistry": (b, []),
        "DB_RegWrite": (b, [ctypes.c_char_p, i32]),
        "DB_RegRead": (b, [ctypes.c_char_p, i32]),
        "DB_FreeClientQueries": (b, [i32]),
        "DB_SetAlarmSpaceRelation": (b, [i32]),
        "DB_GetAlarmSpaceRelation": (b, [P32]),
        "DB_ResetRingModeCounter": (b, []),
        "DB_Debugout": (b, [b]),
    }
    for name in ("DB_LogAction_Alarm", "DB_LogAction_Alarm_Acknowledge", "DB_LogAction_Alarm_Quit"):
        sig[name] = (b, [ctypes.c_char_p, i32, i32, i32, ctypes.c_char_p, i32, i32, P64, P32])
    for name, (res, args) in sig.items():
        fn = getattr(lib, name)
        fn.restype = res
        fn.argtypes = args
    return lib


def message(kind, type_id, params=b""):
    return struct.pack("<iqqi", kind, 0, 0, type_id) + params


def text(s):
    raw = s.encode()
    return struct.pack("<i", len(raw)) + raw


def action_bytes(type_id, n):
    if type_id == 203:  # InputContact: int32 contact, bool changed-to
        return message(1, 203, struct.pack("<iB", n, n & 1))
    if type_id == 204:  # InputContactSabotage: int32 contact
        return message(1, 204, struct.pack("<i", n))
    return message(1, type_id)  # SystemStarted, SystemStopped, DataBaseReady: no parameters


class Engine:
    """A started engine with a queue of the answers the callback received."""

    def __init__(self, lib, path):
        self.lib = lib
        self.answers = queue.Queue()
        self.callback = CALLBACK(self._on_message)
        self.tag = 100
        err = i32(-1)
        if not lib.DB_Start(None, self.callback, None, None, None, None, path.encode(), ctypes.byref(err)):
            raise RuntimeError("DB_Start failed with %d" % err.value)

    def _on_message(self, _ctx, answer, block):
        if answer:
            self.answers.put(ctypes.string_at(block.contents.data, block.contents.size))

    def send(self, msg, tag=None, client=CLIENT):
        if tag is None:
            self.tag += 1
            tag = self.tag
        record = struct.pack("<qi", tag, client) + msg
        buf = ctypes.create_string_buffer(record, len(record))
        err = i32(-1)
        ok = self.lib.DB_HandleQuery(ctypes.byref(Block(ctypes.cast(buf, ctypes.c_void_p), len(record))),
                                     ctypes.byref(err))
        return tag, ok, err.value

    def answer(self, timeout=10):
        raw = self.answers.get(timeout=timeout)
        tag, client, kind = struct.unpack_from("<qii", raw)
        return tag, client, kind, raw[16:]

    def request(self, msg):
        tag, ok, err = self.send(msg)
        assert ok and err == 0, (ok, err)
        got = self.answer()
        assert got[0] == tag, (got[0], tag)
        return got[2], got[3]

    def create(self, type_id, params=b""):
        kind, body = self.request(message(3, type_id, params))
        assert kind == QUERY_HANDLE, kind
        return struct.unpack_from("<q", body)[0]

    def walk(self, handle, backward=False, entry=ACTION_ENTRY):
        keys = []
        kind, body = self.request(message(3, 23 if backward else 22, struct.pack("<q", handle)))
        while kind == entry:
            keys.append(struct.unpack_from("<q", body)[0])
            kind, body = self.request(message(3, 25 if backward else 24, struct.pack("<qq", handle, 0)))
        assert kind == NOTHING, kind
        return keys

    def infos(self):
        buf = ctypes.create_string_buffer(208)
        err = i32(-1)
        assert self.lib.DB_GetInfos(buf, ctypes.byref(err)) and err.value == 0
        return buf.raw

    def wait_logged(self):
        deadline = time.monotonic() + 60
        while struct.unpack_from("<i", self.infos(), 96)[0] != 0:
            assert time.monotonic() < deadline, "log queue does not drain"
            time.sleep(0.005)


class TaviDBExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()
        cls.dir = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        cls.lib.DB_Stop()
        shutil.rmtree(cls.dir)

    def create_db(self, name):
        path = os.path.join(self.dir, name)
        err = i32(-1)
        self.assertTrue(self.lib.DB_Create(path.encode(), PAGES * PAGE_SIZE, False, ctypes.byref(err)))
        self.assertEqual(err.value, 0)
        return path

    def test_0_exports_exactly_the_db_calls(self):
        out = subprocess.run(["nm", "-D", "--defined-only", library_path()], capture_output=True, text=True,
                             check=True).stdout
        names = {line.split()[-1] for line in out.splitlines() if line.strip()}
        self.assertEqual(names, EXPORTS)
        self.assertEqual(self.lib.DB_GetVersion_Interface(), 0x00010001)

    def test_1_guards_before_start_and_bad_files(self):
        lib = self.lib
        err = i32(-1)
        cases = [
            ("DB_LogAlarm", lambda: lib.DB_LogAlarm(0, 1, 2, 3, b"x", ctypes.byref(i64()), ctypes.byref(err))),
            ("DB_LogAction", lambda: lib.DB_LogAction(b"x", 1, 0, 1, b"x", ctypes.byref(i64()), ctypes.byref(err))),
            ("DB_DeleteAll", lambda: lib.DB_DeleteAll(ctypes.byref(err))),
            ("DB_GetInfos", lambda: lib.DB_GetInfos(ctypes.create_string_buffer(208), ctypes.byref(err))),
            ("DB_HandleQuery", lambda: lib.DB_HandleQuery(ctypes.byref(Block(None, 0)), ctypes.byref(err))),
        ]
        for name, call in cases:
            err.value = -1
            self.assertFalse(call(), name)
            self.assertEqual(err.value, 952, name)
        for name in ("DB_Stop", "DB_OpenRegistry"):
            self.assertFalse(getattr(lib, name)(), name)
        self.assertFalse(lib.DB_FreeClientQueries(1))

        # A header whose CRC does not match: 11, no engine.
        path = self.create_db("bad.mdb")
        with open(path, "r+b") as f:
            f.seek(100)
            f.write(b"\x01")
        err.value = -1
        self.assertFalse(lib.DB_Start(None, CALLBACK(lambda *a: None), None, None, None, None, path.encode(),
                                      ctypes.byref(err)))
        self.assertEqual(err.value, 11)
        self.assertFalse(lib.DB_Stop())

        # Another format version with a valid CRC: 920; a missing file: 954.
        path = self.create_db("old.mdb")
        with open(path, "r+b") as f:
            header = bytearray(f.read(4096))
            struct.pack_into("<I", header, 28, 0x00010001)
            struct.pack_into("<I", header, 8, zlib.crc32(bytes(header[12:])) ^ 0xFFFFFFFF)
            f.seek(0)
            f.write(header)
        for name, code in (("old.mdb", 920), ("missing.mdb", 954)):
            err.value = -1
            self.assertFalse(lib.DB_Start(None, CALLBACK(lambda *a: None), None, None, None, None,
                                          os.path.join(self.dir, name).encode(), ctypes.byref(err)))
            self.assertEqual(err.value, code, name)
            self.assertFalse(lib.DB_Stop())

    def test_2_logged_actions_through_queries(self):
        lib = self.lib
        path = self.create_db("TaviDB.mdb")
        engine = Engine(lib, path)
        err = i32(-1)
        self.assertFalse(lib.DB_Start(None, engine.callback, None, None, None, None, path.encode(),
                                      ctypes.byref(err)))
        self.assertEqual(err.value, 951)
        self.assertFalse(lib.DB_Create(os.path.join(self.dir, "other.mdb").encode(), 0, False, ctypes.byref(err)))
        self.assertEqual(err.value, 951)

        sql = sqlite3.connect(":memory:")
        sql.execute("CREATE TABLE actions (id INTEGER PRIMARY KEY, type INTEGER, text TEXT)")
        words = ["front door", "Door", "window", "backdoor open", "", "trapdoor", "gate"]
        types = [1, 2, 3, 203, 204]
        rows = []
        for n in range(10000):
            type_id = types[(n * 7) % len(types)]
            t = "%s %d" % (words[(n * 3) % len(words)], n) if n % 11 else ""
            raw = action_bytes(type_id, n)
            new_id = i64()
            self.assertTrue(lib.DB_LogAction(raw, len(raw), (n * 1000) % 86400000, 739000 + n // 5000,
                                             t.encode(), ctypes.byref(new_id), ctypes.byref(err)), err.value)
            self.assertEqual(new_id.value, n + 1)
            rows.append((new_id.value, type_id, t))
        sql.executemany("INSERT INTO actions VALUES (?, ?, ?)", rows)

        alarms = []
        start = action_bytes(1, 0)
        for a in range(4):
            alarm_id = i64()
            self.assertTrue(lib.DB_LogAlarm(5000, 739001, 70 + a, 5, ("alarm %d" % a).encode(),
                                            ctypes.byref(alarm_id), ctypes.byref(err)))
            lo, hi = alarm_id.value & 0xFFFFFFFF, alarm_id.value >> 32
            ids = []
            new_id = i64()
            self.assertTrue(lib.DB_LogAction_Alarm_Start(start, len(start), 5000, 739001, b"start", lo, hi, 0, 0,
                                                         ctypes.byref(new_id), ctypes.byref(err)))
            ids.append(new_id.value)
            for name in ("DB_LogAction_Alarm", "DB_LogAction_Alarm_Acknowledge", "DB_LogAction_Alarm_Quit")[:a]:
                self.assertTrue(getattr(lib, name)(start, len(start), 5001, 739001, b"next", lo, hi,
                                                   ctypes.byref(new_id), ctypes.byref(err)))
                ids.append(new_id.value)
            alarms.append((alarm_id.value, ids))
        engine.wait_logged()

        infos = engine.infos()
        self.assertEqual(struct.unpack_from("<I", infos, 24)[0], 0x00010002)
        self.assertEqual(struct.unpack_from("<iiii", infos, 40), (PAGE_SIZE, PAGES, PAGES - 3,
                                                                   struct.unpack_from("<i", infos, 52)[0]))
        self.assertEqual(struct.unpack_from("<qq", infos, 64), (len(alarms) + 1, 10001))
        self.assertEqual(struct.unpack_from("<i", infos, 96)[0], 0)

        # Type range and "*door*": the same ids as SQLite, forwards and backwards.
        handle = engine.create(12, struct.pack("<q", 0))
        self.assertEqual(engine.request(message(3, 45, struct.pack("<qii", handle, 2, 203)))[0], DB_OK)
        self.assertEqual(engine.request(message(3, 51, struct.pack("<q", handle) + text("*door*") +
                                                struct.pack("<i", 0)))[0], DB_OK)
        expected = [r[0] for r in sql.execute(
            "SELECT id FROM actions WHERE type BETWEEN 2 AND 203 AND text GLOB '*door*' ORDER BY id")]
        self.assertGreater(len(expected), 1000)
        self.assertEqual(engine.walk(handle), expected)
        self.assertEqual(engine.walk(handle, backward=True), expected[::-1])

        # Alarms with their actions.
        alarm_query = engine.create(11)
        self.assertEqual(engine.walk(alarm_query, entry=ALARM_ENTRY), [a for a, _ in alarms])
        for alarm_id, ids in alarms:
            q = engine.create(12, struct.pack("<q", alarm_id))
            self.assertEqual(engine.walk(q), ids)

        # An abort from another thread ends a long scan.
        slow = engine.create(12, struct.pack("<q", 0))
        self.assertEqual(engine.request(message(3, 51, struct.pack("<q", slow) + text("*no such text*") +
                                                struct.pack("<i", 0)))[0], DB_OK)
        for attempt in range(40):
            get_tag, ok, code = engine.send(message(3, 22, struct.pack("<q", slow)))
            self.assertTrue(ok and code == 0)
            time.sleep(attempt * 0.0005)
            done = {}
            aborter = threading.Thread(target=lambda: done.update(r=engine.send(message(3, 17,
                                                                                         struct.pack("<q", slow)))))
            aborter.start()
            aborter.join()
            got = {}
            for _ in range(2):
                tag, _client, kind, _body = engine.answer()
                got[tag] = kind
            self.assertEqual(got[done["r"][0]], DB_OK)
            if got[get_tag] == DB_TERMINATED:
                break
            self.assertEqual(got[get_tag], NOTHING)
        else:
            self.fail("the abort never met a running scan")

        # A delete query answers with the counts.
        deleter = engine.create(13)
        self.assertEqual(engine.request(message(3, 45, struct.pack("<qii", deleter, 204, 204)))[0], DB_OK)
        kind, body = engine.request(message(3, 26, struct.pack("<q", deleter)))
        self.assertEqual(kind, DELETED_ENTRIES)
        count = sql.execute("SELECT COUNT(*) FROM actions WHERE type = 204").fetchone()[0]
        self.assertEqual(struct.unpack_from("<ii", body), (count, 0))
        sql.execute("DELETE FROM actions WHERE type = 204")
        self.assertEqual(engine.walk(handle), [r[0] for r in sql.execute(
            "SELECT id FROM actions WHERE type BETWEEN 2 AND 203 AND text GLOB '*door*' ORDER BY id")])

        self.assertTrue(lib.DB_Stop())
        self.assertFalse(lib.DB_Stop())

    def test_3_setup_stream_status_and_refusals(self):
        lib = self.lib
        engine = Engine(lib, self.create_db("setup.mdb"))
        try:
            setup = bytes(range(256)) * 2
            self.assertTrue(lib.DB_RewriteRegistry())
            self.assertFalse(lib.DB_OpenRegistry())  # a stream is open already
            self.assertTrue(lib.DB_RegWrite(setup, len(setup)))
            self.assertTrue(lib.DB_CloseRegistry())
            self.assertFalse(lib.DB_CloseRegistry())
            capacity = 0x2000000 // 2 - 4096
            self.assertEqual(struct.unpack_from("<ii", engine.infos(), 16),
                             (capacity, len(setup) * 100000 // capacity))
            self.assertTrue(lib.DB_OpenRegistry())
            back = ctypes.create_string_buffer(len(setup))
            self.assertTrue(lib.DB_RegRead(back, len(setup)))
            self.assertEqual(back.raw, setup)
            self.assertFalse(lib.DB_RegRead(back, 1))  # past the stored setup
            self.assertTrue(lib.DB_CloseRegistry())

            # A rewrite whose write failed is dropped at the close: the setup before stays.
            self.assertTrue(lib.DB_RewriteRegistry())
            self.assertTrue(lib.DB_RegWrite(b"cut", 3))
            self.assertFalse(lib.DB_RegWrite(bytes(capacity), capacity))
            self.assertTrue(lib.DB_CloseRegistry())
            self.assertTrue(lib.DB_OpenRegistry())
            back = ctypes.create_string_buffer(len(setup))
            self.assertTrue(lib.DB_RegRead(back, len(setup)))
            self.assertEqual(back.raw, setup)
            self.assertTrue(lib.DB_CloseRegistry())

            self.assertTrue(lib.DB_SetAlarmSpaceRelation(12345))
            relation = i32()
            self.assertTrue(lib.DB_GetAlarmSpaceRelation(ctypes.byref(relation)))
            self.assertEqual(relation.value, 12345)
            self.assertEqual(struct.unpack_from("<i", engine.infos(), 104)[0], 12345)
            self.assertTrue(lib.DB_ResetRingModeCounter())
            self.assertEqual(struct.unpack_from("<qq", engine.infos(), 112), (0, 0))
            self.assertTrue(lib.DB_Debugout(False))

            # Query counters; a client's queries end with DB_FreeClientQueries.
            engine.create(11)
            engine.create(12, struct.pack("<q", 0))
            self.assertEqual(struct.unpack_from("<ii", engine.infos(), 88), (2, 2))
            self.assertTrue(lib.DB_FreeClientQueries(CLIENT))
            deadline = time.monotonic() + 10
            while struct.unpack_from("<i", engine.infos(), 88)[0] != 0:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.005)
            self.assertEqual(struct.unpack_from("<i", engine.infos(), 92)[0], 2)

            # Refused requests: the error code goes back and an error answer is sent.
            for msg, code in ((message(3, 22, struct.pack("<q", 999)), 503), (action_bytes(1, 0), 502),
                              (b"\x03\x00", 501)):
                tag, ok, err = engine.send(msg)
                self.assertFalse(ok)
                self.assertEqual(err, code)
                got_tag, client, kind, body = engine.answer()
                self.assertEqual((got_tag, client, kind, struct.unpack_from("<i", body)[0]),
                                 (tag, CLIENT, DB_ERROR, code))

            # DB_DeleteAll empties the tables.
            raw = action_bytes(203, 1)
            new_id, err = i64(), i32()
            self.assertTrue(lib.DB_LogAction(raw, len(raw), 0, 739000, b"x", ctypes.byref(new_id),
                                             ctypes.byref(err)))
            engine.wait_logged()
            self.assertTrue(lib.DB_DeleteAll(ctypes.byref(err)))
            self.assertEqual(err.value, 0)
            self.assertEqual(engine.walk(engine.create(12, struct.pack("<q", 0))), [])
            self.assertEqual(struct.unpack_from("<q", engine.infos(), 72)[0], 1)
        finally:
            self.assertTrue(lib.DB_Stop())

    def test_4_status_from_another_thread_while_starting_and_stopping(self):
        lib = self.lib
        path = self.create_db("status.mdb")
        stop = threading.Event()
        seen = set()

        def poll():
            buf = ctypes.create_string_buffer(208)
            err = i32()
            while not stop.is_set():
                seen.add((bool(lib.DB_GetInfos(buf, ctypes.byref(err))), err.value))

        poller = threading.Thread(target=poll)
        poller.start()
        try:
            for _ in range(3):
                engine = Engine(lib, path)
                engine.create(11)
                self.assertTrue(lib.DB_Stop())
        finally:
            stop.set()
            poller.join()
        self.assertLessEqual(seen, {(True, 0), (False, 952)})


if __name__ == "__main__":
    unittest.main()
