#!/usr/bin/env python3
"""The README's "Try it" steps, run as written: the command lines of the
section's code block in their order, each in the repository root, with the
server that ./run.sh would start (console mode, its data in a temporary folder
instead of ./var). The export line points the later lines at that folder;
"build/bin/" stands for the built programs. TaviIO and the watching client run
on beside the others, as in their own terminals.

The steps run three times: as they stand, after the password recipe run
before the server's first start, and after the recipe run on a server that
has run before (its folder made by a first start, the recipe run while it
runs again), whose new digest the tools then log in with. There the client
library logs in with the new password's digest (result 0) and not with the
old one (WRONG PASSWORD), also after one more start (the password is in the
stored setup); the recipe on that server while it is stopped is refused and
changes nothing.

The first start prints the start-up lines the README names as expected and
the line it says the server is up at. What each step must show: the setup is
written and the text action server listens on 7707; TaviIO logs in as the
device client; the watching client logs in as Sysadmin; the text action sent
with socat is answered as carried out, comes back to the text client and
arrives at the watching client.
"""

import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, Client, md5hex, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, SERVER_KEY, SOURCE, Console, registry, server_env  # noqa: E402

README = os.path.join(SOURCE, "README.md")
USER_PORT, USER_BACK = 7700, 7800
DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
LONG_RUNNING = ("TaviIO", "watch")  # the steps that run on in a terminal of their own


def try_it_blocks():
    """The command lines of each code block under "## Try it" before its first
    sub-section, comments left out: the password change, then the steps."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Try it\n(.*?)(?=^##+ )", text, re.M | re.S)
    if not section:
        return []
    return [[line.strip() for line in block.replace("\\\n", "").splitlines()
             if line.strip() and not line.startswith("#")]
            for block in re.findall(r"^```sh\n(.*?)^```", section.group(1), re.M | re.S)]


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def scenario(server, env, lines):
    check(lines[0] == "./run.sh", "the steps start the server with ./run.sh (%r)" % lines[:1])
    exports = shlex.split(lines[1])
    check(exports[:1] == ["export"] and sorted(e.split("=")[0] for e in exports[1:]) ==
          ["HALCYRA_REGISTRY", "HALCYRA_RUN_DIR"], "then point the tools at the server's registry and run folder")
    check(all(e.split("=", 1)[1].startswith("$PWD/var/") for e in exports[1:]), "./run.sh's folders under ./var")
    step_env = dict(env, HALCYRA_BIN_DIR=BIN)
    running = []
    outputs = []
    try:
        for line in lines[2:]:
            command = line.replace("build/bin/", os.path.abspath(BIN) + "/")
            if any(word in line for word in LONG_RUNNING):
                program = Console(step_env, ["bash", "-c", "cd %s && exec %s" % (shlex.quote(SOURCE), command)])
                running.append((line, program))
                # The next terminal's step comes once this one shows it is ready.
                if "TaviIO" in line:
                    check(program.wait_for(b"Connection established, trying to start all threads...", 30),
                          "TaviIO logged in as the device client")
                else:
                    check(program.wait_for(b"Sysadmin logged in", 30), "the watching client logged in")
                continue
            done = subprocess.run(["bash", "-c", command], cwd=SOURCE, env=step_env, capture_output=True, timeout=60)
            outputs.append((line, done))
            check(done.returncode == 0, "%s: exit code 0 (%d, %r)" % (line, done.returncode, done.stderr[-300:]))
            if "setup" in line:
                check(b"text action server listens on port 7707" in done.stdout and listening(7707),
                      "the setup step ends with the text action server listening on 7707 (%r)" % done.stdout)
        check(len(outputs) == 2 and len(running) == 2, "a setup step, two programs and a socat step")
        socat = outputs[-1][1].stdout if outputs else b""
        check(re.search(rb'\A\d+;CustomAction\(7,"hello"\)\r\n', socat) is not None,
              "socat gets the reply to its text action (%r)" % socat)
        check(b':CustomAction(7,"hello")\r\n' in socat, "and the action back as a text client")
        watcher = [program for started, program in running if "watch" in started]
        check(watcher and watcher[0].wait_for(b'CustomAction(7,"hello") from user 1\n', 10),
              "the watching client prints the action with Sysadmin's id as its sender")
    finally:
        for started, program in running:
            program.proc.terminate()
            code = program.end(30)
            if "watch" in started:
                check(code == 0, "the watching client ends on its signal (%s)" % code)
            print("--- %s\n%s" % (started, program.text().decode("latin-1", "replace")[-2000:]))


def run_recipe(env, lines):
    """The password block's lines after its export (which the env stands for):
    the last one's exit code and output."""
    check(lines[0].startswith("export HALCYRA_REGISTRY=$PWD/var/registry"), "it points the tools at ./var")
    done = None
    for line in lines[1:]:
        command = line.replace("build/bin/", os.path.abspath(BIN) + "/")
        done = subprocess.run(["bash", "-c", command], cwd=SOURCE, env=dict(env, HALCYRA_BIN_DIR=BIN),
                              capture_output=True, timeout=90)
    return done


def change_password(env, lines):
    done = run_recipe(env, lines)
    check(done is not None and done.returncode == 0, "the password recipe: exit code 0 (%r)"
          % (done and done.stderr[-300:]))


