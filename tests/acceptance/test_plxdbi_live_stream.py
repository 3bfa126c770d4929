#!/usr/bin/env python3
"""The live stream client through plxdbi-probe live against plx_fake_server:
the channel "LiveStreamChannel" (kind 4) and its request list, the stream
commands of group 4, frames taken and acknowledged, the receive queue's
admission, the media header check, generic data and closing.

plxdbi-probe live HOST USER ENCODED DESCRIPTOR-HEX [--param HEX] STEP... prints
TAB-separated lines: "connect RESULT", "open TASKVALUE event", one line per
step, "record VALUE4 MCID VALUE16 VALUE20 VALUE40 VALUE44 KIND MEDIATYPE WIDTH
HEIGHT FRAMETYPE DATAHEX" per frame of get and "nodata BLOCK FRAME REGISTERED" after
them, "dsp HEX|false", "admitted COUNT", "generic A B HEX LENGTH 0" and "error
STEP CLASS CODE MESSAGE"; "released" once the stream's last reference is gone.

Records (little-endian, packed):
  descriptor (24): u32 size 24 | 8 bytes | u32 flags (bit 0: channel only) | u64 media channel id
  data packet: u8 0x66 | u32 4 << 24 | 1006 | u16 CRC | data header (48): u32 size | u32 value4 |
    u64 media channel id | u32 value16 | u32 value20 | u32 pacing ms | u32 | u32 | u8 flags (bit 0
    a block follows) | 3 | u32 value40 | u32 value44 | then the media block: 8 | u8 kind | u8 media
    type | u16 header length | u32 total length | 8 | frame header (56): u64 time | 8 | u16 width |
    u16 height | 12 | u8 peek marker | u8 frame type | u8 picture flag | 5 | 8 | u32 distance | 4 | data
  queue tag: kind << 24 | media type << 16 | peek marker << 8 | frame type
  acknowledgement 1013 (32): u32 32 | u64 interval ms | u32 pacing | u32 0 | u32 discarded | u32 flag | u32 0
"""

import os
import secrets
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from probe_lines import ProbeLines  # noqa: E402
from test_framework_buffers import fixed, text8, vlis  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
REG = os.path.join(BIN, "halcyra-reg")

