#!/usr/bin/env python3
"""The raw text and field-bus drivers of TaviIO end to end: the I/O client "TaviIO_01" of a running
server holds a raw text interface 9007 on COM4 (preamble STX, postamble ETX,
checksum on; this script plays the display behind a socat pseudo-terminal pair)
and a field-bus interface 9006 whose bus is the stand-in library's simulated
bus (one 16-point output device). Messages are injected with TaviIO's console
"M" command. Written from the formats:

  raw frame     preamble, text, postamble, then the exclusive-or of every byte
                but the first
  bus hook      a line to "G4hliw32-49.sock" in the run folder:
                "out <device> <point>" answers "0", "1" or "-" (never sent)
"""

import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, node, user_entry, v_bool, v_int, v_int64, v_text, wait_until  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, Console, server_env  # noqa: E402
from test_taviio import TAVIIO, Device, apply_setup, device_entry, io_environment, run_scenario  # noqa: E402

IO_ID, BUS, RAW = 10, 9006, 9007
DEVICE_PORT_RIGHT = 0x4
STANDIN = os.path.abspath(os.path.join(BIN, "..", "outside", "G4HLIW32"))


def output(number, state):
    return node(str(number), [v_int("GlobalID", 60 + number), v_int("LocalID", number), v_text("Name", "Out%d" % number),
                              v_text("Description", ""), v_bool("Enabled", True), v_int("BlinkOnTime", 0),
                              v_int("BlinkPeriod", 0), v_int("StartState", state)])


def setup_stream():
    users = node("Users", [
        device_entry("TaviIO_01", IO_ID, DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Bus1", 2, BUS, "pb", 0),
        user_entry("Raw1", 2, RAW, "pr", 0),
    ])
    bus = node("Bus1", [v_bool("Enabled", True), v_int64("InterfaceID", BUS), v_int("Type", 6),
                        v_int("NumberOfSegments", 1), v_int("PortNr", 1),
                        node("Segment_1", [v_int("SegmentNr", 1), v_bool("Enabled", True), node("Inputs", []),
                                           node("Outputs", [output(1, 3), output(2, 1)])])])
    raw = node("Raw1", [v_bool("Enabled", True), v_int64("InterfaceID", RAW), v_int("Type", 7),
                        v_text("Preamble", "\\x02"), v_text("Postamble", "\\x03"), v_bool("Checksum", True),
                        node("SerialParameters", [v_int("PortNr", 4), v_int("ConnectionType", 0)])])
    client = node("TaviIO_01", [v_int("ClientType", 1), v_int64("UserID", IO_ID), v_bool("Changed", False),
                                v_bool("Enabled", True), v_bool("Virtual", False), v_bool("Synchronisation", False),
                                v_int("Intervall", 0), v_bool("InterbusAllowed", True), bus, raw])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


def hook(path, line):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(path)
            s.sendall(line.encode() + b"\n")
            answer = b""
            while not answer.endswith(b"\n"):
                more = s.recv(64)
                if not more:
                    break
                answer += more
            return answer.decode().strip()
    except OSError:
        return None


def read_bytes(device, count, seconds=10):
    deadline = time.monotonic() + seconds
    while len(device.read) < count and time.monotonic() < deadline:
        try:
            device.read += os.read(device.fd, 4096)
        except BlockingIOError:
            time.sleep(0.02)
    return device.read


def scenario(folder):
    env = server_env(os.path.join(folder, "server"))
    io_env = io_environment(folder)
    io_env.update(HALCYRA_LIB_DIR=STANDIN, HALCYRA_IBS_BUS=os.path.join(folder, "bus"))
    run = io_env["HALCYRA_RUN_DIR"]
    with open(io_env["HALCYRA_IBS_BUS"], "w") as bus_file:
        bus_file.write("1 1 0 16\n")
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=%s/COM4" % io_env["HALCYRA_COM_DIR"],
                              "pty,raw,echo=0,link=%s/device4" % io_env["HALCYRA_COM_DIR"]],
                             stderr=subprocess.DEVNULL)
    server = Console(env)
    program = None
    sock = os.path.join(run, "G4hliw32-49.sock")
    try:
        wait_until(lambda: os.path.exists(os.path.join(io_env["HALCYRA_COM_DIR"], "device4")), 10)
        device = Device(os.path.join(io_env["HALCYRA_COM_DIR"], "device4"))
        if not check(server.wait_started(60), "server started"):
            return
        loaded = server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT")
        check(apply_setup(server, setup_stream()) == 0, "setup with the I/O client written")
        # TaviIO logs in as the setup's I/O client: only once the server runs that setup.
        check(wait_until(lambda: server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT") > loaded, 30),
              "the server runs the setup")
        program = Console(io_env, [TAVIIO, "CONSOLE", "server=127.0.0.1", "name=TaviIO_01"])
        # A refused first login is tried again after 30 s.
        check(program.wait_for(b"TaviRaw interface at port[COM4] started.", 75), "the raw driver starts")
        check(wait_until(lambda: hook(sock, "out 1 0") == "1", 15), "bus output 1 is on after the start")
        check(hook(sock, "out 1 1") == "-", "output 2 was never sent")

        # The start walk may not have entered the driver yet: a message to it is then dropped.
        frame = b""
        for _attempt in range(3):
            program.keys(b"M%d\nSendRawData(0,\"\",\"ABC\")\n" % RAW)
            frame = read_bytes(device, 6, 5)
            if frame:
                break
        check(frame == b"\x02ABC\x03" + bytes([0x41 ^ 0x42 ^ 0x43 ^ 0x03]), "the framed text with checksum (%r)" % frame)

        program.keys(b"M%d\n@CloseContact(1,2)\n" % BUS)
        check(wait_until(lambda: hook(sock, "out 1 1") == "1", 10), "CloseContact(1,2) sets bus output 2")

        if failures:
            print(program.text().decode("latin-1", "replace")[-6000:])
        program.keys(b"q")
        check(program.end(30) == 0, "q on the console ends TaviIO with 0")
        program = None
    finally:
        if program is not None:
            program.stop(10)
        server.stop()
        socat.kill()
        socat.wait()


def main():
    return run_scenario(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(main, __file__))
