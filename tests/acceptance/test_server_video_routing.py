#!/usr/bin/env python3
"""Video routing over a tie line between two matrices, end to end. Device
client D1's matrix holds cameras 1, 2 (local 11, 12) and monitors 1, 2 (local
21, 22); D2's matrix holds cameras 3, 4 (local 13, 14) and monitor 3 (local
23). Monitor group "RG" (id 1) holds monitors 1 and 2; path "P1" (group 1) has
one link: monitor 3 of D2 is cabled to camera 2 of D1. A is an operator.

The second run puts the routing library's stand-in beside the server's
libraries: it refuses the switch of camera 4 onto monitor 1 and logs what the
server asks and tells it.
"""

import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import (DEVICE_BACK, DEVICE_PORT, DEVICE_PORT_RIGHT, DEFAULT_DIGEST, KIND_ACTION,  # noqa: E402
                              SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, base, camera, of)
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, check, Client, encode_message, failures, log_in,  # noqa: E402
                            node, run_server, user_entry, v_bool, v_int, v_int64, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402

A, D1, D2, M1, M2 = 1001, 10, 20, 100, 200
CROSS_SWITCH, USER_LOGOUT = 100, 82
BUILD = os.path.dirname(os.path.abspath(BIN))


def monitor(n):
    return node(str(n), base(n, 20 + n, "Mon %d" % n))


def group(key, group_id, name, outputs):
    return node(key, [v_int("ID", group_id), v_text("Name", name), v_text("Description", ""),
                      node("VideoOutputs", [node(str(n), []) for n in outputs])])


def path(key, path_id, name, group_id, links):
    return node(key, [v_int("ID", path_id), v_text("Name", name), v_text("Description", ""), v_int("IDMG", group_id),
                      node("VideoLinks", [node(str(i + 1), [v_int("Order", o), v_int("IDVO", vo), v_int("IDVI", vi)])
                                          for i, (o, vo, vi) in enumerate(links)])])


def client(name, user_id, matrix_name, matrix_id, cameras, monitors):
    matrix = node(matrix_name, [v_bool("Enabled", True), v_int64("InterfaceID", matrix_id), v_int("Type", 9),
                                v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                                node("VideoInputs", [camera(n) for n in cameras]),
                                node("VideoOutputs", [monitor(n) for n in monitors])])
    return node(name, [v_int("ClientType", 1), v_int64("UserID", user_id), v_bool("Changed", False),
                       v_bool("Enabled", True), v_bool("Virtual", False), matrix])


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("D1", 3, D1, "p1", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("D2", 3, D2, "p2", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("M1", 2, M1, "pm", 0),
        user_entry("M2", 2, M2, "pn", 0),
    ])
    clients = node("Clients", [node("TaviIO", [client("D1", D1, "M1", M1, (1, 2), (1, 2)),
                                               client("D2", D2, "M2", M2, (3, 4), (3,))])])
    routing = node("VideoRouting", [node("MonitorGroups", [group("1", 1, "RG", (1, 2))]),
                                    node("VideoPathes", [path("1", 5, "P1", 1, [(1, 3, 2)])])])
    return node("Halcyra Parameters", [users, clients, routing])


def cross_switch(sender, camera_number, monitor_number):
    sender.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CROSS_SWITCH,
                                                       [("i", camera_number), ("i", monitor_number), ("i", 0)]))


def switches(device, count, seconds=10):
    """The @CrossSwitch parameters the device got (waits for count of them)."""
    got = device.messages(seconds, lambda t: len(of(t, CMD_TAVIACTIVITY, CROSS_SWITCH)) >= count)
    return [tuple(m.params("iii")) for m in of(got, CMD_TAVIACTIVITY, CROSS_SWITCH)]


def start(server):
    check(server.wait_for(b"Starting the DBE: Ok!", 60), "the database runs")
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with two matrices, a remote group and a path written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    d1 = log_in(DEVICE_PORT, DEVICE_BACK, "D1", "p1")
    d2 = log_in(DEVICE_PORT, DEVICE_BACK, "D2", "p2")
    return setup, a, d1, d2


