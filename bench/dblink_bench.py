#!/usr/bin/env python3
"""Actions per second into the action database: from a client through the
server (dispatcher, database thread, engine) against DB_LogAction called
directly on the same engine library, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/dblink_bench.py [--count 20000]

server   one client (Sysadmin) sends --count CustomActions, keeping at most
         --window of them unanswered (its back channel hears each one back, so
         the server's queues are never flooded); actions/s = count / (first
         send to the moment an action query finds the last one logged). The
         logged entries are then counted by walking the query.
direct   the same action bytes through DB_LogAction in a loop, on a fresh
         database; actions/s = count / (first call to the engine's log queue
         drained with every key issued).
Everything runs in a network namespace of its own where unshare permits.
"""

import argparse
import ctypes
import os
import struct
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if "HALCYRA_BIN_DIR" not in os.environ:
    os.environ["HALCYRA_BIN_DIR"] = os.path.abspath("build/bin")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
from halcyra_client import CMD_TAVIACTION, encode_message  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, Console, make_database, server_env  # noqa: E402
from test_server_database import (ACTION_ENTRY, CMD_TAVIDBQUERY, CREATE_ACTION_QUERY, CUSTOM_ACTION,  # noqa: E402
                                  DB_OK, GET_LAST, GET_PREV, KIND_ACTION, QUERY_HANDLE, TYPE_ID_FILTER,
                                  action_entry, ask, query, sysadmin)


def options():
    if "DBLINK_BENCH_ARGS" in os.environ:
        sys.argv[1:] = os.environ["DBLINK_BENCH_ARGS"].split("\n") if os.environ["DBLINK_BENCH_ARGS"] else []
    os.environ["DBLINK_BENCH_ARGS"] = "\n".join(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=20000, help="actions per phase")
    parser.add_argument("--window", type=int, default=1000, help="unanswered actions at most (server phase)")
    return parser.parse_args()


def action(n):
    return encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", 9), ("s", "bench %06d" % n)])


def newest_customs(client, request_id, walk=False):
    """The text of the newest logged CustomAction (and, with walk, how many there are)."""
    created = ask(client, request_id, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
    if created is None or created.type_id != QUERY_HANDLE:
        return None, 0
    (handle,) = struct.unpack_from("<q", created.body, 0)
    filtered = ask(client, request_id, query(TYPE_ID_FILTER, struct.pack("<qii", handle, CUSTOM_ACTION,
                                                                        CUSTOM_ACTION)))
    if filtered is None or filtered.type_id != DB_OK:
        return None, 0
    answer = ask(client, request_id, query(GET_LAST, struct.pack("<q", handle)))
    if answer is None or answer.type_id != ACTION_ENTRY:
        return None, 0
    newest = action_entry(answer)[1][3]
    count = 1
    while walk:
        answer = ask(client, request_id, query(GET_PREV, struct.pack("<qq", handle, 0)))
        if answer is None or answer.type_id != ACTION_ENTRY:
            break
        count += 1
    return newest, count


def server_phase(folder, count, window):
    server = Console(server_env(folder))
    try:
        if not server.wait_started(60):
            raise RuntimeError("server did not start")
        client = sysadmin()
        heard = 0
        started = time.monotonic()
        for n in range(count):
            while n - heard >= window:
                heard += sum(1 for c, _h, m in client.messages(1.0, lambda got: len(got) >= 50)
                             if c == CMD_TAVIACTION and m is not None and m.type_id == CUSTOM_ACTION)
            client.send_message(CMD_TAVIACTION, action(n))
        last = "bench %06d" % (count - 1)
        request = 1
        while True:
            request += 1
            newest, _ = newest_customs(client, request)
            if newest == last or time.monotonic() - started > 300:
                break
        took = time.monotonic() - started
        _, logged = newest_customs(client, request + 1, walk=True)
        client.close()
        lost = server.text().count(b"actions lost")
        return count / took, took, logged, lost
    finally:
        server.stop()


def direct_phase(folder, count):
    engine = ctypes.CDLL(os.path.join(os.path.abspath(BIN), "libTaviDB.so"))
    i32, i64 = ctypes.c_int32, ctypes.c_int64
    engine.DB_Start.argtypes = [ctypes.c_void_p] * 6 + [ctypes.c_char_p, ctypes.POINTER(i32)]
    engine.DB_Start.restype = ctypes.c_bool
    engine.DB_LogAction.argtypes = [ctypes.c_char_p, i32, i32, i32, ctypes.c_char_p, ctypes.POINTER(i64),
                                    ctypes.POINTER(i32)]
    engine.DB_LogAction.restype = ctypes.c_bool
    engine.DB_GetInfos.argtypes = [ctypes.c_void_p, ctypes.POINTER(i32)]
    engine.DB_GetInfos.restype = ctypes.c_bool
    engine.DB_Stop.restype = ctypes.c_bool
    database = os.path.join(folder, "direct")
    make_database({}, database)
    error = i32(0)
    if not engine.DB_Start(None, None, None, None, None, None, os.path.join(database, "TaviDB.mdb").encode(),
                           ctypes.byref(error)):
        raise RuntimeError("DB_Start failed with %d" % error.value)
    payloads = [action(n) for n in range(count)]
    key = i64(0)
    infos = ctypes.create_string_buffer(208)
    try:
        started = time.monotonic()
        for data in payloads:
            if not engine.DB_LogAction(data, len(data), 1000, 739000, None, ctypes.byref(key), ctypes.byref(error)):
                raise RuntimeError("DB_LogAction failed with %d" % error.value)
        while True:
            engine.DB_GetInfos(infos, ctypes.byref(error))
            (next_id,) = struct.unpack_from("<q", infos.raw, 72)
            (waiting,) = struct.unpack_from("<i", infos.raw, 96)
            if (next_id > count and waiting == 0) or time.monotonic() - started > 300:
                break
            time.sleep(0.001)
        took = time.monotonic() - started
    finally:
        engine.DB_Stop()
    return count / took, took


def body():
    args = options()
    with tempfile.TemporaryDirectory() as folder:
        rate, took, logged, lost = server_phase(os.path.join(folder, "server"), args.count, args.window)
        print("server  %8.0f actions/s  (%d sent in %.2f s, %d logged, %d busy reports)" %
              (rate, args.count, took, logged, lost))
        direct, direct_took = direct_phase(folder, args.count)
        print("direct  %8.0f actions/s  (%d in %.2f s)" % (direct, args.count, direct_took))
        print("ratio   %8.2f" % (rate / direct))
    return 0


if __name__ == "__main__":
    options()  # kept in the environment for the re-run in the namespace
    sys.exit(run_isolated(body, __file__))
