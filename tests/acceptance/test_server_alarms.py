#!/usr/bin/env python3
"""Alarms on monitor groups end to end, without an action database: operator A
with the right to send special actions, device client D with a video matrix
(cameras 1-4 as local 11-14, monitors 1-4 as local 21-24), device client E with
a keyboard interface K that holds illuminator 3 as its local 7, monitor group 1
with monitors 1 and 2 that may be disabled, alarm 5 "Door" (priority 3, cameras
1 and 2, home group 1).

A starts the alarm: A hears it started and displayed, D is told to switch the
cameras onto the monitors with the alarm mark, the alarm's state answers, a
setup upload is refused while it is active and the group cannot be disabled.
A acknowledges and quits it: the monitors lose the alarm mark, the group can be
disabled, an upload is taken again. The alarms start while the database engine
is stopped, so their instances count -1, -2; uploads need it running. Illuminator commands reach K in its own
numbers, but never what K sent itself.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, CMD_TAVISTATEANSWER, CMD_TAVISTATEQUERY, check,  # noqa: E402
                            Client, encode_message, log_in, node, run_server, user_entry, v_bool, v_int, v_int64,
                            v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import (SERVER_KEY, mark_first_housekeeping_pass, registry,  # noqa: E402
                            wait_first_housekeeping_pass)
from test_dispatcher import camera, monitor, of, wanting  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK = 7800, 7801
A, D, MATRIX, E, K = 1001, 10, 100, 20, 200
USER_PORT_RIGHT, DEVICE_PORT_RIGHT, SPECIAL_ACTIONS = 0x1, 0x4, 0x40000
KIND_ACTION, KIND_ACTIVITY, KIND_STATE_QUERY = 1, 2, 7

CROSS_SWITCH_WITH_ALARM = 101
START_ALARM, ACK_ALARM_BY_TYPE, QUIT_ALARM_BY_INSTANCE = 310, 311, 315
MONITOR_GROUP_ENABLE, MONITOR_GROUP_DISABLE = 344, 345
ALARM_DISPLAYED, MONITOR_GROUP_STATUS_CHANGED = 343, 349
ALARM_STARTED, ALARM_ACKED, ALARM_QUITTED = 350, 351, 352
ILLUMINATOR_ON = 582
GET_ALARM, ALARM_INFO = 98, 92
GET_VIDEO_OUTPUT, VIDEO_OUTPUT_INFO = 55, 57
# The database folder of the server's run.
DATABASE = {}


def numbered(name, key, numbers):
    return node(name, [node(str(i), [v_int(key, n), v_bool("Enabled", True)]) for i, n in enumerate(numbers, 1)])


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("E", 3, E, "pe", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("K", 2, K, "pk", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    light = node("1", [v_int("GlobalID", 3), v_int("LocalID", 7), v_text("Name", "Light"), v_text("Description", ""),
                       v_bool("Enabled", True), v_bool("HasInputContact", False)])
    keyboard = node("K", [v_bool("Enabled", True), v_int64("InterfaceID", K), v_int("Type", 5),
                          node("Illuminators", [light])])
    client_d = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                          v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    client_e = node("E", [v_int("ClientType", 1), v_int64("UserID", E), v_bool("Changed", False),
                          v_bool("Enabled", True), v_bool("Virtual", False), keyboard])
    clients = node("Clients", [node("TaviIO", [client_d, client_e])])
    group = node("1", [v_bool("Enabled", True), v_int("MGID", 1), v_text("Name", "Entrance"),
                       v_text("Description", ""), v_bool("CanBeDisabled", True),
                       numbered("Monitors", "VideoOutputID", [1, 2])])
    alarm = node("5", [v_bool("Enabled", True), v_int("AlarmID", 5), v_text("Name", "Door"),
                       v_text("Description", ""), v_int("MonitorGroup", 1), v_int("Priority", 3),
                       numbered("Cameras", "VideoInputID", [1, 2])])
    return node("Halcyra Parameters", [users, clients, node("MonitorGroups", [group]), node("Alarms", [alarm])])


def action(type_id, params, sender=0):
    return encode_message(KIND_ACTION, type_id, params, sender=sender)


def query(client, type_id, number, handle):
    client.send_message(CMD_TAVISTATEQUERY, encode_message(KIND_STATE_QUERY, type_id, [("i", number)]), handle)
    got = client.messages(10, lambda t: any(c == CMD_TAVISTATEANSWER and h == handle for c, h, _m in t))
    answers = [m for c, h, m in got if c == CMD_TAVISTATEANSWER and h == handle]
    return answers[0] if answers else None


SETUP_CHANGED = 4112


def receive(client, command, type_id, count=1, seconds=10):
    return of(client.messages(seconds, wanting(command, type_id, count)), command, type_id)


def wait_present(client, number, seconds=20):
    """Polls the monitor's state until its device client counts as present."""
    deadline = time.monotonic() + seconds
    handle = 900
    while time.monotonic() < deadline:
        handle += 1
        answer = query(client, GET_VIDEO_OUTPUT, number, handle)
        if answer is not None and answer.type_id == VIDEO_OUTPUT_INFO and answer.params("iiqss?")[5]:
            return True
        time.sleep(0.05)
    return False


