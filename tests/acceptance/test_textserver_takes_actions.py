#!/usr/bin/env python3
"""Whether libTRAVO.so would show a distributed action to anyone, as the server
asks it before it makes the action's text form:
  bool halcyra_travo_takes_actions(int32 origin)
true while a text client that is sent actions is connected, or (origin 0) while
the action gate bound from the library's folder has a session or writes its
"Send" line at its debug level. Each case runs in a host process of its own
(through ctypes), so that the gate reads its debug filter from the case's
registry when it loads. What a text client receives stays as it was.
"""

import ctypes
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures  # noqa: E402
from netns import run_isolated  # noqa: E402
import test_textserver_travo as travo  # noqa: E402

GATE_PORT = 17778
TEXT_PORT = 17717
FILTER_KEY = "HKEY_LOCAL_MACHINE\\Software\\Quandrel\\Plx\\DebugOut\\Filter"
GATE_PORT_KEY = "HKEY_CURRENT_USER\\SOFTWARE\\Quandrel\\Halcyra\\PlxMigration"
ACTION = b"OpenContact(5)"
INFO = b"4;VERSION HIGH:1\r\nVERSION LOW :8\r\nTCP CLIENTS :1\r\n"
REPLY_OFF = b"4;command reply off - ok\r\n"


def host():
    """Loads TRAVO (which binds the gate) and prints what it takes at each step as JSON."""
    lib = ctypes.CDLL(travo.LIBRARY)
    lib.TRAVO_Initialize.argtypes = [ctypes.c_void_p, travo.CALLBACK]
    lib.TRAVO_NewSettings.argtypes = [ctypes.c_void_p]
    lib.TRAVO_DistributeAction.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    for name in ("TRAVO_Initialize", "TRAVO_NewSettings", "TRAVO_DistributeAction", "TRAVO_Destroy"):
        getattr(lib, name).restype = ctypes.c_bool
    takes = lib.halcyra_travo_takes_actions
    takes.restype = ctypes.c_bool
    takes.argtypes = [ctypes.c_int32]
    travo.PORT = TEXT_PORT

    def both():
        return [takes(0), takes(1)]

    def until_taken(want, seconds=10.0):
        deadline = time.monotonic() + seconds
        while takes(1) != want and time.monotonic() < deadline:
            time.sleep(0.01)
        return both()

    r = {"loaded": both()}
    callback = travo.CALLBACK(lambda user, text, length: True)
    lib.TRAVO_Initialize(None, callback)
    r["initialized"] = both()
    lib.TRAVO_NewSettings(ctypes.byref(travo.record(TCPPort=TEXT_PORT)))
    r["listening"] = both()
    client = travo.TextClient()
    r["client"] = until_taken(True)
    lib.TRAVO_DistributeAction(ACTION, len(ACTION), 1)
    r["received"] = client.read(len(ACTION) + 3).decode("latin-1")
    client.close()
    r["client_gone"] = until_taken(False)
    # Clients that are not sent actions take none.
    lib.TRAVO_NewSettings(ctypes.byref(travo.record(TCPPort=TEXT_PORT, SendAllActions=False)))
    quiet = travo.TextClient()
    quiet.send(b".info\r\n")
    r["quiet_info"] = quiet.read(len(INFO)).decode("latin-1")
    r["quiet_client"] = both()
    # An action sent to the client would come before the next reply.
    lib.TRAVO_DistributeAction(ACTION, len(ACTION), 1)
    quiet.send(b".replyoff\r\n")
    r["quiet_after"] = quiet.read(len(REPLY_OFF)).decode("latin-1")
    quiet.close()
    lib.TRAVO_Destroy()
    r["destroyed"] = both()
    sys.stderr.flush()
    print(json.dumps(r), flush=True)


def run_case(gate_lines):
    with tempfile.TemporaryDirectory(prefix="halcyra-takes-") as tmp:
        registry = os.path.join(tmp, "registry")
        os.makedirs(registry)
        with open(os.path.join(registry, "HKCU.reg"), "w", encoding="utf-8") as f:
            f.write("Windows Registry Editor Version 5.00\n\n[%s]\n\"Port\"=dword:%08x\n" % (GATE_PORT_KEY, GATE_PORT))
        if not gate_lines:
            with open(os.path.join(registry, "HKLM.reg"), "w", encoding="utf-8") as f:
                f.write("Windows Registry Editor Version 5.00\n\n[%s]\n\"HalcyraActionGateTravo\"=dword:00000003\n"
                        % FILTER_KEY)
        env = dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_SYSLOG_SOCKET=os.path.join(tmp, "log"),
                   HALCYRA_RUN_DIR=os.path.join(tmp, "run"))
        run = subprocess.run([sys.executable, os.path.abspath(__file__), "host"], capture_output=True, env=env,
                             timeout=120)
        lines = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 0, "host ends normally (%d)%s" % (run.returncode, ": " + lines[-800:]
                                                                  if run.returncode else ""))
        try:
            return json.loads(run.stdout.decode().strip().splitlines()[-1]), lines
        except (ValueError, IndexError):
            check(False, "host results: %r" % run.stdout[-400:])
            return None, lines


def body():
    # The gate's "Send" line filtered out: only text clients that are sent actions take them.
    r, lines = run_case(gate_lines=False)
    if r is not None:
        check(r["loaded"] == [False, False], "nothing takes actions before the library is initialised: %r"
              % r["loaded"])
        check(r["initialized"] == [False, False], "a gate without sessions and lines takes none: %r"
              % r["initialized"])
        check(r["listening"] == [False, False], "a listener without clients takes none: %r" % r["listening"])
        check(r["client"] == [True, True], "a connected text client takes every origin: %r" % r["client"])
        check(r["received"] == ":OpenContact(5)\r\n", "the client receives the action as before: %r"
              % r["received"])
        check(r["client_gone"] == [False, False], "none once the client left: %r" % r["client_gone"])
        check(r["quiet_info"] == INFO.decode(), "the quiet client is served: %r" % r["quiet_info"])
        check(r["quiet_client"] == [False, False], "a client that is not sent actions takes none: %r"
              % r["quiet_client"])
        check(r["quiet_after"] == REPLY_OFF.decode(),
              "the quiet client got no action: %r" % r["quiet_after"])
        check(r["destroyed"] == [False, False], "none after the end: %r" % r["destroyed"])
    check("Send OpenContact" not in lines, "the filtered gate wrote no Send line")

    # Default debug level: the gate writes its "Send" line for every action of origin 0.
    r, lines = run_case(gate_lines=True)
    if r is not None:
        check(r["loaded"] == [False, False], "no gate before the library is initialised: %r" % r["loaded"])
        check(r["initialized"] == [True, False], "the gate takes origin 0 for its line: %r" % r["initialized"])
        check(r["client"] == [True, True], "with a text client both: %r" % r["client"])
        check(r["client_gone"] == [True, False], "the gate's line alone once the client left: %r"
              % r["client_gone"])
        check(r["destroyed"] == [True, False], "the gate stays started after the end: %r" % r["destroyed"])
    print("%d failure(s)" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "host":
        host()
        sys.exit(0)
    sys.exit(run_isolated(body, __file__))
