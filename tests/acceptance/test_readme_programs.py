#!/usr/bin/env python3
"""The README's "Try it" sub-sections (each "### " heading with its one code
block), one case each: the block runs as written, as one bash script with -e
and pipefail, in a folder that stands for the repository root (build/bin,
tests and messages linked to the real ones, the scripts of tools/ copied, var/
its own). The blocks that talk to ./run.sh's server get the server in console
mode with var/registry and var/run linked to its registry and run folder, once
as it starts and once after the README's password recipe. Every case checks
what its step must show; a case whose tools this machine lacks is skipped with
the reason printed, and a missing or unknown sub-section fails. The windowed
programs' lines each start their program on an X server of the test until
the window it names shows.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import check, failures, run_server  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import BIN, SOURCE  # noqa: E402
from test_actiongate import ntlm_ready  # noqa: E402
import x_server  # noqa: E402

README = os.path.join(SOURCE, "README.md")
BLOCK_SECONDS = 120


def sub_sections():
    """(title, code block) of each sub-section of "## Try it"; None for a
    sub-section without exactly one sh block."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Try it\n(.*?)(?=^## )", text, re.M | re.S)
    if not section:
        return []
    parts = re.split(r"^### (.+)\n", section.group(1), flags=re.M)[1:]
    found = []
    for title, body in zip(parts[0::2], parts[1::2]):
        blocks = re.findall(r"^```sh\n(.*?)^```", body, re.M | re.S)
        found.append((title.strip(), blocks[0] if len(blocks) == 1 else None))
    return found


def workspace(folder):
    """A stand-in for the repository root: the built programs and the sources
    the steps use, linked; var/ of its own."""
    os.makedirs(os.path.join(folder, "build"))
    os.symlink(os.path.abspath(BIN), os.path.join(folder, "build", "bin"))
    for name in ("tests", "messages"):
        os.symlink(os.path.abspath(os.path.join(SOURCE, name)), os.path.join(folder, name))
    # The scripts are copied: their "../build/bin" must be this folder's, which
    # a linked folder's ".." would not reach.
    os.makedirs(os.path.join(folder, "tools"))
    for name in os.listdir(os.path.join(SOURCE, "tools")):
        if name.endswith(".py"):
            shutil.copy(os.path.join(SOURCE, "tools", name), os.path.join(folder, "tools"))
    return folder


