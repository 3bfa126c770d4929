#!/usr/bin/env python3
"""The I/O program end to end: a server whose setup holds the I/O client
"TaviIO_01" with a text command interface 9001 on COM3 at 14400 baud (a socat
pseudo-terminal pair; this script plays the device on the other end and reads
the rate COM3 runs at) and an interface "X" of
type 1, which has no driver. An operator on the user port sees what the I/O
program sends and addresses the interface; the server also passes its own
actions to the interface, which the device sees as lines between the answers. Written from the formats:

  device line   a message in the text encoding, ended by CR, LF or both; the
                program answers each line with "!CommandOk()", "!UnknownCommand()",
                "!Terminated()" or the query's answer, followed by CR LF
  server->device  every message addressed to the interface, as its text and CR LF
  reports       SystemError (61): int64 0, int32 10000, int32 11, the text
"""

import os
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, check, encode_message, entry, failures, log_in, md5hex, node,  # noqa: E402
                            user_checksum, user_entry, v_bool, v_int, v_int64, v_text, write_setup, Client)
from netns import run_isolated  # noqa: E402
from serial_rates import rates  # noqa: E402
from server_console import BIN, Console, registry, server_env  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
DEVICE_PASSWORD = "kkttpprrzzwwqqookkttpprrzzwwqqoo"
USER_PORT, USER_BACK, SETUP_PORT, SETUP_BACK = 7700, 7800, 7703, 7803
USER_PORT_RIGHT, DEVICE_PORT_RIGHT, DIRECT_ACTIONS = 0x1, 0x4, 0x20000
A, IO_ID, TAVICOM, OTHER = 1001, 10, 9001, 9002
SYSTEM_ERROR, CROSS_SWITCH, CUSTOM_ACTION = 61, 100, 401
TAVIIO = os.path.abspath(os.path.join(BIN, "TaviIO"))
IO_KEY = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviIO\\Connection\\"
LOCK_NAME = "Global\\$@$@$@$#TaviIO connected#RunOnce#Semaphore#$@$@$@$.lock"
START_FAILED = "TaviIO: Start of interface 'X' failed with message 'unknown exception'"


def device_entry(name, user_id, access, extra=()):
    """A Users entry whose stored digest is the device password itself."""
    return node(name, [v_int("Type", 3), v_int64("UserID", user_id), v_text("Username", name),
                       v_text("Password", DEVICE_PASSWORD),
                       v_text("Checksum", user_checksum(access, name, 0, DEVICE_PASSWORD)),
                       v_text("Fullname", ""), v_text("Description", ""), v_int("RightProfile", 0),
                       v_int("AccessProfile", access), v_int("Priority", 0), v_bool("Modified", False),
                       v_bool("Configured", False), *extra])


def setup_stream(other_interface=True):
    """The setup; without other_interface, the I/O client has the TaviCom interface only."""
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        device_entry("TaviIO_01", IO_ID, DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("TaviCom1", 2, TAVICOM, "pt", 0),
        user_entry("X", 2, OTHER, "px", 0),
    ])
    tavicom = node("TaviCom1", [v_bool("Enabled", True), v_int64("InterfaceID", TAVICOM), v_int("Type", 2),
                                v_int("TimeoutInterval", 500),
                                node("SerialParameters", [v_int("PortNr", 3), v_int("ConnectionType", 0),
                                                          v_int("Baud", 14400)])])
    other = node("X", [v_bool("Enabled", True), v_int64("InterfaceID", OTHER), v_int("Type", 1),
                       node("SerialParameters", [v_int("PortNr", 4), v_int("ConnectionType", 0)])])
    client = node("TaviIO_01", [v_int("ClientType", 1), v_int64("UserID", IO_ID), v_bool("Changed", False),
                                v_bool("Enabled", True), v_bool("Virtual", False), v_bool("Synchronisation", False),
                                v_int("Intervall", 0), v_bool("InterbusAllowed", False), tavicom,
                                *([other] if other_interface else [])])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


