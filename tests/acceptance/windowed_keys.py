"""What the keyboard scripts of the windowed programs share: a server as
./run.sh starts it, in a network namespace of the script's own, whose
Sysadmin has the README's password (its recipe, tools/try_it.py password,
run before the server's first start); the script's scenario again on an X
server of its own without a window manager, its framebuffer in a folder;
the pointer parked in a corner of the screen where no window is, so that no
key reaches a window because the pointer is over it; the window that has the
X server's keyboard focus; screenshots; the scenario once more beside the
window manager twm.

    sys.exit(run(__file__, scenario, setup_client=None, also_twm=False))
        the script's main: the server, then the script again under the X
        server, which runs scenario() (with also_twm, again beside twm); with
        setup_client, the README's setup step (tools/try_it.py setup NAME)
        first
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from halcyra_client import check, failures, run_server, wait_until
from keyboard_walk import check_unambiguous
from netns import run_isolated
from server_console import BIN, SOURCE
from test_testclient_xvfb import TWMRC, close_window
import x_server
from xvfb_screen import Screen

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SHOTS = os.path.join(os.path.abspath(BIN), "..", "screenshots")
README = os.path.join(SOURCE, "README.md")
LIME = (0, 255, 0)
FRAMEBUFFER = "HALCYRA_KEYS_FRAMEBUFFER"  # set for the run under the X server


def run(script, scenario, setup_client=None, also_twm=False):
    """The script's exit code: under its X server the scenario's (with
    also_twm, run once more beside the window manager twm), else the server's
    run with the script under the X server."""
    if os.environ.get(FRAMEBUFFER):
        scenario()
        if also_twm:
            under_twm(scenario)
        return 1 if failures else 0
    return serve(script, setup_client)


def readme():
    with open(README, encoding="utf-8") as f:
        return f.read()


def readme_password():
    """The password of the README's recipe (python3 tools/try_it.py password '...')."""
    found = re.search(r"^python3 tools/try_it\.py password '([^']+)'$", readme(), re.M)
    return found.group(1) if found else None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def tools_available():
    return subprocess.run(["sh", "-c", "command -v Xvfb && command -v xdotool"], capture_output=True).returncode == 0


def run_line(env, *words):
    done = subprocess.run(words, cwd=SOURCE, env=dict(env, HALCYRA_BIN_DIR=BIN), capture_output=True, timeout=90)
    check(done.returncode == 0, "%s: exit code 0 (%r)" % (" ".join(words), done.stderr[-300:]))


def under_twm(scenario):
    """The scenario again beside twm, a window manager that hands the keyboard
    to no window when one goes."""
    if not shutil.which("twm"):
        print("twm is missing (package twm): the keys beside a window manager are not tried")
        return
    with tempfile.TemporaryDirectory() as folder:
        rc = os.path.join(folder, "twmrc")
        with open(rc, "w") as f:
            f.write(TWMRC)
        manager = subprocess.Popen(["twm", "-f", rc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            print("beside twm:")
            scenario()
        finally:
            manager.terminate()
            manager.wait(timeout=10)


def serve(script, setup_client=None):
    """The script's main: Xvfb and xdotool there, the server with the
    README's password, then the script under the X server; the exit code."""
    if not tools_available():
        print("Xvfb or xdotool is missing (packages xvfb, xdotool): skipped")
        return 0
    password = readme_password()
    holder = {}

    def prepare(env):
        holder["env"] = env
        if check(password is not None, "the README's recipe names a password"):
            run_line(env, sys.executable, "tools/try_it.py", "password", password)

    def scenario(server):
        env = holder["env"]
        if password is None:
            return
        if setup_client:
            run_line(env, sys.executable, "tools/try_it.py", "setup", setup_client)
        with tempfile.TemporaryDirectory() as framebuffer:
            child = dict(env, HALCYRA_README_PASSWORD=password, **{FRAMEBUFFER: framebuffer})
            code = x_server.run([sys.executable, os.path.abspath(script)], env=child, timeout=250,
                                screen="%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), fbdir=framebuffer,
                                log=os.path.join(framebuffer, "xvfb.log"))
        check(code == 0, "the keys under the X server do what they should (exit code %s)" % code)

    return run_isolated(lambda: run_server(scenario, prepare), script)


def program_env(folder, **extra):
    """A program's environment: a registry and run folder of its own in
    folder, the xcb platform, every window checked for short cuts held twice."""
    env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"),
               HALCYRA_RUN_DIR=os.path.join(folder, "run"), XDG_RUNTIME_DIR=folder, HALCYRA_CHECK_SHORTCUTS="1",
               **extra)
    os.makedirs(env["HALCYRA_REGISTRY"], exist_ok=True)
    env.pop("QT_QPA_PLATFORM", None)
    return env


class Program:
    """A windowed program of build/bin started with the environment; its
    output is read when it ends."""

    def __init__(self, name, env, *arguments):
        self.name = name
        self.process = subprocess.Popen([os.path.join(BIN, name), *arguments], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)

    def close(self, window):
        """Closes the window as its close button would (the window manager
        protocol's WM_DELETE_WINDOW); checks that the program ends with exit
        code 0 and wrote no line of a short cut held twice."""
        closed = window is not None and close_window(window)
        try:
            output = self.process.communicate(timeout=30)[0]
        except subprocess.TimeoutExpired:
            self.process.kill()
            output = self.process.communicate()[0]
        if failures:
            print(output.decode("utf-8", "replace")[-3000:])
        check_unambiguous(output)
        check(closed and self.process.returncode == 0,
              "closing its window ends %s with exit code 0 (%s)" % (self.name, self.process.returncode))


def park_pointer():
    """The pointer to the screen's bottom right corner; whether no window is under it."""
    xdotool("mousemove", "--sync", str(SCREEN_WIDTH - 1), str(SCREEN_HEIGHT - 1))
    return pointer_on_root()


def pointer_on_root():
    values = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").splitlines() if "=" in line)
    root = xdotool("search", "--maxdepth", "0", "--name", "")  # the root window is the only one at depth 0
    return values.get("WINDOW") in root.split()


def visible(title):
    """The visible windows named title exactly."""
    return xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).split()


