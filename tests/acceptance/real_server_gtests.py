"""Runs the RealServer.* tests of a GoogleTest program against the real
server that run_with_server started (the tests skip unless HALCYRA_REAL_SERVER
is set), with a registry and a clock of their own."""

import os
import subprocess
import tempfile

from halcyra_client import Connection
from test_server_sessions import check

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))


def run_real_server_tests(program, ports, what, passed=None, tests="RealServer.*"):
    """Waits until every port accepts, then runs the program's tests that
    match the filter (RealServer.* unless given); checks that they pass (and,
    when given, that `passed` of them ran). Whether all of it held: a script
    whose checks are halcyra_client's checks the result itself."""
    # The server names itself started before every port listens.
    for port in ports:
        Connection(port).sock.close()
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HALCYRA_REAL_SERVER="1", HALCYRA_REGISTRY=os.path.join(folder, "registry"),
                   HALCYRA_CLOCK_READONLY="1")
        os.makedirs(env["HALCYRA_REGISTRY"])
        run = subprocess.run([os.path.join(TESTS, program), "--gtest_filter=" + tests], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            print(output[-6000:])
        held = check(run.returncode == 0, what + " pass")
        held = check("[  SKIPPED ]" not in output, what + " ran against the server") and held
        if passed is not None:
            held = check("[  PASSED  ] %d test%s." % (passed, "" if passed == 1 else "s") in output,
                         "%d of them ran" % passed) and held
        return held
