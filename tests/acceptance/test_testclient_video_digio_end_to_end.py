#!/usr/bin/env python3
"""The test client's page "Video/DigIO" against the real server in a network
namespace of its own. The setup written here gives the device client D a
matrix with video inputs 1 to 4, video outputs 1 to 4, input contacts 1 to 4
and output contacts 1 to 4; operator A and D log in as independent peers. The
window (the generic host on Qt's offscreen platform, driven by its Qt test
program RealServerVideoDigIO.*) connects as the administrator; A's
CrossSwitch(2,3,0) makes the input label of output 3 read "2" and output 3
lime, "Refresh" shows the same from the state queries, a right click on
output 3 clears it and a left click on digital output 1 closes the contact,
which a refresh paints red. Here A sees the window's ClearVideoOutput(3) and
CloseContact(1), and the server's state of output contact 1 is closed."""

import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import DEVICE_PORT_RIGHT, USER_PORT_RIGHT, camera, of, port, query  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, Client, check, encode_message, log_in, md5hex, node,  # noqa: E402
                            run_server, user_entry, v_bool, v_int, v_int64, wait_until, write_setup)
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402
from test_camera_contact_dispatch import input_contact, output_contact  # noqa: E402
from test_dispatcher import monitor  # noqa: E402

PASSWORD = "bravopine"
DIGEST = md5hex(PASSWORD)
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK, SETUP_BACK = 7800, 7801, 7803
A, D, MATRIX = 1001, 10, 100
CROSS_SWITCH, CLEAR_VIDEO_OUTPUT, CLOSE_CONTACT = 100, 102, 210
GET_OUTPUT_CONTACT, OUTPUT_CONTACT_INFO = 75, 77


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)]),
                             node("InputContacts", [input_contact(n) for n in range(1, 5)]),
                             node("OutputContacts", [output_contact(n, n) for n in range(1, 5)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


def output_contact_state(client, number):
    answer = query(client, GET_OUTPUT_CONTACT, number)
    if answer is None or answer.type_id != OUTPUT_CONTACT_INFO:
        return None
    return answer.params("iiiqss???iii")[9]


def prepare(env):
    registry(env, "set", SERVER_KEY, "DefaultSysAdminPassword", "string", DIGEST)


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with D's matrix, its video and contacts written")
    setup.close()
    watcher = log_in(USER_PORT, USER_BACK, "A", "pa")
    device = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    seen = []
    with tempfile.TemporaryDirectory() as steps:
        os.environ["HALCYRA_STEP_DIR"] = steps

        def reached(step, seconds=60):
            return wait_until(lambda: os.path.exists(os.path.join(steps, step)), seconds)

        result = []
        window = threading.Thread(target=lambda: result.append(run_real_server_tests(
            "testclient_qt_tests", (USER_PORT, USER_BACK), "the Video/DigIO page against the server", passed=1,
            tests="RealServerVideoDigIO.*")))
        window.start()
        if check(reached("connected"), "the window connected"):
            watcher.send_message(CMD_TAVIACTION, encode_message(1, CROSS_SWITCH, [("i", 2), ("i", 3), ("i", 0)]))
        # A watches what the window sends while the window's test runs.
        while window.is_alive():
            seen += watcher.messages(0.5)
            device.messages(0.05)
        window.join(300)
        check(result == [True], "the window's test ended and passed")
    clears = [m.params("i") for m in of(seen, CMD_TAVIACTION, CLEAR_VIDEO_OUTPUT)]
    check([3] in clears, "A received the window's ClearVideoOutput(3) (%r)" % clears)
    closes = of(seen, CMD_TAVIACTION, CLOSE_CONTACT)
    check(len(closes) == 1, "A received the window's CloseContact once (%d)" % len(closes))
    check(output_contact_state(watcher, 1) == -1, "the server holds output contact 1 closed")
    watcher.close()
    device.close()


def main():
    return run_isolated(lambda: run_server(scenario, prepare), __file__)


if __name__ == "__main__":
    sys.exit(main())
