#!/usr/bin/env python3
"""Resource redirection and virtual PTZ channels of the real server, end to end.
Device client D has a matrix (cameras 1-8 as local 11-18, monitors 1-2 as local
21-22) and a keypad interface that drives camera 4's head as local 5. Virtual
PTZ channel 7 of the recording product is monitor 2. Operators A (special
actions) and B. Written from the layouts:

  RedirectResource   type 9: int32 kind, int32 old number, int32 new number
  CrossSwitch        type 100: int32 video input, int32 video output, int32 mode
  wrapped action     type 4096 + code: string server name, then the recording
                     library's binary form: int32 2 (version), int32 code, a
                     presence byte 0 (no description), then per parameter a
                     presence byte 1 and the value: the video input a media
                     channel (int64 id, int32 number, int32 0: no name), a
                     number an int32
  PanLeft            type 511: int32 video input, int32 speed
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import (DEFAULT_DIGEST, DEVICE_BACK, DEVICE_PORT, DEVICE_PORT_RIGHT, KIND_ACTION,  # noqa: E402
                              SETUP_BACK, SETUP_PORT, SPECIAL_ACTIONS, USER_BACK, USER_PORT, USER_PORT_RIGHT,
                              base, camera, link, of, port)
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, check, Client, encode_message, log_in, node,  # noqa: E402
                            run_server, user_entry, v_bool, v_int, v_int64, write_setup)
from netns import run_isolated  # noqa: E402

A, B, D, MATRIX, KEYPAD = 1001, 1002, 10, 100, 110
REDIRECT_RESOURCE, CROSS_SWITCH, CLEAR_VIDEO_OUTPUT, PAN_LEFT = 9, 100, 102, 511
MRV_BASE, MRV_PAN_LEFT = 4096, 102


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("Keypad", 2, KEYPAD, "pk", 0),
    ])
    monitors = [node(str(n), base(n, 20 + n, "Mon %d" % n)) for n in (1, 2)]
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 9)]),
                             node("VideoOutputs", monitors)])
    keypad = node("Keypad", [v_bool("Enabled", True), v_int64("InterfaceID", KEYPAD), v_int("Type", 5), port(2),
                             v_int("Protocol", 0), v_bool("MDaskMode", False),
                             node("VideoInputs", [link(1, 5, 4, PTZ=True)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix, keypad])
    channels = node("TaviMrvPTZChannels", [node("001", [v_int("MirraneInput", 7), v_int("HalcyraOutput", 2)])])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])]), channels])


def action(type_id, *values):
    return encode_message(KIND_ACTION, type_id, [("i", v) for v in values])


def wrapped_pan_left(channel, speed):
    raw = struct.pack("<iib", 2, MRV_PAN_LEFT, 0) + b"\1" + struct.pack("<qii", 0, channel, 0) + b"\1" + \
        struct.pack("<i", speed)
    return encode_message(KIND_ACTION, MRV_BASE + MRV_PAN_LEFT, [("s", "")]) + raw


def arrives(client, command, type_id, seconds=10):
    return of(client.messages(seconds, lambda t: of(t, command, type_id)), command, type_id)


def switch_scenario(server, a, b, d, camera_number, shown, local):
    """A's CrossSwitch(camera, 2, 0): B sees the camera `shown`, D the local camera."""
    a.send_message(CMD_TAVIACTION, action(CROSS_SWITCH, camera_number, 2, 0))
    seen = arrives(b, CMD_TAVIACTION, CROSS_SWITCH)
    check(len(seen) == 1 and seen[0].params("iii") == [shown, 2, 0],
          "A's CrossSwitch(%d, 2, 0) reaches B as CrossSwitch(%d, 2, 0)" % (camera_number, shown))
    at_d = arrives(d, CMD_TAVIACTIVITY, CROSS_SWITCH)
    check(len(at_d) == 1 and at_d[0].params("iii") == [local, 22, 0],
          "and D as @CrossSwitch(%d, 22, 0)" % local)


def printed(server, needle, count):
    """Presses D; true once the console holds the text count times."""
    server.keys(b"D")
    return server.wait_for(needle, 10) and server.text().count(needle) >= count


def redirect(a, kind, old, new):
    a.send_message(CMD_TAVIACTION, action(REDIRECT_RESOURCE, kind, old, new))


def redirect_scenario(server, a, b, d):
    redirect(a, 2, 1, 3)
    arrives(b, CMD_TAVIACTION, REDIRECT_RESOURCE)
    switch_scenario(server, a, b, d, 1, 3, 13)
    server.keys(b"D")
    check(server.wait_for(b"redirected resources:\n  video inputs: (1 entries)\n        1 ->     3\n"
                          b"  video outputs: (0 entries)\n", 10), "the console's D prints the video input entry")

    redirect(a, 2, 1, 1)
    switch_scenario(server, a, b, d, 1, 1, 11)
    redirect(a, 2, 1, 3)
    redirect(a, 2, 4, 5)
    redirect(a, 2, 0, 0)
    switch_scenario(server, a, b, d, 1, 1, 11)
    redirect(a, 2, 0, 7)
    redirect(a, 5, 1, 7)
    switch_scenario(server, a, b, d, 1, 1, 11)
    check(printed(server, b"  video inputs: (0 entries)\n", 1), "(2, 0, 0) emptied the table; (2, 0, 7) and kind 5 "
          "changed nothing")


def virtual_ptz_scenario(server, a, b, d):
    switch_scenario(server, a, b, d, 4, 4, 14)
    a.send_message(CMD_TAVIACTION, wrapped_pan_left(7, 3))
    pan = arrives(b, CMD_TAVIACTION, PAN_LEFT)
    check(len(pan) == 1 and pan[0].params("ii") == [4, 3] and pan[0].sender == A,
          "a wrapped PanLeft(speed 3) on channel 7 from A is followed by PanLeft(4, 3) from A")
    at_d = arrives(d, CMD_TAVIACTIVITY, PAN_LEFT)
    check(len(at_d) == 1 and at_d[0].params("ii") == [5, 3], "which reaches camera 4's head as @PanLeft(5, 3)")

    a.send_message(CMD_TAVIACTION, wrapped_pan_left(8, 3))
    check(not of(b.messages(1), CMD_TAVIACTION, PAN_LEFT), "on video input 8 nothing follows")

    a.send_message(CMD_TAVIACTION, action(CLEAR_VIDEO_OUTPUT, 2))
    arrives(b, CMD_TAVIACTION, CLEAR_VIDEO_OUTPUT)
    a.send_message(CMD_TAVIACTION, wrapped_pan_left(7, 3))
    check(not of(b.messages(1), CMD_TAVIACTION, PAN_LEFT), "with monitor 2 cleared nothing follows")


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with D's matrix and the PTZ channel written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    redirect_scenario(server, a, b, d)
    virtual_ptz_scenario(server, a, b, d)
    for client in (a, b, d, setup):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
