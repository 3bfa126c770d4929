#!/usr/bin/env python3
"""The Dask program as a user runs it: on an X server of its own (Xvfb),
against the real server in a network namespace of its own, driven by
xdotool's keys and mouse, with a screenshot of its window read from the X
server's framebuffer.

The window comes up centred, 402 x 415 times the host's design scale, named "Crossbar control QUÄNDREL GmbH"
(with the application's title "Halcyra Dask" after it, as Qt names X11
windows), with the monitor field grey and the red indicator; a click on "Connect" turns the
indicator lime; the keys 3, Tab, Tab, 2 and Enter switch camera 2 to monitor 3
(operator A receives CrossSwitch(2,3,0)); the left arrow held down pans
(PanLeft(2,0) arrives while it is held) until it is let go (PanStop(2)); F3
sends CustomAction(3,"sysadmin"), and each of F1 to F4 sends its
CustomAction(n,"sysadmin") once (the program writes no line of an ambiguous
short cut); the panel's registry then holds the settings of the connect."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dask_case import (CROSS_SWITCH, CUSTOM_ACTION, DEFAULT_DIGEST, PAN_LEFT, PAN_STOP, Peers,  # noqa: E402
                       check_in_order, check_settings)
from halcyra_client import check, run_server, wait_until  # noqa: E402
from keyboard_walk import check_unambiguous  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402
import x_server  # noqa: E402
from design_scale import design_scale, scaled  # noqa: E402
from xvfb_screen import Screen  # noqa: E402

FRAMEBUFFER = "HALCYRA_DASK_FRAMEBUFFER"  # set for the run under the X server
SCREEN_WIDTH, SCREEN_HEIGHT = 800, 600
# The form's caption alone: the application's title "Halcyra Dask" names no window.
TITLE = "Crossbar control QU\u00c4NDREL GmbH"
SCREENSHOT_START = os.path.join(os.path.abspath(BIN), "..", "screenshots", "dask_xvfb_start.png")
SCREENSHOT = os.path.join(os.path.abspath(BIN), "..", "screenshots", "dask_xvfb.png")

# Places in the window (the form's client area, there is no window manager), in
# the form's design pixels: the host draws them times its design scale.
DESIGN_SIZE = (402, 415)
CONNECT = (343, 305)
LAMP = (306, 344)
LEFT_ARROW = (198, 150)
CAMERA_FIELD = (16, 30)
MONITOR_FIELD = (144, 30)
LIME, RED, GREY, BLACK = (0, 255, 0), (255, 0, 0), (128, 128, 128), (0, 0, 0)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def display_answers():
    return subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, timeout=30).returncode == 0


def find_window(seconds=30):
    """The panel's window id, once it is mapped."""
    found = []

    def mapped():
        ids = xdotool("search", "--onlyvisible", "--name", "Crossbar control").split()
        found[:] = ids
        return bool(ids)

    return found[0] if wait_until(mapped, seconds) else None


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class Panel:
    """The running window: its place on the screen and the pixels it shows."""

    def __init__(self, window, framebuffer):
        self.window = window
        self.framebuffer = os.path.join(framebuffer, "Xvfb_screen0")
        self.x, self.y, self.width, self.height = geometry(window)
        self.scale = design_scale((self.width, self.height), DESIGN_SIZE)

    def at(self, point):
        return scaled(point, self.scale or 1.0)

    def colour(self, at):
        at = self.at(at)
        return Screen(self.framebuffer).pixel(self.x + at[0], self.y + at[1])

    def shows(self, at, colour, seconds=20):
        return wait_until(lambda: self.colour(at) == colour, seconds)

    def click(self, at):
        at = self.at(at)
        xdotool("mousemove", "--window", self.window, str(at[0]), str(at[1]), "click", "1")

    def keys(self, *names):
        xdotool("key", "--delay", "30", *names)

    def screenshot(self, path):
        Screen(self.framebuffer).save_png(path, self.x, self.y, self.width, self.height)


