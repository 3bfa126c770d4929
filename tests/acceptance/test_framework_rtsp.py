"""The RTSP client's object through zantor-probe: the step code table, the
tuning values read from the registry with their write-back, and the
per-connection RTSP log file.

Expected texts are the step table of the client's protocol notes, written
out here; registry values are read back with halcyra-reg."""
import os
import re
import subprocess
import tempfile
import unittest

from probe_case import PROBE, REG, ProbeCase

MAIN_KEY = r"HKLM\SOFTWARE\Quandrel\PLX\RTSPParameters"
DEBUG_KEY = MAIN_KEY + r"\Debug"
NOT_FOUND = "RtspStep not found in RtspStepAsString"

STEP_NAMES = (
    "Unkown InvalidURI Init ConnectionIssue OptionsOK OptionsError DescribeOK DescribeError SetupOK SetupError "
    "PlayOK PlayError SPSPPS PictureH264I PictureH264P PictureJpeg PictureBMP AudioUlaw AudioAlaw SEIPacket "
    "Unauthorized MediaNotSupported SetupAudioOK SetupAudioError IsMulticastStream IsUnicastStream "
    "AudioG726_16_msb AudioG726_24_msb AudioG726_32_msb AudioG726_40_msb "
    "AudioG726_16_lsb AudioG726_24_lsb AudioG726_32_lsb AudioG726_40_lsb TeardownSend "
    "PictureMpeg4cctvI PictureMpeg4cctvB AudioUlaw16kHz AudioAlaw16kHz AudioPCMRaw16kHz16Bit "
    "PictureH264IDamaged PictureH264PDamaged PictureJpegDamaged PictureMpeg4cctvIDamaged PictureMpeg4cctvBDamaged "
    "StepOnvifConformMetaData StepUnsuportedTransport StepFirstTypToStream StepSecondTypToStream").split()
PICTURE_STEPS = set(range(13, 17)) | {35, 36} | set(range(40, 44)) | set(range(51, 55))

DATE = r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2},\d{3} GMT[+-]\d{2}:\d{2}"
FORWARDED = "Damaged pictures in due to network transmission lost will be forwarded!"


def expected_text(code):
    if 0 <= code < len(STEP_NAMES):
        return "RtspStep " + STEP_NAMES[code]
    h265 = {51: "PictureH265I", 52: "PictureH265P", 53: "PictureH265IDamaged", 54: "PictureH265PDamaged",
            68: "MaxEnum"}
    return "RtspStep " + h265[code] if code in h265 else NOT_FOUND


