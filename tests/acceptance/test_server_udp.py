#!/usr/bin/env python3
"""UDP discovery and the master election of the real server, end to end, in a
network namespace of its own. A peer written from the telegram layouts:

  datagram  one frame: uint32 L XOR 0x534F4642, uint32 L, body, "BFOE"
  body      int32 command id, then tagged fields (0x89 int32, 0x88 count,
            0x8B int64, 0x8C time stamp: int32 ms, int32 day number,
            0x91 text: int32 n, n bytes, NUL); a GUID is two int64 fields
  4160 alive          text host, GUID, int32 master
  4161 info request   text name, int32 reply port, version flag, lists flag,
                      notify clients, extended, reserved
  4162 client info    text address, int32 port (on the back channel)
  4163 info answer    text host, GUID, int32 master, int32 V, int32 L,
                      [V: int32, int32, time stamp], [L: I/O clients,
                      platform servers, recording servers (count; text, int32),
                      redundancy servers (count; text, GUID, int32)]
  4165 disconnect     text user, text admin, text digest, text free text
  4166 set master     text master, text user, text digest, text, [int32 flag]
  4167 / 4168         session GUID request / answer: text host, GUID
"""

import datetime
import os
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, SIGNATURE, TRAILER, Client, Fields, check, decode_message,  # noqa: E402
                            f_i32, f_str, log_in, md5hex, node, run_server, user_entry, v_bool, v_int, v_int64,
                            v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
UDP_PORT = 7704
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK, SETUP_BACK = 7800, 7801, 7803
A, B, OP, D = 1001, 1002, 1003, 10
USER_PORT_RIGHT, DEVICE_PORT_RIGHT, SYSTEM_ACTIONS = 0x1, 0x4, 0x40000
REDMASTER_CHANGED, DISCONNECT_USER = 460, 60
HOST = socket.gethostname()
PEER_GUID = bytes(range(0xA0, 0xB0))
ZERO_GUID = bytes(16)


def frame(command, fields=b""):
    body = struct.pack("<i", command) + fields
    total = len(body) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + body + TRAILER


def unframe(data):
    word0, total = struct.unpack_from("<II", data, 0)
    if word0 ^ total != SIGNATURE or total != len(data) or data[-4:] != TRAILER:
        raise AssertionError("bad frame")
    fields = Fields(data[8:-4])
    return struct.unpack("<i", struct.pack("<I", fields.raw_u32()))[0], fields


def f_guid(guid):
    return b"\x8b" + guid[:8] + b"\x8b" + guid[8:]


def guid(fields):
    low = fields.i64()
    high = fields.i64()
    return struct.pack("<qq", low, high)


def count(fields):
    return fields._fixed(0x88, "<I")


def stamp(fields):
    fields._tag(0x8C)
    value = struct.unpack_from("<ii", fields.data, fields.at)
    fields.at += 8
    return value


def parse_info(fields):
    info = {"host": fields.string(), "guid": guid(fields), "master": fields.i32(), "V": fields.i32(),
            "L": fields.i32()}
    if info["V"]:
        info["version"] = (fields.i32(), fields.i32())
        info["start"] = stamp(fields)
    if info["L"]:
        info["lists"] = [[(fields.string(), fields.i32()) for _ in range(count(fields))] for _ in range(3)]
        info["redundancy"] = [(fields.string(), guid(fields), fields.i32()) for _ in range(count(fields))]
    info["left"] = fields.left()
    return info


def probe_request(port, version=1, lists=1, notify=0):
    return frame(4161, f_str("probe") + f_i32(port) + f_i32(version) + f_i32(lists) + f_i32(notify) + f_i32(1)
                 + f_i32(0))


class Udp:
    """The reply socket on 127.0.0.1:P."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]

    def send(self, data, to=("127.0.0.1", UDP_PORT)):
        self.sock.sendto(data, to)

    def receive(self, seconds):
        self.sock.settimeout(seconds)
        try:
            data, source = self.sock.recvfrom(65536)
        except socket.timeout:
            return None, None
        return data, source

    def info(self, version=1, lists=1, notify=0, seconds=5):
        """Asks until an answer comes (the server may still be starting)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.send(probe_request(self.port, version, lists, notify))
            data, _ = self.receive(0.5)
            if data is not None:
                command, fields = unframe(data)
                if command == 4163:
                    return parse_info(fields), len(data)
        return None, 0


def setup_stream(extra_operator=False):
    users = [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT),
        user_entry("Op", 1, OP, "po", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
    ]
    if extra_operator:
        users.append(user_entry("E", 1, 1004, "pe", USER_PORT_RIGHT))
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False)])
    redundancy = node("Redundancy", [v_bool("Active", True), node("001", [v_text("Host", "peer-a")]),
                                     node("002", [v_text("Host", HOST)])])
    return node("Halcyra Parameters", [node("Users", users), node("Clients", [node("TaviIO", [client])]),
                                       redundancy])


