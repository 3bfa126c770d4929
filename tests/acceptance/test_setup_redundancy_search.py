#!/usr/bin/env python3
"""The redundancy server dialog of the setup program searches the network
through libTaviProcAPI.so, end to end, in a network namespace of its own: the
real server answers the search, so the driver's first search lists one row
with this host's name; after the server has stopped, Refresh lists none.

Driver protocol (redundancy_search_driver, offscreen): "ROW <host>|<version>"
per row and "END" after each search; a line on its input presses Refresh."""

import os
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))
HOST = socket.gethostname()


def rows_until_end(driver, timeout=60):
    """The rows the driver prints up to its next END; None when it does not come."""
    got = []
    done = threading.Event()

    def read():
        for line in driver.stdout:
            line = line.rstrip("\n")
            if line == "END":
                done.set()
                return
            if line.startswith("ROW "):
                got.append(line[4:])
        done.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    if not done.wait(timeout):
        return None
    reader.join(5)
    return got


def scenario(server):
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HALCYRA_REGISTRY=registry)
        driver = subprocess.Popen([os.path.join(TESTS, "redundancy_search_driver")], env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            rows = rows_until_end(driver)
            check(rows is not None and [row.split("|")[0] for row in rows] == [HOST],
                  "the first search lists one row named %r (%s)" % (HOST, rows))
            check(rows is not None and len(rows) == 1 and rows[0].split("|")[1] != "",
                  "with the server's version (%s)" % rows)
            check(server.stop() == 0, "server stopped")
            driver.stdin.write("refresh\n")
            driver.stdin.flush()
            rows = rows_until_end(driver)
            check(rows == [], "after the server has stopped, Refresh lists no row (%s)" % rows)
            check(driver.wait(30) == 0, "the driver ends with code 0")
        finally:
            if driver.poll() is None:
                driver.kill()
                driver.wait()


if __name__ == "__main__":
    sys.exit(run_isolated(lambda: run_server(scenario), __file__))
