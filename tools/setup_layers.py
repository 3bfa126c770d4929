#!/usr/bin/env python3
"""The layers of the setup program: every #include "setup/..." of a file under
setup/ runs from a higher layer to a lower one, or stays in its folder.

    setup_layers.py [--list] [setup folder]

Prints the number of includes between each two folders, then every include
that runs up a layer or sideways between dialog folders, and exits 1 when
there is one. --list prints every include between two folders.

The rules, on top of the order below:
- A dialog folder includes another only where one of its dialogs opens the
  other's (ONE_WAY, with the reason); the reverse direction stays refused.
- Tests move with their code: a test (a file under tests/ or qt_tests/) of a
  dialog folder includes no more than its folder's code may; a test of the
  main form opening a dialog is the top's.
- Test support (a header under tests/ or qt_tests/) is included by tests only,
  of its own folder, of a lower layer or along a one-way edge.
The rules are checked against a table of cases before the tree is.
"""

import collections
import os
import re
import sys

# The layers, highest first: each folder of setup/ stands in one of them.
LAYERS = [
    ("top", ["app"]),
    ("dialogs", ["actioneditor", "calendar", "connections", "devices", "logic", "routing"]),
    ("toolkit", ["toolkit"]),
    ("shared", ["shared"]),
]

# Dialog folders that include another: (from, to) and why.
ONE_WAY = {
    ("logic", "actioneditor"): "the logic dialogs' action lists open the action editor TActAuxDlg "
                               "(match_actions_lv_if.h, action_editor.h); the logging list takes its type look-ups",
    ("connections", "actioneditor"): "the dial-up page of TMrvServerList lists the recording product's actions "
                                     "of the action editor's catalogue (mrv_catalogue.h)",
    ("connections", "logic"): "TQsmIIServerDlg opens TNewPasswordDlg; the server list removes through ConfirmedRemove",
}

RANK = {folder: rank for rank, (_, folders) in enumerate(LAYERS) for folder in folders}
LAYER_NAME = {folder: name for name, folders in LAYERS for folder in folders}
DIALOGS = set(dict(LAYERS)["dialogs"])
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inc")
TEST_FOLDERS = ("tests", "qt_tests")


def folder_of(path):
    """The folder of setup/ a path (relative to setup/) stands in."""
    return path.split("/", 1)[0] if "/" in path else ""


def is_test(path):
    return any(part in TEST_FOLDERS for part in path.split("/")[:-1])


def verdict(source, target):
    """None when the include of target (relative to setup/) by source is
    allowed, else why not."""
    here, there = folder_of(source), folder_of(target)
    for folder, path in ((here, source), (there, target)):
        if folder not in RANK:
            return f"{path}: the folder {folder or 'setup/'} stands in no layer"
    if is_test(target):
        if not is_test(source):
            return "only tests include test support"
        if here == there or RANK[there] > RANK[here] or (here, there) in ONE_WAY:
            return None
        return f"test support of {there}/ is not below {here}/"
    if here == there or RANK[there] > RANK[here] or (here, there) in ONE_WAY:
        return None
    if RANK[there] < RANK[here]:
        return f"runs up from the {LAYER_NAME[here]} to the {LAYER_NAME[there]}"
    return f"runs sideways from {here}/ to {there}/"


