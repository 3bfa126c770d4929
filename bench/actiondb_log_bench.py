#!/usr/bin/env python3
"""Actions logged per second through libTaviDB.so from Python against Python's
sqlite3 on the same rows, in the same run, rounds alternating. Each side gets
its arguments ready-made; the timed part is the calls into the library.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/actiondb_log_bench.py [--count 200000] [--rounds 3]

engine  DB_LogAction through ctypes for every row on a fresh database (1 GiB of
        pages, no ring mode); the caller stops while the busy marker is set, as
        the server stops logging then; rows/s = count / (first call to the queue
        drained with every action counted in the table statistics).
SQLite  WAL, synchronous=NORMAL, a table with the columns of the actions table,
        the same binary forms and texts, executemany in transactions of 1133 rows
        (the records of one action page); rows/s = count / (first row to the
        last commit).
disk    synced sequential writes into the same folder, 64 writes of 1 MiB with
        O_DSYNC (as dd bs=1M oflag=dsync), before each round.
"""

import argparse
import ctypes
import os
import sqlite3
import struct
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "..", "build", "bin"))
ROWS_PER_TRANSACTION = 1133
i32, i64 = ctypes.c_int32, ctypes.c_int64

# Action types and their parameters: CustomAction (int32, string), InputContact
# (int32 contact, bool), InputContactSabotage (int32), two without parameters.
TYPES = [(401, "is"), (203, "i?"), (204, "i"), (1, ""), (2, "")]


def binary_action(type_id, sender, n, params):
    data = struct.pack("<iqqi", 1, sender, 0, type_id)
    for fmt in params:
        if fmt == "s":
            raw = ("bench %06d" % n).encode()
            data += struct.pack("<i", len(raw)) + raw
        else:
            data += struct.pack("<" + fmt, n if fmt == "i" else n & 1)
    return data


def workload(count):
    rows = []
    for n in range(count):
        type_id, params = TYPES[n % len(TYPES)]
        sender = n % 8 + 1
        text = "Door %d opened at gate %d by operator %d" % (n % 97, n % 13, n % 7)
        rows.append((binary_action(type_id, sender, n, params), text.encode(), sender, type_id))
    return rows


def synced_write_rate(folder, mib=64):
    path = os.path.join(folder, "dsync.test")
    block = b"x" * (1 << 20)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_DSYNC, 0o600)
    try:
        started = time.perf_counter()
        for _ in range(mib):
            os.write(fd, block)
        took = time.perf_counter() - started
    finally:
        os.close(fd)
        os.remove(path)
    return mib * len(block) / took


class Library:
    def __init__(self):
        lib = ctypes.CDLL(os.path.join(os.path.abspath(BIN), "libTaviDB.so"))
        lib.DB_Create.argtypes = [ctypes.c_char_p, i32, ctypes.c_bool, ctypes.POINTER(i32)]
        lib.DB_Create.restype = ctypes.c_bool
        lib.DB_Start.argtypes = [ctypes.c_void_p] * 6 + [ctypes.c_char_p, ctypes.POINTER(i32)]
        lib.DB_Start.restype = ctypes.c_bool
        lib.DB_SetBusyMarker.argtypes = [ctypes.POINTER(i32)]
        lib.DB_SetBusyMarker.restype = ctypes.c_bool
        # (bytes, int32 length, int32 ms, int32 day, text, int64*, int32*): left to
        # ctypes' own conversions of bytes, ints and byref, which cost the call
        # a third of what declared argument types do.
        lib.DB_LogAction.restype = ctypes.c_bool
        lib.DB_GetInfos.argtypes = [ctypes.c_void_p, ctypes.POINTER(i32)]
        lib.DB_GetInfos.restype = ctypes.c_bool
        lib.DB_Stop.restype = ctypes.c_bool
        self.lib = lib


