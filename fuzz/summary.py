#!/usr/bin/env python3
"""Prints the table of a fuzz run from its logs: fuzz/summary.py [folder]
(the fuzz build folder run.sh wrote, build/fuzz-targets by default). One row a
target: executions per second, edges (cov) and features (ft) at the end, the
corpus in memory, the on-disk corpus, the peak memory and the result."""

import os
import re
import sys

STATS = re.compile(r"^#(\d+)\s+(\w+)\s+cov: (\d+) ft: (\d+) corp: (\d+)/(\d+)(\w*)")
FAULTS = (
    (re.compile(r"ERROR: libFuzzer: timeout"), "timeout"),
    (re.compile(r"ERROR: libFuzzer: out-of-memory"), "out of memory"),
    (re.compile(r"ERROR: LeakSanitizer"), "leak"),
    (re.compile(r"ERROR: AddressSanitizer: (\S+)"), None),
    (re.compile(r"(\S+:\d+:\d+): runtime error: (.*)"), "ub"),
    (re.compile(r"ERROR: libFuzzer: ([\w -]+)"), None),
)


def result(lines):
    for pattern, name in FAULTS:
        m = next(filter(None, map(pattern.search, lines)), None)
        if not m:
            continue
        if name == "ub":
            return "undefined behaviour at " + os.path.basename(m.group(1)) + ": " + m.group(2)
        return name or m.group(1).strip()
    if any(line.startswith("Done ") for line in lines):
        return "ok"
    return "not finished"


LINE_START = re.compile(rb"^(?:#\d|stat::|Done )[^\n]*", re.M)
FAULT_WORDS = re.compile(rb"ERROR: (?:libFuzzer|LeakSanitizer|AddressSanitizer)|runtime error: ")


def fuzzer_lines(log):
    """The lines of libFuzzer and the sanitizers in their order; a log can hold
    gigabytes of the parsers' own output, so it is read in large blocks."""
    lines = []
    with open(log, "rb") as f:
        while True:
            block = f.read(1 << 26)
            if not block:
                break
            block += f.readline()
            found = [(m.start(), m.group(0)) for m in LINE_START.finditer(block)]
            for m in FAULT_WORDS.finditer(block):
                start = block.rfind(b"\n", 0, m.start()) + 1
                end = block.find(b"\n", m.end())
                found.append((start, block[start:end if end >= 0 else len(block)]))
            lines += [line.decode("utf-8", "replace") for _, line in sorted(set(found))]
    return lines


def row(folder, target):
    log = os.path.join(folder, target + ".log")
    if not os.path.exists(log):
        return [target, "", "", "", "", "", "", "not run"]
    lines = fuzzer_lines(log)
    stats = [m for m in map(STATS.match, lines) if m]
    rate = [line.split()[-1] for line in lines if line.startswith("stat::average_exec_per_sec:")]
    rss = [line.split()[-1] for line in lines if line.startswith("stat::peak_rss_mb:")]
    corpus = os.path.join(folder, "corpus", target)
    files = len(os.listdir(corpus)) if os.path.isdir(corpus) else 0
    if not stats:
        return [target, "", "", "", "", str(files), rss[-1] if rss else "", result(lines)]
    last = stats[-1]
    size = int(last.group(6)) * {"b": 1, "Kb": 1024, "Mb": 1 << 20}.get(last.group(7), 1)
    return [target, rate[-1] if rate else "", last.group(3), last.group(4),
            "%s / %d KiB" % (last.group(5), (size + 1023) // 1024), str(files), rss[-1] if rss else "", result(lines)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "fuzz-targets")
    targets = sorted(f[:-len("_fuzz")] for f in os.listdir(folder) if f.endswith("_fuzz"))
    head = ["target", "exec/s", "cov", "ft", "corpus (memory)", "corpus files", "peak MB", "result"]
    rows = [row(folder, t) for t in targets]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---:" if 1 <= i <= 6 else "---" for i in range(len(head))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    bad = [r[0] for r in rows if r[-1] != "ok"]
    print("\n%d targets, %d ok%s" % (len(rows), len(rows) - len(bad), (", not ok: " + " ".join(bad)) if bad else ""))
    return 1 if bad or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
