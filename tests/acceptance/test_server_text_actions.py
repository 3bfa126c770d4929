#!/usr/bin/env python3
"""The text action server's plug-in beside the real server: a test build of
libTRAVO.so feeds the lines of a file to the server's action callback and logs
what it is told (settings, fed lines with the answer, distributed texts with
their flag) to another file. Operators A and B log in; text actions carry the
id of the setup user named by "TextActionUser" (Sysadmin when unset).
"""

import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import DEFAULT_DIGEST, KIND_ACTION, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, of  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, check, Client, encode_message, log_in, node, run_server,  # noqa: E402
                            user_entry, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import BIN, SERVER_KEY, registry  # noqa: E402

A, B, SYSADMIN = 1001, 1002, 1
CUSTOM_ACTION = 401
TEST_LIBRARIES = os.path.join(os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(BIN), "tests")),
                              "plugin_libraries")


def setup_stream():
    users = node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT), user_entry("B", 1, B, "pb", USER_PORT_RIGHT)])
    return node("Halcyra Parameters", [users, node("Clients", [])])


class Plugin:
    """The test plug-in's two files."""

    def __init__(self, folder):
        self.lines_in = os.path.join(folder, "travo.in")
        self.log = os.path.join(folder, "travo.log")
        open(self.lines_in, "w").close()

    def feed(self, *lines):
        with open(self.lines_in, "a") as f:
            f.write("".join(line + "\n" for line in lines))

    def logged(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, wanted, seconds=20):
        """Waits until every wanted line was logged; whether they were."""
        deadline = time.monotonic() + seconds
        while not all(line in self.logged() for line in wanted):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True


def customs(client, count, seconds=10):
    got = client.messages(seconds, lambda t: len(of(t, CMD_TAVIACTION, CUSTOM_ACTION)) >= count)
    return [(m.sender, *m.params("is")) for m in of(got, CMD_TAVIACTION, CUSTOM_ACTION)]


def scenario(server, env, plugin):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with operators A and B written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    check(plugin.wait_for(["init", "settings 7707 0 1 0 1 1 7707 0 1 0 1 1 {CR}{LF} :{0}{CR}{LF} 0000{0}{1} "
                                   "{0};{1}{2} * * 50"]),
          "the plug-in was started and got the default settings of a setup without \"TRAVO\"")

    plugin.feed('CustomAction(5,"x")')
    check(customs(b, 1) == [(SYSADMIN, 5, "x")], "the text action reaches B with Sysadmin's id as its sender")
    check(plugin.wait_for(['fed 1 CustomAction(5,"x")', 'dist 1 CustomAction(5,"x")']),
          "it was accepted and comes back distributed with flag 1")

    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", 7), ("s", "y")]))
    check(customs(b, 1) == [(A, 7, "y")], "A's action reaches B")
    check(plugin.wait_for(['dist 0 CustomAction(7,"y")']), "and is distributed with flag 0")

    plugin.feed("@CrossSwitch(1,1,0)", "?GetVideoOutput(1)", "")
    check(plugin.wait_for(["fed 0 @CrossSwitch(1,1,0)", "fed 0 ?GetVideoOutput(1)", "fed 0 "]),
          "an activity, a state query and an empty line are refused")

    registry(env, "set", SERVER_KEY, "TextActionUser", "string", "Nobody")
    plugin.feed('CustomAction(5,"x")')
    check(plugin.wait_for(['fed 0 CustomAction(5,"x")']), "with \"TextActionUser\" naming no user the text is refused")
    check(server.wait_for(b'Text action refused: no setup user "Nobody"', 10), "and the refusal is logged")
    check(customs(b, 1, 0.5) == [], "and nothing reaches B")
    for peer in (a, b, setup):
        peer.close()


def body():
    holder = {}

    def prepare(env):
        libs = os.path.join(os.path.dirname(env["HALCYRA_RUN_DIR"]), "libs")
        os.makedirs(libs)
        for library in glob.glob(os.path.join(BIN, "*.so")):
            if os.path.basename(library) != "libTRAVO.so":
                os.symlink(os.path.abspath(library), os.path.join(libs, os.path.basename(library)))
        os.symlink(os.path.join(TEST_LIBRARIES, "libTRAVO.so"), os.path.join(libs, "libTRAVO.so"))
        plugin = Plugin(os.path.dirname(libs))
        env.update(HALCYRA_LIB_DIR=libs, HALCYRA_TEST_TRAVO_IN=plugin.lines_in, HALCYRA_TEST_TRAVO_OUT=plugin.log)
        holder.update(env=env, plugin=plugin)

    code = run_server(lambda server: scenario(server, holder["env"], holder["plugin"]), prepare)
    return code


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
