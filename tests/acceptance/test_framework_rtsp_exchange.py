"""The RTSP client's command exchanges through zantor-probe rtsp-exchange:
OPTIONS, DESCRIBE and SETUP on one connection.

Two peers: a scripted responder written here from RFC 2326 (one connection,
each request answered by the next item of its script), and Debian's GStreamer
RTSP server (gst_rtsp_server.py) on 127.0.0.1:8554 in this test's network
namespace."""
import hashlib
import os
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from probe_case import ProbeCase  # noqa: E402

DEBUG_KEY = r"HKLM\SOFTWARE\Quandrel\PLX\RTSPParameters\Debug"
HERE = os.path.dirname(os.path.abspath(__file__))
# The GStreamer bindings belong to Debian's interpreter.
GST_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

REFUSAL_401 = ("Authorization failed!\n\rCheck username and password for this IP-Camera.\n\r\n\r\n\r"
               "Der Zugriff wurde verweigert.\n\rBitte \u00fcberpr\u00fcfen Sie Benuztername und Passwort f\u00fcr "
               "diese IP-Camera.").encode("cp1252")
REFUSAL_MEDIUM = ("Unsupported video format.\n\rPlease change settings within camera to H.264 or MJPEG.\n\r\n\r\n\r"
                  "Dieses Videoformat wird nicht unterst\u00fctzt.\n\rBitte \u00e4ndern Sie die Einstellung der "
                  "Kamera in H.264 oder MJPEG.").encode("cp1252")


def ok(headers="", body=""):
    """A 200 answer; "{cseq}" is the request's CSeq."""
    length = "Content-Length: %d\r\n" % len(body) if body else ""
    return "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n" + headers + length + "\r\n" + body


def description(media, base_header="Content-Base: rtsp://127.0.0.1/cam/\r\n", session=""):
    sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Test\r\nt=0 0\r\n" + session + media
    return ok("Content-Type: application/sdp\r\n" + base_header, sdp)


H264_MEDIA = "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=1\r\n"
SETUP_TCP = ok("Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: ABCD\r\n")
STATUS_461 = "RTSP/1.0 461 Unsupported Transport\r\nCSeq: {cseq}\r\n\r\n"


class Responder:
    """Accepts one connection on 127.0.0.1 and answers each request with the
    next item of the script: a text (with "{cseq}"), or a function called with
    the connection and the request. Later requests go unanswered."""

    def __init__(self, script):
        self.script = list(script)
        self.requests = []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.url = "rtsp://127.0.0.1:%d/cam" % self.port
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        self.listener.settimeout(60)
        conn, _ = self.listener.accept()
        conn.settimeout(60)
        with conn:
            data = b""
            while True:
                while b"\r\n\r\n" not in data:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    data += chunk
                head, data = data.split(b"\r\n\r\n", 1)
                request = head.decode("latin-1") + "\r\n\r\n"
                self.requests.append(request)
                if not self.script:
                    continue
                item = self.script.pop(0)
                if callable(item):
                    item(conn, request)
                else:
                    conn.sendall(item.replace("{cseq}", cseq_of(request)).encode("latin-1"))

    def close(self):
        self.thread.join(30)
        self.listener.close()

    def methods(self):
        return [request.split(" ", 1)[0] for request in self.requests]


def cseq_of(request):
    for line in request.split("\r\n"):
        if line.startswith("CSeq: "):
            return line[6:]
    return ""


def header_of(request, name):
    for line in request.split("\r\n"):
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    return None


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Exchange:
    """What rtsp-exchange printed: steps (command -> (step, length)), answers, state values."""

    def __init__(self, out):
        self.steps, self.answers, self.state, self.pps = {}, {}, {}, {}
        self.order = []
        for line in out.splitlines():
            fields = line.split("\t")
            if fields[0] == "step":
                self.steps[fields[1]] = (int(fields[2]), int(fields[3]))
                self.order.append(int(fields[2]))
            elif fields[0] == "answer":
                self.answers[fields[1]] = unescape(fields[2])
            elif fields[0] == "pps":
                self.pps[int(fields[1])] = fields[2]
            else:
                self.state[fields[0]] = fields[1] if len(fields) > 1 else ""

    def step(self, command):
        return self.steps[command][0]


