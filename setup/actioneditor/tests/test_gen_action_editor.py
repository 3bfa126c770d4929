#!/usr/bin/env python3
"""The action editor's table generator refuses tables that do not check out.

Each case changes one thing in copies of action_editor_types.tsv and the action table and expects
gen_action_editor.py to exit with 1 and name the problem with its file and line; the unchanged tables
must generate.
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.dirname(HERE)
GENERATOR = os.path.join(FOLDER, "gen_action_editor.py")
TABLE = os.path.join(FOLDER, "action_editor_types.tsv")
ACTIONS = os.path.join(FOLDER, "..", "..", "messages", "actions", "action_types.tsv")
TEMPLATES = os.path.join(FOLDER, "..", "..", "server", "match", "match_templates.tsv")
STRINGS = os.path.join(FOLDER, "strings.tsv")

sys.path.insert(0, os.path.join(FOLDER, "..", "..", "messages", "actions", "tests"))
from test_gen_actions import drop_row, replace_row  # noqa: E402  (the action table's test helpers)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def line_of(text, name):
    """The 1-based line of the row that starts with name."""
    for number, line in enumerate(text.split("\n"), 1):
        if line.split("\t")[0] == name:
            return number
    raise KeyError(name)


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.table = read(TABLE)
        self.actions = read(ACTIONS)

    def tearDown(self):
        self.dir.cleanup()

    def run_generator(self, table=None, actions=None):
        table_path = os.path.join(self.dir.name, "action_editor_types.tsv")
        actions_path = os.path.join(self.dir.name, "action_types.tsv")
        with open(table_path, "w", encoding="utf-8") as f:
            f.write(self.table if table is None else table)
        with open(actions_path, "w", encoding="utf-8") as f:
            f.write(self.actions if actions is None else actions)
        out = os.path.join(self.dir.name, "out", "action_editor_types.cpp")
        r = subprocess.run([sys.executable, GENERATOR, "--actions", actions_path, "--table", table_path,
                            "--out", out], capture_output=True, text=True)
        return r.returncode, r.stderr, out, table_path, actions_path

    def refused(self, *messages, **tables):
        rc, err, out, table_path, actions_path = self.run_generator(**tables)
        self.assertEqual(rc, 1, err)
        self.assertFalse(os.path.exists(out))
        for m in messages:
            m = m.replace("TABLE", table_path).replace("ACTIONS", actions_path)
            self.assertIn(m, err)
        return err

    def test_the_tables_generate_in_the_fixed_order(self):
        rc, err, out, _, _ = self.run_generator()
        self.assertEqual(rc, 0, err)
        text = read(out)
        entries = [line.strip() for line in text.split("\n") if line.startswith('    {')]
        self.assertEqual(len(entries), 258)
        self.assertEqual(entries[:5], ['{312, "AckAlarmByInstance", 7, 8},', '{313, "AckAlarmByMG", 7, 8},',
                                       '{311, "AckAlarmByType", 7, 8},', '{317, "AckAllAlarmsOnMG", 7, 8},',
                                       '{77, "ActionByName", 1, 1},'])
        # Case does not count: RedirectResource stands between RedConnection... and RedMaster...
        names = [e.split('"')[1] for e in entries]
        i = names.index("RedirectResource")
        self.assertEqual(names[i - 1:i + 2], ["RedConnectionMasterChanged", "RedirectResource", "RedMasterServerChanged"])

    def test_a_missing_type(self):
        self.refused("TABLE: 257 rows, expected 258", "TABLE: no row for action type StartAlarm (310)",
                     "TABLE: editor category 8 has 27 types, expected 28",
                     table=drop_row(self.table, "StartAlarm"))

    def test_a_wrong_editor_category(self):
        line = line_of(self.table, "StartAlarm")
        self.refused("TABLE:%d: StartAlarm (310): editor category 1, expected 8" % line,
                     "TABLE:%d: StartAlarm (310): action category 7 corresponds to editor category 8, not 1" % line,
                     "TABLE: editor category 1 has 49 types, expected 48",
                     table=replace_row(self.table, "StartAlarm", "editor_category", "1"))

    def test_video_sensor_types_split_by_id(self):
        line = line_of(self.table, "VSSetArmed")
        self.refused("TABLE:%d: VSSetArmed (601): editor category 9, expected 10" % line,
                     table=replace_row(self.table, "VSSetArmed", "editor_category", "9"))

    def test_a_wrong_action_category(self):
        line = line_of(self.actions, "StartAlarm")
        self.refused("ACTIONS:%d: StartAlarm (310): action category 1, expected 7" % line,
                     actions=replace_row(self.actions, "StartAlarm", "category", "1"))

    def test_a_duplicate(self):
        first = line_of(self.table, "StartAlarm")
        row = [l for l in self.table.split("\n") if l.startswith("StartAlarm\t")][0]
        table = self.table.rstrip("\n") + "\n" + row + "\n"
        last = len(table.rstrip("\n").split("\n"))
        self.refused("TABLE: 259 rows, expected 258",
                     "TABLE:%d: StartAlarm listed twice (first at line %d)" % (last, first), table=table)

    def test_a_name_the_action_table_lacks(self):
        line = line_of(self.table, "StartAlarm")
        self.refused("TABLE:%d: StartAlarms is no action type of ACTIONS" % line,
                     "TABLE: no row for action type StartAlarm (310)",
                     table=self.table.replace("\nStartAlarm\t", "\nStartAlarms\t"))

    def test_a_type_the_editor_table_lacks(self):
        actions = self.actions.rstrip("\n") + "\n" + "\t".join(
            ["ExtraAction", "739"] + self.actions.split("\nStartAlarm\t")[1].split("\n")[0].split("\t")[1:]) + "\n"
        err = self.refused("TABLE: no row for action type ExtraAction (739)", actions=actions)
        self.assertNotIn("StartAlarm", err)

    def test_an_order_that_does_not_begin_as_it_must(self):
        table = self.table.replace("\nAckAlarmByMG\t", "\nZAckAlarmByMG\t")
        actions = self.actions.replace("\nAckAlarmByMG\t", "\nZAckAlarmByMG\t")
        self.refused("TABLE: the order begins AckAlarmByInstance, AckAlarmByType, AckAllAlarmsOnMG, ActionByName, "
                     "ActionDataCorrupt, expected AckAlarmByInstance, AckAlarmByMG, AckAlarmByType, AckAllAlarmsOnMG, "
                     "ActionByName", table=table, actions=actions)

    def test_a_category_that_is_no_number(self):
        line = line_of(self.table, "ZoomIn")
        self.refused("TABLE:%d: ZoomIn: editor category 'three' is no number" % line,
                     table=replace_row(self.table, "ZoomIn", "editor_category", "three"))

    def test_a_missing_column(self):
        self.refused("TABLE: column editor_category missing",
                     table=self.table.replace("name\teditor_category", "name\tcategory"))

    def test_columns_to_the_right_are_allowed(self):
        lines = []
        for line in self.table.split("\n"):
            if line and not line.startswith("#"):
                line += "\tnote" if line.startswith("name\t") else "\t-"
            lines.append(line)
        rc, err, _, _, _ = self.run_generator(table="\n".join(lines))
        self.assertEqual(rc, 0, err)


class ValueControls(unittest.TestCase):
    """The value controls come from the match template table and must count 404/132/36/5/5."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.templates = read(TEMPLATES)

    def tearDown(self):
        self.dir.cleanup()

    def run_generator(self, templates):
        path = os.path.join(self.dir.name, "match_templates.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(templates)
        out = os.path.join(self.dir.name, "out", "value_controls.cpp")
        r = subprocess.run([sys.executable, GENERATOR, "--actions", ACTIONS, "--table", TABLE, "--templates", path,
                            "--controls-out", out], capture_output=True, text=True)
        return r.returncode, r.stderr, out, path

    def saved_of(self, name):
        for line in self.templates.split("\n"):
            if line.split("\t")[0] == name:
                return line.split("\t")[1]
        raise KeyError(name)

    def with_saved(self, name, saved):
        return self.templates.replace("\n%s\t%s\t" % (name, self.saved_of(name)), "\n%s\t%s\t" % (name, saved))

    def test_the_controls_by_kind(self):
        rc, err, out, _ = self.run_generator(self.templates)
        self.assertEqual(rc, 0, err)
        rows = [line.strip() for line in read(out).split("\n") if line.startswith("    {")]
        self.assertEqual(len(rows), 582)
        self.assertIn('{"VA_9_ResourceType", 9, TValueKind::Combo, TValueItems::ResourceTypes},', rows)
        self.assertIn('{"VA_613_MeasureTime", 613, TValueKind::Combo, TValueItems::MeasureTimes},', rows)
        self.assertIn('{"VA_72_DateAndTime_D", 72, TValueKind::Date, TValueItems::None},', rows)
        self.assertIn('{"VA_72_DateAndTime_T", 72, TValueKind::Time, TValueItems::None},', rows)
        self.assertIn('{"VA_343_FirstTime", 343, TValueKind::Combo, TValueItems::TrueFalse},', rows)
        self.assertFalse([r for r in rows if "MessageInternal" in r])  # the data block has none
        for kind, count in (("Spin", 404), ("Edit", 132), ("Combo", 36), ("Date", 5), ("Time", 5)):
            self.assertEqual(sum(1 for r in rows if "TValueKind::%s," % kind in r), count, kind)

    def test_a_bool_that_became_a_number_is_refused(self):
        saved = self.saved_of("VSSetArmed").replace("Armed:bool", "Armed:int32")
        rc, err, out, path = self.run_generator(self.with_saved("VSSetArmed", saved))
        self.assertEqual(rc, 1, err)
        self.assertFalse(os.path.exists(out))
        self.assertIn("%s: 405 value controls of kind Spin, expected 404" % path, err)
        self.assertIn("%s: 35 value controls of kind Combo, expected 36" % path, err)
        self.assertIn("%s: 33 True/False combos, expected 34" % path, err)

    def test_a_picker_of_another_type_is_refused(self):
        saved = self.saved_of("VSAlarmInField") + ",When:datetime"
        rc, err, _, path = self.run_generator(self.with_saved("VSAlarmInField", saved))
        self.assertEqual(rc, 1, err)
        self.assertIn("%s: 584 value controls, expected 582" % path, err)
        self.assertIn("expected 72,74,220,221,608", err)

    def test_number_widths_follow_the_64_bit_list(self):
        line = lambda name: line_of(self.templates, name)
        cases = [
            # A 64-bit name made 32-bit, a 32-bit parameter made 64-bit, the monitor group's From made 64-bit.
            ("ChangeRightProfile", "UserID:int64", "UserID:int32", "%d: 6 UserID is int32, expected int64"),
            ("RedirectResource", "OldNumber:int32", "OldNumber:int64",
             "%d: 9 OldNumber is int64, which only the 64-bit parameters are"),
            ("MoveActualAlarm", "From:int32", "From:int64", "%d: 331 From is int64, which only the 64-bit"),
            ("InformAllUsers", "From:int64", "From:int32", "%d: 67 From is int32, expected int64"),
        ]
        for name, old, new, message in cases:
            with self.subTest(name=name):
                saved = self.saved_of(name)
                self.assertIn(old, saved)
                rc, err, out, path = self.run_generator(self.with_saved(name, saved.replace(old, new)))
                self.assertEqual(rc, 1, err)
                self.assertFalse(os.path.exists(out))
                self.assertIn("%s:" % path + message % line(name), err)

    def test_a_parameter_kind_without_control_is_refused(self):
        saved = self.saved_of("VSSetArmed").replace("Armed:bool", "Armed:float")
        rc, err, _, path = self.run_generator(self.with_saved("VSSetArmed", saved))
        self.assertEqual(rc, 1, err)
        self.assertIn("VA_601_Armed: parameter kind float has no value control", err)


class RowTable(unittest.TestCase):
    """The rows of every type, checked against the lists of browse rows and links and the strings file."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.table = read(TABLE)
        self.strings = read(STRINGS)

    def tearDown(self):
        self.dir.cleanup()

    def run_generator(self, table=None, strings=None):
        table_path = os.path.join(self.dir.name, "action_editor_types.tsv")
        strings_path = os.path.join(self.dir.name, "strings.tsv")
        with open(table_path, "w", encoding="utf-8") as f:
            f.write(self.table if table is None else table)
        with open(strings_path, "w", encoding="utf-8") as f:
            f.write(self.strings if strings is None else strings)
        out = os.path.join(self.dir.name, "out", "action_type_rows.cpp")
        r = subprocess.run([sys.executable, GENERATOR, "--actions", ACTIONS, "--table", table_path, "--templates",
                            TEMPLATES, "--strings", strings_path, "--rows-out", out], capture_output=True, text=True)
        return r.returncode, r.stderr, out, table_path, strings_path

    def refused(self, *messages, **files):
        rc, err, out, table_path, strings_path = self.run_generator(**files)
        self.assertEqual(rc, 1, err)
        self.assertFalse(os.path.exists(out))
        for m in messages:
            self.assertIn(m.replace("TABLE", table_path).replace("STRINGS", strings_path), err)
        return err

    def string_line(self, ident):
        return line_of(self.strings, str(ident))

    def test_the_rows_generate(self):
        rc, err, out, _, _ = self.run_generator()
        self.assertEqual(rc, 0, err)
        text = read(out)
        rowLayouts = [line.strip() for line in text.split("\n") if line.startswith('    {"')]
        self.assertEqual(len(rowLayouts), 577)
        # ChangeRightProfile: UserID browses clients and its name goes to UserName.
        six = [s for s in rowLayouts if ", 51556, 51557, " in s]
        self.assertEqual(len(six), 1)
        self.assertRegex(six[0], r'^\{"UserID", kValueControls \+ \d+, nullptr, 51556, 51557, 12, nullptr, '
                                 r'kValueControls \+ \d+\},$')
        dated = [s for s in rowLayouts if ", 51679, 51680, " in s][0]
        self.assertNotIn("nullptr, 51679", dated)  # the time picker
        self.assertIn("{100, 4, 51001, false, ", text)
        self.assertIn("{402, 1, 51971, true, ", text)

    def test_a_missing_string(self):
        line = self.string_line(51557)
        strings = "\n".join(l for i, l in enumerate(self.strings.split("\n"), 1) if i != line)
        self.refused("STRINGS: id 51557 (the hint of UserID of ChangeRightProfile) is missing", strings=strings)

    def test_a_caption_that_is_not_the_parameter_name(self):
        line = self.string_line(51556)
        strings = self.strings.replace("\n51556\tUserID\n", "\n51556\tUser ID\n")
        self.refused("STRINGS:%d: id 51556 (the caption of UserID of ChangeRightProfile) reads 'User ID', "
                     "not the parameter's name" % line, strings=strings)

    def test_a_browse_pair_on_a_string_parameter(self):
        line = line_of(self.table, "ChangeRightProfile")
        self.refused("TABLE:%d: ChangeRightProfile: browse pair UserName=12 names a string parameter" % line,
                     table=replace_row(self.table, "ChangeRightProfile", "browse", "UserID=12,UserName=12,ProfileID=18"))

    def test_an_empty_or_changed_quoted_text(self):
        strings = self.strings.replace("\n51559\tName of the user or empty\n", "\n51559\t \n")
        self.refused("STRINGS:%d: id 51559 (the hint of UserName of ChangeRightProfile) is empty"
                     % self.string_line(51559), "id 51559 reads ' ', expected 'Name of the user or empty'",
                     strings=strings)

    def test_a_plain_row_made_a_browse_row(self):
        line = line_of(self.table, "VideoThresholdRequest")
        self.refused("TABLE:%d: VideoThresholdRequest: VideoInput is a browse row (kind 1), which it must not be" % line,
                     table=replace_row(self.table, "VideoThresholdRequest", "browse", "Client=12,VideoInput=1"))

    def test_a_kind_that_is_never_given(self):
        line = line_of(self.table, "DisconnectUser")
        self.refused("TABLE:%d: DisconnectUser: browse kind 13 of AdminID is never given" % line,
                     "TABLE:%d: DisconnectUser: browse pair AdminID=13, expected AdminID=12" % line,
                     table=replace_row(self.table, "DisconnectUser", "browse", "UserID=12,AdminID=13"))

    def test_links_that_differ_from_the_lists(self):
        line = line_of(self.table, "InformUserMSG")
        self.refused("TABLE:%d: InformUserMSG: name link of To is ToName, expected none" % line,
                     table=replace_row(self.table, "InformUserMSG", "name_links", "From>FromName,To>ToName,MessageID>MessageName"))
        line = line_of(self.table, "SystemError")
        self.refused("TABLE:%d: SystemError: number link of ErrorSubCode is none, expected ErrorCode" % line,
                     table=replace_row(self.table, "SystemError", "number_links", "-"))

    def test_a_wrong_description_id_or_special_flag(self):
        line = line_of(self.table, "CrossSwitch")
        self.refused("TABLE:%d: CrossSwitch: description id 51002, its block begins at 51001" % line,
                     table=replace_row(self.table, "CrossSwitch", "description_id", "51002"))
        self.refused("TABLE:%d: CrossSwitch: special 1, expected 0" % line,
                     table=replace_row(self.table, "CrossSwitch", "special", "1"))


if __name__ == "__main__":
    unittest.main()
