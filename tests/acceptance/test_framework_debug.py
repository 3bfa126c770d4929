"""Framework registry access, debug output and the event log writer through
zantor-probe.

Settings are written with halcyra-reg or as HKLM.reg text in a private
registry folder. The system log is a Unix datagram socket of this script at
HALCYRA_SYSLOG_SOCKET; a terminal is a Python pseudo-terminal.
"""
import os
import pty
import re
import select
import shutil
import socket
import subprocess
import tempfile
import time
import tty
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
PROBE = os.path.join(BIN, "zantor-probe")
REG = os.path.join(BIN, "halcyra-reg")
OUTSIDE = os.path.join(os.path.dirname(os.path.abspath(BIN)), "outside", "EventLogOutput")
DEBUG_KEY = "HKLM\\Software\\Quandrel\\Plx\\DebugOut"


def utf16_hex(text):
    return ",".join("%02x" % b for b in text.encode("utf-16-le"))


class Base(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-fwdebug-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ)
        for name in ("HALCYRA_ZANTOR_DELIVERABLE", "HALCYRA_PROBE_STATIC_LINE", "HALCYRA_EVENTLOGOUTPUT_ANSWER",
                     "LD_LIBRARY_PATH"):
            self.env.pop(name, None)
        self.env["HALCYRA_REGISTRY"] = os.path.join(self.folder, "registry")
        self.env["HALCYRA_SYSLOG_SOCKET"] = os.path.join(self.folder, "log")
        self.env["LC_ALL"] = "C"

    def run_probe(self, *args, env=None):
        full = dict(self.env)
        full.update(env or {})
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=full, timeout=60)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")

    def ok(self, *args, env=None):
        code, out, err = self.run_probe(*args, env=env)
        self.assertEqual(code, 0, "%r: %s %s" % (args, out, err))
        return out, err

    def reg(self, *args):
        subprocess.run([REG, *map(str, args)], check=True, env=self.env, timeout=60)

    def syslog(self):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        sock.bind(self.env["HALCYRA_SYSLOG_SOCKET"])
        self.addCleanup(sock.close)
        return sock

    def receive(self, sock):
        ready, _, _ = select.select([sock], [], [], 10)
        self.assertTrue(ready, "no datagram arrived")
        return sock.recv(65536).decode("utf-8", "replace")


class Filters(Base):
    def line(self, source, level, deliverable=None):
        env = {"HALCYRA_ZANTOR_DELIVERABLE": deliverable} if deliverable else None
        out, err = self.ok("debugout", source, level, 32, "hello", env=env)
        self.assertEqual(out, "")
        return err

    def test_defaults_without_the_key(self):
        self.assertEqual(self.line("SRC", 4), "")
        self.assertRegex(self.line("SRC", 3), r"\Azantor-probe:INFO  \[SRC,\d+\] hello\n\Z")
        self.assertRegex(self.line("-", 0), r"\Azantor-probe:ERROR \[,\d+\] hello\n\Z")

    def test_filter_values(self):
        self.reg("set", DEBUG_KEY + "\\Filter", "src", "dword", 1)
        self.reg("set", DEBUG_KEY + "\\Filter", "neg", "dword", "0xFFFFFFFD")
        self.assertRegex(self.line("SRC", 0), r"ERROR \[SRC,")
        self.assertEqual(self.line("SRC", 1), "")
        self.assertEqual(self.line("Src", 3), "")
        self.assertRegex(self.line("NEG", 3), r"INFO  \[NEG,")  # ignored: the global limit holds
        self.assertEqual(self.line("NEG", 4), "")
        self.reg("set", DEBUG_KEY + "\\Filter", "@", "dword", 5)
        self.assertRegex(self.line("OTHER", 4), r"\Azantor-probe:DEBUG \[OTHER,\d+\] hello\n\Z")
        self.assertEqual(self.line("SRC", 2), "")
        self.reg("set", DEBUG_KEY, "DebugWindowSourcePrefix", "dword", 0)
        self.assertRegex(self.line("OTHER", 4), r"\ADEBUG \[OTHER,\d+\] hello\n\Z")

    def test_older_builds_pass_every_level_without_prefix(self):
        self.reg("set", DEBUG_KEY + "\\Filter", "src", "dword", 1)
        for level, name in ((4, "DEBUG"), (2, "WARNG"), (7, "UNKNOWN")):
            self.assertRegex(self.line("SRC", level, "TRAVO"), r"\A%s \[SRC,\d+\] hello\n\Z" % name)

    def test_static_path_before_the_library_has_loaded(self):
        code, out, err = self.run_probe("debugout", "SRC", 0, 2, "later",
                                        env={"HALCYRA_PROBE_STATIC_LINE": "early"})
        self.assertEqual(code, 0)
        self.assertTrue(err.startswith("STATOUT: early"), err)
        self.assertEqual(out, "")
        banner = "#### STATIC OUTPUT - DEFAULT DESTINATION OVERRIDE #####"
        for deliverable, expect_out in (("TaviOPC", banner + "early"), ("MrvActionsDlgs", "")):
            code, out, err = self.run_probe("debugout", "SRC", 0, 2, "later", env={
                "HALCYRA_PROBE_STATIC_LINE": "early", "HALCYRA_ZANTOR_DELIVERABLE": deliverable})
            self.assertEqual(code, 0)
            self.assertEqual(out, expect_out, deliverable)
            self.assertTrue(err.startswith(expect_out or "STATOUT: early"), err)


