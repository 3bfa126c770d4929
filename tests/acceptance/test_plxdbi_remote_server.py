#!/usr/bin/env python3
"""The remote server through plxdbi-probe remote against plx_fake_server: the
login list the server checks with its own digest and unscramble, the login
results, the connect without user and the explicit login, stops, the dial-up
stand-in (build/outside/rasapi32) and the internal switch channel.

plxdbi-probe remote prints TAB-separated lines: "progress POSITION TOTAL",
"result", "dial STATE ERROR", "connected 0|1 REASON", "random", "userid GUID
KNOWN", "cmdver", "switch", while connected "compression" and "local"; "login
RESULT" per --login; with --switch "open", "callback KIND LENGTH HEX|-",
"sent", "closed", "dropped"; last "disconnected 0|1 REASON".

An empty host with dial-up connects to the projection's server address on the
default port 13003, so the script runs in its own network namespace when it
may (unshare -n); otherwise CTest's resource lock keeps it apart.
"""

import base64
import os
import pwd
import queue
import secrets
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed  # noqa: E402
from test_plxdbi_passwords import blowfish_cbc, digest  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")
STANDIN_DIR = os.path.join(BIN, "..", "outside", "rasapi32")
DEFAULT_PORT = 13003

BOOL, INT32, UINT32, WIDE = 0, 7, 6, 12
USER_ID = bytes(range(1, 17))
LOGGED_IN = [("zip", fixed(BOOL, True)), ("internalswitch", fixed(BOOL, True)),
             ("userid", fake.guid_value(USER_ID)), ("cmdver", fixed(INT32, 304))]
LOGIN_NAMES = ["tp", "bw", "kpalv", "timeo", "un", "pw", "zip", "appfn", "adt_lip", "adt_usr", "adt_cmp"]


def guid_text(data):
    a, b, c = struct.unpack_from("<IHH", data)
    return "%08x-%04x-%04x-%s-%s" % (a, b, c, data[8:10].hex(), data[10:].hex())


def frame(kind, payload=b"", group=9):
    return fake.frame(group, kind) + payload


class Run:
    def __init__(self, out):
        self.lines = [line.split("\t") for line in out.splitlines()]

    def first(self, key):
        return next(line[1:] for line in self.lines if line[0] == key)

    def all(self, key):
        return [line[1:] for line in self.lines if line[0] == key]


