#!/usr/bin/env python3
"""The I/O program's matrix and keyboard drivers end to end: a server whose I/O
client "TaviIO_01" holds a BrillaxIII matrix 9101 on COM4 (sync output 1, video
inputs 1-16 supervised, contacts 5, 6 and 7), an MDask keyboard 9102 on COM5 and an
HVX keyboard 9103 on COM6, each a socat pseudo-terminal pair whose other end
this script plays. Server messages are given to the interfaces with the
program's console command "M". Written from the formats:

  matrix        lines ended by CR LF; start-up "IE0", "IQH0", board queries
                "MQV<out>,<in>" / "MQO<out>,<in>", "TCV<out>", the sync query
                "MQS<out>,<in>" answered "Sync:<out>,<in>,<32 hex digits>"
  keyboards     fixed-width lines ("KP<mm><ccc>", "SN<ccc><code><speed>"), CR LF
  HVX extras    "S?" -> "S" and 14 digits of local time; "AZ?" -> "AZ0000";
                a contact frame "S", "A"/"C", 3 digits, exclusive-or byte
"""

import contextlib
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, check, failures, log_in, node, user_entry, v_bool, v_int,  # noqa: E402
                            v_int64, v_text, write_setup, Client)
from netns import run_isolated  # noqa: E402
from server_console import Console, registry, server_env  # noqa: E402
from test_taviio import (A, DEFAULT_DIGEST, DEVICE_PORT_RIGHT, DIRECT_ACTIONS, IO_ID, SETUP_BACK, SETUP_PORT,  # noqa: E402
                         TAVIIO, USER_BACK, USER_PORT, USER_PORT_RIGHT, Device, device_entry,
                         io_environment, run_scenario)

MATRIX, KEYBOARD, HVX = 9101, 9102, 9103
VIDEO_SYNC_FAILURE, VIDEO_SYNC_OK, INPUT_CONTACT = 107, 108, 203
SETTINGS_KEY = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviIO\\Settings\\"


def base_values(global_id, local_id, name):
    return [v_int("GlobalID", global_id), v_int("LocalID", local_id), v_text("Name", name),
            v_text("Description", ""), v_bool("Enabled", True)]


def interface(name, user_id, kind, port, extra):
    return node(name, [v_bool("Enabled", True), v_int64("InterfaceID", user_id), v_int("Type", kind),
                       node("SerialParameters", [v_int("PortNr", port), v_int("ConnectionType", 0)]), *extra])


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        device_entry("TaviIO_01", IO_ID, DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("Keyboard", 2, KEYBOARD, "pk", 0),
        user_entry("HVX", 2, HVX, "ph", 0),
    ])
    inputs = node("VideoInputs", [
        node(str(n), base_values(100 + n, n, "V%d" % n) + [
            v_int("DefaultTour", 0), v_bool("PictureDetection", False), v_int("SignalType", 0),
            v_bool("SyncDetection", True), v_int("ThresholdValue", 0), v_bool("ReactionSetup", True)])
        for n in range(1, 17)])
    # The matrix's contact 7 is the global contact 1042 that the HVX keyboard reports.
    contacts = node("InputContacts", [
        node(str(local), base_values(global_id, local, "C%d" % local) + [
            v_bool("ReactionRescann", False), v_bool("ReactionSetup", False), v_int("OperationType", kind)])
        for local, global_id, kind in ((5, 205, 0), (6, 206, 3), (7, 1042, 0))])
    matrix = interface("Matrix", MATRIX, 9, 4, [v_int("SyncOutputNumber", 1), inputs, contacts])
    keyboard = interface("Keyboard", KEYBOARD, 5, 5, [v_int("Protocol", 0), v_bool("MDaskMode", True)])
    hvx = interface("HVX", HVX, 3, 6, [])
    client = node("TaviIO_01", [v_int("ClientType", 1), v_int64("UserID", IO_ID), v_bool("Changed", False),
                                v_bool("Enabled", True), v_bool("Virtual", False), v_bool("Synchronisation", False),
                                v_int("Intervall", 0), v_bool("InterbusAllowed", False), matrix, keyboard, hvx])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


class Matrix(threading.Thread):
    """Plays the matrix: answers the board, history and sync queries."""

    def __init__(self, device):
        super().__init__(daemon=True)
        self.device = device
        self.vector = "FFFF0000000000000000000000000000"
        self.lines = []
        self.stop = False

    def answer(self, line):
        if line.startswith(b"IQI"):
            return b"In" + line[3:-2] + b":\r"
        return {b"MQV1,1\r\n": b"MB1,V2.3\r\n", b"MQO1,1\r\n": b"OI:1,8,1,16,C\r\n", b"IQH0\r\n": b"IH0,100,5000\r\n",
                b"IQH30\r\n": b"IH0,100,5001\r\n",
                b"MQS1,1\r\n": b"Sync:1,1," + self.vector.encode() + b"\r\n"}.get(line, b"")

    def run(self):
        while not self.stop:
            line = self.device.line(b"", 0.2)
            if line:
                self.lines.append(line)
                reply = self.answer(line)
                if reply:
                    self.device.write(reply)


def values(message, formats):
    message.at = 0
    return message.params(formats)


def actions(client, type_id, count, seconds):
    """The parameters of the actions of the type that came within the time (at least count wanted)."""
    got = client.messages(seconds, lambda t: sum(1 for c, _h, m in t if c == CMD_TAVIACTION and m is not None
                                                 and m.type_id == type_id) >= count)
    return [m for c, _h, m in got if c == CMD_TAVIACTION and m is not None and m.type_id == type_id]


