#!/usr/bin/env python3
"""Dispatcher throughput and latency: one sender, 1, 10 and 50 receivers, the
server against Redis pub/sub with the same client design, in one run.

Run by hand from the repository root (never by CTest):
    HALCYRA_BIN_DIR=build/bin python3 bench/dispatch_bench.py [--count 50000] [--window 1000]
        [--rounds 3] [--rate 10000] [--steady-seconds 3] [--receivers 1,10,50] [--steady-receivers 10]

Every receiver is a process of its own that reads its connection (the server's
back channel, or a Redis subscription) as fast as it can. The sender is a
process of its own as well. Per receiver count and round, both systems in turn:
  burst   --count CustomActions (100 bytes by default) with at most --window
          in flight (sent and not yet arrived at every receiver); deliveries/s
          = messages arrived at all receivers / (first send to last arrival)
  steady  (for --steady-receivers only) --rate messages per second for
          --steady-seconds; p50/p99 from send to arrival over all receivers
The server's sender session gets every action on its own back channel too; a
process reads it, and the sender waits while that one is more than DRAIN_LAG
actions behind (the receivers are kept within --window by the sender anyway).
On a shared machine pin the whole run to fixed cores (taskset -c 0-7 ...), so
that both systems get the same ones.
Each message carries its send time (CLOCK_MONOTONIC, ns) in its text. The
table gives the best of the rounds for each system, the ratio of the best
rates, the CPU seconds (user and system, from /proc/PID/stat before and after
each phase) that each system's process spent per million deliveries, and the
messages the server trashed by its queue rule. The systems take turns at going
first from round to round. Everything runs in a network namespace of its own
where unshare permits.
The server runs with the action gate's information lines left out (its debug
filter for the gate at warnings); --gate-lines keeps them.

--thread-times prints, per burst and steady phase, the CPU time each of the
server's threads spent per message (threads of one name summed). --sender-threads sets the
server's "SenderThreads".

Scale mode (--scale N): N sessions log in, the sender, --scale-receivers
receivers and N - 1 - receivers idle device clients whose back channels stay
open and unread; it prints the server's threads and resident memory before and
after the idle ones logged in (and the memory per idle session), bursts to the
receivers against Redis with as many subscribers and idle connections, then
bursts of --scale-count messages to N receivers (each receiver process reads
--scale-group connections) against Redis with N subscribers.
"""