def counted_actions(infos):
    pages, per_page, in_last = struct.unpack_from("<iii", infos, 160)
    return 0 if pages == 0 else (pages - 1) * per_page + in_last


def engine_round(library, folder, rows):
    lib = library.lib
    path = os.path.join(folder, "TaviDB.mdb").encode()
    err = i32(0)
    if not lib.DB_Create(path, 1 << 30, False, ctypes.byref(err)):
        raise RuntimeError("DB_Create failed with %d" % err.value)
    if not lib.DB_Start(None, None, None, None, None, None, path, ctypes.byref(err)):
        raise RuntimeError("DB_Start failed with %d" % err.value)
    busy = i32(0)
    lib.DB_SetBusyMarker(ctypes.byref(busy))
    key = i64(0)
    key_ref, err_ref = ctypes.byref(key), ctypes.byref(err)
    infos = ctypes.create_string_buffer(208)
    log = lib.DB_LogAction
    calls = [(data, len(data), text) for data, text, _sender, _type_id in rows]
    pauses = 0
    try:
        started = time.perf_counter()
        for data, length, text in calls:
            if busy.value:
                pauses += 1
                while busy.value:
                    time.sleep(0.0001)
            if not log(data, length, 36000000, 739000, text, key_ref, err_ref):
                raise RuntimeError("DB_LogAction failed with %d" % err.value)
        while True:
            lib.DB_GetInfos(infos, err_ref)
            (waiting,) = struct.unpack_from("<i", infos.raw, 96)
            if waiting == 0 and counted_actions(infos.raw) >= len(rows):
                break
            if time.perf_counter() - started > 300:
                raise RuntimeError("the log queue does not drain")
            time.sleep(0.0002)
        took = time.perf_counter() - started
    finally:
        lib.DB_Stop()
    return len(rows) / took, pauses


def sqlite_round(folder, rows):
    db = sqlite3.connect(os.path.join(folder, "actions.sqlite"), isolation_level=None)
    try:
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA synchronous=NORMAL")
        db.execute("CREATE TABLE actions(key INTEGER PRIMARY KEY, shared INTEGER, local_ms INTEGER,"
                   " local_day INTEGER, utc_ms INTEGER, utc_day INTEGER, data BLOB, text TEXT, sender INTEGER,"
                   " event_type INTEGER, reserved INTEGER, monitor_group INTEGER, alarm INTEGER,"
                   " alarm_kind INTEGER, sender_id INTEGER, type_id INTEGER, qsm INTEGER)")
        insert = "INSERT INTO actions VALUES(?,0,?,?,?,?,?,?,0,0,0,0,0,0,?,?,0)"
        values = [(n + 1, 36000000, 739000, 36000000, 739000, data, text.decode(), sender, type_id)
                  for n, (data, text, sender, type_id) in enumerate(rows)]
        started = time.perf_counter()
        for first in range(0, len(values), ROWS_PER_TRANSACTION):
            db.execute("BEGIN")
            db.executemany(insert, values[first:first + ROWS_PER_TRANSACTION])
            db.execute("COMMIT")
        took = time.perf_counter() - started
    finally:
        db.close()
    return len(rows) / took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=200000, help="rows per round")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    library = Library()
    rows = workload(args.count)
    ratios = []
    for r in range(args.rounds):
        with tempfile.TemporaryDirectory(prefix="actiondb_log_bench_") as folder:
            disk = synced_write_rate(folder)
            engine, pauses = engine_round(library, os.path.join(folder, ""), rows)
            sqlite = sqlite_round(folder, rows)
        ratios.append(engine / sqlite)
        print("round %d: %d rows  engine %8.0f/s  SQLite %8.0f/s  ratio %.2f  (busy marker met %d times,"
              " disk synced writes %.0f MB/s)" % (r + 1, args.count, engine, sqlite, engine / sqlite, pauses,
                                                  disk / 1e6))
    print("best ratio %.2f  lowest %.2f" % (max(ratios), min(ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
