#!/usr/bin/env python3
"""The dispatcher of the real server end to end: operators A and B (with the
right to send direct messages) and C (without), a device client D whose video
matrix interface holds cameras 1-4 and monitors 1-4 under local numbers of its
own (cameras 11-14, monitors 21-24). Actions reach the other operators, direct
messages only their recipient and only from a sender with the right, state
queries are answered with their handle, and a switch drives the device in its
own numbers and shows in the monitor's state; the device's own reports in its
numbers come back as actions in global numbers.
"""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, CMD_TAVISTATEANSWER, CMD_TAVISTATEQUERY, check,  # noqa: E402
                            Client, encode_message, log_in, node, run_server, user_entry, v_bool, v_int, v_int64,
                            v_text, write_setup)
from netns import run_isolated  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK = 7800, 7801
A, B, C, D, MATRIX = 1001, 1002, 1003, 10, 100
DIRECT_ACTIONS, USER_PORT_RIGHT, DEVICE_PORT_RIGHT = 0x20000, 0x1, 0x4
CUSTOM_ACTION, CROSS_SWITCH = 401, 100
GET_VIDEO_OUTPUT, NOTHING, VIDEO_OUTPUT_INFO = 55, 0, 57
KIND_ACTION, KIND_ACTIVITY, KIND_STATE_QUERY, KIND_STATE_ANSWER = 1, 2, 7, 8

def camera(n):
    return node(str(n), [v_int("GlobalID", n), v_int("LocalID", 10 + n), v_text("Name", "Cam %d" % n),
                         v_text("Description", ""), v_bool("Enabled", True), v_int("DefaultTour", 0),
                         v_bool("PictureDetection", False), v_int("SignalType", 0), v_bool("SyncDetection", False),
                         v_int("ThresholdValue", 0)])


def monitor(n):
    return node(str(n), [v_int("GlobalID", n), v_int("LocalID", 20 + n), v_text("Name", "Mon %d" % n),
                         v_text("Description", ""), v_bool("Enabled", True)])


