"""ctypes access to libTaviProcAPI.so for the end-to-end tests, the library's
debug lines (standard error, redirected into a file) and a scripted server peer
on fixed ports. Frames and fields as in halcyra_client.py."""

import ctypes
import os
import socket
import struct
import subprocess
import threading
import time

from halcyra_client import REQUEST, SIGNATURE, TRAILER, Fields, check

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libTaviProcAPI.so")
REG_TOOL = os.path.join(BIN, "halcyra-reg")
DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
LIB_KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\TaviProcAPI"
CLUSTER_KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\Clusters\grpA"

CUSTOM_ACTION, GET_VIDEO_OUTPUT = 401, 55
KIND_ACTION, KIND_DB_QUERY, KIND_STATE_QUERY, KIND_STATE_ANSWER = 1, 3, 7, 8

PROGRESS = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32)
NOTIFY = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_ssize_t)


class MessageRecord(ctypes.Structure):
    _fields_ = [("buffer", ctypes.c_void_p), ("size", ctypes.c_int32)]


class TimeStamp(ctypes.Structure):
    _fields_ = [("time", ctypes.c_int32), ("date", ctypes.c_int32)]


class Api:
    def __init__(self, library=LIBRARY):
        self.lib = ctypes.CDLL(library)
        self.lib.TaviAPI_InterfaceVersion.restype = ctypes.c_int32

    def __getattr__(self, name):
        fn = getattr(self.lib, "TaviAPI_" + name)
        fn.restype = ctypes.c_bool
        return fn

    def last_error(self):
        code, sub1, sub2, text = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32(), ctypes.c_char_p()
        if not self.GetLastError(ctypes.byref(code), ctypes.byref(sub1), ctypes.byref(sub2), ctypes.byref(text)):
            return None
        return code.value, sub1.value, sub2.value, text.value.decode("latin-1")

    def create(self, family, address, user="Sysadmin", digest=DIGEST):
        handle = ctypes.c_int32()
        ok = getattr(self, family + "_Create")(ctypes.byref(handle), b"alias", address.encode(), user.encode(),
                                               digest.encode(), None, None)
        return handle.value if ok else None

    def connect(self, family, handle):
        result = ctypes.c_int32(-7)
        ok = getattr(self, family + "_Connect")(handle, ctypes.byref(result), PROGRESS(0), None)
        return result.value if ok else None


class Notifications:
    """What a client's notification callback saw: (type, payload)."""

    def __init__(self, api, family, handle):
        self.seen = []
        self.lock = threading.Lock()
        self.callback = NOTIFY(self._called)
        check(getattr(api, family + "_SetCBNotification")(handle, self.callback, None), "callback set")

    def _called(self, _user, kind, value):
        payload = None
        if kind == 12:
            record = ctypes.cast(value, ctypes.POINTER(MessageRecord)).contents
            payload = ctypes.string_at(record.buffer, record.size)
        elif kind == 11:
            payload = ctypes.cast(value, ctypes.POINTER(ctypes.c_int64)).contents.value
        with self.lock:
            self.seen.append((kind, payload))

    def wait(self, want, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with self.lock:
                if want(self.seen):
                    return True
            time.sleep(0.02)
        return False

    def of(self, kind):
        with self.lock:
            return [p for k, p in self.seen if k == kind]


class LibraryLog:
    """The library writes its debug lines to standard error: into a file here."""

    def __init__(self, path):
        self.path = path
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.dup2(fd, 2)
        os.close(fd)

    def text(self):
        with open(self.path, "rb") as f:
            return f.read().decode("latin-1", "replace")

    def count(self, needle):
        return self.text().count(needle)

    def wait_for(self, needle, seconds=10, seen=0):
        """Waits until the needle stands in the log more than `seen` times."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.count(needle) > seen:
                return True
            time.sleep(0.02)
        return False


def registry(*args):
    return subprocess.run([REG_TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().strip()


# ---- a scripted peer on fixed ports ------------------------------------------------

class Peer(threading.Thread):
    """Logs one client in on main_port and back_port, answers the host id query and
    records every later main-channel telegram; answers the transfer steps with 0
    and never answers queries."""

    def __init__(self, main_port, back_port, host="127.0.0.1"):
        super().__init__(daemon=True)
        self.listeners = []
        self.sockets = []
        for port in (main_port, back_port):
            sock = socket.socket()
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((host, port))
            sock.listen(4)
            sock.settimeout(60)
            self.listeners.append(sock)
        self.telegrams = []
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.logged_in = threading.Event()
        self.start()

    @staticmethod
    def receive(sock):
        def exactly(count):
            data = b""
            while len(data) < count:
                chunk = sock.recv(count - len(data))
                if not chunk:
                    raise ConnectionError("closed")
                data += chunk
            return data
        word0, total = struct.unpack("<II", exactly(8))
        rest = exactly(total - 8)
        return rest[:-4]

    @staticmethod
    def send(sock, payload):
        total = len(payload) + 12
        sock.sendall(struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER)

    def run(self):
        try:
            main, _ = self.listeners[0].accept()
            self.sockets.append(main)
            self.receive(main)  # connect request
            self.send(main, struct.pack("<I", 0) + b"\x91" + struct.pack("<i", 4) + b"abcd\x00")
            self.receive(main)  # connect
            self.send(main, struct.pack("<I", 0) + b"\x89" + struct.pack("<i", 7))
            back, _ = self.listeners[1].accept()
            self.sockets.append(back)
            self.logged_in.set()
            self.receive(back)
            self.send(back, struct.pack("<I", 0))
            while True:
                payload = self.receive(main)
                word = struct.unpack_from("<I", payload)[0] & ~REQUEST
                if word == 4167:
                    self.send(main, struct.pack("<I", 4168) + b"\x91" + struct.pack("<i", 4) + b"peer\x00" +
                              b"\x8b" + bytes(8) + b"\x8b" + bytes(8))
                    continue
                with self.lock:
                    self.telegrams.append(payload)
                if word in (0xFF0006, 0xFF0007, 0xFF0009):
                    self.send(main, struct.pack("<I", 0))
                elif word == 0xFF0005:
                    self.send(main, struct.pack("<I", 0))
                    break
            back.close()
            main.close()
        except (OSError, ConnectionError, struct.error):
            pass
        finally:
            for sock in self.listeners:
                sock.close()
            self.done.set()

    def close(self):
        """Ends the session from the server's side."""
        for sock in self.sockets + self.listeners:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()

    def of(self, command):
        """The fields of the recorded telegrams with that command."""
        return [f for c, f in self.steps() if c == command]

    def steps(self):
        """The transfer telegrams as (command, fields)."""
        with self.lock:
            return [(struct.unpack_from("<I", p)[0] & ~REQUEST, Fields(p[4:])) for p in self.telegrams]


def run_with_library(cases):
    """cases(api, log, folder) with the library loaded, its registry and its log
    in a temporary folder; the exit code of the script."""
    import tempfile
    from halcyra_client import failures
    with tempfile.TemporaryDirectory() as folder:
        os.environ["HALCYRA_REGISTRY"] = os.path.join(folder, "client-registry")
        os.makedirs(os.environ["HALCYRA_REGISTRY"])
        log = LibraryLog(os.path.join(folder, "library.log"))
        api = Api()
        try:
            cases(api, log, folder)
        except Exception as error:  # a surprise: reported with the library's lines
            check(False, "no exception (%r)" % (error,))
        if failures:
            print(log.text()[-8000:])
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0
