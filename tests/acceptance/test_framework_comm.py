"""Framework XML escaping, HTTP helpers, socket settings, TCP sockets and
listeners through zantor-probe, with this script as the TCP peer on 127.0.0.1.

Socket settings are written with halcyra-reg into a private registry folder.
"""
import os
import select
import socket
import subprocess
import time
import unittest

from probe_case import PROBE, ProbeCase

SOCKET_KEY = "HKLM\\Software\\Quandrel\\Zantor\\Socket"


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Base(ProbeCase):
    folder_prefix = "halcyra-fwcomm-"


class Texts(Base):
    def test_escaping(self):
        self.assertEqual(self.run_probe("xml-escape", "a\"&'<>b")[0], "a&quot;&amp;&apos;&lt;&gt;b\n")
        self.assertEqual(self.run_probe("xml-unescape", "&#65;")[0], "5\tA\n")
        self.assertEqual(self.run_probe("xml-unescape", "&foo;")[0], "5\t?\n")
        self.assertEqual(self.run_probe("xml-unescape", "&#x41;&#xe9;")[0], "12\tA\u00e9\n")
        self.assertEqual(self.run_probe("uint64", "18446744073709551615")[0], "18446744073709551615\n")

    def test_http_helpers(self):
        self.assertEqual(self.run_probe("http-method", 9)[0], "UNKNOWN\n")
        self.assertEqual(self.run_probe("http-method", 6)[0], "OPTIONS\n")
        self.assertEqual(self.run_probe("http-trace", 0x100)[0], "256\n")
        self.assertEqual(self.run_probe("http-trace", 0x400000)[0], "SendRequest complete")


class KeepAlive(Base):
    def test_defaults_without_the_key(self):
        out, err = self.run_probe("socket-keepalive")
        self.assertEqual(out, "keepalive 1 idle 15 interval 1\n")
        self.assertEqual(err, "")

    def test_registry_times_and_switches(self):
        self.reg("set", SOCKET_KEY, "KeepAliveTimeoutMs", "dword", 30000)
        self.reg("set", SOCKET_KEY, "KeepAliveRetryTimeoutMs", "dword", 0)  # 0 keeps the default
        out, err = self.run_probe("socket-keepalive")
        self.assertEqual(out, "keepalive 1 idle 30 interval 1\n")
        self.assertIn("Zantor keep alive settings changed: KeepAliveTimeoutMs = 30000", err)
        self.assertIn("Zantor:: keep alive default settings: disabled = 0 timeout = 30000, retry = 1000, force = 0",
                      err)
        self.reg("set", SOCKET_KEY, "KeepAliveRetryTimeoutMs", "dword", 1500)
        self.assertEqual(self.run_probe("socket-keepalive")[0], "keepalive 1 idle 30 interval 2\n")
        self.reg("set", SOCKET_KEY, "DisableKeepAlive", "dword", 1)
        self.reg("set", SOCKET_KEY, "ForceKeepAliveSettings", "dword", 1)
        out, err = self.run_probe("socket-keepalive")
        self.assertTrue(out.startswith("keepalive 0 "), out)
        self.assertIn("Zantor: KeepAlive disabled by registry", err)
        self.assertNotIn("Forcing", err)

    def test_qword_values_are_not_taken(self):
        self.reg("set", SOCKET_KEY, "KeepAliveTimeoutMs", "qword", 30000)
        self.assertEqual(self.run_probe("socket-keepalive")[0], "keepalive 1 idle 15 interval 1\n")


