#!/usr/bin/env python3
"""Generates the action editor's table of the system action types.

Usage: gen_action_editor.py --actions action_types.tsv --table action_editor_types.tsv [--out FILE]
                            [--templates match_templates.tsv --controls-out FILE [--strings strings.tsv]
                             --rows-out FILE]

Joins action_editor_types.tsv to the action table (messages/actions/action_types.tsv, read through
action_table.py) by name and writes one translation unit: the 258 types in the editor's fixed order (names
compared without regard to ASCII case), each with type id, name, action category and editor category, and the
index of each type id into that order. With the match template table it also writes the dialog's value
controls and the parameter rows of every type (one per saved parameter, the data block excepted, with the
columns description_id, special, browse, name_links and number_links), and checks the rows' texts in the
strings file.

Every problem is printed as "file:line: text" (or "file: text") and the exit code is 1, which fails the build:
a row count other than 258, a name that the action table lacks, an action type without a row, a name listed
twice, an editor category or an action category that differs from its range table, an action category whose
editor category does not correspond, a group of the wrong size, an order that does not begin as it must;
rows, string blocks, browse pairs, name and number links or special types that differ from the lists below;
a text of a block that is missing or empty, or a caption that is not its parameter's name.
"""

import argparse
import os
import sys

# action_table.py and gen_actions.py, beside the action table of the source tree.
ACTION_TABLE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "messages", "actions")
# gen_strings.py, the reader of the string tables.
STRINGS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dialogs", "common")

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
# The 64-bit parameters, whose spin edits show the low 32 bits and store the value widened with its sign: every
# parameter of these names and those of the pairs (name, types); the pairs of INT32_PARAMS are 32-bit.
INT64_NAMES = {"AdminID", "AlarmID", "Client", "ClientID", "EventID", "Internal2", "QsmEventID", "QsmInt1", "QsmInt2",
               "UserID"}
INT64_PARAMS = [("ID", "300,301"), ("From", "66-69"), ("To", "66-69")]
INT32_PARAMS = [("From", "320-322,331-334"), ("To", "320-322,331-334")]


def width_errors(tbl, where, type_id, param, kind):
    """The problems of a number parameter whose width is not the one its name and type give."""
    def named(pairs):
        return any(p == param and type_id in tbl.expand_ranges(r) for p, r in pairs)
    if param in INT64_NAMES or named(INT64_PARAMS):
        return [] if kind == "int64" else ["%s: %d %s is %s, expected int64" % (where, type_id, param, kind)]
    if kind == "int64":
        return ["%s: %d %s is int64, which only the 64-bit parameters are" % (where, type_id, param)]
    if named(INT32_PARAMS) and kind != "int32":
        return ["%s: %d %s is %s, expected int32" % (where, type_id, param, kind)]
    return []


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
            errors += width_errors(tbl, "%s:%d" % (templates_path, line), type_id, param, kind)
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


# The parameter rows of every type: one row per saved parameter of the match template, the data block
# excepted, with the columns description_id, special, browse, name_links and number_links of the editor
# table and the texts of the setup program's string table.
TOTAL_ROWS = 577
MAX_ROWS = 8
EIGHT_ROW_TYPES = {411, 413, 414, 573}
SIX_ROW_TYPES = {68, 343, 350, 351, 352}
NO_ROW_TYPES = {1, 2, 3, 4, 5, 402}
FIRST_STRING_ID = 51001
LAST_STRING_ID = 52420
# The types' string blocks lie back to back in this order; a-b stands for the types with ids a to b.
BLOCK_ORDER = ("100-102 113 103-109 112 110 111 203-221 1-5 8 9 80-83 300 301 307 303 308 306 380-393 500-524 "
               "560-562 525-555 601-612 623 624 613-622 625 626 49-59 6 7 60-65 84 66-77 90-93 310 350-352 317 "
               "318 311-316 320-349 401-419 568-573 450-464 700-738 580-595")
