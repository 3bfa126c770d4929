#!/usr/bin/env python3
"""Writes the row tables of the built-in action catalogue from the TSV tables.

Usage: gen_catalogue.py --tables DIR --out DIR

Every table is UTF-8, with '#' comment lines, then a header row; columns are
found by header name, so new columns may be added to the right. Cells are
taken verbatim: an empty cell is the empty text. A table with a header and no
rows is not filled yet and gives no rows. A filled definitions table opens each
block of its rows with a count line "# First to Last: N actions, M parameters".

enum_values.tsv states the rows of its blocks of types in '#count' lines
("#count<TAB>kind<TAB>rows<TAB>First..Last[<TAB>First..Last]"), which the
generator checks as well.

The tables are checked against one another; any fault is written as
"file:line: message" and the program exits with status 1 without writing.
"""

import argparse
import os
import re
import sys

VALUE_TYPES = {"Bool": 1, "Int32": 2, "Int64": 3, "Double": 4, "String": 5, "DateTime": 6, "Guid": 7,
               "EventType": 8, "MediaChannel": 9, "Resource": 10, "Rect": 11, "12": 12}
DOMAINS = ["Unavailable", "UserName", "DeviceType", "DeviceName", "VideoInput", "VideoOutput", "InputContact",
           "OutputContact", "PTZHead", "TimeRange", "Event", "AudioInput", "AudioOutput", "ADParameterSet",
           "VMDParameterSet", "WindowsError", "DeviceSubType", "ForeignKey", "SVParameterSet",
           "ZarivedParameterSet", "ABDestination", "ABSchedule", "HardwareModule", "CameraProfile",
           "ObsilaParameterSet", "VezuDestination", "ABSource"]
EVENT_FIELDS = ["Int32_A", "Int32_B", "Int32_C", "Int32_D", "Int64_A", "Int64_B", "Int64_C", "Int64_D",
                "String_A", "String_B", "String_C", "String_D", "Double_A", "Double_B", "Time_A", "Time_B",
                "FirstUser", "SecondUser", "WindowsHost", "WindowsUser"]

CLASS_COUNT = 23
ACTION_COUNT = 383
ACTION_CODES = (1001, 2140)
ENUM_TYPE_COUNT = 70
ENUM_CODES = (4096, 4193)
SYSTEM_ACTIONS = 44
ACTION_LANDMARKS = {0: "ABCConnect", 127: "FRCNotification", 128: "GamingMachine", 255: "PrePosClear",
                    256: "PrePosSave", 382: "ZoomStop"}
# Priorities of the three blocks of action rows: (first row, last row, {priority: rows}).
ACTION_PRIORITIES = [(0, 127, {5: 123, 7: 4, 3: 1}), (128, 255, {5: 124, 7: 4}),
                     (256, 382, {5: 109, 3: 11, 7: 5, 1: 2})]
# The first action of definitions_l_z.tsv; the ones before it belong to definitions_a_k.tsv.
FIRST_L_Z_ACTION = "LenelAccessEvent"
# The parameter rows of each definitions table once it is filled.
DEFINITION_PARAMETERS = {"definitions_a_k.tsv": 671, "definitions_l_z.tsv": 947}
# A count line opens each block of a definitions table.
BLOCK_LINE = re.compile(r"# ([A-Za-z_][A-Za-z0-9_]*) to ([A-Za-z_][A-Za-z0-9_]*): "
                        r"([0-9]+) actions, ([0-9]+) parameters\Z")
PRIORITIES = (3, 10)
# Actions whose parameters named like an event field carry that field's type, mask and texts.
FIELD_ACTIONS = {"CustomActionEx": 16, "VideoResult": 16}
GENERIC_PARAMETERS = ["Comment", "ClientAccount", "ClientHost", "User1", "User2", "ClientType", "PLCServer",
                      "TargetPLCServer", "SpecialService", "GeneralProcessingTimeStamp"]
ENUM_VALUE_COUNT = 563
# The figures of the '#count' lines of enum_values.tsv, block by block.
ENUM_BLOCKS = {"names": [178, 216, 169], "texts": [66, 245, 250]}
# Types whose values span a known range: (first value, last value).
ENUM_RANGES = {"LenelEventID": (1, 2289)}
PARAMETER_COLUMNS = ["type", "domain", "priority", "enum_type", "event_fields", "plain_name", "description"]
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


