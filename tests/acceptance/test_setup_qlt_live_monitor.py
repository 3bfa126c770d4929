#!/usr/bin/env python3
"""The setup program's QLT live monitor end to end, in a network namespace of
its own: the server runs with a setup in which the I/O client D has a Brillax
III matrix (cameras 1-4 as local 11-14) and a QLT video signal tester (interface
id 200) watching camera 2 (local 12). D logs in on the device port and answers
every VideoThresholdRequest with VideoThresholdValue (threshold 50, minimum 40,
average 60, 130 seconds, 12 measurements). The offscreen driver connects as the
setup client and opens the live monitor for the tester's local video input 12:
it shows the client minimum 40, the client average 60, the live average 50,
"2 minutes", 12 measurements and, with 80 % of the client average, the new
threshold 48. Once D has logged out, the next tick shows the connection
problems.

Driver protocol (qlt_monitor_driver, offscreen): one line
"SHOW min|avg|live|online|measurements|new|problems|nosync" after the first
tick and after each "TICK" it reads; "END" when its input ends."""

import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import (DEFAULT_DIGEST, DEVICE_BACK, DEVICE_PORT, DEVICE_PORT_RIGHT, KIND_ACTION,  # noqa: E402
                              KIND_STATE_QUERY, SETUP_BACK, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT,
                              camera, port)
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, CMD_TAVISTATEANSWER, CMD_TAVISTATEQUERY,  # noqa: E402
                            check, Client, encode_message, log_in, node, run_server, user_entry, v_bool, v_int,
                            v_int64, write_setup)
from netns import run_isolated  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))
A, D, MATRIX, TESTER = 1001, 10, 100, 200
VIDEO_THRESHOLD_REQUEST, VIDEO_THRESHOLD_VALUE = 572, 573
GET_THRESHOLD_VALUE, NOTHING = 80, 0
MEASURED = (50, 40, 60, 130, 12)  # Threshold, MinThreshold, AVGThreshold, SecondsSinceStart, NumberOfMeasures


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("Tester", 2, TESTER, "pt", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)])])
    threshold = node("1", [v_int("LocalID", 12), v_bool("Enabled", True), v_int("ThresholdValue", 30)])
    tester = node("Tester", [v_bool("Enabled", True), v_int64("InterfaceID", TESTER), v_int("Type", 11), port(2),
                             v_int64("CrossSwitchID", MATRIX), v_int("VideoOutputID", 0),
                             v_int("VideoOutputState", 0), v_int("VideoSignalNorm", 0), v_int("ThresholdValue", 20),
                             node("ThresholdValues", [threshold])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix, tester])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


class Device(threading.Thread):
    """D's answers: VideoThresholdValue with the same Client, Internal1 and
    Internal2 for every VideoThresholdRequest, until stopped."""

    def __init__(self, client):
        super().__init__(daemon=True)
        self.client = client
        self.stopping = threading.Event()
        self.asked = []

    def run(self):
        while not self.stopping.is_set():
            for command, _handle, message in self.client.messages(0.2):
                if command not in (CMD_TAVIACTION, CMD_TAVIACTIVITY) or message is None:
                    continue
                if message.type_id != VIDEO_THRESHOLD_REQUEST:
                    continue
                client, internal1, internal2, video_input = message.params("qiqi")
                self.asked.append((client, video_input))
                answer = encode_message(KIND_ACTION, VIDEO_THRESHOLD_VALUE,
                                        [("q", client), ("i", internal1), ("q", internal2)] +
                                        [("i", value) for value in MEASURED])
                self.client.send_message(CMD_TAVIACTION, answer)


class Driver:
    def __init__(self, env):
        self.process = subprocess.Popen([os.path.join(TESTS, "qlt_monitor_driver"), str(TESTER), "12"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def line(self, seconds=30):
        try:
            return self.lines.get(timeout=seconds)
        except queue.Empty:
            return None

    def tick(self):
        self.process.stdin.write("TICK\n")
        self.process.stdin.flush()
        return self.line()

    def finish(self):
        self.process.stdin.close()
        rest = []
        while True:
            line = self.line()
            if line is None:
                break
            rest.append(line)
        return self.process.wait(timeout=60), rest


def shown(line):
    """The fields of a SHOW line, or None."""
    if line is None or not line.startswith("SHOW "):
        return None
    return line[5:].split("|")


def answered_nothing(client, handle):
    """Whether the server answers A's own threshold query at once with !Nothing
    (it does once the tester's client is no longer logged in)."""
    client.send_message(CMD_TAVISTATEQUERY, encode_message(KIND_STATE_QUERY, GET_THRESHOLD_VALUE,
                                                           [("q", TESTER), ("i", 12)]), handle)
    got = client.messages(1, lambda t: any(c == CMD_TAVISTATEANSWER and h == handle for c, h, _m in t))
    return any(c == CMD_TAVISTATEANSWER and h == handle and m.type_id == NOTHING for c, h, m in got)


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    written = write_setup(setup.conn, setup_stream())
    setup.close()
    if not check(written == 0, "setup with D's matrix and QLT tester written"):
        return
    device = Device(log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd"))
    device.start()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    driver = Driver(env)
    try:
        fields = shown(driver.line())
        # A tick whose answer came too late on a busy machine shows the problem: the next one asks again.
        deadline = time.monotonic() + 30
        while fields is not None and fields[6] == "1" and time.monotonic() < deadline:
            fields = shown(driver.tick())
        check(fields is not None and fields[:6] == ["40", "60", "50", "2 minutes", "12", "48"] and fields[6:] == ["0", "0"],
              "the live monitor shows minimum 40, average 60, live 50, 2 minutes, 12 measurements and new 48 (%r)"
              % (fields,))
        check((TESTER, 12) in device.asked, "D was asked for local video input 12 of the tester (%r)" % device.asked)

        device.stopping.set()
        device.join(5)
        device.client.close()
        operator = log_in(USER_PORT, USER_BACK, "A", "pa")
        deadline = time.monotonic() + 30
        handle = 100
        while not answered_nothing(operator, handle) and time.monotonic() < deadline:
            handle += 1
        check(time.monotonic() < deadline, "with D logged out the server answers the threshold query with !Nothing")
        fields = shown(driver.tick())
        check(fields is not None and fields[6] == "1" and fields[7] == "0",
              "with D logged out the next tick shows the connection problems (%r)" % (fields,))
        check(fields is not None and fields[2] == "50", "the live average keeps 50 (%r)" % (fields,))
    finally:
        code, rest = driver.finish()
    check(code == 0 and rest[-1:] == ["END"], "the driver ends with END and code 0 (%s, %r)" % (code, rest))


if __name__ == "__main__":
    sys.exit(run_isolated(lambda: run_server(scenario), __file__))