def back_telegrams(client, seconds, want):
    """(command, fields) of the back channel until want(list) or the time is up."""
    got = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not want(got):
        client.back.sock.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            fields = client.back.receive()
        except socket.timeout:
            break
        word = fields.raw_u32()
        if word == 0xFF0020 | 0x01000000:
            client.back.sock.sendall(frame(0, f_i32(0)))
            continue
        command = word & 0xFFFFFF
        got.append((command, decode_message(fields.block()) if command == CMD_TAVIACTION else fields))
    return got


def params(message, formats):
    message.at = 0
    return message.params(formats)


def actions_of(telegrams, type_id):
    return [m for command, m in telegrams if command == CMD_TAVIACTION and m.type_id == type_id]


def session_guid(client):
    client.conn.send(4167)
    while True:
        fields = client.conn.receive()
        if fields.raw_u32() == 4168:
            return fields.string(), guid(fields)


def discovery(server, udp, operator):
    host, session = session_guid(operator)
    check(host == HOST, "4168 on the user port names the host %r" % host)
    info, size = udp.info()
    if not check(info is not None, "4161 from 127.0.0.1 is answered with 4163 at the reply port"):
        return None
    print("     answer: %r" % (info,))
    check(info["host"] == HOST and info["guid"] == session, "with the host name and the GUID that 4168 gives")
    check((info["master"], info["V"], info["L"], info["version"]) == (1, 1, 1, (6, 1)), "master 1, 1, 1, 6, 1")
    today = datetime.date.today().toordinal()
    check(abs(info["start"][1] - today) <= 1 and 0 <= info["start"][0] < 86400000,
          "the start stamp is of today (%r)" % (info["start"],))
    check(info["lists"] == [[("D", 0)], [], []] and info["left"] == 0 and size <= 1024,
          "the first list is (D, 0), the platform and recording lists are empty")
    check([(n, g) for n, g, _m in info["redundancy"]] == [("peer-a", ZERO_GUID), (HOST, ZERO_GUID)]
          or [n for n, _g, _m in info["redundancy"]] == ["peer-a", HOST], "the redundancy list names peer-a and the host")

    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        info, _ = udp.info()
        if info and info["lists"][0] == [("D", 1)]:
            break
        time.sleep(0.05)
    check(info is not None and info["lists"][0] == [("D", 1)], "after D logs in on 7701 the list shows (D, 1)")

    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream(extra_operator=True)) == 0, "a setup change that keeps D")
    changed = back_telegrams(operator, 20, lambda got: any(c == 4112 for c, _f in got))
    check(any(c == 4112 for c, _f in changed), "comes into force")
    info, _ = udp.info()
    check(info is not None and info["lists"][0] == [("D", 1)], "and D is still (D, 1)")
    setup.close()

    info, _ = udp.info(version=0, lists=1)
    check(info is not None and info["V"] == 0 and "version" not in info and info["left"] == 0,
          "version flag 0: no version numbers and no start stamp")

    udp.send(b"\x01\x02\x03")
    check(server.wait_for(b"WRONG UDP PACKET FROM 127.0.0.1", 10), "a 3-byte datagram logs WRONG UDP PACKET FROM 127.0.0.1")
    info, _ = udp.info(seconds=5)
    check(info is not None, "and the server answers the next request")

    # A trailer with encoding code 2 ("\x02CES"): the frame is refused by an exception.
    coded = probe_request(udp.port)[:-4] + b"\x02CES"
    udp.send(coded)
    check(server.wait_for(b"DO WHILE EXCEPTION IN UDP WAIT THREAD", 10),
          "a 4161 request with the trailer 0x53454302 is dropped with DO WHILE EXCEPTION IN UDP WAIT THREAD")
    info, _ = udp.info(seconds=5)
    check(info is not None, "and the server answers the next request")
    check(b"UDP SERVER WAIT THREAD TERMINATED" not in server.text(), "the UDP thread goes on")
    return session, d


def alive_telegrams(sock, seconds, want):
    got = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not want(got):
        sock.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            data, _source = sock.recvfrom(65536)
        except socket.timeout:
            break
        command, fields = unframe(data)
        if command == 4160:
            got.append((time.monotonic(), fields.string(), guid(fields), fields.i32()))
    return got


