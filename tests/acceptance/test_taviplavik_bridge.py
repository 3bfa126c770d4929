#!/usr/bin/env python3
"""libTaviPlavik.so through ctypes: its eight exports, its password encoder
beside libPlxDBI.so's own, and its connections through the real libPlxDBI.so
to plx_fake_server on 127.0.0.1 (in a network namespace of its own where it
may): the login, the connection and event states, the stop, a closed port,
the stop of every connection when a process ends, and actions both ways with
the loop guard (actions made with the real libPlxActions.so).

C interface (results are one-byte booleans):
  TaviPlavikEncodePass(char* plain, char* out, i32 size)
  TaviPlavikSetConnectionList(TTaviPlavikServer* servers, i32 count)
  TaviPlavikSet<Kind>Callback(void* user, callback) for Action, Connection, EventState, Warning, Error
  TaviPlavikDistributeAction(char* alias or null for all, void* action, i32 size)
  TTaviPlavikServer (48): ptr Alias | ptr Host | ptr User | ptr Password | i32 DeactivateLiveCheck |
                          i32 DeactivateEcho | i32 reserved | i32 reserved
  TTaviPlavikEventState (24): ptr Server | ptr EventName (UTF-16, zero-terminated) | i32 State | 4
  connection callback (void* user, char* alias, i32 state): 2 connected, 0 lost, 1 not connected
  action callback (void* user, char* alias or null, void* action, i32 size, i32 DeactivateLiveCheck)
  event-state callback (void* user, i32 count, TTaviPlavikEventState* states): states 1, 0, 0x7fffffff unknown
  warning and error callbacks (void* user, i32 code, char* text): never called
The debug lines (source "PLX") go to standard error.

Platform actions on the wire (PLC group 6): the server pushes command 10 with
i32 size and the action's binary form; the client sends command 14 one-way
(13 awaited) with the same two fields. The loop guard's stamp is the action
property "HalcyraServer" holding the sender's host name.
"""

import ctypes
import os
import queue
import secrets
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import plxactions_ctypes as plxact  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed  # noqa: E402
from test_plxdbi_passwords import digest  # noqa: E402
from test_plxdbi_plc_exports import utf16_at  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libTaviPlavik.so")
PLXDBI = os.path.join(BIN, "libPlxDBI.so")
REG = os.path.join(BIN, "halcyra-reg")

EXPORTS = ["TaviPlavikDistributeAction", "TaviPlavikEncodePass", "TaviPlavikSetActionCallback",
           "TaviPlavikSetConnectionCallback", "TaviPlavikSetConnectionList", "TaviPlavikSetErrorCallback",
           "TaviPlavikSetEventStateCallback", "TaviPlavikSetWarningCallback"]
VERSION_RECORD = ["halcyra_build_stamp", "halcyra_build_stamp_size", "halcyra_fixed_file_info"]
UNKNOWN = 0x7FFFFFFF
EVENTS_COMMAND = 20  # the event enumeration of the PLC group
SUBSCRIBE_COMMAND = 2
PUSHED_ACTION, SENT_ACTION = 10, 14
ACTIONS_ONLY = 1
UNSUBSCRIBE_COMMAND = 8
BOOL, INT32 = 0, 7
LOGGED_IN = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))]

p, i32 = ctypes.c_void_p, ctypes.c_int32
ConnectionCallback = ctypes.CFUNCTYPE(None, p, ctypes.c_char_p, i32)
ActionCallback = ctypes.CFUNCTYPE(None, p, ctypes.c_char_p, p, i32, i32)
EventStateCallback = ctypes.CFUNCTYPE(None, p, i32, p)
MessageCallback = ctypes.CFUNCTYPE(None, p, i32, ctypes.c_char_p)
StringCallback = ctypes.CFUNCTYPE(None, p, p, i32)


class Server(ctypes.Structure):
    _fields_ = [("Alias", ctypes.c_char_p), ("Host", ctypes.c_char_p), ("User", ctypes.c_char_p),
                ("Password", ctypes.c_char_p), ("DeactivateLiveCheck", i32), ("DeactivateEcho", i32),
                ("Reserved1", i32), ("Reserved2", i32)]


class EventState(ctypes.Structure):
    _fields_ = [("Server", ctypes.c_char_p), ("EventName", p), ("State", i32)]


assert ctypes.sizeof(Server) == 48 and ctypes.sizeof(EventState) == 24