import argparse
import mmap
import os
import re
import select
import shutil
import signal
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
from halcyra_client import (CMD_ALIVE, CMD_TAVIACTION, REQUEST, SIGNATURE, TRAILER, Client,  # noqa: E402
                            f_block, f_i32, node, v_bool, v_int, v_int64, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import SERVER, SERVER_KEY, Console, registry, server_env  # noqa: E402
from test_dispatcher import DEFAULT_DIGEST, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, custom, log_in, user_entry  # noqa: E402

FIRST_USER = 2000
FIRST_IDLE = 100000
IDLE_KIND = 3             # a client: logged in, but actions go to operators only
DEVICE_PORT, DEVICE_BACK, DEVICE_PORT_RIGHT = 7701, 7801, 0x4
STALL_SECONDS = 5         # a phase ends when no receiver advanced for this long
STAMP_DIGITS = 20
DRAIN_LAG = 2000          # actions the sender's own back channel may be behind
GATE_FILTER_KEY = "HKLM\\Software\\Quandrel\\Plx\\DebugOut\\Filter"


def options():
    """The command line; kept in the environment for the re-run in the namespace."""
    if "DISPATCH_BENCH_ARGS" in os.environ:
        sys.argv[1:] = os.environ["DISPATCH_BENCH_ARGS"].split("\n") if os.environ["DISPATCH_BENCH_ARGS"] else []
    os.environ["DISPATCH_BENCH_ARGS"] = "\n".join(sys.argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=50000, help="messages per burst")
    parser.add_argument("--window", type=int, default=1000, help="messages in flight at most")
    parser.add_argument("--payload", type=int, default=68, help="bytes of the text (68: a 100-byte action)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds per receiver count (best one counts)")
    parser.add_argument("--rate", type=int, default=10000, help="messages per second of the steady phase")
    parser.add_argument("--steady-seconds", type=float, default=3.0)
    parser.add_argument("--receivers", default="1,10,50")
    parser.add_argument("--steady-receivers", default="10")
    parser.add_argument("--only", choices=("both", "server", "redis"), default="both")
    parser.add_argument("--server-log", help="file that gets the server's console output")
    parser.add_argument("--compare", metavar="BIN_DIR",
                        help="another build's bin folder: its server runs in the same rounds (\"other\")")
    parser.add_argument("--thread-times", action="store_true",
                        help="print the CPU time the server's threads spent per burst message")
    parser.add_argument("--gate-lines", action="store_true",
                        help="keep the action gate's information lines (the \"Send\" line of every action)")
    parser.add_argument("--sender-threads", type=int, default=0,
                        help="the server's sender threads (registry \"SenderThreads\"; 0: its default)")
    parser.add_argument("--scale", type=int, default=0,
                        help="scale mode: this many sessions logged in (the sender, --scale-receivers receivers, "
                             "the rest idle), then as many receivers")
    parser.add_argument("--scale-receivers", type=int, default=10)
    parser.add_argument("--scale-count", type=int, default=2000, help="messages per burst to all receivers")
    parser.add_argument("--scale-group", type=int, default=40, help="connections per receiver process")
    args = parser.parse_args()
    args.receivers = [int(n) for n in args.receivers.split(",") if n]
    args.steady_receivers = {int(n) for n in args.steady_receivers.split(",") if n}
    return args


def telegram(text):
    """The action telegram with text, framed as Connection.send frames it."""
    body = struct.pack("<I", CMD_TAVIACTION) + f_block(custom(0, text))
    return struct.pack("<II", (len(body) + 12) ^ SIGNATURE, len(body) + 12) + body + TRAILER


def stamp_text(payload):
    return str(time.monotonic_ns()).rjust(STAMP_DIGITS, "0").ljust(payload, ".")


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


# ---- shared counters: one slot per receiver (count, last arrival ns) -----------------

class Board:
    def __init__(self, slots):
        self.slots = slots
        self.area = mmap.mmap(-1, 16 * slots + 16)

    def reset(self):
        self.area[:] = bytes(len(self.area))

    def put(self, slot, count, when):
        struct.pack_into("<qq", self.area, 16 * slot, count, when)

    def get(self, slot):
        return struct.unpack_from("<qq", self.area, 16 * slot)

    def lowest(self, slots):
        return min(struct.unpack_from("<q", self.area, 16 * s)[0] for s in range(slots))

    def stop_flag(self):
        return struct.unpack_from("<q", self.area, 16 * self.slots)[0]

    def set_stop(self):
        struct.pack_into("<q", self.area, 16 * self.slots, 1)


# ---- receivers: each a process ----------------------------------------------------

class Wire:
    """How one system's stream is cut: marker bytes before each message and the
    offset of the stamp behind the marker's start; alive checks answered."""

    def __init__(self, marker, stamp_at, alive=None, alive_answer=b""):
        self.marker = marker
        self.stamp_at = stamp_at
        self.alive = alive
        self.alive_answer = alive_answer


def receive(socks, wire, board, first_slot, expected, latency_pipe):
    """The body of a receiver process: counts the messages of its connections
    (and with latency_pipe their send-to-arrival times) until each got expected
    or the stop flag is set. Connection i counts in slot first_slot + i."""
    keep = max(len(wire.marker), wire.stamp_at + STAMP_DIGITS) - 1
    poller = select.poll()
    state = {}
    for i, sock in enumerate(socks):
        sock.setblocking(True)
        poller.register(sock, select.POLLIN)
        state[sock.fileno()] = [sock, first_slot + i, 0, b""]  # socket, slot, count, tail
    open_left = len(socks)
    latencies = []
    area = bytearray(1 << 18)
    view = memoryview(area)
    while open_left and not board.stop_flag():
        ready = poller.poll(200)
        for fd, _ in ready:
            entry = state[fd]
            sock, slot, count, tail = entry
            got = sock.recv_into(area)
            now = time.monotonic_ns()
            if not got:
                poller.unregister(fd)
                open_left -= 1
                continue
            data = tail + view[:got].tobytes()
            if wire.alive is not None and wire.alive in data:
                sock.sendall(wire.alive_answer * data.count(wire.alive))
            if latency_pipe is None:
                count += data.count(wire.marker)
                tail = data[-(len(wire.marker) - 1):]
            else:
                at = data.find(wire.marker)
                done = 0
                while at >= 0 and at + wire.stamp_at + STAMP_DIGITS <= len(data):
                    latencies.append(now - int(data[at + wire.stamp_at:at + wire.stamp_at + STAMP_DIGITS]))
                    count += 1
                    done = at + 1
                    at = data.find(wire.marker, at + 1)
                tail = data[max(done, len(data) - keep):]
            entry[2], entry[3] = count, tail
            board.put(slot, count, now)
            if count >= expected:
                poller.unregister(fd)
                open_left -= 1
    if latency_pipe is not None:
        os.write(latency_pipe, struct.pack("<%dq" % len(latencies), *latencies) if latencies else b"")
        os.close(latency_pipe)


def start_receivers(socks, wire, board, expected, with_latency, group=1):
    """Forks one process per group of sockets; [(pid, latency read end or None)]."""
    children = []
    for first in range(0, len(socks), group):
        read_end, write_end = os.pipe() if with_latency else (None, None)
        pid = os.fork()
        if pid == 0:
            code = 0
            try:
                if read_end is not None:
                    os.close(read_end)
                receive(socks[first:first + group], wire, board, first, expected, write_end)
            except BaseException:  # noqa: B902 - a child never returns into the parent's code
                code = 1
            os._exit(code)
        if write_end is not None:
            os.close(write_end)
        children.append((pid, read_end))
    return children


def finish_receivers(children, board):
    """Stops and reaps the receivers; the latencies they sent (ns)."""
    board.set_stop()
    latencies = []
    for pid, read_end in children:
        if read_end is not None:
            data = b""
            while True:
                chunk = os.read(read_end, 1 << 20)
                if not chunk:
                    break
                data += chunk
            os.close(read_end)
            latencies.extend(struct.unpack("<%dq" % (len(data) // 8), data[:len(data) // 8 * 8]))
        os.waitpid(pid, 0)
    return latencies


def wait_quiet(board, slots, expected):
    """Waits until every receiver has expected or none advanced for STALL_SECONDS."""
    last, heard = -1, time.monotonic()
    while True:
        total = sum(board.get(s)[0] for s in range(slots))
        if total >= expected * slots:
            return
        if total != last:
            last, heard = total, time.monotonic()
        elif time.monotonic() - heard > STALL_SECONDS:
            return
        time.sleep(0.002)


# ---- the sender: a process --------------------------------------------------------

def run_sender(send, board, slots, count, window, rate, seconds):
    """Forks the sender; returns (pid, read end of its report: sent count, first send ns)."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        sent, first = 0, 0
        try:
            first = time.monotonic_ns()
            if rate:
                total = int(rate * seconds)
                started = time.monotonic()
                while sent < total:
                    due = min(total, int((time.monotonic() - started) * rate) + 1)
                    if due > sent:
                        send(due - sent)
                        sent = due
                    time.sleep(0.0002)
            else:
                stalled = time.monotonic()
                while sent < count:
                    room = min(window - (sent - board.lowest(slots)), count - sent, 64)
                    if room > 0:
                        send(room)
                        sent += room
                        stalled = time.monotonic()
                    elif time.monotonic() - stalled > STALL_SECONDS:
                        break
                    else:
                        time.sleep(0.00005)
        except OSError:
            pass
        os.write(write_end, struct.pack("<qq", sent, first))
        os._exit(0)
    os.close(write_end)
    return pid, read_end


def sender_report(pid, read_end):
    data = b""
    while len(data) < 16:
        chunk = os.read(read_end, 16 - len(data))
        if not chunk:
            break
        data += chunk
    os.close(read_end)
    os.waitpid(pid, 0)
    return struct.unpack("<qq", data) if len(data) == 16 else (0, 0)


def drain(socks, quiet=0.3):
    """Reads what is left on the receivers' connections until they were quiet for a while."""
    heard = time.monotonic()
    while time.monotonic() - heard < quiet:
        for sock in socks:
            sock.setblocking(False)
            try:
                while sock.recv(1 << 20):
                    heard = time.monotonic()
            except BlockingIOError:
                pass
            finally:
                sock.setblocking(True)
        time.sleep(0.02)


def burst(send, socks, wire, board, count, window, group=1):
    """(deliveries per second, lost, deliveries)."""
    drain(socks)
    board.reset()
    children = start_receivers(socks, wire, board, count, False, group)
    pid, report = run_sender(send, board, len(socks), count, window, 0, 0)
    sent, first = sender_report(pid, report)
    wait_quiet(board, len(socks), sent)
    got = [board.get(s) for s in range(len(socks))]
    finish_receivers(children, board)
    delivered = sum(c for c, _ in got)
    last = max(w for _, w in got)
    rate = delivered / ((last - first) / 1e9) if last > first else 0.0
    return rate, sent * len(socks) - delivered, delivered


def steady(send, socks, wire, board, rate, seconds):
    """(p50 ms, p99 ms, lost, deliveries)."""
    drain(socks)
    board.reset()
    total = int(rate * seconds)
    children = start_receivers(socks, wire, board, total, True)
    pid, report = run_sender(send, board, len(socks), 0, 0, rate, seconds)
    sent, _ = sender_report(pid, report)
    wait_quiet(board, len(socks), sent)
    latencies = finish_receivers(children, board)
    return (percentile(latencies, 0.5) / 1e6, percentile(latencies, 0.99) / 1e6, sent * len(socks) - len(latencies),
            len(latencies))


# ---- the two systems --------------------------------------------------------------

def operator(n):
    name = "R%d" % n
    return user_entry(name, 1, FIRST_USER + n, "p" + name, USER_PORT_RIGHT)


ALIVE_ANSWER = (lambda payload: struct.pack("<II", (len(payload) + 12) ^ SIGNATURE, len(payload) + 12)
                + payload + TRAILER)(f_i32(0))


def idle_user(n):
    """A device client: it logs in on the device port, and actions go to operators only."""
    name = "I%d" % n
    return user_entry(name, IDLE_KIND, FIRST_IDLE + n, "p" + name, DEVICE_PORT_RIGHT, [v_int("ClientType", 1)])


def idle_client(n):
    """The client entry of an idle user (a device client without devices)."""
    return node("I%d" % n, [v_int("ClientType", 1), v_int64("UserID", FIRST_IDLE + n), v_bool("Changed", False),
                            v_bool("Enabled", True), v_bool("Virtual", False)])


def thread_times(pid):
    """CPU time (clock ticks) per thread name of a process, threads of one name summed."""
    times = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                name = re.sub(r"\s*\d+$", "", comm.read().strip())
        except OSError:
            continue
        times[name] = times.get(name, 0) + int(fields[11]) + int(fields[12])
    return times


def print_thread_times(before, after, messages):
    """The CPU microseconds per message of each thread name that spent any."""
    tick = os.sysconf("SC_CLK_TCK")
    spent = {name: after.get(name, 0) - before.get(name, 0) for name in after}
    total = sum(spent.values())
    cells = ["%s %.2f" % (name, 1e6 * ticks / tick / messages)
             for name, ticks in sorted(spent.items(), key=lambda item: -item[1]) if ticks > 0]
    print("    CPU us per message: all %.2f; %s" % (1e6 * total / tick / max(1, messages), ", ".join(cells)),
          flush=True)


def process_cpu(pid):
    """CPU seconds (user and system) that the process has spent so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_per_million(before, after, deliveries):
    return (after - before) / (deliveries / 1e6) if deliveries else float("nan")


def process_status(pid):
    """(threads, resident KiB) of a process."""
    threads = resident = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("Threads:"):
                threads = int(line.split()[1])
            elif line.startswith("VmRSS:"):
                resident = int(line.split()[1])
    return threads, resident


class Server:
    """The server with a sender and receivers logged in (and idle users that may log in)."""

    def __init__(self, folder, receivers, payload, idle=0, sender_threads=0, bin_dir=None, gate_lines=False):
        # The setup is stored through the action database: the server needs one.
        env = server_env(folder)
        if not gate_lines:
            # The action gate's line for every action it is sent (information
            # level) is left out, as a server whose debug level asks for
            # warnings leaves it out.
            registry(env, "set", GATE_FILTER_KEY, "HalcyraActionGateTravo", "dword", "3")
        if sender_threads:
            registry(env, "set", SERVER_KEY, "SenderThreads", "dword", str(sender_threads))
        self.console = Console(env, [os.path.join(bin_dir, "TaviServer"), "CONSOLE"] if bin_dir else None)
        self.clients = []
        self.idle = []
        self.idle_users = idle
        if not self.console.wait_started(60):
            raise RuntimeError("the server did not start: %s" % self.console.text()[-2000:].decode("latin-1"))
        setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
        users = node("Users", [operator(n) for n in range(receivers + 1)] + [idle_user(n) for n in range(idle)])
        clients = node("Clients", [node("TaviIO", [idle_client(n) for n in range(idle)])] if idle else [])
        written = write_setup(setup.conn, node("Halcyra Parameters", [users, clients]))
        setup.close()  # a session nobody reads would get every action too
        if written != 0:
            raise RuntimeError("writing the setup failed")
        self.sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
        self.clients.append(self.sender)
        for n in range(1, receivers + 1):
            self.clients.append(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n))
        frame = 8 + 4 + 5 + len(custom(0, "x" * payload)) + 4
        # Frame length and the command word; the text starts 4 + 4 + 5 + 24 + 4 + 4 bytes behind.
        self.wire = Wire(struct.pack("<II", frame, CMD_TAVIACTION), 4 + 4 + 5 + 24 + 4 + 4,
                         struct.pack("<I", CMD_ALIVE | REQUEST), ALIVE_ANSWER)
        # The sender's own back channel gets every action too: a process drains
        # it and counts them (slot 0), the sender counts what it sent (slot 1).
        # Nobody else waits for it, so the sender keeps it at most DRAIN_LAG
        # behind: a drain put off by the load must not reach the 5000 rule.
        self.own = Board(2)
        self.drain = os.fork()
        if self.drain == 0:
            sock = self.sender.back.sock
            sock.settimeout(None)
            marker = self.wire.marker
            area = bytearray(1 << 20)
            view = memoryview(area)
            count, tail = 0, b""
            try:
                while True:
                    got = sock.recv_into(area)
                    if not got:
                        break
                    data = tail + view[:got].tobytes()
                    count += data.count(marker)
                    tail = data[-(len(marker) - 1):]
                    self.own.put(0, count, 0)
            finally:
                os._exit(0)
        sender = self.sender
        sender.conn.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        # Each telegram as Connection.send frames it. Only the text at the end
        # changes, so the bytes before it are made once, as for Redis.
        lead = telegram("x" * payload)[:-payload - len(TRAILER)]
        probe = stamp_text(payload)
        if lead + probe.encode() + TRAILER != telegram(probe):
            raise RuntimeError("the text is not the end of the action")

        own = self.own

        def send(n):
            # n telegrams in one write, once the drain has caught up
            sent = own.get(1)[0]
            waited = time.monotonic()
            while sent - own.get(0)[0] > DRAIN_LAG and time.monotonic() - waited < STALL_SECONDS:
                time.sleep(0.00005)
            sender.conn.sock.sendall(b"".join(lead + stamp_text(payload).encode() + TRAILER for _ in range(n)))
            own.put(1, sent + n, 0)
        self.send = send

    def receivers(self, n):
        return [c.back.sock for c in self.clients[1:n + 1]]

    def log_in_idle(self):
        """Logs the idle users in; their back channels stay open and unread."""
        for n in range(self.idle_users):
            self.idle.append(log_in(DEVICE_PORT, DEVICE_BACK, "I%d" % n, "pI%d" % n))

    def pid(self):
        return self.console.proc.pid

    def status(self):
        return process_status(self.console.proc.pid)

    def trashed(self):
        """Messages trashed by the queue rule per queue, from the server's lines."""
        totals = {}
        for name, total in re.findall(rb"queue '([^']*)': \d+ messages trashed, (\d+) since start",
                                      self.console.text()):
            totals[name.decode("latin-1")] = int(total)
        return totals

    def close(self):
        for client in self.clients + self.idle:
            client.close()
        os.kill(self.drain, signal.SIGKILL)
        os.waitpid(self.drain, 0)
        code = self.console.stop()
        if code != 0:
            print("  the server stopped with code %s" % code)


def resp(*words):
    out = b"*%d\r\n" % len(words)
    for word in words:
        out += b"$%d\r\n%s\r\n" % (len(word), word)
    return out


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def subscribe(port, channel):
    """A connection to Redis subscribed to channel."""
    sub = socket.create_connection(("127.0.0.1", port), timeout=10)
    sub.sendall(resp(b"SUBSCRIBE", channel))
    reply = b""
    while reply.count(b"\r\n") < 6:
        reply += sub.recv(4096)
    return sub


REDIS_MISSING = "redis-server is not installed: apt-get install -y redis-server"


def install_redis():
    """Installs redis-server when it is missing, as test.sh installs its packages."""
    if shutil.which("redis-server") is not None:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("installing: redis-server", flush=True)
    subprocess.run(sudo + ["apt-get", "update", "-qq"], env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "redis-server"], env=env)


class Redis:
    """redis-server with a publisher and subscribers to one channel."""

    def __init__(self, folder, receivers, payload, idle=0):
        binary = shutil.which("redis-server")
        if binary is None:
            raise RuntimeError(REDIS_MISSING)
        port = free_port()
        self.process = subprocess.Popen([binary, "--bind", "127.0.0.1", "--port", str(port), "--save", "",
                                         "--appendonly", "no", "--dir", folder, "--maxclients", "10000",
                                         "--client-output-buffer-limit", "pubsub 0 0 0"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                self.publisher = socket.create_connection(("127.0.0.1", port), timeout=10)
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("redis-server did not start")
                time.sleep(0.05)
        self.subscribers = [subscribe(port, b"bench") for _ in range(receivers)]
        # Connections that subscribe to nothing the publisher sends, as idle sessions.
        self.idle = [subscribe(port, b"idle") for _ in range(idle)]
        # The publisher's replies are drained by a process.
        self.drain = os.fork()
        if self.drain == 0:
            self.publisher.settimeout(None)
            try:
                while self.publisher.recv(1 << 20):
                    pass
            finally:
                os._exit(0)
        # The same bytes as the server's message: header, int32 value, text length, text.
        head = custom(0, "x" * payload)[:-payload]
        marker = b"$7\r\nmessage\r\n$5\r\nbench\r\n$%d\r\n" % (len(head) + payload)
        self.wire = Wire(marker, len(marker) + len(head))
        publisher = self.publisher
        publisher.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def send(n):
            publisher.sendall(b"".join(resp(b"PUBLISH", b"bench", head + stamp_text(payload).encode())
                                       for _ in range(n)))
        self.send = send

    def pid(self):
        return self.process.pid

    def receivers(self, n):
        return self.subscribers[:n]

    def close(self):
        for sock in self.subscribers + self.idle + [self.publisher]:
            sock.close()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.kill(self.drain, signal.SIGKILL)
        os.waitpid(self.drain, 0)


# ---- scale mode --------------------------------------------------------------------

def settled_status(system, seconds=2.0):
    """The (threads, resident KiB) of the server once its threads have settled."""
    time.sleep(seconds)
    return system.status()


def best_burst(system, socks, board, count, window, rounds, group):
    best, lost = 0.0, 0
    for _ in range(rounds):
        rate, missing, _ = burst(system.send, socks, system.wire, board, count, window, group)
        best, lost = max(best, rate), lost + missing
    return best, lost


def redis_bursts(args, board, receivers, idle, count, group):
    """The best burst of Redis with receivers subscribers and idle connections, and its (threads, KiB)."""
    with tempfile.TemporaryDirectory() as folder:
        redis = Redis(folder, receivers, args.payload, idle)
        try:
            best = best_burst(redis, redis.receivers(receivers), board, count, args.window, args.rounds, group)
            return best, process_status(redis.process.pid)
        finally:
            redis.close()


def scale_mode(args):
    sessions, receivers = args.scale, args.scale_receivers
    idle = sessions - receivers - 1
    board = Board(sessions)
    rows = []
    print("scale: %d sessions (1 sender, %d receivers, %d idle), then %d receivers; %d-byte actions, "
          "%d (to %d) and %d (to all) per burst, best of %d"
          % (sessions, receivers, idle, sessions, len(custom(0, "x" * args.payload)), args.count, receivers,
             args.scale_count, args.rounds), flush=True)
    trashed = {}
    with tempfile.TemporaryDirectory() as folder:
        server = Server(folder, receivers, args.payload, idle, args.sender_threads)
        try:
            threads0, resident0 = settled_status(server)
            server.log_in_idle()
            threads1, resident1 = settled_status(server)
            print("  server with %d sessions: %d threads, %d KiB resident; with %d: %d threads, %d KiB "
                  "(%.1f KiB per idle session)" % (receivers + 1, threads0, resident0, sessions, threads1,
                                                   resident1, (resident1 - resident0) / max(1, idle)), flush=True)
            ours = best_burst(server, server.receivers(receivers), board, args.count, args.window, args.rounds, 1)
            trashed.update(server.trashed())
        finally:
            server.close()
    theirs, redis_status = redis_bursts(args, board, receivers, idle, args.count, 1)
    rows.append(("%d of %d" % (receivers, sessions), ours, theirs, (threads1, resident1), redis_status))
    with tempfile.TemporaryDirectory() as folder:
        server = Server(folder, sessions, args.payload, 0, args.sender_threads)
        try:
            status = settled_status(server)
            print("  server with %d receivers and the sender: %d threads, %d KiB resident" % ((sessions,) + status),
                  flush=True)
            ours = best_burst(server, server.receivers(sessions), board, args.scale_count, args.window, args.rounds,
                              args.scale_group)
            trashed.update(server.trashed())
        finally:
            server.close()
    theirs, redis_status = redis_bursts(args, board, sessions, 0, args.scale_count, args.scale_group)
    rows.append(("%d of %d" % (sessions, sessions + 1), ours, theirs, status, redis_status))
    print()
    print("%13s | %12s %8s %14s | %12s %8s %14s | %6s" % ("receivers", "Halcyra/s", "lost", "threads/KiB",
                                                           "Redis/s", "lost", "threads/KiB", "ratio"))
    for name, (rate, lost), (redis_rate, redis_lost), status, redis_status in rows:
        print("%13s | %12.0f %8d %14s | %12.0f %8d %14s | %6.2f"
              % (name, rate, lost, "%d/%d" % status, redis_rate, redis_lost, "%d/%d" % redis_status,
                 rate / redis_rate if redis_rate else 0.0))
    print("messages trashed by the server's queue rule: %d" % sum(trashed.values()))
    return 0


# ---- the table --------------------------------------------------------------------

def measure(args, name, system, n, round_number, board, results):
    """One round of one system: the burst, and the steady phase for --steady-receivers."""
    socks = system.receivers(n)
    print("  %s, %d receiver(s), round %d: starts" % (name, n, round_number + 1), flush=True)
    timed = args.thread_times and name != "redis"
    before = thread_times(system.pid()) if timed else None
    cpu = process_cpu(system.pid())
    rate, lost, delivered = burst(system.send, socks, system.wire, board, args.count, args.window)
    burst_cpu = cpu_per_million(cpu, process_cpu(system.pid()), delivered)
    if timed:
        print_thread_times(before, thread_times(system.pid()), args.count)
    row = results.setdefault((name, n), {"rate": 0.0, "lost": 0, "p50": None, "p99": None, "cpu": [],
                                         "steady_cpu": []})
    row["rate"] = max(row["rate"], rate)
    row["lost"] += lost
    row["cpu"].append(burst_cpu)
    line = "  %s, %d receiver(s), round %d: %.0f/s lost %d, CPU %.3f s per million deliveries" % (
        name, n, round_number + 1, rate, lost, burst_cpu)
    if n in args.steady_receivers:
        before = thread_times(system.pid()) if timed else None
        cpu = process_cpu(system.pid())
        p50, p99, lost, delivered = steady(system.send, socks, system.wire, board, args.rate, args.steady_seconds)
        steady_cpu = cpu_per_million(cpu, process_cpu(system.pid()), delivered)
        if timed:
            print("    steady:", end="")
            print_thread_times(before, thread_times(system.pid()), int(args.rate * args.steady_seconds))
        if row["p99"] is None or p99 < row["p99"]:
            row["p50"], row["p99"] = p50, p99
        row["lost"] += lost
        row["steady_cpu"].append(steady_cpu)
        line += "; steady p50 %.3f p99 %.3f ms lost %d, CPU %.3f s per million" % (p50, p99, lost, steady_cpu)
    print(line, flush=True)


def keep_server_log(args, name, system, n, trashed):
    """A server's console output into --server-log, and what its queue rule trashed."""
    if name == "redis":
        return
    if args.server_log:
        with open(args.server_log, "ab") as log:
            log.write(system.console.text())
    for queue, total in system.trashed().items():
        trashed["%s, %d receivers: %s" % (name, n, queue)] = total


def body():
    args = options()
    if not os.access(SERVER, os.X_OK):
        print("no TaviServer at %s (set HALCYRA_BIN_DIR)" % SERVER)
        return 2
    if args.only in ("both", "redis") and shutil.which("redis-server") is None:
        print(REDIS_MISSING + " (or run with --only server)")
        return 2
    if args.scale:
        return scale_mode(args)
    most = max(args.receivers)
    print("%d-byte actions, %d per burst, at most %d in flight, %d round(s); steady %d/s for %.1f s"
          % (len(custom(0, "x" * args.payload)), args.count, args.window, args.rounds, args.rate,
             args.steady_seconds), flush=True)
    board = Board(most)
    results = {}
    trashed = {}
    for n in args.receivers:
        # Each receiver count gets systems of its own: a logged-in session nobody
        # reads would fill up and be trashed, and Redis would fan out to it.
        with tempfile.TemporaryDirectory() as folder:
            # The servers listen on fixed ports: with --compare only one runs at
            # a time, each started afresh for each of its rounds.
            servers = []
            if args.only in ("both", "server"):
                servers.append(("server", None))
                if args.compare:
                    servers.append(("other", args.compare))

            def start(name, bin_dir, round_number):
                place = os.path.join(folder, "%s-%d" % (name, round_number))
                os.makedirs(place)
                return Server(place, n, args.payload, 0, args.sender_threads, bin_dir, args.gate_lines)

            systems = []
            try:
                if not args.compare:
                    systems += [(name, start(name, bin_dir, 0)) for name, bin_dir in servers]
                if args.only in ("both", "redis"):
                    systems.append(("redis", Redis(folder, n, args.payload)))
                for round_number in range(args.rounds):
                    current = [(name, None, bin_dir) for name, bin_dir in servers] if args.compare else []
                    current += [(name, system, None) for name, system in systems]
                    # The systems take turns at going first: a machine that
                    # gets busier or quieter during a round favours neither.
                    turn = (round_number + args.receivers.index(n)) % len(current) if current else 0
                    current = current[turn:] + current[:turn]
                    for name, system, bin_dir in current:
                        fresh = system is None
                        if fresh:
                            system = start(name, bin_dir, round_number)
                        try:
                            measure(args, name, system, n, round_number, board, results)
                        finally:
                            if fresh:
                                keep_server_log(args, name, system, n, trashed)
                                system.close()
            finally:
                for name, system in systems:
                    keep_server_log(args, name, system, n, trashed)
                    system.close()
    print()
    print("best of %d round(s): deliveries/s over all receivers (burst); latency ms (steady)" % args.rounds)
    print("%9s | %12s %8s %8s %6s %7s | %12s %8s %8s %6s %7s | %6s %6s" % (
        "receivers", "Halcyra/s", "p50", "p99", "lost", "CPU/M", "Redis/s", "p50", "p99", "lost", "CPU/M", "ratio",
        "CPU x"))

    def lowest(row, key="cpu"):
        return min(row[key]) if row and row[key] else float("nan")

    def cells(row):
        if row is None:
            return "%12s %8s %8s %6s %7s" % ("-", "-", "-", "-", "-")
        p50 = "%8.3f" % row["p50"] if row["p50"] is not None else "%8s" % "-"
        p99 = "%8.3f" % row["p99"] if row["p99"] is not None else "%8s" % "-"
        return "%12.0f %s %s %6d %7.3f" % (row["rate"], p50, p99, row["lost"], lowest(row))

    def ratios(ours, theirs):
        rate = ours["rate"] / theirs["rate"] if ours and theirs and theirs["rate"] else 0.0
        cpu = lowest(ours) / lowest(theirs) if ours and theirs and lowest(theirs) else float("nan")
        return "%6.2f %6.2f" % (rate, cpu)
    for n in args.receivers:
        ours, theirs = results.get(("server", n)), results.get(("redis", n))
        print("%9d | %s | %s | %s" % (n, cells(ours), cells(theirs), ratios(ours, theirs)))
    if args.compare:
        print("%9s | %12s %8s %8s %6s %7s | %6s %6s   (%s)" % ("receivers", "other/s", "p50", "p99", "lost", "CPU/M",
                                                            "ratio", "CPU x", args.compare))
        for n in args.receivers:
            other, theirs = results.get(("other", n)), results.get(("redis", n))
            print("%9d | %s | %s" % (n, cells(other), ratios(other, theirs)))
    steady_rows = [(name, n, lowest(row, "steady_cpu")) for (name, n), row in sorted(results.items())
                   if row["steady_cpu"]]
    if steady_rows:
        print("steady CPU s per million deliveries (lowest round): " +
              ", ".join("%s %d: %.3f" % row for row in steady_rows))
    print("ratio: Halcyra deliveries/s divided by Redis deliveries/s; CPU/M: the process's CPU seconds (user and "
          "system, /proc) per million deliveries in the burst, lowest round; CPU x: Halcyra's divided by Redis's")
    print("messages trashed by the server's queue rule: %d" % sum(trashed.values()))
    for name, total in sorted(trashed.items()):
        print("  queue '%s': %d" % (name, total))
    return 0


if __name__ == "__main__":
    if options().only in ("both", "redis"):
        install_redis()  # before the run's own network namespace, which has no way out
    sys.exit(run_isolated(body, __file__))
