"""The Mrv action text maps through plxactions-probe: the map entries as the
probe lists them, restore and description of single texts, and every row of
the map tables: the Mrv text its restore steps read, composed here from the
text grammar and the step rules, restores to an action holding each value and
is written back as the row's description writes it (the Ex rows through the
entry of the action they create, the push AF entry as a raw output text)."""
import hashlib
import os
import subprocess
import unittest

from mrv_texts import compose, exceptions, table_rows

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
                         "2f792b0b0d1207245274774f2c8f108ff9bf1a96acc814bdcb765e409df5a9aa")
        lines = out.decode("utf-8").split("\n")[:-1]
        rows = [line.split("\t") for line in lines]
        self.assertEqual([int(r[0]) for r in rows], list(range(330)))
        for first, last, digest in [
                (0, 66, "c304926417352dc5d72970147c45f3b1b867b90b11af7b0939b384e138decb1a"),
                (67, 175, "a9846359c882fd55bae9d9457eaceb601c41d5b2cc0a02e6207845dad0237583"),
                (176, 262, "08549b5dbf016f20eec32143857127056b462061f2b07b2915306e2f3bdabc51"),
                (263, 329, "1612dcedc82a693716ebe6d8a4201f792f057cb45d550be7dde27820e09eeb49")]:
            with self.subTest(first=first):
                stretch = "".join(line + "\n" for line in lines[first:last + 1]).encode("utf-8")
                self.assertEqual(hashlib.sha256(stretch).hexdigest(), digest)
        self.assertEqual([rows[i][1] for i in (67, 176, 263)], ["PanRight", "StartAutoBackup", "LenelSecurityEvent"])
        self.assertEqual(rows[127], ["127", "MoveToAbsolutePositionEx", "MoveToAbsolutePosition",
                                     "Camera MediaChannel; Alpha Double; Beta Double; Zoom Double; Focus Double",
                                     "none", "-"])
        self.assertEqual(rows[298][1], "ObsilaVMXAlarm")
        self.assertEqual(rows[298][-1], "vmx")
        # The description list leaves out the four keys described by none.
        described = [r[1] for r in rows if r[4] != "none"]
        self.assertEqual(len(described), 326)
        self.assertEqual((described.index("StartAutoBackup"), described.index("LenelSecurityEvent")), (172, 259))
        self.assertEqual(rows[2], ["2", "UserLogin", "UserLogin",
                                   'User1 String; User2 String "User2"; Host String; ClientHost String "ClientHost"; '
                                   'ClientType Enum "ClientType" 4136; ClientAccount String "ClientAccount"',
                                   'User1 String; User2 String "User2: "; Host String; ClientHost String '
                                   '"ClientHost: "; ClientType Int32 "ClientType: "; ClientAccount String '
                                   '"ClientAccount: "', "-"])
        self.assertEqual(rows[66][:2], ["66", "BlockingFilterDeactivate"])
        self.assertEqual(rows[-1][:2], ["329", "PPDeviceOffline"])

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


DATE = '"2024/03/05 12:00:00,000 GMT+01:00"'


