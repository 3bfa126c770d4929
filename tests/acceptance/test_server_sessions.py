#!/usr/bin/env python3
"""Client sessions of the real server end to end: login on the user port, the
back channel, pings, the inquiry, setup read and write on the setup port, the
refusal of a second setup client and the setup-changed notice.

Written from the client protocol's byte layouts:
  frame     uint32 L XOR 0x534F4642, uint32 L, payload, "BFOE"; L = len(payload) + 12
  payload   uint32 command word (bit 24: the sender wants an answer), then tagged
            fields: 0x81 bool (1 byte), 0x88 uint32, 0x89 int32, 0x8B int64,
            0x91 string (int32 n, n bytes, a zero byte), 0x94 block (int32 n, n bytes)
  answers   0 and the result fields; 0xFFFFFFFF, int32, int32 code, string text
  login     0xFF0002 string user, int32 version 1, int32 value -> 0, string challenge C
            0xFF0003 string MD5hex(MD5hex(digest) + C)          -> 0, int32 session id
  back ch.  0xFF0004 string MD5hex(response), int32 session id   -> 0
  .set      entries: uint8 type, uint8 name length, name; node (0): int32 count and
            the children; 1 bool, 2 int8, 3 int16, 4 int32, 5 int64, 6 8 bytes,
            7 text and 8 bytes: uint16 length and the data

The fixed ports of the server are used, so the test runs in its own network
namespace when it may (unshare -n); otherwise CTest's resource lock keeps it
apart from the other tests on these ports.
"""

import os
import socket
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from server_console import Console, server_env  # noqa: E402


SIGNATURE = 0x534F4642
TRAILER = b"BFOE"
REQUEST = 0x01000000
ERROR_WORD = 0xFFFFFFFF
DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, SETUP_BACK = 7800, 7803

CMD_INQUIRY = 0xFF0001
CMD_CONNECT_REQ = 0xFF0002
CMD_CONNECT = 0xFF0003
CMD_BACKCHANNEL = 0xFF0004
CMD_DISCONNECT = 0xFF0005
CMD_OPEN_FILE = 0xFF0006
CMD_CLOSE_FILE = 0xFF0007
CMD_READ_FILE = 0xFF0008
CMD_WRITE_FILE = 0xFF0009
CMD_ALIVE = 0xFF0020
CMD_PING = 4128
CMD_SETUPMODIFIED = 4112

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)
    return condition


# Frames, tagged fields and connections: the shared client of the end-to-end tests.
from halcyra_client import Connection, f_block, f_bool, f_i32, f_str, f_u32, md5hex  # noqa: E402
from halcyra_client import Fields as Reader  # noqa: E402


def response_for(digest, challenge):
    return md5hex(md5hex(digest) + challenge)


def read_error(reply):
    """The error answer after its word: (first value, code, text)."""
    return reply.i32(), reply.i32(), reply.string()


def login(port, user, digest, tamper=False):
    """Runs the single-user login; returns (connection, reply word, reader, session key)."""
    conn = Connection(port)
    conn.request(CMD_CONNECT_REQ, f_str(user) + f_i32(1) + f_i32(0))
    reply = conn.receive()
    word = reply.raw_u32()
    if word != 0:
        return conn, word, reply, None
    challenge = reply.string()
    response = response_for(digest, challenge)
    if tamper:
        response = response[:-1] + ("0" if response[-1] != "0" else "1")
    conn.request(CMD_CONNECT, f_str(response))
    reply = conn.receive()
    return conn, reply.raw_u32(), reply, (md5hex(response), challenge)


def back_channel(port, key, session):
    conn = Connection(port)
    conn.request(CMD_BACKCHANNEL, f_str(key) + f_i32(session))
    reply = conn.receive()
    return conn, reply


# ---- .set stream ---------------------------------------------------------------

KIND_NAMES = {1: "bool", 2: "int8", 3: "int16", 4: "int32", 5: "int64", 6: "time", 7: "text", 8: "bytes"}
KIND_CODES = {name: code for code, name in KIND_NAMES.items()}
FIXED = {1: "<?", 2: "<b", 3: "<h", 4: "<i", 5: "<q"}


