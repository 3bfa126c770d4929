#!/usr/bin/env python3
"""The README's password recipe never puts the password's digest on a command
line, where any local user reads it from /proc/*/cmdline.

The recipe runs as written, before a server's first start (it stores the
server option only), with the programs of a folder whose halcyra-reg is a
wrapper that records each argument vector it is called with and its standard
input, then runs the real tool. Meanwhile a watcher reads the command line of
every process; it shows first that it catches a process that has the digest
on its command line. The digest is on none of the recorded vectors and none of
the watched command lines, it reached the tool by its standard input, and the
option holds it.
"""

import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, md5hex  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, REG_TOOL, SERVER_KEY, SOURCE, registry  # noqa: E402
from test_readme_try_it import try_it_blocks  # noqa: E402

DIGEST = md5hex("my password").encode()


class Watcher:
    """Reads every process's command line until stopped; the ones that hold
    the digest."""

    def __init__(self):
        self.seen = []
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stopped.is_set():
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        line = f.read()
                except OSError:
                    continue
                if DIGEST in line and line not in self.seen:
                    self.seen.append(line)

    def wait_seen(self, timeout):
        deadline = time.monotonic() + timeout
        while not self.seen and time.monotonic() < deadline:
            time.sleep(0.01)
        return bool(self.seen)

    def stop(self):
        self.stopped.set()
        self.thread.join()


def wrapper_bin(folder, log):
    """The build's programs, halcyra-reg a recording wrapper around the real one."""
    os.mkdir(folder)
    for name in os.listdir(BIN):
        if name != "halcyra-reg":
            os.symlink(os.path.join(os.path.abspath(BIN), name), os.path.join(folder, name))
    wrapper = os.path.join(folder, "halcyra-reg")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                "input=$(mktemp)\n"
                "cat > \"$input\"\n"
                "{ printf 'argv'; printf ' %%s' \"$@\"; printf '\\nstdin '; cat \"$input\"; printf '\\n'; } >> '%s'\n"
                "'%s' \"$@\" < \"$input\"\n"
                "code=$?\n"
                "rm -f \"$input\"\n"
                "exit $code\n" % (log, os.path.abspath(REG_TOOL)))
    os.chmod(wrapper, 0o755)
    return folder


def body():
    blocks = try_it_blocks()
    if not check(blocks and len(blocks[0]) == 2 and "try_it.py password 'my password'" in blocks[0][1],
                 "README.md's \"Try it\" opens with the password recipe (%r)" % (blocks[:1],)):
        return 1
    with tempfile.TemporaryDirectory(prefix="password-recipe-") as folder:
        log = os.path.join(folder, "calls")
        env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"),
                   HALCYRA_RUN_DIR=os.path.join(folder, "run"),
                   HALCYRA_BIN_DIR=wrapper_bin(os.path.join(folder, "bin"), log))
        env.pop("HALCYRA_PASSWORD_DIGEST", None)
        os.makedirs(env["HALCYRA_RUN_DIR"])
        watcher = Watcher()
        probe = subprocess.Popen([sys.executable, "-c", "import sys; sys.stdin.read()", DIGEST.decode()],
                                 stdin=subprocess.PIPE)
        check(watcher.wait_seen(30), "the watcher sees a command line that holds the digest")
        probe.communicate(b"")
        watcher.stop()
        watcher = Watcher()
        try:
            done = subprocess.run(["bash", "-c", blocks[0][1]], cwd=SOURCE, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=120)
        finally:
            watcher.stop()
        check(done.returncode == 0 and b"takes it at its first start" in done.stdout,
              "the recipe stores the option for the server's first start (%d, %r, %r)"
              % (done.returncode, done.stdout[-300:], done.stderr[-300:]))
        check(watcher.seen == [], "no command line held the digest while the recipe ran (%r)" % watcher.seen)
        with open(log, "rb") as f:
            calls = f.read()
        print(calls.decode("latin-1"))
        vectors = [line for line in calls.splitlines() if line.startswith(b"argv ")]
        setting = [line for line in vectors if b" set " in line and b"DefaultSysAdminPassword" in line]
        check(len(setting) == 1 and setting[0].endswith(b" string -"),
              "the recipe sets the option once, its data from standard input (%r)" % setting)
        check(all(DIGEST not in line for line in vectors), "no argument vector of halcyra-reg holds the digest")
        check(b"\nstdin " + DIGEST + b"\n" in calls, "the digest came by halcyra-reg's standard input")
        check(registry(env, "get", SERVER_KEY, "DefaultSysAdminPassword") == DIGEST.decode() + "\n",
              "the server option DefaultSysAdminPassword holds the digest of the new password")
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