class Terminal(Base):
    def on_terminal(self, *args):
        master, slave = pty.openpty()
        tty.setraw(slave)  # bytes as written, no CR added
        try:
            process = subprocess.Popen([PROBE, *map(str, args)], stdin=subprocess.DEVNULL, stdout=slave,
                                       stderr=slave, env=self.env)
        finally:
            os.close(slave)
        data = b""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                data += chunk
            elif process.poll() is not None:
                break
        process.wait(timeout=30)
        os.close(master)
        return data.decode("utf-8", "replace")

    def test_colours(self):
        self.assertRegex(self.on_terminal("debugout", "SRC", 0, 32, "boom"),
                         r"\A\x1b\[1;31mERROR \[SRC,\d+\] boom\n\x1b\[0m\Z")
        self.assertRegex(self.on_terminal("debugout", "SRC", 3, 32, "hi"),
                         r"\A\x1b\[1;36mINFO  \[SRC,\d+\] hi\n\x1b\[0m\Z")
        self.assertRegex(self.on_terminal("debugout", "SRC", 2, 32, "w"), r"\A\x1b\[1;33mWARNG")
        self.assertRegex(self.on_terminal("debugout", "SRC", 1, 32, "s"), r"\A\x1b\[1;35mSECTY")

    def test_console_time_mode_above_three_acts_as_three(self):
        self.reg("set", DEBUG_KEY, "ConsoleTimeMode", "dword", 9)
        text = self.on_terminal("debugout", "SRC", 3, 32, "hi")
        match = re.fullmatch(r"\x1b\[1;36m(\d\d/\d\d/\d\d) (\d\d:\d\d:\d\d) INFO  \[SRC,\d+\] hi\n\x1b\[0m", text)
        self.assertIsNotNone(match, repr(text))
        self.assertIn(match.group(1), {time.strftime("%m/%d/%y", time.localtime(time.time() + d)) for d in (-60, 0)})

    def test_redirected_output_has_no_colours(self):
        out, err = self.ok("debugout", "SRC", 0, 1, "plain")
        self.assertRegex(err, r"\AERROR \[SRC,\d+\] plain\n\Z")
        out, err = self.ok("debugout", "SRC", 3, 1, "plain")
        self.assertRegex(out, r"\AINFO  \[SRC,\d+\] plain\n\Z")
        self.assertEqual(err, "")


