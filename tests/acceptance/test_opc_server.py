#!/usr/bin/env python3
"""Plays the host of libTaviOPC.so through ctypes, calling the COM vtables
directly, and checks the registration that TaviServer INSTALL and DEINSTALL
leave in HKEY_CLASSES_ROOT.

Exports (C linkage): OPCSetVerbosityLevel(uint32), OPCPrepareConsoleMode(),
OPCStartServer(callbacks*), OPCStopServer(), OPCNewSetupData(setup*),
OPCNewCommand(uint32 key[2], int32 value[2]), OPCRegisterServer(char*),
OPCUnregisterServer(char*). Callbacks: ItemWrite(user*, key*, value*) -> bool,
ActionText(user*, char*) -> bool, CheckUser(user*, name, password) -> bool.
The setup record: four (uint32 count, pointer) pairs for cameras, monitors,
inputs, outputs, then int32 Active, GeneralReadAccess, GeneralWriteAccess,
DcomAnonymousAccess. A camera record: uint32 number, char* name, three uint64
interface ids, int32 sync, contrast, sensor, position, tour, three bytes.
COM methods take the interface pointer first; IUnknown is slots 0-2,
IOPCSecurityPrivate adds IsAvailablePriv(BOOL*), Logon(wchar*, wchar*), Logoff().
"""
import ctypes
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from com_ctypes import GUID, guid, vcall  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", "")
FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


CLSID = "{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}"
APPID = "{5A3D91C2-7E48-4B06-9F21-C84D2E6B7A13}"
# The ten interfaces of the server object (published identifiers).
IIDS = {
    "IUnknown": "{00000000-0000-0000-C000-000000000046}",
    "IOPCServer": "{39C13A4D-011E-11D0-9675-0020AFD8ADB3}",
    "IOPCCommon": "{F31DFDE2-07B6-11D2-B2D8-0060083BA1FB}",
    "IConnectionPointContainer": "{B196B284-BAB4-101A-B69C-00AA00341D07}",
    "IConnectionPoint": "{B196B286-BAB4-101A-B69C-00AA00341D07}",
    "IOPCItemProperties": "{39C13A72-011E-11D0-9675-0020AFD8ADB3}",
    "IOPCBrowse": "{39227004-A18F-4B57-8B0A-5235670F4468}",
    "IOPCBrowseServerAddressSpace": "{39C13A4F-011E-11D0-9675-0020AFD8ADB3}",
    "IOPCItemIO": "{85C0B427-2893-4CBC-BD78-E5FC5146F08F}",
    "IOPCSecurityPrivate": "{7AA83A02-6C77-11D3-84F9-00008630A38B}",
}
IID_PUBLIC_GROUPS = "{39C13A4E-011E-11D0-9675-0020AFD8ADB3}"
CLSCTX_LOCAL_SERVER = 4


class UserId(ctypes.Structure):
    _fields_ = [("Low", ctypes.c_uint32), ("High", ctypes.c_uint32)]


ITEM_WRITE = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.POINTER(UserId), ctypes.c_void_p, ctypes.c_void_p)
ACTION_TEXT = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.POINTER(UserId), ctypes.c_char_p)
CHECK_USER = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.POINTER(UserId), ctypes.c_char_p, ctypes.c_char_p)


class Callbacks(ctypes.Structure):
    _fields_ = [("ItemWrite", ITEM_WRITE), ("ActionText", ACTION_TEXT), ("CheckUser", CHECK_USER)]


class Camera(ctypes.Structure):
    _fields_ = [("Number", ctypes.c_uint32), ("Name", ctypes.c_char_p), ("Interface", ctypes.c_uint64),
                ("PtzInterface", ctypes.c_uint64), ("SensorInterface", ctypes.c_uint64), ("Sync", ctypes.c_int32),
                ("Contrast", ctypes.c_int32), ("VideoSensor", ctypes.c_int32), ("Position", ctypes.c_int32),
                ("Tour", ctypes.c_int32), ("Connected", ctypes.c_uint8), ("PtzConnected", ctypes.c_uint8),
                ("SensorConnected", ctypes.c_uint8)]


