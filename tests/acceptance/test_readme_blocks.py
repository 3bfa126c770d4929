#!/usr/bin/env python3
"""Every sh block of every README of the checkout, run as written: each as
one bash script with -e and pipefail, in a copy of the checkout whose build/
is the build under test, with a var/ of its own, and each must end with exit
code 0. A block known below must also show what its step promises; a case
whose tools this machine lacks is skipped with the reason printed, and a known
block that is gone fails.

Three kinds of block run otherwise. A block that exports ./run.sh's run folder
gets the server in console mode with var/registry and var/run linked to its
registry and run folder, once as it starts and once after the README's
password recipe. A block that starts windowed programs runs each of them on an
X server of the test until the window it names shows (its other lines run
through). The README's opening lines (./test.sh is this suite, ./run.sh the
server that test_readme_try_it starts as ./run.sh would) and the password
recipe and steps of its "Try it" (test_readme_try_it's) are left to those,
here only checked to be there.

Every README's table cells are held to 300 characters (a map says in a line
what each row holds) and its prose lines to 120.
"""

import os
import re
import shutil
import signal
import socket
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

BUILD = os.path.dirname(os.path.abspath(BIN))
BLOCK_SECONDS = 240
RUN_FOLDER_EXPORT = "HALCYRA_RUN_DIR=$PWD/var/run"
GATE_ADDRESS = "127.0.0.1:7777"


def gate_listens(timeout):
    """Whether the action gate's port takes a connection within timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with socket.create_connection(("127.0.0.1", 7777), timeout=2):
                return True
        except OSError:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)


# ---- the blocks ----------------------------------------------------------------------

def checkout_files():
    """The checkout's files (tracked, and new ones not ignored), relative."""
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode().split("\0")
                if name and os.path.isfile(os.path.join(SOURCE, name))]
    found = []
    for folder, folders, files in os.walk(SOURCE):
        folders[:] = [f for f in folders if not (f.startswith("build") or f in (".git", "var", "__pycache__"))]
        found += [os.path.relpath(os.path.join(folder, f), SOURCE) for f in files]
    return found


def readme_blocks(files):
    """(README path, heading, block) of every sh block, the heading being the
    nearest one above it."""
    found = []
    for name in sorted(f for f in files if os.path.basename(f) == "README.md"):
        with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
            text = f.read()
        heading = ""
        for part in re.split(r"(^```sh\n.*?^```\n?)", text, flags=re.M | re.S):
            if part.startswith("```sh\n"):
                found.append((name, heading, part[len("```sh\n"):part.rindex("```")]))
            else:
                headings = re.findall(r"^#+ (.+)$", part, re.M)
                if headings:
                    heading = headings[-1].strip()
    return found


# A map's cell says in a line what its row holds; prose lines stay short.
CELL_LIMIT, PROSE_LIMIT = 300, 120


def table_cells(row):
    """The cells of a table row; a | inside a code span or after a backslash stays in its cell."""
    cells, cell, code, escaped = [], "", False, False
    for c in row.strip().strip("|"):
        if c == "|" and not code and not escaped:
            cells.append(cell.strip())
            cell = ""
        else:
            cell += c
        code = not code if c == "`" and not escaped else code
        escaped = c == "\\" and not escaped
    return cells + [cell.strip()]


def over_limits(name, text):
    """"NAME:LINE: what" of every table cell and prose line of a README over its limit (code blocks are no prose)."""
    found, block = [], False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            block = not block
        elif block:
            continue
        elif line.lstrip().startswith("|"):
            for cell in table_cells(line):
                if len(cell) > CELL_LIMIT:
                    found.append("%s:%d: a cell of %d characters" % (name, number, len(cell)))
        elif len(line) > PROSE_LIMIT:
            found.append("%s:%d: a line of %d characters" % (name, number, len(line)))
    return found


