#!/usr/bin/env python3
"""The test client's connection against the real server in a network
namespace of its own, whose system administrator's password is the test
client's default "bravopine" (DefaultSysAdminPassword set before the first
start). The window (the generic host on Qt's offscreen platform, driven by its
Qt test program RealServerConnection.*) is refused with a wrong password, then
connects with "Conn" as the administrator and shows its rights; operator A,
logged in here as an independent peer, sends CrossSwitch(2,3,0), which the
window logs as received; a setup written here by a setup client logs "Setup
modified"; stopping the server logs "Disconnected", and the client ping finds
the server gone within two seconds (checked by the test program, which marks
each step with a file that this script waits for)."""

import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dask_case import CROSS_SWITCH, USER_BACK, USER_PORT, SETUP_BACK, SETUP_PORT, Peers, setup_stream  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, Client, check, encode_message, md5hex, run_server,  # noqa: E402
                            wait_until, write_setup)
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402

PASSWORD = "bravopine"
DIGEST = md5hex(PASSWORD)


def prepare(env):
    registry(env, "set", SERVER_KEY, "DefaultSysAdminPassword", "string", DIGEST)


def scenario(server):
    check(DIGEST == "a782ef5bb7c24623888fe0e8adfc5561", "the digest of the default password")
    # Operator A and D's matrix with monitor 3, written as the new administrator.
    peers = Peers(digest=DIGEST)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.TemporaryDirectory() as steps:
        os.environ["HALCYRA_STEP_DIR"] = steps

        def reached(step, seconds=60):
            return wait_until(lambda: os.path.exists(os.path.join(steps, step)), seconds)

        result = []
        window = threading.Thread(target=lambda: result.append(run_real_server_tests(
            "testclient_qt_tests", (USER_PORT, USER_BACK), "the connection and the notifications", passed=1,
            tests="RealServerConnection.*")))
        window.start()
        if check(reached("connected"), "the window connected"):
            peers.watcher.send_message(CMD_TAVIACTION, encode_message(1, CROSS_SWITCH[0], [("i", 2), ("i", 3), ("i", 0)]))
        if check(reached("received"), "the window received the CrossSwitch"):
            setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
            check(write_setup(setup.conn, setup_stream()) == 0, "the setup written again")
            setup.close()
        if check(reached("setup"), "the window saw the setup modified"):
            peers.close()
            check(server.stop() == 0, "the server stops with code 0 while the window is connected")
        window.join(300)
        check(not window.is_alive() and result == [True], "the window's test ended and passed")


def main():
    return run_isolated(lambda: run_server(scenario, prepare), __file__)


if __name__ == "__main__":
    sys.exit(main())
