#!/usr/bin/env python3
"""Generates the action editor's table of the system action types.

Usage: gen_action_editor.py --actions action_types.tsv --table action_editor_types.tsv [--out FILE]
                            [--templates match_templates.tsv --controls-out FILE]

Joins action_editor_types.tsv to the action table (messages/actions/action_types.tsv, read through
action_table.py) by name and writes one translation unit: the 258 types in the editor's fixed order (names
compared without regard to ASCII case), each with type id, name, action category and editor category, and the
index of each type id into that order.

Every problem is printed as "file:line: text" (or "file: text") and the exit code is 1, which fails the build:
a row count other than 258, a name that the action table lacks, an action type without a row, a name listed
twice, an editor category or an action category that differs from its range table, an action category whose
editor category does not correspond, a group of the wrong size, an order that does not begin as it must.
"""

import argparse
import os
import sys

# action_table.py and gen_actions.py, beside the action table of the source tree.
ACTION_TABLE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "messages", "actions")

TOTAL_TYPES = 258
HIGHEST_ID = 738

# Editor category: (number of types, type ids).
EDITOR_CATEGORIES = {
    1: (48, "1,2,6-9,49-52,58-77,80-84,90-93,220,221,401,402,460-464"),
    2: (3, "3-5"),
    3: (70, "303,306-308,380-383,390-393,500-505,510-516,520-555,560-562,568-573"),
    4: (14, "100-113"),
    5: (5, "203,204,210-212"),
    6: (2, "300,301"),
    7: (9, "411-419"),
    8: (28, "310-318,320-322,331-334,341-352"),
    9: (12, "613-622,625,626"),
    10: (14, "601-612,623,624"),
    11: (3, "450-452"),
    12: (31, "700-702,705-718,720-724,730-738"),
    13: (16, "580-595"),
    14: (3, "455-457"),
}

# Action category by type id; every id outside these ranges has action category 1.
ACTION_CATEGORIES = {
    2: "3-5",
    3: "303,306-308,380-383,390-393,500-505,510-516,520-555,560-562,568-573",
    4: "100-113",
    5: "203,204,210-212",
    6: "300,301",
    7: "310-318,320-322,331-334,341-352",
    8: "601-626",
    9: "411-419",
    10: "450-452",
    11: "700-702,705-718,720-724,730-738",
    12: "580-595",
    13: "455-457",
}

# Action category -> editor category; video sensors (8) split by type id.
CORRESPONDENCE = {1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 8, 9: 7, 10: 11, 11: 12, 12: 13, 13: 14}
VIDEO_SENSOR_INFO = "613-622,625,626"  # editor category 9; the other video sensor types are 10

FIRST_IN_ORDER = ["AckAlarmByInstance", "AckAlarmByMG", "AckAlarmByType", "AckAllAlarmsOnMG", "ActionByName"]


# Value control kinds and how many the dialog carries of each.
VALUE_CONTROL_COUNTS = {"Spin": 404, "Edit": 132, "Combo": 36, "Date": 5, "Time": 5}
TOTAL_VALUE_CONTROLS = 582
TRUE_FALSE_COMBOS = 34
PICKER_TYPES = {72, 74, 608, 220, 221}
# Parameters with a combo of their own items (TValueItems in value_controls.h).
OWN_COMBOS = {"VA_9_ResourceType": "ResourceTypes", "VA_613_MeasureTime": "MeasureTimes"}
KIND_OF_SAVED = {"int32": "Spin", "int64": "Spin", "string": "Edit", "guid": "Edit", "bool": "Combo"}


