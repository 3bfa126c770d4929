#!/usr/bin/env python3
"""Drives the OPC groups of libTaviOPC.so from a ctypes host: groups made,
named, counted and removed through IOPCServer, items added, data change,
read, write and cancel callbacks into a ctypes IOPCDataCallback sink, the
keep-alive, the group enumerator, and the shutdown request into a ctypes
IOPCShutdown sink.

Slots after IUnknown's three, in the published order: IOPCServer AddGroup,
GetErrorString, GetGroupByName, GetStatus, RemoveGroup, CreateGroupEnumerator;
IOPCItemMgt AddItems, ValidateItems, RemoveItems, SetActiveState,
SetClientHandles, SetDatatypes, CreateEnumerator; IOPCGroupStateMgt2
GetState, SetState, SetName, CloneGroup, SetKeepAlive, GetKeepAlive;
IOPCAsyncIO3 Read, Write, Refresh2, Cancel2, SetEnable, GetEnable,
ReadMaxAge, WriteVQT, RefreshMaxAge; IConnectionPoint GetConnectionInterface,
GetConnectionPointContainer, Advise, Unadvise, EnumConnections. Records
(x86-64): OPCITEMDEF 48 bytes (access path, id, active, client, blob size,
blob at 32, type at 40), OPCITEMRESULT 24 (server, canonical type, reserved,
rights, blob size, blob), OPCSERVERSTATUS 56 (three FILETIMEs, state, groups,
bandwidth, four words, vendor text at 48).
"""
import ctypes
import json
import sys
import threading
import time

from test_opc_server import CLSID, IIDS, GUID, CLSCTX_LOCAL_SERVER, guid, run_host, vcall, wide, hr
from test_opc_items import VARIANT, variant_value, wstr, open_libraries, start_server

FAILURES = []
P = ctypes.c_void_p
U32 = ctypes.c_uint32
I32 = ctypes.c_int32
E_NOINTERFACE = -2147467262

GROUP_IIDS = {
    "IOPCItemMgt": "{39C13A54-011E-11D0-9675-0020AFD8ADB3}",
    "IOPCGroupStateMgt2": "{8E368666-D72E-4F78-87ED-647611C61C9F}",
    "IOPCAsyncIO3": "{0967B97B-36EF-423E-B6F8-6BFF1E40D39D}",
    "IOPCDataCallback": "{39C13A70-011E-11D0-9675-0020AFD8ADB3}",
    "IOPCShutdown": "{F31DFDE1-07B6-11D2-B2D8-0060083BA1FB}",
    "IEnumString": "{00000101-0000-0000-C000-000000000046}",
}


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


class ITEMDEF(ctypes.Structure):
    _fields_ = [("szAccessPath", P), ("szItemID", ctypes.c_char_p), ("bActive", I32), ("hClient", U32),
                ("dwBlobSize", U32), ("pBlob", P), ("vtRequestedDataType", ctypes.c_uint16),
                ("wReserved", ctypes.c_uint16)]


assert ctypes.sizeof(ITEMDEF) == 48

QI = ctypes.CFUNCTYPE(I32, P, P, ctypes.POINTER(P))
COUNT = ctypes.CFUNCTYPE(U32, P)
VALUES = ctypes.CFUNCTYPE(I32, P, U32, U32, I32, I32, U32, P, P, P, P, P)
WRITTEN = ctypes.CFUNCTYPE(I32, P, U32, U32, I32, U32, P, P)
CANCELLED = ctypes.CFUNCTYPE(I32, P, U32, U32)
SHUTDOWN = ctypes.CFUNCTYPE(I32, P, P)


