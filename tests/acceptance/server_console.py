"""The server program in console mode, its output collected as it comes."""

import os
import subprocess
import sys
import threading
import time

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SERVER = os.path.abspath(os.path.join(BIN, "TaviServer"))
REG_TOOL = os.path.abspath(os.path.join(BIN, "halcyra-reg"))
SERVER_KEY = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer"
SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
# The server's own start line, written once its ports listen. The action gate
# plug-in logs "... Server started" of its own earlier, while the ports may
# not listen yet: only the whole line tells them apart.
STARTED = b"\nServer started\n"


def registry(env, *args):
    """Runs the registry tool on the env's registry; its output."""
    return subprocess.run([REG_TOOL] + list(args), env=env, check=True, capture_output=True, text=True).stdout


# The server's housekeeping pass, a second after its start, starts an engine
# the registry does not ask to keep stopped: a script that stops it on the
# console waits for that pass first. An option the pass announces when it
# changes (one more translation step than the default) marks it.
FIRST_PASS_MARK = b"TAVISERVER: MaxTranslateDepth = 12"


def mark_first_housekeeping_pass(env):
    registry(env, "set", SERVER_KEY, "MaxTranslateDepth", "dword", "12")


def wait_first_housekeeping_pass(server, timeout=30):
    return server.wait_for(FIRST_PASS_MARK, timeout)


def make_database(env, folder, size_mb=64):
    """An empty action database in folder, made through the engine's own create call."""
    sys.path.insert(0, os.path.join(SOURCE, "server"))
    from make_database import make_database as create
    create(env.get("HALCYRA_LIB_DIR") or BIN, folder, size_mb)


def server_env(folder, database=True):
    """The environment of a server whose state lives in folder. With database, its
    registry names a fresh action database in folder/db."""
    env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"),
               HALCYRA_RUN_DIR=os.path.join(folder, "run"), HALCYRA_SYSLOG_SOCKET=os.path.join(folder, "log"))
    os.makedirs(env["HALCYRA_REGISTRY"], exist_ok=True)
    if database:
        make_database(env, os.path.join(folder, "db"))
        registry(env, "set", SERVER_KEY, "DatabaseFile", "string", os.path.join(folder, "db"))
    return env


class Console:
    """A server (or another program given by argv) in console mode with its output
    collected as it comes."""

    def __init__(self, env=None, argv=None):
        self.proc = subprocess.Popen(argv or [SERVER, "CONSOLE"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env if env is not None else os.environ)
        # Appended in place: a long-running program writes megabytes, and
        # rebuilding the whole text per chunk would slow the reader until the
        # program blocks on its full pipe.
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                return
            with self.lock:
                self.output += chunk

    def text(self):
        with self.lock:
            return bytes(self.output)

    def wait_for(self, needle, timeout):
        deadline = time.monotonic() + timeout
        start = 0
        while time.monotonic() < deadline:
            with self.lock:
                if self.output.find(needle, start) >= 0:
                    return True
                # Only what arrives later can complete a match.
                start = max(0, len(self.output) - len(needle) + 1)
            if self.proc.poll() is not None:
                self.reader.join(2)
                return needle in self.text()
            time.sleep(0.02)
        return False

    def wait_started(self, timeout=60):
        """Waits for the server's start line (STARTED)."""
        return self.wait_for(STARTED, timeout)

    def keys(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def end(self, timeout=30):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        self.reader.join(5)
        return code

    def stop(self, timeout=60):
        """The console's stop keys; the exit code (the process is killed when it hangs)."""
        try:
            self.keys(b"Qy")
        except (BrokenPipeError, OSError):
            pass
        return self.end(timeout)