class Setup(ctypes.Structure):
    _fields_ = [("CameraCount", ctypes.c_uint32), ("Cameras", ctypes.c_void_p),
                ("MonitorCount", ctypes.c_uint32), ("Monitors", ctypes.c_void_p),
                ("InputCount", ctypes.c_uint32), ("Inputs", ctypes.c_void_p),
                ("OutputCount", ctypes.c_uint32), ("Outputs", ctypes.c_void_p),
                ("Active", ctypes.c_int32), ("GeneralReadAccess", ctypes.c_int32),
                ("GeneralWriteAccess", ctypes.c_int32), ("DcomAnonymousAccess", ctypes.c_int32)]


def wide(text):
    """A terminated UTF-16 text (COM's text; wchar_t is 32-bit here)."""
    return (text + "\0").encode("utf-16-le")


def hr(value):
    return value & 0xFFFFFFFF


def host():
    """The host side: runs in its own process; results as JSON on stdout, the
    library's trace lines on standard error."""
    com = ctypes.CDLL(os.path.join(BIN, "libhalcyra_com.so"))
    opc = ctypes.CDLL(os.path.join(BIN, "libTaviOPC.so"))
    com.CoCreateInstance.restype = ctypes.c_int32
    com.CoCreateInstance.argtypes = [ctypes.POINTER(GUID), ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(GUID),
                                     ctypes.POINTER(ctypes.c_void_p)]
    results = {}
    checked = []

    def check_user(user, name, password):
        checked.append([name.decode(), password.decode()])
        if password == b"pw":
            user.contents.Low, user.contents.High = 0x55, 0
            return True
        return False

    callbacks = Callbacks(ITEM_WRITE(lambda *a: False), ACTION_TEXT(lambda *a: False), CHECK_USER(check_user))

    def create(iid="IUnknown"):
        out = ctypes.c_void_p()
        code = com.CoCreateInstance(ctypes.byref(guid(CLSID)), None, CLSCTX_LOCAL_SERVER,
                                    ctypes.byref(guid(IIDS.get(iid, iid))), ctypes.byref(out))
        return hr(code), out.value

    def setup(active, cameras=0, array=None):
        record = Setup(CameraCount=cameras, Cameras=array, Active=active)
        opc.OPCNewSetupData(ctypes.byref(record))

    opc.OPCSetVerbosityLevel(1)
    opc.OPCStartServer(ctypes.byref(callbacks))
    results["before_setup"] = create()[0]
    setup(0)
    results["inactive"] = create()[0]
    cams = (Camera * 1)(Camera(4, b"Gate", 1, 2, 3, 0, 0, 0, 0, 0, 1, 1, 1))
    setup(1, 1, ctypes.cast(cams, ctypes.c_void_p))
    setup(1, 3, None)  # three cameras announced, no array
    code, server = create()
    results["active"] = code
    answers = {}
    for name in IIDS:
        out = ctypes.c_void_p()
        answers[name] = hr(vcall(server, 0, ctypes.c_int32, [ctypes.POINTER(GUID), ctypes.POINTER(ctypes.c_void_p)],
                                 ctypes.byref(guid(IIDS[name])), ctypes.byref(out)))
        if out.value:
            vcall(out.value, 2, ctypes.c_uint32, [])
    results["answers"] = answers
    out = ctypes.c_void_p(1)
    results["public_groups"] = [hr(vcall(server, 0, ctypes.c_int32,
                                         [ctypes.POINTER(GUID), ctypes.POINTER(ctypes.c_void_p)],
                                         ctypes.byref(guid(IID_PUBLIC_GROUPS)), ctypes.byref(out))), out.value]
    security = ctypes.c_void_p()
    vcall(server, 0, ctypes.c_int32, [ctypes.POINTER(GUID), ctypes.POINTER(ctypes.c_void_p)],
          ctypes.byref(guid(IIDS["IOPCSecurityPrivate"])), ctypes.byref(security))
    logon = lambda user, password: hr(vcall(security.value, 4, ctypes.c_int32, [ctypes.c_char_p, ctypes.c_char_p],
                                            wide(user), wide(password)))
    available = ctypes.c_int32(0)
    results["available"] = [hr(vcall(security.value, 3, ctypes.c_int32, [ctypes.POINTER(ctypes.c_int32)],
                                     ctypes.byref(available))), available.value]
    results["good_logon"] = logon("Sysadmin", "pw")
    results["bad_logon"] = logon("Sysadmin", "wrong")
    com.HalcyraComSetCallAuthnLevel(2)
    results["low_level_logon"] = logon("Sysadmin", "pw")
    com.HalcyraComSetCallAuthnLevel(6)
    results["logoff"] = hr(vcall(security.value, 5, ctypes.c_int32, []))
    results["checked"] = checked
    vcall(security.value, 2, ctypes.c_uint32, [])
    results["last_release"] = vcall(server, 2, ctypes.c_uint32, [])
    opc.OPCStopServer()
    results["after_stop"] = create()[0]
    print(json.dumps(results))
    sys.stdout.flush()