NUMBER_KINDS = {"int32", "int64"}
# (final kind, base kind, "Param: types; Param: types"): every browse row there is.
BROWSE_TABLE = [
    (1, 1, "VideoInput: 100,101,107-112"),
    (2, 1, "CameraID: 303,307,390-393; VideoInput: 500-505,510-516,520-555,560-562,568"),
    (3, 1, "VideoInput: 601,603,604,606,610-624,626"),
    (4, 4, "VideoOutput: 100-103,105,106; VideoOutputFrom: 113; VideoOutputTo: 113; MonitorID: 306,308,380-383"),
    (5, 5, "AlarmTypeID: 221,310,311,314,343,350-352"),
    (6, 6, "EventTypeID: 50,51,58,59"),
    (7, 7, "QsmEventRef: 411-414"),
    (8, 8, "QsmServerID: 411-419"),
    (9, 9, "ActionName: 77"),
    (10, 10, "GlobalContactID: 203,204"),
    (11, 11, "GlobalContactID: 210-212"),
    (12, 12, "UserID: 6,7,60,331-334,341,342,552; AdminID: 60; ClientID: 61,62,65,71,74,84,91-93,104,310-318,350-352; "
              "From: 66-69; To: 66,68; Client: 568-573"),
    (14, 12, "ClientID: 602,605,607-609,625"),
    (17, 17, "ProfileID: 83"),
    (18, 18, "ProfileID: 6"),
    (19, 19, "MGID: 313,316-318,350-352; From: 331-334; To: 331-334; MGFrom: 346,347; MGTo: 346,347; "
              "MonitorGroup: 341-345,349"),
    (20, 20, "MessageID: 68,69,84,93"),
    (21, 21, "CycleID: 308"),
    (22, 22, "TourID: 307"),
    (23, 23, "ID: 300,301"),
    (24, 24, "TimerID: 75,76"),
    (25, 25, "EventRelationTypeID: 49"),
    (26, 26, "ErrorCode: 61"),
    (27, 27, "ErrorSubCode: 61"),
    (28, 28, "WarningCode: 62"),
    (29, 29, "WarningSubCode: 62"),
    (30, 1, "Illuminator: 580-595"),
]
BROWSE_ROWS = 241
NEVER_GIVEN_KINDS = {13, 15, 16}
# A browse row of a text edit: the named action's name.
TEXT_BROWSE = {(77, "ActionName")}
# (number parameter, name parameter, types): the name row is the next row except in ACROSS_ONE_ROW.
NAME_LINKS = [
    ("UserID", "UserName", "6,7,60"),
    ("ProfileID", "ProfileName", "6,83"),
    ("EventRelationTypeID", "EventRelationName", "49"),
    ("EventTypeID", "EventName", "50,51,58,59"),
    ("ClientID", "ClientName", "71,74,91,92,93,104,602,605,607,608,609,625"),
    ("From", "FromName", "66-69"),
    ("To", "ToName", "66"),
    ("MessageID", "MessageName", "68,69,84,93"),
    ("AlarmTypeID", "AlarmType", "221,310,311,314,343,350,351,352"),
    ("MGID", "MGName", "313,316,317,318"),
    ("CycleID", "CycleName", "308"),
    ("TourID", "TourName", "307"),
    ("ID", "TimeRangeName", "300,301"),
    ("TimerID", "TimerName", "75,76"),
    ("ErrorSubCode", "ErrorText", "61"),
    ("WarningSubCode", "WarningText", "62"),
    ("QsmServerID", "QsmServerName", "411-419"),
    ("QsmEventRef", "QsmEventName", "411-414"),
]
ACROSS_ONE_ROW = {58, 59, 415, 416, 417, 419}  # row 1 -> row 3
# (parameter whose look-up needs a second number, parameter giving it, types).
NUMBER_LINKS = [("ErrorSubCode", "ErrorCode", "61"), ("WarningSubCode", "WarningCode", "62"),
                ("QsmEventRef", "QsmServerID", "411-414")]
SPECIAL_TYPES = "50-52,66-69,84,92,93,111,113,310-318,320-322,331-334,341,342,344,345,402,411,412,601"
SPECIAL_COUNT = 36
QUOTED_TEXTS = {
    50229: "Works only with Phoenix-Interbus!",
    51094: "This action will be triggered when the system starts",
    51555: "Change right profile of a user.",
    51556: "UserID",
    51557: "ID of the user, only if name is empty.",
    51558: "UserName",
    51559: "Name of the user or empty",
    51560: "ProfileID",
    51561: "ID of the profile, if there is no name for it",
    51562: "ProfileName",
    51563: "Name of the profile or empty",
}


def refine(kind, category):
    """The browse row's kind after the dialog refines it by the action category."""
    if kind == 1:
        kind = {8: 3, 3: 2, 12: 30}.get(category, kind)
    if kind == 13:
        kind = {8: 14, 3: 15}.get(category, kind)
    if kind == 12 and category == 8:
        kind = 14
    return kind


def in_use(tbl, ranges, ids):
    """The type ids of the ranges that are in use, ascending."""
    return sorted(i for i in set(tbl.expand_ranges(ranges)) if i in ids)


