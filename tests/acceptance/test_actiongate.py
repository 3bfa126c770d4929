#!/usr/bin/env python3
"""The action gate as the text action server binds it: libTRAVO.so through
ctypes opens libHalcyraActionGateTravo.so from its own folder at load, creates
and starts the gate at TRAVO_Initialize and hands it every action with origin
0. The gate's own interface is driven through its vtable.

Gate exports: void HalcyraActionGateTravo_Initialize(void (*)(BSTR)),
void HalcyraActionGateTravo_Deinitialize(), void HalcyraActionGateTravo_Create(IHalcyraActionGateTravo**).
IHalcyraActionGateTravo {3E6B0F29-A4D7-4C18-8B53-D2907EAF4C61}: QueryInterface,
AddRef, Release, Start, Stop, Send(BSTR). Debug lines go to standard error.
"""

import ctypes
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from com_ctypes import GUID, guid, vcall  # noqa: E402
from halcyra_client import check, failures  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
PORT = 17777
CALLBACK = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_int32)


IID_GATE = "{3E6B0F29-A4D7-4C18-8B53-D2907EAF4C61}"
IID_UNKNOWN = "{00000000-0000-0000-C000-000000000046}"
IID_MARSHAL = "{00000003-0000-0000-C000-000000000046}"


def travo_host(library):
    """Loads TRAVO (which binds the gate), initialises it and distributes actions.
    TRAVO's unload comes with the process's exit, as in the server."""
    travo = ctypes.CDLL(library)
    travo.TRAVO_Initialize.restype = ctypes.c_bool
    travo.TRAVO_Initialize.argtypes = [ctypes.c_void_p, CALLBACK]
    travo.TRAVO_DistributeAction.restype = ctypes.c_bool
    travo.TRAVO_DistributeAction.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    travo.TRAVO_Destroy.restype = ctypes.c_bool
    received = []
    callback = CALLBACK(lambda user, text, length: received.append(ctypes.string_at(text, length)) or True)
    r = {"initialize": travo.TRAVO_Initialize(None, callback)}
    r["distribute"] = [travo.TRAVO_DistributeAction(b"OpenContact(5)", 14, origin) for origin in (0, 1, 256)]
    r["empty"] = travo.TRAVO_DistributeAction(b"", 0, 0)
    r["destroy"] = travo.TRAVO_Destroy()
    r["after_destroy"] = travo.TRAVO_DistributeAction(b"CloseContact(5)", 15, 0)
    sys.stderr.flush()
    print(json.dumps(r), flush=True)


def gate_host(library):
    """The gate's exports and interface without TRAVO."""
    gate = ctypes.CDLL(library)
    gate.HalcyraActionGateTravo_Create.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    r = {}
    gate.HalcyraActionGateTravo_Create(None)  # only the singleton holds it
    first = ctypes.c_void_p()
    gate.HalcyraActionGateTravo_Create(ctypes.byref(first))
    p = first.value
    qi_args = [ctypes.POINTER(GUID), ctypes.POINTER(ctypes.c_void_p)]
    out = ctypes.c_void_p(1)
    r["qi_null"] = vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_GATE)), None)
    r["qi_marshal"] = [vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_MARSHAL)), ctypes.byref(out)),
                       out.value]
    r["qi_gate"] = [vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_GATE)), ctypes.byref(out)),
                    out.value == p]
    r["qi_unknown"] = vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_UNKNOWN)), ctypes.byref(out))
    r["release_two"] = [vcall(p, 2, ctypes.c_uint32, []), vcall(p, 2, ctypes.c_uint32, [])]
    vcall(p, 5, ctypes.c_int32, [ctypes.c_wchar_p], None)
    send = ctypes.create_string_buffer("Nobody listens".encode("utf-16-le") + b"\0\0")
    vcall(p, 5, ctypes.c_int32, [ctypes.c_void_p], ctypes.cast(send, ctypes.c_void_p))
    sys.stderr.flush()
    gate.HalcyraActionGateTravo_Create(None)  # replaces the singleton: the first object keeps our reference
    r["last_release"] = vcall(p, 2, ctypes.c_uint32, [])
    print(json.dumps(r))


def run_host(kind, library, env):
    run = subprocess.run([sys.executable, os.path.abspath(__file__), kind, library], capture_output=True,
                         env=env, timeout=120)
    lines = run.stderr.decode("utf-8", "replace")
    check(run.returncode == 0, "%s host ends normally (%d)%s" % (kind, run.returncode,
                                                                  ": " + lines[-800:] if run.returncode else ""))
    try:
        return json.loads(run.stdout.decode().strip().splitlines()[-1]), lines
    except (ValueError, IndexError):
        check(False, "%s host results: %r" % (kind, run.stdout[-400:]))
        return None, lines


