#!/usr/bin/env python3
"""TaviSet's keyboard focus as its dialogs come and go, on an X server of its
own without a window manager and with the pointer in a corner away from every
window (so no key reaches a window because the pointer is over it), against a
server whose Sysadmin has the README's password. Nothing is clicked.

The main window has the keyboard as it shows; Ctrl+M opens the connection
list "Connect...", whose menu opens by Alt+C and its "New connection" by N:
the wizard. The name "Local", Return ("Forward >"), 127.0.0.1, Tab, Sysadmin,
Return: the wizard closes and the connection list has the keyboard again:
Alt+C opens its menu, and Tab then Space (from the list to "Connect") open
the password dialog. Escape cancels it: the list has the keyboard again, Alt+C
opens its menu, Tab then Space (from "Connect" to "Close") close the list,
and the main window has the keyboard: Ctrl+M opens the list once more, with
"Local" selected. Return asks for the password; the password and Return log
in (the setup is read behind the transfer window, the system log gets the
connect line) and the main window has the keyboard: Alt+U opens its menu
"User"; the list "Users" has the keyboard, and Tab and Space (its "Add") open
"New User", whose Escape gives the main window the keyboard again (Alt+U). A menu opened
by its Alt+letter closes with Escape; a second Escape leaves the menu bar
(and closes no dialog).
The same once more beside the window manager twm (which gives the keyboard to
the window under the pointer, none here). Screenshots: taviset_focus_list.png
(the connection list after the wizard, with the new row selected),
taviset_focus_main.png (the main window after the login); the run beside twm
writes them again."""

import os
import pwd
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check  # noqa: E402
from test_taviset_xvfb import SystemLog  # noqa: E402
import windowed_keys as keys  # noqa: E402

MAIN = "Halcyra - TaviSet"
LIST = "Connect..."  # the connection list's caption, and the password dialog's
WIZARD = "Create new server connection"


def menu_opens(keys_, title, window):
    """The keys open the menu of that title in the window that has the
    keyboard; Escape closes it, a second one leaves the menu bar, and the
    window has the keyboard again."""
    keys.press(keys_)
    opened = check(keys.window_of(title, 10) is not None, "%s opens the menu \"%s\"" % (keys_, title))
    keys.press("Escape")
    check(keys.gone(title), "Escape closes it")
    keys.press("Escape")
    check(keys.has_focus(window), "and the window below it has the keyboard")
    return opened


def drive(main, log, password):
    keys.press("ctrl+m")
    connections = keys.window_of(LIST)
    if not check(connections is not None and keys.has_focus(connections),
                 "Ctrl+M opens the connection list, which has the keyboard"):
        return
    keys.press("alt+c")
    if not check(keys.window_of("Connections", 10) is not None, "Alt+C opens its menu \"Connections\""):
        return
    keys.press("n")
    wizard = keys.window_of(WIZARD)
    if not check(wizard is not None and keys.has_focus(wizard), "N (\"New connection\") opens the wizard"):
        return
    keys.type_text("Local")
    keys.press("Return")
    keys.type_text("127.0.0.1")
    keys.press("Tab")
    keys.type_text("Sysadmin")
    keys.press("Return")
    check(keys.gone(WIZARD), "Return on the second page closes the wizard")
    check(keys.has_focus(connections), "after the wizard the connection list has the keyboard")
    check(keys.pointer_on_root(), "no window is under the pointer")
    menu_opens("alt+c", "Connections", connections)
    shot = keys.screenshot(connections, "taviset_focus_list.png")
    keys.press("Tab", "space")
    asking = keys.new_window(LIST, [connections])
    if not check(asking is not None, "Tab then Space (the list, then \"Connect\") open the password dialog"):
        return
    check(keys.has_focus(asking), "which has the keyboard")
    keys.press("Escape")
    check(keys.window_gone(asking), "Escape cancels the password dialog")
    check(keys.has_focus(connections), "after the password dialog the connection list has the keyboard")
    menu_opens("alt+c", "Connections", connections)
    keys.press("Tab", "space")
    check(keys.window_gone(connections), "Tab then Space (\"Connect\", then \"Close\") close the connection list")
    check(keys.has_focus(main), "after the connection list the main window has the keyboard")
    keys.press("ctrl+m")
    connections = keys.window_of(LIST)
    if not check(connections is not None and keys.has_focus(connections), "Ctrl+M opens the list again"):
        return
    keys.press("Return")
    asking = keys.new_window(LIST, [connections])
    if not check(asking is not None and keys.has_focus(asking),
                 "Return on the selected row \"Local\" asks for the password"):
        return
    keys.type_text(password)
    keys.press("Return")
    connected = log.line("CONNECTED")
    check(connected == "TAVISET: CONNECTED; WIN_USER: '%s'; TAVI_USER: 'Sysadmin'; TAVI_HOST: '127.0.0.1'"
          % pwd.getpwuid(os.geteuid()).pw_name, "the password and Return log in (%s)" % connected)
    check(keys.gone(LIST), "the password dialog and the connection list are gone")
    check(keys.gone("Transferring data..."), "and the transfer window")
    check(keys.has_focus(main), "after the password dialog and the transfer window the main window has the keyboard")
    menu_opens("alt+u", "User", main)
    main_shot = keys.screenshot(main, "taviset_focus_main.png")
    # The setup read, the list "Users" has the keyboard.
    keys.press("Tab", "space")
    added = keys.window_of("New User")
    if check(added is not None and keys.has_focus(added),
             "Tab and Space (from the list \"Users\" to its \"Add\") open \"New User\""):
        keys.press("Escape")
        check(keys.gone("New User"), "Escape closes it")
        check(keys.has_focus(main), "after \"New User\" the main window has the keyboard")
        menu_opens("alt+u", "User", main)
    check(keys.pointer_on_root(), "the pointer is still on the screen's background")
    print("screenshots: %s, %s" % (shot, main_shot))


def scenario():
    password = os.environ["HALCYRA_README_PASSWORD"]
    with tempfile.TemporaryDirectory() as folder:
        log = SystemLog(os.path.join(folder, "syslog"))
        program = keys.Program("TaviSet", keys.program_env(folder, HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "syslog")))
        main = None
        try:
            check(keys.park_pointer(), "the pointer rests on the screen's background")
            main = keys.window_of(MAIN)
            if check(main is not None and keys.has_focus(main), "the main window shows with the keyboard"):
                drive(main, log, password)
        finally:
            program.close(main)


if __name__ == "__main__":
    sys.exit(keys.run(__file__, scenario, also_twm=True))
