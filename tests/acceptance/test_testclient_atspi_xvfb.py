#!/usr/bin/env python3
"""TaviAPITestClient's page control as an assistive technology sees it over
AT-SPI: on an X server of its own, in a D-Bus session of its own with the
accessibility bus (at-spi-bus-launcher), the program started with Qt's
accessibility switched on. The accessibility tree is read with gdbus calls
(GetChildren, GetRoleName, the Name property, GetState, Component's
GetExtents in screen coordinates), independently of the program's code.

The window holds a showing "page tab list" of eleven "page tab" children,
named by the pages' captions in their order ("Server" to "Filter Plavik"),
each of a size on the screen inside the window and apart from the others, in
two rows; "Server", the page shown, is the selected one."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from server_console import BIN  # noqa: E402
import windowed_keys as keys  # noqa: E402
import x_server  # noqa: E402

INSIDE = "HALCYRA_ATSPI_SESSION"  # set for the run in the D-Bus session
CAPTIONS = ["Server", "Video/DigIO", "Q-MakroPlayer", "Illuminators", "Global options", "DB viewer", "DB filter",
            "System statistics", "Filter Halcyra", "Filter Mirrane", "Filter Plavik"]
ROOT = "/org/a11y/atspi/accessible/root"
STATE_SELECTED, STATE_SHOWING = 23, 25  # AtspiStateType
CONTAINERS = {"application", "frame", "dialog", "filler", "panel", "page tab list"}


class Bus:
    """The accessibility bus, asked with gdbus."""

    def __init__(self, address):
        self.address = address

    def call(self, name, path, method, *args):
        done = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", name, "--object-path", path,
                               "--method", method, *args], capture_output=True, text=True, timeout=30)
        return done.stdout.strip()

    def children(self, name, path):
        return re.findall(r"\('([^']+)', (?:objectpath )?'([^']+)'\)",
                          self.call(name, path, "org.a11y.atspi.Accessible.GetChildren"))

    def role(self, name, path):
        found = re.search(r"'([^']*)'", self.call(name, path, "org.a11y.atspi.Accessible.GetRoleName"))
        return found.group(1) if found else ""

    def text(self, name, path):
        found = re.search(r"<'(.*)'>", self.call(name, path, "org.freedesktop.DBus.Properties.Get",
                                                 "org.a11y.atspi.Accessible", "Name"))
        return found.group(1) if found else ""

    def states(self, name, path):
        answer = self.call(name, path, "org.a11y.atspi.Accessible.GetState").replace("uint32", "")
        words = [int(w) for w in re.findall(r"\d+", answer)]
        return {bit + 32 * i for i, word in enumerate(words[:2]) for bit in range(32) if word >> bit & 1}

    def extents(self, name, path):
        values = re.findall(r"-?\d+", self.call(name, path, "org.a11y.atspi.Component.GetExtents", "0"))
        return tuple(int(v) for v in values[:4]) if len(values) >= 4 else None


def application(bus):
    """The bus name of the program's accessible application, once it is registered."""
    found = []

    def registered():
        for name, path in bus.children("org.a11y.atspi.Registry", ROOT):
            if bus.text(name, path) == "TaviAPITestClient":
                found[:] = [name]
                return True
        return False

    return found[0] if wait_until(registered, 30) else None


def page_tab_lists(bus, name):
    """Every page tab list of the program's tree: (path, its children)."""
    lists, stack = [], [ROOT]
    while stack:
        path = stack.pop()
        role = bus.role(name, path)
        kids = [p for n, p in bus.children(name, path) if n == name]
        if role == "page tab list":
            lists.append((path, kids))
        elif role in CONTAINERS:
            stack.extend(kids)
    return lists


def check_tabs(bus, name, window):
    wx, wy, wwidth, wheight = keys.geometry(window)
    showing = [(path, kids) for path, kids in page_tab_lists(bus, name) if STATE_SHOWING in bus.states(name, path)]
    if not check(len(showing) == 1, "the window shows one page tab list (%d)" % len(showing)):
        return
    path, kids = showing[0]
    tabs = [(bus.role(name, k), bus.text(name, k), bus.extents(name, k), bus.states(name, k)) for k in kids]
    check([role for role, _, _, _ in tabs] == ["page tab"] * 11, "its eleven children are page tabs (%s)" %
          [role for role, _, _, _ in tabs])
    check([text for _, text, _, _ in tabs] == CAPTIONS, "named by the pages' captions in order (%s)" %
          [text for _, text, _, _ in tabs])
    boxes = [box for _, _, box, _ in tabs]
    check(all(box and box[2] > 20 and box[3] > 10 for box in boxes), "each of a size (%s)" % boxes)
    check(all(box and wx <= box[0] and box[0] + box[2] <= wx + wwidth and wy <= box[1] and
              box[1] + box[3] <= wy + wheight for box in boxes), "inside the window %s" % ((wx, wy, wwidth, wheight),))
    apart = all(not (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3])
                for i, a in enumerate(boxes) for b in boxes[i + 1:] if a and b)
    check(apart, "apart from each other")
    check(len({box[1] for box in boxes if box}) == 2, "in two rows")
    check([STATE_SELECTED in states for _, _, _, states in tabs] == [True] + [False] * 10,
          "\"Server\", the page shown, is the selected tab")


def session():
    """In the D-Bus session: the accessibility bus, the program, the checks."""
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        answer = []

        def bus_up():
            done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                   "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                  capture_output=True, text=True, timeout=30)
            answer[:] = re.findall(r"'([^']+)'", done.stdout)
            return bool(answer)

        if not check(wait_until(bus_up, 30), "the accessibility bus answers"):
            return
        bus = Bus(answer[0])
        with tempfile.TemporaryDirectory() as folder:
            env = dict(keys.program_env(folder), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            program = keys.Program("TaviAPITestClient", env)
            window = keys.window_of("TaviAPI Test Client")
            try:
                name = application(bus) if window else None
                if check(name is not None, "the program's application is on the accessibility bus"):
                    check_tabs(bus, name, window)
            finally:
                program.close(window)
    finally:
        launcher.terminate()
        launcher.wait(timeout=10)


def main():
    if os.environ.get(INSIDE):
        session()
        return 1 if failures else 0
    tools = ["Xvfb", "xdotool", "dbus-run-session", "gdbus"]
    if any(shutil.which(tool) is None for tool in tools) or not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        print("Xvfb, xdotool, dbus-run-session, gdbus or at-spi-bus-launcher is missing "
              "(packages xvfb, xdotool, dbus-daemon, libglib2.0-bin, at-spi2-core): skipped")
        return 0
    env = dict(os.environ, **{INSIDE: "1"})
    return x_server.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)], env=env, timeout=200)


if __name__ == "__main__":
    sys.exit(main())
