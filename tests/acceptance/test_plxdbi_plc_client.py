#!/usr/bin/env python3
"""The PLC notification client through plxdbi-probe plc against plx_fake_server:
the channel "PLCnotification", push delivery on the thread "DBIPLC callback",
pull delivery with its event descriptor, closing with the unsubscribe command,
the connection-lost notification and the notifications left at exit.

plxdbi-probe plc HOST USER ENCODED STEP... prints TAB-separated lines: "connect
RESULT", one line per step ("push", "pull", "close", "disconnect", "input",
"keep HANDLE", "event 0|1", "queued COUNT", "seen COUNT"; "close callback" when
a callback closed the client), "notify TYPE HANDLE
THREAD PAYLOAD" per notification (PAYLOAD: the message after its command id in
hex, "-" for none), "wake DELIVERED" after each pass of the push thread, and
"error STEP CLASS CODE MESSAGE". The debug lines of "DBIPLC THR" (level DEBUG,
let through by the registry's filter) go to standard error.

A pushed message is a one-way packet on the channel: u8 0x66 | u32 group << 24 |
command | u16 CRC-16 of the 4 id bytes | payload. Commands 10, 11, 12, 78, 79 and
80 are notifications of types 1 to 6, command 1 an ANSI test text (tag 11).
"""

import os
import secrets
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from probe_lines import ProbeLines  # noqa: E402
from test_framework_buffers import fixed, text8  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")

BOOL, INT32 = 0, 7
LOGGED_IN = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))]
LOST = str(0x7FFFFFFF)
THREAD = "DBIPLC callback"
WAIT = str(peer.TIMEOUT * 1000)
FINISHED = "void PLCDBICallbackThread::ThreadMain() finished"
LEFT_ALIVE = "PlxDBI.DLL: some PLC notifications are not destroyed!"
LIBRARY = os.path.join(BIN, "libPlxDBI.so")

# libPlxDBI.so through its PLC exports (argv: this folder, address, encoded
# password): a pull callback, one notification taken and left registered, and
# the process ends without destroying anything.
UNLOAD_CHILD = r"""
import ctypes, select, sys
sys.path.insert(0, sys.argv[1])
from test_plxdbi_server_exports import ConnectParams, ProgressCallback, wide
lib = ctypes.CDLL(sys.argv[4])
u32, i32 = ctypes.c_uint32, ctypes.c_int32
server, plc, event, kind, note, result = u32(), u32(), i32(-1), i32(), u32(), i32()
address, user = wide(sys.argv[2]), wide("Sysadmin")
record = ConnectParams(Size=ctypes.sizeof(ConnectParams), TcpCryptAlgorithm=1, Password=sys.argv[3].encode())
record.Address, record.User = ctypes.addressof(address), ctypes.addressof(user)
assert lib.PlxDBI_CreateRemoteServerA(ctypes.byref(server), b"Zentrale")
assert lib.PlxServer_SetConnectParams(server.value, ctypes.byref(record))
assert lib.PlxServer_Connect(server.value, ctypes.byref(result), ProgressCallback(), None) and result.value == 0
assert lib.PlxServer_CreatePLC(server.value, ctypes.byref(plc))
assert lib.PlxPLC_OpenPullCallback(plc.value, ctypes.byref(event))
print("pull", flush=True)
assert select.select([event.value], [], [], 30)[0]
assert lib.PlxPLC_GetNotification(plc.value, ctypes.byref(kind), ctypes.byref(note))
print("got", kind.value, note.value, flush=True)
"""


def debug_lines(err):
    """The texts of the DEBUG lines of "DBIPLC THR" on standard error, in order."""
    lines = []
    for line in err.splitlines():
        head, _, text = line.partition("] ")
        if head.endswith(tuple("0123456789")) and ":DEBUG [DBIPLC THR," in head:
            lines.append(text)
    return lines


class Probe(ProbeLines):
    """A running plxdbi-probe plc."""

    def __init__(self, case, steps):
        super().__init__(case, [PROBE, "plc", case.address(), "Sysadmin", case.encoded, *steps], case.env)

    def notifications(self):
        return self.lines_of("notify")


