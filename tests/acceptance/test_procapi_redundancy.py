#!/usr/bin/env python3
"""libTaviProcAPI.so with server sets and UDP discovery, in a network namespace
of its own: scripted peers on 127.0.0.x stand for the servers of a cluster
(watchdog reports, reconnect, switch of the current server, AutoConnect and
its end, Destroy during a hanging connect), and UDP responders stand for
servers on port 7704.

UDP telegrams: one framed telegram per datagram (frame as in halcyra_client.py):
  4161 string requester, int32 reply port, int32 version, int32 lists, int32 clients,
       int32 1, int32 0
  4163 string host, GUID (two int64), int32 master, int32 version flag, int32 lists
       flag [, int32 A, int32 B, time stamp 0x8C]
  4162 string address, int32 port;  4164 string computer, GUID, four strings, list
Redundancy actions (4097 block, binary message int32 kind, int64 sender, int64
recipient, int32 type, strings int32 n + bytes): 461 new, old, user, host;
463 and 464 user, host, server.
"""

import ctypes
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import SIGNATURE, TRAILER, Fields, check, decode_message, wait_until  # noqa: E402
from netns import run_isolated  # noqa: E402
from procapi_ctypes import Notifications, Peer, registry, run_with_library  # noqa: E402

USER_KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\Clusters"
LIB_KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\TaviProcAPI"
UDP_KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\UDPBroadcast"
MASTER_CHANGED, USER_LOGIN, LOGIN_FAILED = 461, 463, 464
SERVER_LIST = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32)


def cluster(name, *entries):
    for n, entry in enumerate(entries, 1):
        registry("set", USER_KEY + "\\" + name, "Entry%d" % n, "string", entry)


def actions(peer, type_id):
    got = []
    for fields in peer.of(4097):
        message = decode_message(fields.block())
        if message.type_id == type_id:
            got.append(message.params("ssss"[:4 if type_id == MASTER_CHANGED else 3]))
    return got


def frame(payload):
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def unframe(data):
    return Fields(data[8:-4])


def f_str(text):
    raw = text.encode()
    return b"\x91" + struct.pack("<i", len(raw)) + raw + b"\x00"


def f_i32(value):
    return b"\x89" + struct.pack("<i", value)


def udp_socket(host, port, timeout=5):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((host, port))
    sock.settimeout(timeout)
    return sock


# ---- server sets ----------------------------------------------------------------