def load(path=LIBRARY):
    lib = ctypes.CDLL(path)
    lib.TaviPlavikEncodePass.argtypes = [ctypes.c_char_p, p, i32]
    lib.TaviPlavikSetConnectionList.argtypes = [p, i32]
    lib.TaviPlavikDistributeAction.argtypes = [ctypes.c_char_p, p, i32]
    lib.TaviPlavikSetConnectionCallback.argtypes = [p, ConnectionCallback]
    lib.TaviPlavikSetActionCallback.argtypes = [p, ActionCallback]
    lib.TaviPlavikSetEventStateCallback.argtypes = [p, EventStateCallback]
    lib.TaviPlavikSetWarningCallback.argtypes = [p, MessageCallback]
    lib.TaviPlavikSetErrorCallback.argtypes = [p, MessageCallback]
    for name in EXPORTS:
        getattr(lib, name).restype = ctypes.c_bool
    return lib


class Host:
    """The bridge's user: callbacks that put ("connection", alias, state) and
    ("states", [(server, event, state)] or None) into a queue."""

    def __init__(self, lib, on_report=None):
        self.lib = lib
        self.reports = queue.Queue()
        self.messages = []
        self.on_report = on_report or self.reports.put
        self.callbacks = [ConnectionCallback(self._connection), ActionCallback(self._action),
                          EventStateCallback(self._states), MessageCallback(self._message),
                          MessageCallback(self._message)]
        for setter, callback in zip(["SetConnectionCallback", "SetActionCallback", "SetEventStateCallback",
                                     "SetWarningCallback", "SetErrorCallback"], self.callbacks):
            assert getattr(lib, "TaviPlavik" + setter)(None, callback)

    def _connection(self, user, alias, state):
        self.on_report(("connection", alias.decode(), state))

    def _action(self, user, alias, buffer, size, live_check):
        self.on_report(("action", alias.decode() if alias is not None else None, ctypes.string_at(buffer, size),
                        live_check))

    def _states(self, user, count, states):
        if not states:
            self.on_report(("states", count, None))
            return
        array = ctypes.cast(states, ctypes.POINTER(EventState))
        self.on_report(("states", count, [(array[i].Server.decode(), utf16_at(array[i].EventName), array[i].State)
                                          for i in range(count)]))

    def _message(self, user, code, text):
        self.messages.append((code, text))
        self.on_report(("message", code, text))

    def next(self):
        return self.reports.get(timeout=peer.TIMEOUT)

    def set_list(self, *servers):
        records = (Server * max(len(servers), 1))(*servers)
        return self.lib.TaviPlavikSetConnectionList(records if servers else None, len(servers))

    def detach(self):
        for setter, callback in zip(["SetConnectionCallback", "SetActionCallback", "SetEventStateCallback",
                                     "SetWarningCallback", "SetErrorCallback"], self.callbacks):
            assert getattr(self.lib, "TaviPlavik" + setter)(None, type(callback)())


def encode(lib, plain, size=1024):
    buffer = ctypes.create_string_buffer(b"\xAA" * size, size)
    ok = lib.TaviPlavikEncodePass(plain, buffer, size)
    return ok, buffer.raw


class StderrCapture:
    """What this process writes to its standard error meanwhile. The library
    writes its lines on a thread of its own: wait_for waits until one is there."""

    def __enter__(self):
        sys.stderr.flush()
        self.file = tempfile.TemporaryFile()
        self.saved = os.dup(2)
        os.dup2(self.file.fileno(), 2)
        return self

    def text(self):
        self.file.seek(0)
        return self.file.read().decode("utf-8", "replace")

    def wait_for(self, part, timeout=peer.TIMEOUT):
        deadline = time.monotonic() + timeout
        while part not in self.text() and time.monotonic() < deadline:
            time.sleep(0.01)
        return self.text()

    def __exit__(self, *exc):
        os.dup2(self.saved, 2)
        os.close(self.saved)
        self.file.close()


def closed_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def serve_events(server):
    """The peer's events: Tor active, Fenster inactive, Alarm in state 1 (not active)."""
    plc = fake.PLC(server)
    events = [fake.plc_event(state, fake.plc_event_info(700 + n, 9, name, 1000 + n), None, foreign_key=None)
              for n, (name, state) in enumerate([("Tor", 2), ("Fenster", 0), ("Alarm", 1)])]
    plc.answer(EVENTS_COMMAND, payload=fake.plc_records(*events))
    return plc