def make_env(tmp, port=None):
    registry = os.path.join(tmp, "registry")
    os.makedirs(registry, exist_ok=True)
    if port is not None:
        with open(os.path.join(registry, "HKCU.reg"), "w", encoding="utf-8") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Quandrel\\Halcyra\\PlxMigration]\n"
                    "\"Port\"=dword:%08x\n" % port)
    return dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_SYSLOG_SOCKET=os.path.join(tmp, "log"),
                HALCYRA_RUN_DIR=os.path.join(tmp, "run"))


def syslog_texts(sock):
    texts = []
    sock.setblocking(False)
    while True:
        try:
            texts.append(sock.recv(65536).decode("utf-8", "replace"))
        except BlockingIOError:
            return texts


def test_travo_binds_the_gate(tmp):
    env = make_env(tmp, PORT)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(env["HALCYRA_SYSLOG_SOCKET"])
    r, lines = run_host("travo", os.path.join(BIN, "libTRAVO.so"), env)
    entries = syslog_texts(log)
    log.close()
    if r is None:
        return
    check(r["initialize"] and all(r["distribute"]) and r["empty"] and r["destroy"] and r["after_destroy"],
          "every export returns true: %s" % r)
    check("HalcyraActionGateTravo: Initialization" in lines, "the gate is initialised at TRAVO's load")
    check("HalcyraActionGateTravo: Create ActionGate Travo" in lines, "TRAVO_Initialize creates the gate")
    check("StartServerFramework, Port %d" % PORT in lines, "the gate starts on the registry's port")
    moved = [e for e in entries if "The port was modified!" in e]
    check(len(moved) == 1 and "HalcyraActionGateTravo" in moved[0] and "Default port: 7777" in moved[0]
          and "Current listening port: %d" % PORT in moved[0], "one event log entry names both ports: %s" % entries)
    check(lines.count("Send OpenContact(5)") == 2, "origins 0 and 256 reach the gate, origin 1 does not")
    check("Send CloseContact(5)" in lines, "after TRAVO_Destroy the started gate still gets origin 0")
    check(lines.count("Send ") == 3, "an empty action is not sent")
    order = [lines.find(t) for t in ("HalcyraActionGateTravo: Deinitialization", "Destructor")]
    check(all(a >= 0 for a in order) and order == sorted(order), "unload deinitializes, then the gate goes")


def test_default_port_writes_no_entry(tmp):
    env = make_env(tmp)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(env["HALCYRA_SYSLOG_SOCKET"])
    r, lines = run_host("travo", os.path.join(BIN, "libTRAVO.so"), env)
    entries = syslog_texts(log)
    log.close()
    check(r is not None and "StartServerFramework, Port 7777" in lines, "without a Port value the gate takes 7777")
    check(not any("The port was modified!" in e for e in entries), "and writes no event log entry")


def test_travo_without_gate(tmp):
    alone = os.path.join(tmp, "alone")
    os.makedirs(alone)
    shutil.copy(os.path.join(BIN, "libTRAVO.so"), alone)
    r, lines = run_host("travo", os.path.join(alone, "libTRAVO.so"), make_env(tmp, PORT))
    if r is None:
        return
    check(r["initialize"] and all(r["distribute"]) and r["after_destroy"], "without the gate every export is true")
    check("HalcyraActionGateTravo" not in lines, "and no gate line is written")


def test_gate_interface(tmp):
    r, lines = run_host("gate", os.path.join(BIN, "libHalcyraActionGateTravo.so"), make_env(tmp))
    if r is None:
        return
    check(r["qi_null"] == 0x80004003, "QueryInterface with a null out pointer gives E_POINTER")
    check(r["qi_marshal"] == [0x80004002, None], "IMarshal: E_NOINTERFACE and null")
    check(r["qi_gate"] == [0, True] and r["qi_unknown"] == 0, "the gate's and IUnknown's identifiers give S_OK")
    check(r["release_two"] == [3, 2], "counts: singleton, caller, two queries")
    check(r["last_release"] == 0, "a replaced singleton goes with the caller's last release")
    check(lines.count("HalcyraActionGateTravo: Create ActionGate Travo") == 3, "every create is written")
    check(lines.count("Constructor") == 3 and lines.count("Destructor") >= 2, "objects made and destroyed")
    check("Send Nobody listens" in lines, "Send without sessions returns normally")


def main():
    if len(sys.argv) == 3:
        {"travo": travo_host, "gate": gate_host}[sys.argv[1]](sys.argv[2])
        return 0
    for test in (test_travo_binds_the_gate, test_default_port_writes_no_entry, test_travo_without_gate,
                 test_gate_interface):
        with tempfile.TemporaryDirectory() as tmp:
            test(tmp)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