def block_env(extra_path=None):
    """What a shell in a new terminal has: no test settings of ours."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("HALCYRA_")}
    if extra_path:
        env["PATH"] = extra_path + os.pathsep + env.get("PATH", "")
    return env


def run_block(block, root, env):
    """The block in a session of its own; anything it left running is ended
    with it. (exit code, standard output, standard error)."""
    out_path, err_path = os.path.join(root, ".block.out"), os.path.join(root, ".block.err")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.Popen(["bash", "-e", "-o", "pipefail", "-c", block], cwd=root, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
        try:
            code = process.wait(BLOCK_SECONDS)
        except subprocess.TimeoutExpired:
            code = "timed out after %d s" % BLOCK_SECONDS
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    with open(out_path, encoding="latin-1") as out, open(err_path, encoding="latin-1") as err:
        return code, out.read(), err.read()


def shows(output, pattern, what):
    found = re.search(pattern, output, re.M) is not None
    return check(found, what if found else "%s (%r)" % (what, output[-1500:]))


# ---- what each step must show ----------------------------------------------------

def gate_shows(out, root):
    shows(out, r"^HTTP/1\.1 401 ", "without credentials the gate answers 401")
    shows(out, r"^WWW-Authenticate: NTLM\r?$", "and asks for NTLM")
    shows(out, r"^PLAVIK DEFAULT HANDLER - FILE NOT FOUND$", "with the step's account it serves its default page")
    mode = os.stat(os.path.join(root, "var", "ntlm-users")).st_mode & 0o777
    check(mode == 0o600, "the accounts file is the owner's only (%o)" % mode)


def pipe_shows(out, root):
    shows(out, r"^TaviServer /\S*TaviServer, version 6\.0 \(1\.5\) 25\.05\.2018$", "the program and its version")
    shows(out, r"^action database \S*/db, \d+ MiB, started, usable$", "the action database of the server's registry")


def opc_shows(out, root):
    shows(out, r"^Cameras\.Camera 12\.Name = 'Gate' \(quality good\)$", "the camera's name item")
    shows(out, r"^Halcyra version = '6\.0\.1\.5' \(quality good\)$", "the version item")


def condition_shows(out, root):
    shows(out, r"(?s)\A<\?xml[^\n]*\n<condition-list>.*<condition name=\"Door\">.*OpenContact\(5\)",
          "the document written again")
    shows(out, r"^checked: no warnings$", "the import reports nothing")
    shows(out, r"^first check: nothing fired$", "nothing fires while Door1 is closed")
    shows(out, r"^Door1 opened: OpenContact\(5\) after 2500 ms$", "opening Door1 fires the delayed start action")
    shows(out, r"^Door1 closed: CloseContact\(5\) after 0 ms$", "closing it the stop action")


def backup_shows(out, root):
    shows(out, r"^session 1\n(.*\n)*?result 0\n", "the writer's session stores with result 0")
    shows(out, r"^closed \d+$", "and closes the file")
    shows(out, r"^result 0\nprogress-reports 1 complete 1\ncounts 6 0 0 0 0 ", "the copy opens with its six samples")
    shows(out, r"^SAMPLEID\n1\n3\n4\n6\n# end 4$", "the query gives channel 5's samples")
    copy = os.path.join(root, "var", "backup", "copy.bak")
    refused = subprocess.run([os.path.join(BIN, "plxdbi-probe"), "backup-open", copy], capture_output=True,
                             timeout=60)
    check(b"result 103" in refused.stdout, "and without the key it does not open (%r)" % refused.stdout[-300:])


def rtsp_shows(out, root):
    steps = re.findall(r"^step\t\d+\tRtspStep (\w+)", out, re.M)
    check(steps[:4] == ["OptionsOK", "DescribeOK", "SetupOK", "IsUnicastStream"] and "PlayOK" in steps,
          "the exchange's steps come first (%r)" % steps[:6])
    pictures = [s for s in steps if s in ("PictureH264I", "PictureH264P")]
    check(steps.count("PictureH264I") >= 2 and len(pictures) >= 25,
          "five seconds of pictures at ten a second (%d)" % len(pictures))
    shows(out, r"^end\t", "the run ends with its figures")


def card_shows(out, root):
    shows(out, r"^result 0$", "the image is formatted")
    shows(out, r"^PIXOVANE ZBK\s+16777216 ", "mdir lists the card file")


def setup_file_shows(out, root):
    shows(out, r"^saved\ntag 1$", "the tree is saved and loaded with its tag")
    shows(out, r'<Node Name="Cameras" NodeID="00000000-0000-0000-0000-000000000002">\s*'
               r'<Value Name="Count" ValueType="ntInt32" Value="0x2"/>\s*'
               r'<Value Name="Site" ValueType="ntString" Value="Gate"/>', "the loaded tree has the node and values")
    with open(os.path.join(root, "var", "setup-file", "setup.plxr"), "rb") as f:
        head = f.read(12)
    check(head[:4] == b"PLXR" and head[8:12] == (1).to_bytes(4, "little"), "the file has the header (%r)" % head)


# ---- what each step needs ------------------------------------------------------------

def gst_python():
    """The python3 of the RTSP test server: (folder to put first in PATH or
    None, reason it cannot run)."""
    probe = ("import gi; gi.require_version('Gst', '1.0'); gi.require_version('GstRtspServer', '1.0')\n"
             "from gi.repository import Gst, GstRtspServer\n"
             "Gst.init(None); assert Gst.ElementFactory.find('x264enc')")
    for python in (shutil.which("python3"), "/usr/bin/python3"):
        if python and subprocess.run([python, "-c", probe], capture_output=True).returncode == 0:
            if python == shutil.which("python3"):
                return None, None
            folder = tempfile.mkdtemp(prefix="gst-python-")
            os.symlink(python, os.path.join(folder, "python3"))
            print("note: the python3 first in PATH lacks python3-gi; the step runs with %s" % python)
            return folder, None
    return None, ("no python3 with GStreamer's RTSP server and x264enc (python3-gi, gir1.2-gst-rtsp-server-1.0, "
                  "gstreamer1.0-plugins-ugly)")


def needs_ntlm():
    return None, None if ntlm_ready() else "curl or gss-ntlmssp is not installed"


def needs_mtools():
    return None, None if shutil.which("mdir") and shutil.which("truncate") else "mtools is not installed"


def nothing():
    return None, None


# title: (runs with ./run.sh's server, what it needs, what it must show)
CASES = {
    "The action gate over HTTP": (True, needs_ntlm, gate_shows),
    "The administration pipe": (True, nothing, pipe_shows),
    "The OPC server": (False, nothing, opc_shows),
    "The condition engine": (False, nothing, condition_shows),
    "A backup written, opened and queried": (False, nothing, backup_shows),
    "An RTSP stream": (False, gst_python, rtsp_shows),
    "A recorder card image": (False, needs_mtools, card_shows),
    "A PLXR setup file": (False, nothing, setup_file_shows),
}


def password_block():
    """The first code block of "Try it": the password recipe."""
    with open(README, encoding="utf-8") as f:
        section = re.search(r"^## Try it\n(.*?)(?=^##+ )", f.read(), re.M | re.S)
    blocks = re.findall(r"^```sh\n(.*?)^```", section.group(1), re.M | re.S) if section else []
    return blocks[0] if blocks and "DefaultSysAdminPassword" in blocks[0] else None


# The sub-section of the windowed programs: each line but the export and the
# registry value starts a program that runs until its window is closed; here
# each runs on an X server of the test until the window it names shows, and
# is then ended with what it started.
WINDOWED = "The windowed programs"
WINDOW_OF = (("TaviSet", "Halcyra - TaviSet"), ("TaviAPITestClient", "TaviAPI Test Client"),
             ("TaviText", "TaviText"), ("Dask", "Crossbar control"), ("taviadmin-launch", "Crossbar control"))


def xdotool(*args):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    return done.stdout.split()


def visible(name):
    return xdotool("search", "--onlyvisible", "--name", name)


def window_shows(name, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if visible(name):
            return True
        time.sleep(0.2)
    return False


def end_windows(name):
    """Ends the processes whose windows carry the name (a launched program is
    no child of the line's shell)."""
    for window in visible(name):
        for pid in xdotool("getwindowpid", window):
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
    deadline = time.monotonic() + 20
    while visible(name) and time.monotonic() < deadline:
        time.sleep(0.2)


def run_windowed(block):
    if shutil.which("xdotool") is None or shutil.which("Xvfb") is None:
        print("skipped: %s: xdotool or Xvfb is missing" % WINDOWED)
        return
    print("--- %s" % WINDOWED)
    lines = [line for line in block.splitlines() if line.strip() and not line.startswith("#")]
    check(lines[:1] and lines[0].startswith("export HALCYRA_REGISTRY=$PWD/var/registry"),
          "the windowed programs' block points the programs at ./var")
    with tempfile.TemporaryDirectory(prefix="readme-windowed-") as folder:
        root = workspace(folder)
        for sub in ("registry", "run"):
            os.makedirs(os.path.join(root, "var", sub), exist_ok=True)
        server, display = x_server.start()
        try:
            env = dict(block_env(), DISPLAY=display)
            env.pop("XAUTHORITY", None)
            os.environ["DISPLAY"] = display
            for line in lines[1:]:
                script = lines[0] + "\n" + line
                if "halcyra-reg" in line:
                    code, _out, err = run_block(script, root, env)
                    check(code == 0, "%s: runs through (%s, %r)" % (line, code, err[-300:]))
                    continue
                name = next((title for program, title in WINDOW_OF if "build/bin/" + program in line), None)
                if not check(name is not None, "%s: a program this test knows" % line):
                    continue
                process = subprocess.Popen(["bash", "-c", script], cwd=root, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                try:
                    check(window_shows(name), "%s: its window \"%s\" shows" % (line.split("#")[0].strip(), name))
                finally:
                    end_windows(name)
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait()
        finally:
            x_server.stop(server)


def run_case(title, block, after_password=None):
    """The block, with the server where it needs one; with after_password, the
    password recipe runs before the server starts."""
    with_server, needs, must_show = CASES[title]
    extra_path, missing = needs()
    if missing:
        print("skipped: %s: %s" % (title, missing))
        return
    print("--- %s%s" % (title, " (after the password recipe)" if after_password else ""))
    with tempfile.TemporaryDirectory(prefix="readme-programs-") as folder:
        root = workspace(folder)
        env = block_env(extra_path)

        def run_and_check(_server=None):
            code, out, err = run_block(block, root, env)
            check(code == 0, "%s: the block runs through (%s, %r)" % (title, code, err[-1500:]))
            must_show(out, root)

        if with_server:
            def point_var_at(server_env):
                os.makedirs(os.path.join(root, "var"))
                os.symlink(server_env["HALCYRA_REGISTRY"], os.path.join(root, "var", "registry"))
                os.symlink(server_env["HALCYRA_RUN_DIR"], os.path.join(root, "var", "run"))
                if after_password:
                    code, _out, err = run_block(after_password, root, env)
                    check(code == 0, "the password recipe runs through (%s, %r)" % (code, err[-500:]))
            run_server(run_and_check, point_var_at)
        else:
            run_and_check()
        if extra_path:
            shutil.rmtree(extra_path)


def body():
    found = sub_sections()
    recipe = password_block()
    titles = [title for title, _ in found]
    check(all(title in titles for title in CASES), "README's \"Try it\" has a sub-section per program family (%r)"
          % titles)
    check(all(title in CASES or title == WINDOWED for title in titles), "and no sub-section this test does not know")
    check(WINDOWED in titles, "and one for the windowed programs")
    for title, block in found:
        if title == WINDOWED:
            if check(block is not None, "%s: one sh block" % title):
                run_windowed(block)
            continue
        if check(block is not None, "%s: one sh block" % title):
            run_case(title, block)
            # The steps that log in do so with the recipe's digest.
            if CASES[title][0] and check(recipe is not None, "\"Try it\" starts with the password recipe"):
                run_case(title, block, recipe)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
