#!/usr/bin/env python3
"""libPlxDBI.so's frame through ctypes, and plxdbi-probe's guard commands.

C interface (bool is one byte; the error record holds two int32 and four
pointers, 40 bytes on x86-64):
  int32 PlxDBIInterfaceVersion(void)
  bool PlxDBIGetLastError({int32 class, int32 code, char* class_name,
                           char* message, char16* wide_message, char* description}*)
"""

import ctypes
import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
PROBE = os.path.join(BIN, "plxdbi-probe")
EXPORT_MAP = os.path.join(SOURCE, "platform/dbi/exports/plxdbi.map")


class ErrorInfo(ctypes.Structure):
    _fields_ = [("error_class", ctypes.c_int32), ("error_code", ctypes.c_int32),
                ("class_name", ctypes.c_char_p), ("message", ctypes.c_char_p),
                ("wide_message", ctypes.c_void_p), ("description", ctypes.c_char_p)]


def load():
    lib = ctypes.CDLL(LIBRARY)
    lib.PlxDBIInterfaceVersion.argtypes = []
    lib.PlxDBIInterfaceVersion.restype = ctypes.c_int32
    lib.PlxDBIGetLastError.argtypes = [ctypes.POINTER(ErrorInfo)]
    lib.PlxDBIGetLastError.restype = ctypes.c_bool
    return lib


def map_names():
    """The names of the map's global section."""
    with open(EXPORT_MAP) as source:
        text = source.read()
    section = text.split("global:", 1)[1].split("local:", 1)[0]
    return sorted(re.findall(r"([A-Za-z_][A-Za-z0-9_]*)\s*;", section))


class FrameExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def test_interface_version(self):
        self.assertEqual(self.lib.PlxDBIInterfaceVersion(), 65536)

    def test_exactly_the_names_of_the_map(self):
        done = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True, check=True)
        names = sorted(line.split()[-1] for line in done.stdout.splitlines() if line.strip())
        self.assertEqual(ctypes.sizeof(ErrorInfo), 40)
        self.assertIn("PlxDBIGetLastError", names)
        self.assertEqual(names, map_names())

    def test_fresh_threads_have_no_error(self):
        results = []

        def ask():
            info = ErrorInfo(-5, 77, None, None, None, None)
            answer = self.lib.PlxDBIGetLastError(ctypes.byref(info))
            results.append((answer, info.error_class, info.error_code, info.class_name, info.message))

        ask()
        for _ in range(3):
            thread = threading.Thread(target=ask)
            thread.start()
            thread.join()
        self.assertEqual(results, [(False, -5, 77, None, None)] * 4)


class ProbeGuard(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp(prefix="halcyra-plxdbi-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"))

    def probe(self, *args):
        done = subprocess.run([PROBE, *args], capture_output=True, env=self.env, timeout=60)
        return done.returncode, done.stdout.decode("utf-8")

    def test_guarded_failures(self):
        cases = [
            (["guard", "ok"], "true\n"),
            (["guard", "invalid-handle"],
             "false\t0\t0\tZantor::ZantorInvalidHandleException\tInvalid handle value\tInvalid handle value\t\n"),
            (["guard", "zantor", "6", "12", "tree broken"],
             "false\t6\t12\tZantor::ZantorException\ttree broken\ttree broken\t\n"),
            (["guard", "std", "x"], "false\t0\t0\tZantor::GenericException\tx\tx\t\n"),
            (["guard", "wide", "wide \u00fc"], "false\t0\t0\tZantor::GenericException\twide \u00fc\twide \u00fc\t\n"),
            (["guard", "int"],
             "false\t-1\t0\tZantor::UnknownException\tZantor::UnknownException\tZantor::UnknownException\t\n"),
            (["guard", "size", "TPlxServerConnectParams.Size"],
             "false\t1010\t0\tEDBI\t" + "\t".join(
                 ["Command 'PlxDBI_Probe' called with invalid parameter 'TPlxServerConnectParams.Size'."] * 2) + "\t\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.probe(*args), (0, expected))

    def test_unguarded_failure_is_the_probe_line(self):
        self.assertEqual(self.probe("raise", "invalid-handle"),
                         (1, "Zantor::ZantorInvalidHandleException\t0\t0\tInvalid handle value\n"))
        self.assertEqual(self.probe("version"), (0, "65536\n"))


if __name__ == "__main__":
    unittest.main()
