#!/usr/bin/env python3
"""Hostile clients against the real server: broken frames, lying lengths, garbage
fields before and after the login, and back channels that try to reach a session
they do not belong to. After every round the server must still answer an inquiry
and accept a proper login; at the end it must stop cleanly.

Frame and field layouts as in test_server_sessions.py (written from the client
protocol, not from the server's code).
"""

import os
import random
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from test_server_sessions import (  # noqa: E402
    CMD_BACKCHANNEL, CMD_CONNECT, CMD_CONNECT_REQ, CMD_INQUIRY, CMD_OPEN_FILE, DEFAULT_DIGEST, DEVICE_PORT,
    ERROR_WORD, REQUEST, SETUP_BACK, SETUP_PORT, SIGNATURE, TRAILER, USER_BACK, USER_PORT, Connection, back_channel,
    check, f_block, f_bool, f_i32, f_str, login, read_error, run_with_server)

DEVICE_BACK = 7801


def raw(conn, data):
    try:
        conn.sock.sendall(data)
    except OSError:
        pass


def frame(payload):
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def drain_closed(conn, seconds=5):
    """True when the server closed the connection (or answered and then closed) within the time."""
    conn.sock.settimeout(seconds)
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            if conn.sock.recv(65536) == b"":
                return True
    except socket.timeout:
        return False
    except OSError:
        return True
    return False


def server_healthy(server, what):
    """An inquiry is answered and Sysadmin logs in on the user port."""
    ok = server.proc.poll() is None
    if ok:
        try:
            conn = Connection(USER_PORT)
            conn.request(CMD_INQUIRY)
            ok = conn.receive().raw_u32() == 0
            conn.close()
            conn, word, _, _ = login(USER_PORT, "Sysadmin", DEFAULT_DIGEST)
            conn.close()
            ok = ok and word == 0
        except (OSError, ConnectionError, AssertionError):
            ok = False
    return check(ok, "server healthy after " + what)


# ---- before the login ----------------------------------------------------------

BROKEN_FRAMES = [
    ("bad signature", struct.pack("<II", 12345, 20) + b"\x02\x00\xff\x01" + b"\x00" * 4 + TRAILER),
    ("length below the frame's own size", struct.pack("<II", 4 ^ SIGNATURE, 4) + TRAILER),
    ("length of 2 GiB", struct.pack("<II", 0x7FFFFFFF ^ SIGNATURE, 0x7FFFFFFF) + b"\x00" * 64),
    ("length of 4 GiB - 1", struct.pack("<II", 0xFFFFFFFF ^ SIGNATURE, 0xFFFFFFFF) + b"\x00" * 64),
    ("bad trailer", struct.pack("<II", 16 ^ SIGNATURE, 16) + b"\x02\x00\xff\x01" + b"XXXX"),
    ("string longer than the frame", frame(struct.pack("<I", CMD_CONNECT_REQ | REQUEST) + b"\x91" +
                                           struct.pack("<i", 100000) + b"abc")),
    ("negative string length", frame(struct.pack("<I", CMD_CONNECT_REQ | REQUEST) + b"\x91" +
                                     struct.pack("<i", -5) + b"abc\x00" + f_i32(1) + f_i32(0))),
    ("string without its zero byte", frame(struct.pack("<I", CMD_CONNECT_REQ | REQUEST) + b"\x91" +
                                           struct.pack("<i", 3) + b"abcd" + f_i32(1) + f_i32(0))),
    ("unknown field tag", frame(struct.pack("<I", CMD_CONNECT_REQ | REQUEST) + b"\x7f" + b"\x00" * 8)),
    ("command word only", frame(struct.pack("<I", CMD_CONNECT_REQ | REQUEST))),
    ("empty payload", frame(b"")),
    ("truncated frame", struct.pack("<II", 64 ^ SIGNATURE, 64) + b"\x02\x00\xff\x01"),
]


# Frames after which the server may go on waiting within its login time-out.
WAITING = {"truncated frame", "string without its zero byte", "empty payload"}


def test_broken_frames(server):
    # All at once: a server that waits out its login time-out on one of them
    # still finishes the round within one time-out.
    open_ = []
    for what, data in BROKEN_FRAMES:
        for port in (USER_PORT, SETUP_PORT, DEVICE_PORT, USER_BACK):
            conn = Connection(port)
            raw(conn, data)
            open_.append((what, port, conn))
    deadline = time.monotonic() + 40
    for what, port, conn in open_:
        if what in WAITING:
            conn.close()  # the server waits on (for the rest, or for a proper telegram); the peer goes away
            continue
        check(drain_closed(conn, max(0.1, deadline - time.monotonic())),
              "%s on port %d: connection ends" % (what, port))
        conn.close()
    server_healthy(server, "broken frames")