def redundancy(server, udp, operator, session, started):
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    peer.bind(("127.0.0.2", UDP_PORT))
    alive = alive_telegrams(peer, 15, lambda got: len(got) >= 3)
    print("     alive: %r" % ([(round(t - started, 2), n, m) for t, n, _g, m in alive],))
    check(len(alive) >= 3 and all(n == HOST and g == session for _t, n, g, _m in alive),
          "a peer on 127.0.0.2:7704 receives the server's 4160 with its name and GUID")
    check(len(alive) >= 3 and alive[0][0] - started >= 4.0, "the first about 5 s after the start")
    gaps = [b[0] - a[0] for a, b in zip(alive, alive[1:])]
    check(gaps and all(0.5 <= g <= 3.0 for g in gaps), "then about once a second (%r)" % (gaps,))
    check(alive and alive[-1][3] == 1, "claiming master while nobody else does")

    claim = frame(4160, f_str("peer-a") + f_guid(PEER_GUID) + f_i32(1))
    next_claim = 0
    seen = []
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        if time.monotonic() >= next_claim:
            peer.sendto(claim, ("127.0.0.1", UDP_PORT))
            next_claim = time.monotonic() + 0.5
        seen += alive_telegrams(peer, 0.1, lambda got: False)
        if seen and seen[-1][3] == 0:
            break
    check(seen and seen[-1][3] == 0, "while peer-a claims, the server's 4160 carries master 0")
    peer.sendto(claim, ("127.0.0.1", UDP_PORT))
    info, _ = udp.info()
    check(info is not None and info["master"] == 0 and info["redundancy"][0] == ("peer-a", PEER_GUID, 1),
          "and its 4161 answer master 0 with the entry (peer-a, G, 1)")

    stopped = time.monotonic()
    alive_telegrams(peer, 7, lambda got: False)
    later = alive_telegrams(peer, 5, lambda got: got and got[-1][3] == 1)
    check(later and later[-1][3] == 1, "7 s after the peer stops its 4160 carries master 1 again")
    info, _ = udp.info()
    check(info is not None and info["master"] == 1 and info["redundancy"][0][2] == 0,
          "and the 4161 answer too (%s)" % (info and info["redundancy"],))
    def wanted(got):
        return any(params(m, "ss") == ["peer-a", HOST] for m in actions_of(got, REDMASTER_CHANGED))

    changes = [params(m, "ss") for m in actions_of(back_telegrams(operator, 5, wanted), REDMASTER_CHANGED)]
    print("     master changes seen by A: %r (%.1f s after the peer stopped)" % (changes, time.monotonic() - stopped))
    check(["peer-a", HOST] in changes, "operator A received RedMasterServerChanged(peer-a, own name)")
    peer.close()


def master_requests(server, udp, operator, b):
    set_master = lambda user, digest: frame(4166, f_str(HOST) + f_str(user) + f_str(digest) + f_str(""))
    udp.send(set_master("Sysadmin", DEFAULT_DIGEST))
    got = back_telegrams(operator, 10, lambda got: any(c == 4166 for c, _f in got))
    telegram = [f for c, f in got if c == 4166]
    check(telegram and telegram[0].string() == HOST and telegram[0].string() == "",
          "4166 naming the server with Sysadmin's digest: A's back channel gets 4166 with the own name")
    udp.send(set_master("Sysadmin", "0" * 32))
    check(server.wait_for(b"UDP_SETMASTERSERVER INVALID ADMIN: Sysadmin", 10), "a wrong digest is refused by name")
    check(DEFAULT_DIGEST.encode() not in server.text() and b"0" * 32 not in server.text(), "and no digest is logged")
    udp.send(set_master("Op", md5hex("po")))
    check(server.wait_for(b"UDP_SETMASTERSERVER INVALID ADMIN: Op", 10),
          "an operator without the right to send system actions is refused")
    check(not [c for c, _f in back_telegrams(operator, 1, lambda got: False) if c == 4166], "and nothing reaches A")

    udp.send(probe_request(0))
    check(server.wait_for(b"DROPPED: REPLY PORT 0", 10), "a request with reply port 0 is dropped with a log line")
    udp.send(frame(4165, f_str("B") + f_str("Op") + f_str(md5hex("po")) + f_str("")))
    check(server.wait_for(b"UDP_DISCONNECTUSER INVALID ADMIN: Op", 10),
          "a disconnect request from an operator without the system right is refused")

    udp.send(probe_request(udp.port, notify=1))
    udp.send(probe_request(udp.port, notify=1))
    got = back_telegrams(operator, 3, lambda got: False)
    infos = [(f.string(), f.i32()) for c, f in got if c == 4162]
    check(infos == [("127.0.0.1", udp.port)], "two requests with notify 1 within a second bring A one 4162 (%r)" % infos)
    answers = [udp.receive(2)[0] for _ in range(2)]
    check(all(a is not None for a in answers), "both requests are answered")

    udp.send(frame(4165, f_str("B") + f_str("Sysadmin") + f_str(DEFAULT_DIGEST) + f_str("go away")))
    check(server.wait_for(b"UDP_DISCONNECTUSER: B", 10), "4165 for B with Sysadmin's credentials is accepted")
    disconnects = actions_of(back_telegrams(operator, 5, lambda got: actions_of(got, DISCONNECT_USER)),
                             DISCONNECT_USER)
    if disconnects:
        check(params(disconnects[0], "qsqs") == [B, "B", 1, "go away"],
              "DisconnectUser(B's id, B, 1, text) is dispatched")
    else:
        check(b.conn.closed_within(5), "B's session closes")


def scenario(server, started):
    udp = Udp()
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with the operators, I/O client D and redundancy written")
    setup.close()
    operator = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    found = discovery(server, udp, operator)
    if found is None:
        return
    session, d = found
    redundancy(server, udp, operator, session, started)
    master_requests(server, udp, operator, b)
    for client in (operator, b, d):
        client.close()


def body():
    def prepare(env):
        subprocess.run([os.path.join(BIN, "halcyra-reg"), "set", "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\UDPBroadcast",
                        "Entry1", "string", "127.0.0.2"], env=env, check=True)
        prepare.started = time.monotonic()

    return run_server(lambda server: scenario(server, prepare.started), prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