class TableError(Exception):
    pass


class Row:
    def __init__(self, path, line, cells):
        self.path, self.line, self.cells = path, line, cells

    def __getitem__(self, column):
        return self.cells[column]

    def fail(self, message):
        raise TableError(f"{self.path}:{self.line}: {message}")


def read_table(path, columns, comments=None):
    """The rows of a table as Row objects holding the named columns; the '#'
    lines go to comments as (line, text) when it is given."""
    name = os.path.basename(path)
    header = None
    rows = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, text in enumerate(f, start=1):
            if text.endswith("\n"):
                text = text[:-1]
            if text.startswith("#"):
                if comments is not None:
                    comments.append((number, text))
                continue
            cells = text.split("\t")
            if header is None:
                missing = [c for c in columns if c not in cells]
                if missing:
                    raise TableError(f"{name}:{number}: header lacks the column {', '.join(missing)}")
                header = {c: cells.index(c) for c in columns}
                width = len(cells)
                continue
            if len(cells) != width:
                raise TableError(f"{name}:{number}: {len(cells)} cells where the header has {width}")
            rows.append(Row(name, number, {c: cells[i] for c, i in header.items()}))
    if header is None:
        raise TableError(f"{name}:1: no header row")
    return rows


def integer(row, column):
    text = row[column]
    if not re.fullmatch(r"-?[0-9]+", text):
        row.fail(f"{column} '{text}' is not a number")
    return int(text)


def value_type(row):
    if row["type"] not in VALUE_TYPES:
        row.fail(f"unknown value type '{row['type']}'")
    return VALUE_TYPES[row["type"]]


def domain(row):
    text = row["domain"]
    if text == "-":
        return 0
    if text in DOMAINS:
        return DOMAINS.index(text)
    if re.fullmatch(r"[0-9]+", text) and int(text) < len(DOMAINS):
        return int(text)
    row.fail(f"unknown domain '{text}'")


def event_fields(row):
    text = row["event_fields"]
    if text == "-":
        return 0
    mask = 0
    for name in text.split("+"):
        if name not in EVENT_FIELDS:
            row.fail(f"unknown event field '{name}'")
        bit = 1 << EVENT_FIELDS.index(name)
        if mask & bit:
            row.fail(f"event field '{name}' named twice")
        mask |= bit
    return mask


def enum_type(row, enum_types):
    """The code of the enum_type cell: '-', a registered name or 'code name'."""
    text = row["enum_type"]
    if text == "-":
        return 0
    by_name = {name: code for name, code, _ in enum_types}
    match = re.fullmatch(r"([0-9]+) (\S+)", text)
    if match:
        code, name = int(match.group(1)), match.group(2)
        if by_name.get(name) != code:
            row.fail(f"enumeration type '{text}' does not agree with enum_types.tsv")
        return code
    if text not in by_name:
        row.fail(f"unknown enumeration type '{text}'")
    return by_name[text]


class Texts:
    """Every distinct (plain name, description) pair, stored once."""

    def __init__(self):
        self.pairs = []
        self.index = {}

    def add(self, plain_name, description):
        pair = (plain_name, description)
        if pair not in self.index:
            self.index[pair] = len(self.pairs)
            self.pairs.append(pair)
        return self.index[pair]


def parameter(row, name, enum_types, texts):
    return (name, value_type(row), domain(row), integer(row, "priority"), enum_type(row, enum_types),
            event_fields(row), texts.add(row["plain_name"], row["description"]))


def lower_distinct(rows, column, what):
    seen = {}
    for row in rows:
        key = row[column].lower()
        if key in seen:
            row.fail(f"{what} '{row[column]}' repeats line {seen[key]} (case ignored)")
        seen[key] = row.line


def check_count(name, rows, count, what):
    if len(rows) != count:
        raise TableError(f"{name}:{rows[-1].line if rows else 1}: {len(rows)} {what}, not {count}")