def value_controls(tbl, actions, templates_path):
    """(name, type id, kind, items) per value control in type-id order; the errors found."""
    errors = []
    id_of = {t.name: t.id for t in actions}
    controls = []
    for line, cells in tbl.read_tsv(templates_path):
        if "name" not in cells or "saved" not in cells:
            raise tbl.TableError("%s: columns name and saved needed" % templates_path)
        name = cells["name"].strip()
        if name not in id_of:
            errors.append("%s:%d: %s is no action type" % (templates_path, line, name))
            continue
        type_id = id_of[name]
        saved = cells["saved"].strip()
        if saved == "-":
            continue
        for pair in saved.split(","):
            param, _, kind = pair.strip().partition(":")
            control = "VA_%d_%s" % (type_id, param)
            if kind == "block":
                continue
            if kind == "datetime":
                controls.append((control + "_D", type_id, "Date", "None"))
                controls.append((control + "_T", type_id, "Time", "None"))
            elif control in OWN_COMBOS:
                controls.append((control, type_id, "Combo", OWN_COMBOS[control]))
            elif kind in KIND_OF_SAVED:
                k = KIND_OF_SAVED[kind]
                controls.append((control, type_id, k, "TrueFalse" if k == "Combo" else "None"))
            else:
                errors.append("%s:%d: %s: parameter kind %s has no value control" % (templates_path, line, control, kind))
    controls.sort(key=lambda c: c[1])
    names = [c[0] for c in controls]
    for n in sorted({n for n in names if names.count(n) > 1}):
        errors.append("%s: value control %s twice" % (templates_path, n))
    if len(controls) != TOTAL_VALUE_CONTROLS:
        errors.append("%s: %d value controls, expected %d" % (templates_path, len(controls), TOTAL_VALUE_CONTROLS))
    for kind, count in VALUE_CONTROL_COUNTS.items():
        have = sum(1 for c in controls if c[2] == kind)
        if have != count:
            errors.append("%s: %d value controls of kind %s, expected %d" % (templates_path, have, kind, count))
    have = sum(1 for c in controls if c[3] == "TrueFalse")
    if have != TRUE_FALSE_COMBOS:
        errors.append("%s: %d True/False combos, expected %d" % (templates_path, have, TRUE_FALSE_COMBOS))
    for n in OWN_COMBOS:
        if n not in names:
            errors.append("%s: no value control %s" % (templates_path, n))
    pickers = {c[1] for c in controls if c[2] in ("Date", "Time")}
    if pickers != PICKER_TYPES:
        errors.append("%s: date and time pickers for types %s, expected %s"
                      % (templates_path, ",".join(map(str, sorted(pickers))), ",".join(map(str, sorted(PICKER_TYPES)))))
    return controls, errors


def gen_controls_source(controls):
    out = ["// Generated by gen_action_editor.py from match_templates.tsv and action_types.tsv: do not edit.",
           '#include "setup/actioneditor/value_controls.h"',
           "",
           "namespace ActionEditorTable {",
           "",
           "const TValueControlInfo kValueControls[kValueControlCount] = {"]
    for name, type_id, kind, items in controls:
        out.append('    {"%s", %d, TValueKind::%s, TValueItems::%s},' % (name, type_id, kind, items))
    out.append("};")
    out.append("")
    out.append("}  // namespace ActionEditorTable")
    return "\n".join(out) + "\n"


def ascii_fold(name):
    """The name with A-Z lowered and nothing else changed: the key of the fixed order."""
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in name)


def corresponding_editor_category(action_category, type_id, info_ids):
    if action_category == 8:
        return 9 if type_id in info_ids else 10
    return CORRESPONDENCE.get(action_category)


class Row:
    def __init__(self, line, name, editor_category, action):
        self.line = line
        self.name = name
        self.editor_category = editor_category
        self.action = action  # the action table's type


def join(tbl, actions, table_path, actions_path):
    """The rows of the editor table joined to the action types; the errors found on the way."""
    errors = []
    by_name = {t.name: t for t in actions}
    rows, first_line = [], {}
    data = tbl.read_tsv(table_path)
    if len(data) != TOTAL_TYPES:
        errors.append("%s: %d rows, expected %d" % (table_path, len(data), TOTAL_TYPES))
    for line, cells in data:
        where = "%s:%d" % (table_path, line)
        for col in ("name", "editor_category"):
            if col not in cells:
                raise tbl.TableError("%s: column %s missing" % (table_path, col))
        name = cells["name"].strip()
        try:
            category = int(cells["editor_category"])
        except ValueError:
            errors.append("%s: %s: editor category '%s' is no number" % (where, name, cells["editor_category"]))
            continue
        if name in first_line:
            errors.append("%s: %s listed twice (first at line %d)" % (where, name, first_line[name]))
            continue
        first_line[name] = line
        action = by_name.get(name)
        if action is None:
            errors.append("%s: %s is no action type of %s" % (where, name, actions_path))
            continue
        rows.append(Row(line, name, category, action))
    for t in actions:
        if t.name not in first_line:
            errors.append("%s: no row for action type %s (%d)" % (table_path, t.name, t.id))
    return rows, errors


