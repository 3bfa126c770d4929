#!/usr/bin/env python3
"""The test client's window (the generic host on Qt's offscreen platform,
driven by its Qt test program RealServer.*) against the real server in a
network namespace of its own. The test program connects a user-port client
of libTaviProcAPI.so as the system administrator and sets it into the window;
"CrossSwitch(2,3,0)" typed into the command box with Enter reaches operator
A, logged in here on the user port as an independent peer, as CrossSwitch
(type 100) with the parameters 2, 3 and 0; the window logs one "Send" line,
and "?GetVideoOutput(3)" typed and sent logs the server's answer as a
"QueryAnswer" line (checked by the test program)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dask_case import CROSS_SWITCH, USER_BACK, USER_PORT, Peers, check_in_order  # noqa: E402
from halcyra_client import check, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402


def scenario(server):
    peers = Peers()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    check(run_real_server_tests("testclient_qt_tests", (USER_PORT, USER_BACK), "the typed command and query", passed=1),
          "the window's tests passed")
    wanted = [(CROSS_SWITCH[0], [2, 3, 0])]
    check_in_order(peers.actions(wanted), wanted, "A receives CrossSwitch(2,3,0) from the test client")
    peers.close()


def main():
    return run_isolated(lambda: run_server(scenario), __file__)


if __name__ == "__main__":
    sys.exit(main())
