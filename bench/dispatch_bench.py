#!/usr/bin/env python3
"""Dispatcher throughput and latency: one sender, 1, 10 and 50 receivers, the
server against Redis pub/sub on the same payloads and counts, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/dispatch_bench.py [--count 20000] [--payload 64]

Per receiver count two phases, the same for both systems:
  burst     the sender (a forked process) sends --count messages as fast as it
            can; msgs/s = messages delivered to all receivers / (first send to
            last delivery)
  lockstep  one message at a time, the next once every receiver has it;
            p50/p99 of send-to-delivery over all receivers (no queueing)
Each message carries its send time (CLOCK_MONOTONIC, ns) in its text. The
receivers share one Python process, which bounds both systems alike.
Everything runs in a network namespace of its own where unshare permits.
"""

import argparse
import os
import selectors
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if "HALCYRA_BIN_DIR" not in os.environ:
    os.environ["HALCYRA_BIN_DIR"] = os.path.abspath("build/bin")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
from halcyra_client import CMD_ALIVE, CMD_TAVIACTION, REQUEST, SIGNATURE, TRAILER, Client, f_i32, node, write_setup  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import SERVER, Console  # noqa: E402
from test_dispatcher import (CUSTOM_ACTION, DEFAULT_DIGEST, SETUP_PORT, USER_BACK, USER_PORT,  # noqa: E402
                             USER_PORT_RIGHT, custom, log_in, user_entry)

RECEIVERS = (1, 10, 50)
BURST_SECONDS = 30        # bound of one burst phase
LOCKSTEP_ROUNDS = 1000
LOCKSTEP_SECONDS = 10     # bound of one lockstep phase
FIRST_USER = 2000


def options():
    """The command line; kept in the environment for the re-run in the namespace."""
    if "DISPATCH_BENCH_ARGS" in os.environ:
        sys.argv[1:] = os.environ["DISPATCH_BENCH_ARGS"].split("\n") if os.environ["DISPATCH_BENCH_ARGS"] else []
    os.environ["DISPATCH_BENCH_ARGS"] = "\n".join(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=20000, help="messages per burst")
    parser.add_argument("--payload", type=int, default=64, help="bytes of the text parameter")
    return parser.parse_args()


def stamp_text(payload):
    return str(time.monotonic_ns()).ljust(payload, ".")


def stamp_of(text):
    return int(text.split(b".", 1)[0])


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


# ---- receiving: frames on many sockets, one loop ------------------------------------

class Stream:
    """Bytes of one socket, cut into messages by split(buffer) -> (texts, rest, replies)."""

    def __init__(self, sock, split):
        self.sock = sock
        self.split = split
        self.buffer = b""
        self.count = 0

    def feed(self, chunk, now, latencies):
        texts, self.buffer, reply = self.split(self.buffer + chunk)
        if reply:
            self.sock.sendall(reply)
        self.count += len(texts)
        if latencies is not None:
            latencies.extend(now - stamp_of(text) for text in texts)


ALIVE_ANSWER = (lambda payload: struct.pack("<II", (len(payload) + 12) ^ SIGNATURE, len(payload) + 12)
                + payload + TRAILER)(struct.pack("<I", 0) + f_i32(0))
# frame header 8, command word 4, block tag and length 5, message header 24, int32 value 4
TEXT_AT = 8 + 4 + 5 + 24 + 4


def split_frames(data):
    """The CustomAction texts of the complete frames; alive checks answered."""
    texts, reply, at = [], b"", 0
    while len(data) - at >= 8:
        total = struct.unpack_from("<I", data, at + 4)[0]
        if len(data) - at < total:
            break
        word = struct.unpack_from("<I", data, at + 8)[0]
        if word == CMD_ALIVE | REQUEST:
            reply += ALIVE_ANSWER
        elif word & 0xFFFFFF == CMD_TAVIACTION and struct.unpack_from("<i", data, at + 37)[0] == CUSTOM_ACTION:
            length = struct.unpack_from("<i", data, at + TEXT_AT)[0]
            texts.append(data[at + TEXT_AT + 4:at + TEXT_AT + 4 + length])
        at += total
    return texts, data[at:], reply


def split_resp(data):
    """The payloads of the complete pub/sub "message" pushes."""
    texts, at = [], 0
    while True:
        if not data.startswith(b"*3\r\n", at):
            break
        parts, cursor = [], at + 4
        for _ in range(3):
            end = data.find(b"\r\n", cursor)
            if end < 0 or data[cursor:cursor + 1] not in (b"$", b":"):
                return texts, data[at:], b""
            if data[cursor:cursor + 1] == b":":
                parts.append(data[cursor + 1:end])
                cursor = end + 2
                continue
            length = int(data[cursor + 1:end])
            if len(data) < end + 2 + length + 2:
                return texts, data[at:], b""
            parts.append(data[end + 2:end + 2 + length])
            cursor = end + 2 + length + 2
        if parts[0] == b"message":
            texts.append(parts[2][TEXT_AT - 8 - 4 - 5 + 4:])
        at = cursor
    return texts, data[at:], b""