class Session:
    """What driver_session started: the server, TaviIO_01 (program), the played
    matrix and the COM folder with the far ends "device4" to "device6"."""

    def __init__(self, server, com):
        self.server = server
        self.com = com
        self.program = None
        self.matrix = None


@contextlib.contextmanager
def driver_session(folder, before_io=None):
    """The server with the three interfaces' setup and TaviIO_01 connected to it,
    each interface's port one end of a socat pair; before_io(session) runs
    between writing the setup and starting TaviIO. Yields the session, or None
    when the server did not start."""
    env = server_env(os.path.join(folder, "server"))
    io_env = io_environment(folder)
    registry(io_env, "set", SETTINGS_KEY, "PCLumicrestOffset", "dword", "1000")
    com = io_env["HALCYRA_COM_DIR"]
    pairs = [subprocess.Popen(["socat", "pty,raw,echo=0,link=%s/COM%d" % (com, n),
                               "pty,raw,echo=0,link=%s/device%d" % (com, n)], stderr=subprocess.DEVNULL)
             for n in (4, 5, 6)]
    session = Session(Console(env), com)
    try:
        deadline = time.monotonic() + 10
        while (not all(os.path.exists("%s/device%d" % (com, n)) for n in (4, 5, 6))
               and time.monotonic() < deadline):
            time.sleep(0.02)
        session.matrix = Matrix(Device("%s/device4" % com))
        session.matrix.start()
        if not check(session.server.wait_started(60), "server started"):
            yield None
            return
        setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
        check(write_setup(setup.conn, setup_stream()) == 0, "setup with the three interfaces written")
        setup.close()
        if before_io is not None:
            before_io(session)
        session.program = Console(io_env, [TAVIIO, "CONSOLE", "server=127.0.0.1", "name=TaviIO_01"])
        check(session.program.wait_for(b"BrillaxIII interface at port[COM4] started.", 30), "the matrix driver starts")
        yield session
    finally:
        if session.matrix is not None:
            session.matrix.stop = True
        if session.program is not None:
            session.program.stop(10)
        session.server.stop()
        for pair in pairs:
            pair.kill()
            pair.wait()


def scenario(folder):
    logged_on = {}
    with driver_session(folder, lambda s: logged_on.update(a=log_in(USER_PORT, USER_BACK, "A", "pa"))) as session:
        if session is None:
            return
        a = logged_on["a"]
        program, matrix, com = session.program, session.matrix, session.com
        keyboard = Device("%s/device5" % com)
        hvx = Device("%s/device6" % com)
        check(program.wait_for(b"TaviTel interface at port[COM5] started.", 10), "the keyboard driver starts")
        check(program.wait_for(b"TaviHVX interface at port[COM6] started.", 10), "the HVX driver starts")

        ok = actions(a, VIDEO_SYNC_OK, 16, 20)
        check(sorted(values(m, "i")[0] for m in ok) == list(range(101, 117)),
              "the first reading reports the sync signal of inputs 1-16 (%s)" % [values(m, "i") for m in ok])
        start = matrix.lines[:6]
        check(start == [b"IE0\r\n", b"IQH0\r\n", b"MQV1,1\r\n", b"MQO1,1\r\n", b"TCV1\r\n", b"IQH0\r\n"],
              "the matrix start-up dialogue (%s)" % start)
        matrix.vector = "FFFE0000000000000000000000000000"
        failed = actions(a, VIDEO_SYNC_FAILURE, 1, 10)
        check([values(m, "i") for m in failed] == [[116]], "input 16 loses its signal (%s)" % failed)

        program.keys(b"M%d\n@CrossSwitch(12,3,1)\n" % MATRIX)
        check(wait_line(matrix, b"KP03012\r\n"), "a console CrossSwitch reaches the matrix as KP03012")
        matrix.device.write(b"IS6,0\r")
        contact = actions(a, INPUT_CONTACT, 1, 10)
        check([values(m, "ib") for m in contact] == [[206, True]], "a matrix contact change reaches the server")

        program.keys(b"M%d\n@ZoomIn(7,300)\n" % KEYBOARD)
        check(keyboard.line(b"SN") == b"SN007Z+044\r\n", "a console ZoomIn reaches the keyboard")

        frame = b"SA042"
        check_byte = 0
        for byte in frame:
            check_byte ^= byte
        hvx.write(frame + bytes([check_byte]))
        contact = actions(a, INPUT_CONTACT, 1, 10)
        check([values(m, "ib") for m in contact] == [[1042, True]],
              "a PC Lumicrest frame gives contact 1042 (%s)" % [values(m, "ib") for m in contact])
        hvx.write(b"AZ?\r")
        check(hvx.line(b"AZ") == b"AZ0000\r\n", "AZ? is answered")
        hvx.write(b"S?\r")
        answer = hvx.line(b"S")
        check(len(answer) == 17 and answer[1:15].isdigit(), "S? is answered with the local time (%r)" % answer)
        program.keys(b"M%d\nCrossSwitch(1234,105,0)\n" % HVX)
        check(hvx.line(b"KP") == b"KP05234\r\n", "a console CrossSwitch reaches the HVX keyboard in its ranges")

        program.keys(b"q")
        check(program.end(30) == 0, "q on the console ends TaviIO with 0")
        if failures:
            print(program.text().decode("latin-1", "replace")[-6000:])
        session.program = None
        a.close()


def wait_line(matrix, wanted, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if wanted in matrix.lines:
            return True
        time.sleep(0.02)
    return False


def main():
    return run_scenario(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(main, __file__))
