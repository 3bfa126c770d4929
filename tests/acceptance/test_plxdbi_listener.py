"""The listeners of plxdbi-probe against calling servers on 127.0.0.1.

A calling server sends one raw record (uint32 length, bytes): its password
enciphered, 16 id bytes, its name, a uint32 value and an XML tree in the
framework's binary form. The password is the listener's decoded password in
UTF-16LE, padded to whole 8-byte blocks (the last byte the pad count) and
enciphered with Blowfish in ECB mode under the MD5 of the tree's text.
"""

import hashlib
import os
import queue
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import plx_fake_server as fake  # noqa: E402
import plx_package_files as tree  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from test_framework_buffers import text8, text16  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
ZANTOR_PROBE = os.path.join(BIN, "zantor-probe")
TIMEOUT = peer.TIMEOUT
FAILED_REASON = text8("Failed reason Exception")
ID = bytes(range(0x40, 0x50))
ACCEPTED, WRONG_PASSWORD, REFUSED, CLOSING = 1, 2, 5, 6


def u32(value):
    return struct.pack("<I", value)


def xml_content(value, attributes=(), children=()):
    out = text8(value) + u32(len(attributes))
    for name, text in attributes:
        out += text8(name) + text8(text)
    out += u32(len(children))
    for name, content in children:
        out += text8(name) + content
    return out


def xml_tree(name, content):
    """A document element without siblings."""
    return text8(name) + content + b"\0"


TREE = xml_tree("Server", xml_content("", [("name", "Kamera 1")], [("Port", xml_content("7"))]))
TREE_SOURCE = '<Server name="Kamera 1"><Port>7</Port></Server>'


def xml_text(source):
    """The framework's compact text of a document, as zantor-probe writes it
    (without the declaration line)."""
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as out:
        out.write(source)
    try:
        done = subprocess.run([ZANTOR_PROBE, "xml-parse", out.name, "compact"], capture_output=True, check=True,
                              timeout=TIMEOUT)
    finally:
        os.unlink(out.name)
    return done.stdout.decode().split("\r\n", 1)[1]


def probe_text(*args):
    done = subprocess.run([PROBE, *args], capture_output=True, check=True, timeout=TIMEOUT)
    return done.stdout.decode().strip()


def blowfish_ecb(key, data):
    return peer.openssl("enc", "-bf-ecb", "-provider", "legacy", "-provider", "default", "-nopad",
                        "-K", key.hex(), data=data)


def encipher_password(password, xml, pad=8):
    data = password.encode("utf-16-le")
    fill = pad - len(data) % 8 if len(data) % 8 else pad
    data += b"\0" * (fill - 1) + bytes([fill])
    return blowfish_ecb(hashlib.md5(xml.encode()).digest(), data)


def first_message(password_bytes, name="Kamera 1", value=77, xml_bytes=TREE, ident=ID):
    """The fields as a calling server sends them; the password's bytes stand as UTF-16 units."""
    return (struct.pack("<BI", 12, len(password_bytes) + 2) + password_bytes + b"\0\0" + ident + text16(name) +
            u32(value) + xml_bytes)


def free_port():
    """A free port below the ephemeral range: no client socket of the tests is
    ever bound to it (nor connected to itself) before the probe listens there."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        lowest = int(ports.read().split()[0])
    while True:
        port = random.randrange(10000, lowest)
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
            except OSError:
                continue
            return port


def connect(port, source="127.0.0.1"):
    """Once the probe says "listening" its port takes connections: no second try."""
    return socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT, source_address=(source, 0))


def connect_when_listening(port):
    """A listener's thread opens its port after StartListen returned: polls the port until it listens."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            return connect(port)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def send_record(sock, data):
    sock.sendall(u32(len(data)) + data)


def read_record(sock):
    length, = struct.unpack("<I", peer.read_exactly(sock, 4))
    return peer.read_exactly(sock, length)


