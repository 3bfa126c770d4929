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

    def test_a_to_k(self):
        self.assertSection(("parameters", "--from", "0", "--to", "183"), 671,
                           "4ce3939a6e5aed820a1ba8a82d14e8c89d21ad40e4381fad3136bfa5f8b848b6")
        self.assertSection(("texts", "--from", "0", "--to", "183"), 855,
                           "3d7c51fd64dafd1e88b1faa34cbb6c5cde6488c1cf5e2bb95d29db28667cc2ba")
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


if __name__ == "__main__":
    unittest.main()