class PLCCase(fake.ServerCase):
    """A logged-in fake server with its PLC side in self.plc; probe() starts plxdbi-probe plc on it."""
    folder_prefix = "halcyra-plc-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for key, name, kind, value in [
                (fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", secrets.token_hex(16)),
                ("HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "TcpCryptAlgorithm", "dword", "1"),
                ("HKLM\\Software\\Quandrel\\Plx\\DebugOut\\Filter", "DBIPLC THR", "dword", "5")]:
            subprocess.run([REG, "set", key, name, kind, value], check=True, env=cls.env, timeout=60)
        done = subprocess.run([PROBE, "encode", "2", "Geheim-42"], capture_output=True, env=cls.env, timeout=60)
        cls.encoded = done.stdout.decode().strip()

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.plc = fake.PLC(self.server)

    def address(self):
        return "127.0.0.1:%d" % self.server.port

    def probe(self, *steps):
        return Probe(self, steps)


class PLCClient(PLCCase):

    def test_pushed_messages_become_notifications_by_command(self):
        run = self.probe("push", "expect:8:" + WAIT)
        run.until("push")
        self.plc.push(10, struct.pack("<i", 5) + bytes([1, 2, 3, 4, 5]))
        for command, payload in [(11, b"\x0b"), (12, b"\x0c"), (78, b"\x4e"), (79, b"\x4f"), (80, b"\x50")]:
            self.plc.push(command, payload)
        self.plc.push(1, text8("hi"))
        self.plc.push(13, b"\x0d")
        self.plc.push_raw(bytes([0x65]) + fake.frame(6, 10)[1:] + b"\x65")
        self.plc.push_raw(bytes.fromhex("660a00"))
        self.plc.push(10, b"group 9", group=9)
        self.plc.push(10, b"last")
        run.until("seen", "8")
        lines, err = run.finish()
        notes = run.notifications()
        self.assertEqual([notes[0][0]] + notes[0][2:], ["1", THREAD, "050000000102030405"])
        self.assertEqual([(n[0], n[3]) for n in notes],
                         [("1", "050000000102030405"), ("2", "0b"), ("3", "0c"), ("4", "4e"), ("5", "4f"),
                          ("6", "50"), ("1", b"group 9".hex()), ("1", b"last".hex())])
        self.assertTrue(all(n[2] == THREAD for n in notes))
        self.assertEqual(len({n[1] for n in notes}), 8)
        self.assertNotIn("0", {n[1] for n in notes})
        debug = debug_lines(err)
        self.assertEqual([text for text in debug if "[RECV]" in text or "exception" in text],
                         ["[RECV] test string: hi", "[RECV] unknown command: setid 6, commandid 13",
                          "exception in main loop of PLCDBICallbackThread"])
        self.assertEqual(debug[-3:], ["thread terminated", FINISHED, "PLCDBICallbackThread::~PLCDBICallbackThread()"])
        self.assertNotIn(LEFT_ALIVE, err)

    def test_a_burst_goes_to_the_callback_in_groups_of_five(self):
        run = self.probe("push", "block", "expect:1:" + WAIT, "queued:10:" + WAIT, "release", "expect:11:" + WAIT)
        run.until("push")
        self.plc.push(10, b"first")
        run.until("seen", "1")
        self.plc.push_raw(*[fake.frame(6, 10) + bytes([n]) for n in range(10)])
        self.assertEqual(run.until("queued")[1], "10")
        run.until("seen", "11")
        lines, _ = run.finish()
        self.assertEqual([n[3] for n in run.notifications()], [b"first".hex()] + ["%02x" % n for n in range(10)])
        passes = [int(line[1]) for line in lines if line[0] == "wake" and line[1] != "0"]
        self.assertEqual(passes, [5, 5, 1])
        # each pass's notifications come before its wake line
        order = [line[0] for line in lines if line[0] in ("notify", "wake") and line[-1] != "0"]
        self.assertEqual(order, ["notify"] * 5 + ["wake"] + ["notify"] * 5 + ["wake"] + ["notify", "wake"])

    def test_a_second_callback_is_refused_and_the_first_goes_on(self):
        run = self.probe("push", "push", "pull", "expect:1:" + WAIT)
        self.assertEqual(run.until("error", "push")[2:], ["1008", "5", "Callback already installed"])
        self.assertEqual(run.until("error", "pull")[2:], ["1008", "5", "Callback already installed"])
        self.plc.push(10, b"one")
        run.until("seen", "1")
        run.finish()
        self.assertEqual([n[2:] for n in run.notifications()], [[THREAD, b"one".hex()]])
        self.assertEqual(len(self.plc.opened()), 1)

    def test_a_server_that_is_not_connected_opens_no_channel(self):
        run = self.probe("disconnect", "push", "get", "connect", "push", "expect:1:" + WAIT)
        self.assertEqual(run.until("error", "push")[2:],
                         ["1001", "0", "Connection probe [%s] not connected." % self.address()])
        self.assertEqual(run.until("error", "get")[2:], ["1008", "6", "callback not installed"])
        self.assertEqual(run.until("connect")[1], "0")
        run.until("push")
        self.plc.push(10, b"after")
        run.until("seen", "1")
        run.finish()
        self.assertEqual([n[3] for n in run.notifications()], [b"after".hex()])
        self.assertEqual(len(self.plc.opened()), 1)

    def test_a_lost_connection_is_reported_once_and_the_client_is_reusable(self):
        run = self.probe("push", "expect:1:" + WAIT, "close", "connect", "push", "expect:2:" + WAIT)
        run.until("push")
        self.plc.drop()
        run.until("seen", "1")
        run.until("close")
        self.assertEqual(self.plc.requests, [])
        self.assertEqual(self.plc.closed(), [])
        run.until("push")
        self.plc.push(10, b"again", channel=self.plc.wait_opened(2))
        run.until("seen", "2")
        lines, err = run.finish()
        notes = run.notifications()
        self.assertEqual([(n[0], n[2], n[3]) for n in notes], [(LOST, THREAD, "-"), ("1", THREAD, b"again".hex())])
        debug = debug_lines(err)
        first_end = debug.index(FINISHED)
        self.assertEqual(debug[first_end - 1:first_end + 1], ["logical channel closed", FINISHED])
        self.assertNotIn("thread terminated", debug[:first_end])
        self.assertEqual(debug.count(FINISHED), 2)

    def test_pull_delivery_and_its_event(self):
        run = self.probe("pull", "get", "wait-event:" + WAIT, "get", "get", "wait-event:0", "expect:2:" + WAIT,
                         "get", "get")
        run.until("pull")
        self.assertEqual(run.until("notify")[1:], ["0", "0", "plxdbi-probe", "-"])
        self.plc.push(11, b"pulled")
        self.assertEqual(run.until("event")[1], "1")
        self.assertEqual(run.until("notify")[1:], ["2", run.seen[-1][2], "plxdbi-probe", b"pulled".hex()])
        self.assertEqual(run.until("notify")[1:3], ["0", "0"])
        self.assertEqual(run.until("event")[1], "0")
        self.plc.drop()
        run.until("seen", "2")
        run.finish()
        notes = run.notifications()
        lost = [n for n in notes if n[0] == LOST]
        self.assertEqual(len(lost), 3)
        self.assertEqual(len({n[1] for n in lost} | {notes[1][1]}), 4)
        self.assertTrue(all(n[2:] == ["plxdbi-probe", "-"] for n in lost))

    def test_pull_requests_need_a_pull_callback(self):
        run = self.probe("get", "push", "get", "close", "get", "pull", "get")
        self.assertEqual(run.until("error", "get")[2:], ["1008", "6", "callback not installed"])
        run.until("push")
        self.assertEqual(run.until("error", "get")[2:], ["1008", "6", "pull callback required"])
        run.until("close")
        self.assertEqual(run.until("error", "get")[2:], ["1008", "6", "callback not installed"])
        run.until("pull")
        self.assertEqual(run.until("notify")[1:3], ["0", "0"])
        run.finish()

    def test_close_unsubscribes_and_closes_the_channel(self):
        run = self.probe("push", "close", "input", "close", "pull", "close")
        run.until("close")
        self.assertEqual([(r.packet.type, r.packet.channel, r.packet.payload.hex(" ")) for r in self.plc.requests],
                         [(peer.REQUEST, 0, "66 08 00 00 06 af 89 01 01")])
        first = self.plc.opened()[0]
        self.assertEqual(self.plc.closed(), [first])
        closes = [e for _, ch, e in self.server.channel_requests if e.get("operation") == 2]
        self.assertEqual(closes, [{"operation": 2, "logicalChannel": first[1]}])
        run.send_line()
        lines, err = run.finish()
        self.assertEqual([line[0] for line in lines], ["connect", "push", "close", "input", "close", "pull", "close"])
        self.assertEqual(len(self.plc.requests), 2)
        self.assertEqual(len(self.plc.closed()), 2)
        self.assertIn("thread terminated", debug_lines(err))

    def test_closing_from_inside_the_callback_returns_at_once(self):
        run = self.probe("push", "close-in-callback", "expect:1:" + WAIT, "input", "push", "expect:2:" + WAIT)
        run.until("push")
        first = self.plc.opened()[0]
        self.plc.push(10, b"one")
        run.until("close", "callback")
        self.assertEqual([r.command for r in self.plc.requests], [8])
        self.assertEqual(self.plc.closed(), [first])
        run.send_line()
        run.until("push")
        self.plc.push(10, b"two", channel=self.plc.wait_opened(2))
        run.until("seen", "2")
        lines, err = run.finish()
        self.assertEqual([(n[2], n[3]) for n in run.notifications()], [(THREAD, b"one".hex()), (THREAD, b"two".hex())])
        debug = debug_lines(err)
        self.assertEqual(debug.count("thread terminated"), 2)
        self.assertEqual(debug.count(FINISHED), 2)

    def test_a_refused_unsubscribe_fails_close_and_the_channel_still_goes(self):
        self.plc.answer(8, result=6)
        run = self.probe("push", "close", "push")
        self.assertEqual(run.until("error", "close")[2:], ["1008", "6", "Callback not installed"])
        run.until("push")
        run.finish()
        self.assertEqual(len(self.plc.opened()), 2)
        self.assertEqual(self.plc.closed()[0], self.plc.opened()[0])

    def test_a_channel_the_server_closes_carries_nothing_more(self):
        run = self.probe("push", "expect:1:" + WAIT, "input", "close", "push", "expect:2:" + WAIT)
        run.until("push")
        old = self.plc.opened()[0]
        self.plc.push(10, b"A")
        run.until("seen", "1")
        self.plc.close_channel()
        self.server.wait_for(lambda: self.server.channel_answers)
        self.plc.push(10, b"B", channel=old)
        run.send_line()
        run.until("close")
        self.plc.push(10, b"C", channel=self.plc.wait_opened(2))
        run.until("seen", "2")
        run.finish()
        self.assertEqual([n[3] for n in run.notifications()], [b"A".hex(), b"C".hex()])

    def test_a_callback_that_throws_on_the_lost_connection_gets_it_once(self):
        run = self.probe("push", "throw", "expect:1:" + WAIT, "expect:2:" + WAIT)
        run.until("push")
        self.plc.push(10, b"one")
        run.until("seen", "1")
        self.plc.drop()
        run.until("seen", "2")
        lines, err = run.finish()
        self.assertEqual([n[0] for n in run.notifications()], ["1", LOST])
        debug = debug_lines(err)
        self.assertEqual(debug[debug.index(FINISHED) - 2:debug.index(FINISHED) + 1],
                         ["exception in main loop of PLCDBICallbackThread", "logical channel closed", FINISHED])

    def test_notifications_left_at_exit(self):
        # steps, message written at exit
        for steps, written in [(["pull", "expect:1:" + WAIT], False), (["pull", "expect:1:" + WAIT, "keep"], True),
                               (["push", "expect:1:" + WAIT, "keep"], True)]:
            with self.subTest(steps=steps):
                run = self.probe(*steps)
                run.until(steps[0])
                self.plc.push(10, b"left")
                run.until("seen", "1")
                lines, err = run.finish()
                self.assertEqual(err.count(LEFT_ALIVE + "\n"), 1 if written else 0, err)

    def test_unloading_the_library_with_a_registered_notification_writes_nothing(self):
        child = subprocess.Popen([sys.executable, "-c", UNLOAD_CHILD, os.path.dirname(os.path.abspath(__file__)),
                                  self.address(), self.encoded, LIBRARY], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=self.env, text=True)
        self.addCleanup(child.kill)
        self.assertEqual(child.stdout.readline().strip(), "pull")
        self.plc.push(10, b"left")
        out, err = child.communicate(timeout=peer.TIMEOUT)
        self.assertEqual(child.returncode, 0, err)
        self.assertEqual(out.split()[:2], ["got", "1"])
        self.assertNotIn(LEFT_ALIVE, err)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