class Listener:
    """plxdbi-probe listen; its lines are collected as they come."""

    def __init__(self, *options, password=None, env=None):
        self.port = free_port()
        self.process = subprocess.Popen([PROBE, "listen", str(self.port), password, *map(str, options)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env)
        self.lines = queue.Queue()
        self.errors = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        assert self.next() == ["listening"]

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode().rstrip("\n").split("\t"))
        self.lines.put(None)

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.put(line.decode().rstrip("\r\n"))

    def next(self):
        line = self.lines.get(timeout=TIMEOUT)
        assert line is not None, "the probe ended"
        return line

    def error_line(self, text):
        """The next line on standard error that holds the text."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            line = self.errors.get(timeout=max(deadline - time.monotonic(), 0.01))
            if text in line:
                return line

    def peak_memory(self):
        """The probe's peak resident memory in bytes."""
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no VmHWM")

    def command(self, text):
        self.process.stdin.write((text + "\n").encode())
        self.process.stdin.flush()

    def nothing_more(self):
        """The probe ends with its stop and no line before it."""
        self.process.stdin.close()
        lines = []
        while True:
            line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                break
            lines.append(line)
        self.process.wait(timeout=TIMEOUT)
        return lines

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=TIMEOUT)
        self.process.stdout.close()
        self.process.stderr.close()


class ListenerCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.password = probe_text("encode", "2", "Passwort")
        cls.decoded = probe_text("decode", cls.password)
        cls.xml = xml_text(TREE_SOURCE)

    env = None

    def listen(self, *options, password=None):
        listener = Listener(*options, password=self.password if password is None else password, env=self.env)
        self.addCleanup(listener.close)
        return listener

    def call(self, listener, password=None, **fields):
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        data = encipher_password(self.decoded if password is None else password, self.xml)
        send_record(sock, first_message(data, **fields))
        return sock

    def notification(self, listener):
        line = listener.next()
        self.assertEqual(line[0], "notify", line)
        return dict(size=int(line[1]), value=int(line[2]), name=line[3], host=line[4], server=int(line[5]),
                    setup=int(line[6]), xml=line[7], id=line[8], state=int(line[9]), code=int(line[10]))


