#!/usr/bin/env python3
"""The time each action spent in each hop of the server, from the stamps a server
run with HALCYRA_HOP_TRACE=<file> wrote at its exit (<file>.<pid>).

    hop_report.py TRACE [--steady RATE] [--worst N]

Hops of one action (microseconds; p50, p99, p99.9, max over all actions):
  queued   reader's hand-off to the dispatcher's start on it (on the dispatcher
           thread, or on the reader itself when it ran the round)
  work     the dispatcher's work on it (road, rights, posts)
  to-flush its end to the start of the flush that follows
  flush    that flush
  encode   its end to a back channel's encoding of it (once per receiver)
  write    that encoding to the end of the write that sent it
  total    the hand-off to the last receiver's write
--steady keeps only the actions that came at about RATE per second (at most
twice as many in the 100 ms around them), which leaves out the bursts; --worst
lists the hops of the slowest actions.

Then what the flushes did with the receivers' queues, counted within 1 ms
after an action kept: written inline, woken, and why."""

import argparse
import bisect
import collections

RECEIVED, TAKEN, HANDLED, FLUSH_START, FLUSH_END, ENCODED, WRITTEN, SERVE = range(8)

# The keys of the serve stamps (server/hop_trace.h).
SERVE_OUTCOMES = {
    1: "written inline",
    2: "found empty (the channel had taken it)",
    10: "woken: the flushing thread has more input",
    11: "woken: the flush served its most already",
    12: "appended behind a wake-up on its way",
    13: "no consumer",
    14: "woken: more queued than a flush writes",
    15: "woken: the channel refused",
    16: "woken: the serve left work",
    17: "woken: more came during the serve",
    20: "  refused: another thread holds the channel",
    21: "  refused: the channel waits for its socket or an answer",
    22: "  left: a command or too many queued",
    23: "  left: a partial write",
    31: "behind a wake-up: written inline by the idle flush",
    32: "behind a wake-up: found empty (the channel had taken it)",
    43: "behind a wake-up: no consumer",
    45: "behind a wake-up: the channel refused",
    46: "behind a wake-up: the serve left work",
    47: "behind a wake-up: the oldest written, more left (or came)",
    61: "few receivers and messages, sender thread asleep: written inline by the busy flush",
    62: "few receivers, sender thread asleep: found empty",
    73: "few receivers: no consumer",
    74: "few receivers: more queued than the busy flush writes",
    75: "few receivers: the sender thread is awake or the channel refused",
    76: "few receivers: the serve left work",
    77: "few receivers: more came during the serve",
}


def load(path):
    """Per thread its stamps in time order: [(ns, hop, key)]."""
    threads = collections.defaultdict(list)
    with open(path) as trace:
        for line in trace:
            thread, hop, key, ns = line.split()
            threads[int(thread)].append((int(ns), int(hop), key))
    for stamps in threads.values():
        stamps.sort()
    return threads


