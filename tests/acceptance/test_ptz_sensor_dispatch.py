#!/usr/bin/env python3
"""Camera control and video sensors of the real server end to end. Device
client D has a matrix (cameras 1-4 as local 11-14), a keyboard interface whose
link drives camera 1's head as local 5, and a QL-40 sensor interface with
"Multi" sensor links 31-34 on cameras 1-4. Operators A and B; exclusive PTZ
control is on with an interval of 5 s.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import (DEFAULT_DIGEST, DEVICE_BACK, DEVICE_PORT, DEVICE_PORT_RIGHT, KIND_ACTION,  # noqa: E402
                              KIND_ACTIVITY, SETUP_BACK, SETUP_PORT, SPECIAL_ACTIONS, USER_BACK, USER_PORT,
                              USER_PORT_RIGHT, camera, link, of, port, query)
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, check, Client, encode_message, log_in, node,  # noqa: E402
                            run_server, user_entry, v_bool, v_int, v_int64, write_setup)
from netns import run_isolated  # noqa: E402

A, B, D, MATRIX, KEYPAD, SENSORS = 1001, 1002, 10, 100, 110, 120
ZOOM_IN, PAN_RIGHT, PAN_LEFT, CAMERA_TOUR_START = 500, 510, 511, 307
VS_SET_ARMED, VS_SET_ALL_ARMED, VS_ARMED = 601, 602, 621
GET_PTZ_HEAD, PTZ_HEAD_INFO = 21, 22


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("Keypad", 2, KEYPAD, "pk", 0),
        user_entry("Sensors", 2, SENSORS, "ps", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)])])
    keypad = node("Keypad", [v_bool("Enabled", True), v_int64("InterfaceID", KEYPAD), v_int("Type", 5), port(2),
                             v_int("Protocol", 0), v_bool("MDaskMode", False),
                             node("VideoInputs", [link(1, 5, 1, PTZ=True)])])
    sensors = node("Sensors", [v_bool("Enabled", True), v_int64("InterfaceID", SENSORS), v_int("Type", 10), port(3),
                               v_int("SensorMode", 1),
                               node("Sensors", [link(n, 30 + n, n, Multi=True) for n in range(1, 5)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix, keypad, sensors])
    internals = node("Internals", [v_bool("EnablePTZExclusive", True), v_int("PTZExclusiveInterval", 5)])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])]),
                                       node("Globals", [internals])])


def action(type_id, params):
    return encode_message(KIND_ACTION, type_id, params)


def activity(type_id, params, sender):
    return encode_message(KIND_ACTIVITY, type_id, params, sender=sender)


def arrives(client, command, type_id, seconds=10):
    return of(client.messages(seconds, lambda t: of(t, command, type_id)), command, type_id)


def until_carried_out(sender, message, device, type_id, seconds=12):
    """Sends the action again while it is refused; the activity that reached the device, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        sender.send_message(CMD_TAVIACTION, message)
        got = arrives(device, CMD_TAVIACTIVITY, type_id, 0.4)
        if got:
            return got[0]
    return None


