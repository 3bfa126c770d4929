#!/usr/bin/env python3
"""Checks a condition document with the condition engine libTaviCondition.so
(hosted here through ctypes, as the server hosts it) and fires it: the input
contacts named on the command line are opened, then closed again, with a
check of all conditions after each change.

    python3 tools/condition_try.py DOCUMENT [CONTACT...]

Prints what the engine reports on the import (warnings, errors), then for each
check the actions it hands the host, as "Name(parameters)" with the delay in ms.
The library is taken from $HALCYRA_BIN_DIR (default: build/bin).
"""

import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.setdefault("HALCYRA_BIN_DIR", os.path.join(HERE, "..", "build", "bin"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
from test_condition_library import EXPORTS, TEXT, Host  # noqa: E402
from try_it import action_names, describe  # noqa: E402

OPEN, CLOSED = 1, -1


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        document = f.read()
    lib = ctypes.CDLL(os.path.join(BIN, "libTaviCondition.so"))
    for name in EXPORTS:
        getattr(lib, name).restype = ctypes.c_bool
    lib.TaviConditionSetCallbacks.argtypes = [ctypes.c_void_p]
    lib.TaviConditionImport.argtypes = [ctypes.c_char_p, TEXT, ctypes.c_size_t]
    host = Host(lib)
    contacts = sys.argv[2:]
    cells = {name: host.contact(name, CLOSED) for name in contacts}
    host.install()
    report = host.import_document(document)
    print("checked: %s" % (report.replace("\r\n", "; ").rstrip("; ") or "no warnings"))
    names = action_names()

    def check(what):
        fired = host.check()
        print("%s: %s" % (what, ", ".join("%s after %d ms" % (describe(action, names).split(" from ")[0], delay)
                                          for delay, action in fired) or "nothing fired"))

    check("first check")
    for name in contacts:
        cells[name].value = OPEN
        check("%s opened" % name)
        cells[name].value = CLOSED
        check("%s closed" % name)
    lib.TaviConditionSetCallbacks(ctypes.byref(type(host.callbacks)()))


if __name__ == "__main__":
    main()
