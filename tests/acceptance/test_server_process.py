#!/usr/bin/env python3
"""The server process end to end: command line, console run with its start and
stop lines, single instance, console keys, option re-reading, and the service
commands INSTALL, START, STOP, DEINSTALL.

Runs in its own network namespace when it may (unshare -n), else as it is.
The state of the programs (registry, run folder, unit files) lives in a
temporary folder.
"""

import ctypes
import os
import pty
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from server_console import Console  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SERVER = os.path.abspath(os.path.join(BIN, "TaviServer"))
REG = os.path.abspath(os.path.join(BIN, "halcyra-reg"))
OPTIONS_KEY = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer"
SERVICE_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TAVISERVER"

USAGE = (b"Using:\n"
         b"  taviserver parameter\n\n"
         b"Valid parameters are:\n"
         b"  INSTALL    - install the server serice\n"
         b"  START      - start installed service\n"
         b"  STOP       - stop a running service\n"
         b"  DEINSTALL  - deinstall service\n"
         b"  CONSOLE    - run the server in console\n")
NO_ARGUMENT = (b"HALCYRA SERVER can\xc2\xb4t be started from console window\n"
               b"Please read the manual how to install/start the HALCYRA SERVER \n")
ALREADY_RUNNING = b"Could not start client. An instance is already running."
START_LINES = [b"\nStarting HALCYRA server 6.0.1.5...\n\n", b"Keyboard handler started\n", b"\nServer started\n\n"]
STOP_LINES = [b"\nTerminating HALCYRA server 6.0.1.5...\n\n", b"Keyboard handler stopped\n",
              b"\nServer terminated\n"]

failures = []


def check(condition, what):
    if condition:
        print("ok   " + what)
    else:
        print("FAIL " + what)
        failures.append(what)
    return condition


def run(*args, stdin=subprocess.DEVNULL, timeout=60):
    return subprocess.run([SERVER, *args], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, env=os.environ)


