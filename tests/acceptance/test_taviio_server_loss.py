#!/usr/bin/env python3
"""The TaviCom text driver's answers when the server goes away: a line is
answered "!CommandOk()" only when the client library took it; a line the
library refuses at once (its connection is gone) is answered "!Terminated()".

The I/O program runs the setup of test_taviio without its interface X (the
text command interface 9001 on COM3 only), COM3 a pseudo-terminal whose
master side this script holds as the device. Two server kills (SIGKILL):

  every 50 ms  an action line every 50 ms from a second before the kill to two
               after it: every line before the kill is answered "!CommandOk()";
               none that the device wrote after the library reported the
               connection closed ("CONNECTION TO ... CLOSED") is, nor any after
               a "!Terminated()"
  a flood      the server started again and the program connected again, lines
               written as fast as the driver reads them, the server killed at
               the first answer: the answers are "!CommandOk()" up to the loss
               and "!Terminated()" after it, one "!Terminated()" for each call
               of the library that failed (its error lines in the program's
               output)
"""

import fcntl
import os
import select
import struct
import sys
import tempfile
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import Console, server_env  # noqa: E402
from test_taviio import TAVIIO, apply_setup, io_environment, setup_stream, wait_for_count  # noqa: E402

STARTED = b"TaviCom interface at port[COM3] started."
ENDED = b"TaviCom interface at port[COM3] terminated."
CLOSED = b"CONNECTION TO 'localhost' AS 'TaviIO_01' CLOSED"
CALL_FAILED = b"### ERROR: TAVIPROCAPI: "
OK, TERMINATED = b"!CommandOk()", b"!Terminated()"


class Device:
    """The master side of COM3: a thread collects the answer lines with the
    time each came."""

    def __init__(self, com_dir):
        self.fd, self.slave = os.openpty()
        tty.setraw(self.fd, termios.TCSANOW)
        os.set_blocking(self.fd, False)
        # The slave stays open here too: the driver's close is no hang-up.
        os.symlink(os.ttyname(self.slave), os.path.join(com_dir, "COM3"))
        self.answers = []
        self.idle_rounds = 0
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        pending = b""
        while not self.stopped.is_set():
            if not select.select([self.fd], [], [], 0.05)[0]:
                self.idle_rounds += 1
                continue
            try:
                pending += os.read(self.fd, 65536)
            except (BlockingIOError, OSError):
                continue
            now = time.monotonic()
            *lines, pending = pending.split(b"\r\n")
            with self.lock:
                self.answers += [(now, line) for line in lines if line.startswith(b"!")]

    def drained(self):
        """Once the driver has ended: every answer it wrote, taken by the reader."""
        until(lambda: struct.unpack("i", fcntl.ioctl(self.fd, termios.FIONREAD, b"\0" * 4))[0] == 0, 10)
        rounds = self.idle_rounds
        until(lambda: self.idle_rounds > rounds, 10)
        return self.got()

    def got(self):
        with self.lock:
            return list(self.answers)

    def write(self, data):
        view = memoryview(data)
        while view and not self.stopped.is_set():
            try:
                view = view[os.write(self.fd, view):]
            except BlockingIOError:
                select.select([], [self.fd], [], 0.05)

    def close(self):
        self.stopped.set()
        self.reader.join()
        os.close(self.fd)
        os.close(self.slave)


def seen_at(program, needle, start):
    """A list that gets the moment the program's output first holds needle
    after byte `start`."""
    moments = []

    def watch():
        while not moments and program.proc.poll() is None:
            if program.text().find(needle, start) >= 0:
                moments.append(time.monotonic())
            time.sleep(0.002)
    threading.Thread(target=watch, daemon=True).start()
    return moments


def runs(answers):
    """The answers as runs of equal lines: [(line, count), ...]."""
    found = []
    for line in answers:
        if found and found[-1][0] == line:
            found[-1][1] += 1
        else:
            found.append([line, 1])
    return [tuple(run) for run in found]


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.005)
    return condition()


def every_50_ms(server, program, device):
    closed = seen_at(program, CLOSED, 0)
    sent, kill = [], None
    for n in range(60):
        if n == 20:
            server.proc.kill()
            kill = time.monotonic()
        sent.append(time.monotonic())
        device.write(b'CustomAction(7,"line %d")\r\n' % n)
        time.sleep(0.05)
    server.end()
    check(until(lambda: closed, 10), "the client library reports the connection closed")
    check(wait_for_count(program, ENDED, 1, 30), "the driver ends with the connection")
    answers = [line for _at, line in device.drained()]
    # The lines it did not read are not for the driver of the next connection.
    termios.tcflush(device.slave, termios.TCIFLUSH)
    print("answers: %r" % runs(answers))
    before = [answers[i] if i < len(answers) else None for i, at in enumerate(sent) if at < kill]
    check(before == [OK] * 20, "every line before the kill is answered !CommandOk() (%r)" % runs(before))
    late = [i for i, at in enumerate(sent) if closed and at > closed[0] and i < len(answers) and answers[i] == OK]
    check(late == [], "no line written after the library knew the connection gone is answered !CommandOk() (%r)"
          % late)
    after_refusal = answers[answers.index(TERMINATED):] if TERMINATED in answers else []
    check(OK not in after_refusal, "no !CommandOk() after a !Terminated()")


def flood(server, program, device):
    start = len(program.text())
    base = len(device.got())
    lines = b"".join(b'CustomAction(7,"flood %d")\r\n' % n for n in range(20000))
    writer = threading.Thread(target=device.write, args=(lines,), daemon=True)
    writer.start()
    check(until(lambda: len(device.got()) > base, 30), "the flood's first line is answered")
    server.proc.kill()
    server.end()
    check(wait_for_count(program, ENDED, 2, 30), "the driver ends with the connection again")
    answers = [line for _at, line in device.drained()[base:]]
    oks, refused = answers.count(OK), answers.count(TERMINATED)
    check(answers == [OK] * oks + [TERMINATED] * refused,
          "the flood's answers are !CommandOk() up to the loss and !Terminated() after it (%r)" % runs(answers))
    failed_calls = program.text()[start:].count(CALL_FAILED)
    check(refused == failed_calls,
          "one !Terminated() for each send the library refused (%d answers, %d refused calls)"
          % (refused, failed_calls))


def scenario(folder):
    env = server_env(os.path.join(folder, "server"))
    io_env = io_environment(folder)
    device = Device(io_env["HALCYRA_COM_DIR"])
    server = Console(env)
    program = None
    try:
        if not check(server.wait_started(60), "server started"):
            return
        check(apply_setup(server, setup_stream(other_interface=False)) == 0, "setup with the I/O client written")
        program = Console(io_env, [TAVIIO, "CONSOLE", "server=127.0.0.1", "name=TaviIO_01"])
        if not check(program.wait_for(STARTED, 30), "the TaviCom driver starts"):
            return
        every_50_ms(server, program, device)
        server = Console(env)
        check(server.wait_started(60), "server started again")
        if not check(wait_for_count(program, STARTED, 2, 90), "TaviIO connects again and starts the driver"):
            return
        flood(server, program, device)
    finally:
        if program is not None:
            program.stop(10)
            if failures:
                print(program.text().decode("latin-1", "replace")[-4000:])
        server.stop()
        device.close()


def main():
    with tempfile.TemporaryDirectory() as folder:
        scenario(folder)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(main, __file__))
