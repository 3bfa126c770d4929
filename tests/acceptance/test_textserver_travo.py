#!/usr/bin/env python3
"""libTRAVO.so through ctypes as the server uses it, with text clients on
127.0.0.1 that speak the line protocol as an independent peer.

The library's C interface (bool is one byte, pointers native):
  bool TRAVO_Initialize(void* user, bool (*)(void* user, const char* text, int32 length))
  bool TRAVO_NewSettings(const record*)   record: u32 port, 5 bools, u32, 5 bools,
       6 text pointers (terminator, received format, binary reply, text reply,
       filter in, filter out), u32 connection limit
  bool TRAVO_DistributeAction(const char* text, int32 length, int32 origin)
  bool TRAVO_Destroy(); data symbol _TRAVO_NotifyAction (a null pointer cell)
Replies: "{code};{message}\r\n", binary: 4 code bytes, message, CR LF.
"""

import ctypes
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from netns import run_isolated  # noqa: E402

LIBRARY = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "libTRAVO.so")
PORT = 17707
CALLBACK = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_int32)


class Record(ctypes.Structure):
    _fields_ = [("TCPPort", ctypes.c_uint32), ("TCPEnabled", ctypes.c_bool), ("TCPSendReply", ctypes.c_bool),
                ("TCPBinaryReplyDownwardsCompatible", ctypes.c_bool), ("TCPBinaryIntelByteOrder", ctypes.c_bool),
                ("SendAllActions", ctypes.c_bool), ("UDPPort", ctypes.c_uint32), ("UDPFlags", ctypes.c_bool * 5),
                ("CommandTerminationChars", ctypes.c_char_p), ("FormatReceivedActions", ctypes.c_char_p),
                ("FormatBinaryReply", ctypes.c_char_p), ("FormatASCIIReply", ctypes.c_char_p),
                ("ActionFilterIn", ctypes.c_char_p), ("ActionFilterOut", ctypes.c_char_p),
                ("MaxTCPConnections", ctypes.c_uint32)]


def record(**changes):
    values = dict(TCPPort=PORT, TCPEnabled=True, TCPSendReply=True, TCPBinaryReplyDownwardsCompatible=False,
                  TCPBinaryIntelByteOrder=True, SendAllActions=True, UDPPort=7707,
                  CommandTerminationChars=b"{CR}{LF}", FormatReceivedActions=b":{0}{CR}{LF}",
                  FormatBinaryReply=b"0000{0}{1}", FormatASCIIReply=b"{0};{1}{2}", ActionFilterIn=b"*",
                  ActionFilterOut=b"*", MaxTCPConnections=50)
    values.update(changes)
    r = Record()
    for name, value in values.items():
        setattr(r, name, value)
    return r


class TextClient:
    def __init__(self, seconds=10.0):
        deadline = time.monotonic() + seconds
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=5)
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)

    def send(self, data):
        self.sock.sendall(data)

    def read(self, count, seconds=10.0):
        """Up to count bytes, fewer when the peer closed or the time ran out."""
        data = b""
        self.sock.settimeout(seconds)
        try:
            while len(data) < count:
                part = self.sock.recv(count - len(data))
                if not part:
                    break
                data += part
        except (socket.timeout, ConnectionResetError):
            pass
        return data

    def expect(self, data, what):
        got = self.read(len(data))
        return check(got == data, "%s (%r)" % (what, got))

    def closed(self, seconds=10.0):
        """True when the peer closes without sending anything more."""
        return self.read(1, seconds) == b""

    def ask(self, line, answer, what):
        self.send(line)
        return self.expect(answer, what)

    def close(self):
        self.sock.close()


def served(client):
    return client.ask(b"\r\n", b"3;\r\n", "empty line answered 3")


def clients_counted(count):
    probe = TextClient()
    text = b"4;VERSION HIGH:1\r\nVERSION LOW :8\r\nTCP CLIENTS :%d\r\n"
    ok = wait_until(lambda: probe.send(b".info\r\n") or probe.read(len(text % (count + 1))) == text % (count + 1))
    probe.close()
    return ok


