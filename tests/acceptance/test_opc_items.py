#!/usr/bin/env python3
"""Drives the item interfaces of the OPC server object in libTaviOPC.so from a
ctypes host: direct reads and writes by item id, browsing by position and by
page, item properties, locales and error texts.

Slots after IUnknown's three, in the published order:
IOPCCommon SetLocaleID, GetLocaleID, QueryAvailableLocaleIDs, GetErrorString,
SetClientName; IOPCItemProperties QueryAvailableProperties, GetItemProperties,
LookupItemIDs; IOPCBrowse GetProperties, Browse; IOPCBrowseServerAddressSpace
QueryOrganization, ChangeBrowsePosition, BrowseOPCItemIDs, GetItemID,
BrowseAccessPaths; IOPCItemIO Read, WriteVQT; IEnumString Next, Skip, Reset,
Clone. Records (x86-64, natural alignment): VARIANT 24 bytes (vt, three
reserved words, 16-byte value at 8); OPCITEMVQT = VARIANT, BOOL quality given,
WORD quality, WORD, BOOL time given, DWORD, FILETIME (48 bytes);
OPCBROWSEELEMENT = name, item id, flags, reserved, OPCITEMPROPERTIES (error,
count, pointer, reserved: 24 bytes), 48 bytes in all.
"""
import ctypes
import json
import os
import sys

from test_opc_server import (BIN, CLSID, IIDS, GUID, Callbacks, Camera, Setup, UserId, ITEM_WRITE, ACTION_TEXT,
                             CHECK_USER, CLSCTX_LOCAL_SERVER, guid, run_host, vcall, wide, hr)

FAILURES = []
P = ctypes.c_void_p
U32 = ctypes.c_uint32
I32 = ctypes.c_int32


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


class Monitor(ctypes.Structure):
    _fields_ = [("Number", U32), ("Name", ctypes.c_char_p), ("Interface", ctypes.c_uint64), ("State", I32),
                ("Camera", I32), ("Cycle", I32), ("Connected", ctypes.c_uint8)]


class Contact(ctypes.Structure):
    _fields_ = [("Number", U32), ("Name", ctypes.c_char_p), ("Interface", ctypes.c_uint64), ("State", I32),
                ("Connected", ctypes.c_uint8)]


class VARIANT(ctypes.Structure):
    _fields_ = [("vt", ctypes.c_uint16), ("r1", ctypes.c_uint16), ("r2", ctypes.c_uint16), ("r3", ctypes.c_uint16),
                ("value", ctypes.c_uint64), ("value2", ctypes.c_uint64)]


class ITEMVQT(ctypes.Structure):
    _fields_ = [("vDataValue", VARIANT), ("bQualitySpecified", I32), ("wQuality", ctypes.c_uint16),
                ("wReserved", ctypes.c_uint16), ("bTimeStampSpecified", I32), ("dwReserved", U32),
                ("ftTimeStamp", ctypes.c_uint64)]


assert ctypes.sizeof(VARIANT) == 24 and ctypes.sizeof(ITEMVQT) == 48

CAMERA_INTERFACE = 0x1001


def wstr(address):
    """A terminated UTF-16 text in memory, or None for a null pointer."""
    if not address:
        return None
    data = bytearray()
    while True:
        pair = ctypes.string_at(address + len(data), 2)
        if pair == b"\0\0":
            return data.decode("utf-16-le")
        data += pair


def variant_value(v):
    """VT_I4, VT_I2, VT_R8, VT_BSTR and BSTR arrays as Python values."""
    if v.vt == 3:
        return ctypes.c_int32(v.value & 0xFFFFFFFF).value
    if v.vt == 2:
        return ctypes.c_int16(v.value & 0xFFFF).value
    if v.vt == 5:
        return ctypes.c_double.from_buffer_copy(ctypes.c_uint64(v.value)).value
    if v.vt == 8:
        return wstr(v.value)
    if v.vt == 0x2008:
        count = ctypes.c_uint32.from_address(v.value + 24).value
        data = ctypes.c_void_p.from_address(v.value + 16).value
        return [wstr(ctypes.c_void_p.from_address(data + 8 * i).value) for i in range(count)]
    return None


def open_libraries():
    com = ctypes.CDLL(os.path.join(BIN, "libhalcyra_com.so"))
    opc = ctypes.CDLL(os.path.join(BIN, "libTaviOPC.so"))
    com.CoCreateInstance.argtypes = [ctypes.POINTER(GUID), P, U32, ctypes.POINTER(GUID), ctypes.POINTER(P)]
    com.SysAllocString.restype = P
    com.SysAllocString.argtypes = [ctypes.c_char_p]
    return com, opc