class Outputs(Base):
    def test_file_output_without_a_file_drops_lines(self):
        out, err = self.ok("outputs", "set:4:2", "line:SRC:0:4:dropped", "flush:4", "state")
        self.assertEqual(out, "mask 6\nstreamers 2,4 active 6 history 1 count 1 last dropped\n")

    def test_file_records(self):
        path = os.path.join(self.folder, "debug.log")
        with open(path, "wb") as f:
            f.write(b"kept\r\n")
        out, err = self.ok("outputs", "set:4:2", "file:" + path, "line:SRC:0:32:a<b")
        self.assertEqual(out, "mask 6\nfile true\n")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b'kept\r\n<debugout type="ERROR" filter="SRC">\r\n<o>a<b</o>\r\n</debugout>\r\n')
        self.assertRegex(err, r"ERROR \[SRC,\d+\] a<b\n")
        out, _ = self.ok("outputs", "file:" + os.path.join(self.folder, "missing", "x.log"))
        self.assertEqual(out, "file false\n")

    def test_masks(self):
        out, _ = self.ok("outputs", "set:8:2")
        self.assertTrue(int(out.split()[1]) & 8, out)
        sock = self.syslog()
        out, err = self.ok("outputs", "set:0:0", "line:SRC:0:16:x", "state")
        self.assertEqual(out, "mask 0\nstreamers active 0 history 0 count 0\n")
        self.assertEqual(err, "")
        sock.setblocking(False)
        with self.assertRaises(BlockingIOError):
            sock.recv(100)

    def test_every_line_is_out_when_the_program_ends(self):
        # Written by a thread of their own; the program ends right after the last one.
        _, err = self.ok("outputs", "lines:20000:SRC:0:2")
        lines = err.split("\n")
        self.assertEqual(lines.pop(), "")
        self.assertEqual(len(lines), 20000)
        for number, line in enumerate(lines):
            self.assertRegex(line, r"\Azantor-probe:ERROR \[SRC,\d+\] line %d\Z" % number)

    def test_history_keeps_1023_of_1500(self):
        out, _ = self.ok("outputs", "set:4:0", "lines:1500:SRC:0:32", "state")
        self.assertEqual(out, "mask 4\nstreamers 4 active 4 history 1023 count 1500 last line 1499\n")

    def test_a_failing_flush_is_reported_not_fatal(self):
        if not os.access("/dev/full", os.W_OK):
            self.skipTest("no /dev/full")
        code, out, err = self.run_probe("debugout", "SRC", 0, 4, "x", "/dev/full")
        self.assertEqual(code, 0, err)
        self.assertIn("DebugOut: flush failed", err)


