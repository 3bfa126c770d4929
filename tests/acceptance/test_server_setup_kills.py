#!/usr/bin/env python3
""""Setup to server" through the client library (TaviAPI_SetupClient_WriteSetup)
while the server is killed. A setup the store refuses (another root) makes
WriteSetup false and the server keeps its setup. Then a small setup and one of
about 2 MB are sent in turn, and the server is killed with SIGKILL at a random
moment within the time such a transfer takes, 32 times. After each kill the
server starts again and the setup it serves is read back on the setup port's
wire: whenever WriteSetup returned true it is the new setup; otherwise it is
the old or the new one (a kill between the commit and the answer leaves the new
one unconfirmed), and always one whole setup, never a mixture. HALCYRA_SEED
repeats a run's kill moments."""

import os
import random
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import Client, check, entry, failures, node, v_text  # noqa: E402
from netns import run_isolated  # noqa: E402
from procapi_ctypes import DIGEST, run_with_library  # noqa: E402
from server_console import Console, server_env  # noqa: E402
from test_server_sessions import find_node, parse_set, read_setup  # noqa: E402

SETUP_PORT, SETUP_BACK = 7703, 7803
KILLS = 32
BLOB = 60000
# Blobs per setup: a small setup in one block, a large one of about 2 MB.
SIZES = (0, 35)


def setup_stream(mark, blobs):
    """A setup whose node "Marks" holds the mark and blobs that each begin with it."""
    items = [v_text("Mark", mark)]
    for i in range(blobs):
        data = (("%s:%03d:" % (mark, i)).encode() * (BLOB // 8 + 1))[:BLOB]
        items.append(entry(8, "Blob%03d" % i, len(data).to_bytes(2, "little") + data))
    return node("Halcyra Parameters", [node("Marks", items)])


def served_mark(seconds=30):
    """The mark of the setup the server serves once a stored setup is in force
    (None while the built-in one is), checked whole: every blob is of that mark.
    ("torn", ...) for a setup that is not one whole setup."""
    deadline = time.monotonic() + seconds
    while True:
        client = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DIGEST)
        data = read_setup(client.conn)
        client.close()
        marks = find_node(parse_set(data)[1], "Marks") if data is not None else None
        if marks is not None or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    if marks is None:
        return None
    mark = marks.get("Mark", (None, None))[1]
    for name, value in marks.items():
        if name.startswith("Blob") and not value[1].startswith(("%s:%s:" % (mark, name[4:])).encode()):
            return ("torn", mark, name)
    return mark


class Writer(threading.Thread):
    """One WriteSetup through the library on a connection of its own."""

    def __init__(self, api, data, folder):
        super().__init__(daemon=True)
        self.api = api
        self.path = os.path.join(folder, "setup.set")
        with open(self.path, "wb") as f:
            f.write(data)
        self.handle = api.create("SetupClient", "127.0.0.1")
        self.connected = self.handle is not None and api.connect("SetupClient", self.handle) == 0
        self.result = None

    def run(self):
        fd = os.open(self.path, os.O_RDONLY)
        try:
            self.result = bool(self.api.SetupClient_WriteSetup(self.handle, fd))
        finally:
            os.close(fd)

    def close(self):
        if self.handle is not None:
            self.api.SetupClient_Disconnect(self.handle)
            self.api.SetupClient_Destroy(self.handle)


def started(env, held):
    """A server started on env, kept in the list held (ended() ends it whatever happens)."""
    server = Console(env)
    held[:] = [server]
    check(server.wait_started(60) and server.wait_for(b"settings: Ok!", 30), "server started with its database")
    return server


def ended(held):
    for server in held:
        if server.proc.poll() is None:
            server.proc.kill()
            server.end()


def cases(api, folder):
    held = []
    try:
        kills(api, folder, server_env(folder), held)
    finally:
        ended(held)


def kills(api, folder, env, held):
    seed = int(os.environ.get("HALCYRA_SEED", int(time.time())))
    print("seed %d" % seed)
    chance = random.Random(seed)
    server = started(env, held)
    # How long a transfer of each size takes unkilled, from the writer's start
    # as the kills count it: the longest of three.
    durations = []
    for n, blobs in enumerate(SIZES):
        taken = []
        for attempt in range(3):
            writer = Writer(api, setup_stream("first%d" % n, blobs), folder)
            begin = time.monotonic()
            writer.start()
            writer.join(30)
            taken.append(time.monotonic() - begin)
            writer.close()
            check(writer.connected and writer.result, "a setup of %d blobs written unkilled (%.3f s)"
                  % (blobs, taken[-1]))
        durations.append(max(taken))
    served = served_mark()
    check(served == "first1", "and served (%s)" % (served,))
    # A setup the store refuses: one of another root.
    writer = Writer(api, node("Other Parameters", [node("Marks", [v_text("Mark", "other")])]), folder)
    writer.run()
    error = api.last_error()
    writer.close()
    check(writer.connected and writer.result is False, "a setup of another root: WriteSetup is false")
    check(error is not None and "SETUP FILE CORRUPT" in error[3], "with the server's reason (%s)" % (error,))
    check(served_mark() == served, "the server keeps the old setup")

    told = {True: 0, False: 0}
    unconfirmed = 0
    for kill in range(KILLS):
        size = kill % len(SIZES)
        mark = "m%02d" % kill
        writer = Writer(api, setup_stream(mark, SIZES[size]), folder)
        if not check(writer.connected, "kill %d: the setup client connects" % kill):
            break
        delay = chance.uniform(0, durations[size] * 1.5)
        writer.start()
        time.sleep(delay)  # the kill moment, not a wait for something
        server.proc.kill()
        server.end()
        writer.join(30)
        writer.close()
        if not check(writer.result is not None, "kill %d: WriteSetup came back" % kill):
            break
        server = started(env, held)
        now = served_mark()
        told[writer.result] += 1
        if writer.result:
            check(now == mark, "kill %d after %.3f s: WriteSetup true, the new setup is served (%s)"
                  % (kill, delay, now))
        else:
            check(now in (served, mark), "kill %d after %.3f s: WriteSetup false, the old %s or the new %s is "
                  "served whole (%s)" % (kill, delay, served, mark, now))
            unconfirmed += now == mark
        served = now
        if failures:
            break
    print("WriteSetup true %d, false %d (of which the new setup came back %d)"
          % (told[True], told[False], unconfirmed))
    check(told[False] > 0, "kills landed inside transfers")
    server.stop()
    if failures:
        print(server.text().decode("latin-1", "replace")[-6000:])


def body():
    return run_with_library(lambda api, _log, folder: cases(api, folder))


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