def template_parameters(tbl, templates_path):
    """{type name: [(parameter, kind), ...]}, every saved parameter, the data block included."""
    params = {}
    for _, cells in tbl.read_tsv(templates_path):
        saved = cells["saved"].strip()
        params[cells["name"].strip()] = [] if saved == "-" else [tuple(p.strip().split(":", 1)) for p in saved.split(",")]
    return params


def parse_pairs(text, sep, where, name, column, errors):
    """[(left, right)] of a column of pairs joined by sep, '-' for none."""
    text = text.strip()
    if text in ("", "-"):
        return []
    pairs = []
    for part in text.split(","):
        left, found, right = part.strip().partition(sep)
        if not found or not left or not right:
            errors.append("%s: %s: %s '%s' is no pair Param%sValue" % (where, name, column, part.strip(), sep))
            continue
        pairs.append((left.strip(), right.strip()))
    return pairs


class RowEntry:
    def __init__(self, param, kind, index):
        self.param = param
        self.kind = kind
        self.index = index  # position among all parameters, from 1
        self.row = 0  # row number, from 1
        self.browse = 0
        self.name_link = None  # RowEntry
        self.number_link = None  # RowEntry


class TypeRows:
    def __init__(self, r, params):
        self.r = r
        self.id = r.action.id
        self.params = params
        self.entries = []
        for i, (param, kind) in enumerate(params, 1):
            if kind != "block":
                s = RowEntry(param, kind, i)
                s.row = len(self.entries) + 1
                self.entries.append(s)
        self.by_param = {s.param: s for s in self.entries}
        self.description_id = None
        self.special = False


def row_table(tbl, rows, actions, templates_path, table_path):
    """The rows of every type from the template table and the editor table's columns; the errors found."""
    errors = []
    params = template_parameters(tbl, templates_path)
    ids = {t.id for t in actions}
    types = []
    for r in rows:
        where = "%s:%d" % (table_path, r.line)
        for col in ("description_id", "special", "browse", "name_links", "number_links"):
            if col not in r.cells:
                raise tbl.TableError("%s: column %s missing" % (table_path, col))
        if r.name not in params:
            errors.append("%s: %s has no row in %s" % (where, r.name, templates_path))
            continue
        t = TypeRows(r, params[r.name])
        types.append(t)
        try:
            t.description_id = int(r.cells["description_id"])
        except ValueError:
            errors.append("%s: %s: description id '%s' is no number" % (where, r.name, r.cells["description_id"]))
        special = r.cells["special"].strip()
        if special not in ("0", "1"):
            errors.append("%s: %s: special '%s' is neither 0 nor 1" % (where, r.name, special))
        t.special = special == "1"
        for param, kind in parse_pairs(r.cells["browse"], "=", where, r.name, "browse pair", errors):
            s = t.by_param.get(param)
            if s is None:
                errors.append("%s: %s: browse pair %s=%s names no parameter with a row" % (where, r.name, param, kind))
                continue
            if s.kind not in NUMBER_KINDS and (t.id, param) not in TEXT_BROWSE:
                errors.append("%s: %s: browse pair %s=%s names a %s parameter" % (where, r.name, param, kind, s.kind))
                continue
            if not kind.isdigit() or not 1 <= int(kind) <= 30:
                errors.append("%s: %s: browse kind '%s' of %s is outside 1 to 30" % (where, r.name, kind, param))
                continue
            if int(kind) in NEVER_GIVEN_KINDS:
                errors.append("%s: %s: browse kind %s of %s is never given" % (where, r.name, kind, param))
            s.browse = int(kind)
        for param, target in parse_pairs(r.cells["name_links"], ">", where, r.name, "name link", errors):
            s, n = t.by_param.get(param), t.by_param.get(target)
            if s is None or n is None:
                errors.append("%s: %s: name link %s>%s names no parameter with a row" % (where, r.name, param, target))
                continue
            if n.kind != "string":
                errors.append("%s: %s: name link %s>%s ends at a %s parameter" % (where, r.name, param, target, n.kind))
                continue
            s.name_link = n
        for param, source in parse_pairs(r.cells["number_links"], "<", where, r.name, "number link", errors):
            s, n = t.by_param.get(param), t.by_param.get(source)
            if s is None or n is None:
                errors.append("%s: %s: number link %s<%s names no parameter with a row" % (where, r.name, param, source))
                continue
            if n.kind not in NUMBER_KINDS:
                errors.append("%s: %s: number link %s<%s starts at a %s parameter" % (where, r.name, param, source, n.kind))
                continue
            s.number_link = n
        for s in t.entries:
            if (s.name_link or s.number_link) and not s.browse:
                errors.append("%s: %s: %s has a link but no browse kind" % (where, r.name, s.param))
    errors += check_rows(tbl, types, ids, table_path)
    return types, errors


