#!/usr/bin/env python3
"""The bridge to the platform servers end to end: TaviServer with
libTaviPlavik.so, libPlxDBI.so, libPlxActions.so and the test build of the
condition library in its folder, and two scripted platform servers on
127.0.0.1 (plx_fake_server), each publishing every action it receives to its
subscribers, the sender included. The setup's "TaviPlavikServer" node names
plx1 (DeactivateEcho 1) and plx2 (DeactivateEcho 0). A user client
("Sysadmin" on 7700 and 7800) sees the connections, the platform servers'
actions, its own platform action reaching both servers (stamped for plx1
only) and plx1's echo of it dropped. Written from the layouts:

  9299          a platform action, type 8192 + code (ZoomIn 1107): string
                server name (empty: every platform server), then the action
                library's binary form
  455 / 456     PlavikServerConnected / PlavikServerDisconnected(string name)
  PLC wire      the platform server pushes group 6 command 10 with i32 size
                and the action; the client sends command 14 one-way with the
                same two fields
  loop guard    the action property "HalcyraServer" holding the sending
                server's host name
  condition     the test library appends each SetPlavikEventState call as
                "PlavikEventState (server,event,state) ..." to the file named
                by HALCYRA_TEST_CONDITION_OUT; states 1 active, 0 inactive,
                2147483647 while the connection is down
"""

import ctypes
import glob
import os
import secrets
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from dispatch_helpers import DEFAULT_DIGEST, KIND_ACTION, USER_BACK, USER_PORT  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, check, encode_message, log_in, node, run_server, v_bool,  # noqa: E402
                            v_text)
from netns import run_isolated  # noqa: E402
from server_console import BIN, REG_TOOL  # noqa: E402
from test_framework_buffers import fixed  # noqa: E402
from test_server_bridges import apply_setup  # noqa: E402
from test_taviplavik_bridge import stamp_of, zoom_in  # noqa: E402

PLAVIK_BASE, ZOOM_IN = 8192, 1107
CONNECTED, DISCONNECTED = 455, 456
UNKNOWN = 0x7FFFFFFF
PUSHED_ACTION, SENT_ACTION, SUBSCRIBE, EVENTS = 10, 14, 2, 20
TEST_LIBRARIES = os.path.join(os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(BIN), "tests")),
                              "plugin_libraries")
LOGGED_IN = [("zip", fixed(0, True)), ("cmdver", fixed(7, 304))]
HOST = socket.gethostname()
# The events of each peer: (name, state on the platform: 2 active, 0 inactive).
EVENTS_OF = {"plx1": [("Tor", 2), ("Fenster", 0)], "plx2": [("Licht", 2), ("Tuer", 0)]}

def stored_password(plain):
    """The platform library's stored form of a password (portable mode, its own key)."""
    dbi = ctypes.CDLL(os.path.join(BIN, "libPlxDBI.so"))
    callback_type = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32)
    dbi.PlxDBI_EncodeStringA.argtypes = [callback_type, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32,
                                         ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32]
    dbi.PlxDBI_EncodeStringA.restype = ctypes.c_bool
    out = []
    callback = callback_type(lambda user, text, length: out.append(ctypes.string_at(text, length)))
    assert dbi.PlxDBI_EncodeStringA(callback, ctypes.c_void_p(1), plain, -1, None, 0, 2)
    return out[0].decode()


class PlatformPeer:
    """A platform server: login, its two events, and every action received one-way
    published back on the notification channel."""

    def __init__(self, pairs, alias):
        self.server = fake.FakeServer(pairs)
        self.alias = alias
        fake.Login(self.server, entries=LOGGED_IN)
        self.plc = fake.PLC(self.server)
        events = [fake.plc_event(state, fake.plc_event_info(700 + n, 9, name, 1000 + n), None, foreign_key=None)
                  for n, (name, state) in enumerate(EVENTS_OF[alias])]
        self.plc.answer(EVENTS, payload=fake.plc_records(*events))
        self.published = 0
        self.stopping = False
        self.thread = threading.Thread(target=self._publish, daemon=True)
        self.thread.start()

    def _publish(self):
        while True:
            with self.server.changed:
                self.server.changed.wait_for(lambda: self.stopping or len(self.plc.oneway()) > self.published, 1)
                if self.stopping:
                    return
                fresh = self.plc.oneway()[self.published:]
            for request in fresh:
                # The one-way payload is the size and the action, as a pushed action carries them.
                if request.command == SENT_ACTION:
                    self.plc.push(PUSHED_ACTION, request.payload)
                with self.server.changed:
                    self.published += 1
                    self.server.changed.notify_all()

    def publish(self, action):
        self.plc.push(PUSHED_ACTION, struct.pack("<i", len(action)) + action)

    def received(self):
        """The actions the server sent here, in order."""
        out = []
        for request in self.plc.oneway():
            size = struct.unpack_from("<i", request.payload)[0]
            out.append(request.payload[4:4 + size] if request.command == SENT_ACTION else None)
        return out

    def wait_published(self, count, seconds=20):
        try:
            self.server.wait_for(lambda: self.published >= count, seconds)
            return True
        except AssertionError:
            return False

    def subscribed(self):
        return SUBSCRIBE in [r.command for r in self.plc.requests]

    def close(self):
        with self.server.changed:
            self.stopping = True
            self.server.changed.notify_all()
        self.server.close()