class RemoteServer(fake.ServerCase):
    folder_prefix = "halcyra-remote-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.key = secrets.token_hex(16)
        subprocess.run([REG, "set", fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", cls.key], check=True,
                       env=cls.env, timeout=60)
        cls.password = "Geheim-42"
        cls.encoded = cls.probe_lines("encode", 2, cls.password)[0]

    @classmethod
    def probe_lines(cls, *args, env=None):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=env or cls.env,
                              timeout=peer.TIMEOUT * 2)
        assert done.returncode == 0, done.stdout + done.stderr
        return done.stdout.decode().splitlines()

    def login(self, **options):
        return fake.Login(self.server, **options)

    def remote(self, *options, host=None, env=None):
        return Run("\n".join(self.probe_lines("remote", self.address() if host is None else host, *options,
                                              env=env)))

    def address(self):
        return "127.0.0.1:%d" % self.server.port

    def wait_closed(self, count=1):
        self.server.wait_for(lambda: len(self.server.closed) >= count)

    def expected_pw(self, password, login):
        return fake.login_digest(digest(password).hex(), login.random, self.key)

    def test_login_list_and_logged_in_state(self):
        login = self.login(entries=LOGGED_IN)
        run = self.remote("--algorithm", 1, "--user", "Sysadmin", "--password", self.encoded, "--timeout", 0,
                          "--tp", "Zentrale Süd", "--bandwidth", 640)
        self.assertEqual(run.first("result"), ["0"])
        requests = [(r.group, r.command) for r in self.server.requests]
        self.assertEqual(requests, [(0, 0), (0, 2)])
        self.assertEqual(self.server.requests[0].payload, fake.text16("*"))
        (entries,) = login.lists
        self.assertEqual([name for name, _ in entries], LOGIN_NAMES)
        values = dict(entries)
        self.assertEqual(fake.unscramble(values["tp"][1]), "Zentrale Süd")
        self.assertEqual(values["bw"], (UINT32, 640))
        self.assertEqual(values["kpalv"], (BOOL, True))
        self.assertEqual(values["timeo"], (UINT32, 15000))
        self.assertEqual(fake.unscramble(values["un"][1]), "Sysadmin")
        self.assertEqual(values["pw"], (WIDE, self.expected_pw(self.password, login)))
        self.assertEqual(values["zip"], (BOOL, True))
        self.assertEqual(values["appfn"], (WIDE, "plxdbi-probe"))
        self.assertEqual(values["adt_lip"], (WIDE, "127.0.0.1"))
        account = pwd.getpwuid(os.geteuid()).pw_name
        self.assertEqual(values["adt_usr"], (WIDE, socket.gethostname().split(".")[0] + "\\" + account))
        self.assertEqual(values["adt_cmp"][0], WIDE)
        self.assertIn(socket.gethostname().split(".")[0], values["adt_cmp"][1])

        self.assertEqual(run.first("connected"), ["1", "2"])
        self.assertEqual(run.first("userid"), [guid_text(USER_ID), "1"])
        self.assertEqual(run.first("cmdver"), ["304"])
        self.assertEqual(run.first("switch"), ["1"])
        self.assertEqual(run.first("compression"), ["1"])
        self.assertEqual(run.first("local"), ["1"])
        self.assertEqual(run.first("random"), [""])
        positions = [int(line[0]) for line in run.all("progress")]
        self.assertEqual(positions, sorted(positions))
        self.assertEqual(positions[-1], 1000000000)
        self.assertEqual(run.first("disconnected"), ["0", "-1"])
        self.wait_closed()

    def test_login_list_forms(self):
        second = self.probe_lines("encode", 2, "Zweite")[0]
        # options, the credential entries (name, unscrambled user or password), kpalv, timeo
        cases = [
            (("--user", "Sysadmin", "--password", self.encoded, "--timeout", -1),
             [("un", "Sysadmin"), ("pw", self.password)], False, 0xFFFFFFFF),
            (("--user", "$AUTOLOGIN", "--timeout", 2500), [], True, 2500),
            (("--user", "Erster", "--password", self.encoded, "--second-user", "Zweiter", "--second-password",
              second), [("un", "Erster"), ("pw", self.password), ("un", "Zweiter"), ("pw", "Zweite")], True,
             15000),
        ]
        for options, credentials, keep_alive, timeout in cases:
            with self.subTest(options=options):
                self.server.requests.clear()
                login = self.login(entries=LOGGED_IN)
                run = self.remote("--algorithm", 1, *options)
                self.assertEqual(run.first("result"), ["0"])
                (entries,) = login.lists
                values = dict(entries)
                self.assertEqual(values["kpalv"], (BOOL, keep_alive))
                self.assertEqual(values["timeo"], (UINT32, timeout))
                sent = [(name, fake.unscramble(value[1]) if name == "un" else value[1])
                        for name, value in entries if name in ("un", "pw")]
                expected = [(name, text if name == "un" else self.expected_pw(text, login))
                            for name, text in credentials]
                self.assertEqual(sent, expected)

    def test_refused_logins_leave_no_connection(self):
        for code, result in ((4, 302), (13, 300), (2, 306), (7, 303), (12, 311), (5, 302), (11, 310)):
            with self.subTest(code=code):
                closed = len(self.server.closed)
                self.login(code=code, entries=LOGGED_IN)
                run = self.remote("--algorithm", 1, "--user", "Sysadmin", "--password", self.encoded)
                self.assertEqual(run.first("result"), [str(result)])
                self.assertEqual(run.first("connected"), ["0", "-1"])
                self.assertEqual(run.first("cmdver"), ["0"])
                self.assertEqual(run.first("userid"), [guid_text(bytes(16)), "0"])
                self.wait_closed(closed + 1)

    def test_connect_without_user_then_login(self):
        login = self.login(random="Zufall-99", entries=LOGGED_IN)
        credentials = "Sysadmin:" + self.encoded
        run = self.remote("--algorithm", 1, "--tp", "x", "--login", credentials, "--login", credentials)
        self.assertEqual(run.first("result"), ["50"])
        self.assertEqual(run.first("connected"), ["0", "-1"])
        self.assertEqual(run.first("random"), ["Zufall-99"])
        self.assertEqual(run.all("login"), [["0"], ["51"]])
        self.assertEqual(run.all("connected")[1], ["1", "2"])
        self.assertEqual(run.all("cmdver")[1], ["304"])
        self.assertEqual(len(login.challenges), 1)
        (entries,) = login.lists
        self.assertEqual([name for name, _ in entries], LOGIN_NAMES)
        values = dict(entries)
        self.assertEqual(fake.unscramble(values["un"][1]), "Sysadmin")
        self.assertEqual(values["pw"], (WIDE, self.expected_pw(self.password, login)))

    def test_login_with_given_digests(self):
        login = self.login(entries=LOGGED_IN)
        final = secrets.token_bytes(64)
        key = secrets.token_bytes(16)
        encoded = "N" + base64.b64encode(blowfish_cbc(key, final)).decode()
        run = self.remote("--algorithm", 1, "--login", "Sysadmin:%s:%s" % (encoded, key.hex()), "--digest-mode")
        self.assertEqual(run.all("login"), [["0"]])
        self.assertEqual(dict(login.lists[0])["pw"], (WIDE, final.hex()))

    def test_entropy_opens_the_password(self):
        key = secrets.token_bytes(16)
        final = digest(self.password)
        encoded = "N" + base64.b64encode(blowfish_cbc(key, final)).decode()
        text_key = b"entropie0123456!"
        text_encoded = "N" + base64.b64encode(blowfish_cbc(text_key, final)).decode()
        for options in (("--key", key.hex()), ("--key-text", text_key.decode())):
            with self.subTest(options=options):
                login = self.login(entries=LOGGED_IN)
                password = encoded if options[0] == "--key" else text_encoded
                run = self.remote("--algorithm", 1, "--user", "u", "--password", password, *options)
                self.assertEqual(run.first("result"), ["0"])
                self.assertEqual(dict(login.lists[0])["pw"], (WIDE, self.expected_pw(self.password, login)))

    def test_user_outside_the_bmp_is_login_result_5(self):
        login = self.login(entries=LOGGED_IN)
        run = self.remote("--algorithm", 1, "--user", "Kamera\U0001F600", "--password", self.encoded)
        self.assertEqual(run.first("result"), ["302"])
        self.assertEqual((len(login.challenges), login.lists), (1, []))
        self.wait_closed()

    def test_login_on_a_fresh_server_sends_nothing(self):
        run = self.remote("--no-connect", "--login", "Sysadmin:" + self.encoded)
        self.assertEqual(run.all("login"), [["2147483647"]])
        self.assertEqual(self.server.requests, [])

    def test_a_server_that_never_answers_fails_within_the_time_out(self):
        silent = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(silent.close)

        def drain(conn):
            with conn:
                try:
                    while conn.recv(65536):
                        pass
                except OSError:
                    pass

        def serve():
            while True:
                try:
                    conn, _ = silent.accept()
                except OSError:
                    return
                threading.Thread(target=drain, args=(conn,), daemon=True).start()

        threading.Thread(target=serve, daemon=True).start()
        host = "127.0.0.1:%d" % silent.getsockname()[1]
        # The random string of the login exchange does not come: the exchange
        # failed (302); without a user it is an error of the connect (300).
        for name, options, result in (("login", ("--user", "Sysadmin", "--password", self.encoded), "302"),
                                      ("random string only", (), "300")):
            with self.subTest(name):
                started = time.monotonic()
                run = self.remote("--algorithm", 1, *options, "--timeout", 1500, host=host)
                elapsed = time.monotonic() - started
                self.assertEqual(run.first("result"), [result])
                self.assertEqual(run.first("connected"), ["0", "-1"])
                self.assertGreaterEqual(elapsed, 1.5)
                self.assertLess(elapsed, 1.5 + 5)

    def test_closed_port_gives_301(self):
        listener = socket.create_server(("127.0.0.1", 0))
        port = listener.getsockname()[1]
        listener.close()
        run = self.remote("--algorithm", 1, "--user", "Sysadmin", host="127.0.0.1:%d" % port)
        self.assertEqual(run.first("result"), ["301"])
        self.assertEqual(run.first("connected"), ["0", "-1"])

    def test_login_over_an_aes_session(self):
        login = self.login(entries=LOGGED_IN)
        run = self.remote("--algorithm", 2, "--user", "Sysadmin", "--password", self.encoded)
        self.assertEqual(run.first("result"), ["0"])
        self.assertEqual(len(login.lists), 1)
        self.assertTrue(all(r.packet.encryption & 0x80 for r in self.server.requests))

    def test_stop_during_the_login_gives_100(self):
        self.login(entries=LOGGED_IN)
        self.server.on(0, 2, lambda request: None)  # never answered
        run = self.remote("--algorithm", 1, "--user", "Sysadmin", "--password", self.encoded, "--cancel-at", 75)
        self.assertEqual(run.first("result"), ["100"])
        self.assertEqual(run.first("connected"), ["0", "-1"])
        self.wait_closed()

    # ---- internal switch ----

    def start(self, *options):
        """The probe with --switch and --hold, its output lines in a queue."""
        process = subprocess.Popen([PROBE, "remote", self.address(), "--algorithm", "1", "--user", "Sysadmin",
                                    "--password", self.encoded, "--switch", "--hold", "120000", *options],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.env)
        lines = queue.Queue()

        def read():
            for line in process.stdout:
                lines.put(line.decode().rstrip("\n").split("\t"))
            lines.put(None)
        threading.Thread(target=read, daemon=True).start()
        self.addCleanup(process.kill)
        return process, lines

    def until(self, lines, key):
        """The lines up to and including the first of that key."""
        seen = []
        while True:
            line = lines.get(timeout=peer.TIMEOUT)
            self.assertIsNotNone(line, "the probe ended before " + key)
            seen.append(line)
            if line[0] == key:
                return seen

    def finish(self, process, lines):
        process.stdin.close()
        rest = []
        while (line := lines.get(timeout=peer.TIMEOUT)) is not None:
            rest.append(line)
        self.assertEqual(process.wait(timeout=peer.TIMEOUT), 0, process.stderr.read())
        return rest

    def test_switch_notifications_reach_the_callback(self):
        self.login(entries=LOGGED_IN)
        process, lines = self.start()
        self.until(lines, "open")
        infos = [(c, channel, e) for c, channel, e in self.server.channel_requests if "requesttype" in e]
        self.assertEqual([(e["handler"], e["description"]) for _, _, e in infos],
                         [(9, "InternalSwitchNotification")])
        connection, channel, _ = infos[0]
        data_record = lambda data: (data + bytes(64 - len(data))).hex()  # noqa: E731
        # Both dropped frames come before the last callback, so both are counted by then.
        for payload in (frame(1, struct.pack("<i", 5) + b"hello"), frame(2), frame(3), frame(7, b"xyz"),
                        frame(1, struct.pack("<i", 80) + bytes(range(80))), frame(1, struct.pack("<i", 9) + b"abc"),
                        frame(1, struct.pack("<i", 3) + b"bye")):
            self.server.send_oneway(connection, channel, payload)
        calls = self.until(lines, "callback")
        calls += [self.until(lines, "callback")[-1] for _ in range(4)]
        self.assertEqual([line[1:] for line in calls if line[0] == "callback"],
                         [["1", "5", data_record(b"hello")], ["2", "0", "-"], ["3", "0", "-"],
                          ["1", "64", bytes(range(64)).hex()], ["1", "3", data_record(b"bye")]])
        self.server.drop(connection)
        self.assertEqual(self.until(lines, "callback")[-1][1:], [str(0x7FFFFFFF), "0", "-"])
        rest = self.finish(process, lines)
        self.assertEqual([line for line in rest if line[0] == "callback"], [])
        self.assertEqual([line[0] for line in rest], ["closed", "closed", "dropped", "disconnected"])
        self.assertEqual(rest[2][1:], ["2"])

    def test_reopening_closes_the_first_channel(self):
        self.login(entries=LOGGED_IN)
        process, lines = self.start("--reopen")
        self.until(lines, "open")
        self.until(lines, "open")
        # (operation of a channel request or requesttype of an info request, channel number)
        steps = [(e.get("operation", e.get("requesttype")), channel, "requesttype" in e)
                 for _, channel, e in self.server.channel_requests]
        opened = [channel for step, channel, info in steps if info and step == 1]
        self.assertEqual([(step, info) for step, _, info in steps],
                         [(1, False), (1, True), (2, True), (2, False), (1, False), (1, True)])
        self.assertEqual(len(set(opened)), 2)
        connection = self.server.channel_requests[-1][0]
        self.server.send_oneway(connection, opened[1], frame(1, struct.pack("<i", 2) + b"ok"))
        self.assertEqual(self.until(lines, "callback")[-1][1:3], ["1", "2"])
        rest = self.finish(process, lines)
        self.assertEqual([line[0] for line in rest], ["closed", "closed", "dropped", "disconnected"])

    def test_switch_data_goes_one_way(self):
        self.login(entries=LOGGED_IN)
        self.server.close_after_oneway = False
        process, lines = self.start("--send", "616263:5a", "--send", ":00")
        self.assertEqual([line[0] for line in self.until(lines, "sent")][-2:], ["open", "sent"])
        self.until(lines, "sent")
        self.server.wait_for(lambda: len(self.server.oneway) == 2)
        self.assertEqual([r.packet.payload.hex(" ") for r in self.server.oneway],
                         ["66 01 00 00 09 38 33 03 00 00 00 61 62 63 5a", "66 01 00 00 09 38 33 00 00 00 00"])
        self.assertTrue(all(r.packet.type == peer.ONE_WAY and r.packet.channel == 0 for r in self.server.oneway))
        rest = self.finish(process, lines)
        self.assertEqual([line[0] for line in rest], ["closed", "closed", "dropped", "disconnected"])
        closes = [e for _, _, e in self.server.channel_requests if e.get("operation") == 2]
        self.assertEqual(len(closes), 1)

    def test_switch_without_the_servers_switch_does_nothing(self):
        self.login(entries=[("internalswitch", fixed(BOOL, False)), ("cmdver", fixed(INT32, 304))])
        self.server.close_after_oneway = False
        process, lines = self.start("--send", "616263:5a")
        self.until(lines, "sent")
        rest = self.finish(process, lines)
        self.assertEqual([line[0] for line in rest], ["closed", "closed", "dropped", "disconnected"])
        self.assertEqual(self.server.channel_requests, [])
        self.assertEqual(self.server.oneway, [])


