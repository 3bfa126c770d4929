"""The RTSP client's stream thread through zantor-probe rtsp against Debian's
GStreamer RTSP server (gst_rtsp_server.py), in this test's network
namespace: interleaved, UDP and multicast streams, keep-alives and the
picture time-out, audio, authentication, a server that goes away, and the
stop. What arrives is checked with Debian's ffmpeg."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns import run_isolated  # noqa: E402
from rtsp_stream_case import CLOSING, MULTICAST_KEY, PICTURES, GstServer, StreamCase  # noqa: E402

MAIN_KEY = r"HKLM\SOFTWARE\Quandrel\PLX\RTSPParameters"

FFMPEG = shutil.which("ffmpeg")
FFPROBE = shutil.which("ffprobe")
RECEIVER_REPORT = "80c90001075bcca6"


def url(port, host="127.0.0.1"):
    return "rtsp://%s:%d/test" % (host, port)


class Interleaved(StreamCase):
    @unittest.skipUnless(FFMPEG and FFPROBE, "Debian's ffmpeg is not installed")
    def test_hundred_frames_decode_and_the_stop_tears_down(self):
        server = GstServer("--port", 8600, "--fps", 25)
        self.addCleanup(server.close)
        for number, transport in enumerate((1, 3), 1):
            with self.subTest(transport=transport):
                before = len(server.requests())
                run = self.rtsp(url(8600), "--transport", transport, "--no-audio", "--frames", 100)
                values = run.finish()
                self.assertEqual(values["end"][:2], ["frames", "pictures 100"])
                codes = run.codes()
                self.assertEqual(codes[:5], [4, 6, 8, 25, 10], codes)
                pictures = [code for code in codes[5:] if code != 19]
                self.assertEqual(pictures[0], 13, codes)
                self.assertTrue(set(pictures[:100]) <= {13, 14}, codes)
                self.assertEqual(codes[-1], 34)
                self.assertEqual(self.decoded_frames("video.h264"), 100)
                server.wait_request("TEARDOWN", number)
                requests = [(method, cseq) for _, method, cseq in server.requests()[before:]]
                self.assertEqual(requests, [("OPTIONS", "1"), ("DESCRIBE", "2"), ("SETUP", "3"), ("PLAY", "4"),
                                            ("TEARDOWN", "5")])

    def test_stop_during_a_session_ends_the_thread_within_one_wait(self):
        server = GstServer("--port", 8601)
        self.addCleanup(server.close)
        run = self.rtsp(url(8601), "--no-audio")
        run.wait_pictures(3)
        values = run.stop()
        self.assertEqual(values["end"][0], "signal")
        self.assertIn("thread ended", values["end"])
        self.assertLess(int(values["end"][-1].split()[-1]), 1000)
        lines = self.log_lines()
        self.assertEqual(lines[-3:], ["ThreadshouldStop.Signaled", "Communication stopped", "Stream request ended."])
        self.assertIn("ReceiveTCPStream: Server stopped stream", lines)
        self.assertEqual(run.codes()[-1], 34)


@unittest.skipUnless(FFMPEG and FFPROBE, "Debian's ffmpeg is not installed")
class Hevc(StreamCase):
    """x265 at its defaults: open GOP, so every key picture after the first
    is a CRA (NAL type 21) followed by RASL pictures, with non-reference
    TRAIL_N pictures in between, and a long SEI in front of the first
    picture; every picture of the SMPTE bars travels in fragments."""

    def test_ten_seconds_of_x265_arrive_undamaged_and_decode(self):
        self.reg("set", MAIN_KEY, "DiscardDamagedVideo.OverwritePluginSettings", "dword", 1)
        self.reg("set", MAIN_KEY, "DiscardDamagedVideo.EnableIfOverwriteIsSet", "dword", 1)
        server = GstServer("--port", 8611, "--fps", 25, "--codec", "h265")
        self.addCleanup(server.close)
        run = self.rtsp(url(8611), "--no-audio", "--seconds", 10)
        values = run.finish(90)
        self.assertEqual(values["end"][0], "seconds")
        codes = run.codes()
        self.assertEqual(codes[:5], [4, 6, 8, 25, 10], (codes, self.log_lines()[-20:], server.requests()))
        pictures = [code for code in codes if code in (51, 52, 53, 54)]
        # Damaged pictures would arrive as 53 and 54.
        self.assertEqual(set(pictures), {51, 52}, codes)
        self.assertEqual(pictures[0], 51)
        # One key picture in every 25 (a second of the source), however fast the
        # encoder ran on a busy machine: none is lost. More than one group came.
        self.assertGreater(len(pictures), 25, codes)
        self.assertGreaterEqual(pictures.count(51), len(pictures) // 25, codes)
        lines = self.log_lines()
        self.assertIn("Damaged pictures in due to network transmission lost will be dropped!", lines)
        self.assertEqual([line for line in lines if "Not implemented yet" in line], [])
        # No reference is missing; the RASL pictures of a first CRA are not shown, every other picture is.
        self.assertGreaterEqual(self.decoded_frames("video.h265"), len(pictures) - 8)


class KeepAlive(StreamCase):
    """A session timeout of 10 s gives keep-alives every 4000 ms and a picture time-out of 2666 ms."""

    def test_set_parameter_every_4000_ms_and_the_picture_time_out(self):
        server = GstServer("--port", 8602, "--audio", "--session-timeout", 10, "--stop-video-after", 3)
        self.addCleanup(server.close)
        run = self.rtsp(url(8602), "--transport", 1, "--reconnect-delay", 60000)
        played, _ = server.wait_request("PLAY")
        first, _ = server.wait_request("SET_PARAMETER", 1, 15)
        second, _ = server.wait_request("SET_PARAMETER", 2, 15)
        issue = run.wait_step(lambda step: step.code == 3, 15, "step 3")
        values = run.stop()
        self.assertAlmostEqual(first - played, 4.0, delta=0.5)
        self.assertAlmostEqual(second - first, 4.0, delta=0.5)
        self.assertAlmostEqual(issue.at - second, 0.0, delta=0.5)
        self.assertEqual(values["receiveTimeoutMs"], "2666")
        self.assertEqual(values["keepAliveMethod"], "SET_PARAMETER")
        lines = self.log_lines()
        self.assertIn("Timeout found at Setup: 10, RTSPKeepAliveInterval: 4000, Used PictureTimeOut: 2666", lines)
        at = lines.index(CLOSING)
        self.assertEqual(lines[at - 1], "Send SET_PARAMETER. Next in 4000 milliseconds")
        self.assertEqual(lines[at + 1:at + 4], ["TEARDOWN was send.", "Connection issue. Reconnection will be tried.",
                                                "Reconnect within 60000ms."])
        # Audio went on after the pictures stopped; the stream ended on the missing pictures alone.
        codes = run.codes()
        self.assertIn(17, codes[codes.index(10):])
        self.assertEqual(codes[codes.index(3) - 1], 34)

    def test_get_parameter_when_set_is_not_preferred(self):
        server = GstServer("--port", 8603, "--session-timeout", 10)
        self.addCleanup(server.close)
        run = self.rtsp(url(8603), "--no-audio", "--prefer-get-parameter")
        played, _ = server.wait_request("PLAY")
        first, _ = server.wait_request("GET_PARAMETER", 1, 15)
        values = run.stop()
        self.assertAlmostEqual(first - played, 4.0, delta=0.5)
        self.assertEqual(values["keepAliveMethod"], "GET_PARAMETER")
        self.assertNotIn("SET_PARAMETER", [method for _, method, _ in server.requests()])


class Udp(StreamCase):
    def test_unicast_pictures_and_receiver_reports_to_the_servers_rtcp_port(self):
        server = GstServer("--port", 8604, "--fps", 25, "--rtcp")
        self.addCleanup(server.close)
        run = self.rtsp(url(8604), "--transport", 2, "--no-audio")
        run.wait_pictures(25)
        server.lines.wait_for(lambda text: text.startswith("rtcp "), 20, "a receiver report at the server")
        run.stop()
        codes = run.codes()
        self.assertEqual(codes[:5], [4, 6, 8, 25, 10])
        self.assertTrue(PICTURES & set(codes[5:]))
        reports = [text.split()[1] for text in server.lines.texts() if text.startswith("rtcp ")]
        self.assertTrue(reports)
        self.assertEqual(set(reports), {RECEIVER_REPORT})
        self.assertIn("A UDP UnicastStream will be received", self.log_lines())


class Audio(StreamCase):
    def test_pcmu_track_is_set_up_after_video_and_delivered(self):
        server = GstServer("--port", 8605, "--audio")
        self.addCleanup(server.close)
        for transport in (1, 2):
            with self.subTest(transport=transport):
                run = self.rtsp(url(8605), "--transport", transport)
                run.wait_step(lambda step: step.code == 17, 20, "audio")
                run.wait_pictures(2)
                run.stop()
                codes = run.codes()
                self.assertEqual(codes[:6], [4, 6, 8, 22, 25, 10])
                audio = [step for step in run.steps() if step.code == 17]
                self.assertTrue(all(step.size > 0 for step in audio))
                self.assertEqual(os.path.getsize(os.path.join(self.out, "audio.bin")),
                                 sum(step.size for step in audio))


class Authentication(StreamCase):
    def test_right_password_streams_and_a_wrong_one_waits_the_reconnect_delay(self):
        for auth, port in (("basic", 8606), ("digest", 8607)):
            with self.subTest(auth=auth):
                server = GstServer("--port", port, "--auth", auth, "--user", "user", "--password", "secret")
                self.addCleanup(server.close)
                run = self.rtsp(url(port), "--no-audio", "--user", "user", "--password", "secret")
                run.wait_pictures(2)
                run.stop()
                self.assertEqual(run.codes()[:5], [4, 6, 8, 25, 10])

                run = self.rtsp(url(port), "--no-audio", "--user", "user", "--password", "wrong",
                                "--reconnect-delay", 1000)
                refusals = []
                run.wait_step(lambda step: step.code == 20 and (refusals.append(1) or len(refusals) >= 2), 20,
                              "two refusals")
                run.stop()
                steps = [step for step in run.steps() if step.code == 20]
                self.assertGreaterEqual(steps[1].ms - steps[0].ms, 1000)
                self.assertLess(steps[1].ms - steps[0].ms, 3000)
                self.assertNotIn(3, run.codes())


class ServerGoesAway(StreamCase):
    def test_closed_connection_is_a_connection_issue_and_a_new_session_follows(self):
        server = GstServer("--port", 8608)
        run = self.rtsp(url(8608), "--no-audio", "--reconnect-delay", 1000)
        run.wait_pictures(3)
        server.close()
        run.wait_step(lambda step: step.code == 3, 20, "step 3")
        server = GstServer("--port", 8608)
        self.addCleanup(server.close)
        run.out.wait_for(lambda text: text.startswith("step\t10\t") and run.codes().count(10) >= 2, 30,
                         "a second PLAY")
        run.wait_pictures(6)
        run.stop()
        lines = self.log_lines()
        at = lines.index("LastSocketStates was Close")
        self.assertEqual(lines[at + 1:at + 4], ["Connection issue. Reconnection will be tried.",
                                                "Reconnect within 1000ms.", "Communication stopped"])
        self.assertIn(4, run.codes()[run.codes().index(3):])


def ip(*args):
    subprocess.run(["ip", *map(str, args)], check=True, timeout=30)


def igmp_groups():
    """Device -> the groups joined on it (dotted), from /proc/net/igmp."""
    groups = {}
    device = None
    with open("/proc/net/igmp") as table:
        next(table)
        for line in table:
            if line[0].isdigit():
                device = line.split()[1]
                groups[device] = set()
            else:
                word = bytes.fromhex(line.split()[0])
                groups[device].add(".".join(str(b) for b in reversed(word)))
    return groups


@unittest.skipUnless(os.environ.get("HALCYRA_IN_NETNS") == "1", "needs a network namespace of its own")
class Multicast(StreamCase):
    """Each test's server in a network namespace of its own behind a veth pair
    (v0 10.99.0.1 here, v1 10.99.0.2 there), multicast routed to v1; a second
    card w0 (10.99.5.1) here carries no stream."""

    @classmethod
    def setUpClass(cls):
        ip("link", "add", "w0", "index", 50, "type", "veth", "peer", "name", "w1", "index", 51)
        ip("addr", "add", "10.99.5.1/24", "dev", "w0")
        for device in ("w0", "w1"):
            ip("link", "set", device, "up", "multicast", "on")

    @classmethod
    def tearDownClass(cls):
        ip("link", "del", "w0")

    def setUp(self):
        super().setUp()
        # By its index v0 comes before w0 in the list of local addresses.
        ip("link", "add", "v0", "index", 10, "type", "veth", "peer", "name", "v1", "index", 11)
        ip("addr", "add", "10.99.0.1/24", "dev", "v0")
        ip("link", "set", "v0", "up", "multicast", "on")

        def move_peer(process):
            self.assertEqual(process.stdout.readline().strip(), "ns")
            ip("link", "set", "v1", "netns", process.pid)
            process.stdin.write("go\n")
            process.stdin.flush()

        setup = ("echo ns; read go; ip link set lo up; ip addr add 10.99.0.2/24 dev v1; "
                 "ip link set v1 up multicast on; ip route add 224.0.0.0/4 dev v1; exec \"$@\"")
        self.server = GstServer("--address", "0.0.0.0", "--port", 8610, "--multicast", "224.3.0.1-224.3.0.10",
                                "--fps", 25, prefix=("unshare", "-n", "sh", "-c", setup, "sh"),
                                before_ready=move_peer)
        self.addCleanup(self.remove_pair)

    def remove_pair(self):
        self.server.close()
        subprocess.run(["ip", "link", "del", "v0"], stderr=subprocess.DEVNULL, timeout=30)

    def local_addresses(self):
        done = subprocess.run(["ip", "-o", "-4", "addr", "show"], capture_output=True, text=True, check=True)
        return [line.split()[3].split("/")[0] for line in done.stdout.splitlines()]

    def stream(self, choice):
        if choice is not None:
            self.reg("set", MULTICAST_KEY, "ChooseNetworkcard", "string", choice)
        run = self.rtsp(url(8610, "10.99.0.2"), "--transport", 5, "--no-audio")
        run.wait_step(lambda step: step.code == 10, 30, "PLAY")
        return run

    def joined(self, groups, device):
        return {group for group in groups.get(device, set()) if group.startswith("224.3.0.")}

    def test_second_listed_card_joins_and_the_pictures_arrive_on_the_group(self):
        self.assertEqual(self.local_addresses()[:3], ["127.0.0.1", "10.99.0.1", "10.99.5.1"])
        run = self.stream("1")
        run.wait_pictures(10)
        groups = igmp_groups()
        run.stop()
        self.assertEqual(run.codes()[:5], [4, 6, 8, 24, 10])
        self.assertEqual(len(self.joined(groups, "v0")), 1, groups)
        self.assertEqual(self.joined(groups, "w0"), set(), groups)
        self.assertEqual(self.reg_get(MULTICAST_KEY, "ChooseNetworkcard"), "1")
        self.assertEqual(self.reg_get(MULTICAST_KEY, "UseIGMPv3insteadOfIGMPv2"), "1")
        self.assertIn("A Multicaststream will be received", self.log_lines())

    def test_without_a_choice_every_card_but_the_loopback_joins(self):
        run = self.stream(None)
        run.wait_pictures(3)
        groups = igmp_groups()
        run.stop()
        self.assertEqual(len(self.joined(groups, "v0")), 1, groups)
        self.assertEqual(self.joined(groups, "w0"), self.joined(groups, "v0"), groups)
        self.assertEqual(self.joined(groups, "lo"), set(), groups)
        self.assertEqual(self.reg_get(MULTICAST_KEY, "ChooseNetworkcard"), "")

    def test_a_card_without_the_stream_gets_no_pictures(self):
        run = self.stream("10.99.5.1")
        groups = igmp_groups()
        run.stop()
        self.assertEqual(self.joined(groups, "v0"), set(), groups)
        self.assertEqual(len(self.joined(groups, "w0")), 1, groups)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
