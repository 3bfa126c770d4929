"""Runs a test script's body in a network namespace of its own, so that a
server on its fixed ports meets no other test; where that is not permitted
the body runs as it is (CTest's resource lock then keeps such tests apart)."""

import os
import shutil
import subprocess
import sys


def run_isolated(body, script):
    """body() in its own network namespace (re-running script there); its result."""
    if os.environ.get("HALCYRA_IN_NETNS") is not None:
        if os.environ["HALCYRA_IN_NETNS"] == "1":
            subprocess.run(["ip", "link", "set", "lo", "up"], stderr=subprocess.DEVNULL)
        return body()
    unshare = shutil.which("unshare")
    for flags in (["-n"], ["-r", "-n"]):
        if unshare and subprocess.run([unshare, *flags, "true"], stderr=subprocess.DEVNULL).returncode == 0:
            env = dict(os.environ, HALCYRA_IN_NETNS="1")
            return subprocess.run([unshare, *flags, sys.executable, os.path.abspath(script)], env=env).returncode
    print("unshare not permitted: running in the current network namespace")
    os.environ["HALCYRA_IN_NETNS"] = "0"
    return body()