def distinct_codes(rows, bounds, what):
    codes = {}
    for row in rows:
        code = integer(row, "code")
        if not bounds[0] <= code <= bounds[1]:
            row.fail(f"{what} {code} outside {bounds[0]} to {bounds[1]}")
        if code in codes:
            row.fail(f"{what} {code} repeats line {codes[code]}")
        codes[code] = row.line


def check_classes(rows):
    lower_distinct(rows, "name", "class")
    check_count("classes.tsv", rows, CLASS_COUNT, "classes")
    for number, row in enumerate(rows):
        if integer(row, "code") != number:
            row.fail(f"class code {row['code']} where {number} is due")
        integer(row, "priority")


def check_actions(rows, classes):
    check_count("actions.tsv", rows, ACTION_COUNT, "actions")
    for row in rows:
        if not IDENTIFIER.match(row["name"]):
            row.fail(f"action name '{row['name']}' is no identifier")
    lower_distinct(rows, "name", "action")
    distinct_codes(rows, ACTION_CODES, "action code")
    for row in rows:
        integer(row, "priority")
    class_names = {c["name"] for c in classes}
    used = {}
    for row in rows:
        if row["class"] not in class_names:
            row.fail(f"class '{row['class']}' is not in classes.tsv")
        used[row["class"]] = used.get(row["class"], 0) + 1
    for c in classes:
        if c["name"] not in used:
            c.fail(f"class '{c['name']}' has no action")
    system = used.get("System", 0)
    if system != SYSTEM_ACTIONS:
        raise TableError(f"actions.tsv:{rows[-1].line}: System has {system} actions, not {SYSTEM_ACTIONS}")
    for index, name in ACTION_LANDMARKS.items():
        if rows[index]["name"] != name:
            rows[index].fail(f"row {index} is '{rows[index]['name']}', not '{name}'")
    for first, last, expected in ACTION_PRIORITIES:
        counts = {}
        for row in rows[first:last + 1]:
            counts[int(row["priority"])] = counts.get(int(row["priority"]), 0) + 1
        if counts != expected:
            rows[last].fail(f"priorities of rows {first} to {last} are {sorted(counts.items())},"
                            f" not {sorted(expected.items())}")


def check_enum_types(rows):
    check_count("enum_types.tsv", rows, ENUM_TYPE_COUNT, "types")
    lower_distinct(rows, "name", "enumeration type")
    distinct_codes(rows, ENUM_CODES, "enumeration code")
    for row in rows:
        if integer(row, "values") < 1:
            row.fail(f"enumeration type '{row['name']}' has no values")


def check_enum_parameters(types, enum_types, actions, definition_rows, generic):
    """A type's parameters cell names its parameters: all generic parameters of the
    type, and those of every action that a definitions table defines."""
    action_names = {a["name"] for a in actions}
    defined = {r["entry"] for r in definition_rows if r["type"] == "action"}
    typed = {}
    for row, entry in [(r, r["entry"]) for r in definition_rows if r["type"] != "action"] + \
                      [(r, r["name"]) for r in generic]:
        code = enum_type(row, enum_types)
        if code:
            typed.setdefault(code, {})[entry] = row
    for row in types:
        listed = [] if row["parameters"] == "-" else row["parameters"].split(", ")
        expected = typed.get(int(row["code"]), {})
        for number, entry in enumerate(listed):
            action, dot, _ = entry.partition(".")
            if entry in listed[:number]:
                row.fail(f"parameter '{entry}' named twice")
            if dot and action not in action_names:
                row.fail(f"parameter '{entry}' names no action of actions.tsv")
            if entry not in expected and (not dot or action in defined):
                row.fail(f"'{entry}' is no parameter of type {row['name']}")
        for entry, source in expected.items():
            if entry not in listed:
                row.fail(f"parameter '{entry}' ({source.path}:{source.line}) is missing")


def read_counts(path):
    """The '#count' lines of a table: kind, figure and type ranges 'First..Last'."""
    name = os.path.basename(path)
    counts = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, text in enumerate(f, start=1):
            cells = text.rstrip("\n").split("\t")
            if cells[0] == "#count":
                if len(cells) < 4:
                    raise TableError(f"{name}:{number}: a count line is '#count, kind, rows, ranges'")
                counts.append(Row(name, number, {"kind": cells[1], "rows": cells[2], "ranges": cells[3:]}))
    return counts