def start_server(opc, item_write, action_text, check_user):
    """Starts the OPC server with cameras 12 to 16, monitor 3, input 7 and
    output 2; what the library keeps pointers to is returned to be kept."""
    callbacks = Callbacks(ITEM_WRITE(item_write), ACTION_TEXT(action_text), CHECK_USER(check_user))
    opc.OPCStartServer(ctypes.byref(callbacks))
    cams = (Camera * 5)(Camera(12, b"Gate", CAMERA_INTERFACE, 0x1002, 0x1003, 0, 1, 2, -2, 0, 1, 1, 0),
                        *[Camera(n, b"Cam", 0x2000 + n, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0) for n in range(13, 17)])
    mons = (Monitor * 1)(Monitor(3, b"Wall", 0x3001, 0, 0, 0, 0))
    ins = (Contact * 1)(Contact(7, b"Door", 0x4001, 0, 1))
    outs = (Contact * 1)(Contact(2, b"Light", 0x5001, 0, 1))
    setup = Setup(5, ctypes.cast(cams, P), 1, ctypes.cast(mons, P), 1, ctypes.cast(ins, P), 1,
                  ctypes.cast(outs, P), 1, 0, 0, 0)
    opc.OPCNewSetupData(ctypes.byref(setup))
    return callbacks, cams, mons, ins, outs, setup


