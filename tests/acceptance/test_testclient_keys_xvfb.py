#!/usr/bin/env python3
"""TaviAPITestClient's main window by keys alone, on an X server of its own
without a window manager and with the pointer in a corner away from every
window, against a server whose Sysadmin has the README's password.

The window takes the keyboard as it shows, on its rows of tabs: Right shows
the next page, Left the page "Server" again. Tab goes on to the page's
fields (a field reached by Tab has its text selected, so the typing replaces
what was there: the user "sysadmin" and the masked default password): Server
127.0.0.1, User Sysadmin, the password; three more Tabs reach "Conn", whose
Space logs in: the lamp beside it turns lime. Shift+Tab back into the page
and Ctrl+Tab shows the next page, "Video/DigIO" (told apart by what is drawn
where the page "Server" has its labels), Ctrl+Shift+Tab the one before
again, Ctrl+Tab twice the page after "Video/DigIO". The window closed (the
window manager protocol's WM_DELETE_WINDOW), the registry holds what was
typed and the page shown last. The same once more beside the window manager
twm. Screenshots: testclient_keys_typed.png (the fields typed, the focus in
the password), testclient_keys_connected.png (the lime lamp and rights),
testclient_keys_next_page.png (the page "Video/DigIO")."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, wait_until  # noqa: E402
from test_testclient_xvfb import read_hive  # noqa: E402
import windowed_keys as keys  # noqa: E402

TITLE = "TaviAPI Test Client"
SETTINGS = "HKEY_CURRENT_USER\\Software\\Quandrel\\Halcyra\\TaviApiTestClient"
LABELS = (16, 60, 90, 150)  # the page "Server"'s labels, design pixels from the window's corner


def scenario():
    password = os.environ["HALCYRA_README_PASSWORD"]
    with tempfile.TemporaryDirectory() as folder:
        env = keys.program_env(folder)
        program = keys.Program("TaviAPITestClient", env)
        window = None
        try:
            check(keys.park_pointer(), "the pointer rests on the screen's background")
            window = keys.window_of(TITLE)
            if check(window is not None and keys.has_focus(window), "the main window shows with the keyboard"):
                drive(window, password)
        finally:
            program.close(window)
        hive = read_hive(os.path.join(env["HALCYRA_REGISTRY"], "HKCU.reg"))
        values = hive.get(SETTINGS) or []
        for value in ('"Server"="127.0.0.1"', '"User1"="Sysadmin"', '"ActiveActionPage"=dword:00000002'):
            check(value in values, "the settings hold %s" % value)


def drive(window, password):
    _, _, width, _ = keys.geometry(window)
    scale = width / 750
    # Where the page "Server" has its labels: what is drawn there tells the pages apart.
    labels = tuple(round(v * scale) for v in LABELS)

    def page_shows(picture):
        return wait_until(lambda: keys.screen_part(window, labels) == picture, 10)

    def page_leaves(*pictures):
        return wait_until(lambda: keys.screen_part(window, labels) not in pictures, 10)

    server_page = keys.settled_part(window, labels, drawn=True)
    # The focus is on the rows of tabs: Right and Left step through the pages.
    keys.press("Right")
    check(page_leaves(server_page), "Right on the rows of tabs shows the next page")
    video_page = keys.settled_part(window, labels)
    keys.press("Left")
    check(page_shows(server_page), "Left shows the page \"Server\" again")
    # From the rows to the fields; typing replaces each field's text.
    keys.press("Tab")
    keys.type_text("127.0.0.1")
    keys.press("Tab")
    keys.type_text("Sysadmin")
    keys.press("Tab")
    keys.type_text(password)
    typed = keys.screenshot(window, "testclient_keys_typed.png")
    check(not keys.test_client_lamp_lime(window), "before the login the lamp is not lime")
    # Second user, its password, "Conn".
    keys.press("Tab", "Tab", "Tab", "space")
    check(wait_until(lambda: keys.test_client_lamp_lime(window), 30),
          "Tab to \"Conn\" and Space log Sysadmin in with the README's password: the lamp turns lime")
    connected = keys.screenshot(window, "testclient_keys_connected.png")
    # Back into the page; Ctrl+Tab, Ctrl+Shift+Tab, then two pages on.
    keys.press("shift+Tab", "ctrl+Tab")
    check(page_shows(video_page), "Ctrl+Tab from a field of the page shows the next page, \"Video/DigIO\"")
    following = keys.screenshot(window, "testclient_keys_next_page.png")
    keys.press("ctrl+shift+Tab")
    check(page_shows(server_page), "Ctrl+Shift+Tab shows the page \"Server\" again")
    keys.press("ctrl+Tab")
    check(page_shows(video_page), "Ctrl+Tab: \"Video/DigIO\"")
    keys.press("ctrl+Tab")
    check(page_leaves(server_page, video_page), "and once more the page after it")
    check(keys.pointer_on_root(), "the pointer is still on the screen's background")
    print("screenshots: %s, %s, %s" % (typed, connected, following))


if __name__ == "__main__":
    sys.exit(keys.run(__file__, scenario, also_twm=True))
