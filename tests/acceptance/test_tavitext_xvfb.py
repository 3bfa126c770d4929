#!/usr/bin/env python3
"""The TaviText program as a user runs it: on an X server of its own (Xvfb),
with a registry of its own, driven by xdotool's keys, with screenshots of its
window read from the X server's framebuffer.

The window comes up named "TaviText" with the start page; Ctrl+N makes new
settings, which show the input text page with its first entry selected, and
Ctrl+S saves them: the registry then holds the working copy under
HKEY_LOCAL_MACHINE\\Software\\Quandrel\\TaviText with its eight sections, the
options and the default positions of new settings. Typing "G" on the selected
first input opens the text editor "Input text" with that letter; the rest of
"Gate %h" typed there shows in its preview with the hour, Enter takes the
text, and the next Ctrl+S saves it as input 0001. The navigation bar on the
left is painted gray (128, 128, 128); a click on its button "Groups" turns
to the group page, and F9 opens the send dialog "Send", which Escape closes.
From the keyboard, with the settings open: the menus File, View, Options and
Help open by their Alt+letters and close with Escape, then Ctrl+P opens
"Print", whose "&Cancel" Alt+C clicks; the program writes no line of an
ambiguous short cut."""

import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from server_console import BIN  # noqa: E402
from keyboard_walk import check_unambiguous, goes, press, shows, walk_menus  # noqa: E402
import x_server  # noqa: E402
from xvfb_screen import Screen  # noqa: E402

FRAMEBUFFER = "HALCYRA_TAVITEXT_FRAMEBUFFER"  # set for the run under the X server
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SHOTS = os.path.join(os.path.abspath(BIN), "..", "screenshots")
SECTIONS = ["Input Text", "Alarm Text", "Macro Text", "Output Text", "Input Group", "Output Group", "Positions",
            "Options"]
GRAY = (128, 128, 128)
NAVIGATION_BAR = (12, 300)  # between the panel's border and the buttons
FIRST_ROW = (300, 132)
GROUPS_BUTTON = (57, 390)  # the fifth button of the sheet "Text"  # the first entry of the input text list, where the start page is blank


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def find_window(seconds=30, name="TaviText"):
    found = []

    def mapped():
        found[:] = xdotool("search", "--onlyvisible", "--name", "^%s$" % name).split()
        return bool(found)

    return found[0] if wait_until(mapped, seconds) else None


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot(window, name):
    x, y, width, height = geometry(window)
    path = os.path.normpath(os.path.join(SHOTS, name))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    Screen(os.path.join(os.environ[FRAMEBUFFER], "Xvfb_screen0")).save_png(path, x, y, width, height)
    return path


def colour(window, at):
    x, y, _, _ = geometry(window)
    return Screen(os.path.join(os.environ[FRAMEBUFFER], "Xvfb_screen0")).pixel(x + at[0], y + at[1])


def hive(registry):
    path = os.path.join(registry, "HKLM.reg")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def saved(text):
    keys = re.findall(r"^\[HKEY_LOCAL_MACHINE\\Software\\Quandrel\\TaviText\\([^\]]+)\]", text, re.M)
    return keys


