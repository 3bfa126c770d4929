#!/usr/bin/env python3
"""libTaviProcAPI.so through ctypes, as a client program uses it: the frame
exports, handles and the last error; a scripted peer on the setup and user
ports for the setup transfer's telegrams and the query time-out setting; then
the real server for connect, messages, queries, notifications, the setup
read and write, a cluster and a handle destroyed under a running call.

The library's C interface (bool is one byte, user data and the notification
value are pointer-sized):
  int32 TaviAPI_InterfaceVersion(); bool TaviAPI_GetLastError(int32*, int32*, int32*, char**)
  bool TaviAPI_EncodeString(char* dest, char* src, int32 size)
  bool TaviAPI_EncodeDateTime({int32 ms, int32 day}*, y, m, d, h, mi, s, ms)
  bool TaviAPI_<Family>_Create(int32* handle, alias, address, user, digest, user2, digest2)
  bool TaviAPI_<Family>_Connect(handle, int32* result, progress callback, void* user)
  bool TaviAPI_<Family>_SendMessage(handle, void* buffer, int32 size)
  bool TaviAPI_<Family>_SendQuery(handle, buffer, size, void** answer, int32* size, int32 timeout)
  bool TaviAPI_<Family>_SetCBNotification(handle, void (*)(void* user, int32 type, intptr value), user)
  bool TaviAPI_SetupClient_ReadSetup / WriteSetup(handle, int fd)
Wire formats as in halcyra_client.py; the setup transfer:
  0xFF0006 bool read, string name -> 0; 0xFF0009 bool continue, bool last, block -> 0;
  0xFF0008 bool continue -> 0, bool last, block; 0xFF0007 -> 0
"""

import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import Client, check, encode_message, failures, md5hex  # noqa: E402
from netns import run_isolated  # noqa: E402
from procapi_ctypes import (CLUSTER_KEY, CUSTOM_ACTION, DIGEST, GET_VIDEO_OUTPUT, KIND_ACTION,  # noqa: E402
                            KIND_DB_QUERY, KIND_STATE_ANSWER, KIND_STATE_QUERY, LIB_KEY, LIBRARY,
                            Notifications, Peer, TimeStamp, registry, run_with_library)
from server_console import Console, server_env  # noqa: E402

def temp_file(data):
    f = tempfile.TemporaryFile()
    f.write(data)
    f.flush()
    return f


# ---- cases without a server --------------------------------------------------------