def free_udp_pair():
    """An even port whose successor is free too (both closed again)."""
    for _ in range(50):
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.bind(("0.0.0.0", 0))
        port = probe.getsockname()[1] & ~1
        probe.close()
        pair = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
        try:
            pair[0].bind(("0.0.0.0", port))
            pair[1].bind(("0.0.0.0", port + 1))
            return port
        except OSError:
            continue
        finally:
            for s in pair:
                s.close()
    raise AssertionError("no free UDP port pair")


class ExchangeCase(ProbeCase):
    folder_prefix = "halcyra-rtsp-exchange-"

    def exchange(self, script, *options):
        responder = Responder(script)
        try:
            out, _ = self.run_probe("rtsp-exchange", responder.url, "--answers", *options)
        finally:
            responder.close()
        return Exchange(out), responder

    def enable_log(self):
        self.logs = os.path.join(self.folder, "logs")
        os.mkdir(self.logs)
        self.reg("set", DEBUG_KEY, "Log.EnableLog", "dword", 1)
        self.reg("set", DEBUG_KEY, "Log.PathToLog", "string", self.logs)

    def log_text(self):
        text = ""
        for name in os.listdir(self.logs):
            with open(os.path.join(self.logs, name), "rb") as f:
                text += f.read().decode("latin-1")
        return text


class Receiving(ExchangeCase):
    def test_announced_body_that_does_not_come_is_evaluated_after_the_receive_timeout(self):
        self.enable_log()
        short = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: DESCRIBE\r\nContent-Length: 10\r\n\r\nabcd"
        start = time.monotonic()
        result, _ = self.exchange([short, "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"], "--receive-timeout",
                                  "1500")
        self.assertGreaterEqual(time.monotonic() - start, 1.5)
        self.assertEqual(result.steps["OPTIONS"], (4, len(short) - len("{cseq}") + 1))
        self.assertEqual(result.step("DESCRIBE"), 21)
        self.assertEqual(self.log_text().count("Timeout/Extern at ReceiveRTSPCommandAnswer"), 1)

        # The whole body completes the answer at once.
        full = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: DESCRIBE\r\nContent-Length: 10\r\n\r\nabcdefghij"
        start = time.monotonic()
        result, _ = self.exchange([full, "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"], "--receive-timeout",
                                  "20000")
        self.assertLess(time.monotonic() - start, 15)
        self.assertEqual(result.steps["OPTIONS"], (4, len(full) - len("{cseq}") + 1))

    def test_answer_trickling_in_for_six_seconds_is_cut_to_length_zero(self):
        answer = b"RTSP/1.0 200 OK\r\nCSeq: 1\r\nServer: slow\r\nPublic: DESCRIBE\r\n\r\n"
        self.assertEqual(len(answer), 60)

        def trickle(conn, _request):
            for i in range(len(answer)):
                conn.sendall(answer[i:i + 1])
                time.sleep(0.1)

        start = time.monotonic()
        result, responder = self.exchange([trickle], "--no-audio")
        self.assertEqual(result.steps["OPTIONS"][1], 0)
        self.assertLess(len(result.answers["OPTIONS"]), 60)
        self.assertLess(time.monotonic() - start, 30)


    def test_answer_beyond_one_mebibyte_ends_as_an_empty_answer(self):
        huge = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: DESCRIBE\r\nX-Fill: " + "a" * (1 << 20) + "\r\n\r\n"
        result, _ = self.exchange([huge], "--receive-timeout", "1000")
        self.assertEqual(result.steps["OPTIONS"], (5, 0))
        self.assertEqual(result.answers["OPTIONS"], b"")

    def test_content_length_that_is_no_number_counts_as_zero(self):
        for value in ("abc", "-5"):
            answer = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: DESCRIBE\r\nContent-Length: %s\r\n\r\n" % value
            start = time.monotonic()
            result, _ = self.exchange([answer, "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"],
                                      "--receive-timeout", "20000")
            self.assertLess(time.monotonic() - start, 15, value)
            self.assertEqual(result.steps["OPTIONS"], (4, len(answer) - len("{cseq}") + 1), value)