class Bridge(fake.ServerCase):
    folder_prefix = "halcyra-taviplavik-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.key = secrets.token_hex(16)
        subprocess.run([REG, "set", fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", cls.key], check=True,
                       env=cls.env, timeout=60)
        os.environ["HALCYRA_REGISTRY"] = cls.env["HALCYRA_REGISTRY"]
        cls.lib = load()
        cls.dbi = ctypes.CDLL(PLXDBI)
        cls.dbi.PlxDBI_EncodeStringA.argtypes = [StringCallback, p, ctypes.c_char_p, i32, p, i32, i32]
        cls.dbi.PlxDBI_EncodeStringA.restype = ctypes.c_bool

    def setUp(self):
        super().setUp()
        self.host = Host(self.lib)
        self.addCleanup(lambda: self.assertEqual(self.host.messages, [], "warning or error callback called"))
        self.addCleanup(self.host.detach)
        self.addCleanup(self.host.set_list)

    def platform_form(self, plain):
        results = []
        callback = StringCallback(lambda user, text, length: results.append(ctypes.string_at(text, length)))
        self.assertTrue(self.dbi.PlxDBI_EncodeStringA(callback, ctypes.c_void_p(1), plain, -1, None, 0, 2))
        return results[0]

    def record(self, alias, port, password=b"secret", live_check=0, echo=0):
        ok, buffer = encode(self.lib, password)
        self.assertTrue(ok)
        return Server(alias, b"127.0.0.1:%d" % port, b"admin", buffer.split(b"\0")[0], live_check, echo, 0, 0)

    def test_only_the_eight_exports(self):
        done = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True, check=True)
        symbols = [line.split() for line in done.stdout.splitlines()]
        self.assertEqual(sorted(name for _, kind, name in symbols if kind == "T"), sorted(EXPORTS))
        self.assertEqual(sorted(name for _, kind, name in symbols if kind != "T"), VERSION_RECORD)

    def test_password_encoder_gives_the_platforms_form(self):
        expected = self.platform_form(b"Passwort")
        size = len(expected)
        self.assertEqual(expected[:1], b"N")
        ok, buffer = encode(self.lib, b"Passwort", 1024)
        self.assertTrue(ok)
        self.assertEqual(buffer[:size + 1], expected + b"\0")
        line = "TaviPlavik: TaviPlavikEncodePass EncodePass: password buffer to small"
        with StderrCapture() as captured:
            ok, buffer = encode(self.lib, b"Passwort", size)
            text = captured.wait_for(line)
        self.assertFalse(ok)
        self.assertEqual(buffer, b"\xAA" * size)
        self.assertIn(line, text)
        self.assertNotIn(expected.decode(), text)
        ok, buffer = encode(self.lib, b"Passwort", size + 1)
        self.assertTrue(ok)
        self.assertEqual(buffer, expected + b"\0")

    def test_connection_login_event_states_and_stop(self):
        login = fake.Login(self.server, entries=LOGGED_IN)
        plc = serve_events(self.server)
        self.assertTrue(self.host.set_list(self.record(b"plx1", self.server.port)))
        self.assertEqual(self.host.next(), ("connection", "plx1", 2))
        self.assertEqual(self.host.next(), ("states", 3, [("plx1", "Tor", 1), ("plx1", "Fenster", 0),
                                                          ("plx1", "Alarm", 0)]))
        (entries,) = login.lists
        values = dict(entries)
        self.assertEqual(fake.unscramble(values["un"][1]), "admin")
        self.assertEqual(values["pw"][1], fake.login_digest(digest("secret").hex(), login.random, self.key))
        self.assertEqual([r.command for r in plc.requests][:2], [2, EVENTS_COMMAND], "subscribe, then the events")

        self.assertTrue(self.host.set_list())
        self.assertEqual(self.host.next(), ("connection", "plx1", 0))
        self.assertEqual(self.host.next(), ("states", 3, [("plx1", "Tor", UNKNOWN), ("plx1", "Fenster", UNKNOWN),
                                                          ("plx1", "Alarm", UNKNOWN)]))
        self.assertTrue(self.host.reports.empty())
        self.assertIn(UNSUBSCRIBE_COMMAND, [r.command for r in plc.requests])
        self.server.wait_for(lambda: self.server.closed)

    def test_closed_port_is_reported_at_once(self):
        self.assertTrue(self.host.set_list(self.record(b"plx9", closed_port())))
        self.assertEqual(self.host.next(), ("connection", "plx9", 1))
        self.assertTrue(self.host.set_list())
        self.assertTrue(self.host.reports.empty(), "never reported lost")

    def test_process_end_stops_the_connection(self):
        fake.Login(self.server, entries=LOGGED_IN)
        plc = serve_events(self.server)
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--end-with-connection",
                               str(self.server.port)], env=self.env, capture_output=True, timeout=peer.TIMEOUT * 2)
        out = done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, out)
        lines = out.splitlines()
        ends = [n for n, line in enumerate(lines) if "TaviPlavik: terminating working object..." in line]
        self.assertEqual(len(ends), 1, out)
        self.assertIn("connected", lines[:ends[0]], out)
        self.assertEqual([line for line in lines[ends[0]:] if line.startswith("report ")], [], out)
        self.assertNotIn("report ('message'", out)
        self.assertTrue(any("TaviPlavik: 'plx1' thread terminated!" in line for line in lines[ends[0]:]), out)
        self.assertIn(UNSUBSCRIBE_COMMAND, [r.command for r in plc.requests], "closed in order, not by the exit")
        self.server.wait_for(lambda: self.server.closed)

    def connect_with_actions(self, alias, **flags):
        """The connection to the peer, subscribed to every action; the peer's PLC side."""
        fake.Login(self.server, entries=LOGGED_IN)
        plc = serve_events(self.server)
        self.assertTrue(self.host.set_list(self.record(alias, self.server.port, **flags)))
        self.assertEqual(self.host.next(), ("connection", alias.decode(), 2))
        self.assertEqual(self.host.next()[0], "states")
        self.assertIn(SUBSCRIBE_COMMAND, [r.command for r in plc.requests])
        return plc

    def sent(self, plc, count):
        """The actions the client has sent to the peer once there are count of them."""
        self.server.wait_for(lambda: len(plc.oneway()) >= count)
        out = []
        for request in plc.oneway():
            self.assertEqual(request.command, SENT_ACTION)
            size = struct.unpack_from("<i", request.payload)[0]
            self.assertEqual(len(request.payload), 4 + size)
            out.append(request.payload[4:])
        return out

    def test_actions_from_the_peer_and_this_hosts_echo(self):
        plc = self.connect_with_actions(b"plx1", live_check=1, echo=1)
        own, other = zoom_in(speed=5, stamp=socket.gethostname().upper()), zoom_in(speed=6, stamp="otherhost")
        plain = zoom_in(speed=7)
        for action in (own, other, plain):
            plc.push(PUSHED_ACTION, struct.pack("<i", len(action)) + action)
        self.assertEqual(self.host.next(), ("action", "plx1", other, 1), "this host's echo is dropped")
        self.assertEqual(self.host.next(), ("action", "plx1", plain, 1))
        self.assertTrue(self.host.reports.empty())

    def test_actions_without_the_guard_pass_unchanged(self):
        plc = self.connect_with_actions(b"plx1", live_check=0, echo=0)
        own = zoom_in(speed=5, stamp=socket.gethostname())
        plc.push(PUSHED_ACTION, struct.pack("<i", len(own)) + own)
        self.assertEqual(self.host.next(), ("action", "plx1", own, 0))
        self.assertTrue(self.lib.TaviPlavikDistributeAction(b"PLX1", own, len(own)))
        self.assertEqual(self.sent(plc, 1), [own], "sent as the caller gave it")

    def test_sent_actions_carry_the_stamp_and_their_echo_is_dropped(self):
        plc = self.connect_with_actions(b"plx1", echo=1)
        action = zoom_in(speed=5)
        self.assertTrue(self.lib.TaviPlavikDistributeAction(None, action, len(action)))
        (stamped,) = self.sent(plc, 1)
        self.assertEqual(stamp_of(stamped), socket.gethostname())
        self.assertEqual(zoom_in(speed=5, stamp=socket.gethostname()), stamped, "the action with the stamp added")
        # The peer publishes it back, then an action of its own.
        marker = zoom_in(speed=9)
        for pushed in (stamped, marker):
            plc.push(PUSHED_ACTION, struct.pack("<i", len(pushed)) + pushed)
        self.assertEqual(self.host.next(), ("action", "plx1", marker, 0))
        self.assertTrue(self.host.reports.empty())
        # An action that does not fit the stamp buffer once stamped is not sent; nothing else is.
        host = socket.gethostname()
        size = max(1, (4096 - len(zoom_in(speed=1, stamp=host))) // 2 - 16)
        while len(zoom_in(speed=1, comment="x" * size, stamp=host)) <= 4096:
            size += 1
        large = zoom_in(speed=1, comment="x" * size)
        self.assertLessEqual(len(large), 4096, "it fits without the stamp")
        with StderrCapture() as captured:
            self.assertTrue(self.lib.TaviPlavikDistributeAction(b"plx1", large, len(large)))
            text = captured.wait_for("action not stamped")
        self.assertIn("TaviPlavik: Distribute 'plx1' action not stamped, not sent", text)
        self.assertTrue(self.lib.TaviPlavikDistributeAction(b"", marker, len(marker)))
        self.assertEqual(len(self.sent(plc, 2)), 2)
        self.assertEqual(stamp_of(self.sent(plc, 2)[1]), socket.gethostname())

    def test_invalid_buffers_and_unknown_aliases(self):
        plc = self.connect_with_actions(b"plx1")
        action = zoom_in(speed=5)
        line = "TaviPlavik: TaviPlavikDistributeAction invalid action buffer"
        with StderrCapture() as captured:
            self.assertFalse(self.lib.TaviPlavikDistributeAction(None, None, 10))
            self.assertFalse(self.lib.TaviPlavikDistributeAction(None, action, 0))
            self.assertTrue(self.lib.TaviPlavikDistributeAction(b"plx2", action, len(action)))
            self.assertTrue(self.lib.TaviPlavikDistributeAction(b"plx1", action, len(action)))
            self.sent(plc, 1)
            # The lines come from the library's writer thread.
            deadline = time.monotonic() + peer.TIMEOUT
            while captured.text().count(line) < 2 and time.monotonic() < deadline:
                time.sleep(0.01)
            text = captured.text()
        self.assertEqual(text.count(line), 2, text)
        self.assertEqual(self.sent(plc, 1), [action], "only the last reached the peer")


PLX = None


def actions_library():
    global PLX
    if PLX is None:
        PLX = plxact.PlxActions(plxact.REAL_LIBRARY)
    return PLX


def zoom_in(speed, stamp=None, comment=None):
    """The binary form of ZoomIn(Camera {12, "Gate camera", 3}, Speed) as the action library writes it,
    with the stamp and a comment property when given."""
    plx = actions_library()
    handle = plx.create_by_name("ZoomIn")
    try:
        plx.set(handle, "Camera", plxact.MEDIA_CHANNEL, plxact.GATE)
        plx.set(handle, "Speed", plxact.INT32, speed)
        for name, value in (("comment", comment), ("HalcyraServer", stamp)):
            if value is not None:
                assert plx.call("SetProperty", handle, plxact.wide(name), plxact.wide(value))
        return plx.store_binary(handle)
    finally:
        plx.close(handle)


def stamp_of(data):
    """The action's property "HalcyraServer", None when it has none."""
    plx = actions_library()
    handle, consumed = plx.create_from_binary(data, kind=ACTIONS_ONLY)
    assert handle and consumed == len(data), "a whole action"
    try:
        value = ctypes.c_void_p()
        found = plx.call("GetProperty", handle, plxact.wide("HalcyraServer"), ctypes.byref(value))
        return plxact.read_wide(value.value) if found and value.value else None
    finally:
        plx.close(handle)


KEPT = []


def end_with_connection(port):
    """A process that ends while its one connection runs; every report goes to
    standard error as "report ...", which carries the library's lines too."""
    lib = load()
    connected = threading.Event()
    count = [0]

    def report(item):
        os.write(2, ("report %r\n" % (item,)).encode())
        count[0] += 1
        if count[0] == 2:
            connected.set()

    host = Host(lib, on_report=report)
    KEPT.append(host)  # the callbacks live until the interpreter ends
    ok, buffer = encode(lib, b"secret")
    assert ok
    assert host.set_list(Server(b"plx1", b"127.0.0.1:%d" % port, b"admin", buffer.split(b"\0")[0], 0, 0, 0, 0))
    assert connected.wait(peer.TIMEOUT)
    os.write(2, b"connected\n")
    # The library is not told anything more: the end of the process stops it.
    return 0


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--end-with-connection":
        sys.exit(end_with_connection(int(sys.argv[2])))
    sys.exit(run_isolated(body, __file__))
