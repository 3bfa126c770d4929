"""Saved connections of the client API dialogs against the real server: the
dialogs' test program connects a saved LAN connection as user and as setup
client through libTaviProcAPI.so, and sees a wrong saved digest refused, while
the server runs in its own network namespace."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from test_server_sessions import run_with_server  # noqa: E402

# The user and setup ports with their back ports.
PORTS = (7700, 7800, 7703, 7803)


def cases(server):
    run_real_server_tests("taviapidlgs_tests", PORTS, "saved connections against the server", passed=2)
    return None


def body():
    return run_with_server(cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
