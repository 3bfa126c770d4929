#!/usr/bin/env python3
"""One sender, twenty receivers served by two sender threads, so that the one
that stops reading shares its thread with about nine others. While all twenty
read, the nineteen get a rate and a latency; when the twentieth stops, the
nineteen keep getting every action in order at a like rate and latency, and the
queue of the one that stopped is emptied by the 5000-message rule."""

import socket
import sys
import time

from halcyra_client import CMD_TAVIACTION, check, log_in, run_server
from netns import run_isolated
from server_console import SERVER_KEY, registry
from test_dispatcher import USER_BACK, USER_PORT, custom
from test_dispatcher_stalled_reader import FIRST_USER, TEXT, Reader, read_until, write_operators

RECEIVERS = 20
SENDER_THREADS = 2
WINDOW = 500
FIRST = 4000           # actions while all read
SECOND = 30000         # actions after one stopped: more than its socket buffers and its queue hold


class TimedReader(Reader):
    """A Reader that also notes when each value arrived."""

    def __init__(self, client, user):
        super().__init__(client, user)
        self.arrived = []

    def feed(self):
        before = len(self.values)
        super().feed()
        now = time.monotonic()
        self.arrived.extend([now] * (len(self.values) - before))


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def phase(sender, readers, first, count, sent_at):
    """Sends values first .. first + count - 1 with at most WINDOW in flight for the
    readers; (actions per second at the slowest reader, p99 latency in s), or None
    when they did not all arrive."""
    start = time.monotonic()
    sent = first
    while sent < first + count:
        batch = min(WINDOW, first + count - sent)
        for value in range(sent, sent + batch):
            sent_at.append(time.monotonic())
            sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
        sent += batch
        if not read_until(readers, sent, 60):
            return None
    elapsed = max(r.arrived[-1] for r in readers) - start
    latencies = [r.arrived[v] - sent_at[v] for r in readers for v in range(first, first + count)]
    return count / elapsed, percentile(latencies, 0.99)


def scenario(server):
    write_operators(RECEIVERS + 1, "setup with a sender and twenty receivers written")
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    readers = [TimedReader(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n), FIRST_USER + n)
               for n in range(1, RECEIVERS + 1)]
    own = TimedReader(sender, FIRST_USER)  # the sender gets its own actions too
    stalled, others = readers[-1], readers[:-1]

    sent_at = []
    before = phase(sender, readers + [own], 0, FIRST, sent_at)
    check(before is not None, "all twenty receivers get the first %d actions" % FIRST)

    # What it holds back soon fills the server's side of its connection.
    stalled.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    after = phase(sender, others + [own], FIRST, SECOND, sent_at)
    check(after is not None, "the nineteen get the next %d actions while one reads no more" % SECOND)
    if before and after:
        print("     all reading: %.0f actions/s, p99 %.1f ms; one stopped: %.0f actions/s, p99 %.1f ms"
              % (before[0], before[1] * 1000, after[0], after[1] * 1000))
        # A sender thread that waited for the stopped one would hold its other
        # receivers back by seconds; load on the machine moves both phases alike.
        check(after[0] >= before[0] / 3, "their rate stays (%.0f against %.0f actions/s)" % (after[0], before[0]))
        check(after[1] <= 3 * before[1] + 0.05,
              "their latency stays (p99 %.1f against %.1f ms)" % (after[1] * 1000, before[1] * 1000))
    total = FIRST + SECOND
    check(all(r.values == list(range(total)) for r in others), "every action in order, none twice")
    check(all(r.damaged == 0 for r in others + [own]), "each from the sender with its text, naming its receiver")

    name = "R%d [127.0.0.1]" % RECEIVERS
    check(server.wait_for(("queue '%s' is above 5000, ALL MESSAGES THERE ARE TRASHED!" % name).encode(), 30),
          "the queue of the one that stopped is trashed by the 5000 rule")
    trashed = server.text().count(b"ALL MESSAGES THERE ARE TRASHED!")
    check(trashed == server.text().count(("queue '%s' is above 5000" % name).encode()),
          "no other queue was trashed")

    for client in [sender] + [r.client for r in readers]:
        client.close()


def prepare(env):
    registry(env, "set", SERVER_KEY, "SenderThreads", "dword", str(SENDER_THREADS))


def body():
    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
