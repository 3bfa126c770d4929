#!/usr/bin/env python3
"""The README's "The windowed programs" followed by keys alone, as written:
the server as ./run.sh starts it with the README's password recipe run
before its first start and its setup step (the device client IO1) once it
runs; then, on an X server of their own without a window manager, the
pointer in a corner away from every window, TaviSet, TaviAPITestClient and
TaviText one after the other, all three on the server's registry folder as
the README's export has it (so TaviText finds the connection "Local" that
TaviSet saved). Each program's "Keys:" line of the README is pressed and
typed token by token ("the password" is the recipe's); the script knows
which window each token opens or closes and waits for it to have the
keyboard before the next one, so the README's line must be the one it knows.

TaviSet logs in (the system log gets its connect line) and its main window
has the keyboard again; the test client's lamp turns lime; TaviText's login
ends in the box "There are no RK4/RK6 interfaces!", which shows once the
connection list and the password dialog have gone (a refused login leaves
the list up), and whose OK and the send dialog's Escape give the main window
the keyboard again. Screenshots:
readme_keys_taviset.png, readme_keys_testclient.png, readme_keys_tavitext.png
(the box over the send dialog)."""

import os
import pwd
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, wait_until  # noqa: E402
from test_taviset_xvfb import SystemLog  # noqa: E402
import windowed_keys as keys  # noqa: E402

PASSWORD = "the password"
KEY_TOKEN = re.compile(r"^((Ctrl|Alt|Shift)\+\S+|Tab|Return|Space|Escape|F\d+|[A-Z])$")


def keys_lines():
    """Each program's "Keys:" line of "The windowed programs": program -> tokens."""
    section = keys.readme().split("### The windowed programs", 1)[-1].split("\n### ", 1)[0]
    found = {}
    for item in re.findall(r"^- (\w+): (.*?)(?=^- |\Z)", section, re.M | re.S):
        line = re.search(r"Keys: (.*?)\.\s*$", " ".join(item[1].split()), re.S)
        if line:
            found[item[0]] = [a or b for a, b in re.findall(r"`([^`]+)`|(the password)", line.group(1))]
    return found


def xdotool_key(token):
    """The README's name of a key as xdotool names it."""
    return {"Space": "space"}.get(token, token.lower() if "+" in token or len(token) == 1 else token)


def follow(program, tokens, steps, password):
    """Presses and types the README's tokens; steps: what each token of the
    line as the script knows it does, (token, wait or None). False when the
    README's line is not the known one or a step's window did not come."""
    known = [token for token, _ in steps]
    if not check(tokens == known, "%s: the README's keys are %s (%s)" % (program, known, tokens)):
        return False
    for token, wait in steps:
        if token == PASSWORD:
            keys.type_text(password)
        elif KEY_TOKEN.match(token):
            keys.press(xdotool_key(token))
        else:
            keys.type_text(token)
        if wait is not None and not check(wait(), "%s: after %s, %s" % (program, token, wait.__doc__)):
            return False
    return True


def shows(seen, key, title, other_than=()):
    """A wait: a window of that title shows (none of the windows seen under
    the keys other_than) and has the keyboard; it is seen[key] then."""
    def wait():
        seen[key] = keys.new_window(title, [seen[k] for k in other_than])
        return seen[key] is not None and keys.has_focus(seen[key])
    wait.__doc__ = "\"%s\" has the keyboard" % title
    return wait


def menu(title):
    def wait():
        return keys.window_of(title, 20) is not None
    wait.__doc__ = "its menu \"%s\" shows" % title
    return wait


def back_to(seen, key, title, gone):
    """A wait: the window seen[gone] closes and seen[key] has the keyboard again."""
    def wait():
        return keys.window_gone(seen[gone]) and keys.has_focus(seen[key])
    wait.__doc__ = "\"%s\" has the keyboard again" % title
    return wait