def percentile(values, fraction):
    values = sorted(values)
    return values[min(len(values) - 1, int(fraction * len(values)))] if values else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("--steady", type=float, default=0.0)
    parser.add_argument("--worst", type=int, default=0)
    args = parser.parse_args()
    threads = load(args.trace)
    # The flushes of each thread that ran rounds: the dispatcher's and the readers'.
    flushes = {t: [(ns, hop) for ns, hop, _ in stamps if hop in (FLUSH_START, FLUSH_END)]
               for t, stamps in threads.items()}
    flush_times = {t: [ns for ns, _ in f] for t, f in flushes.items()}

    # Every key's stamps in time order, with the thread that made them.
    by_key = collections.defaultdict(list)
    written = {}
    for thread, stamps in threads.items():
        ends = [ns for ns, hop, _ in stamps if hop == WRITTEN]
        written[thread] = ends
        for ns, hop, key in stamps:
            if hop in (RECEIVED, TAKEN, HANDLED, ENCODED):
                by_key[key].append((ns, hop, thread))
    actions = []
    for key, stamps in by_key.items():
        stamps.sort()
        current = None
        for ns, hop, thread in stamps:
            if hop == RECEIVED:
                current = {"received": ns, "encoded": [], "by_reader": False}
                actions.append(current)
                reader = thread
            elif current is None:
                continue
            elif hop == TAKEN:
                if "taken" not in current:
                    current["taken"] = ns
                    current["by_reader"] = thread == reader
            elif hop == HANDLED:
                if "handled" not in current:
                    current["handled"] = ns
                    current["round_thread"] = thread
            elif hop == ENCODED:
                ends = written[thread]
                at = bisect.bisect_left(ends, ns)
                current["encoded"].append((ns, ends[at] if at < len(ends) else None,
                                           thread == current.get("round_thread")))
    received = sorted(a["received"] for a in actions)
    actions = [a for a in actions if "handled" in a and a["encoded"]
               and all(end is not None for _, end, _ in a["encoded"])]
    if not actions:
        print("no action went all the way")
        return
    start = min(a["received"] for a in actions)
    if args.steady:
        most = 2 * args.steady * 0.1
        actions = [a for a in actions if bisect.bisect(received, a["received"] + 50_000_000)
                   - bisect.bisect_left(received, a["received"] - 50_000_000) <= most]
    hops = collections.defaultdict(list)
    inline = 0
    by_reader = 0
    for a in actions:
        by_reader += a["by_reader"]
        own, times = flushes[a["round_thread"]], flush_times[a["round_thread"]]
        at = bisect.bisect_left(times, a["handled"])
        while at < len(own) and own[at][1] != FLUSH_START:
            at += 1
        a["flush"] = own[at][0] if at < len(own) else a["handled"]
        a["flushed"] = own[at + 1][0] if at + 1 < len(own) else a["flush"]
        a["hops"] = {
            "queued": a["taken"] - a["received"],
            "work": a["handled"] - a["taken"],
            "to-flush": a["flush"] - a["handled"],
            "flush": a["flushed"] - a["flush"],
            "total": max(end for _, end, _ in a["encoded"]) - a["received"],
        }
        for name, value in a["hops"].items():
            hops[name].append(value)
        for ns, end, by_dispatcher in a["encoded"]:
            hops["encode"].append(ns - a["handled"])
            hops["write"].append(end - ns)
            inline += by_dispatcher
    print("%d actions (%d dispatched by the reader that received them), %d deliveries (%d written by the "
          "thread that dispatched them)" % (len(actions), by_reader, len(hops["write"]), inline))
    print("%-9s %9s %9s %9s %9s   (us)" % ("hop", "p50", "p99", "p99.9", "max"))
    for name in ("queued", "work", "to-flush", "flush", "encode", "write", "total"):
        values = hops[name]
        print("%-9s %9.1f %9.1f %9.1f %9.1f" % (name, percentile(values, 0.5) / 1e3, percentile(values, 0.99) / 1e3,
                                                 percentile(values, 0.999) / 1e3, max(values) / 1e3))
    kept = sorted(a["received"] for a in actions)

    def near_kept(ns):
        at = bisect.bisect(kept, ns)
        return at > 0 and ns - kept[at - 1] <= 1_000_000

    outcomes = collections.Counter(int(key, 16) if key.startswith("0x") else 0
                                   for stamps in threads.values() for ns, hop, key in stamps
                                   if hop == SERVE and near_kept(ns))
    if outcomes:
        print("what the flushes did with a queue (within 1 ms after an action kept):")
        for key in sorted(outcomes):
            print("  %9d  %s" % (outcomes[key], SERVE_OUTCOMES.get(key, "key %d" % key)))
    if args.worst:
        print("the slowest actions (us; seconds since the first):")
        for a in sorted(actions, key=lambda a: -a["hops"]["total"])[:args.worst]:
            print("  at %.4f s: " % ((a["received"] - start) / 1e9)
                  + ", ".join("%s %.0f" % (name, value / 1e3) for name, value in a["hops"].items()))


if __name__ == "__main__":
    main()