class Authentication(ExchangeCase):
    CHALLENGE = ("RTSP/1.0 401 Unauthorized\r\nCSeq: {cseq}\r\n"
                 "WWW-Authenticate: Digest realm=\"cams\", nonce=\"4e6f6e6365\"\r\n\r\n")

    def test_digest_challenge_brings_exactly_one_repeated_request(self):
        result, responder = self.exchange(
            [self.CHALLENGE, ok("Public: OPTIONS, DESCRIBE\r\n"), "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"],
            "--user", "admin", "--password", "pa55")
        self.assertEqual(result.step("OPTIONS"), 4)
        self.assertEqual(responder.methods(), ["OPTIONS", "OPTIONS", "DESCRIBE"])
        self.assertIsNone(header_of(responder.requests[0], "Authorization"))
        self.assertEqual([cseq_of(r) for r in responder.requests], ["1", "2", "3"])
        url = "rtsp://127.0.0.1:%d/cam" % responder.port

        def md5(text):
            return hashlib.md5(text.encode()).hexdigest()

        response = md5(md5("admin:cams:pa55") + ":4e6f6e6365:" + md5("OPTIONS:" + url))
        self.assertEqual(header_of(responder.requests[1], "Authorization"),
                         'Digest username="admin", realm="cams", nonce="4e6f6e6365", uri="%s", response="%s"'
                         % (url, response))
        # DESCRIBE carries the Digest line too, with its own method.
        self.assertIn('response="%s"' % md5(md5("admin:cams:pa55") + ":4e6f6e6365:" + md5("DESCRIBE:" + url)),
                      header_of(responder.requests[2], "Authorization"))

    def test_second_401_gives_unauthorized_and_the_refusal_text(self):
        result, responder = self.exchange([self.CHALLENGE, self.CHALLENGE], "--user", "admin", "--password", "x",
                                          "--receive-timeout", "1000")
        self.assertEqual(result.step("OPTIONS"), 20)
        self.assertEqual(result.answers["OPTIONS"], REFUSAL_401)
        self.assertEqual(len(REFUSAL_401), 174)
        self.assertEqual(responder.methods()[:2], ["OPTIONS", "OPTIONS"])

    def test_401_without_realm_is_not_repeated(self):
        result, responder = self.exchange(
            ["RTSP/1.0 401 Unauthorized\r\nCSeq: {cseq}\r\n\r\n", "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"],
            "--user", "admin", "--password", "x")
        self.assertEqual(result.step("OPTIONS"), 20)
        self.assertEqual(responder.methods(), ["OPTIONS", "DESCRIBE"])

    def test_options_without_describe_gives_5_and_describe_follows(self):
        result, responder = self.exchange([ok("Public: OPTIONS, SETUP, PLAY\r\n"), description(H264_MEDIA), SETUP_TCP])
        self.assertEqual(result.order, [5, 6, 8])
        self.assertEqual(responder.methods(), ["OPTIONS", "DESCRIBE", "SETUP"])


