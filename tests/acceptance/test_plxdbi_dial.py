#!/usr/bin/env python3
"""The dial-up link through plxdbi-probe dial, against the remote-access
stand-in (build/outside/rasapi32) offered through HALCYRA_LIB_DIR and steered
by a script file (HALCYRA_RAS_SCRIPT); the stand-in writes every call and
every report to HALCYRA_RAS_LOG.

plxdbi-probe dial ENTRY [options] prints "state FROM_QUEUE STATE" per
progress call, "countdown SECONDS", "abort", then "connected", "handle",
the projection's "local" and "server" addresses and "hangup RESULT MS"
with the handle after it; a raised error is printed after "handle" as class
name, class, code and text (exit code 1). The traces go to standard error as
"INFO  [ZantorRAS,<thread>] <text>".
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
STANDIN_DIR = os.path.join(BIN, "..", "outside", "rasapi32")

TEXTS = """text 678 There was no answer.
text 623 The phone book entry was not found.
"""

# RAS connection states.
OPEN_PORT, DEVICE_CONNECTED, SUBENTRY_CONNECTED, CONNECTED = 0, 3, 22, 8192
NO_ANSWER = 678


class Run:
    def __init__(self, done, started):
        self.code = done.returncode
        self.out = done.stdout.decode()
        self.err = done.stderr.decode()
        self.seconds = time.monotonic() - started
        self.lines = [line.split("\t") for line in self.out.splitlines()]

    def values(self, key):
        return [line[1:] for line in self.lines if line[0] == key]

    def queued_states(self):
        return [int(line[2]) for line in self.lines if line[0] == "state" and line[1] == "1"]

    def traces(self):
        return [m.group(1) for m in re.finditer(r"INFO  \[ZantorRAS,\d+\] (.*?)\r?$", self.err, re.M)]


class DialTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="halcyra-dial-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.log = os.path.join(self.dir, "log")
        self.env = dict(os.environ, HALCYRA_LIB_DIR=STANDIN_DIR, HALCYRA_RAS_SCRIPT=os.path.join(self.dir, "script"),
                        HALCYRA_RAS_LOG=self.log)

    def script(self, text):
        with open(self.env["HALCYRA_RAS_SCRIPT"], "w") as f:
            f.write(TEXTS + text)

    def dial(self, entry, *options, code=0):
        started = time.monotonic()
        done = subprocess.run([PROBE, "dial", entry, *map(str, options)], capture_output=True, env=self.env,
                              timeout=120)
        run = Run(done, started)
        self.assertEqual(run.code, code, run.out + run.err)
        return run

    def log_lines(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def calls(self, name):
        return [line for line in self.log_lines() if line.startswith(name + " ")]

    def reported_states(self):
        return [int(re.search(r" state=(\d+)", line).group(1)) for line in self.log_lines()
                if line.startswith("report ")]

    def test_a_failing_sub_entry_is_ignored_in_dial_all_mode(self):
        self.script("entry Multi subentries 3 mode 1\n"
                    "event 1 0 50\nevent 1 22 100\n"
                    "event 2 0 400\nevent 2 3 100 678\n"
                    "event 3 0 400\nevent 3 22 100\n")
        run = self.dial("Multi")
        traces = run.traces()
        self.assertEqual(traces.count(" Waiting for Subentries to be connected  "), 3)
        self.assertEqual(traces.count(" Subentry  connected"), 2)
        failed = traces.index(" A Subentry failed ")
        self.assertEqual(traces[failed + 1], " A Subentry failed -> Ignoring failed subentry ")
        self.assertIn(" End of waiting for subentries connected", traces)
        self.assertIn("SubEntry: 2 Handle Value: 0000000000000001 Rasconstate: 3 Error: 678 Extended Error: 0",
                      traces)
        self.assertEqual(run.queued_states(), [0, 22, 0, 3, 0, 22])
        self.assertEqual(run.queued_states(), self.reported_states())
        self.assertEqual(run.values("handle")[0], ["1"])
        self.assertEqual(run.values("handle")[-1], ["0"])

    def test_dial_mode_0_connects_on_the_connected_state_of_the_whole_connection(self):
        self.script("entry Single mode 0\nevent 1 0 50\nevent 1 22 300\nevent 0 8192 300\n")
        run = self.dial("Single")
        self.assertEqual(run.queued_states(), [0, 22, CONNECTED])
        traces = run.traces()
        # Connected only after the whole connection's state, not after the sub-entry's.
        reported = traces.index("SubEntry: 0 Handle Value: 0000000000000001 Rasconstate: 8192 Error: 0 "
                                "Extended Error: 0")
        self.assertGreater(traces.index("SUBENTRYCONECTED"), reported)
        self.assertEqual(run.values("connected"), [["1"]])

        self.script("entry Single mode 0\nevent 1 0 50\nevent 1 22 300\nevent 1 22 300 678\n")
        run = self.dial("Single", code=1)
        self.assertIn("Zantor::ERasException\t2\t678\tThere was no answer. [RasError: 678] in RasDial", run.out)

    def test_an_entry_without_sub_entries_fails_at_once(self):
        self.script("entry Empty subentries 0 mode 1\nevent 1 22 2000\n")
        run = self.dial("Empty", code=1)
        error = run.values("Zantor::ERasException")
        self.assertEqual(len(error), 1, run.out)
        self.assertEqual(error[0][:2], ["2", "0"])
        self.assertTrue(error[0][2].endswith("] in RasDial"), error)
        self.assertLess(run.seconds, 10)
        self.assertIn(" WaitSubentriesConnected failed ", run.traces())
        self.assertEqual(len(self.calls("RasHangUpW")), 1)

    def test_redial_counts_down_between_attempts_and_raises_the_last_error(self):
        self.script("entry Busy mode 1 redial 2 pause 3\nevent 1 0 30\nevent 1 3 30 678\n")
        run = self.dial("Busy", "--step", 20, code=1)
        progress = [line[0][0] + line[-1] for line in run.lines if line[0] == "countdown" or line[:2] == ["state", "1"]]
        attempt = ["s0", "s3"]
        countdown = ["c3", "c2", "c1"]
        self.assertEqual(progress, attempt + countdown + attempt + countdown + attempt)
        self.assertEqual(len(self.calls("RasDialW")), 3)
        self.assertIn("Zantor::ERasException\t2\t678\tThere was no answer. [RasError: 678] in RasDial", run.out)
        self.assertEqual(run.values("handle"), [["0"]])

        self.script("entry Busy mode 1 redial 0 pause 3\nevent 1 0 30\nevent 1 3 30 678\n")
        os.remove(self.log)
        run = self.dial("Busy", "--step", 20, code=1)
        self.assertEqual(run.values("countdown"), [])
        self.assertEqual(len(self.calls("RasDialW")), 1)

    def test_an_abort_during_the_countdown_ends_without_an_error(self):
        self.script("entry Busy mode 1 redial 5 pause 60\nevent 1 3 30 678\n")
        run = self.dial("Busy", "--step", 100, "--abort-after", 1500)
        self.assertIn(["abort"], run.lines)
        self.assertGreater(len(run.values("countdown")), 0)
        self.assertLess(len(run.values("countdown")), 60)
        self.assertEqual(run.values("connected"), [["0"]])
        self.assertEqual(run.values("handle"), [["0"]])
        self.assertEqual(len(self.calls("RasDialW")), 1)
        self.assertLess(run.seconds, 30)

    def test_a_dial_of_a_connected_handle_returns_at_once(self):
        self.script("entry Up mode 1\nevent 1 8192 50\nprojection 10.8.0.6 127.0.0.1\n")
        run = self.dial("Up", "--twice")
        self.assertEqual(run.values("connected"), [["1"], ["1"]])
        self.assertEqual(len(self.calls("RasDialW")), 1)
        self.assertEqual(run.values("local"), [["10.8.0.6"]])
        self.assertEqual(run.values("server"), [["127.0.0.1"]])

    def test_refused_dial_parameters_leave_none(self):
        self.script("entry Up mode 1\nevent 1 8192 50\n")
        run = self.dial("Up", "--params-size", 2000, code=1)
        self.assertEqual(run.values("refused"), [["1", "0", "Invalid struct sizemust be in range between: 2112 and 16384"]])
        self.assertIn("Zantor::ERasException\t2\t623\tThe phone book entry was not found. [RasError: 623] in "
                      "RasGetEntryProperties", run.out)
        self.assertEqual(self.calls("RasGetEntryPropertiesW"), [])

        run = self.dial("Up", "--params-size", 2112, "--extensions")
        self.assertEqual(run.values("accepted"), [[]])
        dial = self.calls("RasDialW")[-1]
        self.assertIn(" size=2112 extensions=48 subentry=0 callback=set ", dial)

    def test_the_phone_book_names_where_the_entry_is(self):
        book = os.path.join(self.dir, "book.pbk")
        self.script("entry Office mode 1\nevent 1 8192 50\nprojection 10.0.0.1 127.0.0.9\n"
                    f"phonebook {book}\nentry Office mode 1\nevent 1 8192 50\nprojection 10.0.0.2 127.0.0.1\n")
        self.assertEqual(self.dial("Office").values("server"), [["127.0.0.9"]])
        run = self.dial("Office", "--phonebook", book)
        self.assertEqual(run.values("server"), [["127.0.0.1"]])
        self.assertTrue(self.calls("RasDialW")[-1].startswith(f"RasDialW phonebook={book} entry=Office "))

    def test_hang_up_polls_until_the_handle_is_gone(self):
        self.script("entry Up mode 1\nevent 1 8192 50\nhangup-polls 5\n")
        run = self.dial("Up", "--hangup-wait", 20000)
        lines = self.log_lines()
        at = lines.index("RasHangUpW handle=1 -> 0")
        self.assertEqual(lines[at + 1:], ["RasGetConnectStatusW handle=1 state=0 error=0 -> 0", "repeated 4",
                                          "RasGetConnectStatusW handle=1 -> 6"])
        result, ms = run.values("hangup")[0]
        self.assertEqual(result, "0")
        self.assertLess(int(ms), 10000)
        self.assertEqual(run.values("handle")[-1], ["0"])

        self.script("entry Up mode 1\nevent 1 8192 50\nhangup-polls never\n")
        run = self.dial("Up", "--hangup-wait", 500)
        result, ms = run.values("hangup")[0]
        self.assertEqual(result, "0")
        self.assertGreaterEqual(int(ms), 500)
        self.assertLess(int(ms), 10000)
        self.assertEqual(run.values("handle")[-1], ["0"])

    def test_without_the_library_the_first_dial_names_the_missing_call(self):
        empty = os.path.join(self.dir, "lib")
        os.mkdir(empty)
        self.env["HALCYRA_LIB_DIR"] = empty
        run = self.dial("Office", code=1)
        error = run.values("Zantor::SystemException")
        self.assertEqual(len(error), 1, run.out)
        self.assertEqual(error[0][:2], ["2", "126"])
        self.assertTrue(error[0][2].endswith("GetProcAddress(RasGetEntryPropertiesW)"), error)


if __name__ == "__main__":
    unittest.main()
