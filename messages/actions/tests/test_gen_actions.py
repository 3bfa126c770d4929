#!/usr/bin/env python3
"""The action class generator refuses tables that do not check out.

Each case changes one thing in a copy of action_types.tsv or action_types_check.tsv and expects
gen_actions.py to exit with 1 and name the problem; the unchanged tables must generate.
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ACTIONS = os.path.dirname(HERE)
GENERATOR = os.path.join(ACTIONS, "gen_actions.py")
TABLE = os.path.join(ACTIONS, "action_types.tsv")
CHECK = os.path.join(ACTIONS, "action_types_check.tsv")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def replace_row(text, name, column, value):
    """The row of name with one column (by header name) replaced."""
    lines = text.split("\n")
    header = None
    for i, line in enumerate(lines):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if header is None:
            header = cells
            continue
        if cells[0] == name:
            cells[header.index(column)] = value
            lines[i] = "\t".join(cells)
            return "\n".join(lines)
    raise KeyError(name)


def drop_row(text, name):
    return "\n".join(l for l in text.split("\n") if not l.startswith(name + "\t"))


class GeneratorChecks(unittest.TestCase):
    def run_generator(self, table, check):
        with tempfile.TemporaryDirectory() as tmp:
            t = os.path.join(tmp, "types.tsv")
            c = os.path.join(tmp, "check.tsv")
            with open(t, "w", encoding="utf-8") as f:
                f.write(table)
            with open(c, "w", encoding="utf-8") as f:
                f.write(check)
            return subprocess.run([sys.executable, GENERATOR, "--table", t, "--check", c, "--out",
                                   os.path.join(tmp, "out")], capture_output=True, text=True)

    def test_the_tables_generate(self):
        result = self.run_generator(read(TABLE), read(CHECK))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_broken_main_tables_are_refused(self):
        table = read(TABLE)
        cases = [
            ("a type id moved out of its category", replace_row(table, "ZoomIn", "id", "506"), "category 3"),
            ("a type in the wrong category", replace_row(table, "ZRQOnline", "category", "12"), "category 11"),
            ("a missing type", drop_row(table, "IlluminatorDimLevel"), "257 action types"),
            ("an id used twice", replace_row(table, "ZoomOut", "id", "500"), "type id 500"),
            ("a name used twice in other case", replace_row(table, "ZoomOut", "name", "zoomin"), "also used by ZoomIn"),
            ("an unknown parameter type", replace_row(table, "PanLeft", "params", "VideoInput:vin,Temp:float"),
             "unknown parameter type"),
            ("an activity parameter that nothing uses",
             replace_row(table, "VSAlarmEnd", "activity_translation", "VideoInput=vin(VideoInput)"), "Sensor"),
            ("an action parameter without a value",
             replace_row(table, "RK4SystemReset", "activity_translation", "-"), "ClientName"),
            ("a translation of a missing parameter",
             replace_row(table, "CrossSwitch", "activity_translation", "VideoInput=vin(Camera)"), "Camera"),
            ("the sender into a text", replace_row(table, "VSSetMode", "activity_translation",
                                                    'ClientID=sender,ClientName=sender'), "sender"),
            ("a video output translated as an input",
             replace_row(table, "ClearVideoOutput", "activity_translation", "VideoOutput=vin(VideoOutput)"),
             "vin"),
            ("one activity form more that differs",
             replace_row(table, "ZRQOnline", "activity_params", "InterfaceID:i32,Extra:i32"), "activit"),
            ("a parameter named like a member of the class",
             replace_row(table, "ZRQOnline", "params", "GetValue:i32"), "taken by the class"),
            ("a resource kind outside the list", replace_row(table, "ZRQOnline", "resource_kind", "9"),
             "resource kind"),
        ]
        for what, broken, word in cases:
            with self.subTest(what):
                result = self.run_generator(broken, read(CHECK))
                self.assertEqual(result.returncode, 1, what)
                self.assertIn(word, result.stderr)

    def test_the_cross_check_catches_disagreements(self):
        check = read(CHECK)
        cases = [
            ("parameter order", replace_row(check, "AlarmMoved", "params", "MGFrom:i32,AlarmID:i64,MGTo:i32"),
             "AlarmMoved"),
            ("parameter width", replace_row(check, "ZRQSecurePM", "params", "InterfaceID:i32,Unit:i32,Status:i32"),
             "ZRQSecurePM"),
            ("parameter name", replace_row(check, "QsmServerConnectFailed", "params",
                                           "QsmServerID:i32,QsmName:str"), "QsmServerConnectFailed"),
            ("type id", replace_row(check, "IlluminatorSetDimLevel", "id", "596"), "IlluminatorSetDimLevel"),
            ("category", replace_row(check, "PlavikServerConnected", "category", "10"), "PlavikServerConnected"),
            ("resource kind", replace_row(check, "StartAlarm", "resource_kind", "1"), "StartAlarm"),
            ("local numbers", replace_row(check, "MDaskLockCamera", "local", "-"), "MDaskLockCamera"),
            ("a stale exception", replace_row(check, "CustomAction", "differs", "something"), "CustomAction"),
            ("an unknown name", replace_row(check, "CustomAction", "name", "CustomActions"), "CustomActions"),
        ]
        for what, broken, word in cases:
            with self.subTest(what):
                result = self.run_generator(read(TABLE), broken)
                self.assertEqual(result.returncode, 1, what)
                self.assertIn(word, result.stderr)
        # Removing an accepted exception makes its difference an error.
        broken = replace_row(check, "SendRawDataMSG", "differs", "-")
        result = self.run_generator(read(TABLE), broken)
        self.assertEqual(result.returncode, 1)
        self.assertIn("MessageInternal", result.stderr)

    def test_broken_accessor_columns_are_refused(self):
        table = read(TABLE)
        cases = [
            ("a command flag too few", replace_row(table, "ZoomIn", "flags", "-"), "answer IsCommand"),
            ("a consumed flag too many", replace_row(table, "ZoomOut", "flags", "IsCommand,IsConsumedByServer"),
             "IsConsumedByServer"),
            ("the switch on another type", replace_row(table, "VSSetAllArmed", "flags",
                                                       "IsCommand,IsConsumedByServer=switch,NeedsSpecialRight"),
             "by the switch"),
            ("an unknown flag", replace_row(table, "ZoomStop", "flags", "IsCommand,IsSwitch"), "bad flag"),
            ("a getter of a missing parameter", replace_row(table, "CrossSwitch", "accessors",
                                                            "GetVideoInput=Camera,GetVideoOutput=VideoOutput"),
             "no parameter Camera"),
            ("a text getter on a number", replace_row(table, "LogMessage", "accessors",
                                                      "GetID64=ClientID,GetText=Console"),
             "GetText cannot return Console"),
            ("a 64-bit getter on a 32-bit number", replace_row(table, "LogMessage", "accessors",
                                                               "GetID64=Console,GetText=LogText"),
             "GetID64 cannot return Console"),
            ("an unknown getter", replace_row(table, "PanAuto", "accessors", "GetVideoInput=VideoInput,GetSpeed=Modus"),
             "bad accessor"),
            ("a setter of a missing parameter", replace_row(table, "CrossSwitch", "accessors",
                                                            "GetVideoInput=VideoInput,Set=Mode"),
             "Set names no parameter Mode"),
            ("a setter that the getter already brings", replace_row(table, "CrossSwitch", "accessors",
                                                                    "GetVideoInput=VideoInput,Set=VideoOutput"),
             "setter of VideoOutput given twice"),
            ("a setter given twice", replace_row(table, "CrossSwitch", "accessors",
                                                 "GetVideoInput=VideoInput,Set=SwitchMode,Set=SwitchMode"),
             "setter of SwitchMode given twice"),
            ("a resource kind moved", replace_row(table, "ZoomIn", "resource_kind", "2"),
             "types of resource kind 7"),
        ]
        for what, broken, word in cases:
            with self.subTest(what):
                result = self.run_generator(broken, read(CHECK))
                self.assertEqual(result.returncode, 1, what)
                self.assertIn(word, result.stderr)


if __name__ == "__main__":
    unittest.main()
