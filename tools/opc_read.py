#!/usr/bin/env python3
"""Reads OPC items from the OPC server library libTaviOPC.so, hosted in this
process through ctypes as the server hosts it (the COM layer activates
in-process only; there is no DCOM). The library gets the sample setup of the
acceptance tests: cameras 12 ("Gate") to 16, monitor 3 ("Wall"), input 7
("Door") and output 2 ("Light").

    python3 tools/opc_read.py ITEM...   e.g. "Cameras.Camera 12.Name"

The client logs on as Sysadmin first (the host takes every logon as user 1). One line
per item: the item id, then its value and quality, or its error code.
The libraries are taken from $HALCYRA_BIN_DIR (default: build/bin).
"""

import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
os.environ.setdefault("HALCYRA_BIN_DIR", os.path.join(HERE, "..", "build", "bin"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
from test_opc_items import I32, P, U32, VARIANT, open_libraries, start_server, variant_value  # noqa: E402
from test_opc_server import CLSCTX_LOCAL_SERVER, CLSID, GUID, IIDS, guid, hr, vcall, wide  # noqa: E402

OPC_QUALITY_GOOD = 0xC0
SYSADMIN_ID = 1


def read(items):
    com, opc = open_libraries()
    com.CoCreateInstance.restype = I32

    def log_on(user, _name, _password):
        user.contents.Low, user.contents.High = SYSADMIN_ID, 0
        return True

    kept = start_server(opc, lambda *_: False, lambda *_: False, log_on)
    server = P()
    code = hr(com.CoCreateInstance(ctypes.byref(guid(CLSID)), None, CLSCTX_LOCAL_SERVER,
                                   ctypes.byref(guid(IIDS["IUnknown"])), ctypes.byref(server)))
    if code != 0:
        sys.exit("the OPC server object was not created (0x%08X)" % code)

    def query(name):
        out = P()
        vcall(server.value, 0, I32, [ctypes.POINTER(GUID), ctypes.POINTER(P)], ctypes.byref(guid(IIDS[name])),
              ctypes.byref(out))
        return out.value

    io, security = query("IOPCItemIO"), query("IOPCSecurityPrivate")
    vcall(security, 4, I32, [ctypes.c_char_p, ctypes.c_char_p], wide("Sysadmin"), wide(""))
    texts = [ctypes.create_string_buffer(wide(item)) for item in items]
    ids = (P * len(items))(*[ctypes.addressof(t) for t in texts])
    values, qualities, times, errors = P(), P(), P(), P()
    code = hr(vcall(io, 3, I32, [U32, P, P, P, P, P, P], len(items), ids, None, ctypes.byref(values),
                    ctypes.byref(qualities), ctypes.byref(times), ctypes.byref(errors)))
    if code & 0x80000000:
        sys.exit("the read failed (0x%08X)" % code)
    for i, item in enumerate(items):
        error = ctypes.c_uint32.from_address(errors.value + 4 * i).value
        if error:
            print("%s: error 0x%08X" % (item, error))
            continue
        quality = ctypes.c_uint16.from_address(qualities.value + 2 * i).value
        value = variant_value(VARIANT.from_address(values.value + 24 * i))
        print("%s = %r (quality %s)" % (item, value, "good" if quality == OPC_QUALITY_GOOD else "0x%02X" % quality))
    opc.OPCStopServer()
    del kept


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    read(sys.argv[1:])