# (README text, the lines over a limit): the limits' own cases.
LIMIT_CASES = [
    ("| `" + "c" * 150 + "|" + "c" * 150 + "` | d |", [1]),
    ("| " + "c" * 150 + "\\|" + "c" * 150 + " | d |", [1]),
    ("| `" + "c" * 150 + "` | " + "c" * 150 + " |", []),
    ("| a | " + "c" * 301 + " |\n" + "p" * 120, [1]),
    ("text\n" + "p" * 121, [2]),
    ("```sh\n" + "x" * 200 + "\n```\n| " + "c" * 200 + " | " + "c" * 200 + " |", []),
]


def readme_limits(files):
    for text, lines in LIMIT_CASES:
        got = [int(place.split(":")[1]) for place in over_limits("case", text)]
        check(got == lines, "the limits find lines %r of %r (%r)" % (lines, text[:40], got))
    found = []
    for name in sorted(f for f in files if os.path.basename(f) == "README.md"):
        with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
            found += over_limits(name, f.read())
    check(not found, "README table cells at most %d characters, prose lines at most %d (%s)"
          % (CELL_LIMIT, PROSE_LIMIT, "; ".join(found) or "none over"))


def copy_checkout(files, folder):
    """The checkout copied into folder, its build/ the build under test."""
    for name in files:
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(SOURCE, name), target)
    os.symlink(BUILD, os.path.join(folder, "build"))
    return folder


def fresh_var(root):
    shutil.rmtree(os.path.join(root, "var"), ignore_errors=True)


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