def host():
    com, opc = open_libraries()
    r = {}
    writes, texts = [], []
    accept = [True]

    def item_write(user, key, value):
        k = ctypes.cast(key, ctypes.POINTER(U32))
        v = ctypes.cast(value, ctypes.POINTER(I32))
        writes.append([user.contents.Low, user.contents.High, k[0], k[1], v[0], v[1]])
        return accept[0]

    def action_text(user, text):
        texts.append([user.contents.Low, text.decode()])
        return True

    def check_user(user, name, password):
        user.contents.Low, user.contents.High = 0x55, 0x7
        return True

    kept = start_server(opc, item_write, action_text, check_user)

    server = P()
    r["create"] = hr(com.CoCreateInstance(ctypes.byref(guid(CLSID)), None, CLSCTX_LOCAL_SERVER,
                                          ctypes.byref(guid(IIDS["IUnknown"])), ctypes.byref(server)))

    def query(name):
        out = P()
        vcall(server.value, 0, I32, [ctypes.POINTER(GUID), ctypes.POINTER(P)], ctypes.byref(guid(IIDS[name])),
              ctypes.byref(out))
        return out.value

    io, browse, space, props, common, security = (query(n) for n in (
        "IOPCItemIO", "IOPCBrowse", "IOPCBrowseServerAddressSpace", "IOPCItemProperties", "IOPCCommon",
        "IOPCSecurityPrivate"))

    def ids_array(ids):
        texts_ = [ctypes.create_string_buffer(wide(i)) for i in ids]
        array = (P * len(ids))(*[ctypes.addressof(t) for t in texts_])
        return array, texts_

    def read(ids):
        array, keep = ids_array(ids)
        values, qualities, times, errors = P(), P(), P(), P()
        code = hr(vcall(io, 3, I32, [U32, P, P, P, P, P, P], len(ids), array, None, ctypes.byref(values),
                        ctypes.byref(qualities), ctypes.byref(times), ctypes.byref(errors)))
        if code & 0x80000000:
            return [code, values.value, errors.value]
        out = []
        for i in range(len(ids)):
            v = VARIANT.from_address(values.value + 24 * i)
            out.append([v.vt, variant_value(v), ctypes.c_uint16.from_address(qualities.value + 2 * i).value,
                        ctypes.c_uint64.from_address(times.value + 8 * i).value,
                        ctypes.c_uint32.from_address(errors.value + 4 * i).value])
        return [code, out]

    def write(ids, values, quality=False):
        array, keep = ids_array(ids)
        vqts = (ITEMVQT * len(ids))()
        for i, value in enumerate(values):
            if isinstance(value, str):
                vqts[i].vDataValue.vt, vqts[i].vDataValue.value = 8, com.SysAllocString(wide(value))
            elif value is not None:
                vqts[i].vDataValue.vt, vqts[i].vDataValue.value = 3, value & 0xFFFFFFFF
        vqts[-1].bQualitySpecified = 1 if quality else 0
        errors = P()
        code = hr(vcall(io, 4, I32, [U32, P, P, P], len(ids), array, vqts, ctypes.byref(errors)))
        if not errors.value:
            return [code, None]
        return [code, [ctypes.c_uint32.from_address(errors.value + 4 * i).value for i in range(len(ids))]]

    # Reads.
    state = "Cameras.Camera 12.State"
    r["read_before_logon"] = read([state])
    vcall(security, 4, I32, [ctypes.c_char_p, ctypes.c_char_p], wide("Sysadmin"), wide("pw"))
    r["read"] = read([state, "Cameras.Camera 12.Name", "Cameras.Camera 12.Position", "Monitors.Monitor 3.State",
                      "Halcyra command", "Cameras", "Nope"])
    opc.OPCNewCommand((U32 * 2)(12, 0x00020011), (I32 * 2)(1, 0))
    r["after_sync"] = read([state])[1][0]
    opc.OPCNewCommand((U32 * 2)(0, 0x00010020), (I32 * 2)(CAMERA_INTERFACE, 0))
    r["after_disconnect"] = read([state])[1][0]
    r["version"] = read(["Halcyra version"])[1][0]

    # Writes, with their trace lines.
    opc.OPCSetVerbosityLevel(2)
    r["write_monitor"] = write(["Monitors.Monitor 3.Camera"], ["12"])
    r["write_command"] = write(["Halcyra command"], ["CrossSwitch(12,3,0)"])
    r["write_bad"] = write(["Cameras.Camera 12.Position", "Cameras.Camera 12.Name", "Cameras.Camera 12.Tour"],
                           ["abc", 5, None])
    accept[0] = False
    r["write_refused"] = write(["Cameras.Camera 12.Tour"], [4])
    accept[0] = True
    before = len(writes)
    r["write_quality"] = write(["Cameras.Camera 12.Tour", "Inputs.Input 7.State"], [1, 1], quality=True)
    r["sent_with_quality"] = len(writes) - before
    opc.OPCSetVerbosityLevel(0)
    r["writes"] = writes
    r["texts"] = texts

    # Browsing by position.
    def listing(kind, pattern=None, count=200):
        enum = P()
        code = hr(vcall(space, 5, I32, [U32, ctypes.c_char_p, ctypes.c_uint16, U32, ctypes.POINTER(P)], kind,
                        wide(pattern) if pattern is not None else None, 0, 0, ctypes.byref(enum)))
        strings = (P * count)()
        fetched = U32()
        vcall(enum.value, 3, I32, [U32, P, ctypes.POINTER(U32)], count, strings, ctypes.byref(fetched))
        vcall(enum.value, 2, U32, [])
        return [code, [wstr(strings[i]) for i in range(fetched.value)]]

    change = lambda direction, text: hr(vcall(space, 4, I32, [U32, ctypes.c_char_p], direction,
                                              wide(text) if text is not None else None))
    r["flat"] = listing(3)[1][:16]
    r["flat_state"] = listing(3, "*.State")[1]
    r["up_at_root"] = change(1, None)
    r["down_lower"] = change(2, "cameras")
    r["down"] = change(2, "Cameras.Camera 12")
    item_id = P()
    r["get_item_id"] = [hr(vcall(space, 6, I32, [ctypes.c_char_p, ctypes.POINTER(P)], wide("State"),
                                 ctypes.byref(item_id))), wstr(item_id.value)]
    r["leaf_here"] = listing(2)[1]

    # Browsing by page.
    def page(item, point, maximum):
        cp = P(com.SysAllocString(wide(point)) if point else None)
        more, count, elements = I32(), U32(7777), P()
        code = hr(vcall(browse, 4, I32, [ctypes.c_char_p, ctypes.POINTER(P), U32, U32, P, P, I32, I32, U32, P,
                                         ctypes.POINTER(I32), ctypes.POINTER(U32), ctypes.POINTER(P)],
                        wide(item), ctypes.byref(cp), maximum, 1, None, None, 1, 0, 0, None, ctypes.byref(more),
                        ctypes.byref(count), ctypes.byref(elements)))
        names, flags = [], []
        for i in range(count.value if code < 0x80000000 else 0):
            base = elements.value + 48 * i
            names.append(wstr(P.from_address(base).value))
            flags.append(U32.from_address(base + 16).value)
        return {"code": code, "names": names, "flags": flags, "more": more.value, "count": count.value,
                "next": wstr(cp.value)}

    r["root_page"] = page("", None, 0)
    pages = [page("Cameras", None, 2)]
    while pages[-1]["next"] and len(pages) < 5:
        pages.append(page("Cameras", pages[-1]["next"], 2))
    r["pages"] = pages
    r["bad_point"] = page("Cameras", "Cameras.Camera 99", 2)

    # Properties.
    count, ids, descriptions, types = U32(), P(), P(), P()
    code = hr(vcall(props, 3, I32, [ctypes.c_char_p, ctypes.POINTER(U32), ctypes.POINTER(P), ctypes.POINTER(P),
                                    ctypes.POINTER(P)], wide("Inputs.Input 7.State"), ctypes.byref(count),
                    ctypes.byref(ids), ctypes.byref(descriptions), ctypes.byref(types)))
    r["available"] = [code, [U32.from_address(ids.value + 4 * i).value for i in range(count.value)],
                      [ctypes.c_uint16.from_address(types.value + 2 * i).value for i in range(count.value)],
                      wstr(P.from_address(descriptions.value).value)]
    asked = (U32 * 4)(106, 107, 8, 9999)
    data, errors = P(), P()
    code = hr(vcall(props, 4, I32, [ctypes.c_char_p, U32, P, ctypes.POINTER(P), ctypes.POINTER(P)], wide(state), 4,
                    asked, ctypes.byref(data), ctypes.byref(errors)))
    r["properties"] = [code, [variant_value(VARIANT.from_address(data.value + 24 * i)) for i in range(4)],
                       [U32.from_address(errors.value + 4 * i).value for i in range(4)]]

    # Locales and error texts.
    lcids, count = P(), U32()
    vcall(common, 5, I32, [ctypes.POINTER(U32), ctypes.POINTER(P)], ctypes.byref(count), ctypes.byref(lcids))
    r["locales"] = [U32.from_address(lcids.value + 4 * i).value for i in range(count.value)]
    r["set_locale"] = hr(vcall(common, 3, I32, [U32], 0x12345))
    lcid = U32()
    vcall(common, 4, I32, [ctypes.POINTER(U32)], ctypes.byref(lcid))
    r["locale"] = lcid.value
    text = P(1)
    r["error_string"] = [hr(vcall(common, 6, I32, [U32, ctypes.POINTER(P)], 0xC0040007, ctypes.byref(text))),
                         text.value]
    r["generic_string"] = [hr(vcall(common, 6, I32, [U32, ctypes.POINTER(P)], 0x80070057, ctypes.byref(text))),
                           wstr(text.value)]

    for pointer in (io, browse, space, props, common, security):
        vcall(pointer, 2, U32, [])
    r["last_release"] = vcall(server.value, 2, U32, [])
    opc.OPCStopServer()
    print(json.dumps(r))
    sys.stdout.flush()


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "host":
        host()
        return 0
    r, lines = run_host(__file__, check)
    if r is None:
        return 1
    check(r["create"] == 0, "the server object is made")
    check(r["read_before_logon"][0] == 0x80070005 and r["read_before_logon"][1:] == [None, None],
          "Read before logon: E_ACCESSDENIED and null outputs")
    code, items = r["read"]
    check(code == 1, "Read of seven ids: S_FALSE")
    check([i[:3] for i in items[:4]] == [[3, 1, 0xC0], [8, "Gate", 0xC0], [3, 0, 0x20], [3, 0, 0x08]],
          "values and qualities: %s" % [i[:3] for i in items[:4]])
    check([i[4] for i in items] == [0, 0, 0, 0, 0xC0040006, 0xC0040008, 0xC0040007],
          "per-item errors: %s" % [hex(i[4]) for i in items])
    check(len({i[3] for i in items[:4]}) == 1 and items[0][3] > 0, "one time stamp for the call")
    check([i[3] for i in items[4:]] == [0, 0, 0] and [i[0] for i in items[4:]] == [0, 0, 0],
          "failed items keep an empty value and a zero time")
    check(r["after_sync"][:3] == [3, 2, 0xC0], "a sync failure makes the state 2: %s" % r["after_sync"])
    check(r["after_disconnect"][:3] == [3, 0, 0x08], "a disconnected interface: 0 with 0x08: %s" % r["after_disconnect"])
    check(r["version"][:2] == [8, "6.0.1.5"], "the version item")

    check(r["write_monitor"] == [0, [0]], "writing \"12\" to a monitor's camera: S_OK")
    check(r["writes"][0] == [0x55, 0x7, 3, 0x00040011, 12, 0], "ItemWrite: sender, key, value: %s" % r["writes"][:1])
    check(r["write_command"] == [0, [0]] and r["texts"] == [[0x55, "CrossSwitch(12,3,0)"]],
          "the command item hands its text to ActionText")
    check(r["write_bad"] == [1, [0xC0040004, 0xC0040006, 0]],
          "bad type, read-only, empty value: %s" % r["write_bad"])
    check(r["write_refused"] == [1, [0xC0040406]], "a refusing callback: OPC_E_NOTSUPPORTED")
    check(r["write_quality"] == [0xC0040406, None] and r["sent_with_quality"] == 0,
          "a quality flag fails the whole call and sends nothing")
    check("SendCommand: SetMonCam(3, 12)" in lines and "SendCommand: CrossSwitch(12,3,0)" in lines,
          "the writes are traced under CMD")
    check("TTaviOPCServer::WriteVQT() DOES NOT SUPPORT QT VALUES" in lines, "the quality warning is traced")
    check(len(r["writes"]) == 2, "only the two accepted-or-refused writes reached ItemWrite: %s" % r["writes"])

    head = ["Halcyra version", "Halcyra command", "Halcyra config", "Halcyra config.Last setup", "Cameras",
            "Cameras.Camera 12"] + ["Cameras.Camera 12." + n for n in
                                    ("Name", "State", "Contrast", "Sync", "VideoSensor", "Position", "Tour")] + [
               "Cameras.Camera 13", "Cameras.Camera 13.Name", "Cameras.Camera 13.State"]
    check(r["flat"] == head, "flat listing in pre-order: %s" % r["flat"][:8])
    check(r["flat_state"][:2] == ["Cameras.Camera 12.State", "Cameras.Camera 13.State"] and len(r["flat_state"]) == 8
          and all(s.endswith(".State") for s in r["flat_state"]), "*.State keeps the state items: %s" % r["flat_state"])
    check(r["up_at_root"] == 0x80004005 and r["down_lower"] == 0x80004005, "up at the root and down 'cameras': E_FAIL")
    check(r["down"] == 0 and r["get_item_id"] == [0, "Cameras.Camera 12.State"], "GetItemID below the position")
    check(r["leaf_here"][:2] == ["Name", "State"] and len(r["leaf_here"]) == 7, "the leaves of camera 12")

    root = r["root_page"]
    check(root["code"] == 0 and root["flags"] == [2, 2, 1, 1, 1, 1, 1] and root["more"] == 0 and root["next"] is None,
          "the root page: %s" % root)
    pages = r["pages"]
    check([p["count"] for p in pages] == [2, 2, 1] and [p["more"] for p in pages] == [1, 1, 0],
          "pages of two: %s" % [(p["count"], p["more"], p["next"]) for p in pages])
    check(pages[0]["next"] == "Cameras.Camera 14" and pages[2]["names"] == ["Camera 16"], "continuation points")
    check(r["bad_point"]["code"] == 0xC0040403 and r["bad_point"]["count"] == 7777,
          "an unknown continuation point: 0xC0040403, count untouched")

    check(r["available"][:3] == [0, [1, 2, 3, 4, 5, 6, 7, 8, 101, 106, 107, 10000],
                                 [2, 3, 2, 7, 3, 5, 3, 0x2008, 8, 8, 8, 3]] and
          r["available"][3] == "Item Canonical Data Type", "properties of an input's state: %s" % r["available"])
    check(r["properties"] == [1, ["ALARM", "OK", ["NORMAL", "CONTRAST FAILURE", "SYNC FAILURE", "ALARM"], None],
                              [0, 0, 0, 0xC0040203]], "property values: %s" % r["properties"])

    locales = r["locales"]
    check(locales == sorted(set(locales)) and locales.index(0x400) < locales.index(0x800) and len(locales) > 2,
          "locales ascending: %s" % [hex(x) for x in locales])
    check(r["set_locale"] == 0x80070057 and r["locale"] == 0x800, "an unknown locale is refused")
    check(r["error_string"] == [0x80004005, None], "no text for an OPC code: E_FAIL and null")
    check(r["generic_string"][0] == 0 and r["generic_string"][1], "a generic code has a text")
    check(r["last_release"] == 0, "the last Release frees the object")
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
