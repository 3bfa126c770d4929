"""The server side of the crossbar panel's end-to-end tests: a setup with
operator A and the device client D, whose video matrix holds cameras 1-4 and
monitors 1-4 and whose keyboard interface drives camera 2's head (local 5),
operator A logged in on the user port as the independent peer that watches
what the panel sends, and the panel's registry read back with the registry tool.

Written from the client protocol (see halcyra_client.py): the panel's actions
reach A on its back channel as command 4097 with the binary message
  int32 kind 1, int64 sender, int64 recipient, int32 type id, the parameters
  (int32 each for the actions here; a string as int32 n and n bytes).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import DEVICE_PORT_RIGHT, USER_PORT_RIGHT, link, port  # noqa: E402
from halcyra_client import (CMD_TAVIACTION, Client, check, log_in, node, user_entry, v_bool, v_int,  # noqa: E402
                            v_int64, write_setup)
from server_console import registry  # noqa: E402
from test_dispatcher import camera, monitor  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, DEVICE_PORT, SETUP_PORT = 7700, 7701, 7703
USER_BACK, DEVICE_BACK, SETUP_BACK = 7800, 7801, 7803
SETTINGS_KEY = "HKCU\\Software\\Quandrel\\Halcyra\\DASK"

# Type ids and parameter formats of the actions the panel sends.
CROSS_SWITCH = (100, "iii")
CLEAR_VIDEO_OUTPUT = (102, "i")
CUSTOM_ACTION = (401, "is")
PAN_LEFT = (511, "ii")
PAN_STOP = (512, "i")
TYPES = dict((t, f) for t, f in (CROSS_SWITCH, CLEAR_VIDEO_OUTPUT, CUSTOM_ACTION, PAN_LEFT, PAN_STOP))


A, D, MATRIX, KEYPAD = 1001, 10, 100, 110


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("Keypad", 2, KEYPAD, "pk", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9), port(1),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    keypad = node("Keypad", [v_bool("Enabled", True), v_int64("InterfaceID", KEYPAD), v_int("Type", 5), port(2),
                             v_int("Protocol", 0), v_bool("MDaskMode", False),
                             node("VideoInputs", [link(1, 5, 2, PTZ=True)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix, keypad])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])])])


class Peers:
    """The setup written, operator A watching and the device client D logged in."""

    def __init__(self, digest=DEFAULT_DIGEST):
        setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", digest)
        check(write_setup(setup.conn, setup_stream()) == 0, "setup with operator A and the matrix and keyboard of D written")
        setup.close()
        self.watcher = log_in(USER_PORT, USER_BACK, "A", "pa")
        self.device = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
        self.seen = []

    def actions(self, wanted, seconds=20):
        """The panel's actions that A received, as (type id, parameters) in their order,
        once wanted (a list of them; one listed twice must come twice) is among them or
        the time is over."""
        def done(got):
            have = self.seen + self._panel_of(got)
            return all(have.count(w) >= wanted.count(w) for w in wanted)

        got = self.watcher.messages(seconds, done)
        self.device.messages(0.2)
        self.seen += self._panel_of(got)
        return list(self.seen)

    @staticmethod
    def _panel_of(telegrams):
        out = []
        for command, _handle, message in telegrams:
            if command == CMD_TAVIACTION and message is not None and message.type_id in TYPES:
                message.at = 0  # read again from the first parameter
                out.append((message.type_id, message.params(TYPES[message.type_id])))
        return out

    def close(self):
        self.watcher.close()
        self.device.close()


def check_in_order(actions, expected, what):
    """expected: (type id, parameters) that must come in this order among the actions."""
    at = 0
    for action in actions:
        if at < len(expected) and action == expected[at]:
            at += 1
    return check(at == len(expected), "%s (received %s)" % (what, actions))


def check_settings(env, server, user, digest):
    """The panel's registry holds what its successful connect wrote."""
    values = {}
    for name in ("TaviServer", "Username", "Password"):
        try:
            values[name] = registry(env, "get", SETTINGS_KEY, name).strip()
        except Exception as error:  # the value is missing
            values[name] = "missing (%s)" % error
    check(values == {"TaviServer": server, "Username": user, "Password": digest},
          "the panel's registry holds %s, %s and the digest used (%s)" % (server, user, values))
