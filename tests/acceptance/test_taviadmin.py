"""libTaviAdmin.so as the control panel loads it: its one export through
ctypes (initialise, count, inquire, double-click, exit) in child processes
with a registry of their own, the administration program started from the
registry's path, a document handed to the desktop's opener (a stand-in
xdg-open first on PATH), the desktop entry checked by desktop-file-validate,
and taviadmin-launch opening the applet as the control panel would."""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

BIN = os.environ.get("HALCYRA_BIN_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                        "build", "bin")
LIBRARY = os.path.join(BIN, "libTaviAdmin.so")
KEY = r"HKLM\SOFTWARE\Quandrel\Halcyra\TaviAdmin"
NAME = "Halcyra Manager"
INFO = "Halcyra manager to administrate the installation"


class NewCplInfo(ctypes.Structure):
    _fields_ = [("dwSize", ctypes.c_uint32), ("dwFlags", ctypes.c_uint32), ("dwHelpContext", ctypes.c_uint32),
                ("lData", ctypes.c_ssize_t), ("hIcon", ctypes.c_ssize_t), ("szName", ctypes.c_uint16 * 32),
                ("szInfo", ctypes.c_uint16 * 64), ("szHelpFile", ctypes.c_uint16 * 128)]


def text(units):
    return bytes(ctypes.string_at(ctypes.addressof(units), ctypes.sizeof(units))).decode("utf-16-le").split("\0")[0]


def applet_child(messages):
    """In a child: loads the library and sends the messages; prints each answer."""
    applet = ctypes.CDLL(LIBRARY).CPlApplet
    applet.restype = ctypes.c_ssize_t
    applet.argtypes = [ctypes.c_ssize_t, ctypes.c_uint32, ctypes.c_ssize_t, ctypes.c_ssize_t]
    for message in messages:
        if message == 8:
            info = NewCplInfo()
            answer = applet(0, 8, 0, ctypes.addressof(info))
            print("8", answer, info.dwSize == ctypes.sizeof(NewCplInfo), text(info.szName), "|", text(info.szInfo),
                  flush=True)
        else:
            print(message, applet(0, message, 0, 0), flush=True)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


class Case:
    """A registry folder, a work folder and the environment of the children."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="taviadmin-")
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"),
                        QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.folder)
        os.makedirs(self.env["HALCYRA_REGISTRY"])
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)

    def set_path(self, value):
        subprocess.run([os.path.join(BIN, "halcyra-reg"), "set", KEY, "@", "string", value], env=self.env, check=True)

    def script(self, name, body):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
        return path

    def run(self, command, timeout=30):
        # A box nobody answers would hold the child: the time-out tells.
        return subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                              cwd=self.folder)

    def applet(self, *messages):
        return self.run([sys.executable, os.path.abspath(__file__), "--child"] + [str(m) for m in messages])


def wait_for(path, seconds=20):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.02)
    return os.path.exists(path)


def test_the_one_export():
    out = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], stdout=subprocess.PIPE, check=True).stdout.decode()
    names = {line.split()[-1] for line in out.splitlines() if line.strip()}
    check(names == {"CPlApplet"}, "exports: %s" % sorted(names))


def test_the_protocol_and_the_record():
    with Case() as case:
        result = case.applet(1, 2, 8, 7)
        check(result.returncode == 0, result.stderr.decode())
        lines = result.stdout.decode().splitlines()
        check(lines == ["1 1", "2 1", "8 0 True %s | %s" % (NAME, INFO), "7 0"], lines)


def test_a_program_starts_without_a_box():
    with Case() as case:
        marker = os.path.join(case.folder, "started")
        program = case.script("admin", "echo \"$#\" > '%s'\n" % marker)
        case.set_path(program)
        result = case.applet(1, 5, 7)
        check(result.returncode == 0, result.stderr.decode())
        check(result.stdout.decode().splitlines() == ["1 1", "5 0", "7 0"], result.stdout.decode())
        check(("TaviAdmin starting " + program) in result.stderr.decode(), result.stderr.decode())
        check(wait_for(marker), "the program did not run")
        with open(marker) as f:
            check(f.read().strip() == "0", "the program got arguments")


def test_a_document_goes_to_the_desktops_opener():
    with Case() as case:
        document = os.path.join(case.folder, "notes.txt")
        with open(document, "w") as f:
            f.write("notes\n")
        received = os.path.join(case.folder, "opened")
        tools = os.path.join(case.folder, "tools")
        os.makedirs(tools)
        case.script("tools/xdg-open", "printf '%%s\\n' \"$@\" > '%s.part'; mv '%s.part' '%s'\n" % (received, received,
                                                                                                  received))
        case.env["PATH"] = tools + os.pathsep + case.env["PATH"]
        case.set_path(document)
        result = case.applet(1, 5, 7)
        check(result.returncode == 0, result.stderr.decode())
        check(result.stdout.decode().splitlines() == ["1 1", "5 0", "7 0"], result.stdout.decode())
        check(wait_for(received), "xdg-open was not called")
        with open(received) as f:
            opened = f.read().strip()
        check(opened in (document, "file://" + document), opened)


def test_the_desktop_entry_and_the_launcher():
    entry = os.path.join(BIN, "taviadmin.desktop")
    result = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(result.returncode == 0 and not result.stdout.strip(), result.stdout.decode())
    with open(entry) as f:
        lines = f.read().splitlines()
    for line in ("Name=" + NAME, "Comment=" + INFO, "Exec=taviadmin-launch", "Type=Application"):
        check(line in lines, line)
    with Case() as case:
        marker = os.path.join(case.folder, "launched")
        case.set_path(case.script("admin", "touch '%s'\n" % marker))
        result = case.run([os.path.join(BIN, "taviadmin-launch")])
        check(result.returncode == 0, result.stderr.decode())
        check(wait_for(marker), "the launcher started nothing")


def main():
    if sys.argv[1:2] == ["--child"]:
        applet_child([int(m) for m in sys.argv[2:]])
        return
    for test in (test_the_one_export, test_the_protocol_and_the_record, test_a_program_starts_without_a_box,
                 test_a_document_goes_to_the_desktops_opener, test_the_desktop_entry_and_the_launcher):
        test()
        print("ok", test.__name__, flush=True)


if __name__ == "__main__":
    main()
