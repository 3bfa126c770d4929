"""fuzz/summary.py over a folder of libFuzzer logs as run.sh leaves them: the
final figures of a finished run, the kind of fault of a failed one, targets
that never ran or did not finish, and the exit code."""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE, "fuzz", "summary.py")

HEAD = """INFO: Seed: 1687531987
INFO:       70 files found in build/fuzz-targets/corpus/{t}
#76\tINITED cov: 101 ft: 213 corp: 43/2543b exec/s: 0 rss: 41Mb
#1048576\tpulse  cov: 180 ft: 590 corp: 70/3120b lim: 4096 exec/s: 34952 rss: 300Mb
#1100000\tNEW    cov: 181 ft: 601 corp: 71/3201b lim: 4096 exec/s: 34000 rss: 301Mb L: 81/4096 MS: 2 ChangeBit-CopyPart-
"""
STATS = """stat::number_of_executed_units: 20458113
stat::average_exec_per_sec:     34096
stat::new_units_added:          28
stat::slowest_unit_time_sec:    0
stat::peak_rss_mb:              496
"""
LOGS = {
    "done": HEAD + "#20458113\tDONE   cov: 182 ft: 604 corp: 1076/2794Kb lim: 65536 exec/s: 34096 rss: 496Mb\n"
            "Done 20458113 runs in 600 second(s)\n" + STATS,
    "ub": HEAD + "/work/wt/x/framework/xml_reader.cpp:211:17: runtime error: signed integer overflow: "
          "2147483647 + 1 cannot be represented in type 'int'\n"
          "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior /work/wt/x/framework/xml_reader.cpp:211:17\n"
          "MS: 1 InsertByte-; base unit: 0000\nartifact_prefix='crashes/ub/'; Test unit written to crashes/ub/crash-1\n"
          + STATS,
    "overflow": HEAD + "==4711==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000031\n"
                "READ of size 1 at 0x602000000031 thread T0\n" + STATS,
    "leak": HEAD + "==4711==ERROR: LeakSanitizer: detected memory leaks\n"
            "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n" + STATS,
    "slow": HEAD + "ALARM: working on the last Unit for 6 seconds\n"
            "==4711== ERROR: libFuzzer: timeout after 6 seconds\n" + STATS,
    "memory": HEAD + "==4711== ERROR: libFuzzer: out-of-memory (malloc(4294967295))\n" + STATS,
    "signal": HEAD + "==4711== ERROR: libFuzzer: deadly signal\n" + STATS,
    "running": HEAD,
}


class SummaryTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        for target, text in LOGS.items():
            self.target(target, text)
        self.target("never", None)

    def tearDown(self):
        self.folder.cleanup()

    def target(self, name, log):
        with open(os.path.join(self.folder.name, name + "_fuzz"), "w"):
            pass
        if log is not None:
            with open(os.path.join(self.folder.name, name + ".log"), "w") as f:
                f.write(log)

    def run_summary(self):
        done = subprocess.run([sys.executable, SCRIPT, self.folder.name], capture_output=True, text=True, timeout=60)
        rows = {}
        for line in done.stdout.splitlines():
            cells = [c.strip() for c in line.strip("|").split("|")]
            if line.startswith("| ") and cells[0] != "target":
                rows[cells[0]] = cells[1:]
        return done.returncode, rows, done.stdout

    def test_rows(self):
        os.makedirs(os.path.join(self.folder.name, "corpus", "done"))
        for i in range(3):
            with open(os.path.join(self.folder.name, "corpus", "done", str(i)), "w"):
                pass
        code, rows, out = self.run_summary()
        self.assertEqual(code, 1, out)
        # exec/s, cov, ft, corpus in memory, corpus files, peak memory, result
        self.assertEqual(rows["done"], ["34096", "182", "604", "1076 / 2794 KiB", "3", "496", "ok"])
        self.assertEqual(rows["ub"][1:3], ["181", "601"])
        self.assertEqual(rows["ub"][-1], "undefined behaviour at xml_reader.cpp:211:17: signed integer overflow: "
                                          "2147483647 + 1 cannot be represented in type 'int'")
        cases = [("overflow", "heap-buffer-overflow"), ("leak", "leak"), ("slow", "timeout"),
                 ("memory", "out of memory"), ("signal", "deadly signal"), ("running", "not finished"),
                 ("never", "not run")]
        for target, result in cases:
            with self.subTest(target=target):
                self.assertEqual(rows[target][-1], result)
        self.assertEqual(rows["running"][:3], ["", "181", "601"])
        self.assertIn("9 targets, 1 ok, not ok: leak memory never overflow running signal slow ub", out)

    def test_clean_run_exits_0(self):
        for target in list(LOGS) + ["never"]:
            os.remove(os.path.join(self.folder.name, target + "_fuzz"))
        code, rows, out = self.run_summary()
        self.assertEqual((code, list(rows)), (1, []), out)  # no targets at all is no clean run
        self.target("done", LOGS["done"])
        code, rows, out = self.run_summary()
        self.assertEqual((code, list(rows)), (0, ["done"]), out)


if __name__ == "__main__":
    unittest.main()