class Setup(ExchangeCase):
    def test_refused_transports_fall_back_from_udp_to_tcp_to_multicast(self):
        result, responder = self.exchange([description(H264_MEDIA), STATUS_461, STATUS_461, STATUS_461],
                                          "--skip-options", "--transport", "2")
        self.assertEqual(result.step("SETUP"), 46)
        transports = [header_of(r, "Transport") for r in responder.requests[1:]]
        self.assertEqual(len(transports), 3)
        self.assertTrue(transports[0].startswith("RTP/AVP/UDP;unicast;client_port="), transports[0])
        self.assertEqual(transports[1], "RTP/AVP/TCP;unicast;interleaved=0-1")
        self.assertEqual(transports[2], "RTP/AVP/UDP;multicast")
        self.assertEqual(result.state["transport"], "5")

        # TCP refused once: UDP is taken and kept.
        pair = free_udp_pair()
        udp_answer = ok("Transport: RTP/AVP;unicast;client_port=%d-%d\r\nSession: U1\r\n" % (pair, pair + 1))
        result, responder = self.exchange([description(H264_MEDIA), STATUS_461, udp_answer], "--skip-options",
                                          "--transport", "3")
        self.assertEqual(result.step("SETUP"), 8)
        self.assertEqual(result.state["transport"], "2")
        self.assertEqual(result.state["streamType"], "2")

    def test_session_value_and_keep_alive_interval(self):
        for session, timeout, interval in [("ABCD;timeout=30", "30", "12000"), ("ABCD", "0", "24000")]:
            setup = ok("Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: %s\r\n" % session)
            result, _ = self.exchange([description(H264_MEDIA), setup], "--skip-options")
            self.assertEqual(result.step("SETUP"), 8)
            self.assertEqual(result.state["sessionId"], "ABCD")
            self.assertEqual(result.state["sessionTimeout"], timeout)
            self.assertEqual(result.state["keepAliveIntervalMs"], interval)
            self.assertEqual(result.state["streamType"], "3")

    def test_other_client_port_pair_rebinds_and_a_used_port_loses_the_session(self):
        pair = free_udp_pair()
        answer = ok("Transport: RTP/AVP;unicast;client_port=%d-%d;server_port=6970-6971\r\nSession: S\r\n"
                    % (pair, pair + 1))
        result, responder = self.exchange([description(H264_MEDIA), answer], "--skip-options", "--transport", "2")
        offered = header_of(responder.requests[1], "Transport").split("client_port=")[1]
        self.assertNotEqual(offered, "%d-%d" % (pair, pair + 1))
        self.assertEqual(result.step("SETUP"), 8)
        self.assertEqual(result.state["videoPorts"], "%d %d" % (pair, pair + 1))

        pair = free_udp_pair()
        taken = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        taken.bind(("0.0.0.0", pair))
        self.addCleanup(taken.close)
        answer = ok("Transport: RTP/AVP;unicast;client_port=%d-%d\r\nSession: S\r\n" % (pair, pair + 1))
        result, _ = self.exchange([description(H264_MEDIA), answer], "--skip-options", "--transport", "2")
        self.assertEqual(result.step("SETUP"), 9)
        self.assertEqual(result.state["sessionId"], "")

    def test_audio_is_set_up_after_video_with_the_bit_order_marker(self):
        media = H264_MEDIA + "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=2\r\n"
        audio = ok("Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\nSession: ABCD\r\n")
        result, responder = self.exchange([description(media), SETUP_TCP, audio], "--skip-options")
        self.assertEqual(result.steps["SETUP-AUDIO"][0], 22)
        self.assertTrue(result.answers["SETUP-AUDIO"].endswith(b"\r\n\r\n<QR-RTSP-Info>Audio-lsb=0"))
        self.assertEqual(header_of(responder.requests[2], "Session"), "ABCD")
        self.assertEqual(responder.requests[2].split(" ")[1], "rtsp://127.0.0.1/cam/trackID=2")
        result, responder = self.exchange([description(media), SETUP_TCP], "--skip-options", "--no-audio")
        self.assertNotIn("SETUP-AUDIO", result.steps)
        self.assertEqual(responder.methods(), ["DESCRIBE", "SETUP"])