class PasswordHandshake(ListenerCase):
    def test_the_decoded_password_is_the_digest_of_the_text(self):
        self.assertTrue(self.password.startswith("N"), self.password)
        digest = hashlib.sha512("Passwort".encode("utf-16-le")).hexdigest()
        self.assertEqual(self.decoded, digest)
        self.assertEqual(self.xml, TREE_SOURCE)

    def test_an_accepted_server_is_attached_with_its_setup_and_answers_a_ping(self):
        listener = self.listen("--code", 0, "--ping")
        sock = self.call(listener)
        first = self.notification(listener)
        self.assertEqual(first, dict(size=80, value=77, name="Kamera 1", host="127.0.0.1", server=0, setup=0,
                                     xml=TREE_SOURCE, id=ID.hex(), state=0, code=3))
        self.assertEqual(read_record(sock), u32(ACCEPTED))
        root = bytes(range(0xA0, 0xB0))
        setup = tree.node("", [tree.node("Cam", [tree.i32("GlobalNumber", 5)], bytes(range(0xC0, 0xD0)))], root)
        send_record(sock, u32(3) + setup + bytes(range(0x60, 0x70)) + u32(7) + b"\x01")
        # The attached connection is served from here on by the fake server's handler.
        server = fake.FakeServer()
        self.addCleanup(server.close)
        server.on(1, 0, fake.echo)
        server.adopt(sock)
        attached = self.notification(listener)
        self.assertEqual(attached["state"], 1)
        self.assertNotEqual(attached["server"], 0)
        self.assertNotEqual(attached["setup"], 0)
        self.assertEqual(listener.next(), ["attached", bytes(range(0x60, 0x70)).hex(), "7", "1"])
        self.assertEqual(listener.next(), ["setup", root.hex(), "1"])
        self.assertEqual(listener.next(), ["ping", "ok"])
        pings = server.wait_for(lambda: [r for r in server.requests if (r.group, r.command) == (1, 0)])
        self.assertEqual(pings[0].payload, u32(2) + u32(1))

    def test_the_answers_after_the_acceptance(self):
        cases = [
            ("3 without more: attached without setup", u32(3), 1, False),
            ("7: declined", u32(7), 3, None),
            ("5: failed", u32(5), 2, None),
        ]
        for name, answer, state, has_setup in cases:
            with self.subTest(name):
                listener = self.listen("--code", 0)
                sock = self.call(listener)
                self.assertEqual(self.notification(listener)["state"], 0)
                self.assertEqual(read_record(sock), u32(ACCEPTED))
                send_record(sock, answer)
                report = self.notification(listener)
                self.assertEqual(report["state"], state)
                if state == 1:
                    self.assertNotEqual(report["server"], 0)
                    self.assertEqual(report["setup"], 0)
                    self.assertEqual(listener.next(), ["attached", "00" * 16, "0", "0"])
                else:
                    self.assertEqual((report["server"], report["setup"]), (0, 0))
                    self.assertTrue(peer.peer_closed(sock))
                listener.close()

    def test_the_callbacks_code_selects_the_reply(self):
        cases = [
            ("code 1", ("--code", 1), [CLOSING]),
            ("code 2", ("--code", 2), [REFUSED, CLOSING]),
            ("code 9", ("--code", 9), []),
            ("no callback", (), [REFUSED, CLOSING]),
        ]
        for name, options, replies in cases:
            with self.subTest(name):
                listener = self.listen(*options)
                sock = self.call(listener)
                for reply in replies:
                    self.assertEqual(read_record(sock), u32(reply))
                self.assertTrue(peer.peer_closed(sock))
                lines = listener.nothing_more()
                notified = [line for line in lines if line[0] == "notify"]
                self.assertEqual(len(notified), 1 if options else 0, lines)

    def test_a_wrong_password_gets_2_and_no_callback(self):
        listener = self.listen("--code", 0)
        sock = self.call(listener, password="a" * 128)
        self.assertEqual(read_record(sock), u32(WRONG_PASSWORD))
        self.assertTrue(peer.peer_closed(sock))
        self.assertEqual(listener.nothing_more(), [["stopped"]])

    def test_a_password_that_is_no_whole_blocks_gets_the_failure_text(self):
        listener = self.listen("--code", 0)
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        send_record(sock, first_message(b"\x11" * 12))  # 6 characters
        self.assertEqual(read_record(sock), FAILED_REASON)
        self.assertTrue(peer.peer_closed(sock))
        self.assertEqual(listener.nothing_more(), [["stopped"]])

    def test_a_message_cut_short_gets_the_failure_text_and_no_callback(self):
        whole = first_message(encipher_password(self.decoded, self.xml))
        for name, data in [("tree cut", whole[:-6]), ("name cut", whole[:300]), ("no tree", whole[:-len(TREE)])]:
            with self.subTest(name):
                listener = self.listen("--code", 0)
                sock = connect(listener.port)
                send_record(sock, data)
                self.assertEqual(read_record(sock), FAILED_REASON)
                sock.close()
                self.assertEqual(listener.nothing_more(), [["stopped"]])

    def test_a_second_server_with_byte_3_gets_state_2_and_is_closed(self):
        listener = self.listen("--code", 0)
        attached = []
        for turn in range(2):
            sock = self.call(listener)
            self.assertEqual(self.notification(listener)["state"], 0)
            self.assertEqual(read_record(sock), u32(ACCEPTED))
            setup = tree.node("Root", [], bytes(range(0xA0, 0xB0)))
            send_record(sock, u32(3) + setup + ID + u32(7) + b"\x03")
            report = self.notification(listener)
            attached.append((report["state"], report["server"]))
            if turn == 0:
                self.assertEqual(listener.next(), ["attached", ID.hex(), "7", "3"])
                self.assertEqual(listener.next()[0], "setup")
            if turn == 1:
                self.assertTrue(peer.peer_closed(sock))
        self.assertEqual(attached[0][0], 1)
        self.assertNotEqual(attached[0][1], 0)
        self.assertEqual(attached[1], (2, 0))

    def test_a_compressed_first_message_is_inflated(self):
        import zlib
        listener = self.listen("--code", 1)
        message = first_message(encipher_password(self.decoded, self.xml))
        packed = zlib.compress(message) + u32(len(message)) + u32(0x334488FF)
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        send_record(sock, packed)
        self.assertEqual(self.notification(listener)["name"], "Kamera 1")
        self.assertEqual(read_record(sock), u32(CLOSING))


    def test_two_peers_at_once_are_both_handled(self):
        listener = self.listen("--code", 1)
        # Both connect before either sends: the first handshake waits on a pool thread.
        first = connect(listener.port)
        second = connect(listener.port)
        self.addCleanup(first.close)
        self.addCleanup(second.close)
        data = first_message(encipher_password(self.decoded, self.xml))
        send_record(second, data)
        self.assertEqual(read_record(second), u32(CLOSING))
        send_record(first, data)
        self.assertEqual(read_record(first), u32(CLOSING))