def line_cases(lib, received):
    a = TextClient()
    a.ask(b"CrossSwitch(3,4,0)\r\n", b"4;CrossSwitch(3,4,0)\r\n", "an accepted action is answered 4")
    check(received == [b"CrossSwitch(3,4,0)"], "the callback saw the 18 bytes once (%r)" % received)
    a.ask(b"Bad\r\n", b"3;Bad\r\n", "a refused action is answered 3")
    a.ask(b"\r\n", b"3;\r\n", "an empty line is answered 3")
    a.ask(b"A\r\nB\r\nC", b"4;A\r\n4;B\r\n", "two lines of one packet answered in order")
    a.ask(b"\r\n", b"4;C\r\n", "the rest waits for its terminator")
    a.ask(b"L\nM\r\n", b"4;L\nM\r\n", "LF alone does not end a line")
    a.ask(b"nul\x00byte\r\n", b"4;nul\x00byte\r\n", "a zero byte is part of the line")

    b = TextClient()
    served(b)
    a.ask(b".INFO\r\n", b"4;VERSION HIGH:1\r\nVERSION LOW :8\r\nTCP CLIENTS :2\r\n", "info with two clients")
    a.ask(b".replybinary\r\n", b"\x00\x00\x00\x04binary command reply activated (network byte order) - ok\r\n",
          "replybinary confirmed in network order")
    a.ask(b"Bad\r\n", b"\x00\x00\x00\x03Bad\r\n", "binary reply of a refused action")
    a.ask(b".ReplyBinaryIntel\r\n", b"\x04\x00\x00\x00binary command reply activated (intel byte order)- ok\r\n",
          "replybinaryintel confirmed little-endian")
    a.ask(b".reply\r\n", b"4;command reply activated - ok\r\n", "reply back to text")
    del received[:]
    a.ask(b".reply x\r\n", b"4;.reply x\r\n", "a command with an argument goes to the callback")
    a.ask(b".reply \r\n", b"4;.reply \r\n", "a command with a trailing space goes to the callback")
    check(received == [b".reply x", b".reply "], "the callback got both (%r)" % received)

    a.send(b'. "hello" world\r\n')
    check(a.read(9) == b"4;hello\r\n" and b.read(9) == b"4;hello\r\n", "a broadcast reaches both clients")
    a.ask(b'. "hello\r\n', b'4;. "hello\r\n', "without its second quote a broadcast is an action")

    check(lib.TRAVO_DistributeAction(b"OpenContact(5)", 14, 0), "DistributeAction returns true")
    a.expect(b":OpenContact(5)\r\n", "a distributed action reaches client A")
    b.expect(b":OpenContact(5)\r\n", "and client B")
    check(lib.TRAVO_DistributeAction(b"", 0, 1), "an empty action is distributed too")
    check(a.read(3) == b":\r\n" and b.read(3) == b":\r\n", "as an empty text")

    a.ask(b".replyoff\r\n", b"4;command reply off - ok\r\n", "replyoff confirmed in the old mode")
    a.send(b"Quiet\r\n")
    lib.TRAVO_DistributeAction(b"Marker(1)", 9, 0)
    a.expect(b":Marker(1)\r\n", "with replies off only the distributed action arrives")
    b.expect(b":Marker(1)\r\n", "client B receives it as well")
    a.ask(b".reply\r\n", b"4;command reply activated - ok\r\n", "reply on again")

    # Settings in force again: nothing restarts.
    check(lib.TRAVO_NewSettings(ctypes.byref(record(MaxTCPConnections=500))), "same settings, other limit")
    served(a)
    served(b)
    b.ask(b".quit\r\n", b"4;TRAVO - closing connection. quit - ok\r\n", "quit confirmed")
    check(b.closed(), "and the connection closed")
    check(clients_counted(1), "the quitting client is no longer counted")
    a.close()


def filter_cases(lib):
    a = TextClient()
    served(a)
    check(lib.TRAVO_NewSettings(ctypes.byref(record(ActionFilterOut=b"Cross.*"))), "a changed output filter")
    check(a.closed(), "closes every client")
    a = TextClient()
    served(a)
    lib.TRAVO_DistributeAction(b"OpenContact(5)", 14, 0)
    lib.TRAVO_DistributeAction(b"xCrossSwitch(1,2,0)", 19, 0)
    lib.TRAVO_DistributeAction(b"CrossSwitch(1,2,0)", 18, 0)
    a.expect(b":CrossSwitch(1,2,0)\r\n", "only whole CrossSwitch texts pass the output filter")

    lib.TRAVO_NewSettings(ctypes.byref(record(ActionFilterIn=b"Cross.*")))
    a = TextClient()
    a.ask(b".info\r\n", b"5;\r\n", "a line the input filter refuses is answered 5")
    a.ask(b"CrossSwitch(1,1,0)\r\n", b"4;CrossSwitch(1,1,0)\r\n", "a line it takes goes on")

    lib.TRAVO_NewSettings(ctypes.byref(record(ActionFilterIn=b"[", TCPBinaryReplyDownwardsCompatible=True,
                                              TCPBinaryIntelByteOrder=False)))
    a = TextClient()
    a.ask(b"\r\n", b"\x00\x00\x00\x03\r\n", "a new client starts in the configured binary mode")
    a.send(b"CrossSwitch(1,1,0)\r\n")
    check(a.closed(), "an unusable input filter ends the client at its first line")

    lib.TRAVO_NewSettings(ctypes.byref(record(CommandTerminationChars=b";", FormatReceivedActions=b"<{0}>",
                                              FormatASCIIReply=b"[{0}:{1}]")))
    a = TextClient()
    a.ask(b"x;;", b"[4:x][3:]", "the configured terminator and reply format")
    lib.TRAVO_DistributeAction(b"Go", 2, 0)
    a.expect(b"<Go>", "the configured action format")

    lib.TRAVO_NewSettings(ctypes.byref(record(SendAllActions=False)))
    a = TextClient()
    served(a)
    lib.TRAVO_DistributeAction(b"Hidden(1)", 9, 0)
    a.send(b'."x"\r\n')
    served(a)
    a.close()