def stop_engine(server, times):
    """Stops the database engine from the console; true once it said so for the times-th time."""
    server.keys(b"Sy")
    return logged_times(server, b"Stopping the DBE: Ok!", times) == times


def attach_engine(server, times):
    """Attaches the engine to the server's database folder again from the console."""
    server.keys(b"A" + DATABASE["folder"].encode() + b"\n")
    return logged_times(server, b"Starting the DBE: Ok!", times) == times


def logged_times(server, needle, count, seconds=10):
    """How often the server logged the needle, once it reached count or the time is up."""
    deadline = time.monotonic() + seconds
    while server.text().count(needle) < count and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    return server.text().count(needle)


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with the monitor group and the alarm written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    e = log_in(DEVICE_PORT, DEVICE_BACK, "E", "pe")
    check(wait_present(a, 1), "monitor 1 is present once D is logged in")
    # The alarms start without a database: the engine is stopped from the console.
    check(wait_first_housekeeping_pass(server), "the housekeeping pass that starts a stopped engine is over")
    check(stop_engine(server, 1), "the database engine is stopped")

    a.send_message(CMD_TAVIACTION, action(START_ALARM, [("q", 0), ("i", 5), ("s", ""), ("s", "front")]))
    got = a.messages(10, lambda t: of(t, CMD_TAVIACTION, ALARM_STARTED) and of(t, CMD_TAVIACTION, ALARM_DISPLAYED))
    started = of(got, CMD_TAVIACTION, ALARM_STARTED)
    check(len(started) == 1 and started[0].params("qqisis") == [A, -1, 5, "Door", 1, "front"],
          "A receives AlarmStarted(A, -1, 5, \"Door\", 1, \"front\")")
    displayed = of(got, CMD_TAVIACTION, ALARM_DISPLAYED)
    check(len(displayed) == 1 and displayed[0].params("iqis??") == [1, -1, 5, "Door", True, True],
          "and AlarmDisplayed(1, -1, 5, \"Door\", true, true)")
    switches = sorted(m.params("ii") for m in receive(d, CMD_TAVIACTIVITY, CROSS_SWITCH_WITH_ALARM, 2))
    check(switches == [[11, 21], [12, 22]], "D is told @CrossSwitchWithAlarm (11, 21) and (12, 22) (%r)" % switches)

    info = query(a, GET_ALARM, 5, 501)
    fields = info.params("issq??ii?") if info is not None and info.type_id == ALARM_INFO else None
    check(fields is not None and fields[3:] == [-1, True, False, 1, 1, True],
          "alarm 5 answers: instance -1, active, not acknowledged, one group, MGID 1, presented (%r)" % (fields,))
    # Uploads need the database; with it running again the active alarm refuses one.
    check(attach_engine(server, 2), "the database engine runs again")
    check(write_setup(setup.conn, setup_stream()) != 0 and server.wait_for(b"ACTIVE ALARMS", 10),
          "a setup upload is refused with ACTIVE ALARMS")

    a.send_message(CMD_TAVIACTION, action(MONITOR_GROUP_DISABLE, [("i", 1)]))
    check(not of(a.messages(1.0), CMD_TAVIACTION, MONITOR_GROUP_STATUS_CHANGED),
          "MonitorGroupDisable(1) with the alarm queued changes nothing")

    a.send_message(CMD_TAVIACTION, action(ACK_ALARM_BY_TYPE, [("q", 0), ("i", 5), ("s", ""), ("s", "")]))
    acked = receive(a, CMD_TAVIACTION, ALARM_ACKED)
    check(len(acked) == 1 and acked[0].params("qqisis") == [A, -1, 5, "Door", 1, ""], "AckAlarmByType gives AlarmAcked")
    a.send_message(CMD_TAVIACTION, action(QUIT_ALARM_BY_INSTANCE, [("q", 0), ("q", -1), ("s", "")]))
    quitted = receive(a, CMD_TAVIACTION, ALARM_QUITTED)
    check(len(quitted) == 1 and quitted[0].params("qqisis")[:3] == [A, -1, 5],
          "QuitAlarmByInstance(-1) gives AlarmQuitted")
    # The alarm thread clears the monitors after it has posted AlarmQuitted, so the mark may still show at once.
    deadline = time.monotonic() + 10
    while True:
        shown = query(a, GET_VIDEO_OUTPUT, 1, 502)
        cleared = shown is not None and shown.type_id == VIDEO_OUTPUT_INFO and shown.params("iiqss???ii?")[10] is False
        if cleared or time.monotonic() > deadline:
            break
        time.sleep(0.02)
    check(cleared, "monitor 1 no longer carries the alarm mark")

    a.send_message(CMD_TAVIACTION, action(MONITOR_GROUP_DISABLE, [("i", 1)]))
    status = receive(a, CMD_TAVIACTION, MONITOR_GROUP_STATUS_CHANGED)
    check(len(status) == 1 and status[0].params("i?") == [1, False],
          "with an empty queue MonitorGroupDisable(1) gives MonitorGroupStatusChanged(1, false)")
    a.send_message(CMD_TAVIACTION, action(MONITOR_GROUP_ENABLE, [("i", 1)]))
    status = receive(a, CMD_TAVIACTION, MONITOR_GROUP_STATUS_CHANGED)
    check(len(status) == 1 and status[0].params("i?") == [1, True], "MonitorGroupEnable(1) enables it again")

    check(stop_engine(server, 2), "the database engine is stopped again")
    a.send_message(CMD_TAVIACTION, action(START_ALARM, [("q", 0), ("i", 5), ("s", ""), ("s", "")]))
    started = receive(a, CMD_TAVIACTION, ALARM_STARTED)
    check(len(started) == 1 and started[0].params("qq")[1] == -2, "without a database the next start is -2")
    check(logged_times(server, b"Cannot log alarm in the database, reason: ", 2) == 2,
          "each start logs once that it could not be logged")
    a.send_message(CMD_TAVIACTION, action(QUIT_ALARM_BY_INSTANCE, [("q", 0), ("q", -2), ("s", "")]))
    receive(a, CMD_TAVIACTION, ALARM_QUITTED)
    check(attach_engine(server, 3), "and runs again")
    check(write_setup(setup.conn, setup_stream()) == 0, "with no active alarm a setup upload is taken again")
    # The new setup's alarms start afresh: wait until it is in force before the
    # next alarm starts.
    changed = a.messages(10, lambda got: any(cmd == SETUP_CHANGED for cmd, _h, _m in got))
    check(any(cmd == SETUP_CHANGED for cmd, _h, _m in changed), "A is told of the new setup")
    a.close()
    a = log_in(USER_PORT, USER_BACK, "A", "pa")

    # With the database running, it gives the instance.
    a.send_message(CMD_TAVIACTION, action(START_ALARM, [("q", 0), ("i", 5), ("s", ""), ("s", "")]))
    started = receive(a, CMD_TAVIACTION, ALARM_STARTED)
    instance = started[0].params("qq")[1] if len(started) == 1 else 0
    check(instance > 0, "with the database the instance comes from it (%d)" % instance)
    a.send_message(CMD_TAVIACTION, action(QUIT_ALARM_BY_INSTANCE, [("q", 0), ("q", instance), ("s", "")]))
    check(len(receive(a, CMD_TAVIACTION, ALARM_QUITTED)) == 1, "and quits by it")

    a.send_message(CMD_TAVIACTION, action(ILLUMINATOR_ON, [("i", 3)]))
    lights = receive(e, CMD_TAVIACTIVITY, ILLUMINATOR_ON)
    check(len(lights) == 1 and lights[0].params("i") == [7], "IlluminatorOn(3) from A reaches K as @IlluminatorOn(7)")
    e.send_message(CMD_TAVIACTION, action(ILLUMINATOR_ON, [("i", 3)], sender=K))
    got = a.messages(10, lambda t: any(m.sender == K for m in of(t, CMD_TAVIACTION, ILLUMINATOR_ON)))
    carried = [m for m in of(got, CMD_TAVIACTION, ILLUMINATOR_ON) if m.sender == K]
    check(len(carried) == 1 and carried[0].params("i") == [3], "K's own IlluminatorOn(3) is carried out")
    check(not of(e.messages(1.0), CMD_TAVIACTIVITY, ILLUMINATOR_ON), "and nothing goes back to K")

    for client in (a, d, e, setup):
        client.close()


def remember_database(env):
    mark_first_housekeeping_pass(env)
    DATABASE["folder"] = registry(env, "get", SERVER_KEY, "DatabaseFile").strip()


def body():
    return run_server(scenario, remember_database)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
