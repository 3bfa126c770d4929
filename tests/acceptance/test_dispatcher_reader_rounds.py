#!/usr/bin/env python3
"""Four senders and three receivers, every session reading its back channel.
The senders send single actions, each awaited (the dispatcher is idle when
each comes, so the session that read it may carry it out itself), then bursts
from all four at once and groups of random size from random senders (so the
dispatcher is busy at one action and idle at the next, and several sessions
read at the same time). Every session gets every action once, intact, and
each sender's actions in the order sent."""

import random
import sys

from halcyra_client import CMD_TAVIACTION, check, run_server
from netns import run_isolated
from test_dispatcher import USER_BACK, USER_PORT, custom, log_in
from test_dispatcher_stalled_reader import FIRST_USER, Reader, read_until, write_operators

SENDERS = 4
RECEIVERS = 3
TEXT = "r" * 120
SINGLES = 400      # each awaited, from the senders in turn
BURSTS = 4         # of BURST from each sender, sent one after the other
BURST = 100
MIXED = 4000       # in groups of 1 to 40 from a random sender
WINDOW = 300       # in flight at most while the groups go
SHIFT = 100000     # a value is its sender's number times SHIFT plus its own number


def per_sender(reader):
    """Each sender's numbers in the order this session got them."""
    numbers = {}
    for sender, value in zip(reader.from_senders, reader.values):
        numbers.setdefault(sender - FIRST_USER, []).append(value % SHIFT)
    return numbers


def scenario(server):
    write_operators(SENDERS + RECEIVERS, "setup with four senders and three receivers written")
    senders_ids = tuple(FIRST_USER + n for n in range(SENDERS))
    sessions = [log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n) for n in range(SENDERS + RECEIVERS)]
    readers = [Reader(client, FIRST_USER + n, TEXT, senders_ids) for n, client in enumerate(sessions)]
    sent = [0] * SENDERS

    def send(sender, count):
        for _ in range(count):
            sessions[sender].send_message(CMD_TAVIACTION, custom(sender * SHIFT + sent[sender], TEXT))
            sent[sender] += 1

    try:
        for n in range(SINGLES):
            send(n % SENDERS, 1)
            if not check(read_until(readers, n + 1, 60), "single action %d reaches every session" % n):
                return
        total = SINGLES
        for _ in range(BURSTS):
            for sender in range(SENDERS):
                send(sender, BURST)
            total += SENDERS * BURST
            if not check(read_until(readers, total, 60), "the bursts reach every session"):
                return
        rng = random.Random(165)
        end = total + MIXED
        while total < end:
            group = min(rng.randint(1, 40), end - total)
            send(rng.randrange(SENDERS), group)
            total += group
            if not check(read_until(readers, total - WINDOW, 60), "every session keeps within %d actions" % WINDOW):
                return
        check(read_until(readers, total, 60), "every session gets all %d actions (%s)"
              % (total, [len(r.values) for r in readers]))
        for n, reader in enumerate(readers):
            got = per_sender(reader)
            wrong = [s for s in range(SENDERS) if got.get(s) != list(range(sent[s]))]
            check(not wrong, "session R%d: each sender's actions once and in the order sent (out of order: %s)"
                  % (n, wrong))
            check(reader.damaged == 0, "session R%d: every action intact (%d)" % (n, reader.damaged))
        check(b"ALL MESSAGES THERE ARE TRASHED" not in server.text(), "no queue was trashed")
    finally:
        for client in sessions:
            client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