class Transfers(Base):
    def test_gathered_send_arrives_whole_and_in_order(self):
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            port = server.getsockname()[1]
            process = subprocess.Popen([PROBE, "send-buffers", str(port), "5000", "15000", "5000"],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
            server.settimeout(30)
            peer, _ = server.accept()
            with peer:
                peer.settimeout(30)
                data = b""
                while True:
                    chunk = peer.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            out, err = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, err)
        self.assertEqual(out, b"sent 25000 calls 11000 11000 3000\n")
        self.assertEqual(data, bytes(i % 251 for i in range(25000)))

    def test_abortable_connect(self):
        port = closed_port()
        self.assertEqual(self.run_probe("connect-abortable", port)[0], "-1\n")
        self.assertEqual(self.run_probe("connect-abortable", port, "set")[0], "-3\n")
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            self.assertEqual(self.run_probe("connect-abortable", server.getsockname()[1])[0], "1\n")


class Listener(Base):
    def start(self, *ports):
        process = subprocess.Popen([PROBE, "listener", *map(str, ports)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        self.addCleanup(self.finish, process)
        return process

    def finish(self, process):
        if process.poll() is None:
            process.stdin.close()
            process.wait(timeout=30)
        process.stdout.close()
        process.stderr.close()

    def line(self, process, timeout=30):
        deadline = time.monotonic() + timeout
        data = b""
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([process.stdout], [], [], max(0, deadline - time.monotonic()))
            self.assertTrue(ready, "no answer from the listener")
            byte = process.stdout.read1(1) if hasattr(process.stdout, "read1") else process.stdout.read(1)
            self.assertTrue(byte, "the listener ended")
            data += byte
        return data.decode().rstrip("\n")

    def send(self, process, command):
        process.stdin.write(command.encode() + b"\n")
        process.stdin.flush()

    def test_port_zero_pending_connection_before_stop_and_timeout(self):
        process = self.start(0)
        ports = self.line(process).split()
        self.assertEqual(ports[0], "ports")
        port = int(ports[1])
        self.assertNotEqual(port, 0)
        self.send(process, "wait 100")
        self.assertEqual(self.line(process), "kind 2 port -1")
        self.assertEqual(self.line(process), "ok")
        with socket.create_connection(("127.0.0.1", port), timeout=30) as client:
            self.send(process, "stop")
            self.assertEqual(self.line(process), "ok")
            self.send(process, "wait")
            answer = self.line(process)
            self.assertEqual(answer, "kind 0 port %d status 0 request-port %d peer 127.0.0.1" % (port, port))
            client.settimeout(30)
            self.assertEqual(client.recv(5), b"hello")
        self.assertEqual(self.line(process), "ok")
        self.send(process, "wait")
        self.assertEqual(self.line(process), "kind 1 port -1")

    def test_a_port_held_elsewhere_is_logged_and_the_listener_runs_on(self):
        with socket.socket() as holder:
            holder.bind(("0.0.0.0", 0))
            holder.listen(1)
            port = holder.getsockname()[1]
            process = self.start(port)
            self.assertEqual(self.line(process), "ports %d" % port)
            self.send(process, "wait 100")
            self.assertEqual(self.line(process), "kind 2 port -1")
            self.assertEqual(self.line(process), "ok")
            self.send(process, "add 0")
            self.assertEqual(self.line(process), "ok")
            self.send(process, "ports")
            other = [int(p) for p in self.line(process).split()[1:] if int(p) != port]
            self.assertEqual(len(other), 1)
            with socket.create_connection(("127.0.0.1", other[0]), timeout=30):
                self.send(process, "wait")
                self.assertTrue(self.line(process).startswith("kind 0 port %d " % other[0]))
            process.stdin.close()
            process.wait(timeout=30)
            err = process.stderr.read().decode()
        self.assertIn("TCPListener: port %d cannot be bound" % port, err)

    def test_raw_listener(self):
        process = subprocess.Popen([PROBE, "raw-listener", "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=self.env)
        self.addCleanup(self.finish, process)
        self.assertEqual(self.line(process), "listening")
        process.stdin.close()
        self.assertEqual(self.line(process), "stopped")
        process.wait(timeout=30)
        self.assertEqual(process.returncode, 0)


if __name__ == "__main__":
    unittest.main()
