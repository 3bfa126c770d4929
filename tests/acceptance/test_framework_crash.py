"""Framework crash handling, the system identifier and the network state table
through zantor-probe.

Each test copies the probe into a temporary folder (under the program names
the dump switch looks at), with its own registry folder (HALCYRA_REGISTRY) and
a Unix datagram socket of this script as the system log (HALCYRA_SYSLOG_SOCKET).
"""
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
PROBE = os.path.join(BIN, "zantor-probe")
REG = os.path.join(BIN, "halcyra-reg")
SWITCH_KEY = "HKLM\\SOFTWARE\\Quandrel\\Zantor"
SID_KEY = "HKCR\\CLSID\\{5F7CB820-F612-4b8c-B793-8EE248B26696}"
IS_ROOT = os.geteuid() == 0
AS_NOBODY = IS_ROOT and shutil.which("setpriv") is not None
GUID = re.compile(r"\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\Z")


class Base(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-fwcrash-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, 0o755)
        self.registry = os.path.join(self.folder, "registry")
        os.mkdir(self.registry)
        self.env = dict(os.environ)
        for name in ("HALCYRA_ZANTOR_DELIVERABLE", "HALCYRA_PROBE_STATIC_LINE", "LD_LIBRARY_PATH"):
            self.env.pop(name, None)
        self.env["HALCYRA_REGISTRY"] = self.registry
        self.env["HALCYRA_SYSLOG_SOCKET"] = os.path.join(self.folder, "log")
        self.env["XDG_DATA_HOME"] = os.path.join(self.folder, "data")
        self.env["LC_ALL"] = "C"

    def copy(self, name="zantor-probe"):
        path = os.path.join(self.folder, name)
        shutil.copy(PROBE, path)
        return path

    def run_program(self, program, *args, env=None, user=None):
        full = dict(self.env)
        full.update(env or {})
        command = [program, *map(str, args)]
        if user:
            command = ["setpriv", "--reuid=%s" % user, "--regid=nogroup", "--clear-groups", *command]
        done = subprocess.run(command, capture_output=True, env=full, timeout=120)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")

    def reg(self, *args):
        subprocess.run([REG, *map(str, args)], check=True, env=self.env, timeout=60)

    def syslog(self):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        sock.bind(self.env["HALCYRA_SYSLOG_SOCKET"])
        self.addCleanup(sock.close)
        return sock

    def datagrams(self, sock):
        found = []
        while select.select([sock], [], [], 0)[0]:
            found.append(sock.recv(65536).decode("utf-8", "replace"))
        return found

    def dumps(self, folder=None):
        folder = folder or self.folder
        if not os.path.isdir(folder):
            return []
        return sorted(name for name in os.listdir(folder) if name.endswith(".dmp"))