class EventLog(Base):
    def test_reports_by_level(self):
        sock = self.syslog()
        for level, head, text in ((0, "<27>", "ERROR [SRC,"), (2, "<28>", "WARNG [SRC,"), (3, "<30>", "INFO  [SRC,")):
            process = subprocess.run([PROBE, "debugout", "SRC", str(level), "16", "boom"], capture_output=True,
                                     env=self.env, timeout=60)
            self.assertEqual(process.returncode, 0)
            datagram = self.receive(sock)
            self.assertTrue(datagram.startswith(head), datagram)
            self.assertRegex(datagram, r" zantor-probe\[\d+\]: ")
            self.assertRegex(datagram, re.escape(text) + r"\d+\] boom\Z")
        for level, head in ((1, "<28>"), (3, "<85>"), (4, "<84>"), (7, "<30>")):
            out, _ = self.ok("eventlog", level, "audit")
            self.assertEqual(out, "true\n")
            self.assertTrue(self.receive(sock).startswith(head))

    def test_pid_of_the_reporting_process(self):
        sock = self.syslog()
        process = subprocess.Popen([PROBE, "eventlog", "2", "boom"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=self.env)
        out, _ = process.communicate(timeout=60)
        self.assertEqual(out, b"true\n")
        self.assertIn("zantor-probe[%d]:" % process.pid, self.receive(sock))

    def test_without_a_listener_the_text_goes_to_the_debugger(self):
        out, err = self.ok("eventlog", 2, "lost report")
        self.assertEqual(out, "false\n")
        self.assertIn("lost report", err)

    def test_event_log_output_check(self):
        sock = self.syslog()
        env = {"LD_LIBRARY_PATH": OUTSIDE, "HALCYRA_EVENTLOGOUTPUT_ANSWER": "1"}
        out, err = self.ok("eventlog", 0, "checked", env=env)
        self.assertEqual(out, "true\n")
        self.assertIn("Check for EventLogOutput dll\n", err)
        handle = re.search(r"Load EventLogOutput result: ([0-9A-F]{16})\n", err)
        self.assertIsNotNone(handle, err)
        self.assertNotEqual(handle.group(1), "0" * 16)
        pointers = re.search(r"EventLogOutput function pointers - WriteToEventLogWName:([0-9A-F]{16})"
                             r"  WriteToEventLogAName:([0-9A-F]{16})\n", err)
        self.assertIsNotNone(pointers, err)
        self.assertNotIn("0" * 16, pointers.groups())
        self.assertNotEqual(pointers.group(1), pointers.group(2))
        self.assertNotIn("EventLogOutput 0:", err, "the writers are never called")
        self.assertIn("checked", self.receive(sock))

        out, err = self.ok("eventlog", 0, "answer no", env={"LD_LIBRARY_PATH": OUTSIDE})
        self.assertRegex(err, r"Load EventLogOutput result: (?!0{16})[0-9A-F]{16}\n")
        self.assertNotIn("function pointers", err)
        self.receive(sock)

        out, err = self.ok("eventlog", 0, "no library")
        self.assertIn("Load EventLogOutput result: 0000000000000000\n", err)
        self.assertEqual(out, "true\n")
        self.assertIn("no library", self.receive(sock))

        out, err = self.ok("eventlog", 0, "older", env=dict(env, HALCYRA_ZANTOR_DELIVERABLE="TRAVO"))
        self.assertNotIn("EventLogOutput", err)
        self.assertIn("older", self.receive(sock))


class Registry(Base):
    def write_hive(self):
        os.makedirs(self.env["HALCYRA_REGISTRY"], exist_ok=True)
        lines = [
            "Windows Registry Editor Version 5.00", "",
            "[HKEY_LOCAL_MACHINE\\Software\\Quandrel\\Test]",
            '"lead"=" 42"', '"trail"="42 "', '"bad"="4x"', '"empty"=""', '"seven"="7"',
            '"big"=hex(b):00,00,00,00,01,00,00,00',
            '"be"=hex(5):00,00,01,00',
            '"multi"=hex(7):%s' % utf16_hex("a\0b\0\0"),
            '"home"=hex(2):%s' % utf16_hex("%HOME%/x\0"),
            '"unknownvar"=hex(2):%s' % utf16_hex("%HALCYRA_NO_SUCH_VARIABLE%/y\0"),
            '"dw"=dword:0000002a', "",
        ]
        with open(os.path.join(self.env["HALCYRA_REGISTRY"], "HKLM.reg"), "w", encoding="utf-8") as f:
            f.write("\r\n".join(lines))

    def read(self, kind, name, *extra):
        out, _ = self.ok("reg-read", kind, "HKLM\\Software\\Quandrel\\Test", name, *extra)
        return out.rstrip("\n")

    def test_reads(self):
        self.write_hive()
        home = os.environ.get("HOME", "")
        cases = [
            ("int", "lead", "1\t42"), ("int", "trail", "0\t-1"), ("int", "bad", "0\t-1"), ("int", "empty", "0\t-1"),
            ("int", "big", "0\t-1"), ("string", "big", "11\t4294967296"), ("int", "be", "5\t256"),
            ("string", "be", "5\t256"), ("string", "multi", "7\ta\\0b\\0"), ("wstring", "multi", "7\ta\\0b\\0"),
            ("string", "home", "2\t%s/x" % home), ("string", "unknownvar", "2\t%HALCYRA_NO_SUCH_VARIABLE%/y"),
            ("int", "missing", "0\t-1"), ("number", "lead", "true\t42"), ("number", "bad", "false\t-1"),
            ("bool", "lead", "1\ttrue"),
        ]
        for kind, name, expected in cases:
            self.assertEqual(self.read(kind, name, 0x20019, -1), expected, (kind, name))
        self.assertEqual(self.read("int", "dw", 0x201), self.read("int", "dw", 0x001))
        self.assertEqual(self.read("int", "dw", 0x201), "4\t42")

    def test_write_integer_keeps_the_type(self):
        self.write_hive()
        key = "HKLM\\Software\\Quandrel\\Test"
        self.assertEqual(self.ok("reg-write", "int", key, "seven", 8)[0], "true\n")
        self.assertEqual(self.ok("reg-write", "int", key, "fresh", 8)[0], "true\n")
        self.assertEqual(self.ok("reg-write", "int", key + "\\Made", "n", -2)[0], "true\n")
        with open(os.path.join(self.env["HALCYRA_REGISTRY"], "HKLM.reg"), encoding="utf-8") as f:
            hive = f.read()
        self.assertIn('"seven"="8"', hive)
        self.assertIn('"fresh"=dword:00000008', hive)
        self.assertEqual(self.ok("reg-read", "int", key + "\\Made", "n")[0], "4\t-2\n")

    def test_expand_env(self):
        out, _ = self.ok("expand-env", "%HOME%/x %HALCYRA_NO_SUCH_VARIABLE%", env={"HOME": "/h"})
        self.assertEqual(out, "/h/x %HALCYRA_NO_SUCH_VARIABLE%\n")


if __name__ == "__main__":
    unittest.main()
