#!/usr/bin/env python3
"""The README's TaviSet login as it reads, on an X server of its own (Xvfb)
against the server as ./run.sh starts it: the README's password recipe runs
before the server's first start, its setup step (the device client IO1) once
the server runs; then the main window's Qt test program (ReadmeLogin.*, the
real widgets driven with QTest) follows the README's TaviSet lines with the
values they name (the connection list's pop-up menu, the wizard, the
password) and must reach the main window with Sysadmin and the device client
in its lists. A screenshot of it goes to <build>/screenshots."""

import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, SOURCE  # noqa: E402
import x_server  # noqa: E402

TESTS = os.environ.get("HALCYRA_TEST_DIR", os.path.join(os.path.dirname(__file__), "../../build/tests"))
README = os.path.join(SOURCE, "README.md")


def readme():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Try it\n(.*?)(?=^## )", text, re.M | re.S)
    return section.group(1) if section else ""


def lines_of(block):
    return [line.strip() for line in block.splitlines() if line.strip() and not line.startswith("#")]


def login_values(try_it):
    """What the TaviSet line of "The windowed programs" names, with the
    recipe's password."""
    blocks = re.findall(r"^```sh\n(.*?)^```", try_it, re.M | re.S)
    recipe = lines_of(blocks[0]) if blocks else []
    steps = lines_of(blocks[1]) if len(blocks) > 1 else []
    windowed = try_it.split("### The windowed programs", 1)[-1]
    item = re.search(r"^- TaviSet: (.*?)(?=^- |\Z)", windowed, re.M | re.S)
    text = " ".join(item.group(1).split()) if item else ""
    password = re.search(r"password '([^']+)'", recipe[-1]) if recipe else None
    values = {
        "HALCYRA_README_CONNECTION": re.search(r'name "([^"]+)"', text),
        "HALCYRA_README_COMPUTER": re.search(r"computer name ([\d.]+)", text),
        "HALCYRA_README_USER": re.search(r"user name (\w+)", text),
        "HALCYRA_README_CLIENT": re.search(r"the device client (\w+)", text),
    }
    found = {key: m.group(1) for key, m in values.items() if m}
    if password:
        found["HALCYRA_README_PASSWORD"] = password.group(1)
    return text, recipe, steps, found


def body():
    text, recipe, steps, values = login_values(readme())
    check(len(values) == 5, "the README's TaviSet line names the connection, computer, user and client, the recipe "
                            "the password (%r)" % values)
    for words in ('"File", "Halcyra server connections"', "pop-up menu", '"New connection"', '"Forward >"',
                  '"Connect"', "OK", '"Users" holds Sysadmin', '"Clients"'):
        check(words in text, "the TaviSet line says %s" % words)
    check(values.get("HALCYRA_README_PASSWORD") and "(\"%s\")" % values.get("HALCYRA_README_PASSWORD") in readme(),
          "the windowed programs name the recipe's password")
    setup = [line for line in steps if line.startswith("python3 tools/try_it.py setup ")]
    if not check(len(recipe) == 2 and setup, "the recipe and the steps' setup line are there"):
        return 1
    check(shlex.split(setup[0])[-1] == values.get("HALCYRA_README_CLIENT"), "the setup step makes that client")

    def run_line(env, line):
        done = subprocess.run(["bash", "-c", line], cwd=SOURCE, env=dict(env, HALCYRA_BIN_DIR=BIN),
                              capture_output=True, timeout=90)
        check(done.returncode == 0, "%s: exit code 0 (%r)" % (line, done.stderr[-300:]))

    holder = {}

    def prepare(env):
        holder["env"] = env
        run_line(env, recipe[1])

    def scenario(server):
        env = holder["env"]
        run_line(env, setup[0])
        child = dict(env, HALCYRA_README_LOGIN="1", HALCYRA_CLOCK_READONLY="1", **values)
        child.pop("QT_QPA_PLATFORM", None)
        program = os.path.join(TESTS, "taviset_app_qt_tests")
        code = x_server.run([program, "--gtest_filter=ReadmeLogin.*"], env=child, timeout=180)
        check(code == 0, "the README's TaviSet lines reach the main window with Sysadmin and %s (exit code %s)"
              % (values.get("HALCYRA_README_CLIENT"), code))

    return run_server(scenario, prepare)


def main():
    if subprocess.run(["sh", "-c", "command -v Xvfb"], capture_output=True).returncode != 0:
        print("Xvfb is missing (package xvfb): skipped")
        return 0
    return run_isolated(body, __file__)


if __name__ == "__main__":
    sys.exit(main())