class DumpSwitch(Base):
    def test_enabled_by_registry_writes_both_dumps_and_ends_by_abort(self):
        self.reg("set", SWITCH_KEY, "EnableMinidumps", "dword", 1)
        program = self.copy()
        log = self.syslog()
        code, out, err = self.run_program(program, "crash", "segv")
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertNotIn("survived", out)
        mini = os.path.join(self.folder, "zantor-probe.mini.dmp")
        full = os.path.join(self.folder, "zantor-probe.full.dmp")
        for text in ("Enabled minidumps due to registry key SOFTWARE\\Quandrel\\Zantor\\EnableMinidumps != 0 "
                     "for application %s" % program,
                     "Win64 exception catched: STATUS_ACCESS_VIOLATION", "ExceptionCode:   C0000005",
                     "Written mini dump to %s" % mini, "Written mini dump to %s" % full,
                     "A diagnosis file has been written to \r\n\r\n[%s]" % mini,
                     "StructuredExceptionHandler called,\r\nmini dump written,\r\nleaving application."):
            self.assertIn(text, err)
        self.assertRegex(err, r"ERROR \[BUG,\d+\] Win64 exception catched")
        records = self.datagrams(log)
        self.assertTrue(any(r.startswith("<27>") and "[BUG," in r and "STATUS_ACCESS_VIOLATION" in r
                            for r in records), records)
        self.assertTrue(any("[%s]" % mini in r for r in records), records)
        self.assertEqual(self.dumps(), ["zantor-probe.full.dmp", "zantor-probe.mini.dmp"])
        # Own format: the report, the signal and the process's mappings.
        with open(mini, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"HALCYRA CRASH DUMP 1\nkind: mini\n"))
        self.assertIn(b"signal: 11 SIGSEGV\n", data)
        self.assertIn(b"exception code: C0000005\n", data)
        self.assertIn(b"fault address: 0x0000000000000000\n", data)
        maps = re.search(rb"\nmaps (\d+)\n", data)
        self.assertIsNotNone(maps)
        text = data[maps.end():maps.end() + int(maps.group(1))]
        self.assertIn(program.encode(), text)
        self.assertNotIn(b"\nmemory 0x", data)
        with open(full, "rb") as f:
            self.assertIn(b"\nmemory 0x", f.read())
        self.assertEqual(os.stat(mini).st_mode & 0o777, 0o600)

        # The next run takes the next names.
        code, _, err = self.run_program(program, "crash", "segv")
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertIn("zantor-probe#2.mini.dmp", self.dumps())
        self.assertIn("zantor-probe#2.full.dmp", self.dumps())

    def test_rotation_starts_again_when_all_eleven_exist(self):
        self.reg("set", SWITCH_KEY, "EnableMinidumps", "dword", 1)
        program = self.copy()
        names = ["zantor-probe.mini.dmp"] + ["zantor-probe#%d.mini.dmp" % n for n in range(2, 12)]
        for name in names:
            with open(os.path.join(self.folder, name), "w") as f:
                f.write("old")
        code, _, err = self.run_program(program, "crash", "segv")
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertIn("Written mini dump to %s/zantor-probe.mini.dmp" % self.folder, err)
        self.assertEqual(self.dumps(), ["zantor-probe.full.dmp", "zantor-probe.mini.dmp"])
        # A directory under a name counts as free.
        os.mkdir(os.path.join(self.folder, "zantor-probe#2.mini.dmp"))
        os.remove(os.path.join(self.folder, "zantor-probe.mini.dmp"))
        with open(os.path.join(self.folder, "zantor-probe.mini.dmp"), "w") as f:
            f.write("old")
        self.assertEqual(self.run_program(program, "dump-name", "mini")[1].strip(),
                         os.path.join(self.folder, "zantor-probe#2.mini.dmp"))

    def test_program_names(self):
        enabled = "Enabled minidumps for application"
        cases = [
            # name, registry values, debug output limit, dumps written, debugger lines; the line that
            # dumps are on is a DEBUG line, written once
            ("PlxTool", {}, None, True, []),
            ("PlxTool", {}, 5, True, [enabled]),
            ("plxtool", {}, None, True, []),
            ("PlxTool", {"DisableMinidumps": 1}, 5, False, ["Disabled minidumps due to registry key SOFTWARE"]),
            ("PlxView", {}, 5, False, ["Mini dump generation disabled due to matching filter"]),
            ("zantor-probe", {}, 5, False, []),
        ]
        for name, values, limit, dumps, lines in cases:
            with self.subTest(name=name, values=values, limit=limit):
                folder = tempfile.mkdtemp(dir=self.folder)
                registry = os.path.join(folder, "registry")
                os.mkdir(registry)
                env = {"HALCYRA_REGISTRY": registry}
                sets = [(SWITCH_KEY, value, number) for value, number in values.items()]
                if limit is not None:
                    sets.append(("HKLM\\Software\\Quandrel\\Plx\\DebugOut\\Filter", "@", limit))
                for key, value, number in sets:
                    subprocess.run([REG, "set", key, value, "dword", str(number)], check=True,
                                   env=dict(self.env, **env), timeout=60)
                program = os.path.join(folder, name)
                shutil.copy(PROBE, program)
                code, _, err = self.run_program(program, "crash", "segv", env=env)
                for line in lines:
                    self.assertIn(line, err)
                self.assertEqual(err.count(enabled), 1 if enabled in lines else 0, err)
                if dumps:
                    self.assertEqual(code, -signal.SIGABRT, err)
                    self.assertEqual(self.dumps(folder), [name + ".full.dmp", name + ".mini.dmp"])
                else:
                    self.assertEqual(code, -signal.SIGSEGV, err)
                    self.assertEqual(self.dumps(folder), [])
                    self.assertNotIn("catched", err)

    @unittest.skipUnless(AS_NOBODY, "needs root to run as nobody")
    def test_other_users_write_into_their_local_data_folder(self):
        self.reg("set", SWITCH_KEY, "EnableMinidumps", "dword", 1)
        os.chmod(self.registry, 0o755)
        os.chmod(os.path.join(self.registry, "HKLM.reg"), 0o644)
        data = self.env["XDG_DATA_HOME"]
        os.mkdir(data)
        os.chmod(data, 0o777)
        program = self.copy()
        code, _, err = self.run_program(program, "crash", "segv", user="nobody")
        self.assertEqual(code, -signal.SIGABRT, err)
        folder = os.path.join(data, "PLAVIK", "Dumpfiles")
        self.assertEqual(self.dumps(folder), ["zantor-probe.full.dmp", "zantor-probe.mini.dmp"])
        self.assertIn("Written mini dump to %s/zantor-probe.mini.dmp" % folder, err)
        self.assertEqual(self.dumps(), [])


