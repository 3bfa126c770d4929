"""RTSP tunnelled in HTTP and HTTPS through zantor-probe rtsp (transport 4
and 11), in this test's network namespace: Debian's GStreamer RTSP server
(gst_rtsp_server.py), which serves tunnels on its RTSP port, behind a relay
that keeps the heads of the GET and POST connections (a TLS relay from the
ssl module for HTTPS); scripted tunnel servers and Python's http.server for
the answers GStreamer does not give (rtsp_tunnel_peers.py)."""
import hashlib
import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from rtsp_stream_case import PICTURES, GstServer, StreamCase  # noqa: E402
from rtsp_tunnel_peers import (TUNNELLED, RefusingServer, Relay, TunnelCamera, header_value,  # noqa: E402
                               rtsp_answer, self_signed_context)

FFMPEG = shutil.which("ffmpeg")
FFPROBE = shutil.which("ffprobe")
IN_NETNS = os.environ.get("HALCYRA_IN_NETNS") == "1"
COOKIE = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
NOT_FOUND_LINE = "ConnectionIssue at RTSP/HTTP. GET-Channel was rejected with 404."
UNAUTHORIZED_LINE = "ConnectionIssue at RTSP/HTTP. GET-Channel could not been authorized via HTTP."
FAILED_LINE = "ConnectionIssue at RTSP/HTTP. GET-Channel could not be established"
DESCRIPTION = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Scripted\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
               "a=rtpmap:96 H264/90000\r\na=control:trackID=1\r\n")
REALM = "tunnel camera"
NONCE = "4e6f6e6365"