class HostilePeers(ListenerCase):
    """Peers that connect and send nothing, too little or too much: they hold
    no handshake of the library's work-item pool while they wait, are closed
    after the first message's time, within the limits of connections without
    login, and a compressed first message is never inflated beyond a record."""

    def idle(self, listener, count, source):
        socks = [connect(listener.port, source) for _ in range(count)]
        for sock in socks:
            self.addCleanup(sock.close)
        return socks

    def answered_within(self, listener, seconds, source="127.0.0.1"):
        sock = connect(listener.port, source)
        self.addCleanup(sock.close)
        started = time.monotonic()
        send_record(sock, first_message(encipher_password(self.decoded, self.xml)))
        self.assertEqual(read_record(sock), u32(CLOSING))
        self.assertLess(time.monotonic() - started, seconds)
        self.assertEqual(self.notification(listener)["name"], "Kamera 1")

    def test_200_idle_connections_leave_a_calling_server_its_answer(self):
        # The default limits, the first message's time long enough for a slow run.
        listener = self.listen("--code", 1, "--limits", 256, 64, 16, 120000)
        idle = []
        for source in ("127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"):
            idle += self.idle(listener, 50, source)
        self.answered_within(listener, 2)
        # The idle ones are still open: nothing was closed to make room.
        for sock in idle:
            sock.setblocking(False)
            with self.assertRaises(BlockingIOError):
                sock.recv(1)

    def test_the_oldest_idle_connection_of_an_address_makes_room(self):
        listener = self.listen("--code", 1, "--limits", 8, 3, 16, 30000)
        first, second, third = self.idle(listener, 3, "127.0.0.2")
        fourth = connect(listener.port, "127.0.0.2")
        self.addCleanup(fourth.close)
        self.assertTrue(peer.peer_closed(first))
        line = listener.error_line("connections without login")
        self.assertIn("on port %d: 3 connections without login from 127.0.0.2: the oldest idle one is closed"
                      % listener.port, line)
        # Another address still has its room; a caller from the full one too.
        self.answered_within(listener, 2, "127.0.0.3")
        self.answered_within(listener, 2, "127.0.0.2")
        self.assertTrue(peer.peer_closed(second))

    def test_a_new_connection_is_closed_when_all_places_are_busy_handshakes(self):
        # Two handshakes at a time, each held by a peer that sent only part of its record.
        listener = self.listen("--code", 1, "--limits", 2, 2, 2, 30000)
        slow = self.idle(listener, 2, "127.0.0.2")
        for sock in slow:
            sock.sendall(b"\x10\x00")
        refused = connect(listener.port, "127.0.0.3")
        self.addCleanup(refused.close)
        self.assertTrue(peer.peer_closed(refused))
        self.assertIn("none of them idle: a new connection from 127.0.0.3 is closed",
                      listener.error_line("connections without login"))

    def test_a_first_message_must_be_whole_within_its_time(self):
        listener = self.listen("--code", 1, "--limits", 256, 64, 16, 600)
        started = time.monotonic()
        silent = connect(listener.port)
        self.addCleanup(silent.close)
        slow = connect(listener.port)
        self.addCleanup(slow.close)
        slow.sendall(u32(100) + b"part")
        self.assertTrue(peer.peer_closed(silent))
        self.assertTrue(peer.peer_closed(slow))
        self.assertGreaterEqual(time.monotonic() - started, 0.6)
        self.assertIn("sent no first message within 600 ms", listener.error_line("first message"))
        self.answered_within(listener, 2)

    def test_trees_nested_to_the_readers_limit_are_read_on_a_pool_thread(self):
        """The tree of a first message is read, written out for its key and
        freed on a thread of the work-item pool (256 KiB of stack)."""
        def deep(levels):
            content = xml_content("x")
            for _ in range(levels - 1):
                content = xml_content("", children=[("a", content)])
            return xml_tree("a", content)
        listener = self.listen("--code", 1)
        cases = [(1000, u32(WRONG_PASSWORD)), (1001, FAILED_REASON)]
        for levels, reply in cases:
            with self.subTest(levels=levels):
                sock = connect(listener.port)
                self.addCleanup(sock.close)
                # An empty password is compared without deciphering: not the listener's.
                send_record(sock, first_message(b"", xml_bytes=deep(levels)))
                self.assertEqual(read_record(sock), reply)
        self.answered_within(listener, 2)

    def test_compression_bombs_are_refused_without_inflating(self):
        import zlib
        listener = self.listen("--code", 1)
        stated = 64 << 20
        bomb = zlib.compress(bytes(stated), 9) + u32(stated) + u32(0x334488FF)
        self.assertLess(len(bomb), 70000)
        before = listener.peak_memory()
        socks = [connect(listener.port) for _ in range(4)]
        for sock in socks:
            self.addCleanup(sock.close)
            send_record(sock, bomb)
        for sock in socks:
            self.assertTrue(peer.peer_closed(sock))
        self.assertLess(listener.peak_memory() - before, 32 << 20)
        self.assertLess(listener.peak_memory(), 100 << 20)
        # A stated length above a record's 4 MiB is refused as well, and a
        # message that fits is read.
        over = zlib.compress(bytes(4 << 20) + b"x") + u32((4 << 20) + 1) + u32(0x334488FF)
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        send_record(sock, over)
        self.assertTrue(peer.peer_closed(sock))
        self.answered_within(listener, 2)
        self.assertEqual(listener.nothing_more(), [["stopped"]])