def frame_cases(api):
    check(api.lib.TaviAPI_InterfaceVersion() == 65537, "interface version 65537")
    names = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], stdout=subprocess.PIPE).stdout.decode().split()
    exported = sorted(n for n in names if n.startswith("TaviAPI_"))
    check(len(exported) == 76, "76 TaviAPI_ exports (%d)" % len(exported))
    others = [n for n in names if len(n) > 1 and not n.startswith("TaviAPI_") and n not in ("T", "D", "B", "R")
              and not all(c in "0123456789abcdef" for c in n)]
    check(not others, "nothing else exported (%s)" % others[:5])

    fresh = []
    thread = threading.Thread(target=lambda: fresh.append(api.last_error()))
    thread.start()
    thread.join()
    check(fresh == [None], "a fresh thread has no last error")

    buffer = ctypes.create_string_buffer(b"x" * 40)
    check(api.EncodeString(buffer, b"", 33) and buffer.value == b"d41d8cd98f00b204e9800998ecf8427e",
          "digest of the empty text")
    check(api.last_error() is None, "a success leaves no last error")
    check(not api.EncodeString(buffer, b"", 32), "size 32 is refused")
    check(api.last_error() == (1, 0, 0, "TaviAPI_EncodeString: Destination buffer too small."),
          "its last error (%s)" % (api.last_error(),))
    other = []
    thread = threading.Thread(target=lambda: other.append(api.last_error()))
    thread.start()
    thread.join()
    check(other == [None], "the failure is not seen by another thread")

    stamp = TimeStamp(5, 5)
    check(api.EncodeDateTime(ctypes.byref(stamp), 2000, 2, 30, 0, 0, 0, 0) and (stamp.time, stamp.date) == (0, 0),
          "2000-02-30 gives 0, 0")
    check(api.EncodeDateTime(ctypes.byref(stamp), 0, 0, 0, 12, 0, 0, 0) and (stamp.time, stamp.date) == (43200000, 0),
          "0-0-0 12:00 gives 43200000, 0")
    parts = [ctypes.c_int16(9) for _ in range(7)]
    check(api.DecodeDateTime(86400000, 0, *[ctypes.byref(p) for p in parts]) and all(p.value == 0 for p in parts),
          "86400000 ms decodes to 00:00:00.000 without a date")

    ok, required, available, missing = ctypes.c_bool(), ctypes.c_int32(), ctypes.c_int32(), ctypes.c_bool(True)
    check(api.CheckSocketVersion(ctypes.byref(ok), ctypes.byref(required), ctypes.byref(available),
                                 ctypes.byref(missing)) and (ok.value, required.value, available.value,
                                                             missing.value) == (True, 2, 2, False),
          "socket version 2 and 2, no protocol missing")

    connected = ctypes.c_bool(True)
    check(not api.Database_Connected(12345, ctypes.byref(connected)) and connected.value is False,
          "Connected of an unknown handle writes false and fails")
    check(api.last_error() == (4, 0, 0, "Invalid user client handle."), "code 4, user client text")

    database = api.create("Database", "127.0.0.1")
    device = api.create("DeviceClient", "127.0.0.1")
    setup = api.create("SetupClient", "127.0.0.1")
    check([database, device, setup] == [1, 2, 3], "handles 1, 2, 3 across families (%s)" % [database, device, setup])
    check(not api.SetupClient_SendPing(device) and api.last_error() == (4, 0, 0, "Invalid setup client handle."),
          "a device handle at a setup export: code 4")
    check(not api.DeviceClient_SendPing(setup) and api.last_error()[3] == "Invalid device client handle.",
          "and the device family's text")
    check(not api.Database_SendMessage(database, b"\0" * 24, 24) and
          api.last_error() == (1, 800, 100, "Must be connected for this operation!"),
          "a send without connection: must be connected (800, 100)")
    check(api.connect("Database", database) == 301, "no server on the port: 301")
    check(api.Database_Destroy(0), "Destroy(0) succeeds")
    check(api.Database_Destroy(database), "Destroy succeeds")
    check(not api.Database_Destroy(database) and api.last_error()[0] == 4, "a second Destroy: code 4")
    check(api.DeviceClient_Destroy(device) and api.SetupClient_Destroy(setup), "the others destroyed")
    again = api.create("Database", "127.0.0.1")
    check(again == 4, "handles are not reused (%s)" % again)
    api.Database_Destroy(again)


def peer_cases(api, log):
    """The setup transfer's telegrams and the query time-out setting against the peer."""
    peer = Peer(7703, 7803)
    setup = api.create("SetupClient", "127.0.0.1")
    check(api.connect("SetupClient", setup) == 0, "setup client connects to the peer")
    empty = temp_file(b"")
    check(api.SetupClient_WriteSetup(setup, empty.fileno()), "an empty file is stored")
    steps = peer.steps()
    check([c for c, _f in steps] == [0xFF0006, 0xFF0007], "open and close only (%s)" % [hex(c) for c, _f in steps])
    if steps:
        fields = steps[0][1]
        check((fields.boolean(), fields.string()) == (False, ""), "open: write, empty name")
    data = bytes(i % 251 for i in range(16385))
    big = temp_file(data)
    big.seek(100)
    check(api.SetupClient_WriteSetup(setup, big.fileno()), "16385 bytes are stored")
    steps = peer.steps()[2:]
    check([c for c, _f in steps] == [0xFF0006, 0xFF0009, 0xFF0009, 0xFF0007], "open, two blocks, close")
    blocks = []
    for command, fields in steps:
        if command == 0xFF0009:
            blocks.append((fields.boolean(), fields.boolean(), fields.block()))
    check([(c, last, len(b)) for c, last, b in blocks] == [(True, False, 16384), (True, True, 1)],
          "blocks of 16384 and 1, the second last")
    check(b"".join(b for _c, _l, b in blocks) == data, "the whole file from its first byte")
    check(not api.SetupClient_WriteSetup(setup, 9999) and api.last_error()[:3] == (1, 600, 3),
          "an invalid descriptor: command error 3 (%s)" % (api.last_error(),))
    check(api.SetupClient_Disconnect(setup) and api.SetupClient_Destroy(setup), "setup client closed")
    check(peer.done.wait(10), "the peer saw the disconnect")

    # DefaultQueryTimeout 50 is used as 100 and written back.
    registry("set", LIB_KEY, "DefaultQueryTimeout", "dword", "50")
    peer = Peer(7700, 7800)
    database = api.create("Database", "127.0.0.1")
    check(registry("get", LIB_KEY, "DefaultQueryTimeout") in ("100", "0x00000064", "0x64"),
          "50 written back as 100 (%s)" % registry("get", LIB_KEY, "DefaultQueryTimeout"))
    check(api.connect("Database", database) == 0, "database client connects to the peer")
    query = encode_message(KIND_STATE_QUERY, GET_VIDEO_OUTPUT, [("i", 1)])
    answer, size = ctypes.c_void_p(), ctypes.c_int32()
    started = time.monotonic()
    ok = api.Database_SendQuery(database, query, len(query), ctypes.byref(answer), ctypes.byref(size), -1)
    took = time.monotonic() - started
    check(not ok and api.last_error() == (6, 0, 0, "Timeout occured."), "unanswered query: time-out (code 6)")
    check(0.09 <= took < 2.0, "after the 100 ms default (%.3f s)" % took)
    api.Database_Disconnect(database)
    api.Database_Destroy(database)
    peer.done.wait(10)
    registry("delete", LIB_KEY, "DefaultQueryTimeout")
    api.Database_Destroy(api.create("Database", "127.0.0.1"))
    check(registry("get", LIB_KEY, "DefaultQueryTimeout") in ("5000", "0x00001388"),
          "a missing value is created as 5000 (%s)" % registry("get", LIB_KEY, "DefaultQueryTimeout"))
    check("TAVIPROCAPI: Timeout occured. (6,0,0)" in log.text(), "the trace line of a failed export")


