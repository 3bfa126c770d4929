#!/usr/bin/env python3
"""TaviSet as a user starts it: beside a real server in a network namespace
of its own, on an X server of its own (Xvfb, x_server.py), with a registry
folder that holds the saved connection "Lab" (127.0.0.1, Sysadmin with the
server's default digest).

The main window comes up named "Halcyra - TaviSet". From the keyboard (keys
typed to the window that has the focus): each of the six main menus opens by
its Alt+letter and closes with Escape; after Alt+H and Escape, Ctrl+M opens
the connection list of libTaviAPIDlgs.so ("Connect..."), whose menu
"Connections" opens by Alt+C. A click on the saved connection's row and on
"Connect" connect it, the server's setup is read and the system log gets
"TAVISET: CONNECTED; ... TAVI_USER: 'Sysadmin'; TAVI_HOST: '127.0.0.1'"; the
screenshot of the connected window is read from the X server's framebuffer.
Ctrl+S then asks "Setup to server" (Escape answers No); the hidden menu
entries work by their keys: Ctrl+Alt+S shows "Special conditions" in the
Server menu (it grows by a row), Ctrl+Alt+E opens the tree editor "Halcyra
Editor", which closes after its question with Alt+N (No). The program writes no line of an ambiguous short cut. The Clients group's Add
opens "New Client", which Escape closes. Every window's X name is its caption
alone, without the program's name after it. Closing the
window (WM_DELETE_WINDOW) disconnects: the log gets "TAVISET: DISCONNECTED; ..."
and the program ends with exit code 0."""

import os
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402
from test_server_sessions import check as server_check, run_with_server  # noqa: E402
from keyboard_walk import check_unambiguous, goes, open_menu, press, shows, walk_menus  # noqa: E402
from test_testclient_xvfb import close_window, display_answers, find_window, geometry, xdotool  # noqa: E402
import x_server  # noqa: E402
from xvfb_screen import Screen  # noqa: E402

FRAMEBUFFER = "HALCYRA_TAVISET_FRAMEBUFFER"  # set for the run under the X server
SCREENSHOT_DIR = os.path.join(os.path.abspath(BIN), "..", "screenshots")
DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"  # the server's default for Sysadmin
MAIN_DESIGN_WIDTH = 560  # the main form's client width in design pixels
MENUS = [("alt+f", "File"), ("alt+s", "Server"), ("alt+c", "Client"), ("alt+u", "User"), ("alt+t", "Tools"),
         ("alt+h", "Help")]
LAB = "HKEY_CURRENT_USER\\Software\\Quandrel\\Halcyra\\Connections\\Lab"
REGISTRY_FILE = ("Windows Registry Editor Version 5.00\n\n"
                 "[" + LAB + "]\n"
                 "\"Address\"=\"127.0.0.1\"\n"
                 "\"UserName\"=\"Sysadmin\"\n"
                 "\"ConfigBool\"=dword:00000001\n"
                 "\"AutoConnect\"=dword:00000000\n"
                 "\"ConfigState\"=\"" + DIGEST + "\"\n"
                 "\"ConnectionType\"=dword:00000001\n\n")


class SystemLog:
    """A datagram socket standing in for the system log (HALCYRA_SYSLOG_SOCKET)."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(path)
        self.sock.settimeout(0.2)
        self.lines = []

    def line(self, start, seconds=30):
        """The first line of the program from "TAVISET: <start>" on; None when none came."""
        def arrived():
            try:
                data = self.sock.recv(65536).decode("utf-8", "replace")
                at = data.find("TAVISET: ")
                if at >= 0:
                    self.lines.append(data[at:])
            except socket.timeout:
                pass
            return any(line.startswith("TAVISET: " + start) for line in self.lines)

        if not wait_until(arrived, seconds):
            return None
        return next(line for line in self.lines if line.startswith("TAVISET: " + start))


def check_name(window, caption):
    """The window's X name is the caption alone."""
    name = xdotool("getwindowname", window)
    check(name == caption, "the window is named %r (%r)" % (caption, name))


