#!/usr/bin/env python3
"""Receivers that are idle when an action comes are written to at once, and
busy ones by their sender thread; a client gets every action once and in
order whichever it was. Single actions (each awaited), during which a
receiver's back channel is reset: that one ends alone and its session leaves
the console's queue statistics. Then bursts, and groups of random size, so
that a receiver is idle at one flush and busy at the next; one of them has a
narrow socket, so that its sender thread often waits to write the rest."""

import random
import re
import socket
import struct
import sys
import time

from halcyra_client import CMD_TAVIACTION, check, run_server
from netns import run_isolated
from test_dispatcher import USER_BACK, USER_PORT, custom, log_in
from test_dispatcher_stalled_reader import FIRST_USER, Reader, read_until, write_operators

TEXT = "z" * 300
SINGLES = 800
RESET_AT = 300     # the single action after which one receiver resets its back channel
BURSTS = 5
BURST = 200
MIXED = 3000       # in groups of 1 to 10
WINDOW = 100       # in flight at most while the groups go
TOTAL = SINGLES + BURSTS * BURST + MIXED


class Failed(Exception):
    pass


def must(condition, what):
    if not check(condition, what):
        raise Failed(what)


def sessions(server):
    """The console's queue statistics: what each session's queue holds, by name."""
    mark = len(server.text())
    server.keys(b"t")
    deadline = time.monotonic() + 30
    while server.text().find(b"all sessions:   ", mark) < 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    table = server.text()[mark:]
    must(b"all sessions:   " in table, "the console prints the queue statistics")
    return {name.decode(): int(queued)
            for name, queued in re.findall(rb"session \d+ '([^']*)': (\d+) queued, \d+ trashed", table)}


def in_order(name, reader, count):
    first = next((i for i, v in enumerate(reader.values) if v != i), len(reader.values))
    check(reader.values == list(range(count)), "the %s receiver: all %d in the order sent, none twice (%d values, "
          "first out of place at %d: %s)" % (name, count, len(reader.values), first, reader.values[first:first + 8]))
    check(reader.damaged == 0, "the %s receiver: every action intact (%d)" % (name, reader.damaged))


def scenario(server):
    write_operators(4, "setup with a sender and three receivers written")
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    steady = Reader(log_in(USER_PORT, USER_BACK, "R1", "pR1"), FIRST_USER + 1, TEXT)
    reset = log_in(USER_PORT, USER_BACK, "R2", "pR2")
    narrow = Reader(log_in(USER_PORT, USER_BACK, "R3", "pR3"), FIRST_USER + 3, TEXT)
    narrow.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
    own = Reader(sender, FIRST_USER, TEXT)
    try:
        must("R2 [127.0.0.1]" in sessions(server), "the receiver to reset is listed")
        for value in range(SINGLES):
            sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
            must(read_until([steady, own, narrow], value + 1, 60), "single action %d reaches the reading receivers" % value)
            if value == RESET_AT:
                reset.back.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                reset.back.sock.close()

        deadline = time.monotonic() + 30
        listed = sessions(server)
        while "R2 [127.0.0.1]" in listed and time.monotonic() < deadline:
            listed = sessions(server)
        check("R2 [127.0.0.1]" not in listed and "R1 [127.0.0.1]" in listed,
              "the reset receiver's session left the queue statistics, the others stay (%s)" % listed)

        readers = [steady, own, narrow]
        sent = SINGLES
        for _ in range(BURSTS):
            for value in range(sent, sent + BURST):
                sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
            sent += BURST
            must(read_until(readers, sent, 60), "a burst reaches the receivers")
        rng = random.Random(165)
        while sent < TOTAL:
            group = min(rng.randint(1, 10), TOTAL - sent)
            for value in range(sent, sent + group):
                sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
            sent += group
            must(read_until(readers, sent - WINDOW, 60), "the receivers keep within %d actions" % WINDOW)
        must(read_until(readers, TOTAL, 60), "the receivers get all %d actions (%s)"
             % (TOTAL, [len(r.values) for r in readers]))
        in_order("steady", steady, TOTAL)
        in_order("sender's own", own, TOTAL)
        in_order("narrow", narrow, TOTAL)
        check(b"ALL MESSAGES THERE ARE TRASHED" not in server.text(), "no queue was trashed")
    except Failed:
        pass
    for client in (sender, steady.client, narrow.client):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
