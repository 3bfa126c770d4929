#!/usr/bin/env python3
"""plxdbi-probe's remote commands against plx_fake_server: the command frame,
answers with status 1 and 0, a dropped connection, a short answer, one-way
sends, the compressing second form and an encrypted session."""
import os
import struct
import subprocess
import unittest

import plx_fake_server as fake
import zantor_crypto_peer as peer

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

FRAMES = [((0, 0), "66 00 00 00 00 00 00"), ((0, 2), "66 02 00 00 00 62 66"), ((1, 0), "66 00 00 00 01 01 00"),
          ((1, 103), "66 67 00 00 01 bc 92"), ((2, 100), "66 64 00 00 02 ec c7"),
          ((3, 1), "66 01 00 00 03 32 33"), ((9, 1), "66 01 00 00 09 38 33"),
          ((1, 0x1000067), "66 67 00 00 01 bc 92")]


class RemoteCommand(fake.ServerCase):

    def probe(self, *args):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=self.env, timeout=peer.TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode().splitlines()

    def command(self, group, command, payload, *options, algorithm=1):
        return self.probe("command", "127.0.0.1:%d" % self.server.port, algorithm, group, command,
                          payload.hex() or "-", *options)

    def test_frames_match_the_python_crc(self):
        for (group, command), text in FRAMES:
            with self.subTest(group=group, command=command):
                self.assertEqual(self.probe("frame", group, command), [text])
                self.assertEqual(fake.frame(group, command).hex(" "), text)

    def test_answer_with_status_one_gives_the_bytes_after_it(self):
        self.server.on(1, 0, fake.echo)
        payload = bytes.fromhex("0200000001000000")
        self.assertEqual(self.command(1, 0, payload), ["0200000001000000"])
        request = self.server.requests[0]
        self.assertEqual((request.group, request.command, request.payload), (1, 0, payload))
        self.assertEqual(request.packet.payload[:7], bytes.fromhex("66000000010100"))
        self.assertEqual(request.packet.type, peer.REQUEST)

    def test_status_zero_raises_the_server_error(self):
        self.server.on(1, 0, lambda request: fake.Error(6, 1234, "EMrvRegistry", "boom", ""))
        self.assertEqual(self.command(1, 0, b"x"), ["error\t6\t1234\tboom"])

    def test_dropped_connection_is_a_command_result_error(self):
        self.server.on(1, 0, lambda request: fake.DROP)
        self.assertEqual(self.command(1, 0, b"x"),
                         ["error\t3\t3\ttimeout in receiving (prepared) command: timeout = -1"])

    def test_short_answer_is_a_buffer_error(self):
        self.server.on(1, 0, lambda request: fake.Raw(b"\x01"))
        self.assertEqual(self.command(1, 0, b"x", "--int32"),
                         ["error\t0\t0\tread failed - not enough bytes in buffer"])
        self.server.on(1, 0, lambda request: fake.Answer(struct.pack("<i", -7) + b"\xAB"))
        self.assertEqual(self.command(1, 0, b"x", "--int32"), ["-7", "ab"])

    def test_one_way_send_awaits_nothing(self):
        self.assertEqual(self.command(1, 14, b"\x05\x06", "--oneway"), ["sent"])
        request = self.server.wait_for(lambda: self.server.oneway and self.server.oneway[0])
        self.assertEqual((request.group, request.command, request.payload), (1, 14, b"\x05\x06"))
        self.assertEqual((request.packet.type, request.packet.payload_type, request.packet.request_id),
                         (peer.ONE_WAY, -1, 0))
        self.assertEqual(self.server.requests, [])

    def test_second_form_compresses_while_compression_is_on(self):
        self.server.on(2, 100, lambda request: fake.Answer(b"\x07"))
        payload = b"abcdefghij" * 30
        # options, compressed on the wire
        for options, compressed in ((("--zip", "--second"), True), (("--zip",), False), (("--second",), False)):
            with self.subTest(options=options):
                self.server.requests.clear()
                self.assertEqual(self.command(2, 100, payload, *options), ["07"])
                request = self.server.requests[0]
                self.assertEqual(request.compressed, compressed)
                self.assertEqual(bool(request.packet.flags & peer.FLAG_COMPRESSED), compressed)
                self.assertEqual(request.payload, payload)

    def test_encrypted_session(self):
        self.server.on(1, 0, fake.echo)
        self.assertEqual(self.command(1, 0, b"\x01\x02\x03", algorithm=2), ["010203"])
        request = self.server.requests[0]
        self.assertTrue(request.packet.encryption & 0x80)
        self.assertEqual(request.payload, b"\x01\x02\x03")


class ConvertCommand(unittest.TestCase):
    def convert(self, *args):
        done = subprocess.run([PROBE, "convert", *map(str, args)], capture_output=True, timeout=peer.TIMEOUT)
        return done.returncode, done.stdout.decode().strip()

    def test_conversions(self):
        # 2021-03-04 05:06:07.089 UTC in milliseconds since 1601
        moment = 13259307967089
        cases = [(("double", "1.0"), "1"), (("double", "0.1234567"), "0.123457"), (("double", "0.5"), "0.5"),
                 (("double", "1e20"), "1e+20"), (("int64", "-9223372036854775808"), "-9223372036854775808"),
                 (("uint8", "255"), "255"), (("intw", "-42"), "-42"), (("record", "281474976710655"), "281474976710655"),
                 (("sqltext", moment), '"2021/03/04 05:06:07,089"'),
                 (("sqltext", moment - 7089), '"2021/03/04 05:06"'),
                 (("filetime", moment, -60), str(moment * 10000)),
                 (("localfiletime", moment, -60), str((moment + 3600000) * 10000)),
                 (("addspan", moment, 15000), str(moment + 2)), (("addspan", moment, -15000), str(moment - 2)),
                 (("addspan", moment, 14999), str(moment + 1)),
                 (("trailing", "/a"), "/a/"), (("filedir", "/a/b.zbk"), "/a/")]
        for args, text in cases:
            with self.subTest(args=args):
                self.assertEqual(self.convert(*args), (0, text))

    def test_record_number_out_of_range(self):
        for value in (0, -1, 1 << 48):
            code, out = self.convert("record", value)
            self.assertEqual(code, 1)
            self.assertIn("TDbeInt48: Value out of range.", out)


if __name__ == "__main__":
    unittest.main()