def hevc_pps_with_tiles(columns, rows):
    """An H.265 PPS (NAL type 34, id 0) with uniform tiles."""
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count - 1, -1, -1))

    def ue(value):
        coded = value + 1
        length = coded.bit_length() - 1
        put(0, length)
        put(coded, length + 1)

    put(34 << 1, 8)
    put(1, 8)
    ue(0), ue(0), put(0, 7), ue(0), ue(0), ue(0), put(0, 3), ue(0), ue(0), put(0, 4)
    put(1, 1), put(0, 1), ue(columns - 1), ue(rows - 1), put(1, 1), put(1, 1)
    put(0, 4), ue(0), put(0, 2), put(1, 1)
    bits.extend([0] * (-len(bits) % 8))
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


class Description(ExchangeCase):
    def test_unsupported_encoding_gives_21_and_the_refusal_text(self):
        media = "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\na=control:trackID=1\r\n"
        result, _ = self.exchange([description(media)], "--skip-options")
        self.assertEqual(result.step("DESCRIBE"), 21)
        text = result.answers["DESCRIBE"]
        self.assertEqual(len(text), 223)
        self.assertEqual(text, REFUSAL_MEDIUM + b"\n\r\n\rVideoFormat: MP4V-ES 96")

    def test_payload_type_32_only_from_the_platform_streamer(self):
        media = "m=video 0 RTP/AVP 32\r\na=control:trackID=1\r\n"
        result, _ = self.exchange([description(media)], "--skip-options")
        self.assertEqual(result.step("DESCRIBE"), 21)
        result, _ = self.exchange(
            [description(media, session="a=tool:Quandrel GmbH RTSP-Streamer\r\n"), SETUP_TCP], "--skip-options")
        self.assertEqual(result.step("DESCRIBE"), 6)
        self.assertEqual(result.state["videoPayloadType"], "32")

    def test_lower_case_content_base_and_two_pps_ids(self):
        sps, pps0, pps1 = "Z0IAHpWoKA9k", "aM48gA==", "aFyA"
        media = ("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                 "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=%s,%s,%s;profile-level-id=42001e\r\n"
                 "a=control:trackID=1\r\n" % (sps, pps1, pps0))
        result, responder = self.exchange(
            [description(media, base_header="Content-base: rtsp://127.0.0.1/lower/\r\n"), SETUP_TCP],
            "--skip-options")
        self.assertEqual(result.step("DESCRIBE"), 6)
        self.assertEqual(result.state["contentBase"], "rtsp://127.0.0.1/lower/")
        self.assertEqual(responder.requests[1].split(" ")[1], "rtsp://127.0.0.1/lower/trackID=1")
        self.assertEqual(result.state["sps"], "6742001e95a8280f64")
        self.assertEqual(result.pps, {0: "68ce3c80", 1: "685c80"})
        self.assertTrue(result.answers["DESCRIBE"].endswith(
            b"<QR-RTSP-Info>IpOnlyStart=127.0.0.1<QR-RTSP-Info>IpOnlyEnd"))

    def test_hevc_tiles(self):
        import base64
        pps = hevc_pps_with_tiles(2, 3)
        media = ("m=video 0 RTP/AVP 98\r\na=rtpmap:98 H265/90000\r\n"
                 "a=fmtp:98 sprop-vps=QAEMAf//; sprop-sps=QgEBAWA=; sprop-pps=%s\r\na=control:trackID=1\r\n"
                 % base64.b64encode(pps).decode())
        result, _ = self.exchange([description(media), SETUP_TCP], "--skip-options")
        self.assertEqual(result.step("DESCRIBE"), 6)
        self.assertEqual(result.state["videoCodec"], "H265")
        self.assertEqual(result.state["tileCount"], "6")
        self.assertEqual(result.state["vps"], "40010c01ffff")
        self.assertEqual(result.pps, {0: pps.hex()})


