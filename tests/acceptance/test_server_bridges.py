#!/usr/bin/env python3
"""The bridge to the recording product's servers, end to end: a peer playing a
recording server listens on 127.0.0.1:P and the server connects to it when a
setup names it. Written from the layouts:

  connection  frames of a uint32 length (little-endian) and that many bytes,
              one action in the recording library's binary form:
              int32 2 (version), int32 code, a presence byte 0 (no
              description), then per parameter a presence byte 1 and the
              value: a number an int32, a text an int32 count of UTF-16 units
              with the terminating zero and the units
  4108        the wrapped action (type 4096 + code 12): string server name,
              then the library's binary form
  130         state query ?GetIPFailoverInfo(int32 index); the answer
              !IPFailoverInfo: int32, str, int64, int32, str, str, str, int64,
              int32, str, str, str, bool; else !Nothing (type 0)
  450/451     MirraneServerConnected / MirraneServerDisconnected(string name)
"""

import os
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import KIND_ACTION, query, until  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, check, encode_message, f_i32, f_str, log_in, node,  # noqa: E402
                            run_server, user_entry, v_bool, v_int, v_int64, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402
from test_server_udp import (DEFAULT_DIGEST, DEVICE_PORT_RIGHT, HOST, PEER_GUID, SETUP_BACK, SETUP_PORT, UDP_PORT, USER_BACK,  # noqa: E402
                             USER_PORT, USER_PORT_RIGHT, Udp, f_guid, frame)

A, D = 1001, 10
MRV_BASE = 4096
CONNECTED, DISCONNECTED = 450, 451
FAILOVER = 130
# The stand-in library's action of code 12 (class 2): the number 77 and "hello".
MRV_EVENT = (struct.pack("<iib", 2, 12, 0) + b"\1" + struct.pack("<i", 77)
             + b"\1" + struct.pack("<i", 6) + "hello\0".encode("utf-16-le"))


def setup_stream(peer_port=None, enabled=True):
    # (a setup without a client list does not come into force)
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False)])
    children = [node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
                               user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)])]),
                node("Clients", [node("TaviIO", [client])]),
                node("Redundancy", [v_bool("Active", True), node("001", [v_text("Host", "peer-a")]),
                                    node("002", [v_text("Host", HOST)])])]
    if peer_port is not None:
        rec1 = node("001", [v_text("Alias", "rec1"), v_text("Host", "127.0.0.1:%d" % peer_port),
                            v_text("User", "u"), v_text("Password", "M1:c2VjcmV0"),
                            v_bool("DeactivateLiveCheck", False), v_bool("Enabled", enabled)])
        children.append(node("TaviMrvServer", [rec1]))
    return node("Halcyra Parameters", children)


def apply_setup(server, data):
    """Writes the setup and waits until the server has loaded it; 0 on success."""
    loaded = server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT")
    # The last apply's session may still be ending on the server.
    setup = log_in(SETUP_PORT, SETUP_BACK, "Sysadmin", digest=DEFAULT_DIGEST)
    code = write_setup(setup.conn, data)
    deadline = time.monotonic() + 20
    while code == 0 and server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT") == loaded:
        if time.monotonic() > deadline:
            code = -3
            break
        time.sleep(0.05)
    setup.close()
    return code


def wrapped(server_name, raw):
    return encode_message(KIND_ACTION, MRV_BASE + 12, [("s", server_name)]) + raw


def actions(client, seconds, want):
    got = client.messages(seconds, lambda t: want([m for c, _h, m in t if c == CMD_TAVIACTION and m is not None]))
    return [m for c, _h, m in got if c == CMD_TAVIACTION and m is not None]


def named(messages, type_id):
    out = []
    for m in messages:
        if m.type_id == type_id:
            m.at = 0
            out.append(m.take("s"))
    return out


class Peer:
    """The recording server: one listening socket, one connection at a time."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.conn = None

    def accept(self, seconds):
        self.listener.settimeout(seconds)
        try:
            self.conn, _ = self.listener.accept()
        except socket.timeout:
            return False
        return True

    def send_frame(self, data):
        self.conn.sendall(struct.pack("<I", len(data)) + data)

    def receive_frame(self, seconds):
        """The next frame's bytes, b"" when the connection closed, None on time-out."""
        deadline = time.monotonic() + seconds
        data = b""
        while True:
            if len(data) >= 4:
                length = struct.unpack_from("<I", data)[0]
                if len(data) >= 4 + length:
                    return data[4:4 + length]
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.conn.settimeout(left)
            try:
                piece = self.conn.recv(65536)
            except socket.timeout:
                return None
            except ConnectionError:
                return b""
            if not piece:
                return b""
            data += piece


