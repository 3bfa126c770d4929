"""The Mrv action text maps through plxactions-probe: the map entries as the
probe lists them, restore and description of single texts, and every row of
the map tables: the Mrv text its description writes, composed here from the
text grammar and the step rules, restores to an action holding each value and
is written back unchanged."""
import hashlib
import os
import subprocess
import unittest

from mrv_texts import compose, table_rows

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "plxactions-probe")


def probe(command, lines=()):
    text = "".join(line + "\n" for line in lines)
    done = subprocess.run([PROBE, command], input=text.encode("utf-8"), capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"{command}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def converted(command, lines):
    out = probe(command, lines).decode("utf-8").split("\n")
    assert out[-1] == "", out[-1]
    return out[:-1]


class ProbeCasesTest(unittest.TestCase):
    def test_the_entries_in_construction_order(self):
        out = probe("mrv-steps")
        self.assertTrue(out.endswith(b"\n"))
        self.assertEqual(hashlib.sha256(out).hexdigest(),
                         "c304926417352dc5d72970147c45f3b1b867b90b11af7b0939b384e138decb1a")
        rows = [line.split("\t") for line in out.decode("utf-8").split("\n")[:-1]]
        self.assertEqual([int(r[0]) for r in rows], list(range(67)))
        self.assertEqual(rows[2], ["2", "UserLogin", "UserLogin",
                                   'User1 String; User2 String "User2"; Host String; ClientHost String "ClientHost"; '
                                   'ClientType Enum "ClientType" 4136; ClientAccount String "ClientAccount"',
                                   'User1 String; User2 String "User2: "; Host String; ClientHost String '
                                   '"ClientHost: "; ClientType Int32 "ClientType: "; ClientAccount String '
                                   '"ClientAccount: "', "-"])
        self.assertEqual(rows[-1][:2], ["66", "BlockingFilterDeactivate"])

    def test_restore(self):
        cases = [
            ('UserLogin("admin", "pc1", User2: "boss")', 'UserLogin (User1: "admin", Host: "pc1")'),
            ('UserLogin("admin", User2: "boss", "pc1")', 'UserLogin (User1: "admin", User2: "boss", Host: "pc1")'),
            ('userlogin("a", user2: "b", "h", ClientType: 3)',
             'UserLogin (User1: "a", User2: "b", Host: "h", ClientType: 3)'),
            ('!UserLogin("a")', "-"),
            ('UserLogin("a"', "-"),
            ("NoSuchAction(1)", "-"),
            ("ABCDisconnect(1, 2)", "ABCDisconnect ()"),
            ('SetWatchdog("x")', "SetWatchdog (Timeout: 0)"),
            ("SetTestPictureMode(5, 2)", "SetTestPictureMode (Channel: 5, Mode: 1)"),
            ('SensorAudioAlarm({ 12, 3, "Gate" })', 'SensorAudioAlarm (Channel: { 12, 3, "Gate" })'),
            ('StopEvent("Door")', 'StopEvent (TypeID: "Door")'),
            ('StopEvent({ 12, "Door" })', 'StopEvent (TypeID: { 12, "Door" })'),
            ('ChangeADParameterSet(7, { "00112233-4455-6677-8899-AABBCCDDEEFF", "Set A" })',
             'ChangeADParameterSet (Channel: 7, ParameterSet: { "00112233-4455-6677-8899-aabbccddeeff", "Set A" })'),
            ('ChangeADParameterSet(7, { "nope", "Set A" }, 9)', "ChangeADParameterSet (Channel: 7)"),
            ("SensorVideoAlarm(3, 0, AlarmArea: {1, 2, 40000, 4})",
             "SensorVideoAlarm (Channel: 3, SensorType: 0, AlarmArea: { 1, 2, -25536, 4 })"),
            ("SensorVideoAlarm(3, 2, VMDGroup: 1, ADArea: 2)", "SensorVideoAlarm (Channel: 3, SensorType: 2, VMDGroup: 1)"),
            ('FRCNotification(2, XMLInfo: "<a/>", Param: 5)', 'FRCNotification (Notification: 2, XMLInfo: "<a/>")'),
            ('CustomAction(4294967303, "x")', 'CustomAction (Int: 4294967303, String: "x")'),
            ('SystemError(1, 2, WindowsError: 5, "boom")', "SystemError (Source: 1, Message: 2, WindowsError: 5)"),
            ('SetClock("2024/03/05 12:00:00,000 GMT+01:00")', 'SetClock (Date: "2024/03/05 12:00:00,000 GMT+01:00")'),
            ('SetClock("yesterday")', "SetClock ()"),
            # A double written with its bare point and a signed tuple read whole.
            ("SensorVideoAlarm(3, 0, AlarmArea: { -1, 2, -3, 4 }, VMDZone: 2.)",
             "SensorVideoAlarm (Channel: 3, SensorType: 0, AlarmArea: { -1, 2, -3, 4 })"),
        ]
        self.assertEqual(converted("mrv-restore", [c[0] for c in cases]), [c[1] for c in cases])

    def test_describe(self):
        cases = [
            ('UserLogin (User1: "a", Host: "h")', 'UserLogin ("a", "h")'),
            ('UserLogin (User1: "a", User2: "b", Host: "h")', 'UserLogin ("a", User2: "b", "h")'),
            ("SensorAudioAlarm (Channel: 5)", "SensorAudioAlarm (5)"),
            ('StopEvent (TypeID: { 12, "Door" })', 'StopEvent ({ 12, "Door" })'),
            ("ABCDisconnect ()", "ABCDisconnect ()"),
            ("ChangeADParameterSet (Channel: 7)", 'ChangeADParameterSet (7, "")'),
            ("SetWatchdog ()", "SetWatchdog (0)"),
            ("CustomAction ()", 'CustomAction (0, "")'),
            ("SetClock ()", 'SetClock ("1601/01/01 00:00:00,000 GMT+00:00")'),
            ("SensorVideoAlarm (Channel: 3, SensorType: 0, AlarmArea: { 1, 2, -25536, 4 })",
             "SensorVideoAlarm (3, 0, AlarmArea: { 1, 2, -25536, 4 })"),
            ("AxleLoad (TollGateNumber: 1)", "-"),
            ("no action", "-"),
        ]
        self.assertEqual(converted("mrv-describe", [c[0] for c in cases]), [c[1] for c in cases])
        self.assertEqual(converted("mrv-restore", ["SensorVideoAlarm (3, 0, AlarmArea: { 1, 2, -25536, 4 })"]),
                         ["SensorVideoAlarm (Channel: 3, SensorType: 0, AlarmArea: { 1, 2, -25536, 4 })"])

    def test_a_failure_is_reported_and_the_next_line_follows(self):
        out = converted("mrv-describe", ['SetClock (Date: "2024/13/45 12:00:00,000 GMT+01:00")', "SetWatchdog ()"])
        self.assertTrue(out[0].startswith("!") and len(out[0]) > 1, out[0])
        self.assertEqual(out[1], "SetWatchdog (0)")


class EveryRowTest(unittest.TestCase):
    def test_every_described_row_restores_and_describes_back(self):
        rows = [r for r in table_rows() if r["describe"] != "none" and r["special"] == "-"]
        self.assertGreaterEqual(len(rows), 67)
        composed, expected = [], []
        for index, row in enumerate(rows):
            text, values = compose(row, index)
            composed.append(text)
            expected.append(values)
        restored = converted("mrv-restore", composed)
        for text, platform, values in zip(composed, restored, expected):
            with self.subTest(text):
                self.assertNotEqual(platform, "-")
                for parameter, value in values:
                    self.assertTrue(f"({parameter}: {value}" in platform or f", {parameter}: {value}" in platform,
                                    f"{parameter}: {value} not in {platform}")
                self.assertEqual(platform.count(": "), len(values) + sum(v.count(": ") for _, v in values))
        self.assertEqual(converted("mrv-describe", restored), composed)


if __name__ == "__main__":
    unittest.main()