BOOL, UINT32, INT32 = 0, 6, 7
LOGGED_IN = [("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))]
WAIT = str(peer.TIMEOUT * 1000)
LIVE_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI\\Live"
CHECK_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\Checks\\CheckMediaHeader"
MCID = 0x1122334455
TASK = struct.pack("<I", 52) + bytes(range(1, 45)) + struct.pack("<I", 0xA1B2C3D4)
I_FRAME, P_FRAME, B_FRAME = 0, 1, 2


def descriptor(flags=0, mcid=MCID):
    return struct.pack("<I8sIQ", 24, b"srv-0001", flags, mcid)


def tag(media_type, frame_type, kind=0):
    return kind << 24 | media_type << 16 | frame_type


def data_packet(media_type=9, frame_type=I_FRAME, width=320, height=240, time=1000, distance=0, data=b"\0\0\1\x65",
                pacing=30, value44=0, tail=b""):
    """A data packet with one media frame block."""
    own = struct.pack("<QQHH12xBBB5x8xI4x", time, 0, width, height, 0, frame_type, 0, distance)
    block = bytes(8) + struct.pack("<BBHI", 0, media_type, 24 + len(own), 24 + len(own) + len(data + tail)) \
        + bytes(8) + own + data + tail
    header = struct.pack("<IIQIIIIIB3xII", 48, 4, MCID, 16, 20, pacing, 0, 0, 1, 40, value44)
    return fake.frame(4, 1006) + header + block


KEEP_TAIL = bytes(4) + struct.pack("<II", 0x9B4D, 1) + bytes(20)


def generic_packet(value_a, value_b, data):
    header = struct.pack("<IIQIIIIIB3xII", 48, 0, MCID, 0, 0, 0, 0, 0, 0, 0, 0)
    return fake.frame(4, 64) + header + bytes(12) + struct.pack("<I", len(data) + 8) + bytes(8) \
        + struct.pack("<II", value_a, value_b) + data


def multicast_packet(enabled):
    """Control packet 60: the command id, 88 bytes, the multicast information."""
    info = vlis("MulticastRtspInfo", [
        ("enabled", fixed(8, enabled)), ("iscctv", fixed(BOOL, True)),
        ("video", text8("RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;destination=239.255.42.1;port=5004-5005\r\n"
                        "\r\n")),
        ("audio", text8("")), ("sdescr", text8("v=0\r\nc=IN IP4 239.255.42.1/1\r\nm=video 5004 RTP/AVP 96\r\n"
                                               "a=rtpmap:96 H264/90000\r\n"))])
    return fake.frame(4, 1006) + bytes(88) + info


def acknowledgement(ms, pacing, discarded, flag):
    return struct.pack("<IQIIIII", 32, ms, pacing, 0, discarded, flag, 0)


class Probe(ProbeLines):
    """A running plxdbi-probe live."""

    def __init__(self, case, args):
        super().__init__(case, [PROBE, "live", case.address(), "Sysadmin", case.encoded, *args], case.env)


class LiveStream(fake.ServerCase):
    folder_prefix = "halcyra-live-stream-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for key, name, kind, value in [
                (fake.LOGIN_KEY_PATH, "LoginDigestKey", "string", secrets.token_hex(16)),
                ("HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "TcpCryptAlgorithm", "dword", "1")]:
            cls.set(key, name, kind, value)
        done = subprocess.run([PROBE, "encode", "2", "Geheim-42"], capture_output=True, env=cls.env, timeout=60)
        cls.encoded = done.stdout.decode().strip()

    @classmethod
    def set(cls, key, name, kind, value):
        subprocess.run([REG, "set", key, name, kind, str(value)], check=True, env=cls.env, timeout=60)

    def setUp(self):
        super().setUp()
        fake.Login(self.server, entries=LOGGED_IN)
        self.live = fake.LiveStream(self.server, [("LiveStreamTask", fake.binary(TASK))])
        self.settings(queue_size=10, dump=0, always_true=1, debug=0)

    def settings(self, queue_size, dump, always_true, debug):
        self.set(LIVE_KEY, "LiveStreamReceiveQueueSize", "dword", queue_size)
        self.set(LIVE_KEY, "DUMP_CLIENT_DISCARD_STAT", "dword", dump)
        self.set(CHECK_KEY, "ReturnAlwaysTrue", "dword", always_true)
        self.set(CHECK_KEY, "OutputDebugString", "dword", debug)

    def address(self):
        return "127.0.0.1:%d" % self.server.port

    def probe(self, *steps, flags=0):
        return Probe(self, [descriptor(flags).hex(), *steps])

    def run_steps(self, *steps, flags=0):
        return self.probe(*steps, flags=flags).finish()

    def commands(self):
        return [(r.command, r.payload) for r in self.live.requests]

    # --- open

    def test_open_sends_the_request_list_and_hands_out_the_task_value(self):
        self.live.answer_entries.append(("MulticastRtspInfo", fake.binary(vlis("MulticastRtspInfo", [
            ("enabled", fixed(INT32, 0))]))))
        lines, _ = self.run_steps("open", "close")
        self.assertEqual(lines[1], ["open", str(0xA1B2C3D4), "event"])
        _, _, entries = self.live.opens[0]
        self.assertEqual([(name, value) for name, value in entries], [
            ("LiveStreamDescriptor", (fake.BINARY_TAG, descriptor())),
            ("TStreamParameter", (fake.BINARY_TAG, bytes.fromhex("18000000") + bytes(20))),
            ("GetMulticastRtspInfo", (UINT32, 1))])
        self.assertEqual(len(self.live.closed()), 1)

    def test_open_with_a_parameter_and_channel_only(self):
        # The multicast information of the answer is not looked at: it is not even a value list.
        self.live.answer_entries.append(("MulticastRtspInfo", fake.binary(b"garbage")))
        parameter = bytes(range(24))
        lines, err = self.probe("--param", parameter.hex(), "open", flags=1).finish()
        self.assertEqual(lines[1][0], "open")
        _, _, entries = self.live.opens[0]
        self.assertEqual(entries, [("LiveStreamDescriptor", (fake.BINARY_TAG, descriptor(1))),
                                   ("TStreamParameter", (fake.BINARY_TAG, parameter))])
        self.assertNotIn("LiveChannel:", err)

    def test_open_answers(self):
        cases = [
            ([("TLiveStreamTask", fake.binary(TASK))], ["open", str(0xA1B2C3D4), "event"]),
            ([("LiveStreamTask", fake.binary(TASK[:40]))], ["open", "0", "event"]),
            ([("SomethingElse", fake.binary(TASK))],
             ["error", "open", "1004", "18", "Invalid command answer for open livestream"]),
        ]
        for entries, expected in cases:
            with self.subTest(entries=entries[0][0]):
                self.live.answer_entries = entries
                lines, _ = self.run_steps("open")
                self.assertEqual(lines[1], expected)

    def test_operations_before_open_and_bad_arguments(self):
        lines, _ = self.run_steps("start", "close", "open", "config:2", "config:1", "config:0")
        self.assertEqual(lines[1], ["error", "start", "1004", "10", "Invalid client instance"])
        self.assertEqual(lines[2], ["close"])
        self.assertEqual(lines[4], ["error", "config", "1004", "13", "Invalid config mode"])
        self.assertEqual([command for command, _ in self.commands()], [1009, 1010])

    # --- frames and acknowledgements

    def test_a_frame_is_handed_out_and_acknowledged(self):
        run = self.probe("open", "start", "expect:1:" + WAIT, "get", "done:0:1:40", "done:1:1:40", "option:0:0",
                         "done:0:1:40")
        run.until("start")
        self.live.push(tag(9, I_FRAME), data_packet(data=b"\0\0\1\x65\x88", pacing=30))
        lines, _ = run.finish()
        self.assertEqual(run.lines_of("record"), [["4", str(MCID), "16", "20", "40", "0", "0", "9", "320", "240", "0",
                                                   "0000016588"]])
        self.assertEqual(run.lines_of("nodata"), [["-", "-", "0"]])
        posted = self.live.wait_posted(3)
        self.assertEqual(posted[0], (1003, b""))
        self.assertEqual(posted[1], (1013, bytes.fromhex("2000000028000000000000001E000000000000000100000001000000"
                                                         "00000000")))
        self.assertEqual(posted[2], (1013, acknowledgement(40, 30, 1, 0)))
        self.assertEqual(len(posted), 3)

    def test_the_interval_is_at_least_the_pacing_value(self):
        run = self.probe("open", "expect:1:" + WAIT, "get", "done:0:1:40")
        run.until("open")
        self.live.push(tag(9, I_FRAME), data_packet(pacing=50))
        run.finish()
        self.assertEqual(self.live.posted(), [(1013, acknowledgement(50, 50, 1, 1))])

    # --- admission into the receive queue

    def test_intra_frames_beyond_the_limit_are_dropped_with_their_predicted_frames(self):
        run = self.probe("open", "start", "expect:14:" + WAIT, "get", "expect:16:" + WAIT, "get", "done:0:1:40")
        run.until("start")
        for n in range(12):
            self.live.push(tag(9, I_FRAME), data_packet(time=n))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, time=100))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, time=101))
        run.until("admitted", "14")
        run.until("nodata")
        # Drained: the next I-frame and its P-frame are queued again.
        self.live.push(tag(9, I_FRAME), data_packet(time=200))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, time=240, distance=40))
        lines, _ = run.finish()
        frames = [line[10] for line in run.lines_of("record")]
        self.assertEqual(frames, ["0"] * 11 + ["0", "1"])
        # The 12th I-frame and the two P-frames after it.
        self.assertEqual(self.live.posted()[-1], (1013, acknowledgement(40, 30, 3, 1)))

    def test_limit_zero(self):
        self.settings(queue_size=0, dump=0, always_true=1, debug=0)
        run = self.probe("open", "expect:7:" + WAIT, "get")
        run.until("open")
        for n in range(3):
            self.live.push(tag(2, I_FRAME), data_packet(media_type=2, data=bytes([n])))
        # Type 9: queued while none of its tag waits; a second one only with the keep mark.
        self.live.push(tag(9, I_FRAME), data_packet(data=b"\x10"))
        self.live.push(tag(9, I_FRAME), data_packet(data=b"\x11"))
        self.live.push(tag(9, I_FRAME), data_packet(data=b"\x12", tail=KEEP_TAIL))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, data=b"\x13"))
        run.finish()
        data = [line[11][:2] for line in run.lines_of("record")]
        self.assertEqual(data, ["02", "10", "12"])

    def test_while_dropping_p_frames_of_type_4_pass_and_b_frames_do_not(self):
        self.settings(queue_size=1, dump=0, always_true=1, debug=0)
        run = self.probe("open", "expect:5:" + WAIT, "get")
        run.until("open")
        for n in range(3):
            self.live.push(tag(4, I_FRAME), data_packet(media_type=4, data=bytes([n])))
        self.live.push(tag(4, P_FRAME), data_packet(media_type=4, frame_type=P_FRAME, data=b"\x20"))
        self.live.push(tag(4, B_FRAME), data_packet(media_type=4, frame_type=B_FRAME, data=b"\x30"))
        run.finish()
        data = [line[11][:2] for line in run.lines_of("record")]
        self.assertEqual(data, ["00", "01", "20"])

    # --- media header check

    def test_with_the_defaults_a_changed_picture_size_is_handed_out(self):
        run = self.probe("open", "expect:2:" + WAIT, "get")
        run.until("open")
        self.live.push(tag(9, I_FRAME), data_packet(width=320, time=1000))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, width=640, time=1040, distance=40))
        lines, err = run.finish()
        self.assertEqual([line[8] for line in run.lines_of("record")], ["320", "640"])
        tid = run.process.pid
        self.assertIn("ERROR: Wrong image ImageParams 640x240 != 320x240 tid: %d\n" % tid, err)
        self.assertIn("CheckMediaHeader returns true TID=%d : info: imageParams don't match\n" % tid, err)

    def test_refused_frames(self):
        self.settings(queue_size=10, dump=0, always_true=0, debug=1)
        run = self.probe("open", "expect:4:" + WAIT, "get", "get", "get")
        run.until("open")
        self.live.push(tag(2, I_FRAME), data_packet(media_type=2, width=0))
        self.live.push(tag(9, I_FRAME), data_packet(time=1000))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, time=1041, distance=40))
        self.live.push(tag(9, P_FRAME), data_packet(frame_type=P_FRAME, time=1080, distance=80))
        lines, err = run.finish()
        tid = run.process.pid
        gets = [line[0] for line in lines if line[0] in ("record", "nodata")]
        self.assertEqual(gets, ["nodata", "record", "nodata", "record", "nodata"])
        # A refused frame: block pointer cleared, its packet no longer registered.
        self.assertEqual(run.lines_of("nodata")[0], ["-", "frame", "0"])
        self.assertIn("CheckMediaHeader override by registry - check media header is active now TID=%d\n" % tid, err)
        self.assertIn("ERROR: Invalid time stamp - P frame does not match: difference = 41 should be 40 tid: %d\n"
                      % tid, err)
        refused = "ERROR: Received invalid media header in livestream: tid: %d mediachannel: %d\n" % (tid, MCID)
        self.assertEqual(err.count(refused), 2)
        self.assertNotIn("CheckMediaHeader returns true", err)

    # --- commands

    def test_dsp_command_and_tasks(self):
        new_task = bytes(range(100, 148))
        refreshed = struct.pack("<I", 52) + bytes(range(200, 248))
        self.live.answers[1008] = b"\x05\x06\x07"
        self.live.answers[1012] = refreshed
        lines, _ = self.run_steps("open", "dsp:0102", "send-task:" + new_task.hex(), "refresh-task")
        self.assertEqual(lines[2], ["dsp", "050607"])
        self.assertEqual(lines[3], ["send-task", (struct.pack("<I", 52) + new_task).hex()])
        self.assertEqual(lines[4], ["refresh-task", refreshed.hex()])
        self.assertEqual(self.commands(), [(1008, b"\x01\x02"),
                                           (1011, bytes.fromhex("3800000034000000") + new_task), (1012, b"")])

    def test_refresh_task_needs_52_bytes(self):
        self.live.answers[1012] = struct.pack("<I", 52) + bytes(47)
        lines, _ = self.run_steps("open", "refresh-task", "dsp:")
        self.assertEqual(lines[2][:2], ["error", "refresh-task"])
        self.assertEqual(lines[3], ["dsp", "false"])

    def test_priority_and_stream_commands(self):
        self.live.answers[1004] = b""
        lines, err = self.run_steps("open", "option:5:0", "option:6:0", "option:7:0", "peek", "modify:" + "ab" * 24,
                                    "stop")
        self.assertIn("Setting Priority\n", err)
        self.assertIn("ReSetting Priority\n", err)
        self.assertEqual(self.live.wait_posted(4), [(1014, b""), (1015, b""), (1017, b""), (1016, b"\xab" * 24)])
        self.assertEqual([command for command, _ in self.commands()], [1004])

    def test_the_last_reference_of_an_open_stream_closes_it(self):
        lines, _ = self.run_steps("open")
        self.assertEqual(lines[-1], ["released"])
        self.server.wait_for(lambda: len(self.live.closed()) == 1)

    # --- control packets

    def test_generic_data_reaches_registered_callbacks_only(self):
        run = self.probe("open", "generic:ON", "expect:1:" + WAIT, "generic:OFF", "expect:2:" + WAIT)
        run.until("generic", "ON")
        self.live.push(tag(64, 0, kind=2), generic_packet(7, 9, b"hello"))
        run.until("admitted", "1")
        run.until("generic", "OFF")
        self.live.push(tag(64, 0, kind=2), generic_packet(7, 9, b"again"))
        run.finish()
        self.assertEqual([line for line in run.lines_of("generic") if len(line) > 1],
                         [["7", "9", b"hello".hex(), "5", "0"]])

    def test_control_packet_60_switches_between_multicast_and_the_channel(self):
        run = self.probe("open", "start", "expect:1:" + WAIT, "done:0:1:40", "expect:2:" + WAIT, "expect:3:" + WAIT,
                         "done:0:1:40", "close")
        run.until("start")
        self.live.push(tag(60, 0, kind=2), multicast_packet(1))
        run.until("admitted", "1")
        self.live.push(tag(60, 0, kind=2), multicast_packet(1))
        run.until("admitted", "2")
        self.live.push(tag(60, 0, kind=2), multicast_packet(0))
        lines, err = run.finish()
        texts = [line for line in err.splitlines() if line.startswith("LiveChannel:")]
        self.assertEqual(texts, ["LiveChannel: Multicast receive mode started.",
                                 "LiveChannel: Multicast parameters changed.",
                                 "LiveChannel: Unicast receive mode started."])
        # No acknowledgement while received by multicast; one after the switch back (no frame
        # was taken, so the pacing value is still 0).
        self.assertEqual(self.live.posted(), [(1003, b""), (1003, bytes.fromhex("4DE7FA38")), (1003, b""),
                                              (1013, acknowledgement(40, 0, 1, 1))])


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
