#!/usr/bin/env python3
"""The test client's database viewer against the real server, with a fresh
action database, in a network namespace of its own. Operator A logs in as an
independent peer. Once the window (the generic host on Qt's offscreen
platform, driven by its Qt test program RealServerDatabaseViewer.*) is
connected as the administrator, A sends three CustomAction actions; the window
fetches them with the type id filter 401 to 401, last to first, and sends the
action of its second row again, which A receives from the window's user."""

import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import USER_PORT_RIGHT, of  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, Client, check, encode_message, log_in, md5hex, node,  # noqa: E402
                            run_server, user_entry, wait_until, write_setup)
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402

PASSWORD = "bravopine"
DIGEST = md5hex(PASSWORD)
USER_PORT, SETUP_PORT = 7700, 7703
USER_BACK, SETUP_BACK = 7800, 7803
A = 1001
CUSTOM_ACTION = 401
TEXTS = ["one", "two", "three"]


def prepare(env):
    registry(env, "set", SERVER_KEY, "DefaultSysAdminPassword", "string", DIGEST)


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
    users = node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT)])
    check(write_setup(setup.conn, node("Halcyra Parameters", [users, node("Clients", [])])) == 0, "setup with operator A written")
    setup.close()
    watcher = log_in(USER_PORT, USER_BACK, "A", "pa")
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    seen = []
    with tempfile.TemporaryDirectory() as steps:
        os.environ["HALCYRA_STEP_DIR"] = steps

        def reached(step, seconds=60):
            return wait_until(lambda: os.path.exists(os.path.join(steps, step)), seconds)

        result = []
        window = threading.Thread(target=lambda: result.append(run_real_server_tests(
            "testclient_qt_tests", (USER_PORT, USER_BACK), "the database viewer against the server", passed=1,
            tests="RealServerDatabaseViewer.*")))
        window.start()
        if check(reached("connected"), "the window connected"):
            for number, text in enumerate(TEXTS, 1):
                watcher.send_message(CMD_TAVIACTION, encode_message(1, CUSTOM_ACTION, [("i", number), ("s", text)]))
            with open(os.path.join(steps, "sent"), "w") as marker:
                marker.write("sent")
        while window.is_alive():
            seen += watcher.messages(0.5)
        window.join(300)
        check(result == [True], "the window's test ended and passed")
    resent = [m.params("is") for m in of(seen, CMD_TAVIACTION, CUSTOM_ACTION) if m.sender != A]
    check(resent == [[2, "two"]], "A received the window's CustomAction(2,\"two\") once (%r)" % resent)
    watcher.close()


def main():
    return run_isolated(lambda: run_server(scenario, prepare), __file__)


if __name__ == "__main__":
    sys.exit(main())
