"""The action definitions of the built-in platform action catalogue through
plxactions-probe: the parameter words and texts of every action, checked against
the digests of the whole sections and against single actions."""
import hashlib
import os
import subprocess
import unittest

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "plxactions-probe")


def section(*args):
    done = subprocess.run([PROBE, "catalogue", *args], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{args}: exit {done.returncode}")
    return done.stdout


def lines(out):
    return [line.split("\t") for line in out.decode("utf-8").split("\n")[:-1]]


def definitions(first, last, *options):
    """{action: (display name, description, [parameter rows])} of the actions first
    to last, each parameter row (name, type, domain, priority, enum, mask, display
    name, description) with the numbers as int."""
    texts = lines(section("texts", "--from", str(first), "--to", str(last), *options))
    words = lines(section("parameters", "--from", str(first), "--to", str(last), *options))
    result = {}
    parameters = iter(words)
    for entry, display, description in texts:
        action, _, name = entry.partition(".")
        if not name:
            result[action] = (display, description, [])
            continue
        row = next(parameters)
        assert row[:2] == [action, name], (row, entry)
        result[action][2].append((name, *map(int, row[2:]), display, description))
    return result


class DefinitionsTest(unittest.TestCase):
    def assertSection(self, args, count, digest):
        out = section(*args)
        self.assertTrue(out.endswith(b"\n"))
        self.assertEqual((out.count(b"\n"), hashlib.sha256(out).hexdigest()), (count, digest), args)

    def assertParameter(self, actions, action, name, expected):
        """expected: the leading fields of the parameter row after its name."""
        row = next((r for r in actions[action][2] if r[0] == name), None)
        self.assertIsNotNone(row, f"{action}.{name}")
        self.assertEqual(row[1:1 + len(expected)], tuple(expected), f"{action}.{name}")

    def test_section_digests(self):
        # (options, parameters section, texts section), each as (lines, SHA-256).
        cases = [
            (("--from", "0", "--to", "183"),
             (671, "4ce3939a6e5aed820a1ba8a82d14e8c89d21ad40e4381fad3136bfa5f8b848b6"),
             (855, "3d7c51fd64dafd1e88b1faa34cbb6c5cde6488c1cf5e2bb95d29db28667cc2ba")),
            (("--from", "184", "--to", "382"),
             (947, "31b689a8ab363957e6ab6bf348fb364dc3c6195b7c94434db555213ecffc0733"),
             (1146, "77da5f9b17961dfe08405e84c572f2a26d28f736c112c80c56ef810f4dafdee1")),
            ((),
             (1618, "a364de78194a07d9334edf10484947ea1162794af60b7bcb662cf758f3a9f3f0"),
             (2001, "4c8e73f18cad3ab92b2fa6104a57458b9797ecd33dbc27cb44964f3d851577ca")),
        ]
        for options, parameters, texts in cases:
            with self.subTest(options=options):
                self.assertSection(("parameters", *options), *parameters)
                self.assertSection(("texts", *options), *texts)

    def test_a_to_k(self):
        actions = definitions(0, 183)
        self.assertEqual(len(actions), 184)
        self.assertEqual(actions["ABCConnect"][:2], ("ABC connect", "Connect audio back channel."))
        self.assertEqual(definitions(0, 0, "--native", "off")["ABCConnect"][:2],
                         ("ABCConnect", "Connect audio back channel."))
        self.assertEqual(actions["ABCPlayFile"][2], [
            ("FileID", 3, 0, 5, 0, 16, "file ID", "File ID."),
            ("FileName", 5, 0, 5, 0, 256, "file name", "Name of the file."),
            ("AutoRepeat", 1, 0, 5, 0, 1, "repeat", "Repeat file automatically")])
        for name in ["ABCDisconnect", "AbortAllAutoBackups", "CaseOpened", "CaseClosed", "ObsilaAnalyticsLiveCheck",
                     "ZIB71ResetMainboard", "ZIB71WDActivate", "ZIB71WDDeactivate", "ZIB71WDTrigger",
                     "KillAllEvents"]:
            self.assertEqual(actions[name][2], [], name)
        self.assertEqual(sum(1 for a in actions.values() if not a[2]), 10)
        cases = [
            ("ACSRawAnswer", "ACSData", (5, 0, 5, 0, 512, "answer", "ACS answer.")),
            ("ACSRawData", "ACSData", (5, 0, 5, 0, 512, "data", "ACS data.")),
            ("AutoFocusOn", "Camera", (9, 8, 5, 0, 273, "PTZ head")),
            ("CameraAreaZoom", "Camera", (9, 8, 5, 0, 0, "PTZ head")),
            ("CustomAction", "Int", (3,)),
            ("ChannelError", "WindowsError", (2, 15, 5, 0, 0)),
            ("InfoEvent", "ForeignKey", (3, 17, 7, 0, 64)),
            ("InitializeRemoteExport", "Device", (7, 0, 5, 0, 96, "device GUID", "Ostrel device GUID.")),
            ("FaceRecResult", "ResultDataSet", (12, 0, 8, 0, 0)),
            ("FaceRecResult", "ID", (5, 0, 6, 0, 256)),
            ("R7VCAAlarm", "Type", (2, 0, 5, 4173, 0)),
            ("R7VCAAlarm", "ObjectInfo", (5, 0, 9)),
            ("R7VCAAlarmFinished", "ZoneID", (2, 0, 5, 0, 0, "zone ID>", "Zone ID of triggered zone.")),
            ("ObsilaSceneValidationAlarm", "ReportData", (5, 0, 9, 0, 512, "Area ID", "Area ID")),
            ("ObsilaADAlarm", "AlarmArea", (5, 0, 9)),
            ("ObsilaVMDAlarm", "AlarmArea", (11, 0, 5, 0, 32)),
        ]
        for action, name, expected in cases:
            with self.subTest(f"{action}.{name}"):
                self.assertParameter(actions, action, name, expected)
        self.assertEqual(len(actions["FaceRecResult"][2]), 18)
        self.assertEqual(len(actions["R7VCAAlarm"][2]), 10)

    def test_l_to_z(self):
        actions = definitions(184, 382)
        self.assertEqual(len(actions), 199)
        self.assertEqual(len(actions["LenelAccessEvent"][2]), 21)
        self.assertEqual(actions["LenelAccessEvent"][2][0][:7], ("SubType", 2, 0, 5, 4185, 1, "SubType"))
        self.assertEqual(actions["LenelGenericEvent"][2][0][:6], ("ID", 2, 0, 5, 4185, 1))
        self.assertEqual(actions["LenelIntrusionDoor"][2][6][0], "Hostname")
        self.assertEqual(actions["LenelIntrusionDoorResponse"][2][2][0], "Hostname")
        for name in ["LenelRefreshNames", "RedundantPowerFailure", "RedundantPowerOk", "ResetMainboard",
                     "RIDOViewerCleared", "StopAllEvents", "WatchdogActivate", "WatchdogDeactivate",
                     "WatchdogTrigger"]:
            self.assertEqual(actions[name][2], [], name)
        self.assertEqual(sum(1 for a in actions.values() if not a[2]), 9)
        logout = actions["UserLogout"][2]
        self.assertEqual([r[0] for r in logout], ["User1", "User2", "Host", "ClientHost", "ClientType",
                                                  "ClientAccount"])
        self.assertEqual(logout[2][5], 0)
        self.assertEqual([r[2:4] for r in logout[:2]], [(1, 3), (1, 5)])
        self.assertEqual(len(actions["VideoResult"][2]), 20)
        self.assertParameter(actions, "VideoResult", "ResultDataSet", (12, 0, 6, 0, 0))
        self.assertParameter(actions, "TransferBinaryChannelBuffer", "Parameter", (5, 0, 10))
        self.assertParameter(actions, "TransferBinaryBuffer", "Parameter", (5, 0, 5))
        plaza = [r[0] for r in actions["PlazaTransaction"][2]]
        for row in actions["PlazaTransaction"][2][plaza.index("OperationalDate"):plaza.index("OperationMode") + 1]:
            self.assertEqual(row[3], 6, row[0])
        self.assertParameter(actions, "PlazaTransaction", "OtherData", (5, 0, 7))
        self.assertParameter(actions, "ViewerShowAlarmByType", "TypeID", (8, 10, 5, 0, 544, "alarm type"))
        self.assertEqual(actions["SkidataEntry"][2][2][0], "TranscactionID")
        self.assertEqual(actions["VideoSourceChanged"][0], "Video source has changed")
        order = [r[1] for r in lines(section("actions"))]
        self.assertEqual(order[273:275], ["SetClientVCA", "SetClock"])
        self.assertEqual(actions["SetClientVCA"][:2], ("Enable client VCA", "Enable client VCA"))

    def test_every_action_has_its_own_texts(self):
        # Every action has its own texts; none shows its name in place of a text.
        for action, (display, description, parameters) in definitions(0, 382).items():
            self.assertNotEqual((display, description), (action, action), action)


if __name__ == "__main__":
    unittest.main()