def parse_set(data):
    """The tree as nested dicts; values as (kind name, value): ints, bools, text as str, bytes."""
    at = 0

    def entry():
        nonlocal at
        kind = data[at]
        length = data[at + 1]
        name = data[at + 2:at + 2 + length].decode("latin-1")
        at += 2 + length
        if kind == 0:
            (count,) = struct.unpack_from("<i", data, at)
            at += 4
            children = {}
            for _ in range(count):
                child_name, value = entry()
                children[child_name] = value
            return name, children
        if kind in FIXED:
            size = struct.calcsize(FIXED[kind])
            (value,) = struct.unpack_from(FIXED[kind], data, at)
            at += size
            return name, (KIND_NAMES[kind], value)
        if kind == 6:
            raw = data[at:at + 8]
            at += 8
            return name, ("time", raw)
        if kind in (7, 8):
            (length,) = struct.unpack_from("<H", data, at)
            at += 2
            raw = data[at:at + length]
            at += length
            return name, ("text", raw.decode("latin-1")) if kind == 7 else ("bytes", raw)
        raise AssertionError("unknown entry type %d" % kind)

    name, tree = entry()
    if at != len(data):
        raise AssertionError("%d bytes after the root" % (len(data) - at))
    return name, tree


def write_set(name, tree):
    """The .set stream of a tree in parse_set's form."""
    def entry(entry_name, value):
        raw_name = entry_name.encode("latin-1")
        if isinstance(value, dict):
            children = sorted(value.items(), key=lambda item: item[0].upper())
            return bytes([0, len(raw_name)]) + raw_name + struct.pack("<i", len(children)) + \
                b"".join(entry(k, v) for k, v in children)
        kind, data = value
        code = KIND_CODES[kind]
        head = bytes([code, len(raw_name)]) + raw_name
        if code in FIXED:
            return head + struct.pack(FIXED[code], data)
        if code == 6:
            return head + data
        raw = data.encode("latin-1") if code == 7 else data
        return head + struct.pack("<H", len(raw)) + raw
    return entry(name, tree)


def operator(user_id, name, password, access, second_ids=(), checksum=None):
    digest = md5hex(password)
    if checksum is None:
        checksum = md5hex("%d,%s,%d,%s" % (access, name.lower(), 0, digest))
    entry = {"Type": ("int32", 1), "UserID": ("int64", user_id), "Username": ("text", name),
             "Password": ("text", digest), "Checksum": ("text", checksum), "Fullname": ("text", name),
             "Description": ("text", ""), "RightProfile": ("int32", 0), "AccessProfile": ("int32", access),
             "Priority": ("int32", 0), "Modified": ("bool", False), "Configured": ("bool", False)}
    if second_ids:
        entry["SecondUsers"] = {str(i + 1): {"UserID": ("int64", sid), "Richtig": ("bool", True)}
                                for i, sid in enumerate(second_ids)}
    return entry


def find_node(tree, name):
    for key, value in tree.items():
        if isinstance(value, dict):
            if key.lower() == name.lower():
                return value
            found = find_node(value, name)
            if found is not None:
                return found
    return None


def read_setup(conn):
    conn.request(CMD_OPEN_FILE, f_bool(True) + f_str("setup.set"))
    if conn.receive().raw_u32() != 0:
        return None
    data = b""
    while True:
        conn.request(CMD_READ_FILE, f_bool(True))
        reply = conn.receive()
        if reply.raw_u32() != 0:
            return None
        last = reply.boolean()
        data += reply.block()
        if last:
            break
    conn.request(CMD_CLOSE_FILE)
    return data if conn.receive().raw_u32() == 0 else None