def drive(window, registry):
    check(xdotool("getwindowname", window) == "TaviText", "the window is named TaviText")
    start = screenshot(window, "tavitext_xvfb_start.png")
    check(hive(registry) == "" or not saved(hive(registry)), "the registry holds no working copy yet")
    xdotool("windowfocus", "--sync", window)
    on_start_page = colour(window, FIRST_ROW)
    check(colour(window, NAVIGATION_BAR) == GRAY, "the navigation bar is painted gray")
    xdotool("key", "--delay", "50", "ctrl+n")
    check(wait_until(lambda: colour(window, FIRST_ROW) != on_start_page, 20),
          "Ctrl+N: the input text page with its first entry selected replaces the start page")
    xdotool("key", "--delay", "50", "ctrl+s")
    check(wait_until(lambda: sorted(saved(hive(registry))) == sorted(SECTIONS), 30),
          "Ctrl+N, Ctrl+S: the working copy holds the eight sections (%s)" % saved(hive(registry)))
    # The sections' keys come before their values: wait for the values too.
    check(wait_until(lambda: '"Input Size"="32"' in hive(registry) and '"Date"="%D.%M.%Y"' in hive(registry), 30),
          "the options of new settings")
    positions = ['"Date I1OA VerticalAlign"="bottom"', '"Date I2OA Active"="false"', '"Time I1OA HorizontalAlign"="right"']
    check(wait_until(lambda: all(p in hive(registry) for p in positions), 30),
          "the default positions (Date at the bottom on I1OA only: %s)"
          % re.findall(r'"Date I[12]OA [A-Za-z]+"="[^"]*"', hive(registry)))
    after = screenshot(window, "tavitext_xvfb_new.png")
    # The menus by their mnemonics; Ctrl+P after them opens the print choice.
    # (Without a window manager nothing gives the window the focus back after
    # the save's progress window.)
    xdotool("windowfocus", "--sync", window)
    walk_menus([("alt+f", "File"), ("alt+v", "View"), ("alt+o", "Options"), ("alt+h", "Help")])
    press("ctrl+p")
    if check(shows("Print"), "after the menus, Ctrl+P opens \"Print\""):
        press("alt+c")
        check(goes("Print"), "Alt+C clicks its \"Cancel\"")
    # A typed letter on the selected entry opens the editor with it; Enter takes the text.
    xdotool("mousemove", "--window", window, str(FIRST_ROW[0]), str(FIRST_ROW[1]), "click", "1")
    xdotool("key", "--delay", "50", "shift+g")
    editor = find_window(20, "Input text")
    editing = None
    if check(editor is not None, "typing G on the first input opens the text editor"):
        xdotool("windowfocus", "--sync", editor)
        xdotool("type", "--delay", "80", "ate %h")
        editing = screenshot(editor, "tavitext_xvfb_editor.png")
        xdotool("key", "--delay", "50", "Return")
        check(wait_until(lambda: not xdotool("search", "--onlyvisible", "--name", "^Input text$"), 20),
              "Enter closes the editor with the text taken")
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--delay", "50", "ctrl+s")
        check(wait_until(lambda: '"0001"="Gate %h"' in hive(registry), 30),
              "Ctrl+S saves the edited input text (%s)" % re.findall(r'"0001"="[^"]*"', hive(registry)))
    # The mouse on the page button "Groups" turns the page: the list's first row gives way to the group choice.
    on_input_page = colour(window, FIRST_ROW)
    xdotool("mousemove", "--window", window, str(GROUPS_BUTTON[0]), str(GROUPS_BUTTON[1]), "click", "1")
    check(wait_until(lambda: colour(window, FIRST_ROW) != on_input_page, 20),
          "a click on the page button Groups shows the group page")
    xdotool("mousemove", "--window", window, "400", "300")
    groups = screenshot(window, "tavitext_xvfb_groups.png")
    # F9 (File, Send...) opens the send dialog; Escape cancels it.
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--delay", "50", "F9")
    send = find_window(20, "Send")
    sending = None
    if check(send is not None, "F9 opens the send dialog"):
        sending = screenshot(send, "tavitext_xvfb_send.png")
        xdotool("windowfocus", "--sync", send)
        xdotool("key", "--delay", "50", "Escape")
        check(wait_until(lambda: not xdotool("search", "--onlyvisible", "--name", "^Send$"), 20),
              "Escape closes the send dialog")
    print("screenshots: %s, %s, %s, %s, %s" % (start, after, editing, groups, sending))


def scenario():
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        env = dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_RUN_DIR=os.path.join(folder, "run"),
                   HALCYRA_CHECK_SHORTCUTS="1")
        env.pop("QT_QPA_PLATFORM", None)
        if not check(wait_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                       timeout=30).returncode == 0, 10), "the X server answers"):
            return 1
        program = subprocess.Popen([os.path.join(BIN, "TaviText")], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            window = find_window()
            if check(window is not None, "the main window shows"):
                drive(window, registry)
        finally:
            # Without a window manager nothing asks the window to close.
            program.send_signal(signal.SIGTERM)
            try:
                output = program.communicate(timeout=20)[0]
            except subprocess.TimeoutExpired:
                program.kill()
                output = program.communicate()[0]
            if output:
                print(output.decode("utf-8", "replace")[-3000:])
            check_unambiguous(output)
    return 1 if failures else 0


def main():
    if os.environ.get(FRAMEBUFFER):
        return scenario()
    with tempfile.TemporaryDirectory() as framebuffer:
        env = dict(os.environ, **{FRAMEBUFFER: framebuffer})
        return x_server.run([sys.executable, os.path.abspath(__file__)], env=env, timeout=200,
                            screen="%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), fbdir=framebuffer,
                            log=os.path.join(framebuffer, "xvfb.log"))


if __name__ == "__main__":
    sys.exit(main())