def taviset(env, password, folder):
    log = SystemLog(os.path.join(folder, "syslog"))
    program = keys.Program("TaviSet", dict(env, HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "syslog")))
    seen = {"main": keys.window_of("Halcyra - TaviSet")}
    try:
        if not check(seen["main"] is not None and keys.has_focus(seen["main"]), "TaviSet shows with the keyboard"):
            return
        steps = [("Ctrl+M", shows(seen, "list", "Connect...")), ("Alt+C", menu("Connections")),
                 ("N", shows(seen, "wizard", "Create new server connection")), ("Local", None), ("Return", None),
                 ("127.0.0.1", None), ("Tab", None), ("Sysadmin", None),
                 ("Return", back_to(seen, "list", "Connect...", "wizard")),
                 ("Return", shows(seen, "password", "Connect...", ["list"])), (PASSWORD, None), ("Return", None)]
        if not follow("TaviSet", keys_lines().get("TaviSet"), steps, password):
            return
        connected = log.line("CONNECTED")
        check(connected == "TAVISET: CONNECTED; WIN_USER: '%s'; TAVI_USER: 'Sysadmin'; TAVI_HOST: '127.0.0.1'"
              % pwd.getpwuid(os.geteuid()).pw_name, "TaviSet logs in (%s)" % connected)
        check(keys.gone("Connect...") and keys.has_focus(seen["main"]), "and its main window has the keyboard again")
        print("screenshot: %s" % keys.screenshot(seen["main"], "readme_keys_taviset.png"))
    finally:
        program.close(seen["main"])


def test_client(env, password):
    program = keys.Program("TaviAPITestClient", env)
    window = None
    try:
        window = keys.window_of("TaviAPI Test Client")
        if not check(window is not None and keys.has_focus(window), "the test client shows with the keyboard"):
            return
        def lime():
            return wait_until(lambda: keys.test_client_lamp_lime(window), 30)
        lime.__doc__ = "the lamp beside \"Conn\" is lime"
        steps = [("Tab", None), ("127.0.0.1", None), ("Tab", None), ("Sysadmin", None), ("Tab", None),
                 (PASSWORD, None), ("Tab", None), ("Tab", None), ("Tab", None), ("Space", lime)]
        if follow("TaviAPITestClient", keys_lines().get("TaviAPITestClient"), steps, password):
            print("screenshot: %s" % keys.screenshot(window, "readme_keys_testclient.png"))
    finally:
        program.close(window)


def tavitext(env, password):
    program = keys.Program("TaviText", env)
    seen = {"main": keys.window_of("TaviText")}
    try:
        if not check(seen["main"] is not None and keys.has_focus(seen["main"]), "TaviText shows with the keyboard"):
            return
        message = shows(seen, "box", "TaviText", ["main"])

        def box():
            if not message():
                return False
            print("screenshot: %s" % keys.screenshot(seen["box"], "readme_keys_tavitext.png"))
            return not keys.visible("Connect...") and not keys.visible("Halcyra login")
        box.__doc__ = "the connection list and the password dialog are gone and a box of TaviText has the keyboard"
        steps = [("Ctrl+N", None), ("F9", shows(seen, "send", "Send")), ("Alt+H", shows(seen, "list", "Halcyra login")),
                 ("Return", shows(seen, "password", "Connect...")), (PASSWORD, None), ("Return", box),
                 ("Return", back_to(seen, "send", "Send", "box")), ("Escape", back_to(seen, "main", "TaviText", "send"))]
        follow("TaviText", keys_lines().get("TaviText"), steps, password)
    finally:
        program.close(seen["main"])


def scenario():
    password = os.environ["HALCYRA_README_PASSWORD"]
    with tempfile.TemporaryDirectory() as folder:
        # The programs on the server's registry and run folder, as the README's export has it.
        env = dict(keys.program_env(folder), HALCYRA_REGISTRY=os.environ["HALCYRA_REGISTRY"],
                   HALCYRA_RUN_DIR=os.environ["HALCYRA_RUN_DIR"])
        check(keys.park_pointer(), "the pointer rests on the screen's background")
        taviset(env, password, folder)
        test_client(env, password)
        tavitext(env, password)
        check(keys.pointer_on_root(), "the pointer is still on the screen's background")


if __name__ == "__main__":
    sys.exit(keys.run(__file__, scenario, setup_client="IO1"))