def check_enum_blocks(counts, order, per_type):
    """Each count line gives the rows of its types; the blocks of a kind cover
    their types once and hold the figures of ENUM_BLOCKS."""
    covered = {kind: [] for kind in ENUM_BLOCKS}
    figures = {kind: [] for kind in ENUM_BLOCKS}
    for row in counts:
        if row["kind"] not in ENUM_BLOCKS:
            row.fail(f"unknown count kind '{row['kind']}'")
        names = []
        for text in row["ranges"]:
            first, dots, last = text.partition("..")
            if not dots or first not in order or last not in order or order.index(first) > order.index(last):
                row.fail(f"'{text}' is no range of types in registration order")
            names += order[order.index(first):order.index(last) + 1]
        rows = sum(per_type.get(name, 0) for name in names)
        if integer(row, "rows") != rows:
            row.fail(f"{row['kind']} block of {row['rows']} rows holds {rows}")
        covered[row["kind"]] += names
        figures[row["kind"]].append(rows)
    for kind, expected in ENUM_BLOCKS.items():
        types = order if kind == "names" else order[1:]
        where = counts[-1] if counts else Row("enum_values.tsv", 1, {})
        if sorted(covered[kind], key=order.index) != types:
            where.fail(f"the {kind} blocks do not cover every type once")
        if figures[kind] != expected:
            where.fail(f"the {kind} blocks hold {figures[kind]} rows, not {expected}")


def check_generic(rows):
    for number, row in enumerate(rows):
        if number >= len(GENERIC_PARAMETERS) or row["name"] != GENERIC_PARAMETERS[number]:
            row.fail(f"generic parameter '{row['name']}' out of place")
        if row["event_fields"] != "-":
            row.fail(f"generic parameter '{row['name']}' has an event field")
    check_count("generic_parameters.tsv", rows, len(GENERIC_PARAMETERS), "generic parameters")


def check_event_fields(rows):
    check_count("event_fields.tsv", rows, len(EVENT_FIELDS), "fields")
    lower_distinct(rows, "name", "event field")
    bits = {}
    for row in rows:
        if domain(row) != 0 or integer(row, "priority") != 5 or row["enum_type"] != "-":
            row.fail("an event field has domain 0, priority 5 and no enumeration type")
        mask = event_fields(row)
        if bin(mask).count("1") != 1:
            row.fail(f"event field '{row['name']}' has {bin(mask).count('1')} mask bits, not one")
        if mask in bits:
            row.fail(f"mask bit {mask} repeats line {bits[mask]}")
        bits[mask] = row.line


def check_blocks(name, rows, comments):
    """Every row lies in a block whose count line names its first and last action
    and the numbers of its action and parameter rows."""
    blocks = [(number, BLOCK_LINE.match(text)) for number, text in comments if BLOCK_LINE.match(text)]
    if rows and (not blocks or rows[0].line < blocks[0][0]):
        rows[0].fail("row before the first count line")
    for i, (number, match) in enumerate(blocks):
        end = blocks[i + 1][0] if i + 1 < len(blocks) else None
        block = [r for r in rows if r.line > number and (end is None or r.line < end)]
        actions = [r["entry"] for r in block if r["type"] == "action"]
        first, last, action_count, parameter_count = match.groups()
        found = (actions[0] if actions else "nothing", actions[-1] if actions else "nothing",
                 len(actions), len(block) - len(actions))
        if found != (first, last, int(action_count), int(parameter_count)):
            raise TableError(f"{name}:{number}: the block holds {found[0]} to {found[1]}: {found[2]} actions, "
                             f"{found[3]} parameters, not what its count line says")