class LaterEntriesTest(unittest.TestCase):
    """The camera, viewer, backup to logistics and Lenel to PP entries, with their special forms."""

    def assertChain(self, cases):
        """Each case: an Mrv text, its platform text, and the Mrv text that platform text is described as."""
        restored = converted("mrv-restore", [c[0] for c in cases])
        self.assertEqual(restored, [c[1] for c in cases])
        self.assertEqual(converted("mrv-describe", restored), [c[2] for c in cases])

    def test_the_move_entries_and_their_ex_keys(self):
        self.assertChain([
            ("MoveToAbsolutePositionEx(3, 10.5, -20.25, 2.5, 1.5)",
             "MoveToAbsolutePosition (Camera: 3, Alpha: 10.5, Beta: -20.25, Zoom: 2.5, Focus: 1.5)",
             "MoveToAbsolutePositionEx (3, 10.5, -20.25, 2.5, 1.5)"),
            ("MoveToAbsolutePosition(3, 10.5, -20.25, 1.5, 0.5)",
             "MoveToAbsolutePosition (Camera: 3, Alpha: 10.5, Beta: -20.25, SpeedAlpha: 1.5, SpeedBeta: 0.5)",
             "MoveToAbsolutePosition (3, 10.5, -20.25, 1.5, 0.5)"),
            ("MoveToRelativePositionEx(3, 1.0, 2.0, 3.0, 4.0)",
             "MoveToRelativePosition (Camera: 3, Alpha: 1, Beta: 2, Zoom: 3, Focus: 4)",
             "MoveToRelativePositionEx (3, 1., 2., 3., 4.)"),
            # The written Ex text, its doubles ending in their points, reads back the same.
            ("MoveToRelativePositionEx (3, 1., 2., 3., 4.)",
             "MoveToRelativePosition (Camera: 3, Alpha: 1, Beta: 2, Zoom: 3, Focus: 4)",
             "MoveToRelativePositionEx (3, 1., 2., 3., 4.)"),
        ])
        self.assertEqual(converted("mrv-describe", ["MoveToAbsolutePosition (Camera: 3, Zoom: 2, SpeedAlpha: 1)"]),
                         ["MoveToAbsolutePositionEx (3, 0., 0., 2., 0.)"])

    def test_push_af_and_the_keys_only_restored(self):
        self.assertEqual(converted("mrv-describe", ["CameraPushAF (Camera: 4)"]), ['CameraRAWOutput (4, "FocusPushAF")'])
        self.assertEqual(len('"FocusPushAF"'), 13)
        area = ("CameraAreaZoom (Camera: 2, X: 0.5, Y: 0.25, ZoomDirection: 1, RectangleWidth: 10, RectangleHeight: 20, "
                "Width: 640, Height: 480)")
        info = 'InfoEvent (EventID: 5, Status: 1, ForeignKey: 9, Note: "n")'
        self.assertEqual(converted("mrv-restore", ['CameraRAWOutput (4, "FocusPushAF")', 'CameraPushAF(4, "x")',
                                                   "CameraAreaZoom(2, 0.5, 0.25, 1, 10, 20, 640, 480)",
                                                   'InfoEvent(5, 1, ForeignKey: 9, "n")']),
                         ['CameraRAWOutput (Camera: 4, Output: "FocusPushAF")', "CameraPushAF (Camera: 4)", area, info])
        self.assertEqual(converted("mrv-describe", [area, info]), ["-", "-"])

    def test_labels_and_positions(self):
        self.assertEqual(converted("mrv-restore", [
            'ViewerShowAlarmByType(1, "Door", 7)',
            'ViewerShowAlarmByType(1, "Door", ForeignKey: 99, 7)',
            'PanvaultModification(1, "nope", "Vault")',
            'ATMTransaction(Photostep: "A", 1, 4)',
            'LPSPositionData(5, ScannerID: "S1", 10, 20)',
            'LPSPositionData(5, LScannerID: "S1", 10, 20)',
            f"DatabaseRecordingInfoTotal(1, 0, 0, 1.5, 2.5, 3.5, 4.5, 5.5, 6, 7, 8, RecordingDepth: 9.5, "
            f"OldestItem: {DATE})",
        ]), [
            'ViewerShowAlarmByType (Viewer: 1, TypeID: "Door", PlayMode: 7)',
            'ViewerShowAlarmByType (Viewer: 1, TypeID: "Door", ForeignKey: 99, PlayMode: 7)',
            'PanvaultModification (Viewer: 1, PanvaultName: "Vault")',
            'ATMTransaction (ATMName: "A", NewTransaction: 1, Photostep: 4)',
            "LPSPositionData (TagID: 5, X: 0, Y: 10, AreaID: 20)",
            'LPSPositionData (TagID: 5, ScannerID: "S1", X: 10, Y: 20)',
            "DatabaseRecordingInfoTotal (NoVideoRecording: 1, NoAudioRecording: 0, NoRecordingAtAll: 0, "
            "VideoSamplesPerSecond: 1.5, VideoMBPerSecond: 2.5, AudioSamplesPerSecond: 3.5, AudioMBPerSecond: 4.5, "
            "WriteWaitTimesPercent: 5.5, TotalCapacity: 6, FreeCapacity: 7, AllocatedCapacity: 8, RecordingDepth: 9.5)",
        ])
        self.assertEqual(converted("mrv-describe", [
            'LPSPositionData (TagID: 5, ScannerID: "S1", X: 10, Y: 20)',
            f'POSData (POSName: "Till", TimeStamp: {DATE}, Price: 2.5)',
        ]), ['LPSPositionData (5, ScannerID: "S1", 10, 20, 0, 0)', f'POSData ("Till", {DATE}, Price: 2.5)'])

    def test_zone_and_fence_numbers(self):
        rest = "AlarmGroup: 2, TrackID: 5, AlarmArea: { 1, 2, 3, 4 }"
        self.assertChain([
            (f"ObsilaVMXAlarm(3, VirtualFenceNumber: 7, {rest})",
             "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 1, Number: 7, Group: 2, TrackID: 5, "
             "AlarmArea: { 1, 2, 3, 4 })", f"ObsilaVMXAlarm (3, VirtualFenceNumber: 7, {rest})"),
            (f"ObsilaVMXAlarm(3, SterileZoneNumber: 7, {rest})",
             "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 0, Number: 7, Group: 2, TrackID: 5, "
             "AlarmArea: { 1, 2, 3, 4 })", f"ObsilaVMXAlarm (3, SterileZoneNumber: 7, {rest})"),
            ("ObsilaVMXAlarm(3, SterileZoneNumber: 1, VirtualFenceNumber: 2)",
             "ObsilaVMXAlarm (Channel: 3, SterileZoneNumber: 1, VirtualFenceNumber: 2)", "ObsilaVMXAlarm (3)"),
            ("ObsilaVMXAlarm(3, SterileZoneNumber: 1, SterileZoneNumber: 2)",
             "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 0, Number: 2)", "ObsilaVMXAlarm (3, SterileZoneNumber: 2)"),
            # The number found after the group token: the current token moves onto it, so no later step takes one.
            ("ObsilaVMXAlarm(3, AlarmGroup: 2, SterileZoneNumber: 7, TrackID: 5, AlarmArea: { 1, 2, 3, 4 })",
             "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 0, Number: 7)", "ObsilaVMXAlarm (3, SterileZoneNumber: 7)"),
        ])
        self.assertEqual(converted("mrv-describe", ["ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 2147483647, Number: 7)",
                                                    "ObsilaVMXAlarm (Channel: 3, Number: 7)"]),
                         ["ObsilaVMXAlarm (3)", "ObsilaVMXAlarm (3)"])

    def test_lenel_events(self):
        self.assertChain([
            ('LenelSecurityEvent(ID: 2, Panel: "P", "desc")', 'LenelSecurityEvent (Panel: "P", Description: "desc", ID: 2)',
             'LenelSecurityEvent (ID: 2, Panel: "P", "desc")'),
            ('LenelAlarmInput("m", "n", "h", 1, 2, 3, 7)',
             'LenelAlarmInput (Method: "m", Name: "n", Hostname: "h", ID: 1, PanelID: 2, AlarmPanelID: 3, InputID: 7)',
             'LenelAlarmInput ("m", "n", "h", 1, 2, 3, 7)'),
        ])
        # The Int64 step keeps a number beyond the catalogue's Int32.
        self.assertEqual(converted("mrv-restore", ['LenelAlarmInput("m", "n", "h", 1, 2, 3, 4294967296)']),
                         ['LenelAlarmInput (Method: "m", Name: "n", Hostname: "h", ID: 1, PanelID: 2, AlarmPanelID: 3, '
                          'InputID: 4294967296)'])

    def test_keys_without_steps(self):
        keys = ["AbortAllAutoBackups", "RIDOViewerCleared", "ZIB71WDActivate", "ZIB71WDDeactivate", "ZIB71WDTrigger",
                "ZIB71ResetMainboard", "WatchdogActivate", "WatchdogDeactivate", "WatchdogTrigger", "ResetMainboard",
                "CaseOpened", "CaseClosed", "LenelRefreshNames", "ObsilaAnalyticsLiveCheck"]
        restored = converted("mrv-restore", [f'{key}(1, "two")' for key in keys])
        self.assertEqual(restored, [f"{key} ()" for key in keys])
        self.assertEqual(converted("mrv-describe", restored), [f"{key} ()" for key in keys])


