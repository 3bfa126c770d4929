#!/usr/bin/env python3
"""The server's link to its in-process OPC server, end to end: the server
program with a window on the OPC library (opc_server_host) runs with the
dispatcher test's setup (device client D with cameras and monitors 1-4 under
its own numbers 11-14 and 21-24, operators A and B) and the OPC settings on.
After the setup write on 7703 the library's item tree holds the four cameras
and four monitors; a client's switch over 7700 reaches the library as the
monitor's camera item; an OPC client logged on as A writes the monitor's camera
item and device D is told to switch in its own numbers; a client that did not
log on acts under the anonymous user (Sysadmin).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, Client, Connection, check,  # noqa: E402
                            encode_message, log_in, node, run_server, user_entry, v_bool, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import SERVER  # noqa: E402
from test_dispatcher import (A, CROSS_SWITCH, DEFAULT_DIGEST, DEVICE_BACK, DEVICE_PORT, DIRECT_ACTIONS,  # noqa: E402
                             KIND_ACTION, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, of, setup_stream,
                             wanting)

HOST = os.path.join(os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests")),
                    "opc_server_host")
CONTROL_PORT = 7950
SETUP_LINE = b"OPC setup 4 cameras 4 monitors 0 inputs 0 outputs"
SYSADMIN = 1


def opc_setup_stream():
    opc = node("TaviOPC", [v_bool("Active", True), v_bool("GeneralReadAccess", False),
                           v_bool("GeneralWriteAccess", True), v_bool("DcomAnonymousAccess", False)])
    sysadmin = user_entry("Sysadmin", 4, SYSADMIN, "masterkey", USER_PORT_RIGHT | DIRECT_ACTIONS)
    return setup_stream([sysadmin], [opc])


class OPCClient:
    """One OPC server object of the library, driven through the host's line protocol."""

    def __init__(self):
        self.sock = Connection(CONTROL_PORT, timeout=20).sock
        self.reader = self.sock.makefile("r")

    def ask(self, line):
        self.sock.sendall((line + "\n").encode())
        return self.reader.readline().strip()

    def close(self):
        self.reader.close()
        self.sock.close()


def switches_at(client, wanted):
    got = of(client.messages(10, wanting(CMD_TAVIACTIVITY, CROSS_SWITCH)), CMD_TAVIACTIVITY, CROSS_SWITCH)
    return [m.params("iii") for m in got] == [wanted]


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, opc_setup_stream()) == 0, "setup with the device client and the OPC settings written")
    check(server.wait_for(SETUP_LINE, 20),
          "the new setup is handed to the OPC library: 4 cameras, 4 monitors")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")

    opc = OPCClient()
    check(opc.ask("logon a pa") == "ok 0x00000000", "an OPC client logs on as A (name in any case)")
    names = [opc.ask("read Cameras.Camera %d.Name" % n) for n in range(1, 6)]
    names += [opc.ask("read Monitors.Monitor %d.Name" % n) for n in range(1, 6)]
    check(names[:4] == ["ok Cam %d" % n for n in range(1, 5)] and names[5:9] == ["ok Mon %d" % n for n in range(1, 5)]
          and names[4].startswith("error") and names[9].startswith("error"),
          "the library's tree holds cameras and monitors 1-4 and no 5 (%r)" % names)

    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CROSS_SWITCH, [("i", 2), ("i", 1), ("i", 0)]))
    check(server.wait_for(b"OPC command {1, 0x00040011} {2, 1}", 10),
          "A's CrossSwitch(2,1,0) reaches OPCNewCommand as {1, 0x00040011} {2, 1}")
    check(switches_at(d, [12, 21, 0]), "and D switches camera 12 to monitor 21")
    # The library hears of D's logon only from the no-resource dispatcher; a
    # new setup tells it who is online, and what each monitor shows.
    check(write_setup(setup.conn, opc_setup_stream()) == 0, "the setup is written again while D is logged in")
    deadline = time.monotonic() + 20
    while server.text().count(SETUP_LINE) < 2 and time.monotonic() < deadline:
        time.sleep(0.02)
    shown = opc.ask("read Monitors.Monitor 1.Camera")
    check(shown == "ok 2", "the new setup's templates show camera 2 on monitor 1 (%s)" % shown)

    b.messages(0.2)
    check(opc.ask("write Monitors.Monitor 1.Camera 3") == "ok 0x00000000", "the OPC client writes 3 to monitor 1")
    check(switches_at(d, [13, 21, 0]), "D receives @CrossSwitch(13, 21, 0)")
    at_b = of(b.messages(10, wanting(CMD_TAVIACTION, CROSS_SWITCH)), CMD_TAVIACTION, CROSS_SWITCH)
    check(len(at_b) == 1 and at_b[0].params("iii") == [3, 1, 0] and at_b[0].sender == A,
          "B sees CrossSwitch(3,1,0) with A's id as sender")
    opc.close()

    anonymous = OPCClient()
    check(anonymous.ask("write Monitors.Monitor 2.Camera 4") == "ok 0x00000000",
          "a client that did not log on writes under GeneralWriteAccess")
    check(switches_at(d, [14, 22, 0]), "D receives @CrossSwitch(14, 22, 0)")
    at_b = of(b.messages(10, wanting(CMD_TAVIACTION, CROSS_SWITCH)), CMD_TAVIACTION, CROSS_SWITCH)
    check(len(at_b) == 1 and at_b[0].sender == SYSADMIN, "with the anonymous user's id (Sysadmin), not 0")
    anonymous.close()

    for client in (a, b, d, setup):
        client.close()


def body():
    os.environ["OPC_HOST_PORT"] = str(CONTROL_PORT)
    # The server's libraries beside the server program, not beside the host.
    os.environ["HALCYRA_LIB_DIR"] = os.path.dirname(SERVER)
    return run_server(scenario, argv=[HOST, "CONSOLE"])


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
