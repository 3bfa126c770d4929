#!/usr/bin/env python3
"""TaviAPITestClient as a user starts it: on an X server of its own
(Xvfb, x_server.py), with a registry folder of its own that holds the settings of an
older version under the maker's former name "Quändrel", and a font
configuration that names the project's DejaVu and Liberation faces only (the tab to click is
where those faces wrap the tab rows).

The window comes up named "TaviAPI Test Client", 750 x 644 times the host's
design scale, centred on the
screen; its "Server" page shows no lime pixel (the lamps are black), a click on
the tab "System statistics" brings up that page with its 18 lime circles; the
screenshots are read from the X server's framebuffer. The window is then closed
as its close button closes it (the WM_DELETE_WINDOW message of the window
manager protocol, sent with Xlib through ctypes since there is no window
manager): the program ends with exit code 0, and the registry file holds the
current settings key with the older version's values and command list, and
no key of the program under the former name. A second start with
"/CONFIG:Lab2" names its window and its settings key after the configuration.
A third start beside a window manager (twm) shows the caption in the title
bar of the window's frame, photographed with the frame. The program's Parts
give it no menu and no short cut: its output has no line of an ambiguous one
(every window it makes is checked, HALCYRA_CHECK_SHORTCUTS).

The registry file is written and read here in the regedit export format,
independently of the program's own code."""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from keyboard_walk import check_unambiguous  # noqa: E402
from server_console import BIN  # noqa: E402
import x_server  # noqa: E402
from design_scale import design_scale  # noqa: E402
from xvfb_screen import Screen  # noqa: E402

FRAMEBUFFER = "HALCYRA_TESTCLIENT_FRAMEBUFFER"  # set for the run under the X server
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
WIDTH, HEIGHT = 750, 644  # the start size in design pixels, drawn times the host's design scale
SCREENSHOT_DIR = os.path.join(os.path.abspath(BIN), "..", "screenshots")
LIME = (0, 255, 0)
STATISTICS_TAB = (640, 46)  # in the window: "System statistics", in the lower row of tabs
# The tabs wrap into rows by their captions' widths, so the place of a tab is
# the faces' doing: the program sees the project's fonts (fonts-dejavu-core and
# the host's fonts-liberation2) only, whatever else the machine has.
PROJECT_FONTS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"]
CURRENT = "HKEY_CURRENT_USER\\Software\\Quandrel\\Halcyra\\TaviApiTestClient"
LEGACY = "HKEY_CURRENT_USER\\Software\\Qu\u00e4ndrel\\Halcyra\\TaviApiTestClient"

LEGACY_FILE = ("Windows Registry Editor Version 5.00\n\n"
               "[" + LEGACY + "]\n"
               "\"Server\"=\"10.1.2.3\"\n"
               "\"User1\"=\"operator\"\n\n"
               "[" + LEGACY + "\\CmdList]\n"
               "\"00000\"=\"CrossSwitch(2,3,0)\"\n\n")


def read_hive(path):
    """The sections of a regedit file: key path -> list of value lines."""
    sections, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], [])
            elif line and current is not None:
                current.append(line)
    return sections


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def find_window(name, seconds=30):
    found = []

    def mapped():
        found[:] = xdotool("search", "--onlyvisible", "--name", name).split()
        return bool(found)

    return found[0] if wait_until(mapped, seconds) else None


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def xlib_library():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    return xlib


def close_window(window):
    """Sends the window manager's WM_DELETE_WINDOW message to the window."""
    xlib = xlib_library()
    display = xlib.XOpenDisplay(None)
    if not display:
        return False
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)
    return sent != 0


def frame_of(window):
    """The window a window manager put around the window; None while it has none."""
    xlib = xlib_library()
    display = xlib.XOpenDisplay(None)
    if not display:
        return None
    root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    ok = xlib.XQueryTree(display, int(window), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                         ctypes.byref(count))
    if children:
        xlib.XFree(children)
    xlib.XCloseDisplay(display)
    return str(parent.value) if ok and parent.value != root.value else None


# The window manager's settings: windows where they ask to be, its own fonts
# the X server's built-in one.
TWMRC = ('UsePPosition "on"\nRandomPlacement\nNoGrabServer\nBorderWidth 1\n' +
         "".join('%s "fixed"\n' % font for font in ("TitleFont", "ResizeFont", "MenuFont", "IconFont",
                                                     "IconManagerFont")))