class Device:
    """The device end of the pseudo-terminal pair."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd, termios.TCSANOW)
        self.read = b""

    def write(self, data):
        os.write(self.fd, data)

    def line(self, wanted=None, seconds=10):
        """The next line (CR LF kept) that starts with `wanted` (by default an answer,
        which starts with "!"); the server's own lines in between are skipped.
        b"" at the deadline."""
        prefix = wanted if wanted is not None else b"!"
        deadline = time.monotonic() + seconds
        while True:
            while b"\r\n" in self.read:
                line, self.read = self.read.split(b"\r\n", 1)
                if line.startswith(prefix):
                    return line + b"\r\n"
            if time.monotonic() > deadline:
                return b""
            try:
                self.read += os.read(self.fd, 4096)
            except BlockingIOError:
                time.sleep(0.02)


def system_errors(client, seconds, count):
    texts = []

    def enough(got):
        del texts[:]
        for command, _handle, message in got:
            if command == CMD_TAVIACTION and message is not None and message.type_id == SYSTEM_ERROR:
                message.at = 0
                texts.append(tuple(message.params("qiis")))
        return len(texts) >= count

    client.messages(seconds, enough)
    return list(texts)


def actions_of(client, type_id, seconds):
    got = client.messages(seconds, lambda t: any(c == CMD_TAVIACTION and m is not None and m.type_id == type_id
                                                 for c, _h, m in t))
    return [m for c, _h, m in got if c == CMD_TAVIACTION and m is not None and m.type_id == type_id]


def wait_for_count(program, needle, count, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if program.text().count(needle) >= count:
            return True
        time.sleep(0.05)
    return False


def apply_setup(server, stream=None):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    code = write_setup(setup.conn, stream if stream is not None else setup_stream())
    setup.close()
    return code


def io_environment(folder):
    """The environment of a TaviIO run with its registry, run and COM folders below folder."""
    io_env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "io", "registry"),
                  HALCYRA_RUN_DIR=os.path.join(folder, "io", "run"), HALCYRA_COM_DIR=os.path.join(folder, "com"),
                  HALCYRA_CLOCK_READONLY="1", HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "io", "log"))
    os.makedirs(io_env["HALCYRA_REGISTRY"])
    os.makedirs(io_env["HALCYRA_COM_DIR"])
    return io_env


def run_scenario(scenario):
    """Runs scenario(folder) in a temporary folder; the exit code."""
    with tempfile.TemporaryDirectory() as folder:
        scenario(folder)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


def scenario(folder):
    env = server_env(os.path.join(folder, "server"))
    io_env = io_environment(folder)
    lock_file = os.path.join(io_env["HALCYRA_RUN_DIR"], LOCK_NAME)

    usage_started = time.monotonic()
    usage = subprocess.Popen([TAVIIO], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=io_env)

    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=%s/COM3" % io_env["HALCYRA_COM_DIR"],
                              "pty,raw,echo=0,link=%s/device3" % io_env["HALCYRA_COM_DIR"]],
                             stderr=subprocess.DEVNULL)
    server = Console(env)
    program = None
    port = None
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(io_env["HALCYRA_COM_DIR"], "device3")) and time.monotonic() < deadline:
            time.sleep(0.02)
        device = Device(os.path.join(io_env["HALCYRA_COM_DIR"], "device3"))
        # COM3 itself, opened before the program makes it exclusive: the rate it runs at.
        port = os.open(os.path.join(io_env["HALCYRA_COM_DIR"], "COM3"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        if not check(server.wait_started(60), "server started"):
            return
        check(apply_setup(server) == 0, "setup with the I/O client written")
        a = log_in(USER_PORT, USER_BACK, "A", "pa")

        program = Console(io_env, [TAVIIO, "CONSOLE", "server=127.0.0.1", "name=TaviIO_01"])
        check(program.wait_for(b"Connection established, trying to start all threads...", 30),
              "TaviIO connects to the server")
        check(program.wait_for(b"TaviCom interface at port[COM3] started.", 10), "the TaviCom driver starts")
        check(rates(port) == (14400, 14400), "COM3 runs at the interface's 14400 baud (%s)" % (rates(port),))
        check(registry(io_env, "get", IO_KEY, "Servername").strip() == "localhost"
              and registry(io_env, "get", IO_KEY, "Devicename").strip() == "TaviIO_01",
              "the first run writes the connection defaults")
        check(os.path.exists(lock_file), "the connection lock file exists while connected")

        errors = system_errors(a, 15, 1)
        check(errors[:1] == [(IO_ID, 10000, 11, START_FAILED)], "the type 1 interface reports its start failure (%s)"
              % errors)
        started = time.monotonic()

        device.write(b"CrossSwitch(12,3,0)\r\n")
        answer = device.line()
        check(answer == b"!CommandOk()\r\n", "an action line is answered !CommandOk() (%r)" % answer)
        device.write(b'CustomAction(7,"from the device")\r')
        check(device.line() == b"!CommandOk()\r\n", "so is a CustomAction line")
        custom = actions_of(a, CUSTOM_ACTION, 10)
        check(len(custom) == 1 and custom[0].params("is") == [7, "from the device"],
              "the operator receives the device's action")
        device.write(b"hello\r\n\r\n")
        answer = device.line()
        check(answer == b"!UnknownCommand()\r\n", "a line that is no message: !UnknownCommand() (%r)" % answer)
        device.write(b"?GetClient(%d)\n" % A)
        answer = device.line()
        check(answer.startswith(b"!ClientInfo(1001,") and answer.endswith(b")\r\n"),
              "a state query is answered with the server's answer line (%r)" % answer)

        a.send_message(CMD_TAVIACTION, encode_message(1, CROSS_SWITCH, [("i", 5), ("i", 6), ("i", 0)],
                                                      recipient=TAVICOM))
        check(device.line(b"CrossSwitch(5,6,0)") == b"CrossSwitch(5,6,0)\r\n",
              "an operator's action to 9001 reaches the device")

        program.keys(b"M9001\nPanLeft(4,2)\n")
        check(device.line(b"PanLeft(") == b"PanLeft(4,2)\r\n", "a console message to 9001 reaches the device")

        again = system_errors(a, max(1.0, 45 - (time.monotonic() - started)), 1)
        check(again[:1] == [(IO_ID, 10000, 11, START_FAILED)] and time.monotonic() - started > 20,
              "the start failure comes again with the 30 s walk")

        check(server.stop() == 0, "server stopped")
        a.close()
        check(wait_for_count(program, b"Connection attempt failed, next try in 30 seconds", 1, 70),
              "with the server gone TaviIO retries every 30 s")
        check(not os.path.exists(lock_file), "no connection lock file while disconnected")
        server = Console(env)
        check(server.wait_started(60), "server started again")
        check(wait_for_count(program, b"Connection established, trying to start all threads...", 2, 45),
              "TaviIO reconnects when the server is back")
        check(os.path.exists(lock_file), "the lock file is back")

        program.keys(b"q")
        check(program.end(30) == 0, "q on the console ends TaviIO with 0")
        if failures:
            print(program.text().decode("latin-1", "replace")[-6000:])
        program = None
        check(not os.path.exists(lock_file), "and leaves no lock file")
    finally:
        if program is not None:
            program.stop(10)
        server.stop()
        if port is not None:
            os.close(port)
        socat.kill()
        socat.wait()
        out, _ = usage.communicate(timeout=30)
        waited = time.monotonic() - usage_started
        check(usage.returncode == 1 and waited >= 5 and b" usage: " in out
              and b"CONSOLE [server=Servername] [name=Clientname]" in out,
              "TaviIO without a word prints the usage and exits with 1 after 5 s (%s)" % usage.returncode)
        if failures and program is not None:
            print(program.text().decode("latin-1", "replace")[-6000:])


def main():
    return run_scenario(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(main, __file__))