def unable(server, text, before):
    """Whether the server reported the action as not carried out after the given output length."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if text in server.text()[before:]:
            return True
        time.sleep(0.05)
    return False


def routed(server):
    setup, a, d1, d2 = start(server)

    # A device's session counts only once its back channel is in place: until
    # then the switch is refused and nothing is sent to anyone.
    deadline = time.monotonic() + 20
    got = []
    while not got and time.monotonic() < deadline:
        cross_switch(a, 4, 1)
        got = switches(d2, 1, 0.5)
    check(got == [(14, 23, 0)], "CrossSwitch(4, 1, 0): D2 switches camera 14 onto tie line 23")
    check(switches(d1, 2) == [(12, 21, 0), (12, 22, 0)],
          "then D1 switches the tie line's camera 12 onto monitors 21 and 22 of the group")

    cross_switch(a, 1, 1)
    check(switches(d1, 2) == [(11, 21, 0), (11, 22, 0)], "CrossSwitch(1, 1, 0): D1 switches 11 onto 21 and 22")
    check(switches(d2, 1, 0.5) == [], "D2 is sent nothing")

    before = len(server.text())
    server.keys(b"R")
    check(server.wait_for(b"Video pathes:", 10), "the console's R prints the routing table")
    table = server.text()[before:]
    for line in (b"VIDEO ROUTING\n", b"Algorithm: standard\n", b"Remote groups:\n", b"     RG:   1   2\n",
                 b"Video pathes:\n", b"     P1: (   RG) ( 2 <-  3)"):
        check(line in table, "the table holds %r" % line)

    # D2 leaves: no route reaches camera 4 any more.
    a.messages(0.2)
    d2.close()
    left = a.messages(10, lambda t: any(m.params("isss")[1] == "D2" for m in of(t, CMD_TAVIACTION, USER_LOGOUT)))
    check(of(left, CMD_TAVIACTION, USER_LOGOUT), "A is told that D2 logged out")
    deadline = time.monotonic() + 10
    refused = False
    while not refused and time.monotonic() < deadline:
        d1.messages(0.1)
        before = len(server.text())
        cross_switch(a, 4, 1)
        refused = unable(server, b"Unable to execute action: CrossSwitch(", before)
    check(refused, "with D2 logged out CrossSwitch(4, 1, 0) is not carried out")
    check(switches(d1, 1, 0.5) == [], "and D1 is sent nothing")
    for peer in (a, d1, setup):
        peer.close()


def refused_by_library(server, log_file):
    setup, a, d1, d2 = start(server)

    def log():
        with open(log_file) as f:
            return f.read().splitlines()

    # The library is asked once both devices are there (their back channels in place).
    deadline = time.monotonic() + 20
    refused = asked = False
    while not asked and time.monotonic() < deadline:
        before = len(server.text())
        cross_switch(a, 4, 1)
        refused = unable(server, b"Unable to execute action: CrossSwitch(", before)
        asked = "CrossSwitch 4 1 0 no" in log()
    check(refused and asked, "the library is asked CrossSwitch(4, 1, 0), refuses it, and it is not carried out")
    check(switches(d1, 1, 0.5) == [] and switches(d2, 1, 0.1) == [], "nothing reaches D1 or D2")
    cross_switch(a, 1, 1)
    check(switches(d1, 2) == [(11, 21, 0), (11, 22, 0)], "CrossSwitch(1, 1, 0) is let through")

    log = log()
    asked = [line for line in log if line.startswith("CrossSwitch ")]
    check(asked[-1:] == ["CrossSwitch 1 1 0 yes"] and set(asked[:-1]) == {"CrossSwitch 4 1 0 no"},
          "the library was asked both switches (%s)" % asked)
    described = [line for line in log if line.startswith("SetupChanged 4 3 ")]
    check(len(described) == 1, "one setup call with 4 inputs and 3 outputs (%s)" % described)
    users = {line.split()[2] for line in log if line.startswith("  user ")}
    check({"A", "D1", "D2", "M1", "M2"} <= users, "every user of the setup is described (%s)" % sorted(users))
    check(any(line.startswith("Init ") for line in log), "the library got its init record")
    for peer in (a, d1, d2, setup):
        peer.close()


def with_library(folder):
    def prepare(env):
        libs = os.path.join(os.path.dirname(env["HALCYRA_RUN_DIR"]), "libs")
        os.makedirs(libs)
        for library in glob.glob(os.path.join(BIN, "*.so")) + [os.path.join(BUILD, "outside", "libKVR.so")]:
            os.symlink(os.path.abspath(library), os.path.join(libs, os.path.basename(library)))
        with open(os.path.join(folder, "refuse"), "w") as f:
            f.write("4 1\n")
        env.update(HALCYRA_LIB_DIR=libs, HALCYRA_KVR_REFUSE=os.path.join(folder, "refuse"),
                   HALCYRA_KVR_LOG=os.path.join(folder, "kvr.log"))
    return prepare


def body():
    import tempfile
    first = run_server(routed)
    with tempfile.TemporaryDirectory() as folder:
        second = run_server(lambda server: refused_by_library(server, os.path.join(folder, "kvr.log")),
                            with_library(folder))
        with open(os.path.join(folder, "kvr.log")) as f:
            check(f.read().splitlines()[-1:] == ["Done"], "the library hears the end of the process last")
    return 1 if first or second or failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
