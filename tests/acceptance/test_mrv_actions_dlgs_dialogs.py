"""The identification and dialog exports of libMrvActionsDlgs.so through ctypes,
and what loading the library does: the catalogue texts are in MrvActions right
after the load, in the language chosen with QUANDREL_RESOURCE when the
library has a language module of it beside itself. (The dialogs themselves
are driven by mrvactionsdlgs_library_tests.)"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_actions_dlgs import BIN, LIBRARY, load  # noqa: E402

TEST_DIR = os.environ.get("HALCYRA_TEST_DIR", os.path.join(HERE, "../../build/tests"))
GERMAN_MODULE = os.path.join(TEST_DIR, "mrv_actions_dlgs_deu", "libMrvActionsDlgs.DEU")

# Run in a fresh process: loads the library from argv[1], then prints the
# Bool values' display names as the action library hands them out.
PROBE = r'''
import ctypes, sys
i32, u32, ptr = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
class EnumInfo(ctypes.Structure):
    _fields_ = [("ParameterType", i32), ("Value", i32), ("NameA", ptr), ("NameW", ptr),
                ("DisplayNameA", ptr), ("DisplayNameUtf8", ptr), ("DisplayNameW", ptr), ("Word", ptr)]
ctypes.CDLL(sys.argv[1])
mrv = ctypes.CDLL(sys.argv[2])
mrv.MrvAct_EnumerateEnumValues.argtypes = [ptr, u32, i32]
records = (EnumInfo * 2)()
filled = mrv.MrvAct_EnumerateEnumValues(records, 2, 5)
print("|".join(ctypes.string_at(r.DisplayNameUtf8).decode() for r in records[:filled]))
'''


def bool_texts(library, **env):
    environment = {k: v for k, v in os.environ.items() if k != "QUANDREL_RESOURCE"}
    environment.update(LANG="C.UTF-8", LC_ALL="", LC_MESSAGES="", **env)
    done = subprocess.run([sys.executable, "-c", PROBE, library, os.path.join(BIN, "libMrvActions.so")],
                          capture_output=True, text=True, env=environment, timeout=60)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return done.stdout.strip().split("|")


class Identification(unittest.TestCase):
    def test_version_and_date(self):
        lib = load()
        self.assertEqual(lib.MrvActDlgs_InterfaceVersion(), 106)
        self.assertEqual(lib.MrvActDlgs_InterfaceDate(), b"26.02.2018")
        self.assertEqual(lib.MrvActDlgs_InterfaceDate(), b"26.02.2018", "a static text")

    def test_destroying_no_dialog_succeeds_and_an_unknown_handle_fails(self):
        lib = load()
        self.assertTrue(lib.MrvActDlgs_DestroyDialog(None))
        unknown = ctypes.create_string_buffer(64)
        self.assertFalse(lib.MrvActDlgs_DestroyDialog(ctypes.addressof(unknown)))

    def test_showing_an_unknown_dialog_fails_with_a_null_output(self):
        lib = load()
        made = ctypes.c_void_p(12345)
        unknown = ctypes.create_string_buffer(64)
        self.assertEqual(lib.MrvActDlgs_ShowModal(ctypes.addressof(unknown), None, ctypes.byref(made)), 0)
        self.assertIsNone(made.value)


class Loading(unittest.TestCase):
    def test_the_load_installs_the_catalogue_texts(self):
        self.assertEqual(bool_texts(LIBRARY), ["no", "yes"])

    def test_a_language_module_chosen_at_load_translates_them(self):
        with tempfile.TemporaryDirectory() as folder:
            library = os.path.join(folder, "libMrvActionsDlgs.so")
            shutil.copy(LIBRARY, library)
            shutil.copy(GERMAN_MODULE, folder)
            self.assertEqual(bool_texts(library, QUANDREL_RESOURCE="DEU"), ["nein", "ja"])
            self.assertEqual(bool_texts(library), ["no", "yes"], "without the choice the library's own")


if __name__ == "__main__":
    unittest.main()