class TunnelCase(StreamCase):
    def assert_one_cookie(self, heads, path):
        """One GET and one POST of `path`, bound by one session cookie of the GUID form."""
        self.assertEqual([head.split("\r\n")[0] for head in heads],
                         ["GET %s HTTP/1.1" % path, "POST %s HTTP/1.1" % path])
        get, post = heads
        cookies = {header_value(get, "x-sessioncookie"), header_value(post, "x-sessioncookie")}
        self.assertEqual(len(cookies), 1, heads)
        self.assertRegex(cookies.pop(), COOKIE)
        self.assertEqual(header_value(get, "Accept"), TUNNELLED)
        self.assertEqual(header_value(post, "Content-Type"), TUNNELLED)

    def wait_log_line(self, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while wanted not in self.log_lines():
            if time.monotonic() > deadline:
                raise AssertionError("no log line %r:\n%s" % (wanted, "\n".join(self.log_lines())))
            time.sleep(0.05)

    def assert_decodes(self, frames):
        self.assertEqual(self.decoded_frames("video.h264"), frames)


@unittest.skipUnless(FFMPEG and FFPROBE, "Debian's ffmpeg is not installed")
class GStreamerTunnel(TunnelCase):
    def test_fifty_pictures_over_http_from_the_get_channels_thread(self):
        server = GstServer("--port", 8654, "--fps", 25)
        self.addCleanup(server.close)
        relay = Relay(8654, 8554)
        self.addCleanup(relay.close)
        url = "http://127.0.0.1:8554/test"
        run = self.rtsp(url, "--transport", 4, "--no-audio", "--frames", 50, "--tunnel-stop-pause", 5000)
        values = run.finish()
        self.assertEqual(values["end"][:2], ["frames", "pictures 50"])
        codes = run.codes()
        self.assertEqual(codes[:5], [4, 6, 25, 8, 10], codes)
        pictures = [code for code in codes[5:] if code != 19]
        self.assertEqual(pictures[0], 13, codes)
        self.assertTrue(set(pictures[:50]) <= {13, 14}, codes)
        # The stop went out with the next chunk (whose pictures still come); the GET channel's
        # end after it is no connection issue.
        self.assertIn(34, codes)
        self.assertTrue(set(codes[codes.index(34) + 1:]) <= PICTURES | {19}, codes)
        self.assertNotIn(3, codes)
        self.assertEqual({step.thread for step in run.steps()}, {"overHTTPGet" + url})
        self.assert_decodes(50)
        self.assert_one_cookie(relay.heads.wait(lambda heads: len(heads) >= 2), "/test")
        server.wait_request("TEARDOWN")
        self.assertEqual([(method, cseq) for _, method, cseq in server.requests()],
                         [("OPTIONS", "1"), ("DESCRIBE", "2"), ("SETUP", "3"), ("PLAY", "4"), ("TEARDOWN", "5")])
        self.assertEqual(len(relay.heads.snapshot()), 2)
        lines = self.log_lines()
        self.assertIn("A RTSP/HTTP Tunneled UnicastStream will be received", lines)
        self.assertIn("No reconnect at POST exhaustion!", lines)

    def test_https_through_the_tls_relay_with_the_port_of_the_url_or_443(self):
        server = GstServer("--port", 8655, "--fps", 25)
        self.addCleanup(server.close)
        context = self_signed_context(self.folder)
        cases = [("https://127.0.0.1:8443/test", 8443)]
        if IN_NETNS:
            cases.append(("https://127.0.0.1/test", 443))
        for url, port in cases:
            with self.subTest(url=url):
                relay = Relay(8655, port, context)
                self.addCleanup(relay.close)
                run = self.rtsp(url, "--transport", 11, "--no-audio", "--frames", 10)
                values = run.finish()
                self.assertEqual(values["end"][:2], ["frames", "pictures 10"])
                self.assertEqual(values["hostAddress"], "127.0.0.1:%d" % port)
                self.assertEqual(run.codes()[:5], [4, 6, 25, 8, 10])
                self.assert_one_cookie(relay.heads.wait(lambda heads: len(heads) >= 2), "/test")
                self.assert_decodes(10)
                self.assertIn("A RTSP/HTTPS Tunneled UnicastStream will be received", self.log_lines())

    @unittest.skipUnless(IN_NETNS, "needs port 80 in a network namespace of its own")
    def test_a_short_host_name_keeps_the_whole_path(self):
        # "0" names this host: the path begins right after the authority.
        server = GstServer("--port", 8659, "--fps", 25, "--path", "/live/ch1")
        self.addCleanup(server.close)
        relay = Relay(8659, 80)
        self.addCleanup(relay.close)
        run = self.rtsp("http://0/live/ch1", "--transport", 4, "--no-audio", "--frames", 10)
        values = run.finish()
        self.assertEqual(values["end"][:2], ["frames", "pictures 10"])
        self.assertEqual(run.codes()[:5], [4, 6, 25, 8, 10])
        self.assert_one_cookie(relay.heads.wait(lambda heads: len(heads) >= 2), "/live/ch1")
        self.assert_decodes(10)

    def test_audio_is_set_up_before_play(self):
        server = GstServer("--port", 8656, "--audio")
        self.addCleanup(server.close)
        run = self.rtsp("http://127.0.0.1:8656/test", "--transport", 4)
        run.wait_step(lambda step: step.code == 17, 20, "audio")
        run.wait_pictures(2)
        run.stop()
        self.assertEqual(run.codes()[:6], [4, 6, 25, 8, 22, 10])
        self.assertEqual([method for _, method, _ in server.requests()][:5],
                         ["OPTIONS", "DESCRIBE", "SETUP", "SETUP", "PLAY"])

    def test_digest_describe_is_posted_again_and_a_wrong_password_ends_the_tunnel(self):
        server = GstServer("--port", 8757, "--auth", "digest", "--user", "user", "--password", "secret")
        self.addCleanup(server.close)
        url = "http://127.0.0.1:8657/test"
        for password, codes, posted in (("secret", [4, 6, 25, 8, 10], ["OPTIONS", "DESCRIBE", "DESCRIBE", "SETUP", "PLAY"]),
                                        ("wrong", [4, 20], ["OPTIONS", "DESCRIBE", "DESCRIBE"])):
            with self.subTest(password=password):
                relay = Relay(8757, 8657)
                self.addCleanup(relay.close)
                run = self.rtsp(url, "--transport", 4, "--no-audio", "--user", "user", "--password", password,
                                "--reconnect-delay", 60000)
                if password == "secret":
                    run.wait_pictures(2)
                else:
                    run.wait_step(lambda step: step.code == 20, 20, "step 20")
                    self.wait_log_line("Communication stopped")
                run.stop()
                # GStreamer asks only DESCRIBE for credentials: the repetition is not reported.
                self.assertEqual(run.codes()[:len(codes)], codes)
                if password == "wrong":
                    self.assertEqual(run.codes(), codes)
                    self.assertEqual(relay.posted_methods(), posted)
                self.assertEqual(relay.posted_methods()[:len(posted)], posted)
                relay.close()
                for name in os.listdir(self.logs):
                    os.remove(os.path.join(self.logs, name))

    def test_skipped_options_post_describe_first(self):
        server = GstServer("--port", 8658)
        self.addCleanup(server.close)
        run = self.rtsp("http://127.0.0.1:8658/test", "--transport", 4, "--no-audio", "--skip-options")
        run.wait_pictures(2)
        run.stop()
        self.assertEqual(run.codes()[:4], [6, 25, 8, 10])
        self.assertEqual(server.requests()[0][1:], ("DESCRIBE", "1"))


class Refusals(TunnelCase):
    def test_get_answered_404_or_401_or_refused(self):
        not_found = RefusingServer(404)
        self.addCleanup(not_found.close)
        unauthorized = RefusingServer(401, [("WWW-Authenticate", 'Basic realm="tunnel"')])
        self.addCleanup(unauthorized.close)
        closed = RefusingServer(200)
        refused_port = closed.port
        closed.close()
        for port, code, line in ((not_found.port, 21, NOT_FOUND_LINE), (unauthorized.port, 20, UNAUTHORIZED_LINE),
                                 (refused_port, 3, FAILED_LINE)):
            with self.subTest(code=code):
                for name in os.listdir(self.logs):
                    os.remove(os.path.join(self.logs, name))
                run = self.rtsp("http://127.0.0.1:%d/cam" % port, "--transport", 4, "--user", "user", "--password",
                                "secret", "--reconnect-delay", 60000)
                first = run.wait_step(lambda step: True, 20, "a step")
                self.wait_log_line("Communication stopped")
                run.stop()
                self.assertEqual(first.code, code)
                self.assertEqual(self.log_lines().count(line), 1)
                if code == 21:
                    self.assertEqual(run.codes(), [21])
                    self.assertEqual(first.size, 42)
                if code == 3:
                    # The stream thread reports the failed session once more before its long pause.
                    self.assertEqual(run.codes(), [3, 3])


def digest_response(method, uri, password):
    first = hashlib.md5(("user:%s:%s" % (REALM, password)).encode()).hexdigest()
    second = hashlib.md5(("%s:%s" % (method, uri)).encode()).hexdigest()
    return hashlib.md5(("%s:%s:%s" % (first, NONCE, second)).encode()).hexdigest()


class Script:
    """The answers of a scripted tunnel camera: OPTIONS with Digest when
    `challenge` is set, a session that times out after `timeout` s, and
    sender reports on the GET after PLAY."""

    def __init__(self, challenge=False, timeout=60, after_play=None, double_first_answer=False):
        self.challenge = challenge
        self.timeout = timeout
        self.after_play = after_play
        self.double_first_answer = double_first_answer
        self.nudged_at = None

    def authorized(self, request):
        value = header_value(request.text, "Authorization") or ""
        fields = dict(re.findall(r'(\w+)="([^"]*)"', value))
        if not value.startswith("Digest ") or "uri" not in fields:
            return False
        return fields.get("response") == digest_response(request.method, fields["uri"], "secret")

    def __call__(self, camera, request):
        cseq = request.cseq
        if request.method == "OPTIONS":
            if self.challenge and not self.authorized(request):
                camera.send(rtsp_answer(cseq, "401 Unauthorized", 'WWW-Authenticate: Digest realm="%s", nonce="%s"\r\n'
                                        % (REALM, NONCE)))
                return
            text = rtsp_answer(cseq, headers="Public: OPTIONS, DESCRIBE, SETUP, PLAY, SET_PARAMETER, TEARDOWN\r\n")
            if self.double_first_answer:
                # The DESCRIBE answer comes in the same chunk, before its request.
                text += rtsp_answer(int(cseq) + 1, headers="Content-Type: application/sdp\r\n", body=DESCRIPTION)
            camera.send(text)
        elif request.method == "DESCRIBE":
            if self.double_first_answer:
                time.sleep(0.3)
                self.nudged_at = time.monotonic()
                camera.send(b"\r\n")
                return
            camera.send(rtsp_answer(cseq, headers="Content-Type: application/sdp\r\n", body=DESCRIPTION))
        elif request.method == "SETUP":
            camera.send(rtsp_answer(cseq, headers="Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"
                                    "Session: 4711;timeout=%d\r\n" % self.timeout))
        elif request.method == "PLAY":
            camera.send(rtsp_answer(cseq, headers="Session: 4711\r\n"))
            if self.after_play:
                self.after_play(camera)
        else:
            camera.send(rtsp_answer(cseq))


class ScriptedTunnel(TunnelCase):
    def camera(self, script):
        camera = TunnelCamera(script)
        self.addCleanup(camera.close)
        return camera

    def test_options_challenge_is_answered_once_and_a_second_refusal_ends_the_tunnel(self):
        camera = self.camera(Script(challenge=True, after_play=lambda camera: camera.stream()))
        run = self.rtsp(camera.url(), "--transport", 4, "--no-audio", "--user", "user", "--password", "secret")
        run.wait_step(lambda step: step.code == 10, 20, "step 10")
        run.stop()
        self.assertEqual(run.codes()[:5], [4, 6, 25, 8, 10])
        self.assertEqual(camera.methods()[:3], ["OPTIONS", "OPTIONS", "DESCRIBE"])

        camera = self.camera(Script(challenge=True))
        run = self.rtsp(camera.url(), "--transport", 4, "--no-audio", "--user", "user", "--password", "wrong",
                        "--reconnect-delay", 60000)
        step = run.wait_step(lambda step: step.code == 20, 20, "step 20")
        self.wait_log_line("Communication stopped")
        run.stop()
        self.assertEqual(run.codes(), [20])
        self.assertGreater(step.size, 0)
        self.assertEqual(camera.methods(), ["OPTIONS", "OPTIONS"])

    def test_two_answers_in_one_chunk_are_taken_one_per_chunk(self):
        script = Script(double_first_answer=True)
        camera = self.camera(script)
        run = self.rtsp(camera.url(), "--transport", 4, "--no-audio", "--reconnect-delay", 60000)
        run.wait_step(lambda step: step.code == 10, 20, "step 10")
        run.stop()
        self.assertEqual(run.codes()[:5], [4, 6, 25, 8, 10])
        requests = camera.requests.snapshot()
        self.assertEqual([request.method for request in requests][:3], ["OPTIONS", "DESCRIBE", "SETUP"])
        # The waiting DESCRIBE answer was handled only when the next chunk came.
        self.assertGreater(requests[2].at, script.nudged_at)

    def test_keep_alive_on_a_closed_post_channel(self):
        for restart in (True, False):
            with self.subTest(restart=restart):
                def after_play(camera):
                    camera.close_post(1)
                    camera.stream()
                camera = self.camera(Script(timeout=2, after_play=after_play))
                options = ["--reconnect-at-post-exhaustion"] if restart else []
                run = self.rtsp(camera.url(), "--transport", 4, "--no-audio", *options)
                if restart:
                    moved = camera.requests.wait(lambda requests: any(r.post == 2 for r in requests), 20,
                                                 "a request on a second POST connection")
                    run.stop()
                    self.assertEqual(next(r for r in moved if r.post == 2).method, "SET_PARAMETER")
                    lines = self.log_lines()
                    at = lines.index("Restart POST-Channel.")
                    self.assertEqual(lines[at + 1], "Send SET_PARAMETER. Next in 800 milliseconds")
                    self.assertIn("Reconnect at POST exhaustion!", lines)
                else:
                    deadline = time.monotonic() + 20
                    while not [line for line in self.log_lines() if line.startswith("Send SET_PARAMETER. Return: ")]:
                        self.assertLess(time.monotonic(), deadline, "\n".join(self.log_lines()))
                        time.sleep(0.05)
                    run.stop()
                    self.assertNotIn("Restart POST-Channel.", self.log_lines())
                    self.assertEqual({r.post for r in camera.requests.snapshot()}, {1})
                    failed = [line for line in self.log_lines() if line.startswith("Send SET_PARAMETER. Return: ")]
                    self.assertRegex(failed[0], r"^Send SET_PARAMETER\. Return: [1-9][0-9]*\. Next in 800 milliseconds$")
                self.assertEqual([head.split(" ")[0] for head in camera.heads.snapshot()].count("POST"),
                                 2 if restart else 1)
                for name in os.listdir(self.logs):
                    os.remove(os.path.join(self.logs, name))

    def test_stop_without_a_chunk_is_no_connection_issue(self):
        camera = self.camera(Script())
        run = self.rtsp(camera.url(), "--transport", 4, "--no-audio")
        run.wait_step(lambda step: step.code == 10, 20, "step 10")
        values = run.stop()
        self.assertIn("thread ended", values["end"])
        # No chunk came within the pause: no TEARDOWN, and the cut read is no connection issue.
        self.assertEqual(run.codes(), [4, 6, 25, 8, 10])
        self.assertNotIn("TEARDOWN", camera.methods())
        self.assertEqual(self.log_lines()[-3:], ["ThreadshouldStop.Signaled", "Communication stopped",
                                                 "Stream request ended."])


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
