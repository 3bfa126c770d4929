"""A small client of the server's wire formats, for the end-to-end tests.

Written from the byte layouts:
  frame     uint32 L XOR 0x534F4642, uint32 L, payload, "BFOE"; L = len(payload) + 12
  payload   uint32 command word (bit 24: the sender wants an answer), then tagged
            fields: 0x81 bool (1 byte), 0x88 uint32, 0x89 int32, 0x8B int64,
            0x91 string (int32 n, n bytes, a zero byte), 0x94 block (int32 n, n bytes)
  login     0xFF0002 string user, int32 version 1, int32 value -> 0, string challenge C
            0xFF0003 string MD5hex(MD5hex(digest) + C)          -> 0, int32 session id
  back ch.  0xFF0004 string MD5hex(response), int32 session id   -> 0
  messages  4097 action / 4098 activity: block with the binary message;
            4099 state query / 4100 state answer: int64 handle, block
  binary    int32 kind, int64 sender, int64 recipient, int32 type id, then the
            parameters: integers little-endian, bool 1 byte, string int32 n + bytes
  .set      entries: uint8 type, uint8 name length, name; node (0): int32 count and
            the children; 1 bool, 4 int32, 5 int64, 7 text: uint16 length and the data
"""

import hashlib
import os
import socket
import struct
import sys
import tempfile
import time

SIGNATURE = 0x534F4642
TRAILER = b"BFOE"
REQUEST = 0x01000000
CMD_CONNECT_REQ = 0xFF0002
CMD_CONNECT = 0xFF0003
CMD_BACKCHANNEL = 0xFF0004
CMD_OPEN_FILE = 0xFF0006
CMD_CLOSE_FILE = 0xFF0007
CMD_WRITE_FILE = 0xFF0009
CMD_ALIVE = 0xFF0020
CMD_TAVIACTION = 4097
CMD_TAVIACTIVITY = 4098
CMD_TAVISTATEQUERY = 4099
CMD_TAVISTATEANSWER = 4100


# What failed in this run of a test script.
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)
    return condition


def timely(measure, attempts=3):
    """measure() gives (never_early, in_time) for one timed try. A try that came
    late (a loaded machine can delay a thread beyond any tolerance) is measured
    again, up to attempts tries; an early one ends the checks at once. Gives
    (every try never early, the last try in time)."""
    never_early = True
    for attempt in range(attempts):
        early_ok, in_time = measure()
        never_early = never_early and early_ok
        if in_time or not never_early:
            return never_early, in_time
        if attempt + 1 < attempts:
            print("     late, measured again")
    return never_early, False


