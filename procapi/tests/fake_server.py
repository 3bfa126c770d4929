"""A scripted server peer of the client protocol for the transport tests.

It listens on 127.0.0.1 for a main and a back channel (ports chosen by the
system, printed as "ports <main> <back>") and obeys one command per line on
standard input, answering one line each on standard output:

  accept main|back [seconds]     -> ok | timeout
  recv main|back [seconds]       -> got <payload hex> | timeout | closed | badframe
  send main|back <field> ...     -> ok | closed
  close main|back                -> ok
  sync main|back <ahead ms> <delay ms> <stop at sample>
                                 -> ok <samples> | stopped <sample> | bad <payload hex>
      answers time samples with this computer's UTC time plus ahead, stamped at
      the middle of a reply held back by twice delay; stops answering at a sample
  steps main|back <ms of day> <day> <step ms> <ahead ms>
                                 -> ok <samples> | bad <payload hex>
      answers sample k with ms of day + ahead + (2k - 1/2) * step: the server of a
      client whose clock reads ms of day + n * step at its n-th reading
  quit

Frame: uint32 length XOR 0x534F4642, uint32 length (payload + 12), payload,
"BFOE". Fields of send:
  w:<hex>      raw uint32 (command or status word, written as a number)
  q:<n>        raw int64
  i:<n>        int32 field:  0x89, 4 bytes
  l:<n>        int64 field:  0x8B, 8 bytes
  s:<text>     string field: 0x91, int32 length, bytes, 0 (%20 for a blank)
  t:<ms>,<day> time stamp field: 0x8C, int32 ms of the day, int32 day number
  b:<hex>      block field:  0x94, int32 length, bytes
  x:<hex>      raw bytes
"""

import datetime
import select
import socket
import struct
import sys
import time
import urllib.parse

SIGNATURE = 0x534F4642
TRAILER = b"BFOE"
SYNC_START = 0xFE000006
SYNC_ROUND = 0xFE000005 | 0x01000000


def field(token):
    kind, _, value = token.partition(":")
    if kind == "w":
        return struct.pack("<I", int(value, 16))
    if kind == "q":
        return struct.pack("<q", int(value))
    if kind == "i":
        return b"\x89" + struct.pack("<i", int(value))
    if kind == "l":
        return b"\x8b" + struct.pack("<q", int(value))
    if kind == "s":
        data = urllib.parse.unquote(value).encode("utf-8")
        return b"\x91" + struct.pack("<i", len(data)) + data + b"\x00"
    if kind == "t":
        ms, day = value.split(",")
        return b"\x8c" + struct.pack("<ii", int(ms), int(day))
    if kind == "b":
        data = bytes.fromhex(value)
        return b"\x94" + struct.pack("<i", len(data)) + data
    if kind == "x":
        return bytes.fromhex(value)
    raise ValueError(token)


def frame(payload):
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def utc_stamp(ahead_ms, now=None):
    if now is None:
        now = datetime.datetime.now(datetime.timezone.utc)
    now = now + datetime.timedelta(milliseconds=ahead_ms)
    day = now.date().toordinal()  # days since 0001-01-01 plus one
    ms = ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.microsecond // 1000
    return ms, day


class Channel:
    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.conn = None

    def port(self):
        return self.listener.getsockname()[1]

    def accept(self, seconds):
        ready, _, _ = select.select([self.listener], [], [], seconds)
        if not ready:
            return False
        if self.conn is not None:
            self.conn.close()
        self.conn, _ = self.listener.accept()
        return True

    def _exactly(self, count, deadline):
        data = b""
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                return None if not data else b""
            ready, _, _ = select.select([self.conn], [], [], left)
            if not ready:
                continue
            chunk = self.conn.recv(count - len(data))
            if not chunk:
                return b""
            data += chunk
        return data

    def recv(self, seconds):
        """The payload; None on time-out; b"" closed; False a bad frame."""
        if self.conn is None:
            return b""
        deadline = time.monotonic() + seconds
        try:
            head = self._exactly(8, deadline)
            if head is None or head == b"":
                return head
            first, total = struct.unpack("<II", head)
            if first ^ total != SIGNATURE or total < 12:
                return False
            rest = self._exactly(total - 8, time.monotonic() + 10)
        except OSError:
            return b""
        if not rest:
            return b""
        if rest[-4:] != TRAILER:
            return False
        return rest[:-4]

    def send(self, payload):
        try:
            self.conn.sendall(frame(payload))
            return True
        except (OSError, AttributeError):
            return False

    def reset(self):
        """Closes with a reset instead of the orderly close."""
        if self.conn is not None:
            self.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.conn.close()
            self.conn = None

    def close(self):
        if self.conn is not None:
            try:
                self.conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.conn.close()
            self.conn = None


def describe(payload):
    if payload is None:
        return "timeout"
    if payload is False:
        return "badframe"
    if payload == b"":
        return "closed"
    return "got " + payload.hex()


def sample_count(channel):
    request = channel.recv(10)
    if not request or len(request) != 9 or struct.unpack_from("<I", request)[0] != SYNC_START:
        return None, "bad " + (request.hex() if request else "none")
    return struct.unpack_from("<i", request, 5)[0], None


def next_sample(channel):
    payload = channel.recv(10)
    if payload != struct.pack("<I", SYNC_ROUND):
        return "bad " + (payload.hex() if payload else "none")
    return None


def sync(channel, ahead, delay, stop_at):
    count, bad = sample_count(channel)
    if bad:
        return bad
    for sample in range(1, count + 1):
        bad = next_sample(channel)
        if bad:
            return bad
        if sample == stop_at:
            return "stopped %d" % sample
        arrived = time.time()
        time.sleep(2 * delay / 1000.0)
        middle = (arrived + time.time()) / 2
        stamp = datetime.datetime.fromtimestamp(middle, datetime.timezone.utc)
        ms, day = utc_stamp(ahead, stamp)
        channel.send(struct.pack("<I", 0) + field("t:%d,%d" % (ms, day)))
    return "ok %d" % count


def steps(channel, base, day, step, ahead):
    count, bad = sample_count(channel)
    if bad:
        return bad
    for sample in range(1, count + 1):
        bad = next_sample(channel)
        if bad:
            return bad
        ms = base + ahead + (4 * sample - 1) * step // 2
        channel.send(struct.pack("<I", 0) + field("t:%d,%d" % (ms, day)))
    return "ok %d" % count


def main():
    channels = {"main": Channel(), "back": Channel()}
    print("ports %d %d" % (channels["main"].port(), channels["back"].port()), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command = words[0]
        if command == "quit":
            break
        channel = channels[words[1]]
        if command == "accept":
            answer = "ok" if channel.accept(float(words[2]) if len(words) > 2 else 15) else "timeout"
        elif command == "recv":
            answer = describe(channel.recv(float(words[2]) if len(words) > 2 else 15))
        elif command == "send":
            answer = "ok" if channel.send(b"".join(field(token) for token in words[2:])) else "closed"
        elif command == "close":
            channel.close()
            answer = "ok"
        elif command == "reset":
            channel.reset()
            answer = "ok"
        elif command == "sync":
            answer = sync(channel, int(words[2]), int(words[3]), int(words[4]))
        elif command == "steps":
            answer = steps(channel, int(words[2]), int(words[3]), int(words[4]), int(words[5]))
        else:
            answer = "unknown " + command
        print(answer, flush=True)
    for channel in channels.values():
        channel.close()


if __name__ == "__main__":
    main()
