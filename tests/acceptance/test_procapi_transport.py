"""The client library's transport against the real server: the transport's
test program logs in on the user and setup ports, pings, measures the time
offset and disconnects, while the server runs in its own network namespace."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from test_server_sessions import run_with_server  # noqa: E402


# The user and setup ports with their back ports, which the test program connects to once each.
PORTS = (7700, 7800, 7703, 7803)


def cases(server):
    run_real_server_tests("procapi_tests", PORTS, "transport tests against the server")
    return None


def body():
    return run_with_server(cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
