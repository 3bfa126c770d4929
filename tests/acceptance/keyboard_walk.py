"""The keyboard walk of the GUI programs' scripts under an X server of their
own: keys typed on the X server's keyboard (xdotool's keys without a window go
to the window that has the focus, as a user's do), the menu windows they open
found by their titles, and the lines of the program's output that tell of a
short cut held twice (Qt's "Ambiguous shortcut", the host's refusal)."""

import subprocess

from halcyra_client import check, wait_until


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


def press(*names):
    """The keys one after another, as typed."""
    xdotool("key", "--delay", "40", *names)


def windows(title):
    """The visible windows of that title; Qt's X11 windows may add the program's name after it."""
    return xdotool("search", "--onlyvisible", "--name", "^%s( .*)?$" % title).split()


def shows(title, seconds=20):
    return wait_until(lambda: bool(windows(title)), seconds)


def goes(title, seconds=20):
    return wait_until(lambda: not windows(title), seconds)


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def open_menu(keys, title):
    """Opens a menu by its keys; the menu window's geometry, None when none showed."""
    press(keys)
    if not check(shows(title), "%s opens the menu \"%s\"" % (keys, title)):
        return None
    return geometry(windows(title)[0])


def walk_menus(menus):
    """Each menu (keys, title) opens by its keys and closes with Escape; the menus' geometries."""
    opened = {}
    for keys, title in menus:
        shape = open_menu(keys, title)
        if shape is None:
            continue
        opened[title] = shape
        press("Escape")
        check(goes(title), "Escape closes the menu \"%s\"" % title)
    return opened


def check_unambiguous(output):
    """No line of the program's output tells of a short cut held twice."""
    text = output.decode("utf-8", "replace") if isinstance(output, bytes) else output
    lines = [line for line in text.splitlines() if "Ambiguous shortcut" in line or "have the short cut" in line]
    check(not lines, "no short cut was ambiguous (%s)" % "; ".join(lines[:3]))