def own_password(server):
    check(Client(USER_PORT, USER_BACK, "Sysadmin", md5hex("my password")) is not None,
          "Sysadmin logs in with the digest of the new password")
    try:
        Client(USER_PORT, USER_BACK, "Sysadmin", DEFAULT_DIGEST)
        refused = False
    except AssertionError:
        refused = True
    check(refused, "and no longer with the default digest")
    # The refusal's log lines each end where they should.
    check(server.wait_for(b"ACCESS DENIED - SERVER THREAD STOPPED\n", 10) and
          re.search(rb"(^|\n)Wrong password by login of Sysadmin\n", server.text()) is not None,
          "the refusal is logged in lines of their own")


LOGIN_SCRIPT = """
import sys
sys.path.insert(0, %r)
from procapi_ctypes import Api
api = Api()
handle = api.create("Database", "127.0.0.1", "Sysadmin", sys.argv[1])
result = api.connect("Database", handle) if handle is not None else None
print("result", result, flush=True)
if result == 0:
    api.Database_Disconnect(handle)
""" % os.path.dirname(os.path.abspath(__file__))


def library_login(digest):
    """Sysadmin's login through the client library's operator client, in a
    process of its own: the connect's result and what the library wrote."""
    done = subprocess.run([sys.executable, "-c", LOGIN_SCRIPT, digest], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60, env=dict(os.environ, HALCYRA_BIN_DIR=BIN))
    found = re.search(rb"^result (-?\d+|None)$", done.stdout, re.M)
    result = int(found.group(1)) if found and found.group(1) != b"None" else None
    return result, done.stdout


def started(env):
    server = Console(env)
    if not check(server.wait_started(60), "server started"):
        print(server.text().decode("latin-1", "replace")[-3000:])
    return server


def stopped(server):
    check(server.stop() == 0, "server stops with code 0")


def server_that_has_run(lines, steps):
    """The recipe on a server whose folder a first start made."""
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder)
        stopped(started(env))
        server = started(env)
        try:
            done = run_recipe(env, lines)
            check(done.returncode == 0 and b"stores it in its setup" in done.stdout,
                  "the recipe on the server that has run before: exit code 0, stored in its setup (%r, %r)"
                  % (done.stdout[-300:], done.stderr[-300:]))
            check(library_login(md5hex("my password"))[0] == 0,
                  "the client library logs Sysadmin in with the new password's digest (result 0)")
            result, output = library_login(DEFAULT_DIGEST)
            check(result == 302 and b"CONNECTION FAILED - WRONG PASSWORD" in output,
                  "and refuses the old digest: login failed (302), WRONG PASSWORD (%s, %r)" % (result, output[-300:]))
            scenario(server, env, steps)
        finally:
            stopped(server)
        server = started(env)
        try:
            check(library_login(md5hex("my password"))[0] == 0, "after one more start the new password holds")
        finally:
            stopped(server)
        # Stopped, the server would keep its stored setup: the recipe refuses.
        done = run_recipe(env, lines[:1] + [lines[1].replace("'my password'", "'another one'")])
        check(done.returncode != 0 and b"has run before but does not answer" in done.stderr,
              "on that server while it is stopped the recipe is refused (%d, %r)"
              % (done.returncode, done.stderr[-300:]))
        check(registry(env, "get", SERVER_KEY, "DefaultSysAdminPassword").strip() == md5hex("my password"),
              "and changes nothing")
        if failures:
            print(server.text().decode("latin-1", "replace")[-6000:])


def expected_start_lines():
    """The start-up lines the README names as expected, and its "up" line."""
    with open(README, encoding="utf-8") as f:
        text = " ".join(f.read().split("## Try it")[0].split())
    named = re.search(r"two are expected: `([^`]+)` .*? and `([^`]+)` .*? It is up at `([^`]+)`", text)
    return list(named.groups()) if named else []


def first_start_shows(server):
    """What the first start prints is what the README says it prints."""
    lines = expected_start_lines()
    check(len(lines) == 3, "the README names two expected start-up lines and the line of a started server (%r)" % lines)
    for line in lines:
        # The plug-ins' lines may come after the start line.
        server.wait_for(line.encode("latin-1"), 30)
        check(line in server.text().decode("latin-1", "replace").splitlines(), "the first start prints %r" % line)


def body():
    blocks = try_it_blocks()
    if not check(len(blocks) == 2 and len(blocks[1]) >= 3, "README has the two \"Try it\" code blocks"):
        print("1 failure(s)")
        return 1
    if not check(len(blocks[0]) == 2 and "'my password'" in blocks[0][1],
                 "the password recipe is an export and one command with 'my password' (%r)" % blocks[0]):
        print("1 failure(s)")
        return 1
    holder = {}

    def first_start_then_steps(server):
        first_start_shows(server)
        scenario(server, holder["env"], blocks[1])

    code = run_server(first_start_then_steps, lambda env: holder.update(env=env))

    def own_password_then_steps(server):
        own_password(server)
        scenario(server, holder["env"], blocks[1])

    def password_step(env):
        holder.update(env=env)
        change_password(env, blocks[0])

    # The password step before the first start, then the steps: the tools
    # log in with the new digest.
    code = run_server(own_password_then_steps, password_step) or code
    server_that_has_run(blocks[0], blocks[1])
    print("%d failure(s)" % len(failures))
    return 1 if failures else code


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