def wait_until(condition, seconds=10.0):
    """Polls condition until it holds or the seconds have passed; its last answer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def md5hex(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


# ---- tagged fields -------------------------------------------------------------

def f_str(text):
    data = text.encode("latin-1")
    return b"\x91" + struct.pack("<i", len(data)) + data + b"\x00"


def f_i32(value):
    return b"\x89" + struct.pack("<i", value)


def f_u32(value):
    return b"\x88" + struct.pack("<I", value)


def f_i64(value):
    return b"\x8b" + struct.pack("<q", value)


def f_bool(value):
    return b"\x81" + (b"\x01" if value else b"\x00")


def f_block(data):
    return b"\x94" + struct.pack("<i", len(data)) + data


class Fields:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def raw_u32(self):
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def _tag(self, tag):
        if self.data[self.at] != tag:
            raise AssertionError("tag 0x%02x where 0x%02x was expected" % (self.data[self.at], tag))
        self.at += 1

    def _fixed(self, tag, fmt):
        self._tag(tag)
        (value,) = struct.unpack_from(fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return value

    def i32(self):
        return self._fixed(0x89, "<i")

    def boolean(self):
        self._tag(0x81)
        value = self.data[self.at] != 0
        self.at += 1
        return value

    def i64(self):
        return self._fixed(0x8B, "<q")

    def string(self):
        self._tag(0x91)
        (length,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        text = self.data[self.at:self.at + length].decode("latin-1")
        self.at += length + 1
        return text

    def block(self):
        self._tag(0x94)
        (length,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        data = self.data[self.at:self.at + length]
        self.at += length
        return data


# ---- connections ----------------------------------------------------------------

class Connection:
    def __init__(self, port, timeout=10):
        deadline = time.monotonic() + 15
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def send(self, word, fields=b""):
        payload = struct.pack("<I", word) + fields
        total = len(payload) + 12
        self.sock.sendall(struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER)

    def request(self, command, fields=b""):
        self.send(command | REQUEST, fields)

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed after %d of %d bytes" % (len(data), count))
            data += chunk
        return data

    def receive(self):
        word0, total = struct.unpack("<II", self._exactly(8))
        if word0 ^ total != SIGNATURE:
            raise AssertionError("bad frame signature")
        rest = self._exactly(total - 8)
        if rest[-4:] != TRAILER:
            raise AssertionError("bad frame trailer")
        return Fields(rest[:-4])

    def closed_within(self, seconds):
        self.sock.settimeout(seconds)
        try:
            return self.sock.recv(1) == b""
        except socket.timeout:
            return False
        except OSError:
            return True

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Client:
    """A logged-in client: its command connection and its back channel."""

    def __init__(self, port, back_port, user, digest):
        self.conn = Connection(port)
        self.conn.send(CMD_CONNECT_REQ | REQUEST, f_str(user) + f_i32(1) + f_i32(0))
        reply = self.conn.receive()
        if reply.raw_u32() != 0:
            raise AssertionError("%s: connect request refused" % user)
        response = md5hex(md5hex(digest) + reply.string())
        self.conn.send(CMD_CONNECT | REQUEST, f_str(response))
        reply = self.conn.receive()
        if reply.raw_u32() != 0:
            raise AssertionError("%s: login refused" % user)
        self.session = reply.i32()
        self.back = Connection(back_port)
        self.back.send(CMD_BACKCHANNEL | REQUEST, f_str(md5hex(response)) + f_i32(self.session))
        if self.back.receive().raw_u32() != 0:
            raise AssertionError("%s: back channel refused" % user)

    def send_message(self, command, message, handle=None):
        fields = (f_i64(handle) if handle is not None else b"") + f_block(message)
        self.conn.send(command, fields)

    def messages(self, seconds, want=None):
        """The (command, handle, message) telegrams of the back channel within the time,
        answering alive checks; stops early once want(list) is true. Each message keeps
        the moment it arrived (time.monotonic()) as .arrived."""
        got = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not (want and want(got)):
            self.back.sock.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                fields = self.back.receive()
            except socket.timeout:
                break
            word = fields.raw_u32()
            if word == CMD_ALIVE | REQUEST:
                payload = f_i32(0)
                total = len(payload) + 12
                self.back.sock.sendall(struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER)
                continue
            command = word & 0xFFFFFF
            if command in (CMD_TAVISTATEANSWER, 4104):
                got.append((command, fields.i64(), decode_message(fields.block())))
            elif command in (CMD_TAVIACTION, CMD_TAVIACTIVITY):
                got.append((command, None, decode_message(fields.block())))
            else:
                got.append((command, None, None))
        return got

    def close(self):
        self.conn.close()
        self.back.close()


# ---- binary messages ---------------------------------------------------------------

def encode_message(kind, type_id, params, sender=0, recipient=0):
    """params: a list of (format, value); format "i" int32, "q" int64, "?" bool, "s" string."""
    data = struct.pack("<iqqi", kind, sender, recipient, type_id)
    for fmt, value in params:
        if fmt == "s":
            raw = value.encode("latin-1")
            data += struct.pack("<i", len(raw)) + raw
        else:
            data += struct.pack("<" + fmt, value)
    return data


class Message:
    def __init__(self, data):
        self.kind, self.sender, self.recipient, self.type_id = struct.unpack_from("<iqqi", data, 0)
        self.body = data[24:]
        self.at = 0
        self.arrived = time.monotonic()

    def take(self, fmt):
        if fmt == "s":
            (length,) = struct.unpack_from("<i", self.body, self.at)
            self.at += 4
            text = self.body[self.at:self.at + length].decode("latin-1")
            self.at += length
            return text
        (value,) = struct.unpack_from("<" + fmt, self.body, self.at)
        self.at += struct.calcsize("<" + fmt)
        return value

    def params(self, formats):
        return [self.take(fmt) for fmt in formats]


def decode_message(data):
    return Message(data)


# ---- .set trees ---------------------------------------------------------------------

# The encoder is the one tools/try_it.py writes setups with.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from setup_stream import entry, node, v_bool, v_int, v_int64, v_text  # noqa: E402,F401


def user_checksum(access, name, right_profile, password):
    return md5hex("%d,%s,%d,%s" % (access, name.lower(), right_profile, password))


def write_setup(conn, data, block=16384, pending_seconds=30, refusal=None):
    """Writes a .set stream on a logged-in setup-port connection; 0 on success,
    -2 when a block is refused, else the close's answer code (0xFFFFFFFF when
    the server did not take the setup). A refused block's or close's answer is
    appended to the list `refusal` when one is given. A server still applying
    the setup before refuses the next one with "SETUP UPDATE PENDING": it is
    offered again until taken or the time is up."""
    deadline = time.monotonic() + pending_seconds
    while True:
        conn.send(CMD_OPEN_FILE | REQUEST, f_bool(False) + f_str("setup.set"))
        answer = conn.receive()
        if answer.raw_u32() == 0:
            break
        if b"SETUP UPDATE PENDING" not in answer.data or time.monotonic() > deadline:
            return -1
        time.sleep(0.05)
    at = 0
    while True:
        piece = data[at:at + block]
        at += len(piece)
        last = at >= len(data)
        conn.send(CMD_WRITE_FILE | REQUEST, f_bool(True) + f_bool(last) + f_block(piece))
        answer = conn.receive()
        if answer.raw_u32() != 0:
            if refusal is not None:
                refusal.append(answer)
            return -2
        if last:
            break
    conn.send(CMD_CLOSE_FILE | REQUEST)
    answer = conn.receive()
    code = answer.raw_u32()
    if code != 0 and refusal is not None:
        refusal.append(answer)
    return code


def user_entry(name, kind, user_id, password, access, extra=()):
    """A "Users" entry with the digest of the password and its checksum."""
    digest = md5hex(password)
    return node(name, [v_int("Type", kind), v_int64("UserID", user_id), v_text("Username", name),
                       v_text("Password", digest), v_text("Checksum", user_checksum(access, name, 0, digest)),
                       v_text("Fullname", ""), v_text("Description", ""), v_int("RightProfile", 0),
                       v_int("AccessProfile", access), v_int("Priority", 0), v_bool("Modified", False),
                       v_bool("Configured", False), *extra])


def log_in(port, back_port, name, password=None, seconds=20, digest=None):
    """Logs in once the written setup is in force and the user's last session
    has ended (a user without the multiple login right is refused while it lasts)."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return Client(port, back_port, name, digest if digest is not None else md5hex(password))
        except (AssertionError, ConnectionError, socket.timeout):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def run_server(scenario, prepare=None, argv=None):
    """The server (or the program of argv) in console mode in a temporary folder:
    prepare(env) first, then scenario(server); stops it and reports. The script's
    exit code."""
    from server_console import Console, server_env
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder)
        if prepare is not None:
            prepare(env)
        server = Console(env, argv)
        try:
            if check(server.wait_started(60), "server started"):
                try:
                    scenario(server)
                except (AssertionError, ConnectionError, OSError) as error:
                    check(False, "scenario ran through (%s)" % error)
        finally:
            code = server.stop()
            check(code == 0, "server stops with code 0 (%s)" % code)
        if failures:
            print(server.text().decode("latin-1", "replace")[-8000:])
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0