class EveryRowTest(unittest.TestCase):
    @staticmethod
    def written_back(row, index):
        """The Mrv text the restored action of a row's restore text is described as, or "-"."""
        if row["creates"] != row["key"]:
            # An Ex key: the created action's entry writes the Ex text with the same values.
            return compose(row, index, "restore")[0]
        if row["describe"] == "none":
            return "-"
        if row["special"] == "pushaf":
            return f'CameraRAWOutput ({compose(row, index)[1][0][1]}, "FocusPushAF")'
        text, values = compose(row, index)
        for parameter, value in values:
            if (row["key"], parameter) in exceptions("type"):
                # Read from the platform text, the Int64 value takes the catalogue's Int32 type: its low 32 bits.
                text = text.replace(value, str((int(value) + 2**31) % 2**32 - 2**31))
        return text

    def test_every_row_restores_and_describes_back(self):
        rows = table_rows()
        self.assertEqual(len(rows), 330)
        composed, expected = [], []
        for index, row in enumerate(rows):
            text, values = compose(row, index, "restore")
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
        described = converted("mrv-describe", restored)
        for index, (row, text) in enumerate(zip(rows, described)):
            with self.subTest(row["key"]):
                self.assertEqual(text, self.written_back(row, index))


if __name__ == "__main__":
    unittest.main()