def test_long_user_names(server):
    for length in (33, 1000, 60000):
        conn = Connection(USER_PORT)
        try:
            conn.request(CMD_CONNECT_REQ, f_str("S" * length) + f_i32(1) + f_i32(0))
            reply = conn.receive()
            word = reply.raw_u32()
            if word == 0:
                reply.string()
                conn.request(CMD_CONNECT, f_str("0" * 32))
                reply = conn.receive()
                word = reply.raw_u32()
                check(word == ERROR_WORD and read_error(reply)[1] == 6, "user name of %d bytes: unknown" % length)
            else:
                check(word == ERROR_WORD, "user name of %d bytes refused" % length)
        except (ConnectionError, OSError, AssertionError):
            check(True, "user name of %d bytes: connection closed" % length)
        conn.close()
    server_healthy(server, "long user names")


def test_random_garbage(server):
    rng = random.Random(20261216)
    for round_ in range(40):
        port = (USER_PORT, SETUP_PORT, DEVICE_PORT, USER_BACK, SETUP_BACK, DEVICE_BACK)[round_ % 6]
        conn = Connection(port)
        body = bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 200)))
        word = rng.choice([CMD_CONNECT_REQ, CMD_CONNECT, 0xFF0030, 0xFF0031, CMD_BACKCHANNEL, CMD_INQUIRY,
                           rng.getrandbits(32)])
        raw(conn, frame(struct.pack("<I", word | REQUEST) + body))
        conn.close()
    server_healthy(server, "random telegrams before the login")


# ---- after the login -------------------------------------------------------------

def logged_in(port, seconds=20):
    # The last case's session of the same user may still be ending on the
    # server, which refuses a second login of it until then.
    deadline = time.monotonic() + seconds
    while True:
        conn, word, reply, keys = login(port, "Sysadmin", DEFAULT_DIGEST)
        if word == 0:
            return conn, reply.i32(), keys[0]
        conn.close()
        if time.monotonic() > deadline:
            return None, None, None
        time.sleep(0.1)


def still_answers(conn):
    """Sends an inquiry and reads on until its answer (earlier replies are skipped)."""
    try:
        conn.request(CMD_INQUIRY)
        for _ in range(4):
            reply = conn.receive()
            if reply.raw_u32() == 0 and reply.left() > 0 and reply.data[reply.at] == 0x91 and \
                    reply.string() == "Quandrel GmbH":
                return True
    except (OSError, ConnectionError, AssertionError):
        pass
    return False


MESSAGE_TELEGRAMS = [
    ("action with an empty block", 4097, f_block(b"")),
    ("action with a short block", 4097, f_block(struct.pack("<i", 1))),
    ("action block of a huge length", 4097, b"\x94" + struct.pack("<i", 0x7FFFFF00) + b"\x00" * 16),
    ("action block of a negative length", 4097, b"\x94" + struct.pack("<i", -1) + b"\x00" * 16),
    ("action of an unknown type", 4097, f_block(struct.pack("<iqqi", 1, 0, 0, 0x7FFFFFFF) + b"\xff" * 40)),
    ("action claiming a huge text", 4097, f_block(struct.pack("<iqqi", 1, 0, 0, 1) + struct.pack("<i", 0x7FFFFFFF))),
    ("activity as an action", 4097, f_block(struct.pack("<iqqi", 2, 0, 0, 1))),
    ("state query without fields", 4099, b""),
    ("database query garbage", 4103, f_block(b"\x08" * 33)),
    ("named action, name of 5000 bytes", 4101, f_str("x" * 5000) + f_block(struct.pack("<iqqi", 1, 0, 0, 1))),
    ("named action, negative name length", 4101, b"\x91" + struct.pack("<i", -100) + b"\x00"),
    ("ping without its value", 4128, b""),
    ("ping with a negative interval", 4128, f_i32(-1)),
    ("async qualifier cut short", 0xFF0014, struct.pack("<q", 5)),
    ("async execute without the command", 0xFF0014, struct.pack("<qi", 5, 0xFF0015)),
    ("async answer with trailing bytes", 0xFF0014, struct.pack("<qii", 5, 0xFF0016, 7)),
    ("open file without fields", CMD_OPEN_FILE, b""),
    ("read block outside a transfer", 0xFF0008, f_bool(True)),
    ("write block outside a transfer", 0xFF0009, f_bool(True) + f_bool(True) + f_block(b"abc")),
    ("close file outside a transfer", 0xFF0007, b""),
]