def check_definition(action, parameters, fields):
    """The rules of one action's parameter list."""
    for row in [action] + parameters:
        if not row["plain_name"] or not row["description"]:
            row.fail(f"'{row['entry']}' has an empty text")
    lower_distinct(parameters, "entry", "parameter")
    taken = {}
    for row in parameters:
        priority = integer(row, "priority")
        if not PRIORITIES[0] <= priority <= PRIORITIES[1]:
            row.fail(f"priority {priority} outside {PRIORITIES[0]} to {PRIORITIES[1]}")
        if row["enum_type"] != "-" and row["type"] != "Int32":
            row.fail(f"enumeration type on a {row['type']} parameter")
        mask = event_fields(row)
        for bit, field in enumerate(EVENT_FIELDS):
            if mask & (1 << bit):
                if field in taken:
                    row.fail(f"event field '{field}' is taken by line {taken[field]}")
                taken[field] = row.line
    if action["entry"] in FIELD_ACTIONS:
        like = [r for r in parameters if r["entry"].partition(".")[2] in fields]
        for row in like:
            field = fields[row["entry"].partition(".")[2]]
            if [row[c] for c in ("type", "event_fields", "plain_name", "description")] != \
                    [field[c] for c in ("type", "event_fields", "plain_name", "description")]:
                row.fail(f"'{row['entry']}' differs from event_fields.tsv line {field.line}")
        if len(like) != FIELD_ACTIONS[action["entry"]]:
            action.fail(f"{len(like)} event field parameters, not {FIELD_ACTIONS[action['entry']]}")


def definitions(name, rows, comments, actions, fields, enum_types, texts, first_action, last_action):
    """Action texts and parameter lists by action index, from a definitions table;
    its action rows are exactly the actions first_action to last_action in order."""
    if not rows:
        return {}
    index = {a["name"]: i for i, a in enumerate(actions)}
    fields = {f["name"]: f for f in fields}
    result = {}
    blocks = []
    for row in rows:
        entry = row["entry"]
        if row["type"] == "action":
            if entry not in index:
                row.fail(f"action '{entry}' is not in actions.tsv")
            due = first_action + len(blocks)
            if due > last_action:
                row.fail(f"action '{entry}' after the last action of the table, {actions[last_action]['name']}")
            if entry != actions[due]["name"]:
                row.fail(f"action '{entry}' stands where '{actions[due]['name']}' is due")
            blocks.append((row, []))
            result[due] = (texts.add(row["plain_name"], row["description"]), [])
            continue
        action, dot, parameter_name = entry.partition(".")
        if not dot or not blocks or action != blocks[-1][0]["entry"] or not parameter_name:
            row.fail(f"parameter '{entry}' does not follow the row of its action")
        blocks[-1][1].append(row)
        result[index[action]][1].append(parameter(row, parameter_name, enum_types, texts))
    if first_action + len(blocks) <= last_action:
        rows[-1].fail(f"the table ends before '{actions[first_action + len(blocks)]['name']}'")
    check_blocks(name, rows, comments)
    for action, parameters in blocks:
        check_definition(action, parameters, fields)
    check_count(name, [r for r in rows if r["type"] != "action"], DEFINITION_PARAMETERS[name], "parameter rows")
    return result


def enum_values(rows, enum_types, counts, texts):
    """The value rows: Bool first, then each type in one run in registration
    order, its values ascending, as many as its values cell says."""
    codes = {name: code for name, code, _ in enum_types}
    codes["Bool"] = 1
    names = {code: name for name, code in codes.items()}
    order = ["Bool"] + [name for name, _, _ in enum_types]
    expected = {"Bool": 2, **{name: int(row["values"]) for name, _, row in enum_types}}
    pairs = {}
    runs = []
    result = []
    for row in rows:
        if row["type"] in codes:
            code = codes[row["type"]]
        elif re.fullmatch(r"[0-9]+", row["type"]) and int(row["type"]) in names:
            code = int(row["type"])
        else:
            row.fail(f"unknown enumeration type '{row['type']}'")
        value = integer(row, "value")
        if (code, value) in pairs:
            row.fail(f"value {value} of type {code} repeats line {pairs[(code, value)]}")
        pairs[(code, value)] = row.line
        if runs and runs[-1][0] == names[code]:
            if value <= runs[-1][1][-1][1]:
                row.fail(f"value {value} does not rise above {runs[-1][1][-1][1]}")
            runs[-1][1].append((row, value))
        else:
            if len(runs) >= len(order) or names[code] != order[len(runs)]:
                row.fail(f"values of {names[code]} where those of "
                         f"{order[len(runs)] if len(runs) < len(order) else 'no type'} are due")
            runs.append((names[code], [(row, value)]))
        if code == 1 and (row["plain_name"] or row["description"]):
            row.fail("a Bool value takes no texts")
        text = -1 if code == 1 else texts.add(row["plain_name"], row["description"])
        result.append((row["name"], code, value, text))
    for name, run in runs:
        lower_distinct([r for r, _ in run], "name", f"value of {name}")
        if len(run) != expected[name]:
            run[-1][0].fail(f"{name} has {len(run)} values, not {expected[name]}")
        first, last = ENUM_RANGES.get(name, (run[0][1], run[-1][1]))
        if (run[0][1], run[-1][1]) != (first, last):
            run[-1][0].fail(f"{name} runs from {run[0][1]} to {run[-1][1]}, not {first} to {last}")
    check_enum_blocks(counts, order, {name: len(run) for name, run in runs})
    check_count("enum_values.tsv", rows, ENUM_VALUE_COUNT, "values")
    if len(runs) != len(order):
        rows[-1].fail(f"values of {order[len(runs)]} are missing")
    return result