def written_when(path, last, seconds=10):
    """The file's bytes once `last` is in them, or at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        with open(path, "rb") as f:
            text = f.read()
        if last in text or time.monotonic() > deadline:
            return text
        time.sleep(0.02)


def limit_cases(lib, stderr_path):
    check(lib.TRAVO_NewSettings(ctypes.byref(record(MaxTCPConnections=0))), "limit 0 set (acts as 10)")
    clients = [TextClient() for _ in range(11)]
    check(all(served(c) for c in clients), "eleven clients are served")
    start = time.monotonic()
    twelfth = TextClient()
    closed = twelfth.closed(10)
    took = time.monotonic() - start
    check(closed and took >= 0.8, "a twelfth is closed without data after about a second (%.2f s)" % took)
    check(served(clients[0]), "the others stay connected")
    text = written_when(stderr_path, b"Still too much TCP connections [11] - resetting connection")
    check(b"Too much TCP connections [11] - sleeping 1 second" in text
          and b"Still too much TCP connections [11] - resetting connection" in text, "both limit lines written")

    flood = clients[1]
    try:
        flood.send(b"x" * 70000)
    except OSError:
        pass
    check(flood.closed(), "70000 bytes without a terminator close that client")
    check(served(clients[2]), "and only that one")
    for c in clients:
        c.close()


def lifecycle_cases(lib):
    check(lib.TRAVO_Destroy(), "Destroy")
    refused = False
    try:
        socket.create_connection(("127.0.0.1", PORT), timeout=2).close()
    except OSError:
        refused = True
    check(refused, "after Destroy nothing listens")
    check(lib.TRAVO_Destroy(), "a second Destroy returns true")
    check(lib.TRAVO_DistributeAction(b"X", 1, 0), "DistributeAction without a server object")
    check(not lib.TRAVO_DistributeAction(b"X", -1, 0), "a negative length fails")
    bad = record(FormatReceivedActions=None)
    check(not lib.TRAVO_NewSettings(ctypes.byref(bad)), "a null text in the record fails")
    check(not lib.TRAVO_NewSettings(None), "a null record fails")
    check(lib.TRAVO_Destroy(), "Destroy again")


def body():
    stderr_file = tempfile.NamedTemporaryFile(prefix="travo-stderr-")
    saved = os.dup(2)
    os.dup2(stderr_file.fileno(), 2)
    try:
        lib = ctypes.CDLL(LIBRARY)
        lib.TRAVO_Initialize.argtypes = [ctypes.c_void_p, CALLBACK]
        lib.TRAVO_NewSettings.argtypes = [ctypes.c_void_p]
        lib.TRAVO_DistributeAction.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
        for name in ("TRAVO_Initialize", "TRAVO_NewSettings", "TRAVO_DistributeAction", "TRAVO_Destroy"):
            getattr(lib, name).restype = ctypes.c_bool
        names = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], stdout=subprocess.PIPE).stdout.decode()
        check(all(" T " + n in names for n in ("TRAVO_Initialize", "TRAVO_NewSettings", "TRAVO_DistributeAction",
                                               "TRAVO_Destroy")), "four function exports")
        cell = ctypes.c_void_p.in_dll(lib, "_TRAVO_NotifyAction")
        check(cell.value is None, "_TRAVO_NotifyAction is a null cell")
        check(lib.TRAVO_Destroy(), "Destroy without a server object")

        received = []
        users = []

        def on_text(user, text, length):
            data = ctypes.string_at(text, length)
            received.append(data)
            users.append(user)
            return data != b"Bad"

        callback = CALLBACK(on_text)
        check(lib.TRAVO_NewSettings(ctypes.byref(record())), "NewSettings with TCP on port %d" % PORT)
        probe = TextClient()
        probe.ask(b"Early\r\n", b"3;Early\r\n", "without a callback every line is refused")
        probe.close()
        check(lib.TRAVO_Initialize(ctypes.c_void_p(0x5A5A), callback), "Initialize")
        check(clients_counted(0), "the early client is gone")
        line_cases(lib, received)
        check(set(users) == {0x5A5A}, "the user value reaches the callback")
        filter_cases(lib)
        limit_cases(lib, stderr_file.name)
        lifecycle_cases(lib)
        # The library's lines are written by a thread of its own: wait for the last one.
        text = written_when(stderr_file.name, b"TRAVO: TRAVO_NewSettings settings record is null")
        os.dup2(saved, 2)
        check(b"Regular expression initialisation of action filter [input] failed" in text,
              "the failed filter compile is written")
        check(b"TRAVO: TRAVO_NewSettings settings record is null" in text, "a failed export writes its line")
    finally:
        os.dup2(saved, 2)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
