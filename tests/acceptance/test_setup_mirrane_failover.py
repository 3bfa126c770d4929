#!/usr/bin/env python3
"""The IP camera failover page of the setup program's recording-product
connection list, end to end, in a network namespace of its own: the server
runs with a setup naming the recording servers M1 (192.0.2.1:5000) and M2
(192.0.2.2:5000) with IP camera failover on, and the bridge stand-in of the
program's folder. The offscreen driver connects as the setup client, opens the
list and prints the rows it filled from the server's answers to the state
query 130 for the indexes 0, 1, 2: one row per recording server, and the
third query, which the server answers with !Nothing, ends the list.

Driver protocol (mirrane_list_driver, offscreen): "ROW ip|dvr|channel|channel|dvr"
per row, then "QUERIES <n>" and "END"."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, node, run_server, user_entry, v_bool, v_int, v_int64, v_text  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_server_bridges import apply_setup  # noqa: E402
from test_server_udp import DEVICE_PORT_RIGHT, USER_PORT_RIGHT  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))


def recording_server(key, alias, host):
    return node(key, [v_text("Alias", alias), v_text("Host", host), v_text("User", "u"),
                      v_text("Password", "M1:c2VjcmV0"), v_bool("DeactivateLiveCheck", False),
                      v_bool("Enabled", True)])


def setup_stream():
    # (a setup without a client list does not come into force)
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", 10), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False)])
    return node("Halcyra Parameters", [
        node("Users", [user_entry("A", 1, 1001, "pa", USER_PORT_RIGHT),
                       user_entry("D", 3, 10, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)])]),
        node("Clients", [node("TaviIO", [client])]),
        node("TaviMrvServer", [v_bool("FailoverActive", True),
                               recording_server("001", "M1", "192.0.2.1:5000"),
                               recording_server("002", "M2", "192.0.2.2:5000")])])


def scenario(server):
    if not check(apply_setup(server, setup_stream()) == 0, "setup with M1 and M2, IP camera failover on"):
        return
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HALCYRA_REGISTRY=registry)
        driver = subprocess.run([os.path.join(TESTS, "mirrane_list_driver")], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=120)
        lines = driver.stdout.splitlines()
        rows = [line[4:].split("|") for line in lines if line.startswith("ROW ")]
        queries = [line for line in lines if line.startswith("QUERIES ")]
        check(driver.returncode == 0 and lines[-1:] == ["END"],
              "the driver connects and ends with code 0 (%s, %r)" % (driver.returncode, lines))
        check(rows == [["192.0.2.1", "M1", "1", "0", ""], ["192.0.2.2", "M2", "2", "0", ""]],
              "the failover list shows M1 and M2 in the server's order (%r)" % rows)
        check(queries == ["QUERIES 3"], "three queries were sent, the third unanswered (%r)" % queries)


if __name__ == "__main__":
    sys.exit(run_isolated(lambda: run_server(scenario), __file__))