class GStreamerServer(ExchangeCase):
    """Debian's GStreamer RTSP server on 127.0.0.1."""

    @classmethod
    def start_server(cls, port, *options):
        process = subprocess.Popen([GST_PYTHON, os.path.join(HERE, "gst_rtsp_server.py"), "--port", str(port),
                                    *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        first = process.stdout.readline()
        if first.strip() != "ready":
            process.kill()
            raise AssertionError("GStreamer RTSP server did not start: " + first + process.stdout.read())
        lines = []
        threading.Thread(target=lambda: lines.extend(iter(process.stdout.readline, "")), daemon=True).start()
        return process, lines

    @classmethod
    def setUpClass(cls):
        cls.servers = []
        for port, options in ((8554, ()), (8555, ("--auth", "basic")), (8556, ("--auth", "digest"))):
            cls.servers.append(cls.start_server(port, *options, "--user", "user", "--password", "secret"))

    @classmethod
    def tearDownClass(cls):
        for process, _ in cls.servers:
            process.kill()
            process.wait(30)
            process.stdout.close()

    def server_log(self, index, start, count):
        """`count` request lines of server `index` from line `start` on, waited for."""
        lines = self.servers[index][1]
        deadline = time.monotonic() + 20
        while len(lines) < start + count and time.monotonic() < deadline:
            time.sleep(0.05)
        return [line.strip() for line in lines[start:start + count]]

    def probe(self, port, *options):
        out, _ = self.run_probe("rtsp-exchange", "rtsp://127.0.0.1:%d/test" % port, "--answers", "--receive-timeout",
                                "30000", *options)
        return Exchange(out)

    def test_interleaved_session_with_h264(self):
        start = len(self.servers[0][1])
        result = self.probe(8554)
        self.assertEqual(result.order, [4, 6, 8])
        self.assertEqual(self.server_log(0, start, 3),
                         ["request OPTIONS CSeq 1", "request DESCRIBE CSeq 2", "request SETUP CSeq 3"])
        state = result.state
        self.assertEqual(state["keepAliveMethod"], "SET_PARAMETER")
        self.assertEqual(state["videoCodec"], "H264")
        self.assertEqual(state["videoClockRate"], "90000")
        self.assertRegex(state["sps"], "^67")
        self.assertTrue(result.pps and all(unit.startswith("68") for unit in result.pps.values()), result.pps)
        self.assertEqual(state["streamType"], "3")
        self.assertEqual(state["channels"].split()[:2], ["0", "1"])
        self.assertNotEqual(state["sessionId"], "")
        self.assertEqual(state["contentBase"], "rtsp://127.0.0.1:8554/test/")

    def test_udp_session_takes_the_servers_client_port_pair(self):
        result = self.probe(8554, "--transport", "2")
        self.assertEqual(result.order, [4, 6, 8])
        self.assertEqual(result.state["streamType"], "2")
        transport = header_of(result.answers["SETUP"].decode("latin-1"), "Transport")
        ports = transport.split("client_port=")[1].split(";")[0].replace("-", " ")
        self.assertEqual(result.state["videoPorts"], ports)

    def test_basic_authentication(self):
        result = self.probe(8555, "--user", "user", "--password", "secret")
        self.assertEqual(result.order, [4, 6, 8])
        result = self.probe(8555, "--user", "user", "--password", "wrong")
        self.assertEqual(result.step("DESCRIBE"), 20)
        self.assertEqual(result.answers["DESCRIBE"], REFUSAL_401)
        self.assertNotIn("SETUP", result.steps)

    def test_digest_authentication(self):
        start = len(self.servers[2][1])
        result = self.probe(8556, "--user", "user", "--password", "secret")
        self.assertEqual(result.order, [4, 6, 8])
        # The refused DESCRIBE (CSeq 2) never reaches the server's handlers; its repetition does.
        self.assertEqual(self.server_log(2, start, 3),
                         ["request OPTIONS CSeq 1", "request DESCRIBE CSeq 3", "request SETUP CSeq 4"])
        result = self.probe(8556, "--user", "user", "--password", "wrong")
        self.assertEqual(result.step("DESCRIBE"), 20)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
