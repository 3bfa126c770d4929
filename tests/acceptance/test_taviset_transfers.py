"""The setup program's transfers against the real server: the shell's test
program reads the server's setup, writes a changed user back (a database
client hears the change), is told when the server does not store a setup (one
of another root), is refused once while an alarm is active, and is
refused by a server that runs without libTaviDB.so, each time leaving no
temporary file behind; the server runs in its own network namespace."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from server_console import BIN, Console, server_env  # noqa: E402
from test_server_sessions import check, failures, run_with_server  # noqa: E402

# The user and setup ports with their back ports.
PORTS = (7700, 7800, 7703, 7803)


def with_database(server):
    run_real_server_tests("taviset_toolkit_tests", PORTS, "transfers against the server", passed=4)
    return None


def without_database():
    """A server whose library folder holds every library of the build but libTaviDB.so."""
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder, database=False)
        env["HALCYRA_LIB_DIR"] = os.path.join(folder, "lib")
        os.makedirs(env["HALCYRA_LIB_DIR"])
        for name in os.listdir(BIN):
            if name.endswith(".so") and name != "libTaviDB.so":
                os.symlink(os.path.abspath(os.path.join(BIN, name)), os.path.join(env["HALCYRA_LIB_DIR"], name))
        server = Console(env)
        try:
            if check(server.wait_started(60), "server without libTaviDB.so started"):
                run_real_server_tests("taviset_toolkit_tests", PORTS, "transfers to a server without database",
                                      passed=1, tests="RealServerWithoutDatabase.*")
        finally:
            check(server.stop() == 0, "the server without database stops with code 0")
        if failures:
            print(server.text().decode("latin-1", "replace")[-4000:])


def body():
    code = run_with_server(with_database)
    without_database()
    print("%d failure(s)" % len(failures))
    return 1 if code or failures else 0


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
