#!/usr/bin/env python3
"""One sender, twenty receivers served by two sender threads, so that the one
that stops reading shares its thread with about nine others. While all twenty
read, the nineteen get a rate and a latency; when the twentieth stops, the
nineteen keep getting every action in order at a like rate and latency, and the
queue of the one that stopped is emptied by the 5000-message rule.

A stall of the machine in only one phase of a pair reads as a slowdown, so a
pair whose figures do not hold is measured again with a fresh twentieth
receiver that reads and then stops, up to three pairs; every pair's actions are
checked for order, texts and the 5000 rule. Within a pair, those that share
the stopped one's sender thread are also compared with those of the other
thread over the same actions, which a stall of the machine delays alike."""

import select
import socket
import sys
import time

from halcyra_client import CMD_TAVIACTION, check, log_in, run_server, timely
from netns import run_isolated
from server_console import SERVER_KEY, registry
from test_dispatcher import USER_BACK, USER_PORT, custom
from test_dispatcher_stalled_reader import FIRST_USER, TEXT, Reader, write_operators

RECEIVERS = 20
SENDER_THREADS = 2
WINDOW = 500
FIRST = 4000           # actions while all read
SECOND = 30000         # actions after one stopped: more than its socket buffers and its queue hold
PAIRS = 3              # pairs of phases at most, each with a twentieth receiver of its own


class TimedReader(Reader):
    """A Reader that also notes when each value arrived, and the place of its
    back channel in the order of logins (the sender threads take them in turn)."""

    def __init__(self, client, user, turn):
        super().__init__(client, user)
        self.turn = turn
        self.first = 0  # the first value sent after it logged in
        self.arrived = []

    def feed(self):
        before = len(self.values)
        super().feed()
        now = time.monotonic()
        self.arrived.extend([now] * (len(self.values) - before))

    def arrival(self, value):
        """When value arrived, or None; values arrive in order from the first one read."""
        at = value - self.values[0] if self.values else -1
        return self.arrived[at] if 0 <= at < len(self.values) and self.values[at] == value else None


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def read_through(readers, last, seconds):
    """Reads until every reader has value `last`."""
    deadline = time.monotonic() + seconds
    while any(r.arrival(last) is None for r in readers) and time.monotonic() < deadline:
        ready, _, _ = select.select([r.sock for r in readers], [], [], 0.5)
        for reader in readers:
            if reader.sock in ready:
                reader.feed()
    return all(r.arrival(last) is not None for r in readers)


def phase(sender, readers, first, count, sent_at):
    """Sends values first .. first + count - 1 with at most WINDOW in flight for the
    readers; (actions per second at the slowest reader, {reader: latencies in s}),
    or None when they did not all arrive."""
    assert len(sent_at) == first
    start = time.monotonic()
    sent = first
    while sent < first + count:
        batch = min(WINDOW, first + count - sent)
        for value in range(sent, sent + batch):
            sent_at.append(time.monotonic())
            sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
        sent += batch
        if not read_through(readers, sent - 1, 60):
            return None
    elapsed = max(r.arrival(sent - 1) for r in readers) - start
    return count / elapsed, {r: [r.arrival(v) - sent_at[v] for v in range(first, sent)] for r in readers}


def p99(latencies, readers):
    return percentile([t for r in readers for t in latencies[r]], 0.99)


def scenario(server):
    write_operators(RECEIVERS + PAIRS, "setup with a sender, nineteen receivers and one to stop for each pair written")
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    readers = [TimedReader(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n), FIRST_USER + n, n)
               for n in range(1, RECEIVERS)]
    own = TimedReader(sender, FIRST_USER, 0)  # the sender gets its own actions too
    sent_at = []
    stopped = []

    def pair():
        """One pair of phases: (its actions came as they should, its figures hold)."""
        n = RECEIVERS + len(stopped)
        stopper = TimedReader(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n), FIRST_USER + n, n)
        stopped.append(stopper)
        first = stopper.first = len(sent_at)
        before = phase(sender, readers + [own, stopper], first, FIRST, sent_at)
        if not check(before is not None, "all twenty receivers get the %d actions from %d on" % (FIRST, first)):
            return False, False
        # What it holds back soon fills the server's side of its connection.
        stopper.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        after = phase(sender, readers + [own], first + FIRST, SECOND, sent_at)
        if not check(after is not None, "the nineteen get the next %d actions while R%d reads no more" % (SECOND, n)):
            return False, False
        name = "R%d [127.0.0.1]" % n
        if not check(server.wait_for(("queue '%s' is above 5000, ALL MESSAGES THERE ARE TRASHED!" % name).encode(),
                                     30), "the queue of R%d, which stopped, is trashed by the 5000 rule" % n):
            return False, False
        stopper.client.close()

        # Those on the stopped one's sender thread against those on the other,
        # over the same actions (the sender's own copy is written last: left out).
        mates = [r for r in readers if r.turn % SENDER_THREADS == n % SENDER_THREADS]
        apart = [r for r in readers if r.turn % SENDER_THREADS != n % SENDER_THREADS]
        before_p99, after_p99 = p99(before[1], readers + [own]), p99(after[1], readers + [own])
        mates_p99, apart_p99 = p99(after[1], mates), p99(after[1], apart)
        print("     pair %d: all reading: %.0f actions/s, p99 %.1f ms; R%d stopped: %.0f actions/s, p99 %.1f ms "
              "(its thread's %d: %.1f ms, the other thread's %d: %.1f ms)"
              % (len(stopped), before[0], before_p99 * 1000, n, after[0], after_p99 * 1000,
                 len(mates), mates_p99 * 1000, len(apart), apart_p99 * 1000))
        # A sender thread that waited for the stopped one would hold its other
        # receivers back by seconds; load on the machine moves both phases alike.
        holds = (after[0] >= before[0] / 3 and after_p99 <= 3 * before_p99 + 0.05
                 and mates_p99 <= 3 * apart_p99 + 0.05)
        return True, holds

    complete, holds = timely(pair, PAIRS)
    check(not complete or holds, "the nineteen's rate and latency stay while one stops reading, and those on its "
          "sender thread keep up with those on the other (pairs of phases measured: %d)" % len(stopped))
    total = len(sent_at)
    check(all(r.values == list(range(total)) for r in readers), "every action in order, none twice")
    check(all(s.values == list(range(s.first, s.first + FIRST)) for s in stopped),
          "each one that stopped got the actions of its pair's first phase in order")
    check(all(r.damaged == 0 for r in readers + [own] + stopped),
          "each from the sender with its text, naming its receiver")

    trashed = server.text().count(b"ALL MESSAGES THERE ARE TRASHED!")
    ours = sum(server.text().count(("queue 'R%d [127.0.0.1]' is above 5000" % s.turn).encode()) for s in stopped)
    check(trashed == ours, "no other queue was trashed")

    for client in [sender] + [r.client for r in readers]:
        client.close()


def prepare(env):
    registry(env, "set", SERVER_KEY, "SenderThreads", "dword", str(SENDER_THREADS))


def body():
    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