def write_setup(conn, data, block=16384):
    conn.request(CMD_OPEN_FILE, f_bool(False) + f_str("setup.set"))
    reply = conn.receive()
    word = reply.raw_u32()
    if word != 0:
        return word, read_error(reply)
    at = 0
    while True:
        piece = data[at:at + block]
        at += len(piece)
        last = at >= len(data)
        conn.request(CMD_WRITE_FILE, f_bool(True) + f_bool(last) + f_block(piece))
        reply = conn.receive()
        word = reply.raw_u32()
        if word != 0:
            return word, read_error(reply)
        if last:
            break
    conn.request(CMD_CLOSE_FILE)
    reply = conn.receive()
    word = reply.raw_u32()
    return word, read_error(reply) if word != 0 else None


# ---- the server ------------------------------------------------------------------

def start_server(folder):
    return Console(server_env(folder))


# ---- the cases ------------------------------------------------------------------

def test_digest_rule():
    check(response_for(DEFAULT_DIGEST, "0123456789abcdef0123456789abcdef") == "15bd7c1b7831283b076c4a8a62dff38e",
          "response of the default digest to the sample challenge")
    check(md5hex("15bd7c1b7831283b076c4a8a62dff38e") == "95f735229f0a7cd36e82f5d9d30dbb21",
          "session key of the sample response")


def test_login_request_bytes():
    # The connect request exactly as the layout gives it.
    conn = Connection(USER_PORT)
    payload = bytes.fromhex("0200ff01") + b"\x91" + bytes.fromhex("08000000") + b"Sysadmin\x00" + \
        b"\x89" + bytes.fromhex("01000000") + b"\x89" + bytes.fromhex("00000000")
    total = len(payload) + 12
    conn.sock.sendall(struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER)
    reply = conn.receive()
    check(reply.raw_u32() == 0, "connect request answered with 0")
    challenge = reply.string()
    check(len(challenge) == 32 and all(c in "0123456789abcdef" for c in challenge),
          "challenge is 32 lower-case hexadecimal characters")
    conn.close()
    second = Connection(USER_PORT)
    second.request(CMD_CONNECT_REQ, f_str("Sysadmin") + f_i32(1) + f_i32(0))
    reply = second.receive()
    reply.raw_u32()
    check(reply.string() != challenge, "every login gets a new challenge")
    second.close()


def test_login_failures():
    conn, word, reply, _ = login(USER_PORT, "Sysadmin", DEFAULT_DIGEST, tamper=True)
    check(word == ERROR_WORD and read_error(reply) == (0, 10, "CONNECTION FAILED - WRONG PASSWORD"),
          "wrong response: 0xFFFFFFFF, 0, 10, WRONG PASSWORD")
    check(conn.closed_within(10), "the server closes a failed login")
    conn.close()

    conn, word, reply, _ = login(USER_PORT, "Nobody", DEFAULT_DIGEST)
    check(word == ERROR_WORD and read_error(reply) == (0, 6, "CONNECTION FAILED - USER UNKNOWN"),
          "unknown user: code 6, USER UNKNOWN")
    conn.close()

    conn, word, reply, _ = login(USER_PORT, "Sysadmin", md5hex("another password"))
    check(word == ERROR_WORD and read_error(reply)[1:] == (10, "CONNECTION FAILED - WRONG PASSWORD"),
          "response from another digest: WRONG PASSWORD")
    conn.close()

    # An upper-case response is a wrong one.
    conn = Connection(USER_PORT)
    conn.request(CMD_CONNECT_REQ, f_str("sysADMIN") + f_i32(1) + f_i32(0))
    reply = conn.receive()
    reply.raw_u32()
    challenge = reply.string()
    conn.request(CMD_CONNECT, f_str(response_for(DEFAULT_DIGEST, challenge).upper()))
    reply = conn.receive()
    check(reply.raw_u32() == ERROR_WORD and read_error(reply)[2] == "CONNECTION FAILED - WRONG PASSWORD",
          "upper-case response refused")
    conn.close()

    # An interface version the server does not speak.
    for version, code, text in ((0, 2, "CONNECTION FAILED - WRONG INTERFACE NUMBER - CLIENT OLDER"),
                                (2, 3, "CONNECTION FAILED - WRONG INTERFACE NUMBER - SERVER OLDER")):
        conn = Connection(USER_PORT)
        conn.request(CMD_CONNECT_REQ, f_str("Sysadmin") + f_i32(version) + f_i32(0))
        reply = conn.receive()
        check(reply.raw_u32() == ERROR_WORD and read_error(reply) == (0, code, text),
              "interface version %d: code %d" % (version, code))
        conn.close()


