"""The built-in platform action catalogue through plxactions-probe: every
section as UTF-8 lines, fields joined by TAB, checked against the figures of
the catalogue (digests of the whole sections, counts per class and priority)."""
import collections
import hashlib
import os
import subprocess
import unittest

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "plxactions-probe")


def probe(*args):
    done = subprocess.run([PROBE, "catalogue", *args], capture_output=True, timeout=60)
    return done.returncode, done.stdout


def section(*args):
    code, out = probe(*args)
    if code != 0:
        raise AssertionError(f"{args}: exit {code}")
    return out


def lines(out):
    return [line.split("\t") for line in out.decode("utf-8").split("\n")[:-1]]


class CatalogueProbeTest(unittest.TestCase):
    def assertDigest(self, out, digest):
        self.assertTrue(out.endswith(b"\n"))
        self.assertEqual(hashlib.sha256(out).hexdigest(), digest)

    def test_classes(self):
        out = section("classes")
        self.assertDigest(out, "ac327f4c837ad73db9fb560006a8a06c2143603d053d19938606761e9d3cf7fc")
        rows = lines(out)
        self.assertEqual([int(r[0]) for r in rows], list(range(23)))
        vca = next(r for r in rows if r[1] == "VCA")
        self.assertEqual(vca[3:], ["Video content analytics", "Video content analytics"])
        native_off = section("classes", "--native", "off")
        self.assertDigest(native_off, "c7df187cee96ce74bbca479a63f08cb47fa227d527040e02772b22d479cf3b08")
        self.assertTrue(all(r[3] == r[1] for r in lines(native_off)))

    def test_actions(self):
        out = section("actions")
        self.assertDigest(out, "b44da23de19a95186854600d2459a8d1c8a4408986ebfe40b9bb5db182ffe7fe")
        rows = lines(out)
        self.assertEqual(len(rows), 383)
        self.assertEqual([int(r[0]) for r in rows], list(range(383)))
        class_names = {int(r[0]): r[1] for r in lines(section("classes"))}
        by_class = collections.Counter(class_names[int(r[3])] for r in rows)
        self.assertEqual(by_class, {
            "CameraControl": 69, "System": 44, "Viewer": 40, "Video": 37, "Lenel": 36, "VCA": 27, "Backup": 19,
            "DigitalContacts": 18, "Logistic": 11, "POS": 10, "PP": 10, "ViewerNotification": 9, "ATM": 7,
            "RemoteExport": 7, "Device": 6, "Vezu": 6, "CashManagement": 6, "SMS": 6, "SkiData": 5, "Audio": 4,
            "EdgeRecording": 3, "LPS": 2, "CameraNotification": 1})
        self.assertEqual(collections.Counter(int(r[4]) for r in rows), {5: 356, 7: 13, 3: 12, 1: 2})
        self.assertEqual(sum(int(r[2]) for r in rows), 539616)
        for index, name, code in [(42, "CameraLightOff", 1121), (87, "CustomAction", 1008),
                                  (105, "R7VCASetCounterValue", 2132), (166, "ZIB71ResetMainboard", 1423),
                                  (220, "LiveCheck", 1007), (226, "LPRRecognition", 2140),
                                  (308, "SystemStarted", 1001)]:
            self.assertEqual(rows[index][1:3], [name, str(code)])

    def test_generic_parameters_and_event_fields(self):
        generic = section("generic")
        self.assertDigest(generic, "a70e2e964e6f4508f087963d854ccbde8499502c9362c55a134e928f4304ee76")
        rows = lines(generic)
        self.assertEqual((len(rows), rows[0][0], rows[-1][0]), (10, "Comment", "GeneralProcessingTimeStamp"))
        fields = section("eventfields")
        self.assertDigest(fields, "edb553a878b10f56c5510745120d21f3d52e6ca17877148faaad4245cb429abf")
        rows = lines(fields)
        self.assertEqual(len(rows), 20)
        self.assertTrue(all(r[0] == "GeneralEventInfo" for r in rows))
        self.assertEqual((rows[-1][1], rows[-1][6]), ("StringFieldWindowsUser", "524288"))
        self.assertEqual(sorted(int(r[6]) for r in rows), [1 << bit for bit in range(20)])

    def test_enumeration_types(self):
        out = section("enumtypes")
        self.assertDigest(out, "0d9bc1bafbd73e34cf2dbd55072b4cc53cd7b17d0aa62940e68c5999fc53d4fe")
        rows = lines(out)
        self.assertEqual(len(rows), 70)
        self.assertTrue(all(r[0] == r[0].lower() for r in rows))
        self.assertIn(["plcclienttype", "4136"], rows)
        self.assertIn(["z2ozaeventtype", "4173"], rows)

    def test_enumeration_values(self):
        out = section("enumvalues")
        self.assertDigest(out, "1f8537fe570e8fc3f76a5ceb0972dce58eda24104972327185c70be433f5a9e8")
        rows = lines(out)
        self.assertEqual(len(rows), 563)
        self.assertEqual(rows[:2], [["1", "0", "False", "False", "False"], ["1", "1", "True", "True", "True"]])
        pairs = [(int(r[0]), int(r[1])) for r in rows]
        self.assertEqual(pairs, sorted(set(pairs)))
        per_type = collections.Counter(code for code, _ in pairs)
        self.assertEqual((per_type[4185], per_type[4110], per_type[4182], per_type[4146], per_type[4105]),
                         (169, 32, 28, 1, 0))
        lenel = [r for r in rows if r[0] == "4185"]
        self.assertEqual((lenel[0][1:3], lenel[-1][1:3]), (["1", "AccessGranted"], ["2289", "AccessDeniedSpecial"]))
        by_pair = {(int(r[0]), int(r[1])): r[2:] for r in rows}
        for pair, fields in [
                ((4096, 1), ["Middle", "terminated", "Middle"]),
                ((4185, 1), ["AccessGranted", "access granted", "AccessGranted"]),
                ((4185, 847), ["AccessGrantedGenral", "access granted", "AccessGrantedGenral"]),
                ((4185, 848), ["AccessDeniedGeneral", "access denied", "AccessDeniedGeneral"]),
                ((4185, 2289), ["AccessDeniedSpecial", "access denied", "AccessDeniedSpecial"]),
                ((4193, 1), ["IncommingCall", "incomming call", "IncommingCall"]),
                ((4193, 3), ["ConectionLost", "connection lost", "ConectionLost"]),
                ((4173, 0), ["Zone", "Zone", "Kelmo/E2 VCA event type."]),
                ((4174, 0), ["Black", "Black", "Colours for LPR recognition."]),
                ((4136, 5), ["Default", "default", "Default"]),
                ((4181, 1), ["lUnknown", "access unknown", "lUnknown"]),
                ((4121, 3), ["2_5s", "2.5 s", "2_5s"]),
                ((4110, 78), ["IODuplcatedAddress", "device with duplicated address switch", "IODuplcatedAddress"]),
                ((4115, 0), ["Ok", "no warnings", "Ok"])]:
            self.assertEqual(by_pair[pair], fields)
        self.assertEqual(len(by_pair[(4185, 1936)][0]), 61)
        # The descriptions of these three types are one text per type; every other value's is its name.
        described = {code: {by_pair[p][2] for p in by_pair if p[0] == code} for code in (4173, 4174, 4175)}
        self.assertEqual([len(texts) for texts in described.values()], [1, 1, 1])
        self.assertEqual(sum(1 for p in by_pair if p[0] in described), 13)
        self.assertTrue(all(r[4] == r[2] for r in rows if int(r[0]) not in described))
        native_off = lines(section("enumvalues", "--native", "off"))
        self.assertTrue(all(r[3] == r[2] for r in native_off))
        self.assertEqual(native_off[pairs.index((4096, 1))][2:], ["Middle", "Middle", "Middle"])

    def test_parameter_and_text_sections_follow_the_actions(self):
        order = [r[1] for r in lines(section("actions"))]
        parameters = lines(section("parameters"))
        self.assertTrue(all(len(r) == 7 for r in parameters))
        positions = [order.index(r[0]) for r in parameters]
        self.assertEqual(positions, sorted(positions))
        texts = lines(section("texts", "--from", "42", "--to", "43"))
        self.assertEqual([r[0] for r in texts if "." not in r[0]], ["CameraLightOff", "CameraLightOn"])
        self.assertTrue(all(r[0].split(".")[0] in ("CameraLightOff", "CameraLightOn") and len(r) == 3
                            for r in texts))
        values = [(int(r[0]), int(r[1])) for r in lines(section("enumvalues"))]
        self.assertEqual(values, sorted(set(values)))

    def test_usage_errors(self):
        for args in [("nosuchsection",), ("classes", "--native"), ("classes", "--native", "maybe"),
                     ("classes", "--from", "x"), ("classes", "--colour", "on"), ()]:
            with self.subTest(args=args):
                self.assertEqual(probe(*args), (2, b""))
        done = subprocess.run([PROBE], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