def parse_reg(path):
    """HKCR.reg as {key path (lower case): {value name (lower case): text}}."""
    keys = {}
    if not os.path.exists(path):
        return keys
    raw = open(path, "rb").read()
    text = raw.decode("utf-16-le") if raw.startswith(b"\xff\xfe") else raw.decode("utf-8-sig")
    current = None
    for line in text.splitlines():
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            name = m.group(1)
            name = name.split("\\", 1)[1] if "\\" in name else ""
            current = keys.setdefault(name.lower(), {})
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if m and current is not None:
            name = "" if m.group(1) == "@" else re.sub(r"\\(.)", r"\1", m.group(2))
            value = m.group(3)
            if value.startswith('"'):
                value = re.sub(r"\\(.)", r"\1", value[1:-1])
            current[name.lower()] = value
    return keys


def run_host(script, check):
    """Runs `script host` in its own process; its JSON results and its trace
    lines, or None when it failed."""
    run = subprocess.run([sys.executable, script, "host"], capture_output=True, timeout=120)
    check(run.returncode == 0, "host process ends normally (%d): %s" % (run.returncode, run.stderr[-600:]))
    try:
        return json.loads(run.stdout.decode().strip().splitlines()[-1]), run.stderr.decode("utf-8", "replace")
    except (ValueError, IndexError):
        check(False, "host results: " + run.stdout.decode()[-400:])
        return None, None


def test_host():
    r, lines = run_host(__file__, check)
    if r is None:
        return
    check(r["before_setup"] == 0x80040154, "REGDB_E_CLASSNOTREG before the first setup: %x" % r["before_setup"])
    check(r["inactive"] == 0x80040112, "CLASS_E_NOTLICENSED with Active 0: %x" % r["inactive"])
    check(r["active"] == 0, "S_OK with Active 1 (after a record with 3 cameras and a null array)")
    check(all(v == 0 for v in r["answers"].values()), "the ten interfaces answer: %s" % r["answers"])
    check(r["public_groups"] == [0x80004002, None], "IOPCServerPublicGroups: E_NOINTERFACE and null")
    check(r["available"] == [0, 1], "IsAvailablePriv gives TRUE")
    check(r["good_logon"] == 0, "a good logon gives S_OK")
    check(r["bad_logon"] == 0x80070005, "a bad password gives E_ACCESSDENIED")
    check(r["low_level_logon"] == 0xC0040303, "a good logon at level 2 gives OPC_E_LOW_AUTHN_LEVEL")
    check(r["logoff"] == 0, "Logoff gives S_OK")
    check(r["checked"][:2] == [["Sysadmin", "pw"], ["Sysadmin", "wrong"]], "CheckUser sees both texts")
    check(r["last_release"] == 0, "the last Release gives 0")
    check(r["after_stop"] == 0x80040154, "after OPCStopServer creation fails again")
    check('OPC user "Sysadmin" login failed!' in lines, "the failed logon is written")
    order = ["StartOpcServer() calling Initialize()", "StartOpcServer() calling Start()", "OPC SERVER STARTED",
             "OPC SERVER UPDATING...", "OPC SERVER UPDATED", "OPC SERVER STOPPED"]
    at = [lines.find(text) for text in order]
    check(all(a >= 0 for a in at) and at == sorted(at), "start, update and stop lines in order: %s" % at)
    check(lines.count("OPC SERVER STARTED") == 1, "later setups do not start again")
    check(lines.count("OPC SERVER UPDATED") == 3, "every setup updates")