def literal(text):
    out = []
    for ch in text:
        point = ord(ch)
        if ch in "\\\"":
            out.append("\\" + ch)
        elif 0x20 <= point < 0x7F:
            out.append(ch)
        elif point > 0xFFFF:
            out.append(f"\\U{point:08X}")
        else:
            out.append(f"\\u{point:04X}")
    return 'u"' + "".join(out) + '"'


def text_ref(index):
    return "nullptr" if index < 0 else f"&kCatalogueTexts[{index}]"


def parameter_literal(p):
    name, type_, domain_, priority, enum, mask, text = p
    return f"{{{literal(name)}, {type_}, {domain_}, {priority}, {enum}, {mask}, {text_ref(text)}}}"


def source(body, accessor, row_type, rows, array, text_count):
    # The rows are constants: with the texts' bound known their addresses are
    # constant expressions, so nothing waits for the order of static initialisation.
    lines = ["// Generated by gen_catalogue.py from the catalogue tables: do not edit.",
             '#include "platform/actions/catalogue/catalogue_rows.h"', "", "namespace PlxPLC::catalogue_rows {", "",
             f"extern const TTextRow kCatalogueTexts[{text_count}];", ""]
    lines += body
    if rows:
        lines.append(f"constinit const {row_type} {array}[] = {{")
        lines += [f"    {r}," for r in rows]
        lines.append("};")
        lines.append(f"std::span<const {row_type}> {accessor}() {{ return {array}; }}")
    else:
        lines.append(f"std::span<const {row_type}> {accessor}() {{ return {{}}; }}")
    lines += ["", "}  // namespace PlxPLC::catalogue_rows", ""]
    return "\n".join(lines)