def scenario(framebuffer):
    if not check(wait_until(display_answers, 10), "the X server %s answers" % os.environ.get("DISPLAY")):
        return 1
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        with open(os.path.join(registry, "HKCU.reg"), "w", encoding="utf-8") as f:
            f.write(REGISTRY_FILE)
        log = SystemLog(os.path.join(folder, "syslog"))
        env = dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_RUN_DIR=os.path.join(folder, "run"),
                   XDG_RUNTIME_DIR=folder, HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "syslog"),
                   HALCYRA_CHECK_SHORTCUTS="1")
        env.pop("QT_QPA_PLATFORM", None)
        program = subprocess.Popen([os.path.join(BIN, "TaviSet")], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        window = find_window("Halcyra - TaviSet")
        try:
            if not check(window is not None, "the main window shows"):
                return 1
            check_name(window, "Halcyra - TaviSet")
            xdotool("windowfocus", "--sync", window)
            walk_menus(MENUS)
            press("ctrl+m")
            dialog = find_window("Connect...")
            if not check(dialog is not None, "after Alt+H and Escape, Ctrl+M opens the connection list \"Connect...\""):
                return 1
            check_name(dialog, "Connect...")
            xdotool("windowfocus", "--sync", dialog)
            walk_menus([("alt+c", "Connections")])
            frame = os.path.join(framebuffer, "Xvfb_screen0")
            dx, dy, dwidth, dheight = geometry(dialog)
            wait_until(lambda: Screen(frame).pixel(dx + dwidth // 2, dy + dheight // 2) != (0, 0, 0), 10)
            os.makedirs(SCREENSHOT_DIR, exist_ok=True)
            Screen(frame).save_png(os.path.join(SCREENSHOT_DIR, "taviset_xvfb_connect_list.png"), dx, dy, dwidth,
                                   dheight)
            # The saved connection's row, then "Connect" (the dialog's own layout).
            xdotool("mousemove", "--window", dialog, "60", "53", "click", "1")
            xdotool("mousemove", "--window", dialog, str(dwidth - 145), str(dheight - 31), "click", "1")
            connected = log.line("CONNECTED")
            check(connected == "TAVISET: CONNECTED; WIN_USER: '%s'; TAVI_USER: 'Sysadmin'; TAVI_HOST: '127.0.0.1'"
                  % __import__("pwd").getpwuid(os.geteuid()).pw_name,
                  "the setup is read and the log gets the connect line (%s)" % connected)
            x, y, width, height = geometry(window)
            frame = os.path.join(framebuffer, "Xvfb_screen0")
            wait_until(lambda: Screen(frame).pixel(x + width // 2, y + height - 10) != (0, 0, 0), 10)
            os.makedirs(SCREENSHOT_DIR, exist_ok=True)
            Screen(frame).save_png(os.path.join(SCREENSHOT_DIR, "taviset_xvfb_connected.png"), x, y, width, height)
            keys_after_connect(window, frame)
            # The Clients group's Add button (the window's bottom left button, its
            # middle 63 design pixels from the left and 60 above the bottom):
            # the new-entry dialog for a client.
            scale = width / MAIN_DESIGN_WIDTH
            xdotool("windowfocus", "--sync", window)
            xdotool("mousemove", "--window", window, str(round(63 * scale)), str(height - round(60 * scale)),
                    "click", "1")
            new_client = find_window("New Client")
            if check(new_client is not None, "the Clients group's Add opens \"New Client\""):
                check_name(new_client, "New Client")
                xdotool("windowfocus", "--sync", new_client)
                xdotool("key", "--window", new_client, "Escape")
                check(wait_until(lambda: not xdotool("search", "--onlyvisible", "--name", "New Client"), 10),
                      "Escape closes \"New Client\"")
        finally:
            closed = window is not None and close_window(window)
            try:
                output = program.communicate(timeout=30)[0]
            except subprocess.TimeoutExpired:
                program.kill()
                output = program.communicate()[0]
            if program.returncode != 0 or failures:
                print(output.decode("utf-8", "replace")[-3000:])
            check_unambiguous(output)
        check(closed and program.returncode == 0, "closing the window ends the program with 0 (%s)" % program.returncode)
        disconnected = log.line("DISCONNECTED", 10)
        check(disconnected is not None and "TAVI_USER: 'Sysadmin'" in disconnected,
              "closing the connected window writes the disconnect line (%s)" % disconnected)
    print("screenshots: %s" % os.path.normpath(SCREENSHOT_DIR))
    return 1 if failures else 0


def keys_after_connect(window, frame):
    """Ctrl+S asks before the setup goes to the server; the hidden entries' keys work."""
    xdotool("windowfocus", "--sync", window)
    press("ctrl+s")
    if check(shows("TaviSet"), "Ctrl+S asks \"Setup to server\""):
        press("Escape")
        check(goes("TaviSet"), "Escape answers No")
    xdotool("windowfocus", "--sync", window)
    before = open_menu("alt+s", "Server")
    press("Escape", "Escape")
    press("ctrl+alt+s")
    after = open_menu("alt+s", "Server")
    if before and after:
        check(after[3] > before[3], "Ctrl+Alt+S shows \"Special conditions\" in the Server menu (%d, then %d high)"
              % (before[3], after[3]))
        x, y, width, height = geometry(window)
        menu_bottom = max(y + height, after[1] + after[3])
        Screen(frame).save_png(os.path.join(SCREENSHOT_DIR, "taviset_xvfb_server_menu.png"), x, y, width,
                               menu_bottom - y)
    press("Escape", "Escape")
    press("ctrl+alt+e")
    editor = find_window("Halcyra Editor", 20)
    if check(editor is not None, "Ctrl+Alt+E opens the tree editor \"Halcyra Editor\""):
        # Its close asks whether to keep the changes: Alt+N, No.
        close_window(editor)
        if check(shows("TaviSet"), "closing the tree editor asks to save its changes"):
            press("alt+n")
        check(goes("Halcyra Editor"), "No closes the tree editor")


def cases(server):
    with tempfile.TemporaryDirectory() as framebuffer:
        env = dict(os.environ, **{FRAMEBUFFER: framebuffer})
        code = x_server.run([sys.executable, os.path.abspath(__file__)], env=env, timeout=200,
                            screen="1024x768x24", fbdir=framebuffer, log=os.path.join(framebuffer, "xvfb.log"))
    server_check(code == 0, "TaviSet under the X server passes")
    return None


def main():
    if os.environ.get(FRAMEBUFFER):
        return scenario(os.environ[FRAMEBUFFER])
    if not subprocess.run(["sh", "-c", "command -v Xvfb && command -v xdotool"], capture_output=True).stdout:
        print("Xvfb or xdotool is missing (packages xvfb, xdotool): skipped")
        return 0
    return run_isolated(lambda: run_with_server(cases), __file__)


if __name__ == "__main__":
    sys.exit(main())