class Program:
    """TaviAPITestClient started with the arguments and the folder's registry."""

    def __init__(self, env, *arguments):
        self.process = subprocess.Popen([os.path.join(BIN, "TaviAPITestClient"), *arguments], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def close(self, window):
        """Closes the window; the exit code, None when the program did not end."""
        if window is None or not close_window(window):
            self.process.kill()
        try:
            output = self.process.communicate(timeout=30)[0]
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            return None
        if self.process.returncode != 0 and output:
            print(output.decode("utf-8", "replace")[-3000:])
        check_unambiguous(output or b"")
        return self.process.returncode


def lime_pixels(screen, x, y, width, height):
    count = 0
    for row in range(y, y + height, 2):
        for column in range(x, x + width, 2):
            if screen.pixel(column, row) == LIME:
                count += 1
    return count


def first_start(env, framebuffer, registry):
    program = Program(env)
    window = find_window("TaviAPI Test Client")
    if not check(window is not None, "the main window shows"):
        program.close(None)
        return
    name = xdotool("getwindowname", window)
    check(name == "TaviAPI Test Client", "it is named \"TaviAPI Test Client\" (%s)" % name)
    x, y, width, height = geometry(window)
    check(design_scale((width, height), (WIDTH, HEIGHT)) is not None,
          "it is 750 x 644 times one factor (%d x %d)" % (width, height))
    check((x, y) == ((SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2),
          "it is centred on the screen (%d, %d)" % (x, y))
    frame = os.path.join(framebuffer, "Xvfb_screen0")
    check(wait_until(lambda: Screen(frame).pixel(x + width // 2, y + height - 20) != (0, 0, 0), 20),
          "the window is painted")
    check(lime_pixels(Screen(frame), x, y, width, height) == 0, "the \"Server\" page shows no lime pixel")
    os.makedirs(SCREENSHOT_DIR, exist_ok=True)
    Screen(frame).save_png(os.path.join(SCREENSHOT_DIR, "testclient_xvfb.png"), x, y, width, height)

    # The tabs wrap into two rows; the row of the current page ("Server") lies
    # next to the pages, and "System statistics" is in it.
    xdotool("mousemove", "--window", window, str(STATISTICS_TAB[0]), str(STATISTICS_TAB[1]), "click", "1")
    check(wait_until(lambda: lime_pixels(Screen(frame), x, y, width, height) >= 18 * 10, 20),
          "a click on the tab \"System statistics\" shows its page with the lime circles")
    Screen(frame).save_png(os.path.join(SCREENSHOT_DIR, "testclient_xvfb_statistics.png"), x, y, width, height)

    code = program.close(window)
    check(code == 0, "closing the window ends the program with exit code 0 (%s)" % code)
    hive = read_hive(os.path.join(registry, "HKCU.reg"))
    values = hive.get(CURRENT) or []
    check(values[:2] == ['"Server"="10.1.2.3"', '"User1"="operator"'],
          "the current key holds the older version's values (%s)" % values[:2])
    # The close saved the window's settings after them: the page shown last, the
    # password only in its protected form.
    check('"ActiveActionPage"=dword:00000007' in values, "and the page shown last")
    check(any(line.startswith('"Pwd1"=hex:') for line in values) and 'bravopine' not in "".join(values),
          "and the password protected")
    check(hive.get(CURRENT + "\\CmdList") == ['"00000"="CrossSwitch(2,3,0)"'],
          "and its command list (%s)" % hive.get(CURRENT + "\\CmdList"))
    check(not any(key.startswith(LEGACY) for key in hive), "no key of the program is left under the former name")


def configured_start(env, registry):
    program = Program(env, "/CONFIG:Lab2")
    window = find_window("Lab2")
    name = xdotool("getwindowname", window) if window else ""
    check(name == "TaviAPI Test Client  [ Lab2 ]", "with /CONFIG:Lab2 the window is named after it (%s)" % name)
    check(program.close(window) == 0, "and ends with exit code 0")
    hive = read_hive(os.path.join(registry, "HKCU.reg"))
    check(CURRENT + "_Lab2" in hive, "its settings key is TaviApiTestClient_Lab2")


def framed_start(env, framebuffer, folder):
    """The program beside twm: the caption in the title bar of its frame."""
    rc = os.path.join(folder, "twmrc")
    with open(rc, "w") as f:
        f.write(TWMRC)
    manager = subprocess.Popen(["twm", "-f", rc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = Program(env)
    try:
        window = find_window("TaviAPI Test Client")
        frame = []

        def framed():
            frame[:] = [frame_of(window)] if window else []
            return bool(frame and frame[0])

        if not check(window is not None and wait_until(framed, 20), "the window manager frames the window"):
            return
        x, y, width, height = geometry(frame[0])
        cx, cy, cwidth, cheight = geometry(window)
        check(height > cheight and cy > y, "the frame has a title bar above the window (%d, %d)" % (y, cy))
        screen = os.path.join(framebuffer, "Xvfb_screen0")
        # The title bar holds the caption's dark text on its light ground.
        check(wait_until(lambda: sum(Screen(screen).pixel(px, y + (cy - y) // 2) == (0, 0, 0)
                                     for px in range(x, x + width // 3)) > 20, 20),
              "the title bar shows its text")
        check(wait_until(lambda: Screen(screen).pixel(cx + cwidth // 2, cy + cheight - 20) != (0, 0, 0), 20),
              "the framed window is painted")
        Screen(screen).save_png(os.path.join(SCREENSHOT_DIR, "testclient_xvfb_framed.png"), x, y, width, height)
    finally:
        check(program.close(window) == 0, "the framed window ends with exit code 0")
        manager.terminate()
        manager.wait(timeout=10)


def project_fonts_only(folder):
    """A fontconfig configuration naming the project's fonts only; its path."""
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                "%s  <cachedir>%s</cachedir>\n"
                '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n'
                % ("".join("  <dir>%s</dir>\n" % d for d in PROJECT_FONTS), os.path.join(folder, "fontcache")))
    return path


def display_answers():
    return subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, timeout=30).returncode == 0


def scenario(framebuffer):
    if not check(wait_until(display_answers, 10), "the X server %s answers" % os.environ.get("DISPLAY")):
        return 1
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        with open(os.path.join(registry, "HKCU.reg"), "w", encoding="utf-8") as f:
            f.write(LEGACY_FILE)
        env = dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_RUN_DIR=os.path.join(folder, "run"),
                   XDG_RUNTIME_DIR=folder, HALCYRA_CHECK_SHORTCUTS="1",
                   FONTCONFIG_FILE=project_fonts_only(folder))
        env.pop("QT_QPA_PLATFORM", None)
        first_start(env, framebuffer, registry)
        configured_start(env, registry)
        if shutil.which("twm"):
            framed_start(env, framebuffer, folder)
        else:
            print("twm is missing (package twm): the caption in a frame is not photographed")
    print("screenshots: %s" % os.path.normpath(SCREENSHOT_DIR))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(x_server.run_script(__file__, scenario, FRAMEBUFFER, SCREEN_WIDTH, SCREEN_HEIGHT))
