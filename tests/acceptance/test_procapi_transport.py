"""The client library's transport against the real server: the transport's
test program logs in on the user and setup ports, pings, measures the time
offset and disconnects, while the server runs in its own network namespace."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from halcyra_client import Connection  # noqa: E402
from test_server_sessions import check, run_with_server  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))


# The user and setup ports with their back ports, which the test program connects to once each.
PORTS = (7700, 7800, 7703, 7803)


def cases(server):
    # The server names itself started before every port listens.
    for port in PORTS:
        Connection(port).sock.close()
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HALCYRA_REAL_SERVER="1", HALCYRA_REGISTRY=os.path.join(folder, "registry"),
                   HALCYRA_CLOCK_READONLY="1")
        os.makedirs(env["HALCYRA_REGISTRY"])
        run = subprocess.run([os.path.join(TESTS, "procapi_tests"), "--gtest_filter=RealServer.*"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            print(output[-6000:])
        check(run.returncode == 0, "transport tests against the server pass")
        check("[  SKIPPED ]" not in output, "transport tests ran against the server")
    return None


def body():
    return run_with_server(cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
