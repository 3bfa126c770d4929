#!/usr/bin/env python3
"""The server's action database on a full disk: a tmpfs of the script's own
(a private mount namespace) holds the database, and a filler file takes the
rest of its space. "Setup to server" (the client library's WriteSetup) then
fails with the server's error answer, and the running setup and, after a
restart, the stored one stay the old one; actions logged meanwhile cannot be
written back, so stopping the server prints "Stopping the DBE failed" with the
system's reason and the server ends with a non-zero exit status. Once the
filler is gone the next start is clean and serves the old setup, and its stop
is "Ok!" with exit status 0."""

import errno
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import CMD_TAVIACTION, Client, check, encode_message, failures, wait_until  # noqa: E402
from netns import run_isolated  # noqa: E402
from procapi_ctypes import DIGEST, run_with_library  # noqa: E402
from server_console import SERVER_KEY, make_database, registry, server_env  # noqa: E402
from test_server_setup_kills import Writer, ended, served_mark, setup_stream, started  # noqa: E402

USER_PORT, USER_BACK = 7700, 7800
KIND_ACTION, CUSTOM_ACTION = 1, 401
DISK_MB = 96
NO_SPACE = b"No space left on device"


def fill(disk):
    """A file that takes the tmpfs's free space; its path."""
    path = os.path.join(disk, "filler")
    chunk = b"\xa5" * (1 << 20)
    with open(path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(chunk)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    # Whatever a small write still finds.
    with open(path, "ab", buffering=0) as f:
        try:
            while True:
                f.write(b"\xa5" * 512)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    return path


def write(api, folder, mark, blobs, error=None):
    """WriteSetup's result; the library's last error goes into the list error."""
    writer = Writer(api, setup_stream(mark, blobs), folder)
    writer.run()
    if error is not None:
        error.append(api.last_error())
    writer.close()
    return writer.connected and writer.result


def cases(api, folder, disk):
    held = []
    try:
        full_disk(api, folder, disk, held)
    finally:
        ended(held)


def full_disk(api, folder, disk, held):
    env = server_env(folder, database=False)
    make_database(env, os.path.join(disk, "db"))
    registry(env, "set", SERVER_KEY, "DatabaseFile", "string", os.path.join(disk, "db"))

    server = started(env, held)
    check(write(api, folder, "old", 1), "the old setup written")
    check(served_mark() == "old", "and served")

    filler = fill(disk)
    # Larger than anything either setup slot held: its pages are still to be found.
    error = []
    check(not write(api, folder, "new", 20, error), "Setup to server on the full disk: WriteSetup is false")
    check(error[0] is not None and "STORING SETUP FAILED" in error[0][3], "with the server's reason (%s)" % error)
    text = server.text()
    check(b"Storing new registry in the database failed: registry failure!" in text and
          b"The setup was not committed to the database" in text, "the store reports its failed commit")
    check(b"setup slot" in text and NO_SPACE in text, "naming the system's reason")
    check(b"LOADED NEW SETUP FILE FROM CLIENT" not in text.split(b"registry failure!")[-1],
          "nothing was put in force")
    check(served_mark() == "old", "the running setup is the old one")

    # Actions logged on the full disk: the engine cannot write them back.
    seen = server.text().count(NO_SPACE)
    client = Client(USER_PORT, USER_BACK, "Sysadmin", DIGEST)
    for n in range(200):
        client.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", n), ("s", "full")]))
    check(wait_until(lambda: server.text().count(NO_SPACE) > seen, 20), "the engine meets the full disk")
    client.close()
    code = server.stop()
    text = server.text()
    check(b"Stopping the DBE failed: No space left on device!" in text, "the stop says it failed and why")
    check(b"Stopping the DBE: Ok!" not in text, "and not that it went well")
    check(b"INVALID ERROR CODE" not in text, "the engine names every system error")
    check(code == 1, "the server ends with exit status 1 (%s)" % code)

    os.remove(filler)
    server = started(env, held)
    first = server.text()
    check(b"Starting the DBE: Ok!" in first and b"Reading the settings: Ok!" in first and b"TaviDB" not in first,
          "after the space is freed the next start is clean")
    check(served_mark() == "old", "and the stored setup is the old one")
    check(write(api, folder, "later", 20), "a setup is stored again")
    code = server.stop()
    check(b"Stopping the DBE: Ok!" in server.text() and code == 0, "the stop is Ok! with exit status 0 (%s)" % code)
    if failures:
        print(server.text().decode("latin-1", "replace")[-6000:])


def body():
    if os.environ.get("HALCYRA_DISK"):
        # The cases, on the tmpfs that the namespace's mount put there.
        return run_with_library(lambda api, _log, folder: cases(api, folder, os.environ["HALCYRA_DISK"]))
    unshare = shutil.which("unshare")
    with tempfile.TemporaryDirectory() as disk:
        script = 'mount -t tmpfs -o size=%dm tmpfs "$1" && exec "$2" "$3"' % DISK_MB
        for flags in (["-m"], ["-r", "-m"]):
            if unshare and subprocess.run([unshare, *flags, "true"], stderr=subprocess.DEVNULL).returncode == 0:
                env = dict(os.environ, HALCYRA_DISK=disk)
                return subprocess.run([unshare, *flags, "sh", "-c", script, "sh", disk, sys.executable,
                                       os.path.abspath(__file__)], env=env).returncode
    print("unshare -m is refused here: no tmpfs of our own, nothing tested")
    return 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
