#!/usr/bin/env python3
"""The crossbar panel's window (the generic host on Qt's offscreen platform,
driven by the panel's Qt test program DaskEndToEnd.*) against the real server
in a network namespace of its own: with the default fields "&Connect" turns
the indicator lime; camera 2, monitor 3 and the switch button reach operator
A as CrossSwitch(2,3,0); pressing and releasing the left arrow as PanLeft(2,0)
and then PanStop(2); the panel's registry then holds "localhost", "sysadmin"
and the default digest it connected with."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dask_case import CROSS_SWITCH, DEFAULT_DIGEST, PAN_LEFT, PAN_STOP, Peers, check_in_order, check_settings  # noqa: E402
from halcyra_client import check, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))


def scenario(server):
    peers = Peers()
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HALCYRA_REAL_SERVER="1", HALCYRA_REGISTRY=os.path.join(folder, "registry"),
                   HALCYRA_RUN_DIR=os.path.join(folder, "run"), HALCYRA_CLOCK_READONLY="1",
                   QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["HALCYRA_REGISTRY"])
        run = subprocess.run([os.path.join(TESTS, "dask_qt_tests"), "--gtest_filter=DaskEndToEnd.*"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            print(output[-6000:])
        check(run.returncode == 0, "the panel connected (lime indicator), switched and panned")
        check("[  SKIPPED ]" not in output and "[  PASSED  ] 1 test" in output, "the panel's case ran")
        wanted = [(CROSS_SWITCH[0], [2, 3, 0]), (PAN_LEFT[0], [2, 0]), (PAN_STOP[0], [2])]
        check_in_order(peers.actions(wanted), wanted,
                       "A receives CrossSwitch(2,3,0), then PanLeft(2,0), then PanStop(2)")
        check_settings(env, "localhost", "sysadmin", DEFAULT_DIGEST)
    peers.close()


def main():
    return run_isolated(lambda: run_server(scenario), __file__)


if __name__ == "__main__":
    sys.exit(main())
