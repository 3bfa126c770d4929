"""libTaviAPIDlgs.so as a peer loads it: its dynamic symbols and run path, the
exports called through ctypes (Initialize, a disconnect of a client that this
script connected through libTaviProcAPI.so, null handle variables and their
log lines on standard error), then the library's Qt test program connecting
a saved connection through the connection list dialog, reading and writing
the setup and being refused a second connect, all against the real server in
a network namespace of its own."""

import ctypes
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from procapi_ctypes import Api, BIN  # noqa: E402
from real_server_gtests import run_real_server_tests  # noqa: E402
from test_server_sessions import check, run_with_server  # noqa: E402

LIBRARY = os.path.join(BIN, "libTaviAPIDlgs.so")
# The user and setup ports with their back ports.
PORTS = (7700, 7800, 7703, 7803)
EXPORTS = {
    "TaviAPIDlgs_Initialize", "TaviAPIDlgs_Database_Connect", "TaviAPIDlgs_SetupPort_Connect",
    "TaviAPIDlgs_DevicePort_Connect", "TaviAPIDlgs_Database_Disconnect", "TaviAPIDlgs_SetupPort_Disconnect",
    "TaviAPIDlgs_DevicePort_Disconnect", "TaviAPIDlgs_SetupPort_ReadSetup", "TaviAPIDlgs_SetupPort_WriteSetup",
}
# The library's texts, as its language modules carry them.
STRING_TABLE = {"halcyra_string_table", "halcyra_string_table_count"}


class ConnectParams(ctypes.Structure):
    _fields_ = [("Size", ctypes.c_int32), ("Caption", ctypes.c_char * 128), ("OwnerWindow", ctypes.c_int32)]


def defined_symbols(path):
    """The names the library defines in its dynamic symbol table."""
    out = subprocess.run(["readelf", "--dyn-syms", "-W", path], stdout=subprocess.PIPE, check=True).stdout.decode()
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[6] != "UND" and fields[4] in ("GLOBAL", "WEAK"):
            names.add(fields[7].split("@")[0])
    return names


class StandardError:
    """Standard error of this process (where the library's debug lines go) into a file."""

    def __enter__(self):
        self.file = tempfile.TemporaryFile()
        self.saved = os.dup(2)
        os.dup2(self.file.fileno(), 2)
        return self

    def __exit__(self, *exc):
        os.dup2(self.saved, 2)
        os.close(self.saved)
        self.file.seek(0)
        self.text = self.file.read().decode("latin-1", "replace")
        self.file.close()
        return False


def check_symbols():
    names = defined_symbols(LIBRARY)
    check({n for n in names if n.startswith("TaviAPIDlgs_")} == EXPORTS, "exactly the nine TaviAPIDlgs_ exports")
    check(names - EXPORTS == STRING_TABLE, "besides them only the string table (%s)" % sorted(names - EXPORTS))
    dynamic = subprocess.run(["readelf", "-d", LIBRARY], stdout=subprocess.PIPE, check=True).stdout.decode()
    check("(RUNPATH)" in dynamic and "[$ORIGIN]" in dynamic, "RUNPATH $ORIGIN")
    check("[libTaviProcAPI.so]" in dynamic, "linked with libTaviProcAPI.so")


def check_fault_filter():
    """Loading the library installs the fault filter: a fault afterwards is reported and ends the process."""
    code = "import ctypes; ctypes.CDLL(%r); ctypes.string_at(16)" % LIBRARY
    run = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                         env=dict(os.environ, HALCYRA_SYSLOG_SOCKET=os.path.join(tempfile.gettempdir(), "no-log")))
    err = run.stderr.decode("latin-1", "replace")
    check("EProcessorException: Access violation at " in err and "(Read access to 10)" in err,
          "a read of address 16 after loading is reported by the fault filter (%s)" % err.strip()[-200:])
    check(run.returncode == -6, "and the process aborts (%d)" % run.returncode)


def check_unload_gives_the_fault_handler_back():
    """Unloaded, the library puts back the fault handler that was there before (here Python's own):
    a fault afterwards reaches it, not code that is no longer mapped."""
    code = ("import ctypes, _ctypes, faulthandler; faulthandler.enable(); lib = ctypes.CDLL(%r); "
            "_ctypes.dlclose(lib._handle); "
            "print('mapped', any('libTaviAPIDlgs' in l for l in open('/proc/self/maps')), flush=True); "
            "ctypes.string_at(16)" % LIBRARY)
    run = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    out = run.stdout.decode("latin-1", "replace")
    err = run.stderr.decode("latin-1", "replace")
    check("mapped False" in out, "the library is unloaded (%s)" % out.strip())
    check("Fatal Python error: Segmentation fault" in err and "EProcessorException" not in err,
          "a later fault reaches the handler from before the load (%s)" % err.strip()[-200:])


def check_exports():
    api = Api()  # libTaviProcAPI.so, the same one the dialogs library links
    dlgs = ctypes.CDLL(LIBRARY)
    for name in EXPORTS:
        getattr(dlgs, name).restype = ctypes.c_bool
    dlgs.TaviAPIDlgs_Initialize.argtypes = [ctypes.c_size_t]
    check(ctypes.sizeof(ConnectParams) == 136, "the connect record is 136 bytes")
    check(dlgs.TaviAPIDlgs_Initialize(0), "TaviAPIDlgs_Initialize(0) is true")

    # A client this script connected: the dialogs library disconnects it and leaves it to us.
    handle = api.create("Database", "127.0.0.1")
    check(api.connect("Database", handle) == 0, "a database client connects through libTaviProcAPI.so")
    variable = ctypes.c_int32(handle)
    check(dlgs.TaviAPIDlgs_Database_Disconnect(ctypes.byref(variable)), "TaviAPIDlgs_Database_Disconnect is true")
    connected = ctypes.c_bool(True)
    check(api.Database_Connected(handle, ctypes.byref(connected)) and not connected.value,
          "TaviAPI_Database_Connected then reports false")
    check(variable.value == handle, "the handle variable is left as it was")
    check(api.Database_Destroy(handle), "the handle can still be destroyed")
    check(not api.Database_Destroy(handle), "once")
    # With no dialog ever shown the disconnect still calls the client API and answers true.
    setup = ctypes.c_int32(12345)
    check(dlgs.TaviAPIDlgs_SetupPort_Disconnect(ctypes.byref(setup)), "a disconnect of an unknown handle is true")

    # Null handle variables: false and the export's line, nothing written through null.
    for name, call in (
            ("TaviAPIDlgs_Database_Disconnect", lambda: dlgs.TaviAPIDlgs_Database_Disconnect(None)),
            ("TaviAPIDlgs_SetupPort_Disconnect", lambda: dlgs.TaviAPIDlgs_SetupPort_Disconnect(None)),
            ("TaviAPIDlgs_DevicePort_Disconnect", lambda: dlgs.TaviAPIDlgs_DevicePort_Disconnect(None)),
            ("TaviAPIDlgs_SetupPort_Connect",
             lambda: dlgs.TaviAPIDlgs_SetupPort_Connect(ConnectParams(136, b"Setup login", 0), None))):
        with StandardError() as err:
            result = call()
        check(result is False, name + " with a null pointer is false")
        check(name + ": exception ..." in err.text, "standard error holds \"%s: exception ...\"" % name)


def cases(server):
    check_symbols()
    check_fault_filter()
    check_unload_gives_the_fault_handler_back()
    check_exports()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    run_real_server_tests("taviapidlgs_qt_tests", PORTS, "the library's dialogs against the server", passed=1)
    return None


def body():
    return run_with_server(cases)


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