IDLE_SECONDS = 3          # a burst ends early when nothing arrives for this long


def collect(streams, expected, seconds, latencies=None, drain=()):
    """Reads until every stream has `expected` messages, the time is up or nothing came
    for IDLE_SECONDS (drain is read along, not waited for); the time of the last delivery."""
    selector = selectors.DefaultSelector()
    for stream in streams + list(drain):
        stream.sock.setblocking(False)
        selector.register(stream.sock, selectors.EVENT_READ, stream)
    last = None
    deadline = time.monotonic() + seconds
    heard = time.monotonic()
    try:
        while (any(s.count < expected for s in streams) and time.monotonic() < deadline
               and time.monotonic() - heard < IDLE_SECONDS):
            for key, _ in selector.select(0.2):
                heard = time.monotonic()
                try:
                    chunk = key.fileobj.recv(1 << 20)
                except BlockingIOError:
                    continue
                if not chunk:
                    raise ConnectionError("a receiver's connection closed")
                now = time.monotonic_ns()
                if key.data in drain:
                    key.data.feed(chunk, now, None)
                    continue
                key.data.feed(chunk, now, latencies)
                last = now
    finally:
        selector.close()
        for stream in streams + list(drain):
            stream.sock.setblocking(True)
    return last


# ---- the two phases, for either system ---------------------------------------------

def measure(send, streams, count, payload, drain=()):
    """(deliveries per second, lost, p50 ms, p99 ms); send(text) sends one message."""
    for stream in streams:
        stream.count = 0
    report_in, report_out = os.pipe()
    start = time.monotonic_ns()
    child = os.fork()
    if child == 0:
        os.close(report_in)
        sent, why = 0, ""
        try:
            deadline = time.monotonic() + BURST_SECONDS
            while sent < count and time.monotonic() < deadline:
                send(stamp_text(payload))
                sent += 1
        except OSError as error:
            why = repr(error)
        os.write(report_out, ("%d %s" % (sent, why)).encode())
        os._exit(0)
    os.close(report_out)
    try:
        last = collect(streams, count, BURST_SECONDS + 10, drain=drain)
    finally:
        os.waitpid(child, 0)
        with os.fdopen(report_in, "rb") as report:
            sent_text, _, why = report.read().decode().partition(" ")
    sent = int(sent_text or 0)
    if sent < count:
        print("  the sender stopped after %d of %d messages %s" % (sent, count, why), flush=True)
    delivered = sum(s.count for s in streams)
    rate = delivered / ((last - start) / 1e9) if last else 0.0
    lost = sent * len(streams) - delivered
    collect(streams, count, 1.0, drain=drain)  # stragglers of the burst, not counted

    latencies = []
    deadline = time.monotonic() + LOCKSTEP_SECONDS
    for _ in range(LOCKSTEP_ROUNDS):
        if time.monotonic() > deadline:
            break
        for stream in streams:
            stream.count = 0
        send(stamp_text(payload))
        collect(streams, 1, 5, latencies, drain)
    return rate, lost, percentile(latencies, 0.5) / 1e6, percentile(latencies, 0.99) / 1e6


# ---- the server ------------------------------------------------------------------

def operator(n):
    name = "R%d" % n
    return user_entry(name, 1, FIRST_USER + n, "p" + name, USER_PORT_RIGHT)


def halcyra_rows(count, payload, folder):
    env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"),
               HALCYRA_RUN_DIR=os.path.join(folder, "run"), HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "log"))
    os.makedirs(env["HALCYRA_REGISTRY"], exist_ok=True)
    server = Console(env)
    clients, rows = [], []
    try:
        if not server.wait_for(b"Server started", 60):
            raise RuntimeError("the server did not start: %s" % server.text()[-2000:].decode("latin-1"))
        setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
        users = node("Users", [operator(n) for n in range(max(RECEIVERS) + 1)])
        written = write_setup(setup.conn, node("Halcyra Parameters", [users, node("Clients", [])]))
        setup.close()  # a session nobody reads would get every action too
        if written != 0:
            raise RuntimeError("writing the setup failed")
        sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
        clients.append(sender)
        receivers = []
        for receivers_wanted in RECEIVERS:
            while len(receivers) < receivers_wanted:
                n = len(receivers) + 1
                receivers.append(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n))
                clients.append(receivers[-1])
            streams = [Stream(r.back.sock, split_frames) for r in receivers]
            collect(streams, 1 << 30, 0.5)  # login notices and the like

            def send(text):
                sender.send_message(CMD_TAVIACTION, custom(0, text))
            # The sender's own back channel is read along, never waited for.
            rows.append(measure(send, streams, count, payload, drain=[Stream(sender.back.sock, split_frames)]))
            print("  server, %d receiver(s): done" % receivers_wanted, flush=True)
    finally:
        for client in clients:
            client.close()
        notes = [line for line in server.text().decode("latin-1").splitlines()
                 if any(word in line.lower() for word in ("drop", "overflow", "full", "slow", "trash"))]
        for line in notes[-5:]:
            print("  server: " + line.strip())
        code = server.stop()
        if code != 0:
            print("  the server stopped with code %s" % code)
    return rows


