#!/usr/bin/env python3
"""The windowed programs with a current user's registry file over the size
limit (8 MB), on an X server of their own (Xvfb, x_server.py): each says which
file and the limit, once on standard error and in the system log, opens its
main window with its settings' defaults, answers a click or a key there, ends
with exit code 0 when the window is closed as its close button closes it
(WM_DELETE_WINDOW), leaves the file as it was (same bytes, inode and time),
and stays within its usual memory: the file, three times the limit, adds less
than twice the limit to the peak a run with the same settings in a small file
reaches (the program reads the file's size, not its bytes).

A screenshot of the test client's main window in that state is read from the
X server's framebuffer."""

import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, wait_until  # noqa: E402
from server_console import BIN  # noqa: E402
from design_scale import design_scale  # noqa: E402
from test_server_registry_limit import digest, log_records, refusal_of, write_hive  # noqa: E402
from test_dask_xvfb import CAMERA_FIELD, DESIGN_SIZE as DASK_SIZE, GREY, Panel  # noqa: E402
from test_testclient_xvfb import (HEIGHT, STATISTICS_TAB, WIDTH, close_window, display_answers, find_window,  # noqa: E402
                                  geometry, lime_pixels, project_fonts_only)
import x_server  # noqa: E402
from xvfb_screen import Screen  # noqa: E402

FRAMEBUFFER = "HALCYRA_LIMIT_FRAMEBUFFER"  # set for the run under the X server
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SCREENSHOT = os.path.join(os.path.abspath(BIN), "..", "screenshots", "testclient_registry_limit.png")
LIMIT = 8 << 20
ROOT = "HKEY_CURRENT_USER\\Software\\Quandrel\\Halcyra\\"


def testclient_works(window, framebuffer, screenshot):
    """A click on the tab "System statistics" shows its page with the lime circles (the
    window photographed before it when screenshot names a file)."""
    x, y, width, height = geometry(window)
    screen = os.path.join(framebuffer, "Xvfb_screen0")
    painted = wait_until(lambda: Screen(screen).pixel(x + width // 2, y + height - 20) != (0, 0, 0), 20)
    if painted and screenshot:
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        Screen(screen).save_png(screenshot, x, y, width, height)
    subprocess.run(["xdotool", "mousemove", "--window", window, str(STATISTICS_TAB[0]), str(STATISTICS_TAB[1]),
                    "click", "1"], timeout=30)
    return painted and wait_until(lambda: lime_pixels(Screen(screen), x, y, width, height) >= 18 * 10, 20)


def dask_works(window, framebuffer, _screenshot):
    """Two Tabs from the monitor field select the camera field (grey)."""
    panel = Panel(window, framebuffer)
    subprocess.run(["xdotool", "windowfocus", window], timeout=30)
    panel.keys("Tab", "Tab")
    return panel.shows(CAMERA_FIELD, GREY)


# The program, its main window's caption and design size (a message box may
# bear the caption too), its settings key (a value the file gives it, which it
# does not take from a file over the limit) and what it does when it works.
PROGRAMS = [
    ("TaviAPITestClient", "TaviAPI Test Client", (WIDTH, HEIGHT), "TaviApiTestClient", '"Server"="10.9.9.9"',
     testclient_works, "a click on \"System statistics\" shows its page"),
    ("Dask", "Crossbar control", DASK_SIZE, "DASK", '"TaviServer"="10.9.9.9"', dask_works,
     "two Tabs select the camera field"),
]


def run(env, program, caption, size, works, framebuffer, folder, screenshot=None):
    """Starts the program, waits for its main window, lets works() drive it and closes
    it; (main window shown, works, exit code, standard error, peak resident kilobytes)."""
    errors_path = os.path.join(folder, "stderr")
    with open(errors_path, "wb") as errors:
        process = subprocess.Popen([os.path.join(BIN, program)], env=env, stdout=subprocess.DEVNULL, stderr=errors)
    window = find_window(caption)
    shown = bool(window) and design_scale(geometry(window)[2:], size) is not None
    worked = shown and works(window, framebuffer, screenshot)
    if not window or not close_window(window):
        process.kill()
    deadline = time.monotonic() + 30
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid == process.pid:
            break
        if time.monotonic() > deadline:
            process.kill()
            deadline = float("inf")
        time.sleep(0.05)
    code = process.returncode = os.waitstatus_to_exitcode(status)
    peak = usage.ru_maxrss
    with open(errors_path, "rb") as f:
        return shown, worked, code, f.read(), peak


def program_case(env, folder, framebuffer, log, case):
    program, caption, size, key, value, works, does = case
    registry = os.path.join(folder, program)
    os.makedirs(registry)
    hive = os.path.join(registry, "HKCU.reg")
    env = dict(env, HALCYRA_REGISTRY=registry, HALCYRA_RUN_DIR=os.path.join(folder, program + ".run"))

    settings = ("Windows Registry Editor Version 5.00\n\n[%s%s]\n%s\n\n" % (ROOT, key, value)).encode()
    write_hive(hive, 0, settings, b"HKEY_CURRENT_USER")
    shown, worked, code, _, usual_peak = run(env, program, caption, size, works, framebuffer, folder)
    check(shown and worked and code == 0, "%s with a small file: the window shows, works and closes" % program)

    write_hive(hive, 3 * LIMIT, settings, b"HKEY_CURRENT_USER")
    before = digest(hive)
    refusal = refusal_of(hive, before[2])
    photo = SCREENSHOT if program == "TaviAPITestClient" else None
    shown, worked, code, errors, peak = run(env, program, caption, size, works, framebuffer, folder, photo)
    check(shown, "%s over the limit: the main window \"%s\" shows (%d x %d design pixels)"
          % (program, caption, size[0], size[1]))
    check(worked, "%s over the limit: %s" % (program, does))
    check(code == 0, "%s over the limit: closing the window ends it with exit code 0 (%s)" % (program, code))
    said = errors.count(program.encode() + b": " + refusal + b"\n")
    check(said == 1, "%s says once on standard error which file and the limit (%d times)" % (program, said))
    if said != 1:
        print(errors.decode("utf-8", "replace")[-2000:])
    records = log_records(log, refusal)
    check(any((program + "[").encode() in r and refusal in r for r in records),
          "%s: the system log has the refusal" % program)
    check(digest(hive) == before, "%s: the file is unchanged: same bytes, inode and time" % program)
    print("%s peak resident memory: %d KB with the small file, %d KB with the large one" % (program, usual_peak, peak))
    check(peak - usual_peak < 2 * LIMIT // 1024,
          "%s: the large file adds less than twice the limit to its peak memory" % program)


def scenario(framebuffer):
    if not check(wait_until(display_answers, 10), "the X server %s answers" % os.environ.get("DISPLAY")):
        return 1
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, XDG_RUNTIME_DIR=folder, FONTCONFIG_FILE=project_fonts_only(folder),
                   HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "log"))
        env.pop("QT_QPA_PLATFORM", None)
        log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        log.bind(env["HALCYRA_SYSLOG_SOCKET"])
        log.settimeout(5)
        for case in PROGRAMS:
            program_case(env, folder, framebuffer, log, case)
        log.close()
    print("screenshot: %s" % os.path.normpath(SCREENSHOT))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(x_server.run_script(__file__, scenario, FRAMEBUFFER, SCREEN_WIDTH, SCREEN_HEIGHT))
