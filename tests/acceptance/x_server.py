"""A command on an X server of its own (Xvfb), for the tests of the GUI programs.

Each server takes its display number through the server's own lock file in
/tmp (created atomically; a number in use makes the server end at once, and
the next number is tried). Tests that run side by side, also in network
namespaces of their own, so never share a display: -displayfd would let the
server choose, but then it writes no lock file and sees only the sockets of
its own namespace, and xvfb-run -a looks for a free number before the server
takes it, so two runs at once may pick the same one.

    python3 x_server.py [--screen 1024x768x24] [--fbdir DIR] [--log FILE] -- command ...
"""
import argparse
import fcntl
import os
import subprocess
import sys
import tempfile
import time


def start(screen="1024x768x24", fbdir=None, log=None):
    """Starts Xvfb; answers (process, display name) once the server takes connections."""
    first = 100 + os.getpid() % 400
    for number in range(first, first + 200):
        started = start_on(number, screen, fbdir, log)
        if started:
            return started
    raise RuntimeError("Xvfb found no free display from :%d on" % first)


def start_on(number, screen, fbdir, log):
    """Xvfb on display :number; None when the number is another server's."""
    # The servers of these tests first take the number under a lock of their
    # own, so two of them never try one number at once.
    claim = open("/tmp/.halcyra-X%d.claim" % number, "a")
    try:
        fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        claim.close()
        return None
    lock = "/tmp/.X%d-lock" % number
    if os.path.exists(lock):
        claim.close()
        return None
    # -noreset: a client that connects just as the last one left is not turned away
    # while the server resets.
    args = ["Xvfb", ":%d" % number, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"]
    if fbdir:
        args += ["-fbdir", fbdir]
    output = open(log, "ab") if log else subprocess.DEVNULL
    server = subprocess.Popen(args, stdout=output, stderr=output)
    if log:
        output.close()
    socket = "/tmp/.X11-unix/X%d" % number
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if server.poll() is not None:
            claim.close()
            return None  # the lock was another's
        if os.path.exists(socket) and lock_holder(lock) == server.pid:
            server.claim = claim  # held while the server runs
            return server, ":%d" % number
        time.sleep(0.02)
    stop(server)
    claim.close()
    raise RuntimeError("Xvfb :%d did not take connections within 30 s" % number)


def lock_holder(lock):
    try:
        with open(lock) as text:
            return int(text.read().strip() or 0)
    except (OSError, ValueError):
        return 0


def stop(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    claim = getattr(server, "claim", None)
    if claim:
        claim.close()


def run(command, env=None, timeout=None, **server_options):
    """Runs the command with DISPLAY naming a new X server; answers its exit code."""
    server, display = start(**server_options)
    try:
        child_env = dict(os.environ if env is None else env, DISPLAY=display)
        child_env.pop("XAUTHORITY", None)
        return subprocess.run(command, env=child_env, timeout=timeout).returncode
    finally:
        stop(server)


def run_script(script, scenario, variable, width, height):
    """A script's own X server: on it (the environment's variable names the folder of its
    framebuffer), scenario(folder)'s exit code; else the script run again on a new server of
    width x height, its exit code (0 when Xvfb or xdotool is missing)."""
    if os.environ.get(variable):
        return scenario(os.environ[variable])
    if not subprocess.run(["sh", "-c", "command -v Xvfb && command -v xdotool"], capture_output=True).stdout:
        print("Xvfb or xdotool is missing (packages xvfb, xdotool): skipped")
        return 0
    with tempfile.TemporaryDirectory() as framebuffer:
        env = dict(os.environ, **{variable: framebuffer})
        return run([sys.executable, os.path.abspath(script)], env=env, timeout=280,
                   screen="%dx%dx24" % (width, height), fbdir=framebuffer, log=os.path.join(framebuffer, "xvfb.log"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screen", default="1024x768x24")
    parser.add_argument("--fbdir")
    parser.add_argument("--log")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command")
    return run(command, screen=options.screen, fbdir=options.fbdir, log=options.log)


if __name__ == "__main__":
    sys.exit(main())