# (including file, included file, allowed): each rule both ways.
CASES = [
    ("app/main_form.cpp", "toolkit/current_setup.h", True),
    ("app/program_forms.cpp", "logic/logic_forms.h", True),
    ("devices/io_client_dialog.cpp", "toolkit/list_view_and_buttons.h", True),
    ("devices/io_client_dialog.cpp", "shared/mapped_ids.h", True),
    ("toolkit/list_view_and_buttons.cpp", "toolkit/bit_array.h", True),
    ("toolkit/browse/browse_functions.cpp", "toolkit/current_setup.h", True),
    ("devices/io_client_dialog.cpp", "app/main_lists.h", False),
    ("toolkit/setup_object_manager.cpp", "app/main_form.h", False),
    ("toolkit/current_setup.cpp", "devices/new_entry_dialog.h", False),
    ("shared/list_frame.cpp", "toolkit/taviset_string.h", False),
    ("routing/routing_dialog.cpp", "calendar/calendar_forms.h", False),
    ("logic/mapping_dialog.cpp", "actioneditor/action_editor.h", True),
    ("actioneditor/act_aux_dlg.cpp", "logic/logic_forms.h", False),
    ("connections/qsm_server_dialog.cpp", "logic/new_password_dialog.h", True),
    ("logic/user_config_dialog.cpp", "connections/connection_forms.h", False),
    ("logic/tests/timer_dialogs_test.cpp", "app/main_form.h", False),
    ("calendar/qt_tests/holidays_window_test.cpp", "app/options_dialog.h", False),
    ("connections/tests/connections_fixture.h", "app/main_form.h", False),
    ("app/tests/logging_commit_test.cpp", "logic/tests/logging_fixture.h", True),
    ("app/tests/options_dialog_test.cpp", "calendar/calendar_forms.h", True),
    ("logic/timer_dialog.cpp", "app/main_form.h", False),
    ("toolkit/tests/setup_connection_test.cpp", "app/main_form.h", False),
    ("logic/tests/timer_dialogs_test.cpp", "toolkit/tests/shell_test_support.h", True),
    ("app/tests/main_form_test.cpp", "logic/tests/match_lists_fixture.h", True),
    ("devices/qt_tests/driver/main.cpp", "connections/tests/driver_services.h", False),
    ("toolkit/tests/x_test.cpp", "logic/tests/program_fixture.h", False),
    ("devices/port_page.cpp", "toolkit/tests/shell_test_support.h", False),
    ("shell/main_form.cpp", "toolkit/current_setup.h", False),
    ("main.cpp", "app/main_form.h", False),
]


def check_rules():
    """The rules against the cases, and the one-way edges against the layers;
    the faults found."""
    faults = []
    for source, target, allowed in CASES:
        if (verdict(source, target) is None) != allowed:
            faults.append(f"rule case {source} -> {target}: {'refused' if allowed else 'allowed'}")
    for here, there in ONE_WAY:
        if here not in DIALOGS or there not in DIALOGS:
            faults.append(f"one-way edge {here} -> {there} joins no two dialog folders")
        if (there, here) in ONE_WAY:
            faults.append(f"one-way edge {here} -> {there} runs both ways")
    return faults


def includes(root):
    """(including file, line, included file) of every include of a file of
    setup/ by another, paths relative to root."""
    found = []
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            source = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if target.startswith("setup/"):
                        target = target[len("setup/"):]
                    else:
                        beside = os.path.normpath(os.path.join(folder, target))
                        if not os.path.isfile(beside):
                            continue
                        target = os.path.relpath(beside, root).replace(os.sep, "/")
                        if target.startswith(".."):
                            continue
                    found.append((source, number, target))
    return found


def main(argv):
    listing = "--list" in argv
    args = [a for a in argv if a != "--list"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup")
    faults = check_rules()
    found = includes(root)
    pairs = collections.Counter()
    used = set()
    for source, number, target in found:
        here, there = folder_of(source), folder_of(target)
        if here != there:
            pairs[(here or "setup/", there or "setup/")] += 1
            if listing:
                print(f"{source}:{number}: {target}")
        why = verdict(source, target)
        if why:
            faults.append(f"setup/{source}:{number}: includes setup/{target}: {why}")
        elif (here, there) in ONE_WAY:
            used.add((here, there))
    for edge in sorted(set(ONE_WAY) - used):
        faults.append(f"one-way edge {edge[0]} -> {edge[1]}: no include uses it")
    print(f"{len(found)} includes of setup/ files; between folders:")
    for (here, there), count in sorted(pairs.items()):
        print(f"  {count:4d}  {here} -> {there}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes or rules break the layers" if faults else "every include runs down a layer")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
