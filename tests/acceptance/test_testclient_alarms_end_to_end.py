#!/usr/bin/env python3
"""The test client's alarm dialog against the real server in a network
namespace of its own. The setup written here gives the device client D a
matrix with cameras 1 to 4 and monitors 1 to 4, monitor group 1 with monitors
1 and 2, monitor group 2 with monitors 3 and 4, and alarm 5 "Door" (cameras 1
and 2) homed on group 1. The window (the generic host on Qt's offscreen
platform, driven by its Qt test program RealServerAlarms.*) connects as the
administrator and shows the alarm dialog: "Start" with alarm type 5 makes a row
with the instance and a red indicator and, once the server displays the alarm,
a presented mark on group 1; "Ack" on group 1 turns the indicator green; the
first "..." rebuilds the same grid from the server. Here operator A hears the
alarm started on group 1 and acknowledged, and the server holds it acknowledged;
asked for the first alarm with its first flag set (only running alarms), the
server answers none before the start and alarm 5 while it runs, and the first
monitor group with that flag is group 1 (enabled)."""

import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import DEVICE_PORT_RIGHT, SPECIAL_ACTIONS, USER_PORT_RIGHT, of, query  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, CMD_TAVISTATEANSWER, CMD_TAVISTATEQUERY, check, Client,  # noqa: E402
                            encode_message, log_in, md5hex, node, run_server, user_entry, v_bool, v_int, v_int64,
                            v_text, write_setup)
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402
from test_dispatcher import camera, monitor  # noqa: E402
from test_server_alarms import numbered, wait_present  # noqa: E402

PASSWORD = "bravopine"
DIGEST = md5hex(PASSWORD)
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK, SETUP_BACK = 7800, 7801, 7803
A, D, MATRIX = 1001, 10, 100
ALARM_STARTED, ALARM_ACKED = 350, 351
GET_ALARM, ALARM_INFO = 98, 92
GET_FIRST_MONITOR_GROUP, MONITOR_GROUP_INFO, GET_FIRST_ALARM = 91, 91, 96
KIND_STATE_QUERY = 7


def group(number, name, monitors):
    return node(str(number), [v_bool("Enabled", True), v_int("MGID", number), v_text("Name", name),
                              v_text("Description", ""), v_bool("CanBeDisabled", True),
                              numbered("Monitors", "VideoOutputID", monitors)])


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    alarm = node("5", [v_bool("Enabled", True), v_int("AlarmID", 5), v_text("Name", "Door"),
                       v_text("Description", ""), v_int("MonitorGroup", 1), v_int("Priority", 3),
                       numbered("Cameras", "VideoInputID", [1, 2])])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])]),
                                       node("MonitorGroups", [group(1, "Entrance", [1, 2]), group(2, "Yard", [3, 4])]),
                                       node("Alarms", [alarm])])


def first(client, type_id, handle):
    """The answer to a first-of-kind query with its first flag set and its second clear."""
    client.send_message(CMD_TAVISTATEQUERY, encode_message(KIND_STATE_QUERY, type_id, [("?", True), ("?", False)]),
                        handle)
    got = client.messages(10, lambda t: any(c == CMD_TAVISTATEANSWER and h == handle for c, h, _m in t))
    answers = [m for c, h, m in got if c == CMD_TAVISTATEANSWER and h == handle]
    return answers[0] if answers else None


def prepare(env):
    registry(env, "set", SERVER_KEY, "DefaultSysAdminPassword", "string", DIGEST)


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with two monitor groups and alarm 5 written")
    setup.close()
    watcher = log_in(USER_PORT, USER_BACK, "A", "pa")
    device = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    check(wait_present(watcher, 1), "monitor 1 is present once D is logged in")
    idle = first(watcher, GET_FIRST_ALARM, 601)
    check(idle is not None and idle.type_id != ALARM_INFO, "no running alarm is the first one before the start")
    group = first(watcher, GET_FIRST_MONITOR_GROUP, 602)
    check(group is not None and group.type_id == MONITOR_GROUP_INFO and group.params("i")[0] == 1,
          "the first enabled monitor group is group 1")
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    seen = []
    result = []
    window = threading.Thread(target=lambda: result.append(run_real_server_tests(
        "testclient_qt_tests", (USER_PORT, USER_BACK), "the alarm dialog against the server", passed=1,
        tests="RealServerAlarms.*")))
    window.start()
    # A and D take what the server sends them while the window's test runs.
    while window.is_alive():
        seen += watcher.messages(0.5)
        device.messages(0.05)
    window.join(300)
    check(result == [True], "the window's test ended and passed")
    starts = [m.params("qqisi") for m in of(seen, CMD_TAVIACTION, ALARM_STARTED)]
    check(len(starts) == 1 and starts[0][2] == 5 and starts[0][4] == 1,
          "A heard alarm 5 started on group 1 once (%r)" % starts)
    acks = [m.params("qqi") for m in of(seen, CMD_TAVIACTION, ALARM_ACKED)]
    check(len(acks) == 1 and acks[0][1] == starts[0][1] if starts else False,
          "A heard the same instance acknowledged once (%r)" % acks)
    info = query(watcher, GET_ALARM, 5)
    fields = info.params("issq??") if info is not None and info.type_id == ALARM_INFO else None
    check(fields is not None and fields[5] is True, "the server holds alarm 5 acknowledged (%r)" % (fields,))
    running = first(watcher, GET_FIRST_ALARM, 603)
    check(running is not None and running.type_id == ALARM_INFO and running.params("i")[0] == 5,
          "the running alarm 5 is the first one with the flag set")
    watcher.close()
    device.close()


def main():
    return run_isolated(lambda: run_server(scenario, prepare), __file__)


if __name__ == "__main__":
    sys.exit(main())
