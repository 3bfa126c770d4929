"""TaviSet, the setup program: its binary's run path and libraries, then its
main window's Qt test program connecting to a real server in a network
namespace of its own through the connection dialog library, reading the
setup, sending a new user to the server and disconnecting, and a setup too
large for the server's database refused with the "Setup to server" box."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from procapi_ctypes import BIN  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from test_server_sessions import check, run_with_server  # noqa: E402

PROGRAM = os.path.join(BIN, "TaviSet")
# The user and setup ports with their back ports.
PORTS = (7700, 7800, 7703, 7803)
LIBRARIES = ("libTaviProcAPI.so", "libTaviAPIDlgs.so", "libTaviCondition.so", "libTaviPlavik.so", "libPlxActions.so")


def check_binary():
    dynamic = subprocess.run(["readelf", "-d", PROGRAM], stdout=subprocess.PIPE, check=True).stdout.decode()
    check("(RUNPATH)" in dynamic and "[$ORIGIN]" in dynamic, "TaviSet has the run path $ORIGIN")
    for library in LIBRARIES:
        check("[%s]" % library in dynamic, "TaviSet needs " + library)


def cases(server):
    check_binary()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    run_real_server_tests("taviset_app_qt_tests", PORTS, "the main window against the server", passed=2)
    return None


def body():
    return run_with_server(cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