def setup_stream(extra_users=(), extra_nodes=()):
    """The setup; extra_users go first in "Users", extra_nodes after "Clients"."""
    users = node("Users", [
        *extra_users,
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("C", 1, C, "pc", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    clients = node("Clients", [node("TaviIO", [client])])
    return node("Halcyra Parameters", [users, clients, *extra_nodes])


def of(telegrams, command, type_id):
    """The messages of one command and type (the server also tells of logins and the like)."""
    return [message for cmd, _handle, message in telegrams
            if cmd == command and message is not None and message.type_id == type_id]


def wanting(command, type_id, count=1):
    return lambda got: len(of(got, command, type_id)) >= count


def custom(value, text, recipient=0):
    return encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", value), ("s", text)], recipient=recipient)


def query_monitor(client, number, handle):
    client.send_message(CMD_TAVISTATEQUERY, encode_message(KIND_STATE_QUERY, GET_VIDEO_OUTPUT, [("i", number)]),
                        handle)
    answers = [t for t in client.messages(10, lambda got: any(c == CMD_TAVISTATEANSWER for c, _h, _m in got))
               if t[0] == CMD_TAVISTATEANSWER]
    return answers[0] if answers else None


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with the operators and the device client written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    c = log_in(USER_PORT, USER_BACK, "C", "pc")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    check(True, "A, B, C log in on the user port, D on the device port")

    a.send_message(CMD_TAVIACTION, custom(7, "hello"))
    actions = of(b.messages(10, wanting(CMD_TAVIACTION, CUSTOM_ACTION)), CMD_TAVIACTION, CUSTOM_ACTION)
    check(len(actions) == 1 and actions[0].type_id == CUSTOM_ACTION and actions[0].sender == A
          and actions[0].params("is") == [7, "hello"],
          "A's CustomAction reaches B as 4097 with A's user id as sender")
    check(len(actions) == 1 and actions[0].recipient == B, "addressed to B")
    at_c = of(c.messages(5, wanting(CMD_TAVIACTION, CUSTOM_ACTION)), CMD_TAVIACTION, CUSTOM_ACTION)
    check(len(at_c) == 1 and at_c[0].recipient == C, "and to C, addressed to C")
    a.messages(0.3)

    a.send_message(CMD_TAVIACTION, custom(8, "to B", recipient=B))
    direct = of(b.messages(10, wanting(CMD_TAVIACTION, CUSTOM_ACTION)), CMD_TAVIACTION, CUSTOM_ACTION)
    check(len(direct) == 1 and direct[0].sender == A and direct[0].params("is") == [8, "to B"],
          "a message from A with B as recipient reaches B")
    check(not of(c.messages(0.5), CMD_TAVIACTION, CUSTOM_ACTION) and not of(a.messages(0.3), CMD_TAVIACTION,
                                                                              CUSTOM_ACTION), "and nobody else")

    c.send_message(CMD_TAVIACTION, custom(9, "from C", recipient=B))
    check(server.wait_for(b"User 1003 not allowed to send direct messages", 10), "C's direct message is logged")
    check(not of(b.messages(0.5), CMD_TAVIACTION, CUSTOM_ACTION), "and does not reach B")

    handle = 0x1122334455
    answer = query_monitor(a, 99, handle)
    check(answer is not None and answer[1] == handle and answer[2].kind == KIND_STATE_ANSWER
          and answer[2].type_id == NOTHING, "a query for a monitor that does not exist: !Nothing with its handle")

    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CROSS_SWITCH, [("i", 3), ("i", 2), ("i", 0)]))
    at_b = of(b.messages(10, wanting(CMD_TAVIACTION, CROSS_SWITCH)), CMD_TAVIACTION, CROSS_SWITCH)
    check(len(at_b) == 1 and at_b[0].type_id == CROSS_SWITCH and at_b[0].params("iii") == [3, 2, 0]
          and at_b[0].sender == A, "CrossSwitch(3,2,0) from A reaches B as an action")
    activities = of(d.messages(10, wanting(CMD_TAVIACTIVITY, CROSS_SWITCH)), CMD_TAVIACTIVITY, CROSS_SWITCH)
    check(len(activities) == 1 and activities[0].kind == KIND_ACTIVITY and activities[0].type_id == CROSS_SWITCH
          and activities[0].params("iii") == [13, 22, 0],
          "and D as @CrossSwitch in its own numbers (camera 13, monitor 22)")
    a.messages(0.3)

    answer = query_monitor(a, 2, 77)
    ok = answer is not None and answer[1] == 77 and answer[2].type_id == VIDEO_OUTPUT_INFO
    if ok:
        fields = answer[2].params("iiqss???ii?")
        ok = fields[0] == 2 and fields[1] == 22 and fields[2] == MATRIX and fields[3] == "Mon 2" and fields[8] == 3
        print("     monitor 2: %r" % (fields,))
    check(ok, "the state of monitor 2 shows camera 3")

    # The device reports a switch in its own numbers, as its interface.
    d.send_message(CMD_TAVIACTIVITY, encode_message(KIND_ACTIVITY, CROSS_SWITCH, [("i", 14), ("i", 21), ("i", 0)],
                                                    sender=MATRIX))
    at_b = of(b.messages(10, wanting(CMD_TAVIACTION, CROSS_SWITCH)), CMD_TAVIACTION, CROSS_SWITCH)
    check(len(at_b) == 1 and at_b[0].params("iii") == [4, 1, 0] and at_b[0].sender == MATRIX,
          "D's @CrossSwitch(14,21,0) reaches B as CrossSwitch(4,1,0) from the interface")
    answer = query_monitor(a, 1, 78)
    check(answer is not None and answer[2].type_id == VIDEO_OUTPUT_INFO
          and answer[2].params("iiqss???ii?")[8] == 4, "and monitor 1 shows camera 4")

    for client in (a, b, c, d, setup):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