def server_entry(number, alias, port, password, echo):
    return node("%03d" % number, [v_text("Alias", alias), v_text("Host", "127.0.0.1:%d" % port), v_text("User", "admin"),
                                  v_text("Password", password), v_bool("DeactivateLiveCheck", False),
                                  v_bool("DeactivateEcho", echo), v_bool("Enabled", True)])


def setup_stream(entries):
    return node("Halcyra Parameters", [node("Clients", []), node("TaviPlavikServer", entries)])


def platform_action(server_name, action):
    return encode_message(KIND_ACTION, PLAVIK_BASE + ZOOM_IN, [("s", server_name)]) + action


class Received:
    """The user client's platform actions and connection reports, kept as they arrive."""

    def __init__(self, client):
        self.client = client
        self.actions = []  # (server name, action bytes)
        self.connections = []  # (type id, name)

    def _take(self, telegrams):
        for command, _handle, message in telegrams:
            if command != CMD_TAVIACTION or message is None:
                continue
            if message.type_id == PLAVIK_BASE + ZOOM_IN:
                name = message.take("s")
                self.actions.append((name, message.body[message.at:]))
            elif message.type_id in (CONNECTED, DISCONNECTED):
                self.connections.append((message.type_id, message.take("s")))

    def until(self, want, seconds=20):
        """Reads the back channel until want() holds; whether it does."""
        deadline = time.monotonic() + seconds
        while not want() and time.monotonic() < deadline:
            self._take(self.client.messages(min(1.0, max(0.05, deadline - time.monotonic())),
                                            lambda got: len(got) > 0))
        return want()


def condition_lines(path):
    try:
        with open(path) as f:
            return [line for line in f.read().splitlines() if line.startswith("PlavikEventState")]
    except FileNotFoundError:
        return []


def wait_lines(path, wanted, seconds=20):
    deadline = time.monotonic() + seconds
    while not all(line in condition_lines(path) for line in wanted) and time.monotonic() < deadline:
        time.sleep(0.05)
    return all(line in condition_lines(path) for line in wanted)


def states_line(alias, states):
    return "PlavikEventState " + " ".join("(%s,%s,%d)" % (alias, name, state) for name, state in states)