def drive(panel, peers):
    name = xdotool("getwindowname", panel.window)
    check(name == TITLE, "the window is named %s (%s)" % (TITLE, name))
    check(panel.scale is not None, "its client area is 402 x 415 times one factor (%d x %d)"
          % (panel.width, panel.height))
    check((panel.x, panel.y) == ((SCREEN_WIDTH - panel.width) // 2, (SCREEN_HEIGHT - panel.height) // 2),
          "it is centred on the screen (%d, %d)" % (panel.x, panel.y))
    check(panel.shows(LAMP, RED), "the indicator is red")
    check(panel.colour(MONITOR_FIELD) == GREY and panel.colour(CAMERA_FIELD) == BLACK,
          "the monitor field is grey, the camera field black")
    panel.screenshot(SCREENSHOT_START)
    xdotool("windowfocus", panel.window)

    panel.click(CONNECT)
    check(panel.shows(LAMP, LIME), "Connect turns the indicator lime")
    panel.keys("3", "Tab", "Tab", "2")
    check(panel.shows(CAMERA_FIELD, GREY) and panel.colour(MONITOR_FIELD) == BLACK,
          "two Tabs select the camera field (grey)")
    panel.keys("Return")
    switch = (CROSS_SWITCH[0], [2, 3, 0])
    check(switch in peers.actions([switch]), "the keys 3, Tab, Tab, 2, Enter: A receives CrossSwitch(2,3,0)")

    arrow = panel.at(LEFT_ARROW)
    xdotool("mousemove", "--window", panel.window, str(arrow[0]), str(arrow[1]), "mousedown", "1")
    pan, stop = (PAN_LEFT[0], [2, 0]), (PAN_STOP[0], [2])
    held = peers.actions([pan])
    check(pan in held and stop not in held, "while the left arrow is held: PanLeft(2,0) and no stop")
    xdotool("mouseup", "1")
    panel.keys("F3")
    custom = (CUSTOM_ACTION[0], [3, "sysadmin"])
    check_in_order(peers.actions([stop, custom]), [switch, pan, stop, custom],
                   "then PanStop(2) when it is let go, and F3 sends CustomAction(3,\"sysadmin\")")
    # Each short cut once: F1, F2 and F4, then F1 again behind them, so that a
    # second action of any of them would have come before it.
    panel.keys("F1", "F2", "F4", "F1")
    pads = [(CUSTOM_ACTION[0], [n, "sysadmin"]) for n in (1, 2, 3, 4)]
    seen = peers.actions(pads + pads[:1])
    check([seen.count(pad) for pad in pads] == [2, 1, 1, 1],
          "F1, F2, F3 and F4 each send their CustomAction once (received %s)" % seen)
    panel.screenshot(SCREENSHOT)
    print("screenshots: %s, %s" % (os.path.normpath(SCREENSHOT_START), os.path.normpath(SCREENSHOT)))


def scenario(_server):
    peers = Peers()
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"),
                   HALCYRA_RUN_DIR=os.path.join(folder, "run"), HALCYRA_CLOCK_READONLY="1",
                   HALCYRA_CHECK_SHORTCUTS="1")
        env.pop("QT_QPA_PLATFORM", None)
        os.makedirs(env["HALCYRA_REGISTRY"])
        if not check(wait_until(display_answers, 10), "the X server %s answers" % os.environ.get("DISPLAY")):
            print(subprocess.run("ls -la /tmp/.X11-unix /tmp/.X*-lock; ps -ef | grep [X]vfb", shell=True,
                                 capture_output=True, text=True).stdout)
        dask = subprocess.Popen([os.path.join(BIN, "Dask")], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        try:
            window = find_window()
            if check(window is not None, "the panel's window shows"):
                drive(Panel(window, os.environ[FRAMEBUFFER]), peers)
            else:
                with open(os.path.join(os.environ[FRAMEBUFFER], "xvfb.log"), errors="replace") as log:
                    print("X server: " + log.read()[-2000:])
        finally:
            # Without a window manager nothing asks the window to close.
            dask.send_signal(signal.SIGTERM)
            try:
                output = dask.communicate(timeout=20)[0]
            except subprocess.TimeoutExpired:
                dask.kill()
                output = dask.communicate()[0]
            if output:
                print(output.decode("utf-8", "replace")[-3000:])
            check_unambiguous(output)
        check_settings(env, "localhost", "sysadmin", DEFAULT_DIGEST)
    peers.close()


def under_x_server():
    """This script again, on an X server of its own with its framebuffer in a folder."""
    with tempfile.TemporaryDirectory() as framebuffer:
        env = dict(os.environ, **{FRAMEBUFFER: framebuffer})
        return x_server.run([sys.executable, os.path.abspath(__file__)], env=env, timeout=280,
                            screen="%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), fbdir=framebuffer,
                            log=os.path.join(framebuffer, "xvfb.log"))


def main():
    if os.environ.get(FRAMEBUFFER):
        return run_server(scenario)
    return run_isolated(under_x_server, __file__)


if __name__ == "__main__":
    sys.exit(main())