def set_cases(api, log, host):
    registry("set", LIB_KEY, "InitialConnectDelay", "dword", "0")
    cluster("grpB", "127.0.0.3", "127.0.0.2")
    second = Peer(7700, 7800, "127.0.0.2")
    client = api.create("Database", "grpB")
    notes = Notifications(api, "Database", client)
    started = time.monotonic()
    check(api.connect("Database", client) == 0, "cluster grpB connects with result 0")
    check(wait_until(lambda: actions(second, MASTER_CHANGED) and actions(second, LOGIN_FAILED),
                     max(1.0, time.monotonic() - started + 1.0)),
          "127.0.0.2 receives the master change and the failed login")
    check(actions(second, MASTER_CHANGED)[:1] == [["127.0.0.2", "127.0.0.3", "Sysadmin", host]],
          "master changed 127.0.0.3 -> 127.0.0.2 (%s)" % actions(second, MASTER_CHANGED))
    check(actions(second, LOGIN_FAILED)[:1] == [["Sysadmin", host, "127.0.0.3"]],
          "login failed on 127.0.0.3 (%s)" % actions(second, LOGIN_FAILED))
    text = log.text()
    check("CONNECTING TO '127.0.0.3' AS 'Sysadmin'..." in text and
          "CONNECT TO '127.0.0.3' AS 'Sysadmin' FAILED WITH RESULT 301" in text and
          "CONNECTION TO '127.0.0.3' AS 'Sysadmin' FAILED" in text, "the watchdog's trace lines")

    check(api.Database_ActivateServerPing(client, 4321), "server ping activated")
    check(wait_until(lambda: second.of(4128), 5), "4128 reaches 127.0.0.2")
    third = Peer(7700, 7800, "127.0.0.3")
    check(third.logged_in.wait(35), "the next pass connects 127.0.0.3")
    check(wait_until(lambda: third.of(4128), 5), "and sends it 4128")
    if third.of(4128):
        fields = third.of(4128)[0]
        check(fields.data[fields.at] == 0x88 and struct.unpack_from("<I", fields.data, fields.at + 1)[0] == 4321,
              "with the interval last given")
    check(wait_until(lambda: ["Sysadmin", host, "127.0.0.3"] in actions(second, USER_LOGIN), 5),
          "RedRedundantUserLogin for 127.0.0.3")
    check("CONNECTION MASTER CHANGED: '127.0.0.2'" not in log.text(), "the current server stays 127.0.0.2")

    second.close()
    check(log.wait_for("CONNECTION MASTER CHANGED: '127.0.0.2' -> '127.0.0.3'"), "losing it switches to 127.0.0.3")
    time.sleep(0.3)
    check(not notes.of(10), "without a callback")
    third.close()
    check(notes.wait(lambda s: any(k == 10 for k, _p in s)), "losing both brings type 10")
    time.sleep(0.3)
    check(len(notes.of(10)) == 1, "once")
    check(api.Database_Destroy(client), "destroyed")

    # AutoConnect over a set whose servers are down.
    cluster("grpD", "127.0.0.4", "127.0.0.5")
    device = api.create("DeviceClient", "grpD")
    result = ctypes.c_int32(-1)
    waiter = threading.Thread(target=lambda: api.DeviceClient_AutoConnect(device, ctypes.byref(result)))
    waiter.start()
    time.sleep(0.5)
    check(waiter.is_alive(), "AutoConnect waits while every server is down")
    check(api.DeviceClient_TerminateAutoConnect(device), "TerminateAutoConnect")
    waiter.join(5)
    check(not waiter.is_alive() and result.value == 100, "AutoConnect ends with 100 (%d)" % result.value)
    api.DeviceClient_Destroy(device)
    peer = Peer(7701, 7801, "127.0.0.5")
    device = api.create("DeviceClient", "grpD")
    result.value = -1
    waiter = threading.Thread(target=lambda: api.DeviceClient_AutoConnect(device, ctypes.byref(result)))
    waiter.start()
    waiter.join(10)
    check(not waiter.is_alive() and result.value == 0, "a server that is up makes it 0 (%d)" % result.value)
    api.DeviceClient_Destroy(device)
    peer.close()

    # Destroy while a pass hangs in a connect.
    cluster("grpE", "127.0.0.7", "127.0.0.6")
    good = Peer(7700, 7800, "127.0.0.7")
    silent = socket.socket()
    silent.bind(("127.0.0.6", 7700))
    silent.listen(4)
    client = api.create("Database", "grpE")
    check(api.connect("Database", client) == 0, "grpE connects to 127.0.0.7")
    check(log.wait_for("CONNECTING TO '127.0.0.6'"), "the pass connects to the silent server")
    time.sleep(0.3)
    started = time.monotonic()
    check(api.Database_Destroy(client), "Destroy during the hanging connect")
    took = time.monotonic() - started
    check(took < 2.0, "returns within 2 s (%.2f s)" % took)
    after = log.text()
    time.sleep(1.0)
    check(log.text() == after, "no trace line follows it (%r)" % log.text()[len(after):][:200])
    silent.close()
    good.close()


# ---- UDP -----------------------------------------------------------------------

