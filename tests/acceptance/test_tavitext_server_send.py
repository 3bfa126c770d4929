#!/usr/bin/env python3
"""TaviText's send run in server mode end to end: a server whose I/O client
"TaviIO_01" holds the BrillaxIII matrix interface "Matrix" (9101) on COM4, TaviIO
connected as that client with the matrix port on a socat pseudo-terminal pair
whose other end this script plays, and TaviText's test program logged on as
user "A" sending its input texts as SendRawData actions to "Matrix". The matrix
end receives the lines "TSI0" and the filled entries, each ended by CR LF; the
tool's own serial port stays closed (the test program checks that)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check  # noqa: E402
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from test_taviio import USER_BACK, USER_PORT, run_scenario  # noqa: E402
from test_taviio_drivers import driver_session  # noqa: E402

EXPECTED = [b"TSI0\r\n", b"TSI3,Gate\r\n", b"TSI7,Door 7\r\n"]


def wait_lines(matrix, wanted, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if [line for line in matrix.lines if line.startswith(b"TS")] == wanted:
            return True
        time.sleep(0.05)
    return False


def scenario(folder):
    with driver_session(folder) as session:
        if session is None:
            return
        run_real_server_tests("tavitext_tests", (USER_PORT, USER_BACK), "the send run through the server", passed=1)
        lines = session.matrix.lines
        check(wait_lines(session.matrix, EXPECTED),
              "the matrix receives the input texts (%s)" % [line for line in lines if line.startswith(b"TS")])


def main():
    return run_scenario(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(main, __file__))