def check_rows(tbl, types, ids, table_path):
    errors = []
    by_id = {t.id: t for t in types}
    where = {t.id: "%s:%d: %s" % (table_path, t.r.line, t.r.name) for t in types}
    total = sum(len(t.entries) for t in types)
    if total != TOTAL_ROWS:
        errors.append("%s: %d parameter rows, expected %d" % (table_path, total, TOTAL_ROWS))
    for t in types:
        n = len(t.entries)
        if n > MAX_ROWS:
            errors.append("%s: %d rows, at most %d fit" % (where[t.id], n, MAX_ROWS))
        for group, count in ((EIGHT_ROW_TYPES, 8), (SIX_ROW_TYPES, 6), (NO_ROW_TYPES, 0)):
            if (t.id in group) != (n == count):
                errors.append("%s: %d rows; types %s have %d" % (where[t.id], n, ",".join(map(str, sorted(group))), count))

    # String blocks, back to back in the fixed order.
    order = []
    for token in BLOCK_ORDER.split():
        order += in_use(tbl, token, ids)
    if sorted(order) != sorted(ids) or len(order) != len(set(order)):
        errors.append("the block order names %d types, %d of them once; expected each of the %d once"
                      % (len(order), len(set(order)), len(ids)))
    next_id = FIRST_STRING_ID
    for i in order:
        t = by_id.get(i)
        if t is None:
            continue
        if t.description_id is not None and t.description_id != next_id:
            errors.append("%s: description id %d, its block begins at %d" % (where[i], t.description_id, next_id))
        next_id += 1 + 2 * len(t.params)
    if next_id - 1 != LAST_STRING_ID:
        errors.append("%s: the string blocks end at %d, expected %d" % (table_path, next_id - 1, LAST_STRING_ID))

    # Browse rows against the browse table.
    want = {}
    for final, base, text in BROWSE_TABLE:
        for part in text.split(";"):
            param, _, ranges = part.partition(":")
            for i in in_use(tbl, ranges.strip(), ids):
                want[(i, param.strip())] = (base, final)
    have = {(t.id, s.param): s.browse for t in types for s in t.entries if s.browse}
    if len(want) != BROWSE_ROWS:
        errors.append("the browse table gives %d rows, expected %d" % (len(want), BROWSE_ROWS))
    for key in sorted(set(want) | set(have)):
        i, param = key
        w = want.get(key)
        h = have.get(key)
        if i not in by_id:
            continue
        if w is None:
            errors.append("%s: %s is a browse row (kind %d), which it must not be" % (where[i], param, h))
        elif h is None:
            errors.append("%s: %s needs the browse pair %s=%d" % (where[i], param, param, w[0]))
        elif h != w[0]:
            errors.append("%s: browse pair %s=%d, expected %s=%d" % (where[i], param, h, param, w[0]))
        elif refine(w[0], by_id[i].r.action.category) != w[1]:
            errors.append("%s: %s: base kind %d refines to %d in category %d, the table says %d"
                          % (where[i], param, w[0], refine(w[0], by_id[i].r.action.category),
                             by_id[i].r.action.category, w[1]))

    # Name links and number links against their lists.
    listed = set()
    for what, table, attr in (("name link", NAME_LINKS, "name_link"), ("number link", NUMBER_LINKS, "number_link")):
        want = {}
        for param, other, ranges in table:
            for i in in_use(tbl, ranges, ids):
                want[(i, param)] = other
        have = {(t.id, s.param): getattr(s, attr).param for t in types for s in t.entries if getattr(s, attr)}
        for key in sorted(set(want) | set(have)):
            if key[0] in by_id and want.get(key) != have.get(key):
                errors.append("%s: %s of %s is %s, expected %s" % (where[key[0]], what, key[1], have.get(key, "none"),
                                                                    want.get(key, "none")))
        listed |= {key + (other,) for key, other in want.items()}
    for t in types:
        for s in t.entries:
            step = 2 if t.id in ACROSS_ONE_ROW else 1
            if s.name_link and (t.id, s.param, s.name_link.param) in listed and s.name_link.row != s.row + step:
                errors.append("%s: name link %s>%s goes from row %d to row %d, expected row %d"
                              % (where[t.id], s.param, s.name_link.param, s.row, s.name_link.row, s.row + step))
    special = set(tbl.expand_ranges(SPECIAL_TYPES))
    if len(special) != SPECIAL_COUNT:
        errors.append("the special list gives %d types, expected %d" % (len(special), SPECIAL_COUNT))
    for t in types:
        if t.special != (t.id in special):
            errors.append("%s: special %d, expected %d" % (where[t.id], t.special, t.id in special))
    return errors


