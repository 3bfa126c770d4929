#!/usr/bin/env python3
"""The server with a registry file over the size limit (8 MB): it says which file
and the limit on its console and in the system log, runs with its default
settings, leaves the file as it was and stays within its usual memory.

The same settings in a file under the limit are read (the database file is
tried at the start, the translation depth announced); in a file of three times
the limit they are not (the start names no database file). Runs in its own
network namespace when it may (unshare -n).
"""

import hashlib
import os
import signal
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import STARTED, Console, server_env  # noqa: E402

LIMIT = 8 << 20
SETTINGS = (b"Windows Registry Editor Version 5.00\n\n"
            b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\n"
            b"\"MaxTranslateDepth\"=dword:00000005\n"
            b"\"DatabaseFile\"=\"/nonexistent/halcyra.db\"\n\n")
READ_MARKS = [b"Starting the DBE...", b"TAVISERVER: MaxTranslateDepth = 10\n"]
DEFAULT_MARK = b"### ERROR: DATABASE FILE NOT SPECIFIED. DBE NOT STARTED!"


def write_hive(path, size, settings=SETTINGS, root=b"HKEY_LOCAL_MACHINE"):
    """The settings, then padding values up to at least size bytes, written a line at a time."""
    line = b"\"Padding\"=\"" + b"p" * 1000 + b"\"\n"
    with open(path, "wb") as f:
        f.write(settings)
        if f.tell() < size:
            f.write(b"[" + root + b"\\SOFTWARE\\Padding]\n")
        while f.tell() < size:
            f.write(line)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    st = os.stat(path)
    return h.hexdigest(), st.st_ino, st.st_size, st.st_mtime_ns


def refusal_of(hive, size):
    """What the registry says of a hive file of size bytes."""
    return ("registry file '%s' is %d bytes, over the limit of 8 MB (8388608 bytes): its settings are not "
            "read and nothing is written to it" % (hive, size)).encode()


def log_records(log, refusal):
    """The system log's records (a socket with a timeout) up to the one with the refusal."""
    records = []
    try:
        while not any(refusal in record for record in records):
            records.append(log.recv(65536))
    except socket.timeout:
        pass
    return records


def run_server(env, marks):
    """Starts the server, waits for its start line and each mark, stops it with SIGINT;
    (exit code, output, peak resident kilobytes)."""
    server = Console(env)
    started = server.wait_for(STARTED, 60)
    seen = [server.wait_for(mark, 30) for mark in marks] if started else []
    server.proc.send_signal(signal.SIGINT)
    deadline = time.monotonic() + 60
    status, usage = None, None
    while status is None:
        pid, code, rusage = os.wait4(server.proc.pid, os.WNOHANG)
        if pid == server.proc.pid:
            status, usage = code, rusage
        elif time.monotonic() > deadline:
            server.proc.kill()
        else:
            time.sleep(0.05)
    server.proc.returncode = os.waitstatus_to_exitcode(status)
    server.reader.join(5)
    check(started, "the server starts")
    for mark, found in zip(marks, seen):
        check(found, "the server says %r" % mark)
    return server.proc.returncode, server.text(), usage.ru_maxrss


def body():
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder, database=False)
        log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        log.bind(env["HALCYRA_SYSLOG_SOCKET"])
        hive = os.path.join(env["HALCYRA_REGISTRY"], "HKLM.reg")

        write_hive(hive, 0)
        code, _, usual_peak = run_server(env, READ_MARKS)
        check(code == 0, "under the limit: SIGINT stops the server with exit code 0")

        write_hive(hive, 3 * LIMIT)
        before = digest(hive)
        refusal = refusal_of(hive, before[2])
        code, text, peak = run_server(env, [b"TaviServer: " + refusal + b"\n", DEFAULT_MARK])
        check(code == 0, "over the limit: SIGINT stops the server with exit code 0")
        start = text[:text.find(STARTED)]
        check(READ_MARKS[0] not in start, "over the limit: the start tries no database file (none is named)")
        log.settimeout(5)
        records = log_records(log, refusal)
        check(any(b"TaviServer[" in r and refusal in r for r in records), "the system log has the refusal")
        check(digest(hive) == before, "the file is unchanged: same bytes, inode and time")
        print("peak resident memory: %d KB with the small file, %d KB with the large one" % (usual_peak, peak))
        check(peak - usual_peak < 2 * LIMIT // 1024,
              "the large file adds less than twice the limit to the server's peak memory")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