def scenario(server, peers, passwords, condition_log):
    plx1, plx2 = peers["plx1"], peers["plx2"]
    user = log_in(USER_PORT, USER_BACK, "Sysadmin", digest=DEFAULT_DIGEST)
    received = Received(user)
    both = [server_entry(1, "plx1", plx1.server.port, passwords["plx1"], True),
            server_entry(2, "plx2", plx2.server.port, passwords["plx2"], False)]
    check(apply_setup(server, setup_stream(both)) == 0, "setup with plx1 (DeactivateEcho 1) and plx2 (0)")
    check(received.until(lambda: sorted(received.connections) == [(CONNECTED, "plx1"), (CONNECTED, "plx2")]),
          "the user receives PlavikServerConnected for plx1 and plx2 (%r)" % received.connections)
    check(plx1.server.wait_for(plx1.subscribed) and plx2.server.wait_for(plx2.subscribed),
          "both connections subscribe to every action")
    connected_states = [states_line("plx1", [("Tor", 1), ("Fenster", 0)]),
                        states_line("plx2", [("Licht", 1), ("Tuer", 0)])]
    check(wait_lines(condition_log, connected_states),
          "the condition library gets each peer's event states after its connect (%r)" % condition_lines(condition_log))

    published = zoom_in(speed=3)
    plx1.publish(published)
    check(received.until(lambda: ("plx1", published) in received.actions),
          "ZoomIn published by peer 1 reaches the user as action 9299 naming plx1 with the same bytes")
    check(plx1.received() == [] and plx2.received() == [], "and goes back to no platform server")

    sent = zoom_in(speed=5)
    received.actions.clear()
    user.send_message(CMD_TAVIACTION, platform_action("", sent))
    check(plx1.wait_published(1) and plx2.wait_published(1), "the user's ZoomIn reaches both platform servers")
    at_1, at_2 = plx1.received(), plx2.received()
    check(len(at_1) == 1 and stamp_of(at_1[0]) == HOST,
          "at plx1 with \"HalcyraServer\" = the server's host name %r (%r)" % (HOST, at_1 and stamp_of(at_1[0])))
    check(at_2 == [sent], "at plx2 byte for byte as the user sent it, without the property")

    # Each peer has published the action back; a marker follows each echo.
    markers = {"plx1": zoom_in(speed=11), "plx2": zoom_in(speed=12)}
    for alias, marker in markers.items():
        peers[alias].publish(marker)
    check(received.until(lambda: all((alias, marker) in received.actions for alias, marker in markers.items())),
          "both markers reach the user")
    from_1 = [action for name, action in received.actions if name == "plx1"]
    from_2 = [action for name, action in received.actions if name == "plx2"]
    check(from_1 == [markers["plx1"]], "plx1's echo of the user's action never reaches the user (%d)" % len(from_1))
    check(from_2 == [sent, markers["plx2"]], "plx2's echo arrives once, unchanged, before its marker")
    check(len(plx1.received()) == 1 and len(plx2.received()) == 1, "no action goes back to the platform servers")
    check(("", sent) in received.actions, "the user's own action is carried out")

    # plx2 leaves the setup.
    check(apply_setup(server, setup_stream(both[:1])) == 0, "a new setup without plx2")
    check(received.until(lambda: (DISCONNECTED, "plx2") in received.connections),
          "the user receives PlavikServerDisconnected for plx2")
    check(wait_lines(condition_log, [states_line("plx2", [("Licht", UNKNOWN), ("Tuer", UNKNOWN)])]),
          "the condition library gets plx2's events as unknown (%r)" % condition_lines(condition_log))
    check(plx2.server.wait_for(lambda: plx2.server.closed), "plx2's connection is closed")
    check((DISCONNECTED, "plx1") not in received.connections and received.connections.count((CONNECTED, "plx1")) == 1,
          "plx1 runs on")
    text = server.text()
    check(b"TaviPlavik: libTaviPlavik.so not loaded" not in text, "the bridge of the program's folder is bound")
    check(not any(password.encode() in text for password in passwords.values()), "no stored password in the log")
    user.close()


def body():
    pairs = peer.new_signing_pairs()
    peers = {}
    holder = {}

    def prepare(env):
        folder = os.path.dirname(env["HALCYRA_RUN_DIR"])
        libs = os.path.join(folder, "libs")
        os.makedirs(libs)
        for library in glob.glob(os.path.join(BIN, "*.so")):
            if os.path.basename(library) != "libTaviCondition.so":
                os.symlink(os.path.abspath(library), os.path.join(libs, os.path.basename(library)))
        os.symlink(os.path.join(TEST_LIBRARIES, "libTaviCondition.so"), os.path.join(libs, "libTaviCondition.so"))
        condition_log = os.path.join(folder, "condition.log")
        env.update(HALCYRA_LIB_DIR=libs, HALCYRA_TEST_CONDITION_OUT=condition_log)
        peer.install_signing_pairs(REG_TOOL, env, *pairs)
        subprocess.run([REG_TOOL, "set", fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", secrets.token_hex(16)],
                       check=True, env=env, timeout=60)
        os.environ["HALCYRA_REGISTRY"] = env["HALCYRA_REGISTRY"]
        for alias in ("plx1", "plx2"):
            peers[alias] = PlatformPeer(pairs, alias)
        holder.update(condition_log=condition_log,
                      passwords={alias: stored_password(("secret-" + alias).encode()) for alias in peers})

    try:
        return run_server(lambda server: scenario(server, peers, holder["passwords"], holder["condition_log"]),
                          prepare)
    finally:
        for platform_peer in peers.values():
            platform_peer.close()


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