def ptz_scenario(server, a, b, d):
    # The head's own interface reports a zoom: carried out, nothing goes back.
    # Its exclusive control of the head starts after this send.
    interface_zoom = time.monotonic()
    d.send_message(CMD_TAVIACTIVITY, activity(ZOOM_IN, [("i", 5), ("i", 2)], KEYPAD))
    got = arrives(a, CMD_TAVIACTION, ZOOM_IN)
    check(len(got) == 1 and got[0].params("ii") == [1, 2] and got[0].sender == KEYPAD,
          "@ZoomIn(5, 2) of the head's interface is carried out as ZoomIn(1, 2)")
    check(not of(d.messages(0.5), CMD_TAVIACTIVITY, ZOOM_IN), "and nothing is sent back to it")

    # A tour is recorded as running on camera 1 (no such tour: no scheduler involved).
    a.send_message(CMD_TAVIACTION, action(CAMERA_TOUR_START, [("i", 1), ("i", 9), ("s", "")]))
    zoom = until_carried_out(a, action(ZOOM_IN, [("i", 1), ("i", 2)]), d, ZOOM_IN)
    check(zoom is not None and zoom.params("ii") == [5, 2] and time.monotonic() - interface_zoom > 4.5,
          "the interface's exclusive control ends after 5 s; then A's ZoomIn(1, 2) reaches D as @ZoomIn(5, 2)")
    check(b"Stopping the camera tour" not in server.text(), "a zoom leaves the tour running")
    answer = query(a, GET_PTZ_HEAD, 1, 21)
    check(answer is not None and answer.type_id == PTZ_HEAD_INFO and answer.params("qi?ii")[4] == 9,
          "the PTZ state shows tour 9 running")

    d.messages(0.2)
    # A's control of the head lasts 5 s from this send: B's pan right after it
    # is refused whatever the machine's load delays later.
    taken = time.monotonic()
    a.send_message(CMD_TAVIACTION, action(PAN_RIGHT, [("i", 1), ("i", 3)]))
    got = arrives(d, CMD_TAVIACTIVITY, PAN_RIGHT)
    check(len(got) == 1 and got[0].params("ii") == [5, 3], "PanRight(1, 3) from A reaches D as @PanRight(5, 3)")
    b.send_message(CMD_TAVIACTION, action(PAN_LEFT, [("i", 1), ("i", 3)]))
    check(server.wait_for(b"Stopping the camera tour on 1 due to manual pan", 10),
          "'Stopping the camera tour on 1 due to manual pan' is logged")
    answer = query(a, GET_PTZ_HEAD, 1, 22)
    fields = answer.params("qi?iiiii??") if answer is not None and answer.type_id == PTZ_HEAD_INFO else None
    check(fields is not None and fields[0] == KEYPAD and fields[1] == 5 and fields[3] == -1 and fields[4] == 0
          and fields[6] == 1, "the PTZ state query answers pan 1, preset -1, no tour (%r)" % (fields,))

    check(server.wait_for(b"Unable to execute action: PanLeft(1,3)", 10),
          "PanLeft from B within 5 s logs 'Unable to execute action: ...'")
    check(not of(d.messages(0.3), CMD_TAVIACTIVITY, PAN_LEFT), "and D gets nothing")
    left = until_carried_out(b, action(PAN_LEFT, [("i", 1), ("i", 3)]), d, PAN_LEFT)
    check(left is not None and left.params("ii") == [5, 3] and time.monotonic() - taken > 3.5,
          "once A's 5 s are over PanLeft from B reaches D")


def armed_actions(client, count):
    """The VSArmed actions the client receives: waits for count of them, then
    0.3 s for any more."""
    got = of(client.messages(10, lambda t: len(of(t, CMD_TAVIACTION, VS_ARMED)) >= count), CMD_TAVIACTION, VS_ARMED)
    return got + of(client.messages(0.3), CMD_TAVIACTION, VS_ARMED)


def sensor_scenario(server, a, d):
    a.messages(0.3)
    d.send_message(CMD_TAVIACTIVITY, activity(VS_ARMED, [("i", 3), ("i", 2), ("?", True)], SENSORS))
    got = armed_actions(a, 4)
    cameras = [m.params("i?") for m in got]
    check(cameras == [[2, True], [1, True], [3, True], [4, True]],
          "@VSArmed(3, 2, true) of the sensor gives A VSArmed for cameras 2, 1, 3, 4 and no more (%r)" % (cameras,))

    a.send_message(CMD_TAVIACTION, action(VS_ARMED, [("i", 1), ("?", True)]))
    got = armed_actions(a, 1)
    check(len(got) == 1, "VSArmed(1, true) from A gives one VSArmed (%d)" % len(got))

    d.messages(0.2)
    a.send_message(CMD_TAVIACTION, action(VS_SET_ARMED, [("i", 2), ("?", False)]))
    got = arrives(d, CMD_TAVIACTIVITY, VS_SET_ARMED)
    check(len(got) == 1 and got[0].params("i?") == [3, False],
          "VSSetArmed(2, false) from A reaches the sensor interface as @VSSetArmed(3, false)")

    a.send_message(CMD_TAVIACTION, action(VS_SET_ALL_ARMED, [("q", 0), ("s", "D"), ("?", False)]))
    check(server.wait_for(b"Unable to execute action: VSSetAllArmed", 10),
          "VSSetAllArmed naming the client D is not executed")
    check(not of(d.messages(0.3), CMD_TAVIACTIVITY, VS_SET_ALL_ARMED), "and sends nothing")
    a.send_message(CMD_TAVIACTION, action(VS_SET_ALL_ARMED, [("q", SENSORS), ("s", ""), ("?", True)]))
    got = arrives(d, CMD_TAVIACTIVITY, VS_SET_ALL_ARMED)
    check(len(got) == 1 and got[0].params("?") == [True], "naming the QL-40 interface by id sends @VSSetAllArmed(true)")


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with D's matrix, keypad and sensors written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    ptz_scenario(server, a, b, d)
    sensor_scenario(server, a, d)
    for client in (a, b, d, setup):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
