#!/usr/bin/env python3
"""A session's reader sleeps while its client sends nothing: a logged-in
session costs the server's session thread no CPU time while it is quiet, also
right after a run of actions sent back to back in one write, all of which
reach the receiver once and in order. The threads' CPU times are read from
/proc (user and system clock ticks of the threads named CUserPortServer)."""

import os
import struct
import sys
import time

from halcyra_client import CMD_TAVIACTION, SIGNATURE, TRAILER, check, f_block, run_server
from netns import run_isolated
from test_dispatcher import USER_BACK, USER_PORT, custom, log_in
from test_dispatcher_stalled_reader import FIRST_USER, Reader, read_until, write_operators

TEXT = "idle reader"
RUN = 500
QUIET_SECONDS = 1.5
# A thread that looked for input without sleeping would spend about all of
# the quiet time; a sleeping one spends nothing (a tick or two for what was
# still underway when the quiet began).
MOST_TICKS = 3


def telegram(message):
    """An action telegram framed as the client connection frames it."""
    payload = struct.pack("<I", CMD_TAVIACTION) + f_block(message)
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def reader_ticks(pid):
    """Clock ticks spent so far by the session threads of the server."""
    ticks = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                if not comm.read().startswith("CUserPortServer"):
                    continue
            with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks += int(fields[11]) + int(fields[12])
    return ticks


def quiet_ticks(pid):
    before = reader_ticks(pid)
    time.sleep(QUIET_SECONDS)  # the quiet itself is what is measured
    return reader_ticks(pid) - before


def scenario(server):
    pid = server.proc.pid
    write_operators(2, "setup with a sender and a receiver written")
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    receiver = Reader(log_in(USER_PORT, USER_BACK, "R1", "pR1"), FIRST_USER + 1, TEXT)
    own = Reader(sender, FIRST_USER, TEXT)
    try:
        spent = quiet_ticks(pid)
        check(spent <= MOST_TICKS, "quiet sessions: %d ticks in %.1f s" % (spent, QUIET_SECONDS))
        # One write of many telegrams: the reader takes them and sleeps again.
        sender.conn.sock.sendall(b"".join(telegram(custom(value, TEXT)) for value in range(RUN)))
        check(read_until([receiver, own], RUN, 60), "the run reaches the receiver and the sender")
        check(receiver.values == list(range(RUN)), "the receiver got all %d once and in order" % RUN)
        spent = quiet_ticks(pid)
        check(spent <= MOST_TICKS, "after the run: %d ticks in %.1f s" % (spent, QUIET_SECONDS))
    finally:
        sender.close()
        receiver.client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
