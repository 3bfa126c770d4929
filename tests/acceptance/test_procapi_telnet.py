#!/usr/bin/env python3
"""libTaviProcAPITelnet.so through ctypes: the client API's exports over the
server's text action port, against a Python peer on 127.0.0.1 that reads the
action lines and sends message lines (":" + message text + CR LF).

Same C interface as libTaviProcAPI.so (see test_procapi_library.py); the
library's debug lines go to standard error, redirected into a file here."""

import ctypes
import os
import socket
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, encode_message, failures, wait_until  # noqa: E402
from procapi_ctypes import BIN, PROGRESS, Api, LibraryLog, Notifications  # noqa: E402

LIBRARY = os.path.join(BIN, "libTaviProcAPITelnet.so")
CROSS_SWITCH = 100


def cross_switch(kind, video_input, video_output):
    return encode_message(kind, CROSS_SWITCH, [("i", video_input), ("i", video_output), ("i", 0)])


class TextPort:
    """The server side: accepts connections one after the other and keeps what arrives."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.received = b""
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with self.lock:
                self.connections.append(connection)
            threading.Thread(target=self.read, args=(connection,), daemon=True).start()

    def read(self, connection):
        while True:
            try:
                data = connection.recv(4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.received += data

    def text(self):
        with self.lock:
            return self.received

    def send(self, data):
        with self.lock:
            self.connections[-1].sendall(data)

    def close_current(self):
        with self.lock:
            self.connections[-1].shutdown(socket.SHUT_RDWR)
            self.connections[-1].close()

    def close(self):
        self.server.close()
        with self.lock:
            for connection in self.connections:
                connection.close()


def unused_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def main():
    log = LibraryLog(os.path.join(tempfile.mkdtemp(), "telnet.log"))
    api = Api(LIBRARY)
    check(log.wait_for("TaviProcAPITelnet initialized.\n"), "load line written")

    ok, required, found, missing = ctypes.c_bool(), ctypes.c_int32(), ctypes.c_int32(), ctypes.c_bool(True)
    check(api.CheckSocketVersion(ctypes.byref(ok), ctypes.byref(required), ctypes.byref(found), ctypes.byref(missing))
          and ok.value and required.value == 2 and found.value == 2 and not missing.value, "socket version 2 found")
    check(not api.lib.TaviAPI_GetServerList(None, None, 100), "GetServerList gives false")
    check(api.last_error() == (-2, 0, 0, "Not yet implemented!"), "with -2 Not yet implemented! (%r)" % (api.last_error(),))
    check(log.wait_for("TAVIPROCAPITELNET: Not yet implemented! (-2)"), "the error is traced with the library's tag")

    peer = TextPort()
    address = "127.0.0.1:%d" % peer.port
    handle = api.create("Database", address)
    check(handle is not None and handle > 0, "Database_Create with %s" % address)
    text = ctypes.c_char_p()
    check(api.Database_GetAddress(handle, ctypes.byref(text)) and text.value == address.encode(), "address kept")

    action = cross_switch(1, 12, 3)
    check(not api.Database_SendMessage(handle, action, len(action)), "SendMessage before Connect fails")
    check(api.last_error() == (1, 800, 100, "Must be connected for this operation!"), "Must be connected (800, 100)")
    check(api.connect("Database", handle) == 0, "Connect gives 0")
    connected = ctypes.c_bool()
    check(api.Database_Connected(handle, ctypes.byref(connected)) and connected.value, "Connected")
    notes = Notifications(api, "Database", handle)

    check(api.Database_SendMessage(handle, action, len(action)), "SendMessage of CrossSwitch(12,3,0)")
    check(wait_until(lambda: peer.text() == b"CrossSwitch(12,3,0)\r\n"), "its text form and CR LF reach the port (%r)"
          % peer.text())
    check(log.wait_for(">>>>> Send@port[127.0.0.1:%d] CrossSwitch(12,3,0)<0x0d><0x0a>\n" % peer.port),
          "the sent bytes are traced")
    check(not api.Database_SendMessage(handle, action[:19], 19), "19 bytes are refused")
    check(api.last_error()[0] == -1 and api.last_error()[3] == "Command aborted.", "with Command aborted.")
    activity = cross_switch(2, 1, 1)
    check(api.Database_SendMessage(handle, activity, len(activity)), "an activity succeeds")
    second = cross_switch(1, 2, 2)
    check(api.DeviceClient_SendMessage(handle, second, len(second)) is False, "the handle is of the database family")
    check(api.Database_SendToMessage(handle, b"anyone", second, len(second)), "SendToMessage sends as well")
    check(wait_until(lambda: peer.text() == b"CrossSwitch(12,3,0)\r\nCrossSwitch(2,2,0)\r\n"),
          "the activity sent nothing (%r)" % peer.text())

    peer.send(b":CrossSwitch(4,1,0)\r\n:x\r\nnot a message\r\n:CrossSwitch(5,")
    check(notes.wait(lambda seen: len(seen) >= 1), "a message line is notified")
    peer.send(b"1,0)\r\n")
    check(notes.wait(lambda seen: len(seen) >= 2), "an unfinished line waits for its line end")
    check(notes.of(12) == [cross_switch(1, 4, 1), cross_switch(1, 5, 1)],
          "code 12 with the binary forms; :x and other lines give nothing (%r)" % notes.of(12))
    long_line = b":CrossSwitch(8,1,0)" + b"A" * 1982
    peer.send(long_line)
    check(log.wait_for("Recv@port[127.0.0.1:%d] :CrossSwitch(8,1,0)AAAA" % peer.port), "the long line arrived")
    peer.send(b"\r\n:CrossSwitch(7,1,0)\r\n")
    check(notes.wait(lambda seen: len(seen) >= 3), "the next line is notified")
    check(notes.of(12)[2:] == [cross_switch(1, 7, 1)], "2001 bytes without line end were dropped")

    for kind, answer_kind, answer_type in ((7, 8, 0), (3, 4, 5)):
        query = encode_message(kind, 1, [("i", 1)])
        answer, size = ctypes.c_void_p(), ctypes.c_int32()
        check(api.Database_SendQuery(handle, query, len(query), ctypes.byref(answer), ctypes.byref(size), 1000),
              "SendQuery of kind %d answered locally" % kind)
        data = ctypes.string_at(answer, 256)
        check(size.value >= 24 and data[:4] == answer_kind.to_bytes(4, "little")
              and data[20:24] == answer_type.to_bytes(4, "little") and data[size.value:] == bytes(256 - size.value),
              "the empty answer of kind %d in a 256-byte array (%r)" % (answer_kind, data[:size.value]))
        check(api.FreeArray(answer), "the array is freed")
    check(not api.Database_SendQuery(handle, b"\x01" + bytes(19), 20, ctypes.byref(ctypes.c_void_p()),
                                     ctypes.byref(ctypes.c_int32()), 0), "an action is no query")
    check(api.last_error()[3] == "Command aborted.", "Command aborted.")

    peer.close_current()
    check(notes.wait(lambda seen: (10, None) in seen), "the port's close is notified with code 10")
    check(api.Database_Connected(handle, ctypes.byref(connected)) and not connected.value, "not connected any more")
    check(api.connect("Database", handle) == 0, "a new Connect opens a new connection")
    check(api.Database_SendMessage(handle, action, len(action)), "and sends again")
    check(wait_until(lambda: peer.text().endswith(b"CrossSwitch(12,3,0)\r\n") and len(peer.text()) == 62),
          "on the new connection (%r)" % peer.text()[-30:])
    check(api.Database_Disconnect(handle), "Disconnect")
    check(api.Database_Destroy(handle), "Destroy")
    check(not api.Database_Destroy(handle), "a second Destroy fails")

    # A server that is not there.
    down = api.create("DeviceClient", "127.0.0.1:%d" % unused_port())
    check(api.connect("DeviceClient", down) == 101, "Connect to a closed port gives 101")
    result = ctypes.c_int32(-7)
    tries = log.count("Connect() nach open")
    thread = threading.Thread(target=lambda: api.DeviceClient_AutoConnect(down, ctypes.byref(result)), daemon=True)
    thread.start()
    check(log.wait_for("Connect() nach open", seen=tries), "AutoConnect tries")
    check(api.DeviceClient_TerminateAutoConnect(down), "TerminateAutoConnect")
    thread.join(20)
    check(not thread.is_alive() and result.value == 100, "AutoConnect returns 100 (%d)" % result.value)
    check(api.DeviceClient_Destroy(down), "destroyed")

    setup = api.create("SetupClient", "localhost")
    check(not api.SetupClient_ReadSetup(setup, 0), "ReadSetup refused")
    check(api.last_error()[0] == -2 and api.last_error()[3] == "Command not implemented.", "Command not implemented.")
    check(not api.lib.TaviAPI_SetupClient_Create(None, b"a", b"b", None, None, None, None), "null handle pointer")
    check(api.last_error() is not None, "gives a last error")
    check(api.SetupClient_Destroy(setup), "setup client destroyed")
    check(api.Database_Connect(setup, ctypes.byref(result), PROGRESS(0), None) is False
          and api.last_error()[0] == 4, "a destroyed handle is invalid")
    peer.close()


if __name__ == "__main__":
    main()
    print("%d failure(s)" % len(failures))
    sys.exit(1 if failures else 0)