def test_garbage_in_session(server):
    for port in (USER_PORT, DEVICE_PORT, SETUP_PORT):
        conn, _session, _key = logged_in(port)
        if not check(conn is not None, "login on port %d" % port):
            continue
        for what, word, fields in MESSAGE_TELEGRAMS:
            conn.send(word | REQUEST, fields)
            if what == "open file without fields" and port != USER_PORT:
                # A malformed open-file telegram: its own error answer, then the error result.
                reply = conn.receive()
                check(reply.raw_u32() == ERROR_WORD and read_error(reply)[2] == "OPEN FILE COMMAND FAILED",
                      "port %d: %s answered OPEN FILE COMMAND FAILED" % (port, what))
                check(conn.receive().raw_u32() == 3, "port %d: %s then the error result" % (port, what))
            # Well-framed telegrams with bad fields are refused one by one; the session goes on.
            if not check(still_answers(conn), "port %d: session goes on after %s" % (port, what)):
                conn.close()
                conn, _session, _key = logged_in(port)
                if not check(conn is not None, "login again on port %d after %s" % (port, what)):
                    break
        if conn is not None:
            conn.close()
    server_healthy(server, "garbage inside sessions")


def test_write_without_rights_to_file(server):
    """The device port refuses a store; the user port does not know the file commands."""
    conn, _session, _key = logged_in(DEVICE_PORT)
    if conn is not None:
        conn.request(CMD_OPEN_FILE, f_bool(False) + f_str("../../etc/passwd"))
        reply = conn.receive()
        check(reply.raw_u32() == ERROR_WORD and read_error(reply)[2] == "COULD NOT CREATE FILE",
              "device port: storing a file refused")
        conn.close()
    conn, _session, _key = logged_in(USER_PORT)
    if conn is not None:
        conn.request(CMD_OPEN_FILE, f_bool(True) + f_str("setup.set"))
        reply = conn.receive()
        check(reply.raw_u32() == 3 and reply.left() == 0, "user port: open file is an unknown command")
        conn.close()


def test_back_channel_of_another_port(server):
    """A session's back channel must be on the back-channel port of the session's own port."""
    conn, session, key = logged_in(SETUP_PORT)
    if not check(conn is not None, "login on the setup port"):
        return
    for port in (USER_BACK, DEVICE_BACK):
        wrong, reply = back_channel(port, key, session)
        check(reply.raw_u32() == ERROR_WORD and read_error(reply)[2] == "BACKCHANNEL LOGIN FAILED",
              "setup session's back channel on port %d refused" % port)
        wrong.close()
    right, reply = back_channel(SETUP_BACK, key, session)
    check(reply.raw_u32() == 0, "setup session's back channel on its own port accepted")
    right.close()
    conn.close()

    # A key of another length than 32, a session id of 0 and of another session.
    conn, session, key = logged_in(USER_PORT)
    if conn is None:
        return
    for what, fields in (("an empty key", f_str("") + f_i32(session)),
                         ("the key after 1000 other bytes", f_str("0" * 1000 + key) + f_i32(session)),
                         ("session 0", f_str(key) + f_i32(0)),
                         ("session -1", f_str(key) + f_i32(-1)),
                         ("the fields swapped", f_i32(session) + f_str(key)),
                         ("no fields", b"")):
        other = Connection(USER_BACK)
        other.request(CMD_BACKCHANNEL, fields)
        try:
            reply = other.receive()
            refused = reply.raw_u32() == ERROR_WORD
        except (OSError, ConnectionError, AssertionError):
            refused = True
        check(refused, "back channel with %s refused" % what)
        other.close()
    back, reply = back_channel(USER_BACK, key, session)
    check(reply.raw_u32() == 0, "the session's own back channel still accepted after the attempts")
    back.close()
    conn.close()


def hostile_cases(server):
    for case in (test_broken_frames, test_long_user_names, test_random_garbage, test_garbage_in_session,
                 test_write_without_rights_to_file, test_back_channel_of_another_port):
        started = time.monotonic()
        case(server)
        print("%s: %.1f s" % (case.__name__, time.monotonic() - started))
    server_healthy(server, "all rounds")
    return None


def body():
    return run_with_server(hostile_cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