def recording_list(udp):
    info, _ = udp.info()
    return info["lists"][2] if info else None


def failover(operator):
    answer = query(operator, FAILOVER, 0, handle=31)
    values = answer.params("isqisssqisss?") if answer is not None and answer.type_id == FAILOVER else answer
    check(values == [0, "rec1", 1, 1, "", "", "", 0, 0, "", "", "127.0.0.1", True],
          "state query 130 for index 0 answers the entry of rec1 (%r)" % (values,))
    answer = query(operator, FAILOVER, 5, handle=32)
    check(answer is not None and answer.type_id == 0, "for index 5 !Nothing")


def not_master(server, udp, operator, peer):
    claim = frame(4160, f_str("peer-a") + f_guid(PEER_GUID) + f_i32(1))
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sender.bind(("127.0.0.2", UDP_PORT))

    def master():
        sender.sendto(claim, ("127.0.0.1", UDP_PORT))
        info, _ = udp.info(seconds=1)
        return info["master"] if info else None

    if not check(until(master, 0, 15) == 0, "while peer-a claims to be master the server is not"):
        sender.close()
        return
    operator.send_message(CMD_TAVIACTION, wrapped("rec1", MRV_EVENT))
    echoed = actions(operator, 10, lambda got: named(got, MRV_BASE + 12))
    check(named(echoed, MRV_BASE + 12) == ["rec1"], "the operator's action is carried out")
    sender.sendto(claim, ("127.0.0.1", UDP_PORT))
    check(peer.receive_frame(1.5) is None, "but does not reach the peer")
    sender.close()


def scenario(server):
    udp = Udp()
    peer = Peer()
    check(apply_setup(server, setup_stream()) == 0, "setup with the operator")
    operator = log_in(USER_PORT, USER_BACK, "A", "pa")

    check(apply_setup(server, setup_stream(peer.port)) == 0, "setup with rec1 (Host 127.0.0.1:P, Enabled)")
    if not check(peer.accept(15), "the server connects to the peer"):
        return
    got = actions(operator, 10, lambda got: named(got, CONNECTED))
    check(named(got, CONNECTED) == ["rec1"], "the operator receives MirraneServerConnected(rec1)")
    check(until(lambda: recording_list(udp), [("rec1", 1)], 30) == [("rec1", 1)],
          "the 4161 answer lists (rec1, 1), marked connected within the setup update that names it")

    peer.send_frame(MRV_EVENT)
    got = actions(operator, 10, lambda got: named(got, MRV_BASE + 12))
    received = [m for m in got if m.type_id == MRV_BASE + 12]
    check(len(received) == 1 and received[0].body == struct.pack("<i", 4) + b"rec1" + MRV_EVENT,
          "a frame from the peer reaches the operator as action 4108 naming rec1 with the same bytes")
    check(peer.receive_frame(1.0) is None, "and nothing goes back to the peer")

    operator.send_message(CMD_TAVIACTION, wrapped("rec1", MRV_EVENT))
    check(peer.receive_frame(10) == MRV_EVENT, "the operator's action 4108 for rec1 reaches the peer as one frame")
    check(peer.receive_frame(0.5) is None, "and only one")

    failover(operator)
    not_master(server, udp, operator, peer)

    peer.conn.close()
    got = actions(operator, 10, lambda got: named(got, DISCONNECTED))
    check(named(got, DISCONNECTED) == ["rec1"], "the peer closing gives MirraneServerDisconnected(rec1)")
    check(until(lambda: recording_list(udp), [("rec1", 0)], 10) == [("rec1", 0)], "and (rec1, 0)")

    if check(peer.accept(15), "the server connects again"):
        check(apply_setup(server, setup_stream(peer.port, enabled=False)) == 0, "a setup change that disables rec1")
        check(peer.receive_frame(10) == b"", "closes the peer's connection")
    check(b"TaviPlavik: libTaviPlavik.so not loaded" not in server.text(),
          "the platform library of the program's folder is bound")
    check(b"c2VjcmV0" not in server.text() and b"secret" not in server.text(), "no password in the log")
    operator.close()


def body():
    def prepare(env):
        # The bridge connects to rec1 before the setup update that names it has
        # rebuilt the server's status lists: the connection must still show.
        env["HALCYRA_TAVIMRV_WAIT_FIRST_ATTEMPT"] = "1"
        subprocess.run([os.path.join(BIN, "halcyra-reg"), "set", "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\UDPBroadcast",
                        "Entry1", "string", "127.0.0.2"], env=env, check=True)

    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