class DialUp(unittest.TestCase):
    """The dial-up stand-in's projection names 127.0.0.1: the fake server listens on the default port."""

    # The library reports 631 for a hang-up during a dial.
    SCRIPT = """text 678 There was no answer.
text 631 The port was disconnected by the user.
entry Zentrale
projection 10.0.0.2 127.0.0.1
event 0 0 0
event 0 8192 0
entry Besetzt
event 0 0 0
event 0 0 10 678
entry Langsam
hangup-error 631
event 0 0 0
event 0 8192 20000
"""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-remote-dial-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"),
                        HALCYRA_LIB_DIR=STANDIN_DIR, HALCYRA_RAS_SCRIPT=os.path.join(self.folder, "script"),
                        HALCYRA_RAS_LOG=os.path.join(self.folder, "log"))
        with open(self.env["HALCYRA_RAS_SCRIPT"], "w") as f:
            f.write(self.SCRIPT)
        self.server = fake.FakeServer(port=DEFAULT_PORT)
        self.addCleanup(self.server.close)
        self.login = fake.Login(self.server, entries=LOGGED_IN)

    def remote(self, entry, *options):
        done = subprocess.run([PROBE, "remote", "", "--algorithm", "1", "--user", "$AUTOLOGIN", "--dial", entry,
                               *map(str, options)], capture_output=True, env=self.env, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return Run(done.stdout.decode())

    def log_calls(self, name):
        with open(self.env["HALCYRA_RAS_LOG"]) as f:
            return [line for line in f.read().splitlines() if line.startswith(name + " ")]

    def test_empty_host_goes_to_the_projections_server(self):
        run = self.remote("Zentrale")
        self.assertEqual(run.first("result"), ["0"])
        self.assertEqual(run.first("dial"), ["8192", "0"])
        self.assertEqual(len(self.login.lists), 1)
        self.assertEqual(run.first("disconnected"), ["0", "-1"])
        self.server.wait_for(lambda: len(self.server.closed) == 1)
        self.assertEqual(len(self.log_calls("RasHangUpW")), 1)

    def test_failing_dial_gives_350(self):
        run = self.remote("Besetzt")
        self.assertEqual(run.first("result"), ["350"])
        self.assertEqual(run.first("dial"), ["0", "678"])
        self.assertEqual(self.server.requests, [])

    def test_stop_during_the_dial_gives_100(self):
        run = self.remote("Langsam", "--cancel-at", 25)
        self.assertEqual(run.first("result"), ["100"])
        self.assertEqual(run.first("dial"), ["0", "631"])
        self.assertEqual(self.server.requests, [])
        self.assertGreaterEqual(len(self.log_calls("RasHangUpW")), 1)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