class EncryptedSession(ListenerCase):
    """An empty first record asks for the key exchange; the listener answers
    as responder with the signing pairs of a private registry."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="halcyra-listener-")
        cls.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(cls.folder, "registry"))
        cls.pairs = peer.new_signing_pairs()
        peer.install_signing_pairs(fake.REG, cls.env, *cls.pairs)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    def start_session(self, listener):
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        session = peer.CryptSession(peer.AES256, peer.INITIATOR_KEY_SET, *self.pairs)
        send_record(sock, b"")
        send_record(sock, session.message())
        session.process(read_record(sock))
        return sock, session

    def send_encrypted(self, sock, session, data):
        payload, encryption = session.encrypt(data)
        sock.sendall(struct.pack("<IIII", 12, len(payload), 0, encryption) + payload)

    def read_encrypted(self, sock, session):
        header, length, _, encryption = struct.unpack("<IIII", peer.read_exactly(sock, 16))
        self.assertEqual(header, 12)
        self.assertTrue(encryption & 0x80, "the reply is enciphered")
        return session.decrypt(peer.read_exactly(sock, length), encryption)

    def test_the_handshake_runs_enciphered(self):
        listener = self.listen("--code", 0)
        sock, session = self.start_session(listener)
        self.send_encrypted(sock, session, first_message(encipher_password(self.decoded, self.xml)))
        report = self.notification(listener)
        self.assertEqual((report["name"], report["state"], report["code"]), ("Kamera 1", 0, 3))
        self.assertEqual(self.read_encrypted(sock, session), u32(ACCEPTED))
        self.send_encrypted(sock, session, u32(7))
        self.assertEqual(self.notification(listener)["state"], 3)
        self.assertTrue(peer.peer_closed(sock))

    def test_a_wrong_password_is_answered_enciphered(self):
        listener = self.listen("--code", 0)
        sock, session = self.start_session(listener)
        self.send_encrypted(sock, session, first_message(encipher_password("b" * 128, self.xml)))
        self.assertEqual(self.read_encrypted(sock, session), u32(WRONG_PASSWORD))

    def test_a_failed_exchange_closes_the_connection(self):
        listener = self.listen("--code", 0)
        sock = connect(listener.port)
        self.addCleanup(sock.close)
        send_record(sock, b"")
        send_record(sock, b"no key exchange message")
        self.assertTrue(peer.peer_closed(sock))
        self.assertEqual(listener.nothing_more(), [["stopped"]])


class RawListener(ListenerCase):
    def test_every_connection_is_closed_after_its_first_packet(self):
        listener = self.listen("--raw")
        for data in (b"anything", first_message(encipher_password(self.decoded, self.xml))):
            sock = connect(listener.port)
            send_record(sock, data)
            self.assertTrue(peer.peer_closed(sock))
            sock.close()
        self.assertEqual(listener.nothing_more(), [["stopped"]])

    def test_a_connect_at_once_after_listening_is_accepted_100_times(self):
        for _ in range(100):
            listener = self.listen("--raw")
            sock = connect(listener.port)
            send_record(sock, b"at once")
            self.assertTrue(peer.peer_closed(sock))
            sock.close()
            listener.close()

    def test_after_stop_the_port_refuses_and_a_second_stop_does_nothing(self):
        listener = self.listen("--raw")
        connect(listener.port).close()
        listener.command("stop")
        self.assertEqual(listener.next(), ["stopped"])
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", listener.port), timeout=TIMEOUT)
        listener.command("stop")
        self.assertEqual(listener.next(), ["stopped"])
        listener.command("start")
        self.assertEqual(listener.next(), ["listening"])
        sock = connect(listener.port)
        send_record(sock, b"again")
        self.assertTrue(peer.peer_closed(sock))
        sock.close()


if __name__ == "__main__":
    unittest.main()