class Sink:
    """A COM object made of a vtable of ctypes functions; records its calls."""

    def __init__(self, iid, functions):
        self.calls = []
        self.lock = threading.Lock()
        self.refs = 0
        own = bytes(guid(iid))
        unknown = bytes(guid(IIDS["IUnknown"]))

        def query(this, riid, out):
            asked = ctypes.string_at(riid, 16)
            if asked in (own, unknown):
                out[0] = this
                self.refs += 1
                return 0
            out[0] = None
            return E_NOINTERFACE

        def add_ref(this):
            self.refs += 1
            return self.refs

        def release(this):
            self.refs -= 1
            return self.refs

        self.functions = [QI(query), COUNT(add_ref), COUNT(release)] + functions
        self.vtable = (P * len(self.functions))(*[ctypes.cast(f, P) for f in self.functions])
        self.object = (P * 1)(ctypes.addressof(self.vtable))
        self.pointer = ctypes.addressof(self.object)

    def record(self, entry):
        with self.lock:
            self.calls.append(entry)

    def wait(self, predicate, seconds=5.0):
        """The calls once `predicate` holds for them, or at the deadline."""
        deadline = time.monotonic() + seconds
        while True:
            with self.lock:
                calls = list(self.calls)
            if predicate(calls) or time.monotonic() > deadline:
                return calls
            time.sleep(0.01)


def data_sink():
    sink = None

    def values(kind):
        def call(this, transaction, group, quality, error, count, handles, data, qualities, times, errors):
            items = []
            for i in range(count):
                v = VARIANT.from_address(data + 24 * i)
                items.append([U32.from_address(handles + 4 * i).value, variant_value(v),
                              U32.from_address(errors + 4 * i).value])
            sink.record([kind, transaction, group, count, items, time.monotonic()])
            return 0
        return VALUES(call)

    def written(this, transaction, group, error, count, handles, errors):
        sink.record(["write", transaction, group, count, [U32.from_address(handles + 4 * i).value
                                                          for i in range(count)]])
        return 0

    def cancelled(this, transaction, group):
        sink.record(["cancel", transaction, group])
        return 0

    sink = Sink(GROUP_IIDS["IOPCDataCallback"], [values("change"), values("read"), WRITTEN(written),
                                                 CANCELLED(cancelled)])
    return sink


def shutdown_sink():
    sink = None

    def request(this, reason):
        sink.record(wstr(reason))
        return 0

    sink = Sink(GROUP_IIDS["IOPCShutdown"], [SHUTDOWN(request)])
    return sink