def window_of(title, seconds=30):
    found = []

    def shown():
        found[:] = visible(title)
        return bool(found)

    return found[0] if wait_until(shown, seconds) else None


def gone(title, seconds=20):
    return wait_until(lambda: not visible(title), seconds)


def new_window(title, known, seconds=20):
    """A visible window of that title that is none of the known ones; None when none shows."""
    found = []

    def shown():
        found[:] = [window for window in visible(title) if window not in known]
        return bool(found)

    return found[0] if wait_until(shown, seconds) else None


def window_gone(window, seconds=20):
    """Whether the window is no longer shown."""
    return wait_until(lambda: window not in xdotool("search", "--onlyvisible", "--name", "").split(), seconds)


def focused():
    """The window that has the X server's keyboard focus."""
    return xdotool("getwindowfocus")


def has_focus(window, seconds=10):
    return wait_until(lambda: focused() == window, seconds)


def press(*keys):
    xdotool("key", "--delay", "60", *keys)


def type_text(text):
    xdotool("type", "--delay", "60", text)


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screen():
    return Screen(os.path.join(os.environ[FRAMEBUFFER], "Xvfb_screen0"))


def screenshot(window, name):
    """The window's part of the screen as build/screenshots/name; its path."""
    x, y, width, height = geometry(window)
    path = os.path.normpath(os.path.join(SHOTS, name))
    screen().save_png(path, x, y, width, height)
    return path


def colour_count(window, colour, box=None):
    """How many pixels of the window (or of the box x, y, width, height in it) have the colour."""
    x, y, width, height = geometry(window)
    if box:
        x, y, width, height = x + box[0], y + box[1], box[2], box[3]
    shown = screen()
    return sum(1 for row in range(y, y + height) for column in range(x, x + width) if shown.pixel(column, row) == colour)


def screen_part(window, box):
    """The pixels of the box (x, y, width, height in the window), to compare two moments."""
    x, y, _, _ = geometry(window)
    shown = screen()
    return tuple(shown.pixel(x + box[0] + column, y + box[1] + row) for row in range(0, box[3], 2)
                 for column in range(0, box[2], 2))


def settled_part(window, box, drawn=False, seconds=10.0):
    """The box's pixels once two reads a quarter second apart agree (and, if
    drawn, show more than one colour): a window that has just shown or changed
    its page may still be painting."""
    deadline = time.monotonic() + seconds
    last = screen_part(window, box)
    while time.monotonic() < deadline:
        time.sleep(0.25)
        now = screen_part(window, box)
        if now == last and (not drawn or len(set(now)) > 1):
            return now
        last = now
    return last


def test_client_lamp_lime(window):
    """Whether the test client's lamp beside "Conn" (Shape_Connected, 17 design
    pixels at 100, 8 in the panel below the 406 of the pages) is lime."""
    _, _, width, _ = geometry(window)
    scale = width / 750  # the window's design width
    box = (round(100 * scale), round(406 * scale) + round(8 * scale), round(17 * scale), round(17 * scale))
    return colour_count(window, LIME, box) > 20