def test_inquiry():
    conn = Connection(USER_PORT)
    conn.request(CMD_INQUIRY)
    reply = conn.receive()
    ok = reply.raw_u32() == 0
    texts = [reply.string() for _ in range(4)]
    values = [reply.i32() for _ in range(13)]
    check(ok and texts == ["Quandrel GmbH", "Halcyra", "", ""] and reply.left() == 0, "inquiry texts")
    check(values == [0, 6, 0, 5, 1, -1, -1, -1, 0, 0, 0, 0, 0], "inquiry values")
    # The connection goes on with the login.
    conn.request(CMD_CONNECT_REQ, f_str("Sysadmin") + f_i32(1) + f_i32(0))
    check(conn.receive().raw_u32() == 0, "login after an inquiry")
    conn.close()


def test_session_and_back_channel():
    """Returns the logged-in user client (command and back channel) for later cases."""
    conn, word, reply, keys = login(USER_PORT, "Sysadmin", DEFAULT_DIGEST)
    if not check(word == 0, "Sysadmin logs in on the user port"):
        return None
    session = reply.i32()
    check(reply.left() == 0 and session != 0, "connect answer holds the session id")
    key, _ = keys

    wrong, wrong_reply = back_channel(USER_BACK, key.upper(), session)
    check(wrong_reply.raw_u32() == ERROR_WORD and read_error(wrong_reply) == (0, 0, "BACKCHANNEL LOGIN FAILED"),
          "back channel with a wrong key: BACKCHANNEL LOGIN FAILED")
    wrong.close()
    wrong, wrong_reply = back_channel(USER_BACK, key, session + 7777)
    check(wrong_reply.raw_u32() == ERROR_WORD, "back channel with an unknown session refused")
    wrong.close()

    stranger = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        stranger.bind(("127.0.0.2", 0))
        stranger.settimeout(10)
        stranger.connect(("127.0.0.1", USER_BACK))
        other = Connection.__new__(Connection)
        other.sock = stranger
        other.request(CMD_BACKCHANNEL, f_str(key) + f_i32(session))
        reply = other.receive()
        check(reply.raw_u32() == ERROR_WORD and read_error(reply)[2] == "BACKCHANNEL LOGIN FAILED",
              "back channel from another address than the session's refused")
    except OSError as error:
        print("skip back channel from 127.0.0.2: %s" % error)
    finally:
        stranger.close()

    back, back_reply = back_channel(USER_BACK, key, session)
    check(back_reply.raw_u32() == 0 and back_reply.left() == 0, "back channel login answered with 0")

    again, again_reply = back_channel(USER_BACK, key, session)
    check(again_reply.raw_u32() == ERROR_WORD and read_error(again_reply)[2] == "BACKCHANNEL LOGIN FAILED",
          "a second back channel for the same session refused")
    again.close()
    return conn, back


def answer_ping(back):
    """The answer to an alive check: a telegram holding only the typed int32 0."""
    payload = f_i32(0)
    total = len(payload) + 12
    back.sock.sendall(struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER)


