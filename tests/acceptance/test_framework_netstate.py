#!/usr/bin/env python3
"""The network state broadcast of zantor-probe, end to end on UDP port 13003,
in a network namespace of its own (only lo, 127.0.0.1/8, so every broadcast
goes to 127.255.255.255). A peer written from the datagram layout:

  datagram  "VLIS", the list name "idp" as a text value, uint32 entry count,
            then per entry a text value (the name) and its value
  text      byte 11, uint32 n (characters + 1), the characters, a zero byte
  number    byte 6, int32
  entries   "inftype" gives the type: INFREQUEST and INFREQUESTBRDCAST (one
            entry), MINF (name, guid, nwname, state, spstate, version, pid,
            inftype)
"""

import os
import queue
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from probe_case import PROBE, ProbeCase  # noqa: E402

PORT = 13003
BROADCAST = "127.255.255.255"
REQUEST = bytes.fromhex("564C49530B04000000") + b"idp\0" + bytes.fromhex("010000000B08000000") + b"inftype\0" + \
    bytes.fromhex("0B0B000000") + b"INFREQUEST\0"


def text(value):
    data = value.encode()
    return b"\x0b" + struct.pack("<I", len(data) + 1) + data + b"\0"


def value_list(entries):
    out = b"VLIS" + text("idp") + struct.pack("<I", len(entries))
    for name, value in entries:
        out += text(name) + (b"\x06" + struct.pack("<i", value) if isinstance(value, int) else text(value))
    return out


def minf(**fields):
    order = ["name", "guid", "nwname", "state", "spstate", "version", "pid"]
    return value_list([(key, fields[key]) for key in order if key in fields] + [("inftype", "MINF")])


def parse(data):
    """The entries of a datagram in order: [(name, value)]."""
    if data[:4] != b"VLIS":
        raise AssertionError("no value list")
    at = 4

    def read_text():
        nonlocal at
        if data[at] != 11:
            raise AssertionError("text expected at %d" % at)
        (n,) = struct.unpack_from("<I", data, at + 1)
        value = data[at + 5:at + 5 + n]
        if len(value) != n or value[-1:] != b"\0":
            raise AssertionError("bad text at %d" % at)
        at += 5 + n
        return value[:-1].decode()

    if read_text() != "idp":
        raise AssertionError("list name")
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    entries = []
    for _ in range(count):
        name = read_text()
        if data[at] == 6:
            entries.append((name, struct.unpack_from("<i", data, at + 1)[0]))
            at += 5
        else:
            entries.append((name, read_text()))
    if at != len(data):
        raise AssertionError("bytes after the last entry")
    return entries