class RtspCase(ProbeCase):
    folder_prefix = "halcyra-rtsp-"

    def reg_get(self, key, name):
        done = subprocess.run([REG, "get", key, name], capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 0, "%s\\%s: %s" % (key, name, done.stderr))
        return done.stdout.rstrip("\n")

    def reg_export(self, key):
        done = subprocess.run([REG, "export", key], capture_output=True, text=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def settings(self):
        out, _ = self.run_probe("rtsp-settings")
        return dict(line.split("\t") for line in out.splitlines())


class StepTable(RtspCase):
    def test_every_code_from_minus_one_to_seventy(self):
        out, _ = self.run_probe("rtsp-steps")
        lines = out.splitlines()
        self.assertEqual(len(lines), 72)
        for code, line in zip(range(-1, 71), lines):
            self.assertEqual(line.split("\t"), [str(code), expected_text(code), "1" if code in PICTURE_STEPS else "0"])
        table = {int(line.split("\t")[0]): line.split("\t")[1:] for line in lines}
        self.assertEqual(table[0][0], "RtspStep Unkown")
        self.assertEqual(table[46][0], "RtspStep StepUnsuportedTransport")
        self.assertEqual(table[48][0], "RtspStep StepSecondTypToStream")
        self.assertEqual(table[68][0], "RtspStep MaxEnum")
        for code in [-1, 49, 50, *range(55, 68), 69, 70]:
            self.assertEqual(table[code][0], NOT_FOUND, code)
        self.assertEqual(table[43][1], "1")
        self.assertEqual(table[44][1], "0")


class Settings(RtspCase):
    def test_fresh_registry_gives_and_stores_the_defaults(self):
        self.assertEqual(self.settings(), {
            "logIntervalSequenceError": "500", "logIntervalDoublePacket": "500",
            "disconnectAtBigSequenceDifference": "false", "allowedDoublePacketDifference": "100",
            "allowedDifferenceBeforeDisconnect": "100", "enableAac": "false", "discardDamagedVideo": "false"})
        for name, value in [("SequenceError.EnableDisconnectAtBigDifference", "0"),
                            ("SequenceError.DiffAllowedDoublePaket", "100"),
                            ("SequenceError.DifferenceAllowedBeforeDisconnect", "100"), ("Enable.AAC", "0"),
                            ("DiscardDamagedVideo.OverwritePluginSettings", "0"),
                            ("DiscardDamagedVideo.EnableIfOverwriteIsSet", "0")]:
            self.assertEqual(self.reg_get(MAIN_KEY, name), value, name)
        for name, value in [("LogInterval.SequenceError", "500"), ("LogInterval.DoublePaket", "500"),
                            ("Log.EnableLog", "0"), ("Log.EnableDetails", "1"),
                            ("Log.PercentageLimitationOfDiscSpace", "90")]:
            self.assertEqual(self.reg_get(DEBUG_KEY, name), value, name)
        debug = self.reg_export(DEBUG_KEY)
        self.assertIn('"Log.PathToLog"=""', debug)
        self.assertIn('"Log.EnableLog"=dword:00000000', debug)
        self.assertIn('"SequenceError.DiffAllowedDoublePaket"=dword:00000064', self.reg_export(MAIN_KEY))

    def test_corrected_values_are_written_back_in_their_type(self):
        self.reg("set", DEBUG_KEY, "LogInterval.SequenceError", "dword", 2**32 - 5)
        self.reg("set", DEBUG_KEY, "LogInterval.DoublePaket", "dword", 250)
        self.reg("set", MAIN_KEY, "SequenceError.DiffAllowedDoublePaket", "qword", 2**64 - 1)
        self.reg("set", MAIN_KEY, "Enable.AAC", "string", "1")
        self.reg("set", DEBUG_KEY, "Log.PercentageLimitationOfDiscSpace", "dword", 200)
        settings = self.settings()
        self.assertEqual(settings["logIntervalSequenceError"], "500")
        self.assertEqual(settings["logIntervalDoublePacket"], "250")
        self.assertEqual(settings["allowedDoublePacketDifference"], "100")
        self.assertEqual(settings["enableAac"], "true")
        self.assertEqual(self.reg_get(DEBUG_KEY, "LogInterval.SequenceError"), "500")
        self.assertEqual(self.reg_get(DEBUG_KEY, "Log.PercentageLimitationOfDiscSpace"), "95")
        main = self.reg_export(MAIN_KEY)
        self.assertIn('"Enable.AAC"="1"', main)
        self.assertIn('"SequenceError.DiffAllowedDoublePaket"=hex(b):64,00,00,00,00,00,00,00', main)
        self.reg("set", DEBUG_KEY, "Log.PercentageLimitationOfDiscSpace", "dword", 2**32 - 3)
        self.settings()
        self.assertEqual(self.reg_get(DEBUG_KEY, "Log.PercentageLimitationOfDiscSpace"), "90")

    def test_overwrite_switch_decides_the_discard_flag(self):
        self.reg("set", MAIN_KEY, "DiscardDamagedVideo.EnableIfOverwriteIsSet", "dword", 1)
        self.assertEqual(self.settings()["discardDamagedVideo"], "false")
        self.reg("set", MAIN_KEY, "DiscardDamagedVideo.OverwritePluginSettings", "dword", 1)
        self.assertEqual(self.settings()["discardDamagedVideo"], "true")


class LogFile(RtspCase):
    def setUp(self):
        super().setUp()
        self.logs = os.path.join(self.folder, "logs")
        os.mkdir(self.logs)
        self.reg("set", DEBUG_KEY, "Log.EnableLog", "dword", 1)
        self.reg("set", DEBUG_KEY, "Log.PathToLog", "string", self.logs)

    def log(self, *args):
        out, _ = self.run_probe("rtsp-log", *args)
        return out.rstrip("\n")

    def lines_of(self, path):
        with open(path, "rb") as f:
            data = f.read().decode()
        self.assertTrue(data.endswith("\r\n"), data)
        lines = data[:-2].split("\r\n")
        texts = []
        for line in lines:
            match = re.fullmatch(DATE + " (.*)", line)
            self.assertIsNotNone(match, line)
            texts.append(match.group(1))
        return texts

    def test_file_name_and_first_lines(self):
        path = self.log("10.1.2.3", "cam:1", "rtsp://u:pw@10.1.2.3/x", "hello")
        self.assertEqual(os.listdir(self.logs), [os.path.basename(path)])
        self.assertEqual(os.path.dirname(path), self.logs)
        self.assertRegex(os.path.basename(path), r"^Log_from_10\.1\.2\.3_cam_1_ObjectId_0x[0-9a-f]+\.txt$")
        self.assertEqual(self.lines_of(path), ["rtsp://***@10.1.2.3/x", FORWARDED, "Sending of RTCP!", "hello"])

    def test_prefix_and_first_line_from_stream_parameters(self):
        path = self.log("cam.example", "", "rtsp://cam.example/s", "--params")
        self.assertRegex(os.path.basename(path), r"^Log_from_cam\.example_PlxClient_ObjectId_0x[0-9a-f]+\.txt$")
        self.assertEqual(self.lines_of(path)[0], "cam.example")
        path = self.log("cam.example", "", "rtsp://cam.example/s")
        self.assertRegex(os.path.basename(path), r"^Log_from_cam\.example_PlxServer_ObjectId_0x[0-9a-f]+\.txt$")
        self.assertEqual(self.lines_of(path)[0], "rtsp://cam.example/s")

    def test_multicast_part(self):
        path = self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "--mcast", "239.1.1.1:5000,239.1.1.2:5002")
        self.assertRegex(os.path.basename(path),
                         r"^Log_from_10\.1\.2\.3_MCVideo_239\.1\.1\.1_port_5000_MCAudio_239\.1\.1\.2_port_5002"
                         r"_t_ObjectId_0x[0-9a-f]+\.txt$")
        path = self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "--mcast", "239.1.1.1:5000")
        self.assertRegex(os.path.basename(path), r"^Log_from_10\.1\.2\.3_MCVideo_239\.1\.1\.1_port_5000_t_ObjectId_")

    def test_host_text_cannot_leave_the_folder(self):
        path = self.log("../../x", "t", "rtsp://h/", "line")
        self.assertEqual(os.path.dirname(path), self.logs)
        self.assertRegex(os.path.basename(path), r"^Log_from_\.\._\.\._x_t_ObjectId_")
        self.assertEqual(os.listdir(self.logs), [os.path.basename(path)])
        self.assertEqual(sorted(os.listdir(self.folder)), ["logs", "registry"])

    def test_no_file(self):
        self.assertEqual(self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "--nolog", "line"), "no file")
        self.assertEqual(self.log("", "t", "rtsp://10.1.2.3/", "line"), "no file")
        self.reg("set", DEBUG_KEY, "Log.EnableLog", "dword", 0)
        self.assertEqual(self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "line"), "no file")
        self.assertEqual(os.listdir(self.logs), [])

    def test_the_disk_limit_decides_whether_the_file_is_made(self):
        # Free share, stored limit: the file is made while the free share is above 100 minus the limit.
        for free, limit, made in [(11, 90, True), (10, 90, False), (6, 200, True), (5, 200, False)]:
            with self.subTest(free=free, limit=limit):
                self.reg("set", DEBUG_KEY, "Log.PercentageLimitationOfDiscSpace", "dword", limit)
                self.env["HALCYRA_PROBE_DISK_FREE"] = str(free)
                path = self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "line")
                self.assertEqual(path != "no file", made, path)
                if made:
                    os.remove(path)
                self.assertEqual(os.listdir(self.logs), [])

    def test_detail_lines_follow_the_details_switch(self):
        path = self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "--detail", "detail line", "plain line")
        self.assertEqual(self.lines_of(path)[3:], ["detail line", "plain line"])
        self.reg("set", DEBUG_KEY, "Log.EnableDetails", "dword", 0)
        path = self.log("10.1.2.3", "t", "rtsp://10.1.2.3/", "--detail", "detail line", "plain line")
        self.assertEqual(self.lines_of(path)[3:], ["plain line"])

    def test_without_a_path_the_file_lies_beside_the_program(self):
        self.reg("delete", DEBUG_KEY, "Log.PathToLog")
        path = self.log("10.9.9.9", "beside", "rtsp://10.9.9.9/", "line")
        self.addCleanup(os.remove, path)
        self.assertEqual(os.path.dirname(path), os.path.join(os.path.dirname(os.path.realpath(PROBE)), "RTSPlogs"))
        self.assertEqual(self.lines_of(path)[3:], ["line"])
        self.assertEqual(self.reg_get(DEBUG_KEY, "Log.PathToLog"), "")


if __name__ == "__main__":
    unittest.main()