def host():
    com, opc = open_libraries()
    writes = []

    def item_write(user, key, value):
        k = ctypes.cast(key, ctypes.POINTER(U32))
        v = ctypes.cast(value, ctypes.POINTER(I32))
        writes.append([k[0], k[1], v[0]])
        return True

    def check_user(user, name, password):
        user.contents.Low, user.contents.High = 0x55, 0x7
        return True

    kept = start_server(opc, item_write, lambda user, text: True, check_user)
    r = {}
    unknown = P()
    com.CoCreateInstance(ctypes.byref(guid(CLSID)), None, CLSCTX_LOCAL_SERVER, ctypes.byref(guid(IIDS["IUnknown"])),
                         ctypes.byref(unknown))

    def query(pointer, iid):
        out = P()
        code = hr(vcall(pointer, 0, I32, [ctypes.POINTER(GUID), ctypes.POINTER(P)], ctypes.byref(guid(iid)),
                        ctypes.byref(out)))
        return out.value if code == 0 else None

    server = query(unknown.value, IIDS["IOPCServer"])
    security = query(unknown.value, IIDS["IOPCSecurityPrivate"])
    vcall(security, 4, I32, [ctypes.c_char_p, ctypes.c_char_p], wide("Sysadmin"), wide("pw"))

    def add_group(name, rate, client=77, active=1):
        handle, revised, out = U32(0xEEEE), U32(0xEEEE), P()
        code = hr(vcall(server, 3, I32, [ctypes.c_char_p, I32, U32, U32, P, P, U32, ctypes.POINTER(U32),
                                         ctypes.POINTER(U32), ctypes.POINTER(GUID), ctypes.POINTER(P)],
                        wide(name) if name is not None else None, active, rate, client, None, None, 0,
                        ctypes.byref(handle), ctypes.byref(revised),
                        ctypes.byref(guid(GROUP_IIDS["IOPCItemMgt"])), ctypes.byref(out)))
        return code, handle.value, revised.value, out.value

    def group_name(items):
        state = query(items, GROUP_IIDS["IOPCGroupStateMgt2"])
        name = P()
        vcall(state, 3, I32, [P, P, ctypes.POINTER(P), P, P, P, P, P], None, None, ctypes.byref(name), None, None,
              None, None, None)
        vcall(state, 2, U32, [])
        return wstr(name.value)

    # Groups made, named and counted.
    code, handle, revised, items = add_group(None, 1000)
    r["first"] = [code, handle, revised, group_name(items)]
    code, handle, revised, items2 = add_group(None, 50)
    r["second"] = [code, handle, revised, group_name(items2)]
    code, handle, revised, taken = add_group("Group 1", 1000)
    r["taken"] = [code, taken]
    status = P()
    r["status_code"] = hr(vcall(server, 6, I32, [ctypes.POINTER(P)], ctypes.byref(status)))
    base = status.value
    r["status"] = [U32.from_address(base + 24).value, U32.from_address(base + 28).value,
                   U32.from_address(base + 32).value] + [ctypes.c_uint16.from_address(base + 36 + 2 * i).value
                                                         for i in range(3)] + [wstr(P.from_address(base + 48).value)]

    # The group name enumerator.
    enum = P()
    iid_enum = guid(GROUP_IIDS["IEnumString"])
    code = hr(vcall(server, 8, I32, [U32, ctypes.POINTER(GUID), ctypes.POINTER(P)], 1, ctypes.byref(iid_enum),
                    ctypes.byref(enum)))
    strings, fetched = (P * 3)(), U32()
    next_code = hr(vcall(enum.value, 3, I32, [U32, P, ctypes.POINTER(U32)], 3, strings, ctypes.byref(fetched)))
    r["enum"] = [code, next_code, [wstr(strings[i]) for i in range(fetched.value)]]
    vcall(enum.value, 2, U32, [])
    r["enum_public"] = hr(vcall(server, 8, I32, [U32, ctypes.POINTER(GUID), ctypes.POINTER(P)], 2,
                                ctypes.byref(iid_enum), ctypes.byref(enum)))

    # Items.
    def add_items(group, specs):
        ids = [ctypes.create_string_buffer(wide(i)) for i, _, _ in specs]
        defs = (ITEMDEF * len(specs))()
        for n, (_, client, vt) in enumerate(specs):
            defs[n].szItemID = ctypes.cast(ids[n], ctypes.c_char_p)
            defs[n].bActive, defs[n].hClient, defs[n].vtRequestedDataType = 1, client, vt
        results, errors = P(), P()
        code = hr(vcall(group, 3, I32, [U32, P, ctypes.POINTER(P), ctypes.POINTER(P)], len(specs), defs,
                        ctypes.byref(results), ctypes.byref(errors)))
        out = []
        for n in range(len(specs)):
            at = results.value + 24 * n
            out.append([U32.from_address(errors.value + 4 * n).value, U32.from_address(at).value,
                        ctypes.c_uint16.from_address(at + 4).value, U32.from_address(at + 8).value])
        return code, out

    r["add_items"] = add_items(items, [("Cameras.Camera 12.State", 1, 3), ("Cameras", 2, 3), ("Nope", 3, 3),
                                       ("Cameras.Camera 12.Name", 4, 3)])
    r["add_position"] = add_items(items, [("Cameras.Camera 12.Position", 5, 0)])

    # Async read before Advise, on the second group that never has a sink.
    async2 = query(items2, GROUP_IIDS["IOPCAsyncIO3"])
    handles = (U32 * 1)(1)
    cancel, errors = U32(), P()
    r["read_unadvised"] = hr(vcall(async2, 3, I32, [U32, P, U32, ctypes.POINTER(U32), ctypes.POINTER(P)], 1,
                                   handles, 9, ctypes.byref(cancel), ctypes.byref(errors)))

    # A cache read marks the items as reported, so only the Advise sends them.
    sync_io = query(items, "{730F5F0F-55B1-4C81-9E18-FF8A0904E1FA}")
    handles = (U32 * 2)(1, 2)
    states = P()
    code = hr(vcall(sync_io, 3, I32, [U32, U32, P, ctypes.POINTER(P), ctypes.POINTER(P)], 1, 2, handles,
                    ctypes.byref(states), ctypes.byref(errors)))
    r["sync_read"] = [code] + [[U32.from_address(states.value + 40 * i).value,
                                variant_value(VARIANT.from_address(states.value + 40 * i + 16)),
                                ctypes.c_uint16.from_address(states.value + 40 * i + 12).value,
                                U32.from_address(errors.value + 4 * i).value] for i in range(2)]
    vcall(sync_io, 2, U32, [])

    # Advise: one data change with the items.
    sink = data_sink()
    point = query(items, IIDS["IConnectionPoint"])
    cookie = U32()
    r["advise"] = [hr(vcall(point, 5, I32, [P, ctypes.POINTER(U32)], sink.pointer, ctypes.byref(cookie))),
                   cookie.value]
    calls = sink.wait(lambda c: len(c) >= 1)
    r["first_change"] = calls[:1]

    # A state change of camera 12 goes out at once.
    opc.OPCNewCommand((U32 * 2)(12, 0x00020011), (I32 * 2)(1, 0))
    calls = sink.wait(lambda c: len(c) >= 2, 1.0)
    r["state_change"] = calls[1:2]

    # Asynchronous read, cancel of an answered id, write.
    async_io = query(items, GROUP_IIDS["IOPCAsyncIO3"])
    handles = (U32 * 2)(1, 77)
    code = hr(vcall(async_io, 3, I32, [U32, P, U32, ctypes.POINTER(U32), ctypes.POINTER(P)], 2, handles, 4242,
                    ctypes.byref(cancel), ctypes.byref(errors)))
    r["async_read"] = [code, cancel.value != 0, [U32.from_address(errors.value + 4 * i).value for i in range(2)]]
    calls = sink.wait(lambda c: any(x[0] == "read" for x in c))
    r["read_complete"] = [x[1:5] for x in calls if x[0] == "read"]
    r["cancel_answered"] = hr(vcall(async_io, 6, I32, [U32], cancel.value))

    values = (VARIANT * 2)()
    for v, number in zip(values, (3, 1)):
        v.vt, v.value = 3, number
    handles = (U32 * 2)(2, 1)
    code = hr(vcall(async_io, 4, I32, [U32, P, P, U32, ctypes.POINTER(U32), ctypes.POINTER(P)], 2, handles, values,
                    555, ctypes.byref(cancel), ctypes.byref(errors)))
    r["async_write"] = [code, [U32.from_address(errors.value + 4 * i).value for i in range(2)]]
    calls = sink.wait(lambda c: any(x[0] == "write" for x in c))
    r["write_complete"] = [x[1:] for x in calls if x[0] == "write"]
    r["item_writes"] = list(writes)

    # Keep-alive.
    state = query(items, GROUP_IIDS["IOPCGroupStateMgt2"])
    revised = U32()
    r["keep_alive"] = [hr(vcall(state, 7, I32, [U32, ctypes.POINTER(U32)], 100, ctypes.byref(revised))),
                       revised.value]
    mark = len(sink.calls)
    calls = sink.wait(lambda c: sum(1 for x in c[mark:] if x[0] == "change" and x[3] == 0) >= 4)
    beats = [x[5] for x in calls[mark:] if x[0] == "change" and x[3] == 0]
    r["beats"] = [len(beats), [round(b - a, 3) for a, b in zip(beats, beats[1:])]]
    r["keep_alive_99"] = [hr(vcall(state, 7, I32, [U32, ctypes.POINTER(U32)], 99, ctypes.byref(revised))),
                          revised.value]

    # The server's shutdown point, then the removals.
    shutdown = shutdown_sink()
    server_point = query(server, IIDS["IConnectionPoint"])
    r["server_advise"] = [hr(vcall(server_point, 5, I32, [P, ctypes.POINTER(U32)], shutdown.pointer,
                                   ctypes.byref(cookie))), cookie.value]
    r["remove"] = [hr(vcall(server, 7, I32, [U32, I32], 1, 0)), hr(vcall(server, 7, I32, [U32, I32], 1, 0))]
    code, handle, revised_rate, items3 = add_group(None, 0)
    r["after_remove"] = [code, handle]

    opc.OPCStopServer()
    r["shutdown"] = shutdown.wait(lambda c: len(c) >= 1, 1.0)
    for pointer in (state, async_io, async2, point, server_point, items, items2, items3, security, server):
        vcall(pointer, 2, U32, [])
    r["last_release"] = vcall(unknown.value, 2, U32, [])
    r["sink_refs"] = [sink.refs, shutdown.refs]
    print(json.dumps(r))
    sys.stdout.flush()
    del kept


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "host":
        host()
        return 0
    r, lines = run_host(__file__, check)
    if r is None:
        return 1
    check(r["first"] == [0, 1, 1000, "Group 1"], "a nameless group: S_OK, handle 1, 'Group 1': %s" % r["first"])
    check(r["second"] == [0x0004000D, 2, 0, "Group 2"], "50 ms: revised 0, OPC_S_UNSUPPORTEDRATE: %s" % r["second"])
    check(r["taken"] == [0xC004000C, None], "a taken name: OPC_E_DUPLICATENAME and null: %s" % r["taken"])
    check(r["status_code"] == 0 and r["status"] == [1, 2, 0xFFFFFFFF, 6, 0, 1, "Quandrel HALCYRA OPC server"],
          "the server status: %s" % r["status"])
    check(r["enum"] == [0, 1, ["Group 1", "Group 2"]], "the name enumerator: both names, S_FALSE: %s" % r["enum"])
    check(r["enum_public"] == 0x80070057, "public groups: E_INVALIDARG")

    code, results = r["add_items"]
    check(code == 1 and [x[0] for x in results] == [0, 0xC0040008, 0xC0040007, 0xC0040004],
          "AddItems: S_FALSE and the per-item errors: %s" % r["add_items"])
    check(results[0][1:] == [1, 3, 1] and results[1][1:] == [0, 0, 0],
          "item 1: handle 1, VT_I4, readable; a failed item stays zero: %s" % results)
    check(r["add_position"][0] == 0 and r["add_position"][1][0][1] == 2, "the position item gets handle 2")

    check(r["sync_read"] == [0, [1, 1, 0xC0, 0], [5, 0, 0x20, 0]], "a cache read: %s" % r["sync_read"])
    check(r["read_unadvised"] == 0x80040200, "async Read without a sink: CONNECT_E_NOCONNECTION")
    check(r["advise"] == [0, 0x87654321], "Advise: the group's cookie")
    first = r["first_change"]
    check(len(first) == 1 and first[0][:3] == ["change", 0, 77] and [1, 1, 0] in first[0][4],
          "one data change, transaction 0, group 77, with the state item: %s" % first)
    change = r["state_change"]
    check(len(change) == 1 and change[0][:3] == ["change", 0, 77] and change[0][4] == [[1, 2, 0]],
          "a state change comes at once: %s" % change)

    check(r["async_read"] == [0, True, [0, 0]], "async Read: S_OK, a cancel id, zero errors: %s" % r["async_read"])
    check(r["read_complete"] == [[4242, 77, 2, [[1, 2, 0], [0, None, 0xC0040001]]]],
          "OnReadComplete with the client's transaction: %s" % r["read_complete"])
    check(r["cancel_answered"] == 0x80004005, "Cancel2 of an answered id: E_FAIL")
    check(r["async_write"] == [1, [0, 0xC0040006]], "async Write: S_FALSE, S_OK and BADRIGHTS: %s" % r["async_write"])
    check(r["write_complete"] == [[555, 77, 1, [5]]], "one OnWriteComplete with the first client handle: %s"
          % r["write_complete"])
    check(len(r["item_writes"]) == 1 and r["item_writes"][0][0] == 12 and r["item_writes"][0][2] == 3,
          "one ItemWrite call: %s" % r["item_writes"])

    check(r["keep_alive"] == [0, 100], "SetKeepAlive(100): S_OK, 100")
    count, gaps = r["beats"]
    check(count >= 4 and all(0.03 < g < 1.0 for g in gaps), "count-0 callbacks about every 100 ms: %s" % gaps)
    check(r["keep_alive_99"] == [0x0004000D, 0], "SetKeepAlive(99): 0 and OPC_S_UNSUPPORTEDRATE")

    check(r["server_advise"] == [0, 0x12345678], "the server's shutdown cookie")
    check(r["remove"] == [0, 0x80070057], "RemoveGroup: S_OK, then E_INVALIDARG")
    check(r["after_remove"] == [0, 3], "handles are not reused: %s" % r["after_remove"])
    check(r["shutdown"] == [""], "OPCStopServer: one shutdown request with an empty reason: %s" % r["shutdown"])
    check(r["last_release"] == 0, "the last Release frees the server")
    check(r["sink_refs"] == [0, 0], "every sink reference is given back: %s" % r["sink_refs"])
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
