"""The RTSP client's sessions and reconnects through zantor-probe rtsp
against a scripted camera written here from RFC 2326 and RFC 3550 (each
connection runs a script of answers; RTP from Debian's ffmpeg, packetised
here), and streams without RTSP through zantor-probe rtsp-params fed by a
Python RTP sender. Everything runs in this test's network namespace."""
import base64
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from rtsp_stream_case import MULTICAST_KEY, PICTURES, StreamCase, StreamRun  # noqa: E402
from test_framework_rtp_feed import h264_packets, nal_units, rtp  # noqa: E402

FFMPEG = shutil.which("ffmpeg")
RECEIVER_REPORT = bytes.fromhex("80c90001075bcca6")
IN_NETNS = os.environ.get("HALCYRA_IN_NETNS") == "1"


def h264_stream():
    """50 pictures of ffmpeg's test source as (SDP video lines, RTP packets)."""
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "source.h264")
        subprocess.run([FFMPEG, "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25",
                        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bf", "0", "-f", "h264", target],
                       check=True, timeout=120)
        with open(target, "rb") as source:
            stream = source.read()
    units = nal_units(stream)
    sps = next(u for u in units if u[0] & 0x1F == 7)
    pps = next(u for u in units if u[0] & 0x1F == 8)
    lines = ["m=video 0 RTP/AVP 96", "a=rtpmap:96 H264/90000",
             "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=%s,%s" %
             (base64.b64encode(sps).decode(), base64.b64encode(pps).decode()), "a=control:trackID=1"]
    return lines, h264_packets(stream).packets


def description(video_lines, extra=()):
    return "\r\n".join(["v=0", "o=- 1 1 IN IP4 127.0.0.1", "s=Scripted", "t=0 0", *video_lines, *extra]) + "\r\n"


def answer(cseq, status="200 OK", headers="", body=""):
    length = "Content-Length: %d\r\n" % len(body) if body else ""
    return ("RTSP/1.0 %s\r\nCSeq: %s\r\n%s%s\r\n%s" % (status, cseq, headers, length, body)).encode("latin-1")


def header(request, name):
    for line in request.split("\r\n"):
        if line.lower().startswith(name.lower() + ": "):
            return line[len(name) + 2:]
    return None


class Connection:
    """One accepted connection: its requests, read past interleaved frames."""

    def __init__(self, sock, accepted):
        self.sock = sock
        self.accepted = accepted
        self.requests = []
        self.data = b""

    def next_request(self):
        """The next request (text), or None when the client closed."""
        while True:
            if self.data.startswith(b"$"):
                if len(self.data) >= 4 and len(self.data) >= 4 + struct.unpack(">H", self.data[2:4])[0]:
                    self.data = self.data[4 + struct.unpack(">H", self.data[2:4])[0]:]
                    continue
            elif b"\r\n\r\n" in self.data:
                head, self.data = self.data.split(b"\r\n\r\n", 1)
                request = head.decode("latin-1")
                self.requests.append(request)
                return request
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return None
            if not chunk:
                return None
            self.data += chunk

    def send(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            pass


class Camera:
    """A scripted RTSP camera on 127.0.0.1: `session(camera, connection)`
    runs each accepted connection on a thread of its own."""

    def __init__(self, session, address="127.0.0.1"):
        self.session = session
        self.connections = []
        self.lock = threading.Condition()
        self.listener = socket.socket()
        self.listener.bind((address, 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        threading.Thread(target=self.accept, daemon=True).start()

    def url(self, host="127.0.0.1"):
        return "rtsp://%s:%d/cam" % (host, self.port)

    def accept(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            connection = Connection(sock, time.monotonic())
            with self.lock:
                self.connections.append(connection)
                self.lock.notify_all()
            threading.Thread(target=self.run, args=(connection,), daemon=True).start()

    def run(self, connection):
        with connection.sock:
            self.session(self, connection)

    def wait_connections(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.connections) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%d connections after %s s" % (len(self.connections), timeout))
                self.lock.wait(left)
            return list(self.connections)

    def first_request(self):
        """The first request the client sent (a connection it dropped under
        load before sending anything carries none)."""
        with self.lock:
            return next(c.requests[0] for c in self.connections if c.requests)

    def close(self):
        self.listener.close()


class Streamer:
    """Answers a whole session and sends the pictures, interleaved or by UDP
    (from its own RTP and RTCP sockets); `after_pictures(udp pair, connection)`
    runs once the pictures went out."""

    def __init__(self, video_lines, packets, after_pictures=None):
        self.video_lines = video_lines
        self.packets = packets
        self.after_pictures = after_pictures

    def __call__(self, camera, connection):
        udp = None
        while True:
            request = connection.next_request()
            if request is None:
                return
            method = request.split(" ", 1)[0]
            cseq = header(request, "CSeq")
            if method == "OPTIONS":
                connection.send(answer(cseq, headers="Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n"))
            elif method == "DESCRIBE":
                connection.send(answer(cseq, headers="Content-Type: application/sdp\r\n",
                                       body=description(self.video_lines)))
            elif method == "SETUP":
                transport = header(request, "Transport")
                if "client_port=" in transport:
                    ports = transport.split("client_port=")[1].split(";")[0]
                    udp = UdpServerPair(int(ports.split("-")[0]))
                    value = "RTP/AVP;unicast;client_port=%s;server_port=%d-%d" % (
                        ports, udp.rtp.getsockname()[1], udp.rtcp.getsockname()[1])
                else:
                    value = "RTP/AVP/TCP;unicast;interleaved=0-1"
                connection.send(answer(cseq, headers="Transport: %s\r\nSession: 4711;timeout=60\r\n" % value))
            elif method == "PLAY" and hasattr(self, "play"):
                self.play(connection, cseq)
            elif method == "PLAY":
                connection.send(answer(cseq, headers="Session: 4711\r\n"))
                for packet in self.packets:
                    if udp:
                        udp.send_rtp(packet)
                    else:
                        connection.send(b"$\x00" + struct.pack(">H", len(packet)) + packet)
                if self.after_pictures:
                    self.after_pictures(udp, connection)
            elif method == "TEARDOWN":
                connection.send(answer(cseq))
                if udp:
                    udp.close()


class PlayWithPicture(Streamer):
    """Sends the PLAY answer (with `headers`) and the first picture's
    interleaved frames in one write, then nothing more until TEARDOWN."""

    def __init__(self, video_lines, packets, headers):
        super().__init__(video_lines, packets)
        self.headers = headers

    def __call__(self, camera, connection):
        first = []
        for packet in self.packets:
            first.append(packet)
            if packet[1] & 0x80:
                break
        self.first = first
        super().__call__(camera, connection)

    def play(self, connection, cseq):
        frames = b"".join(b"$\x00" + struct.pack(">H", len(packet)) + packet for packet in self.first)
        connection.send(answer(cseq, headers="Session: 4711\r\n" + self.headers) + frames)


class UdpServerPair:
    """The camera's RTP and RTCP sockets of a unicast session."""

    def __init__(self, client_rtp_port):
        self.client_rtp = ("127.0.0.1", client_rtp_port)
        self.client_rtcp = ("127.0.0.1", client_rtp_port + 1)
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind(("127.0.0.1", 0))
        self.rtcp.bind(("127.0.0.1", 0))

    def send_rtp(self, packet):
        self.rtp.sendto(packet, self.client_rtp)

    def close(self):
        self.rtp.close()
        self.rtcp.close()


def sender_report():
    return struct.pack(">BBHIIIIII", 0x80, 200, 6, 0x12345678, 0xE0000000, 0, 0, 0, 0)


def bye():
    return struct.pack(">BBHI", 0x81, 203, 1, 0x12345678)


@unittest.skipUnless(FFMPEG, "Debian's ffmpeg is not installed")
class Sessions(StreamCase):
    @classmethod
    def setUpClass(cls):
        cls.video_lines, cls.packets = h264_stream()

    def camera(self, session, address="127.0.0.1"):
        camera = Camera(session, address)
        self.addCleanup(camera.close)
        return camera

    def test_refused_connection_is_retried_after_the_reconnect_delay(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        run = self.rtsp("rtsp://127.0.0.1:%d/cam" % port, "--reconnect-delay", 1000)
        issues = []
        run.wait_step(lambda step: step.code == 3 and (issues.append(1) or len(issues) >= 6), 20, "three attempts")
        run.stop()
        times = [step.ms for step in run.steps() if step.code == 3]
        # Each attempt: the failed connect and the report before the pause.
        for attempt in range(2):
            self.assertLess(times[2 * attempt + 1] - times[2 * attempt], 200)
            self.assertGreaterEqual(times[2 * attempt + 2] - times[2 * attempt + 1], 1000)
            self.assertLess(times[2 * attempt + 2] - times[2 * attempt + 1], 2500)
        lines = self.log_lines()
        self.assertGreaterEqual(lines.count("No communication possible at all!"), 3)
        self.assertIn("Reconnect within 1000ms.", lines)

    def test_three_failed_descriptions_in_a_row_wait_the_long_delay(self):
        def refuse_description(_camera, connection):
            while (request := connection.next_request()) is not None:
                cseq = header(request, "CSeq")
                if request.startswith("OPTIONS"):
                    connection.send(answer(cseq, headers="Public: OPTIONS, DESCRIBE, SETUP, PLAY\r\n"))
                else:
                    connection.send(answer(cseq))  # no description: step 7

        camera = self.camera(refuse_description)
        run = self.rtsp(camera.url(), "--reconnect-delay", 1000, "--quick-delay", 100)
        connections = camera.wait_connections(5, 30)
        run.stop()
        gaps = [later.accepted - earlier.accepted for earlier, later in zip(connections, connections[1:])]
        self.assertTrue(all(0.1 <= gap < 0.9 for gap in gaps[:2]), gaps)
        self.assertTrue(all(1.0 <= gap < 2.5 for gap in gaps[2:4]), gaps)
        codes = run.codes()
        self.assertEqual(codes[:7], [4, 7, 4, 7, 4, 7, 3], codes)
        lines = self.log_lines()
        self.assertEqual(lines.count("Reconnect within 100ms."), 2)
        self.assertGreaterEqual(lines.count("Reconnect within 1000ms."), 2)

    def test_bye_after_a_sender_report_starts_the_next_session_at_once(self):
        reports = []

        def report_and_bye(pair, _connection):
            pair.rtcp.sendto(sender_report(), pair.client_rtcp)
            pair.rtcp.settimeout(10)
            reports.append(pair.rtcp.recvfrom(2048))
            pair.rtcp.sendto(bye(), pair.client_rtcp)

        camera = self.camera(Streamer(self.video_lines, self.packets, report_and_bye))
        run = self.rtsp(camera.url(), "--transport", 2, "--reconnect-delay", 30000, "--quick-delay", 20000)
        # Each session ends with a BYE, so a third may have begun by the time this wakes.
        first, second = camera.wait_connections(2, 20)[:2]
        run.wait_pictures(60)
        run.stop()
        self.assertLess(second.accepted - first.accepted, 5)
        self.assertEqual(reports[0][0], RECEIVER_REPORT)
        self.assertEqual(reports[0][1][0], "127.0.0.1")
        self.assertEqual([r.split(" ", 1)[0] for r in first.requests],
                         ["OPTIONS", "DESCRIBE", "SETUP", "PLAY", "TEARDOWN"])
        lines = self.log_lines()
        at = lines.index("BYE command from camera was received!")
        self.assertEqual(lines[at + 1:at + 4], ["TEARDOWN was send.", "Exit ReceiveUDPStream()",
                                                "ReconnectDirectly is Set"])
        self.assertEqual(run.codes()[:5], [4, 6, 8, 25, 10])

    def test_preemptive_basic_credentials_go_with_the_first_request(self):
        for options, expected in ((("--preemptive",), "Basic dXNlcjpzZWNyZXQ="), ((), None)):
            with self.subTest(options=options):
                camera = self.camera(Streamer(self.video_lines, self.packets))
                run = self.rtsp(camera.url(), "--user", "user", "--password", "secret", *options)
                run.wait_pictures(3)
                run.stop()
                first = camera.first_request()
                self.assertTrue(first.startswith("OPTIONS "), first)
                self.assertEqual(header(first, "Authorization"), expected)

    def test_interleaved_pictures_of_the_scripted_camera_and_skipped_options(self):
        camera = self.camera(Streamer(self.video_lines, self.packets))
        run = self.rtsp(camera.url(), "--skip-options", "--frames", 50)
        values = run.finish()
        self.assertEqual(values["end"][:2], ["frames", "pictures 50"])
        self.assertEqual(run.codes()[:4], [6, 8, 25, 10])
        self.assertTrue(camera.first_request().startswith("DESCRIBE "))

    def test_picture_in_the_read_of_the_play_answer_is_delivered_at_once(self):
        # Without a body, announced as such or not: both are complete at their head.
        for headers in ("", "Content-Length: 0\r\n"):
            with self.subTest(headers=headers):
                camera = self.camera(PlayWithPicture(self.video_lines, self.packets, headers))
                run = self.rtsp(camera.url(), "--no-audio", "--receive-timeout", 20000, "--frames", 1)
                values = run.finish(60)
                self.assertEqual(values["end"][:2], ["frames", "pictures 1"])
                steps = run.steps()
                self.assertEqual([step.code for step in steps][:5], [4, 6, 8, 25, 10])
                play = next(step for step in steps if step.code == 10)
                picture = next(step for step in steps if step.code in PICTURES)
                self.assertEqual(picture.code, 13)
                # Well inside the receive time-out, which nothing else would end.
                self.assertLess(picture.ms - play.ms, 2000)
                self.assertLess(play.ms, 10000)
                self.assertNotIn("Timeout/Extern at ReceiveRTSPCommandAnswer", self.log_lines())
                self.assertEqual(self.decoded_frames("video.h264"), 1)

    def test_transport_without_a_session_reports_each_tick(self):
        run = self.rtsp("rtsp://127.0.0.1:1/cam", "--transport", 12, "--reconnect-delay", 200)
        issues = []
        run.wait_step(lambda step: step.code == 3 and (issues.append(1) or len(issues) >= 3), 20, "three ticks")
        run.stop()
        times = [step.ms for step in run.steps()]
        self.assertEqual(set(run.codes()), {3})
        self.assertTrue(all(gap >= 200 for gap in (b - a for a, b in zip(times, times[1:]))), times)
        self.assertNotIn("No communication possible at all!", self.log_lines())

    @unittest.skipUnless(IN_NETNS, "needs a network and mount namespace of its own")
    def test_host_name_is_resolved_again_after_a_connection_issue(self):
        camera = self.camera(Streamer(self.video_lines, self.packets))
        hosts = os.path.join(self.folder, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n127.0.0.2 camera.halcyra.test\n")
        # The probe sees this file as /etc/hosts; nothing listens on 127.0.0.2.
        prefix = ("unshare", "-m", "sh", "-c", 'mount --bind "$0" /etc/hosts && exec "$@"', hosts)
        run = StreamRun(self, ["rtsp", camera.url("camera.halcyra.test"), "--reconnect-delay", 1000, self.out],
                        prefix)
        run.wait_step(lambda step: step.code == 3, 20, "the refused connection")
        with open(hosts, "r+") as f:  # the same file, changed in place
            f.write("127.0.0.1 localhost\n127.0.0.1 camera.halcyra.test\n")
        run.wait_pictures(3, 20)
        values = run.stop()
        self.assertEqual(values["hostText"], "camera.halcyra.test")
        self.assertEqual(values["hostAddress"], "camera.halcyra.test:%d" % camera.port)
        self.assertIn("No communication possible at all!", self.log_lines())


class RtpSender:
    """Sends RTP packets from a socket bound to `address`."""

    def __init__(self, address="127.0.0.1", multicast_interface=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((address, 0))
        if multicast_interface:
            self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(multicast_interface))
            self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)

    def send(self, packets, to):
        for packet in packets:
            self.sock.sendto(packet, to)

    def close(self):
        self.sock.close()


def restamped(packets, base, sequence_base):
    """The packets with time stamps and sequence numbers moved by the bases."""
    out = []
    for number, packet in enumerate(packets):
        first, second, _, stamp, ssrc = struct.unpack(">BBHII", packet[:12])
        out.append(struct.pack(">BBHII", first, second, (sequence_base + number) & 0xFFFF,
                               (stamp + base) & 0xFFFFFFFF, ssrc) + packet[12:])
    return out


@unittest.skipUnless(FFMPEG, "Debian's ffmpeg is not installed")
class StreamParameters(StreamCase):
    @classmethod
    def setUpClass(cls):
        cls.video_lines, cls.packets = h264_stream()

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        return path

    def params(self, sdp_text, video_answer, audio_answer, mode, *options):
        head = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n"
        return StreamRun(self, ["rtsp-params", self.write("stream.sdp", head + sdp_text),
                                self.write("video.txt", video_answer), self.write("audio.txt", audio_answer), mode,
                                self.out, *options])

    def test_unicast_parameters_receive_on_the_named_port_and_filter_the_sender(self):
        marker = "<QR-RTSP-Info>IpOnlyStart=127.0.0.1<QR-RTSP-Info>IpOnlyEnd"
        run = self.params(description(self.video_lines) + marker,
                          "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=5000-5001\r\nSession: 1\r\n\r\n",
                          "", 9, "--frames", 10)
        run.wait_step(lambda step: step.code == 25, 20, "step 25")
        foreign = RtpSender("127.0.0.2")
        own = RtpSender("127.0.0.1")
        self.addCleanup(foreign.close)
        self.addCleanup(own.close)
        # Another sender's pictures (time stamps from 90000000 on) are ignored.
        foreign.send(restamped(self.packets, 90000000, 0), ("127.0.0.1", 5000))
        own.send(restamped(self.packets, 0, len(self.packets)), ("127.0.0.1", 5000))
        values = run.finish()
        self.assertEqual(values["end"][:2], ["frames", "pictures 10"])
        steps = run.steps()
        self.assertEqual(steps[0].code, 25)
        pictures = [step for step in steps if step.code in PICTURES]
        self.assertTrue(all(step.timestamp < 90000000 // 90 for step in pictures), [s.timestamp for s in pictures])
        self.assertEqual(values["hostText"], "127.0.0.1")
        lines = self.log_lines()
        self.assertIn("SetStreamParameter", lines)
        self.assertIn("A UDP UnicastStream will be received", lines)

    def test_g726_bit_order_of_the_audio_answer_chooses_the_steps(self):
        audio_port = 5010
        for rate, msb in ((16, 26), (24, 27), (32, 28), (40, 29)):
            for lsb in (False, True):
                with self.subTest(rate=rate, lsb=lsb):
                    audio = ["m=audio 0 RTP/AVP 97", "a=rtpmap:97 G726-%d/8000" % rate, "a=control:trackID=2"]
                    run = self.params(
                        description(self.video_lines, audio),
                        "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=5000-5001\r\nSession: 1\r\n\r\n",
                        "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=%d-%d\r\nSession: 1\r\n\r\n"
                        "<QR-RTSP-Info>Audio-lsb=%d" % (audio_port, audio_port + 1, lsb), 9)
                    run.wait_step(lambda step: step.code == 25, 20, "step 25")
                    sender = RtpSender()
                    self.addCleanup(sender.close)
                    sender.send([rtp(97, n, n * 160, bytes(range(40)), True) for n in range(3)],
                                ("127.0.0.1", audio_port))
                    frames = []
                    run.wait_step(lambda step: step.code in range(26, 34) and (frames.append(1) or len(frames) >= 2),
                                  20, "G.726 frames")
                    run.stop()
                    codes = {code for code in run.codes() if 26 <= code <= 33}
                    self.assertEqual(codes, {msb + 4 if lsb else msb})

    @unittest.skipUnless(IN_NETNS, "needs a network namespace of its own")
    def test_multicast_parameters_join_the_configured_group(self):
        subprocess.run(["ip", "link", "add", "m0", "type", "veth", "peer", "name", "m1"], check=True)
        self.addCleanup(subprocess.run, ["ip", "link", "del", "m0"], timeout=30)
        subprocess.run(["ip", "addr", "add", "10.98.0.1/24", "dev", "m0"], check=True)
        for device in ("m0", "m1"):
            subprocess.run(["ip", "link", "set", device, "up", "multicast", "on"], check=True)
        run = self.params(description(self.video_lines),
                          "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;destination=239.7.7.7;port=5002-5003\r\n"
                          "Session: 1\r\n\r\n", "", 8, "--frames", 10)
        run.wait_step(lambda step: step.code == 24, 20, "step 24")
        with open("/proc/net/igmp") as table:
            igmp = table.read()
        sender = RtpSender("10.98.0.1", "10.98.0.1")
        self.addCleanup(sender.close)
        sender.send(self.packets, ("239.7.7.7", 5002))
        values = run.finish()
        self.assertEqual(values["end"][:2], ["frames", "pictures 10"])
        self.assertIn("070707EF", igmp)  # 239.7.7.7 on m0
        self.assertEqual(self.reg_get(MULTICAST_KEY, "UseIGMPv3insteadOfIGMPv2"), "1")


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