def udp_cases(api, log, device_host):
    responder = udp_socket("127.255.255.255", 7704)
    seen = []
    callback = SERVER_LIST(lambda _u, name, a, b: seen.append((name.decode(), a, b)))

    def answer():
        try:
            data, sender = responder.recvfrom(2048)
        except socket.timeout:
            return
        fields = unframe(data)
        requests.append((fields.raw_u32(), fields.string(), [fields.i32() for _ in range(6)]))
        reply = (struct.pack("<I", 4163) + f_str("Srv1") + b"\x8b" + bytes(8) + b"\x8b" + bytes(8) + f_i32(1) +
                 f_i32(1) + f_i32(0) + f_i32(6) + f_i32(1) + b"\x8c" + struct.pack("<ii", 0, 730000))
        out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        out.sendto(frame(reply), ("127.0.0.1", requests[-1][2][0]))
        out.close()

    requests = []
    server = threading.Thread(target=answer)
    server.start()
    check(api.GetServerList(callback, None, 1000), "GetServerList")
    server.join(5)
    check(requests and requests[0][0] == 4161 and requests[0][1] == "" and requests[0][2][1:] == [1, 0, 0, 1, 0],
          "4161 at 127.255.255.255 with an empty text, the reply port, 1, 0, 0, 1, 0 (%s)" % requests)
    check(seen == [("Srv1", 6, 1)], "the server list callback sees (Srv1, 6, 1) (%s)" % seen)

    for wait, low, high in ((50, 0.1, 0.6), (60000, 10.0, 10.6)):
        started = time.monotonic()
        api.GetServerList(callback, None, wait)
        took = time.monotonic() - started
        check(low <= took < high, "GetServerList with %d waits %.2f s" % (wait, took))

    for n, host in ((1, "127.0.0.11"), (2, "127.0.0.12"), (4, "127.0.0.14")):
        registry("set", UDP_KEY, "Entry%d" % n, "string", host)
    hosts = [udp_socket(h, 7704, 1) for h in ("127.0.0.11", "127.0.0.12", "127.0.0.14")]
    api.GetServerList(callback, None, 300)
    reached = []
    for sock in hosts:
        try:
            sock.recvfrom(2048)
            reached.append(True)
        except socket.timeout:
            reached.append(False)
        sock.close()
    check(reached == [True, True, False], "UDPBroadcast 1, 2 and 4 reach the first two hosts (%s)" % reached)
    registry("delete", UDP_KEY)

    responder.settimeout(0.2)
    try:
        while True:
            responder.recvfrom(2048)  # the requests of the calls above
    except socket.timeout:
        pass
    responder.settimeout(0.5)
    check(api.SetMasterServer(b"m", b"Sysadmin", b"d", None, False), "SetMasterServer without a thread: true")
    try:
        responder.recvfrom(2048)
        check(False, "and sends nothing")
    except socket.timeout:
        check(True, "and sends nothing")

    # The I/O thread on 7705.
    device = api.create("DeviceClient", device_host)
    check(api.StartTaviIOUDPThread(device), "I/O thread started")
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    probe.settimeout(3)
    probe.sendto(frame(b"\x01\x02\x03"), ("127.0.0.1", 7705))
    check(log.wait_for("WRONG UDP PACKET FROM 127.0.0.1 (3)"), "a 3-byte telegram is reported")
    probe.sendto(frame(struct.pack("<I", 4162) + f_str("") + f_i32(probe.getsockname()[1])), ("127.0.0.1", 7705))
    try:
        data, _ = probe.recvfrom(4096)
        fields = unframe(data)
        check(fields.raw_u32() == 4164, "a client without connection answers 4162 with 4164")
    except socket.timeout:
        check(False, "a client without connection answers 4162 with 4164")
    peer = Peer(7701, 7801, device_host)
    check(api.connect("DeviceClient", device) == 0, "the device client connects")
    probe.settimeout(0.7)
    probe.sendto(frame(struct.pack("<I", 4162) + f_str("") + f_i32(probe.getsockname()[1])), ("127.0.0.1", 7705))
    try:
        probe.recvfrom(4096)
        check(False, "a connected client does not answer")
    except socket.timeout:
        check(True, "a connected client does not answer")

    check(api.StartWaitForInfoThread(None, None, None), "StartWaitForInfoThread while the I/O thread runs")
    check(api.StopWaitForInfoThread(), "StopWaitForInfoThread")

    def port_free():
        try:
            udp_socket("0.0.0.0", 7705).close()
            return True
        except OSError:
            return False
    check(wait_until(port_free, 3), "stops the I/O thread (7705 free again)")
    probe.close()
    api.DeviceClient_Disconnect(device)
    api.DeviceClient_Destroy(device)
    peer.close()
    responder.close()


def cases(api, log, _folder):
    set_cases(api, log, socket.gethostname())
    udp_cases(api, log, "127.0.0.21")


def main():
    return run_isolated(lambda: run_with_library(cases), __file__)


if __name__ == "__main__":
    sys.exit(main())