def test_pings(conn, back):
    conn.send(CMD_PING, f_u32(100))  # without the answer flag: nothing is answered
    times = []
    back.sock.settimeout(5)
    deadline = time.monotonic() + 10
    while len(times) < 8 and time.monotonic() < deadline:
        reply = back.receive()
        word = reply.raw_u32()
        if word == CMD_ALIVE | REQUEST:
            times.append(time.monotonic())
            answer_ping(back)
    check(len(times) == 8, "eight pings arrive on the back channel")
    if len(times) >= 3:
        gaps = [b - a for a, b in zip(times[1:], times[2:])]
        mean = sum(gaps) / len(gaps)
        # A loaded machine may delay single pings: the median gap stands for the interval.
        median = sorted(gaps)[len(gaps) // 2]
        check(mean >= 0.07 and median <= 0.4, "pings about every 100 ms (mean %.0f ms, median %.0f ms)" %
              (mean * 1000, median * 1000))
    conn.send(CMD_PING, f_u32(0))
    # Changing the interval pings once at once; pings already on their way may
    # still come while the session takes the change in, then the back channel
    # falls quiet: a silence of 0.6 s within 10 s, and nothing after it.
    deadline = time.monotonic() + 10
    quiet = False
    while not quiet and time.monotonic() < deadline:
        back.sock.settimeout(0.6)
        try:
            reply = back.receive()
        except socket.timeout:
            quiet = True
            continue
        if reply.raw_u32() == CMD_ALIVE | REQUEST:
            answer_ping(back)
    late = 0
    if quiet:
        back.sock.settimeout(0.5)
        try:
            late = 1 if back.receive().raw_u32() == CMD_ALIVE | REQUEST else 0
        except socket.timeout:
            pass
    check(quiet and late == 0, "interval 0 switches the ping off")


def test_no_ping_while_actions_flow(conn, back):
    """The back channel pings only when nothing was sent for the interval: its
    own actions, arriving every 50 ms, keep a 200 ms interval from pinging."""

    def pings_within(seconds, send_every=None, until_ping=False):
        """The pings within the time (or until the first), and the longest gap
        between two sends of this script or two actions received: a gap near the
        interval (a loaded machine held the script or the server back) lets the
        server ping rightly."""
        pings, last_send, last_action, gap = 0, None, None, 0.0
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not (until_ping and pings):
            now = time.monotonic()
            if send_every is not None and (last_send is None or now - last_send >= send_every):
                gap = max(gap, now - last_send) if last_send is not None else gap
                conn.send(4097, f_block(action_block(0)))
                last_send = now
            back.sock.settimeout(0.01)
            try:
                reply = back.receive()
            except socket.timeout:
                continue
            word = reply.raw_u32()
            if word == CMD_ALIVE | REQUEST:
                pings += 1
                answer_ping(back)
            elif word == 4097:
                now = time.monotonic()
                gap = max(gap, now - last_action) if last_action is not None else gap
                last_action = now
                if until_ping:
                    # A loaded server may still be sending actions queued earlier.
                    deadline = max(deadline, now + 5)
        return pings, gap

    conn.send(CMD_PING, f_u32(200))
    pings_within(0.5, send_every=0.05)  # the change pings once at once
    for attempt in range(3):
        pings, gap = pings_within(1.5, send_every=0.05)
        if gap < 0.15 or attempt == 2:
            break
        print("     a gap of %.0f ms in the flow of actions: measured again" % (gap * 1000))
    check(pings == 0 or gap >= 0.15, "no ping while actions arrive every 50 ms (%d, gap %.0f ms)" % (pings, gap * 1000))
    # The actions still on their way keep the channel busy a little longer:
    # the first ping comes within 5 s of the last of them.
    check(pings_within(5, until_ping=True)[0] == 1, "the pings come back once the actions stop")
    pings = pings_within(2.0)[0]
    check(pings >= 3, "then about every 200 ms (%d in 2 s)" % pings)
    conn.send(CMD_PING, f_u32(0))
    pings_within(0.6)


def action_block(sender, type_id=1):
    """The binary form of a parameterless action: kind 1, sender, recipient 0, type id."""
    return struct.pack("<iqqi", 1, sender, 0, type_id)


def test_sender_correction(server, conn, back):
    """The server takes the session's user as sender (Sysadmin, id 1)."""
    conn.send(4097, f_block(action_block(99)))
    check(server.wait_for(b"Faked message from 1, trying to correct the sender id!", 10),
          "a foreign sender id is corrected and logged")
    # The dispatcher hands the action to the logged-in users, the sender among them.
    back.sock.settimeout(10)
    sender = None
    try:
        while sender is None:
            reply = back.receive()
            word = reply.raw_u32()
            if word == CMD_ALIVE | REQUEST:
                answer_ping(back)
            elif word == 4097:
                block = reply.block()
                sender = struct.unpack_from("<q", block, 4)[0]
    except (socket.timeout, ConnectionError):
        pass
    check(sender == 1, "the corrected action goes on with sender 1")
    start = len(server.text())
    conn.send(4097, f_block(action_block(0)))
    conn.request(CMD_INQUIRY)  # answered after the action was handled
    conn.receive()
    tail = server.text()[start:]
    check(b"Faked message" not in tail, "sender 0 is taken as the session's user without a log line")


def test_session_guid(conn):
    guids = []
    for _ in range(2):
        conn.request(4167)
        reply = conn.receive()
        word = reply.raw_u32()
        host = reply.string()
        reply._tag(0x8B)
        low = reply.data[reply.at:reply.at + 8]
        reply.at += 8
        reply._tag(0x8B)
        high = reply.data[reply.at:reply.at + 8]
        reply.at += 8
        check(word == 4168 and host != "" and reply.left() == 0, "session GUID answer 4168 with the host name")
        guids.append(low + high)
    check(guids[0] == guids[1] and guids[0] != bytes(16), "the session GUID stays the same during a run")


def test_unhandled_command(conn):
    conn.request(0x7777)
    reply = conn.receive()
    check(reply.raw_u32() == 3 and reply.left() == 0, "unknown command with the answer flag: 3")


def test_setup_port(user_back):
    # A connection that never logs in does not lock the setup port.
    idle = Connection(SETUP_PORT)
    idle.send(CMD_INQUIRY | REQUEST)
    idle.receive()
    setup, word, reply, _ = login(SETUP_PORT, "Sysadmin", DEFAULT_DIGEST)
    if not check(word == 0, "Sysadmin logs in on the setup port"):
        return
    reply.i32()

    other = Connection(SETUP_PORT)
    other.request(CMD_CONNECT_REQ, f_str("Sysadmin") + f_i32(1) + f_i32(0))
    first = other.receive()
    check(first.raw_u32() == 0, "second setup client gets a challenge")
    challenge = first.string()
    other.request(CMD_CONNECT, f_str(response_for(DEFAULT_DIGEST, challenge)))
    refused = other.receive()
    check(refused.raw_u32() == ERROR_WORD and read_error(refused) == (1, 13, "SETUP CLIENT ALREADY LOGGED IN"),
          "second setup client: 1, 13, SETUP CLIENT ALREADY LOGGED IN")
    other.close()

    data = read_setup(setup)
    if not check(data is not None, "setup read on the setup port"):
        return
    root, tree = parse_set(data)
    check(root == "Halcyra Parameters", "the .set root is Halcyra Parameters")
    travo = find_node(tree, "TRAVO")
    check(travo is not None and travo.get("TCPPort") == ("int32", 7707), "the TRAVO node holds TCPPort 7707")

    word, error = write_setup(setup, data, block=1000)
    check(word == 0, "setup written on the setup port (%s)" % (error,))
    user_back.sock.settimeout(15)
    got = False
    try:
        while not got:
            reply = user_back.receive()
            word = reply.raw_u32()
            if word == CMD_ALIVE | REQUEST:
                answer_ping(user_back)
            got = word == CMD_SETUPMODIFIED and reply.left() == 0
    except (socket.timeout, ConnectionError):
        pass
    check(got, "the logged-in user client receives 4112 on its back channel")

    # The new setup is the running one: it reads back the same.
    again = read_setup(setup)
    check(again is not None and parse_set(again) == (root, tree), "the written setup reads back")

    # A setup with operators (written here from the layout) becomes the running one.
    check(write_set(root, tree) == data, "the test's .set writer gives back the bytes read")
    typed = dict(tree)
    typed["Users"] = {
        "alice": operator(10, "alice", "pa", 0x1, second_ids=(12,)),
        "bob": operator(11, "bob", "pb", 0x1),
        "carol": operator(12, "carol", "pc", 0x1),
        "dave": operator(13, "dave", "pd", 0x4),
        "eve": operator(14, "eve", "pe", 0x1, checksum="0" * 32),
        "fred": operator(15, "fred", "pf", 0x1 | 0x200),
    }
    typed.setdefault("Clients", {})
    # The update of the setup written before may still be finishing: the server
    # then refuses with "SETUP UPDATE PENDING" until it is done.
    deadline = time.monotonic() + 10
    while True:
        word, error = write_setup(setup, write_set("Halcyra Parameters", typed))
        if word == 0 or error is None or error[2] != "SETUP UPDATE PENDING" or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    check(word == 0, "setup with operators written (%s)" % (error,))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        conn, word, reply, _ = login(USER_PORT, "carol", md5hex("pc"))
        conn.close()
        if word == 0:
            break
        time.sleep(0.05)
    check(word == 0, "an operator of the new setup logs in")
    test_operator_logins()

    broken, error = write_setup(setup, b"\x00\x05Wrong")
    check(broken == 0xFFFFFFFF and error is not None and error[2] == "SETUP FILE CORRUPT",
          "a broken stream is received, and its close answered with the reason (%s)" % (error,))
    after = read_setup(setup)
    check(after is not None and parse_set(after)[0] == "Halcyra Parameters",
          "a broken stream leaves the setup as it was")

    setup.request(CMD_DISCONNECT)
    check(setup.receive().raw_u32() == 0, "disconnect acknowledged")
    setup.close()
    idle.close()

    # After the first setup client left, a new one is admitted.
    deadline = time.monotonic() + 10
    while True:
        conn, word, reply, _ = login(SETUP_PORT, "Sysadmin", DEFAULT_DIGEST)
        conn.close()
        if word == 0 or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    check(word == 0, "a new setup client is admitted after the first one left")


def two_user_login(first, second, digest1, digest2, responses=None):
    conn = Connection(USER_PORT)
    conn.request(0xFF0030, f_i32(2) + f_str(first) + f_str(second) + f_i32(1) + f_i32(0))
    reply = conn.receive()
    word = reply.raw_u32()
    if word != 0:
        conn.close()
        return word, read_error(reply)
    challenge = reply.string()
    one, two = responses or (response_for(digest1, challenge), response_for(digest2, challenge))
    conn.request(0xFF0031, f_str(one) + f_str(two))
    reply = conn.receive()
    word = reply.raw_u32()
    result = read_error(reply) if word == ERROR_WORD else reply.i32()
    return word, result, conn


def test_operator_logins():
    digests = {name: md5hex(password) for name, password in
               (("alice", "pa"), ("bob", "pb"), ("carol", "pc"), ("dave", "pd"), ("eve", "pe"), ("fred", "pf"))}
    cases = [
        ("alice", (0, 4, "CONNECTION FAILED - ANOTHER PASSWORD REQUIRED")),
        ("dave", (0, 0, "CONNECTION FAILED - ACCESS DENIED")),
        ("eve", (0, 10, "CONNECTION FAILED - PASSWORD CORRUPT")),
    ]
    for name, expected in cases:
        conn, word, reply, _ = login(USER_PORT, name, digests[name])
        check(word == ERROR_WORD and read_error(reply) == expected, "%s alone: %s" % (name, expected[2]))
        conn.close()

    first, word, reply, _ = login(USER_PORT, "bob", digests["bob"])
    check(word == 0, "bob logs in")
    second, word, reply, _ = login(USER_PORT, "BOB", digests["bob"])
    check(word == ERROR_WORD and read_error(reply) == (0, 0, "CONNECTION FAILED - ACCESS DENIED"),
          "bob cannot log in twice without the several-logins right")
    second.close()
    first.close()
    fred1, word1, _r, _k = login(USER_PORT, "fred", digests["fred"])
    fred2, word2, _r, _k = login(USER_PORT, "fred", digests["fred"])
    check(word1 == 0 and word2 == 0, "fred with the several-logins right logs in twice")
    fred1.close()
    fred2.close()

    word, result, conn = two_user_login("alice", "carol", digests["alice"], digests["carol"])
    check(word == 0 and result != 0, "alice with her second user carol logs in")
    conn.close()
    two_user_cases = [
        (("carol", "alice"), (0, 5, "CONNECTION FAILED - ONLY ONE PASSWORD REQUIRED")),
        (("alice", "ALICE"), (0, 12, "CONNECTION FAILED - AT LEAST TWO EQUAL USERNAMES alice")),
        (("alice", "nobody"), (0, 7, "CONNECTION FAILED - SECOND USER UNKNOWN")),
        (("alice", "bob"), (0, 7, "CONNECTION FAILED - SECOND USER UNKNOWN")),
        (("nobody", "carol"), (0, 6, "CONNECTION FAILED - USER UNKNOWN")),
    ]
    for (one, two), expected in two_user_cases:
        word, result, conn = two_user_login(one, two, digests.get(one, ""), digests.get(two, ""))
        check(word == ERROR_WORD and result == expected, "%s with %s: %s" % (one, two, expected[2]))
        conn.close()
    word, result, conn = two_user_login("alice", "carol", digests["alice"], digests["bob"])
    check(word == ERROR_WORD and result == (0, 10, "CONNECTION FAILED - WRONG PASSWORD"),
          "alice with carol and a wrong second response: WRONG PASSWORD")
    conn.close()


def test_shutdown_notice(server):
    """A client logged in when the server stops is told so on its back channel."""
    conn, word, reply, keys = login(USER_PORT, "Sysadmin", DEFAULT_DIGEST)
    if not check(word == 0, "a client logs in before the stop"):
        return None
    session = reply.i32()
    back, back_reply = back_channel(USER_BACK, keys[0], session)
    check(back_reply.raw_u32() == 0, "its back channel is accepted")
    result = {}
    stopper = threading.Thread(target=lambda: result.setdefault("code", server.stop()))
    stopper.start()
    back.sock.settimeout(15)
    notice = None
    try:
        while notice is None:
            reply = back.receive()
            word = reply.raw_u32()
            if word == 0xFE030001:
                reply._tag(0x8B)
                (notice,) = struct.unpack_from("<q", reply.data, reply.at)
    except (socket.timeout, ConnectionError) as error:
        print("no shutdown notice: %r" % (error,))
    check(notice == 10000, "CMD_SERVER_WANTS_TO_SHUTDOWN with 10000 ms on the back channel")
    back.close()
    conn.close()
    stopper.join(60)
    return result.get("code")


def run_with_server(cases):
    """Starts the server in a temporary folder, runs cases(server) and stops it; the exit code.
    cases returns the server's exit code when it stopped the server itself, else None."""
    with tempfile.TemporaryDirectory() as folder:
        server = start_server(folder)
        code = None
        try:
            if not check(server.wait_started(60), "server started"):
                print(server.text().decode("latin-1", "replace")[-4000:])
                return 1
            code = cases(server)
        except Exception as error:  # a protocol surprise: report it with the server's output
            check(False, "no exception (%r)" % (error,))
            code = None
        finally:
            if server.proc.poll() is None:
                code = server.stop()
            check(code == 0, "server stops with code 0 (%s)" % code)
        if failures:
            print(server.text().decode("latin-1", "replace")[-int(os.environ.get("HALCYRA_OUTPUT_TAIL", "6000")):])
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


def session_cases(server):
    test_login_request_bytes()
    test_login_failures()
    test_inquiry()
    session = test_session_and_back_channel()
    if session is not None:
        conn, back = session
        test_pings(conn, back)
        test_no_ping_while_actions_flow(conn, back)
        test_unhandled_command(conn)
        test_session_guid(conn)
        test_sender_correction(server, conn, back)
        test_setup_port(back)
        conn.close()
        back.close()
    return test_shutdown_notice(server)


def body():
    test_digest_rule()
    return run_with_server(session_cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