# ---- what each known block must show -------------------------------------------------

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
    shows(out, r"(?s)^<\?xml[^\n]*\n<condition-list>.*<condition name=\"Door\">.*OpenContact\(5\)",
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


def sql_run_shows(out, root):
    shows(out, r"^open\t1$", "the session opens")
    shows(out, r"^step\tfetch:0:1\n(?:(?!step\t).*\n)*?row\t1\tMotion\n", "the first row is channel 5's first event")
    shows(out, r"^step\tfetch:2:1\n(?:(?!step\t).*\n)*?row\t3\tDoor\n(.*\n)*?step\tfetch:2:1\n"
               r"(?:(?!step\t).*\n)*?norow$", "one row on its second, and after it no row")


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


def probe_shows(out, root):
    shows(out, r"^ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad$", "the SHA-256 of \"abc\"")
    shows(out, r"^SGFsY3lyYQ==$", "the Base64 of \"Halcyra\"")


def registry_shows(out, root):
    shows(out, r"\A5\n\Z", "halcyra-reg reads back the value it wrote")


def registry_stdin_shows(out, root):
    shows(out, r"\A329670c3265b6ccd392e622733e9772f\n\Z", "halcyra-reg stored the digest it read from standard input")


def bench_shows(out, root):
    shows(out, r"^BM_CrossSwitchCommandEncodeDecode\s+\d", "the benchmark prints its rows")


def fuzz_shows(out, root):
    shows(out, r"^ok\s+base64: ", "the target ran to its end")
    shows(out, r"^\| base64 \|.*\| ok \|$", "and the summary lists it")


def nothing_more(out, root):
    pass


# ---- what each known block needs -------------------------------------------------------

def gst_python():
    """The RTSP step's test server runs with the system's python3."""
    probe = ("import gi; gi.require_version('Gst', '1.0'); gi.require_version('GstRtspServer', '1.0')\n"
             "from gi.repository import Gst, GstRtspServer\n"
             "Gst.init(None); assert Gst.ElementFactory.find('x264enc')")
    if os.path.exists("/usr/bin/python3") and subprocess.run(["/usr/bin/python3", "-c", probe],
                                                              capture_output=True).returncode == 0:
        return None
    return ("/usr/bin/python3 lacks GStreamer's RTSP server or x264enc (python3-gi, gir1.2-gst-rtsp-server-1.0, "
            "gstreamer1.0-plugins-ugly)")


def needs_ntlm():
    return None if ntlm_ready() else "curl or gss-ntlmssp is not installed"


def needs_mtools():
    return None if shutil.which("mdir") and shutil.which("truncate") else "mtools is not installed"


def needs_bench():
    with open(os.path.join(BUILD, "build.ninja"), encoding="utf-8", errors="replace") as f:
        defined = "telegram_bench" in f.read()
    return None if defined else "the build defines no benchmarks (libbenchmark-dev or libsqlite3-dev is missing)"


def needs_clang():
    found = subprocess.run(["sh", "-c", "command -v clang++"], capture_output=True).returncode == 0
    return None if found else "clang is not installed"


def nothing():
    return None


def fuzz_build_removed(created):
    """A fuzz build folder that the block made in the build under test goes
    with the copy whose sources it names."""
    if created:
        for name in ("fuzz-targets", "fuzz-targets.configure.log"):
            path = os.path.join(BUILD, name)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            elif os.path.exists(path):
                os.remove(path)


# (README, heading): (what it needs, what it must show)
CASES = {
    ("README.md", "The action gate over HTTP"): (needs_ntlm, gate_shows),
    ("README.md", "The administration pipe"): (nothing, pipe_shows),
    ("opc/README.md", "Try it"): (nothing, opc_shows),
    ("condition/README.md", "Try it"): (nothing, condition_shows),
    ("framework/README.md", "Try it"): (nothing, probe_shows),
    ("framework/README.md", "An RTSP stream"): (gst_python, rtsp_shows),
    ("platform/dbi/README.md", "A backup written, opened and queried"): (nothing, backup_shows),
    ("platform/dbi/README.md", "A recorder card image"): (needs_mtools, card_shows),
    ("platform/dbi/README.md", "A PLXR setup file"): (nothing, setup_file_shows),
    ("platform/dbi/README.md", "A query of the local SQL engine"): (nothing, sql_run_shows),
    ("compat/README.md", "Try it"): (nothing, registry_shows),
    ("compat/README.md", "A value from standard input"): (nothing, registry_stdin_shows),
    ("bench/README.md", "Running one"): (needs_bench, bench_shows),
    ("fuzz/README.md", "Running one"): (needs_clang, fuzz_shows),
}
# The blocks another test runs: the opening lines, the "Try it" recipe and steps.
OPENING, TRY_IT = ("README.md", "Halcyra"), ("README.md", "Try it")


# ---- the windowed programs ---------------------------------------------------------------

WINDOW_OF = (("TaviSet", "Halcyra - TaviSet"), ("TaviAPITestClient", "TaviAPI Test Client"),
             ("TaviText", "TaviText"), ("Dask", "Crossbar control"), ("taviadmin-launch", "Crossbar control"))


def program_started(line):
    """The window title of the program the line starts, or None."""
    words = line.split("#")[0].split()
    for word in words:
        for program, title in WINDOW_OF:
            if word == "build/bin/" + program:
                return title
    return None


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


def run_windowed(where, block, root):
    if shutil.which("xdotool") is None or shutil.which("Xvfb") is None:
        print("skipped: %s: xdotool or Xvfb is missing" % where)
        return
    lines = [line for line in block.splitlines() if line.strip() and not line.startswith("#")]
    exports = [line for line in lines if line.startswith("export ")]
    fresh_var(root)
    for sub in ("registry", "run"):
        os.makedirs(os.path.join(root, "var", sub), exist_ok=True)
    server, display = x_server.start()
    try:
        env = dict(block_env(), DISPLAY=display)
        env.pop("XAUTHORITY", None)
        os.environ["DISPLAY"] = display
        for line in lines:
            if line.startswith("export "):
                continue
            script = "\n".join(exports + [line])
            name = program_started(line)
            if name is None:
                code, _out, err = run_block(script, root, env)
                check(code == 0, "%s: %s: runs through (%s, %r)" % (where, line, code, err[-300:]))
                continue
            process = subprocess.Popen(["bash", "-c", script], cwd=root, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                check(window_shows(name), "%s: %s: its window \"%s\" shows" % (where, line.split("#")[0].strip(), name))
            finally:
                end_windows(name)
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
    finally:
        x_server.stop(server)


# ---- one block --------------------------------------------------------------------------

def run_case(where, block, root, recipe, must_show, after_password=False):
    """The block, with the server when it names ./run.sh's run folder; with
    after_password, the password recipe runs before the server starts."""
    fresh_var(root)
    env = block_env()
    created = not os.path.exists(os.path.join(BUILD, "fuzz-targets"))

    def run_and_check(server=None):
        # The server writes its start line before its plug-ins load: a reader
        # who types the block after ./run.sh finds the gate listening, the test
        # waits for it.
        if server is not None and GATE_ADDRESS in block:
            check(gate_listens(60), "the action gate listens on %s" % GATE_ADDRESS)
        code, out, err = run_block(block, root, env)
        check(code == 0, "%s: the block runs through (%s, %r)" % (where, code, err[-1500:]))
        if code == 0:
            must_show(out, root)

    try:
        if RUN_FOLDER_EXPORT not in block:
            run_and_check()
            return

        def point_var_at(server_env):
            os.makedirs(os.path.join(root, "var"))
            os.symlink(server_env["HALCYRA_REGISTRY"], os.path.join(root, "var", "registry"))
            os.symlink(server_env["HALCYRA_RUN_DIR"], os.path.join(root, "var", "run"))
            if after_password:
                code, _out, err = run_block(recipe, root, env)
                check(code == 0, "the password recipe runs through (%s, %r)" % (code, err[-500:]))
        run_server(run_and_check, point_var_at)
    finally:
        fuzz_build_removed(created and where.startswith("fuzz/"))


def password_recipe(found):
    """The first block of README.md's "Try it": the password recipe."""
    blocks = [block for name, heading, block in found if (name, heading) == TRY_IT]
    return blocks[0] if blocks and "try_it.py password" in blocks[0] else None


def opening_lines(block):
    """The README's opening block names ./test.sh and ./run.sh, both there to run."""
    commands = [line.split("#")[0].strip() for line in block.splitlines() if line.strip()]
    check(commands == ["./test.sh", "./run.sh"], "README.md opens with ./test.sh and ./run.sh (%r)" % commands)
    for command in commands:
        path = os.path.join(SOURCE, command)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "%s is an executable script" % command)


def body():
    files = checkout_files()
    readme_limits(files)
    found = readme_blocks(files)
    keys = {(name, heading) for name, heading, _block in found}
    for key in CASES:
        check(key in keys, "%s has its block under \"%s\"" % key)
    recipe = password_recipe(found)
    check(recipe is not None, "README.md's \"Try it\" starts with the password recipe")
    readmes = sorted({name for name, _heading, _block in found})
    print("READMEs with blocks: %s" % ", ".join(readmes))
    with tempfile.TemporaryDirectory(prefix="readme-blocks-") as folder:
        root = copy_checkout(files, folder)
        for name, heading, block in found:
            where = "%s \"%s\"" % (name, heading)
            if (name, heading) == OPENING:
                opening_lines(block)
                continue
            if (name, heading) == TRY_IT:
                print("--- %s: test_readme_try_it runs it" % where)
                continue
            if any(program_started(line) for line in block.splitlines()):
                print("--- %s (windowed)" % where)
                run_windowed(where, block, root)
                continue
            needs, must_show = CASES.get((name, heading), (nothing, nothing_more))
            missing = needs()
            if missing:
                print("skipped: %s: %s" % (where, missing))
                continue
            print("--- %s" % where)
            run_case(where, block, root, recipe, must_show)
            if RUN_FOLDER_EXPORT in block and recipe:
                print("--- %s (after the password recipe)" % where)
                run_case(where, block, root, recipe, must_show, after_password=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
