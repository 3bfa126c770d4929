#!/usr/bin/env python3
"""The test client's macro trace played back against the real server in a
network namespace of its own. The setup written here gives the device client D
a matrix with output contacts 1 to 8; operator A and D log in as independent
peers. The window (the generic host on Qt's offscreen platform, driven by its
Qt test program RealServerMakroTrace.*) connects as the administrator, makes a
trace started by CustomAction(1,"go") with CloseContact(7) at 0 ms and
OpenContact(7) at 300 ms and plays it back. A sends CustomAction(1,"go") and
then receives the window's CloseContact(7) and OpenContact(7), the latter at
least 300 ms after the start action (the delays count from the trace's start,
and the playback sends at its 50 ms ticks)."""

import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import DEVICE_PORT_RIGHT, USER_PORT_RIGHT, of, port  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, Client, check, encode_message, log_in, md5hex, node,  # noqa: E402
                            run_server, user_entry, v_bool, v_int, v_int64, wait_until, write_setup)
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402
from test_camera_contact_dispatch import output_contact  # noqa: E402

PASSWORD = "bravopine"
DIGEST = md5hex(PASSWORD)
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK, SETUP_BACK = 7800, 7801, 7803
A, D, MATRIX = 1001, 10, 100
CUSTOM_ACTION, CLOSE_CONTACT, OPEN_CONTACT = 401, 210, 211


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("OutputContacts", [output_contact(n, n) for n in range(1, 9)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


def prepare(env):
    registry(env, "set", SERVER_KEY, "DefaultSysAdminPassword", "string", DIGEST)


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with D's output contacts written")
    setup.close()
    watcher = log_in(USER_PORT, USER_BACK, "A", "pa")
    device = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    seen = []
    with tempfile.TemporaryDirectory() as steps:
        os.environ["HALCYRA_STEP_DIR"] = steps
        result = []
        window = threading.Thread(target=lambda: result.append(run_real_server_tests(
            "testclient_qt_tests", (USER_PORT, USER_BACK), "the trace playback against the server", passed=1,
            tests="RealServerMakroTrace.*")))
        window.start()
        started = None
        if check(wait_until(lambda: os.path.exists(os.path.join(steps, "playing")), 60), "the window plays back"):
            started = time.monotonic()
            watcher.send_message(CMD_TAVIACTION, encode_message(1, CUSTOM_ACTION, [("i", 1), ("s", "go")]))
        while window.is_alive():
            seen += watcher.messages(0.2)
            device.messages(0.05)
        window.join(300)
        check(result == [True], "the window's test ended and passed")
    closes = [m for m in of(seen, CMD_TAVIACTION, CLOSE_CONTACT) if m.params("i") == [7]]
    opens = [m for m in of(seen, CMD_TAVIACTION, OPEN_CONTACT) if m.params("i") == [7]]
    check(len(closes) == 1 and len(opens) == 1, "A received CloseContact(7) and OpenContact(7) once each (%d, %d)"
          % (len(closes), len(opens)))
    if closes and opens and started is not None:
        # The delays count from the trace's start; the playback sends at its 50 ms ticks.
        check(closes[0].arrived <= opens[0].arrived, "CloseContact(7) came first")
        gap = opens[0].arrived - started
        check(gap >= 0.3, "OpenContact(7) came at least 300 ms after the start action (%.3f s)" % gap)
    watcher.close()
    device.close()


def main():
    return run_isolated(lambda: run_server(scenario, prepare), __file__)


if __name__ == "__main__":
    sys.exit(main())