def reg(*args):
    return subprocess.run([REG, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)


class Syslog:
    """A datagram socket in place of the system log."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(path)
        self.sock.settimeout(0.2)
        self.lines = []

    def wait_for(self, needle, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(needle in line for line in self.lines):
                return True
            try:
                self.lines.append(self.sock.recv(8192))
            except socket.timeout:
                pass
        return any(needle in line for line in self.lines)


def process_ended(pid):
    """Gone, or a zombie (reaped here when it is our child)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            state = f.read().rsplit(b")", 1)[1].split()[0]
    except (FileNotFoundError, IndexError):
        return True
    if state in (b"Z", b"X"):
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass
        return True
    return False


def test_command_line():
    r = run()
    check(r.returncode == 255, "no argument exits with -1 (255)")
    check(NO_ARGUMENT in r.stderr, "no argument: the console-window text on standard error")
    r = run("CONSOLE", "START")
    check(r.returncode == 254, "two arguments exit with -2 (254)")
    check(r.stdout == USAGE, "two arguments print the usage text")
    for word in ("UNINSTALL", "-console", "status"):
        r = run(word)
        check(r.returncode == 0, "%s exits with 0" % word)
        check(r.stdout == b"### ERROR: Don't understand '" + word.encode() + b"' parameter\n\n" + USAGE,
              "%s is not understood and the usage follows" % word)


def test_console(syslog):
    reg("set", OPTIONS_KEY, "MaxTranslateAtOneStep", "dword", "1000")
    first = Console()
    try:
        started = first.wait_for(START_LINES[-1], 20)
        check(started, "console start lines")
        text = first.text()
        for line in START_LINES:
            check(line in text, "start line %r" % line)
        check(syslog.wait_for(b"[event 0x40001389] Start TaviServer: 6.0 (1.5) 25.05.2018", 20),
              "start event in the system log")
        check(first.wait_for(b"TAVISERVER: MaxTranslateAtOneStep = 200\n", 10),
              "the first option pass clamps MaxTranslateAtOneStep 1000 to 200")

        second = run("CONSOLE", timeout=30)
        both = second.stdout + second.stderr
        check(second.returncode == 0, "second instance exits with 0")
        check(ALREADY_RUNNING in both, "second instance: an instance is already running")
        check(b"### ERROR: Cannot start server in console (reason: instance already running)\n" in both,
              "second instance: reason text")
        check(b"Starting HALCYRA server" not in both, "second instance starts nothing")

        first.keys(b"v")
        check(first.wait_for(b"VERSION:          6.0 (1.5) 25.05.2018\n", 20), "key V prints the version")

        reg("set", OPTIONS_KEY, "MaxTranslateDepth", "dword", "5")
        check(first.wait_for(b"TAVISERVER: MaxTranslateDepth = 10\n", 45),
              "MaxTranslateDepth 5 set while running is reported clamped to 10 within a pass period")
    finally:
        first.proc.send_signal(signal.SIGINT)
        code = first.end()
    check(code == 0, "SIGINT stops the console server with exit code 0")
    text = first.text()
    for line in STOP_LINES:
        check(line in text, "stop line %r" % line)
    check(syslog.wait_for(b"[event 0x4000138A] Stop TaviServer: 6.0 (1.5) 25.05.2018", 20),
          "stop event in the system log")

    # Quit from the keyboard.
    third = Console()
    check(third.wait_for(START_LINES[-1], 20), "console starts again after the stop")
    third.keys(b"qn")
    # (another thread's line may come between the question and the line feed after the answer)
    check(third.wait_for(b"Do you really want to quit the Halcyra server ? <y/n> ", 20), "Q asks first")
    third.keys(b"Qy")
    code = third.end()
    check(code == 0, "Q and y quit the console server with exit code 0")
    check(STOP_LINES[-1] in third.text(), "quit by key prints the stop lines")


def test_terminal_keys():
    """On a terminal single key presses act without Enter (raw mode)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(SERVER, [SERVER, "CONSOLE"])
    out = b""

    def pump_until(needle, timeout):
        nonlocal out
        deadline = time.monotonic() + timeout
        while needle not in out and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    out += os.read(fd, 4096)
                except OSError:
                    break
        return needle in out

    def press_until(key, needle, timeout):
        # Keys typed ahead of a prompt are flushed: press again until it acts.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            os.write(fd, key)
            if pump_until(needle, 0.5):
                return True
        return False

    try:
        check(pump_until(b"Server started", 20), "terminal: the server starts")
        check(press_until(b"v", b"VERSION:          6.0 (1.5) 25.05.2018", 10), "terminal: V without Enter")
        check(press_until(b"q", b"<y/n> ", 10), "terminal: Q asks")
        check(press_until(b"y", b"Terminating HALCYRA server", 10), "terminal: y quits")
        check(pump_until(b"Server terminated", 15), "terminal: the stop lines follow")
    finally:
        deadline = time.monotonic() + 15
        status = None
        while status is None and time.monotonic() < deadline:
            done, code = os.waitpid(pid, os.WNOHANG)
            status = code if done else None
            time.sleep(0.05)
        if status is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(fd)
    check(status is not None and os.waitstatus_to_exitcode(status) == 0, "terminal: exit code 0")


def test_service(tmp):
    systemd = os.environ["HALCYRA_SYSTEMD_DIR"]
    unit = os.path.join(systemd, "TAVISERVER.service")
    pid_file = os.path.join(os.environ["HALCYRA_RUN_DIR"], "TAVISERVER.pid")

    r = run("STOP")
    check(b"### ERROR: Stop server as service failed (reason: win32 error)\n" in r.stdout and r.returncode == 0,
          "STOP before INSTALL fails with the win32 reason")

    r = run("INSTALL")
    check(r.stdout.endswith(b"Server service installed successfully\n") and r.returncode == 0, "INSTALL")
    check(os.path.exists(unit), "INSTALL writes the systemd unit")
    if os.path.exists(unit):
        with open(unit) as f:
            check(("ExecStart=%s SERVICE\n" % SERVER) in f.read(), "the unit starts the program with SERVICE")
    d = reg("get", SERVICE_KEY, "Description")
    check(d.stdout.strip() == b"6.0.1.5", "the service record carries the description 6.0.1.5")
    r = run("install")
    check(b"### ERROR: Install server as service failed (reason: win32 error)\n" in r.stdout,
          "a second INSTALL fails")

    r = run("START")
    check(r.stdout.endswith(b"Server service started successfully\n") and r.returncode == 0, "START")
    pid = 0
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        pass
    check(pid > 0 and not process_ended(pid), "the service process runs")
    r = run("START")
    check(r.stdout.endswith(b"Server service started successfully\n"), "START on a running service succeeds")
    r = run("CONSOLE", timeout=30)
    check(ALREADY_RUNNING in r.stdout + r.stderr, "a console server is refused while the service runs")

    r = run("STOP")
    check(r.stdout.endswith(b"Server service stopped successfully\n") and r.returncode == 0, "STOP")
    check(pid > 0 and process_ended(pid), "STOP leaves no service process behind")
    r = run("stop")
    check(r.stdout.endswith(b"Server service stopped successfully\n"), "STOP on a stopped service succeeds")

    r = run("DEINSTALL")
    check(r.stdout.endswith(b"Server service deinstalled successfully\n") and r.returncode == 0, "DEINSTALL")
    check(not os.path.exists(unit), "DEINSTALL removes the systemd unit")
    check(reg("get", SERVICE_KEY, "ImagePath").returncode != 0, "DEINSTALL removes the service record")
    log = os.path.join(os.environ["HALCYRA_RUN_DIR"], "TAVISERVER.log")
    if os.path.exists(log):
        with open(log, "rb") as f:
            content = f.read()
        check(b"\nServer started\n\n" in content and b"\nServer terminated\n" in content,
              "the service's output went to its log in the run folder")


def body():
    if not os.path.exists(SERVER):
        print("no server program at " + SERVER)
        return 1
    # Become the subreaper of the service processes START leaves behind, so
    # that they can be reaped here once they end.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass
    tmp = tempfile.mkdtemp(prefix="halcyra-server-process-")
    try:
        os.environ["HALCYRA_REGISTRY"] = os.path.join(tmp, "registry")
        os.environ["HALCYRA_RUN_DIR"] = os.path.join(tmp, "run")
        os.environ["HALCYRA_SYSTEMD_DIR"] = os.path.join(tmp, "systemd")
        os.environ["HALCYRA_SYSLOG_SOCKET"] = os.path.join(tmp, "syslog")
        syslog = Syslog(os.environ["HALCYRA_SYSLOG_SOCKET"])
        test_command_line()
        test_console(syslog)
        test_terminal_keys()
        test_service(tmp)
    finally:
        # Nothing of ours may outlive the test.
        pid_file = os.path.join(tmp, "run", "TAVISERVER.pid")
        try:
            with open(pid_file) as f:
                pid = int(f.read().strip())
            if not process_ended(pid):
                os.kill(pid, signal.SIGKILL)
        except (OSError, ValueError):
            pass
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


def main():
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