# ---- the reference ----------------------------------------------------------------

def resp(*words):
    out = b"*%d\r\n" % len(words)
    for word in words:
        out += b"$%d\r\n%s\r\n" % (len(word), word)
    return out


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def redis_rows(count, payload, folder):
    binary = shutil.which("redis-server")
    if binary is None:
        print("redis-server is not installed (apt-get install -y redis-server): reference skipped")
        return None
    port = free_port()
    redis = subprocess.Popen([binary, "--bind", "127.0.0.1", "--port", str(port), "--save", "", "--appendonly",
                              "no", "--dir", folder, "--client-output-buffer-limit", "pubsub 0 0 0"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sockets, rows = [], []
    try:
        deadline = time.monotonic() + 10
        while True:
            try:
                publisher = socket.create_connection(("127.0.0.1", port), timeout=10)
                break
            except OSError:
                if time.monotonic() > deadline or redis.poll() is not None:
                    raise RuntimeError("redis-server did not start")
                time.sleep(0.05)
        sockets.append(publisher)
        subscribers = []
        # The same bytes as the server's message: header, int32 value, text length, text.
        head = custom(0, "x" * payload)[:-(payload)]
        pushed = [0]

        def send(text):
            publisher.sendall(resp(b"PUBLISH", b"bench", head + text.encode("latin-1")))
            pushed[0] += 1

        for receivers_wanted in RECEIVERS:
            while len(subscribers) < receivers_wanted:
                sub = socket.create_connection(("127.0.0.1", port), timeout=10)
                sub.sendall(resp(b"SUBSCRIBE", b"bench"))
                reply = b""
                while reply.count(b"\r\n") < 6:
                    reply += sub.recv(4096)
                sockets.append(sub)
                subscribers.append(sub)
            # The publisher's replies are read along, never waited for.
            streams = [Stream(s, split_resp) for s in subscribers]
            reply_stream = Stream(publisher, split_ints)
            rows.append(measure(send, streams, count, payload, drain=[reply_stream]))
            print("  redis, %d receiver(s): done" % receivers_wanted, flush=True)
    finally:
        for sock in sockets:
            sock.close()
        redis.terminate()
        try:
            redis.wait(10)
        except subprocess.TimeoutExpired:
            redis.kill()
            redis.wait()
    return rows


def split_ints(data):
    """The publisher's integer replies, thrown away."""
    cut = data.rfind(b"\r\n")
    return [], data[cut + 2:] if cut >= 0 else data, b""


# ---- the table --------------------------------------------------------------------

def body():
    args = options()
    if not os.access(SERVER, os.X_OK):
        print("no TaviServer at %s (set HALCYRA_BIN_DIR)" % SERVER)
        return 2
    print("payload %d bytes of text, %d messages per burst, %d lockstep rounds" % (args.payload, args.count,
                                                                                 LOCKSTEP_ROUNDS), flush=True)
    with tempfile.TemporaryDirectory() as folder:
        ours = halcyra_rows(args.count, args.payload, folder)
        theirs = redis_rows(args.count, args.payload, folder)
    print()
    print("deliveries/s over all receivers (burst); latency ms (lockstep)")
    print("%9s | %12s %8s %8s %6s | %12s %8s %8s %6s | %6s" % ("receivers", "Halcyra/s", "p50", "p99", "lost",
                                                              "Redis/s", "p50", "p99", "lost", "ratio"))
    for i, n in enumerate(RECEIVERS):
        rate, lost, p50, p99 = ours[i]
        line = "%9d | %12.0f %8.3f %8.3f %6d | " % (n, rate, p50, p99, lost)
        if theirs:
            r_rate, r_lost, r_p50, r_p99 = theirs[i]
            line += "%12.0f %8.3f %8.3f %6d | %6.2f" % (r_rate, r_p50, r_p99, r_lost, rate / r_rate if r_rate else 0)
        else:
            line += "%12s %8s %8s %6s | %6s" % ("-", "-", "-", "-", "-")
        print(line)
    print("ratio: Halcyra deliveries/s divided by Redis deliveries/s")
    return 0


if __name__ == "__main__":
    options()
    sys.exit(run_isolated(body, __file__))
