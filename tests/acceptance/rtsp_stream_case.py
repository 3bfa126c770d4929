"""Shared pieces of the RTSP stream tests: zantor-probe rtsp or rtsp-params
run in the background with its lines read as they come, Debian's GStreamer
RTSP server (gst_rtsp_server.py) as a peer, and the RTSP log."""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

from probe_case import PROBE, REG, ProbeCase

HERE = os.path.dirname(os.path.abspath(__file__))
DEBUG_KEY = r"HKLM\SOFTWARE\Quandrel\PLX\RTSPParameters\Debug"
MULTICAST_KEY = r"HKLM\SOFTWARE\Quandrel\PLX\RTSPParameters\Multicast"
# The GStreamer bindings belong to Debian's interpreter.
GST_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
PICTURES = {13, 14, 15, 40, 41, 51, 52}
CLOSING = "Connection will be closed. No more pictures were received by client. Reconnect will be initiated."


class Lines:
    """Lines of a process's output with the monotonic time each arrived."""

    def __init__(self, stream):
        self.items = []
        self.changed = threading.Condition()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in iter(stream.readline, ""):
            with self.changed:
                self.items.append((time.monotonic(), line.rstrip("\n")))
                self.changed.notify_all()
        with self.changed:
            self.items.append((time.monotonic(), None))
            self.changed.notify_all()

    def texts(self):
        with self.changed:
            return [text for _, text in self.items if text is not None]

    def wait_for(self, predicate, timeout=30, what="a line"):
        """The first (time, line) that satisfies predicate(line), waited for up to `timeout` s."""
        deadline = time.monotonic() + timeout
        with self.changed:
            seen = 0
            while True:
                for at, text in self.items[seen:]:
                    if text is None:
                        raise AssertionError("output ended before %s:\n%s" % (what, "\n".join(self.texts_locked())))
                    if predicate(text):
                        return at, text
                seen = len(self.items)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %s within %s s:\n%s" % (what, timeout, "\n".join(self.texts_locked())))
                self.changed.wait(left)

    def texts_locked(self):
        return [text for _, text in self.items if text is not None]


class Step:
    def __init__(self, at, line):
        fields = line.split("\t")
        self.at = at
        self.code = int(fields[1])
        self.text = fields[2]
        self.timestamp = int(fields[3])
        self.size = int(fields[4])
        self.ms = int(fields[5])
        # The framework thread that reported the step ("-" for another thread).
        self.thread = fields[6] if len(fields) > 6 else ""


class StreamRun:
    """A running zantor-probe rtsp / rtsp-params."""

    def __init__(self, case, args, prefix=()):
        self.case = case
        self.process = subprocess.Popen([*prefix, PROBE, *map(str, args)], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=case.env, text=True, encoding="latin-1")
        self.out = Lines(self.process.stdout)
        self.err = Lines(self.process.stderr)

    def steps(self):
        with self.out.changed:
            return [Step(at, text) for at, text in self.out.items if text and text.startswith("step\t")]

    def codes(self):
        return [step.code for step in self.steps()]

    def wait_step(self, predicate, timeout=30, what="a step"):
        at, line = self.out.wait_for(lambda text: text.startswith("step\t") and predicate(Step(0, text)),
                                     timeout, what)
        return Step(at, line)

    def wait_pictures(self, count, timeout=30):
        seen = []
        return self.wait_step(lambda step: step.code in PICTURES and (seen.append(1) or len(seen) >= count),
                              timeout, "%d pictures" % count)

    def finish(self, timeout=60):
        """Waits for the end; the values printed after "end"."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(30)
            raise AssertionError("probe did not end:\n" + "\n".join(self.out.texts()))
        self.out.thread.join(30)
        self.err.thread.join(30)
        self.process.stdout.close()
        self.process.stderr.close()
        self.case.assertEqual(self.process.returncode, 0, "\n".join(self.out.texts() + self.err.texts()))
        values = {}
        for line in self.out.texts():
            fields = line.split("\t")
            if fields[0] == "end":
                values["end"] = fields[1:]
            elif fields[0] != "step" and len(fields) == 2:
                values[fields[0]] = fields[1]
        return values

    def stop(self):
        """SIGTERM, then the end."""
        self.process.send_signal(signal.SIGTERM)
        return self.finish()


def camera_priority():
    """The test server stands in for a camera, whose encoder has a processor of
    its own: on a machine busy with other tests it keeps its pace (x265 would
    otherwise answer PLAY only after the client's ten seconds). Without the
    right to raise it, the priority stays."""
    try:
        os.nice(-10)
    except OSError:
        pass


class GstServer:
    """gst_rtsp_server.py with its request lines; `prefix` runs it through
    another program (a network namespace of its own)."""

    def __init__(self, *options, prefix=(), before_ready=None):
        self.process = subprocess.Popen([*prefix, GST_PYTHON, os.path.join(HERE, "gst_rtsp_server.py"),
                                         *map(str, options)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, preexec_fn=camera_priority)
        if before_ready:
            before_ready(self.process)
        self.lines = Lines(self.process.stdout)
        self.lines.wait_for(lambda text: text == "ready", 60, "the server's ready line")

    def requests(self):
        """(time, method, cseq) of each request line so far."""
        with self.lines.changed:
            items = list(self.lines.items)
        out = []
        for at, text in items:
            if text and text.startswith("request "):
                _, method, _, cseq = text.split(" ")
                out.append((at, method, cseq))
        return out

    def wait_request(self, method, count=1, timeout=30):
        seen = []
        return self.lines.wait_for(
            lambda text: text.startswith("request %s " % method) and (seen.append(1) or len(seen) >= count),
            timeout, "%d %s requests" % (count, method))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(30)
        self.lines.thread.join(30)
        self.process.stdout.close()
        self.process.stdin.close()


class StreamCase(ProbeCase):
    folder_prefix = "halcyra-rtsp-stream-"

    def setUp(self):
        super().setUp()
        self.logs = os.path.join(self.folder, "logs")
        self.out = os.path.join(self.folder, "out")
        os.mkdir(self.logs)
        os.mkdir(self.out)
        self.reg("set", DEBUG_KEY, "Log.EnableLog", "dword", 1)
        self.reg("set", DEBUG_KEY, "Log.PathToLog", "string", self.logs)

    def rtsp(self, url, *options, prefix=()):
        return StreamRun(self, ["rtsp", url, *options, self.out], prefix)

    def decoded_frames(self, name):
        """Decodes the output file `name` with Debian's ffmpeg, which must
        report nothing; the frames ffprobe counts in it."""
        video = os.path.join(self.out, name)
        check = subprocess.run([shutil.which("ffmpeg"), "-v", "error", "-i", video, "-f", "null", "-"],
                               capture_output=True, timeout=120)
        self.assertEqual(check.stdout + check.stderr, b"")
        count = subprocess.run([shutil.which("ffprobe"), "-v", "error", "-count_frames", "-select_streams", "v:0",
                                "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", video],
                               capture_output=True, text=True, timeout=120)
        return int(count.stdout.strip())

    def log_lines(self):
        """The lines of every RTSP log of the test, without their date texts."""
        lines = []
        for name in sorted(os.listdir(self.logs)):
            with open(os.path.join(self.logs, name), "rb") as f:
                for line in f.read().decode("latin-1").split("\r\n"):
                    if line:
                        lines.append(line.split(" ", 3)[3] if line.count(" ") >= 3 else line)
        return lines

    def reg_get(self, key, name):
        done = subprocess.run([REG, "get", key, name], capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.rstrip("\n")