def test_registration(tmp):
    env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(tmp, "registry"), HALCYRA_RUN_DIR=os.path.join(tmp, "run"),
               HALCYRA_SYSTEMD_DIR=os.path.join(tmp, "systemd"), HALCYRA_SYSLOG_SOCKET=os.path.join(tmp, "log"))
    for name in ("registry", "run", "systemd"):
        os.makedirs(os.path.join(tmp, name), exist_ok=True)
    server = os.path.join(BIN, "TaviServer")
    hkcr = os.path.join(tmp, "registry", "HKCR.reg")
    run = subprocess.run([server, "INSTALL"], capture_output=True, env=env, timeout=60)
    check(run.returncode == 0, "INSTALL runs")
    keys = parse_reg(hkcr)
    clsid = "clsid\\" + CLSID.lower()
    path = os.path.realpath(server)
    check(keys.get(clsid + "\\localserver32", {}).get("") == path + " CONSOLE",
          "LocalServer32 = <path> CONSOLE: %s" % keys.get(clsid + "\\localserver32"))
    check(keys.get("quandrel.halcyra.opc\\curver", {}).get("") == "Quandrel.HALCYRA.OPC.1", "CurVer")
    check(keys.get("quandrel.halcyra.opc.1\\opc\\vendor", {}).get("") == "Quandrel GmbH", "the vendor")
    check(keys.get("component categories\\{63d5f432-cfe4-11d1-b2c8-0060083ba1fb}", {}).get("409")
          == "OPC Data Access Servers Version 2.0", "the DA 2.0 category")
    implemented = clsid + "\\implemented categories\\"
    check(implemented + "{63d5f432-cfe4-11d1-b2c8-0060083ba1fb}" in keys, "implements DA 2.0")
    check(implemented + "{cc603642-66d7-48f1-b69a-b625e73652d7}" in keys, "implements DA 3.0")
    check(implemented + "{63d5f430-cfe4-11d1-b2c8-0060083ba1fb}" not in keys, "does not implement DA 1.0")

    run = subprocess.run([server, "DEINSTALL"], capture_output=True, env=env, timeout=60)
    check(run.returncode == 0, "DEINSTALL runs")
    keys = parse_reg(hkcr)
    check(not any(k == clsid or k.startswith(clsid + "\\") for k in keys), "the CLSID key is gone")
    check(not any(k.startswith("quandrel.halcyra.opc") for k in keys), "both ProgID keys are gone")
    app = keys.get("appid\\" + APPID.lower(), {})
    check(app.get("") == "Quandrel HALCYRA server", "the AppID keeps its description")
    check(not any(v in app for v in ("localserver32", "localservice", "runas")), "the AppID values are gone: %s" % app)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "host":
        host()
        return 0
    test_host()
    with tempfile.TemporaryDirectory() as tmp:
        test_registration(tmp)
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