def check(tbl, rows, actions, table_path, actions_path):
    errors = []
    editor_of_id = {}
    for number, (count, ranges) in EDITOR_CATEGORIES.items():
        ids = tbl.expand_ranges(ranges)
        if len(ids) != count:
            errors.append("editor category %d: ranges give %d ids, expected %d" % (number, len(ids), count))
        for i in ids:
            editor_of_id[i] = number
    action_of_id = {}
    for number, ranges in ACTION_CATEGORIES.items():
        for i in tbl.expand_ranges(ranges):
            action_of_id[i] = number
    info_ids = set(tbl.expand_ranges(VIDEO_SENSOR_INFO))
    ids_in_use = {t.id for t in actions}

    for r in rows:
        where = "%s:%d" % (table_path, r.line)
        t = r.action
        want = editor_of_id.get(t.id)
        if want is None:
            errors.append("%s: %s (%d) is in no editor category's range" % (where, r.name, t.id))
        elif r.editor_category != want:
            errors.append("%s: %s (%d): editor category %d, expected %d" % (where, r.name, t.id, r.editor_category, want))
        want_action = action_of_id.get(t.id, 1)
        if t.category != want_action:
            errors.append("%s:%d: %s (%d): action category %d, expected %d"
                          % (actions_path, t.line, t.name, t.id, t.category, want_action))
        corresponding = corresponding_editor_category(t.category, t.id, info_ids)
        if corresponding != r.editor_category:
            errors.append("%s: %s (%d): action category %d corresponds to editor category %s, not %d"
                          % (where, r.name, t.id, t.category, corresponding, r.editor_category))
    for i in sorted(set(editor_of_id) - ids_in_use):
        errors.append("editor category %d: type id %d is no action type" % (editor_of_id[i], i))
    for i in sorted(set(action_of_id) - ids_in_use):
        errors.append("action category %d: type id %d is no action type" % (action_of_id[i], i))
    for number, (count, _) in EDITOR_CATEGORIES.items():
        have = sum(1 for r in rows if r.editor_category == number)
        if have != count:
            errors.append("%s: editor category %d has %d types, expected %d" % (table_path, number, have, count))
    for r in rows:
        if r.editor_category not in EDITOR_CATEGORIES:
            errors.append("%s:%d: %s: editor category %d outside 1..14" % (table_path, r.line, r.name, r.editor_category))

    seen = {}
    for r in rows:
        key = ascii_fold(r.name)
        if key in seen:
            errors.append("%s:%d: %s and %s differ only in case" % (table_path, r.line, r.name, seen[key]))
        seen[key] = r.name
    order = ordered(rows)
    first = [r.name for r in order[:len(FIRST_IN_ORDER)]]
    if first != FIRST_IN_ORDER:
        errors.append("%s: the order begins %s, expected %s" % (table_path, ", ".join(first), ", ".join(FIRST_IN_ORDER)))
    return errors


def ordered(rows):
    return sorted(rows, key=lambda r: ascii_fold(r.name))


def gen_source(rows):
    order = ordered(rows)
    index = [-1] * (HIGHEST_ID + 1)
    for i, r in enumerate(order):
        index[r.action.id] = i
    out = ["// Generated by gen_action_editor.py from action_editor_types.tsv and action_types.tsv: do not edit.",
           '#include "setup/actioneditor/system_action_types.h"',
           "",
           "namespace ActionEditorTable {",
           "",
           "const TSystemActionType kSystemActionTypes[kSystemActionTypeCount] = {"]
    for r in order:
        out.append('    {%d, "%s", %d, %d},' % (r.action.id, r.name, r.action.category, r.editor_category))
    out.append("};")
    out.append("")
    out.append("const int16_t kIndexOfTypeId[kHighestSystemTypeId + 1] = {")
    for start in range(0, len(index), 16):
        out.append("    " + ", ".join(str(x) for x in index[start:start + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("}  // namespace ActionEditorTable")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--actions", required=True)
    ap.add_argument("--table", required=True)
    ap.add_argument("--out")
    ap.add_argument("--templates")
    ap.add_argument("--controls-out")
    args = ap.parse_args()
    sys.path.insert(0, ACTION_TABLE_DIR)
    import action_table as tbl
    import gen_actions
    try:
        actions = tbl.load_types(args.actions)
        rows, errors = join(tbl, actions, args.table, args.actions)
    except (tbl.TableError, OSError) as e:
        print("action editor table: %s" % e, file=sys.stderr)
        return 1
    errors += check(tbl, rows, actions, args.table, args.actions)
    controls = None
    if args.templates:
        try:
            controls, control_errors = value_controls(tbl, actions, args.templates)
        except (tbl.TableError, OSError) as e:
            print("action editor table: %s" % e, file=sys.stderr)
            return 1
        errors += control_errors
    if errors:
        for e in errors:
            print("action editor table: %s" % e, file=sys.stderr)
        return 1
    if args.out:
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        gen_actions.write(args.out, gen_source(rows))
    if args.controls_out and controls is not None:
        os.makedirs(os.path.dirname(os.path.abspath(args.controls_out)), exist_ok=True)
        gen_actions.write(args.controls_out, gen_controls_source(controls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