class QuietSwitch(Base):
    def test_a_program_on_the_list_starts_with_its_own_output(self):
        """plxdbi-probe is on the enabling list: without arguments its usage is the first thing it
        prints, with dumps on and nothing of the switch before it."""
        done = subprocess.run([os.path.join(BIN, "plxdbi-probe")], capture_output=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertTrue(done.stderr.startswith(b"usage: plxdbi-probe <command>"), done.stderr[:300])
        self.assertNotIn(b"minidumps", done.stderr)


class Failures(Base):
    def setUp(self):
        super().setUp()
        self.reg("set", SWITCH_KEY, "EnableMinidumps", "dword", 1)
        self.program = self.copy()

    def crash(self, *args, env=None):
        code, out, err = self.run_program(self.program, "crash", *args, env=env)
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertNotIn("survived", out)
        return err

    def test_fault_kinds(self):
        cases = [
            (("segv",), "STATUS_ACCESS_VIOLATION", "C0000005", 11),
            (("bus",), "STATUS_IN_PAGE_ERROR", "C0000006", 7),
            (("fpe",), "STATUS_INTEGER_DIVIDE_BY_ZERO", "C0000094", 8),
            (("ill",), "STATUS_ILLEGAL_INSTRUCTION", "C000001D", 4),
            (("segv", "thread"), "STATUS_ACCESS_VIOLATION", "C0000005", 11),
        ]
        for args, name, code, number in cases:
            with self.subTest(args=args):
                for dump in self.dumps():
                    os.remove(os.path.join(self.folder, dump))
                err = self.crash(*args)
                self.assertIn("Win64 exception catched: " + name, err)
                self.assertIn("ExceptionCode:   " + code, err)
                self.assertEqual(self.dumps(), ["zantor-probe.full.dmp", "zantor-probe.mini.dmp"])
                with open(os.path.join(self.folder, "zantor-probe.mini.dmp"), "rb") as f:
                    self.assertIn(b"\nsignal: %d SIG" % number, f.read())

    def test_stack_overflow_writes_only_the_mini_dump(self):
        for args in (("stack",), ("stack", "thread")):
            with self.subTest(args=args):
                for dump in self.dumps():
                    os.remove(os.path.join(self.folder, dump))
                err = self.crash(*args)
                self.assertIn("Win64 exception catched: STATUS_STACK_OVERFLOW", err)
                self.assertIn("ExceptionCode:   C00000FD", err)
                self.assertEqual(self.dumps(), ["zantor-probe.mini.dmp"])

    def test_terminate_writes_a_dump_of_the_caller(self):
        err = self.crash("terminate")
        self.assertEqual(self.dumps(), ["zantor-probe.mini.dmp"])
        self.assertRegex(err, r"ERROR \[BUG,\d+\] Termination function called: Address:[0-9A-F]{16}\r\n")
        self.assertIn("[%s/zantor-probe.mini.dmp]" % self.folder, err)
        with open(os.path.join(self.folder, "zantor-probe.mini.dmp"), "rb") as f:
            data = f.read()
        self.assertIn(b"signal: 0 none\n", data)
        self.assertIn(b"\nmaps ", data)

    def test_older_deliverable_overwrites_fixed_names_without_message(self):
        env = {"HALCYRA_ZANTOR_DELIVERABLE": "TRAVO"}
        for _ in range(2):
            err = self.crash("segv", env=env)
            self.assertEqual(self.dumps(), ["zantor-probeFullDump.dmp", "zantor-probeMiniDump.dmp"])
            self.assertIn("Written mini dump to %s/zantor-probeMiniDump.dmp" % self.folder, err)
            self.assertNotIn("Application has been terminated", err)
            self.assertNotIn("MINIDUMP", err)
        # Its terminate handler writes no dump, the short text and the plain line.
        os.remove(os.path.join(self.folder, "zantor-probeMiniDump.dmp"))
        err = self.crash("terminate", env=env)
        self.assertIn("A dump file has been written.", err)
        self.assertRegex(err, r"ERROR \[BUG,\d+\] Termination function called\r\n")
        self.assertEqual(self.dumps(), ["zantor-probeFullDump.dmp"])


class HeapSwitch(Base):
    def test_settings_value_zero_keeps_the_heap(self):
        program = self.copy()
        for text, expected in (("Internals\n System\nLowFragmentationHeap = 0\n", True),
                               ("Internals\n System\nLowFragmentationHeap = 1\n", False),
                               ("", False)):
            with self.subTest(text=text):
                with open(program + ".settings", "w") as f:
                    f.write(text)
                code, _, err = self.run_program(program, "netstate-table")
                self.assertEqual(code, 0, err)
                self.assertEqual("Low fragmentation heap disabled" in err, expected, err)


class SystemId(Base):
    def stored(self):
        with open(os.path.join(self.registry, "HKCR.reg"), encoding="utf-16" if self.utf16() else "utf-8") as f:
            return f.read()

    def utf16(self):
        with open(os.path.join(self.registry, "HKCR.reg"), "rb") as f:
            return f.read(2) in (b"\xff\xfe", b"\xfe\xff")

    def test_kept_across_processes(self):
        program = self.copy()
        first = self.run_program(program, "systemid", 2)
        second = self.run_program(program, "systemid")
        self.assertEqual(first[0], 0, first[2])
        ids = first[1].split() + second[1].split()
        self.assertEqual(len(set(ids)), 1, ids)
        self.assertRegex(ids[0], GUID)
        self.assertIn('"SID"="%s"' % ids[0], self.stored())

    def test_stored_text_that_is_no_guid_is_replaced(self):
        self.reg("set", SID_KEY, "SID", "string", "not-a-guid")
        program = self.copy()
        code, out, err = self.run_program(program, "systemid")
        self.assertEqual(code, 0, err)
        self.assertRegex(out.strip(), GUID)
        self.assertIn('"SID"="%s"' % out.strip(), self.stored())

    @unittest.skipUnless(AS_NOBODY or not IS_ROOT, "a read-only folder binds root only through another account")
    def test_read_only_registry_keeps_one_identifier_per_process(self):
        program = self.copy()
        os.chmod(self.registry, 0o555)
        user = "nobody" if IS_ROOT else None
        first = self.run_program(program, "systemid", 3, user=user)
        second = self.run_program(program, "systemid", user=user)
        self.assertEqual(first[0], 0, first[2])
        ids = first[1].split()
        self.assertEqual(len(ids), 3)
        self.assertEqual(len(set(ids)), 1, ids)
        self.assertRegex(ids[0], GUID)
        self.assertNotEqual(second[1].strip(), ids[0])
        self.assertEqual(os.listdir(self.registry), [])


class NetworkState(Base):
    def test_entries_by_guid_name_and_network_name(self):
        code, out, err = self.run_program(PROBE, "netstate-table", "g:n:w", "g:n:w", "g:n:x")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.split("\n"), ["false", "true", "false", "entries 2", "g_n_w", "g_n_x", ""])


if __name__ == "__main__":
    unittest.main()