def check_strings(types, strings_path, read_table):
    """The texts of every block: present, not empty, captions equal to the parameter names, the quoted ones."""
    entries, errors = read_table([strings_path])
    if errors:
        return errors
    owner = {}
    for t in types:
        if t.description_id is None:
            continue
        owner[t.description_id] = ("the description of %s" % t.r.name, None)
        for i, (param, _) in enumerate(t.params, 1):
            owner[t.description_id + 2 * i - 1] = ("the caption of %s of %s" % (param, t.r.name), param)
            owner[t.description_id + 2 * i] = ("the hint of %s of %s" % (param, t.r.name), None)
    for ident in range(FIRST_STRING_ID, LAST_STRING_ID + 1):
        what, param = owner.get(ident, ("no text of a type", None))
        entry = entries.get(ident)
        if entry is None:
            errors.append("%s: id %d (%s) is missing" % (strings_path, ident, what))
            continue
        text, _, line = entry
        if not text.strip():
            errors.append("%s:%d: id %d (%s) is empty" % (strings_path, line, ident, what))
        elif param is not None and text != param:
            errors.append("%s:%d: id %d (%s) reads '%s', not the parameter's name" % (strings_path, line, ident, what, text))
    for ident, quoted in sorted(QUOTED_TEXTS.items()):
        entry = entries.get(ident)
        if entry is None:
            errors.append("%s: id %d is missing" % (strings_path, ident))
        elif entry[0] != quoted:
            errors.append("%s:%d: id %d reads '%s', expected '%s'" % (strings_path, entry[2], ident, entry[0], quoted))
    return errors


def gen_rows_source(types, controls):
    index = {c[0]: i for i, c in enumerate(controls)}

    def control(name):
        return "kValueControls + %d" % index[name] if name in index else "nullptr"

    order = sorted(types, key=lambda t: ascii_fold(t.r.name))
    out = ["// Generated by gen_action_editor.py from action_editor_types.tsv and match_templates.tsv: do not edit.",
           '#include "setup/actioneditor/action_type_rows.h"',
           "",
           "namespace ActionEditorTable {",
           "",
           "const TParamRowSpec kParamRowSpecs[kParamRowSpecCount] = {"]
    first = {}
    count = 0
    for t in order:
        first[t.id] = count
        for s in t.entries:
            name = "VA_%d_%s" % (t.id, s.param)
            date = s.kind == "datetime"
            out.append('    {"%s", %s, %s, %d, %d, %d, %s, %s},'
                       % (s.param, control(name + "_D" if date else name), control(name + "_T") if date else "nullptr",
                          t.description_id + 2 * s.index - 1, t.description_id + 2 * s.index, s.browse,
                          control("VA_%d_%s" % (t.id, s.number_link.param)) if s.number_link else "nullptr",
                          control("VA_%d_%s" % (t.id, s.name_link.param)) if s.name_link else "nullptr"))
            count += 1
    out.append("};")
    out.append("")
    out.append("const TActionTypeRows kActionTypeRows[kSystemActionTypeCount] = {")
    for t in order:
        out.append("    {%d, %d, %d, %s, %d, %d}," % (t.id, t.r.action.category, t.description_id,
                                                    "true" if t.special else "false", first[t.id], len(t.entries)))
    out.append("};")
    out.append("")
    out.append("}  // namespace ActionEditorTable")
    return "\n".join(out) + "\n"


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
    def __init__(self, line, name, editor_category, action, cells):
        self.line = line
        self.name = name
        self.editor_category = editor_category
        self.action = action  # the action table's type
        self.cells = cells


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
        rows.append(Row(line, name, category, action, cells))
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
    ap.add_argument("--strings")
    ap.add_argument("--rows-out")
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
    types = None
    if args.templates:
        try:
            controls, control_errors = value_controls(tbl, actions, args.templates)
            types, row_errors = row_table(tbl, rows, actions, args.templates, args.table)
        except (tbl.TableError, OSError) as e:
            print("action editor table: %s" % e, file=sys.stderr)
            return 1
        errors += control_errors + row_errors
        if args.strings:
            sys.path.insert(0, STRINGS_DIR)
            from gen_strings import read_table
            errors += check_strings(types, args.strings, read_table)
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
    if args.rows_out and types is not None:
        os.makedirs(os.path.dirname(os.path.abspath(args.rows_out)), exist_ok=True)
        gen_actions.write(args.rows_out, gen_rows_source(types, controls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