def generate(tables):
    path = lambda name: os.path.join(tables, name)
    parameter_columns = ["name"] + PARAMETER_COLUMNS
    definition_columns = ["entry"] + PARAMETER_COLUMNS
    classes = read_table(path("classes.tsv"), ["code", "name", "priority", "plain_name", "description"])
    actions = read_table(path("actions.tsv"), ["name", "code", "class", "priority"])
    generic = read_table(path("generic_parameters.tsv"), parameter_columns)
    fields = read_table(path("event_fields.tsv"), parameter_columns)
    types = read_table(path("enum_types.tsv"), ["name", "code", "values", "parameters"])
    comments_a_k, comments_l_z = [], []
    defs_a_k = read_table(path("definitions_a_k.tsv"), definition_columns, comments_a_k)
    defs_l_z = read_table(path("definitions_l_z.tsv"), definition_columns, comments_l_z)
    values = read_table(path("enum_values.tsv"), ["type", "value", "name", "plain_name", "description"])

    check_classes(classes)
    check_actions(actions, classes)
    check_enum_types(types)
    check_generic(generic)
    check_event_fields(fields)
    enum_types = [(r["name"], int(r["code"]), r) for r in types]

    texts = Texts()
    class_rows = [f"{{{literal(r['name'])}, {r['code']}, {r['priority']}, "
                  f"{text_ref(texts.add(r['plain_name'], r['description']))}}}" for r in classes]
    class_codes = {r["name"]: int(r["code"]) for r in classes}
    action_rows = [f"{{{literal(r['name'])}, {r['code']}, {class_codes[r['class']]}, {r['priority']}}}"
                   for r in actions]
    generic_rows = [parameter_literal(parameter(r, r["name"], enum_types, texts)) for r in generic]
    field_rows = [parameter_literal(parameter(r, r["name"], enum_types, texts)) for r in fields]
    first_l = next(i for i, a in enumerate(actions) if a["name"] == FIRST_L_Z_ACTION)
    defined = definitions("definitions_a_k.tsv", defs_a_k, comments_a_k, actions, fields, enum_types, texts, 0,
                          first_l - 1)
    defined.update(definitions("definitions_l_z.tsv", defs_l_z, comments_l_z, actions, fields, enum_types, texts,
                               first_l, len(actions) - 1))
    type_rows = [f"{{{literal(name)}, {code}}}" for name, code, _ in enum_types]
    check_enum_parameters(types, enum_types, actions, defs_a_k + defs_l_z, generic)
    value_rows = [f"{{{literal(n)}, {c}, {v}, {text_ref(t)}}}"
                  for n, c, v, t in enum_values(values, enum_types, read_counts(path("enum_values.tsv")), texts)]

    definition_body, definition_rows = [], []
    if defined:
        flat = []
        for i in range(len(actions)):
            text, params = defined.get(i, (-1, []))
            definition_rows.append(f"{{{text_ref(text)}, {{kParameters + {len(flat)}, {len(params)}}}}}")
            flat += params
        definition_body = ["constinit const TParameterRow kParameters[] = {"] + \
                          [f"    {parameter_literal(p)}," for p in flat] + \
                          (["    {},"] if not flat else []) + ["};", ""]

    text_body = ["// Every distinct pair of plain name and description, once.",
                 f"extern const TTextRow kCatalogueTexts[{len(texts.pairs)}];",
                 f"constinit const TTextRow kCatalogueTexts[{len(texts.pairs)}] = {{"]
    text_body += [f"    {{{literal(a)}, {literal(b)}}}," for a, b in texts.pairs] + ["};", ""]
    text_body.append(f"std::span<const TTextRow> TextRows() {{ return {{kCatalogueTexts, {len(texts.pairs)}}}; }}")
    text_count = len(texts.pairs)
    return {
        "catalogue_texts.cpp": "\n".join(["// Generated by gen_catalogue.py from the catalogue tables: do not edit.",
                                          '#include "platform/actions/catalogue/catalogue_rows.h"', "",
                                          "namespace PlxPLC::catalogue_rows {", ""] + text_body +
                                         ["", "}  // namespace PlxPLC::catalogue_rows", ""]),
        "catalogue_classes.cpp": source([], "ClassRows", "TClassRow", class_rows, "kClasses", text_count),
        "catalogue_actions.cpp": source([], "ActionRows", "TActionRow", action_rows, "kActions", text_count),
        "catalogue_definitions.cpp": source(definition_body, "DefinitionRows", "TDefinitionRow", definition_rows,
                                            "kDefinitions", text_count),
        "catalogue_event_fields.cpp": source([], "EventFieldRows", "TParameterRow", field_rows, "kEventFields",
                                             text_count),
        "catalogue_generic_parameters.cpp": source([], "GenericParameterRows", "TParameterRow", generic_rows,
                                                   "kGenericParameters", text_count),
        "catalogue_enum_types.cpp": source([], "EnumTypeRows", "TEnumTypeRow", type_rows, "kEnumTypes", text_count),
        "catalogue_enum_values.cpp": source([], "EnumValueRows", "TEnumValueRow", value_rows, "kEnumValues",
                                            text_count),
    }


def write_files(folder, files):
    """Writes each (name, text) into folder; a file that holds the text already is left alone."""
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        target = os.path.join(folder, name)
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        files = generate(args.tables)
    except TableError as error:
        print(f"gen_catalogue.py: {error}", file=sys.stderr)
        return 1
    write_files(args.out, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