# ---- cases against the real server -----------------------------------------------

def server_cases(api, log, server):
    database = api.create("Database", "127.0.0.1")
    result = api.connect("Database", database)
    check(result == 0, "Sysadmin connects with result 0 (%s, %s)" % (result, api.last_error()))
    notes = Notifications(api, "Database", database)
    raw = Client(7700, 7800, "Sysadmin", DIGEST)

    check(not api.Database_SendMessage(database, b"\1" + b"\0" * 18, 19) and
          api.last_error() == (-1, 0, 0, "Command aborted."), "19 bytes: command aborted (-1)")
    kind3 = encode_message(KIND_DB_QUERY, 1, [])
    check(not api.Database_SendMessage(database, kind3, len(kind3)) and api.last_error()[:1] == (-1,),
          "a kind-3 buffer: command aborted")
    custom = encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", 7), ("s", "from library")])
    check(api.Database_SendMessage(database, custom, len(custom)), "CustomAction sent")
    # The raw client's own UserLogin may come first: its back channel stands
    # before the server confirms it.
    got = [m for c, _h, m in raw.messages(10, lambda g: any(c == 4097 and m.type_id == CUSTOM_ACTION
                                                            for c, _h, m in g))
           if c == 4097 and m.type_id == CUSTOM_ACTION]
    check(len(got) >= 1 and got[0].params("is") == [7, "from library"], "it reaches a raw client as 4097")

    theirs = encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", 8), ("s", "from raw")])
    raw.send_message(4097, theirs)
    check(notes.wait(lambda s: any(k == 12 and p is not None and p[24:] == theirs[24:] for k, p in s)),
          "type 12 with (buffer, size) for another client's action")

    query = encode_message(KIND_STATE_QUERY, GET_VIDEO_OUTPUT, [("i", 1)])
    answer, size = ctypes.c_void_p(), ctypes.c_int32()
    ok = api.Database_SendQuery(database, query, len(query), ctypes.byref(answer), ctypes.byref(size), -1)
    check(ok and size.value >= 20, "state query answered (%s)" % (api.last_error(),))
    if ok:
        data = ctypes.string_at(answer, size.value)
        check(struct.unpack_from("<i", data)[0] == KIND_STATE_ANSWER, "a kind-8 answer")
        check(api.FreeArray(answer), "answer freed with FreeArray")

    check(api.Database_SendPing(database), "ping")
    difference = ctypes.c_int64(99)
    check(api.Database_SyncTime(database, False) and api.Database_GetDifferenceToServerTime(database,
                                                                                             ctypes.byref(difference))
          and abs(difference.value) < 1000, "time offset to the server (%d ms)" % difference.value)

    wrong = api.create("Database", "127.0.0.1", digest=md5hex("wrong"))
    check(api.connect("Database", wrong) == 302, "a wrong digest: 302")
    api.Database_Destroy(wrong)

    # The setup: read, written back, setup-changed notifications.
    setup = api.create("SetupClient", "localhost")
    check(api.connect("SetupClient", setup) == 0, "setup client connects")
    setup_notes = Notifications(api, "SetupClient", setup)
    with tempfile.TemporaryFile() as f:
        check(api.SetupClient_ReadSetup(setup, f.fileno()), "ReadSetup (%s)" % (api.last_error(),))
        f.seek(0)
        stream = f.read()
        check(stream.startswith(b"\x00\x12Halcyra Parameters"), "the file begins with the setup's root node")
        f.seek(0)
        check(api.SetupClient_WriteSetup(setup, f.fileno()), "WriteSetup of the copy (%s)" % (api.last_error(),))
    check(notes.wait(lambda s: any(k == 0 for k, _p in s)), "type 0 reaches the database client")
    # The copy with 18 MB more than the database's setup area holds: the write fails
    # with the server's text, and the server keeps the setup it runs.
    (count,) = struct.unpack_from("<i", stream, 20)
    blob = b"x" * 60000
    blobs = struct.pack("<BB", 0, 5) + b"Blobs" + struct.pack("<i", 300) + b"".join(
        struct.pack("<BB", 8, 8) + ("Blob%04d" % i).encode() + struct.pack("<H", len(blob)) + blob for i in range(300))
    with temp_file(stream[:20] + struct.pack("<i", count + 1) + stream[24:] + blobs) as big:
        check(not api.SetupClient_WriteSetup(setup, big.fileno()), "WriteSetup of a setup too large fails")
        error = api.last_error()
        check(error is not None and "SETUP TOO LARGE FOR THE DATABASE" in error[3], "with the server's text (%s)"
              % (error,))
    with tempfile.TemporaryFile() as f:
        check(api.SetupClient_ReadSetup(setup, f.fileno()), "ReadSetup after it (%s)" % (api.last_error(),))
        f.seek(0)
        check(f.read() == stream, "the server runs the setup written before")
    time.sleep(0.3)
    check(not setup_notes.of(0), "never for the setup client")
    api.SetupClient_Disconnect(setup)
    api.SetupClient_Destroy(setup)

    # A cluster with an unreachable first entry and this computer as the second.
    registry("set", CLUSTER_KEY, "Entry1", "string", "192.0.2.1")
    registry("set", CLUSTER_KEY, "Entry2", "string", "127.0.0.1")
    cluster = api.create("Database", "grpA")
    check(api.connect("Database", cluster) == 0, "cluster grpA connects with result 0")
    check(log.wait_for("CLUSTER 'grpA' ENTRY 2 IS LOCALHOST"), "entry 2 is this computer")
    connected = ctypes.c_bool()
    check(api.Database_Connected(cluster, ctypes.byref(connected)) and connected.value, "and is connected")
    api.Database_Destroy(cluster)

    # One thread pings while another destroys the handle.
    racer = api.create("Database", "127.0.0.1")
    check(api.connect("Database", racer) == 0, "racing client connects")
    results = []

    def pinger():
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            ok = api.Database_SendPing(racer)
            results.append((ok, None if ok else api.last_error()))
            if len(results) > 5 and not ok and results[-2][0] is False:
                break

    thread = threading.Thread(target=pinger)
    thread.start()
    while len(results) < 3 and thread.is_alive():
        time.sleep(0.005)
    check(api.Database_Destroy(racer), "destroyed while pinging")
    thread.join(30)
    check(not thread.is_alive(), "the pinging thread ends")
    fails = [e for ok, e in results if not ok]
    first_fail = next((i for i, (ok, _e) in enumerate(results) if not ok), len(results))
    check(all(ok for ok, _e in results[:first_fail]) and fails and fails[-1][0] == 4,
          "pings succeed, then fail with code 4 (%s)" % fails[-2:])

    # The server stops: type 10 once.
    code = server.stop()
    check(code == 0, "server stops with code 0 (%s)" % code)
    check(notes.wait(lambda s: any(k == 10 for k, _p in s)), "type 10 when the server stops")
    check(notes.of(11) == [10000], "after type 11 with the server's 10000 ms (%s)" % notes.of(11))
    time.sleep(0.5)
    check(len(notes.of(10)) == 1, "exactly once (%d)" % len(notes.of(10)))
    raw.close()
    api.Database_Destroy(database)


def cases(api, log, folder):
    check(log.wait_for("TaviProcAPI initialized.", 2), "the library announces its start")
    frame_cases(api)
    peer_cases(api, log)
    server_folder = os.path.join(folder, "server")
    os.makedirs(server_folder)
    server = Console(server_env(server_folder))
    try:
        if check(server.wait_started(60), "server started"):
            server_cases(api, log, server)
    finally:
        if server.proc.poll() is None:
            server.stop()
        if failures:
            print(server.text().decode("latin-1", "replace")[-4000:])


def main():
    return run_isolated(lambda: run_with_library(cases), __file__)


if __name__ == "__main__":
    sys.exit(main())