class NetState(ProbeCase):
    def setUp(self):
        super().setUp()
        # Sees every broadcast to 127.255.255.255:13003 but no unicast to 127.0.0.1.
        self.watch = self.udp((BROADCAST, PORT))
        self.peer = self.udp(("127.0.0.1", 0))

    def udp(self, address):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(sock.close)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(address)
        return sock

    def start(self, name):
        process = subprocess.Popen([PROBE, "netstate", name], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=self.env)
        lines = queue.Queue()

        def read():
            for line in process.stdout:
                lines.put(line.decode().rstrip("\n"))
            lines.put(None)

        threading.Thread(target=read, daemon=True).start()
        process.lines = lines
        process.early = []
        self.addCleanup(self.finish, process)
        # What the probe heard before its start ended stays for the later expectations.
        self.expect(process, lambda line: line == "started" or process.early.append(line))
        return process

    def finish(self, process):
        if process.poll() is None:
            process.kill()
        process.wait(timeout=30)
        process.stdout.close()
        process.stderr.close()
        if process.stdin:
            process.stdin.close()

    def expect(self, process, match, timeout=20):
        """The first line of the probe that matches; the lines before it are passed over."""
        while process.early:
            line = process.early.pop(0)
            if match(line):
                return line
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = process.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.fail("no matching line within %d s" % timeout)
            if line is None:
                self.fail("the probe ended: " + process.stderr.read().decode())
            if match(line):
                return line

    @staticmethod
    def device(line):
        """The fields of a "device" line, with "code"; None for other lines."""
        parts = line.split("\t")
        if parts[0] != "device":
            return None
        fields = dict(part.split("=", 1) for part in parts[2:])
        fields["code"] = parts[1]
        return fields

    def expect_device(self, process, **wanted):
        """The first "device" line that shows all the wanted fields."""
        def match(line):
            fields = self.device(line)
            return fields is not None and all(fields.get(key) == str(value) for key, value in wanted.items())
        return self.device(self.expect(process, match))

    def receive(self, sock, match=lambda entries: True, timeout=20):
        """(entries, sender) of the first datagram that matches."""
        deadline = time.monotonic() + timeout
        while True:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data, sender = sock.recvfrom(65536)
            except socket.timeout:
                self.fail("no matching datagram within %d s" % timeout)
            entries = parse(data)
            if match(entries):
                return data, entries, sender

    def assert_announcement(self, data, entries, name, state):
        self.assertEqual([key for key, _ in entries],
                         ["name", "guid", "nwname", "state", "spstate", "version", "pid", "inftype"])
        values = dict(entries)
        self.assertEqual((values["name"], values["state"], values["spstate"], values["inftype"]),
                         (name, state, 0, "MINF"))
        self.assertEqual(values["nwname"], socket.gethostname())
        self.assertEqual(values["version"], "1.2.3.4")
        self.assertNotEqual(values["guid"], "")
        texts = sum(len(values[key].encode()) for key in ("name", "guid", "nwname", "version", "pid"))
        self.assertEqual(len(data), 158 + texts)

    def test_request_announcements_and_stop(self):
        probe = self.start("probe")
        state = lambda wanted: lambda entries: dict(entries).get("inftype") == "MINF" and \
            dict(entries).get("state") == wanted
        # The start: state 0, then a request and state 1 (in either order), all broadcast from one port.
        data, entries, first = self.receive(self.watch)
        self.assert_announcement(data, entries, "probe", 0)
        rest = sorted((self.receive(self.watch) for _ in range(2)), key=lambda got: len(got[1]))
        self.assertEqual(rest[0][1], [("inftype", "INFREQUEST")])
        self.assert_announcement(*rest[1][:2], "probe", 1)
        self.assertEqual([got[2] for got in rest], [first, first])

        # A request to 127.0.0.1 is answered once, to the asking port only.
        self.assertEqual(len(REQUEST), 46)
        self.peer.sendto(REQUEST, ("127.0.0.1", PORT))
        data, entries, sender = self.receive(self.peer)
        self.assert_announcement(data, entries, "probe", 1)
        self.assertEqual(sender, first)
        self.peer.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            self.peer.recvfrom(65536)

        # Announcements of a peer: new (0), then known (1); missing texts read as "unknown".
        cases = [
            ({"name": "cam", "nwname": "h1", "state": 1, "spstate": 4, "pid": "77"},
             {"code": 0, "guid": "unknown", "version": "unknown", "state": 1, "spstate": 4, "pid": "77",
              "address": "127.0.0.1"}),
            ({"name": "cam", "nwname": "h1", "state": 3, "spstate": 0, "pid": "77"},
             {"code": 1, "guid": "unknown", "version": "unknown", "state": 3}),
            ({"name": "cam", "guid": "{G}", "nwname": "h1", "state": 1, "spstate": 0, "version": "9.1"},
             {"code": 0, "guid": "{G}", "version": "9.1", "pid": ""}),
            ({"name": "cam", "guid": "{G}", "nwname": "h2", "state": 1, "spstate": 0, "version": "9.1"},
             {"code": 0, "nwname": "h2"}),
            ({"name": "nohost", "guid": "{G}", "state": 1, "spstate": 0, "version": "9.1"},
             {"code": 0, "nwname": "", "state": -1, "version": ""}),
        ]
        for sent, wanted in cases:
            self.peer.sendto(minf(**sent), ("127.0.0.1", PORT))
            self.expect_device(probe, name=sent["name"], **wanted)

        # A foreign type reaches OnMessage; bytes that are no value list change nothing.
        self.peer.sendto(b"no value list", ("127.0.0.1", PORT))
        self.peer.sendto(value_list([("inftype", "PING"), ("x", 1)]), ("127.0.0.1", PORT))
        line = self.expect(probe, lambda line: line.startswith("message\t"))
        self.assertEqual(line, "message\t127.0.0.1\tPING\t2")

        # The table holds one row per guid, name and host name.
        probe.stdin.write(b"devices\n")
        probe.stdin.flush()
        rows = []
        self.expect(probe, lambda line: rows.append(line) or line.startswith("rows "))
        names = sorted((row.split("\t")[1], row.split("\t")[3]) for row in rows if row.startswith("row\t"))
        self.assertEqual(names, [("name=cam", "nwname=h1"), ("name=cam", "nwname=h1"), ("name=cam", "nwname=h2"),
                                 ("name=nohost", "nwname="), ("name=probe", "nwname=" + socket.gethostname())])
        self.assertEqual(rows[-1], "rows 5")

        # A request for a broadcast answer is answered to everyone.
        self.peer.sendto(value_list([("inftype", "INFREQUESTBRDCAST")]), ("127.0.0.1", PORT))
        data, entries, sender = self.receive(self.watch, state(1))
        self.assertEqual(sender, first)

        # The end of input stops the probe, which broadcasts the state 3.
        probe.stdin.close()
        data, entries, sender = self.receive(self.watch, state(3))
        self.assert_announcement(data, entries, "probe", 3)
        self.assertEqual(sender, first)
        self.expect(probe, lambda line: line == "stopped")
        self.assertEqual(probe.wait(timeout=30), 0)

    def test_two_probes_see_each_other(self):
        first = self.start("first")
        second = self.start("second")
        # The second one's start broadcasts reach the first; the first answers its request.
        self.expect_device(first, name="second", state=1)
        self.expect_device(second, name="first", state=1)
        second.stdin.close()
        self.expect_device(first, name="second", state=3, code=1)
        self.assertEqual(second.wait(timeout=30), 0)


def body():
    if os.environ.get("HALCYRA_IN_NETNS") != "1":
        print("no network namespace of its own: skipped (the broadcasts must not reach a real network)")
        return 0
    program = unittest.main(argv=[sys.argv[0]], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
