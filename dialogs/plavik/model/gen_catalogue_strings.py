#!/usr/bin/env python3
"""Checks the catalogue texts of the platform action dialogs and writes the
table of the enumeration values' string ids as C++.

Usage: gen_catalogue_strings.py --strings catalogue_strings.tsv
           --enum-ids enum_text_ids.tsv --catalogue DIR --out enum_text_ids.cpp

catalogue_strings.tsv is a strings.tsv (read as dialogs/common/gen_strings.py
reads it); DIR holds the action catalogue's tables (classes.tsv, actions.tsv,
definitions_a_k.tsv, definitions_l_z.tsv, generic_parameters.tsv,
enum_types.tsv, enum_values.tsv, read as platform/actions/catalogue/
gen_catalogue.py reads them). Every fault is written as "file:line: message"
and the program exits with status 1 without writing; otherwise it prints the
number of catalogue texts.
"""

import argparse
import os
import re
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))

# The shape of the enumeration id table.
ENUM_ROWS = 573
ENUM_TYPES = 71
ENUM_IDS = (30003, 31158)
BOOL_TYPE = 1
BOOL_IDS = {1: 30003, 0: 30004}
# The range of every catalogue string id.
STRING_IDS = (30001, 54821)
# The figure of the catalogue with 384 actions and 573 enumeration values.
FULL_CATALOGUE_TEXTS = 4685

MATCH_DESCRIPTION = (30002, 30001)  # display name, description
EVENT_DESCRIPTION = 30008
EVENT_FIELDS = 20
EVENT_FIELD_FIRST = 30010
CLASS_FIRST = 31400
GENERIC_FIRST = 31502
ACTION_FIRST = 32000
ACTION_BLOCK = 20
PARAMETERS_PER_BLOCK = 9

# Rows that must read exactly so.
TELLING_ROWS = {
    30001: "User provided comment on the action. Use to identify quickly your action in the list. "
           "Leave empty for default value.",
    30002: "comment",
    30003: "yes",
    30004: "no",
    30008: "General event info",
    30009: "General event info.",
    30010: "value A",
    30011: "64 bit value A",
    30048: "windows user",
    30049: "string value windows user",
    30100: "low",
    31400: "System actions",
    31401: "All actions describing system behaviour.",
    31502: "comment",
    32020: "System started",
    32021: "This action will be fired only once at the system start-up.",
    32022: "start time",
    32023: "Time of the system start-up.",
}

RANGE = re.compile(r"(-?[0-9]+)(?:-(-?[0-9]+))?\Z")


def load(name, path):
    """Runs the Python file as the module of that name."""
    module = types.ModuleType(name)
    module.__file__ = str(path)
    sys.modules[name] = module
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), str(path), "exec"), module.__dict__)
    return module


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, where, message):
        self.lines.append(f"{where}: {message}")


def action_block(code):
    """The block number c of an action code: code - 1000 above 1000, else the code."""
    return code - 1000 if code > 1000 else code


def read_enum_ids(path, faults):
    """The rows (type, value, id, line) of the table, in order."""
    name = path
    rows = []
    header = None
    types = {}
    with open(path, encoding="utf-8", newline="") as f:
        for number, text in enumerate(f, start=1):
            text = text.rstrip("\n").rstrip("\r")
            if text.startswith("#") or text == "":
                continue
            cells = text.split("\t")
            if header is None:
                if cells != ["type", "first_id", "values"]:
                    faults.add(f"{name}:{number}", "the header is not 'type, first_id, values'")
                    return rows
                header = cells
                continue
            where = f"{name}:{number}"
            if len(cells) != 3 or not re.fullmatch(r"[0-9]+", cells[0]) or not re.fullmatch(r"[0-9]+", cells[1]):
                faults.add(where, f"a row is a type code, a first id and its values: {text!r}")
                continue
            code, first = int(cells[0]), int(cells[1])
            if code == 0:
                faults.add(where, "type code 0 ends the table and names no type")
                continue
            if code in types:
                faults.add(where, f"type {code} repeats line {types[code]}")
            types.setdefault(code, number)
            values = []
            for part in cells[2].split(", "):
                match = RANGE.match(part)
                if not match or (match.group(2) is not None and int(match.group(2)) < int(match.group(1))):
                    faults.add(where, f"'{part}' is no value or rising range 'a-b'")
                    values = None
                    break
                low = int(match.group(1))
                high = low if match.group(2) is None else int(match.group(2))
                values += range(low, high + 1)
            if values is None:
                continue
            rows += [(code, value, first + k, number) for k, value in enumerate(values)]
    if header is None:
        faults.add(f"{name}:1", "no header row")
    end = f"{name}:{rows[-1][3] if rows else 1}"
    if len(types) != ENUM_TYPES:
        faults.add(end, f"{len(types)} types, not {ENUM_TYPES}")
    if len(rows) != ENUM_ROWS:
        faults.add(end, f"{len(rows)} rows, not {ENUM_ROWS}")
    keys, ids = {}, {}
    for code, value, ident, number in rows:
        where = f"{name}:{number}"
        if (code, value) in keys:
            faults.add(where, f"key ({code}, {value}) repeats line {keys[(code, value)]}")
        keys.setdefault((code, value), number)
        if not ENUM_IDS[0] <= ident <= ENUM_IDS[1]:
            faults.add(where, f"id {ident} of ({code}, {value}) outside {ENUM_IDS[0]} to {ENUM_IDS[1]}")
        if ident in ids:
            faults.add(where, f"id {ident} of ({code}, {value}) repeats line {ids[ident]}")
        ids.setdefault(ident, number)
    bools = {value: ident for code, value, ident, _ in rows if code == BOOL_TYPE}
    if bools != BOOL_IDS:
        faults.add(f"{name}:{types.get(BOOL_TYPE, 1)}",
                   f"type 1 gives {sorted(bools.items(), reverse=True)}, not 1 -> 30003 and 0 -> 30004")
    return rows


def catalogue_texts(catalogue, tables, enum_rows, faults):
    """{id: (display name or description, where it comes from)} of every catalogue
    entry that carries the built-in texts."""
    path = lambda name: os.path.join(tables, name)
    columns = ["type", "domain", "priority", "enum_type", "event_fields", "plain_name", "description"]
    try:
        classes = catalogue.read_table(path("classes.tsv"), ["code", "name", "plain_name", "description"])
        actions = catalogue.read_table(path("actions.tsv"), ["name", "code"])
        generic = catalogue.read_table(path("generic_parameters.tsv"), ["name"] + columns)
        definitions = (catalogue.read_table(path("definitions_a_k.tsv"), ["entry"] + columns) +
                       catalogue.read_table(path("definitions_l_z.tsv"), ["entry"] + columns))
        types = catalogue.read_table(path("enum_types.tsv"), ["name", "code"])
        values = catalogue.read_table(path("enum_values.tsv"), ["type", "value", "name", "plain_name"])
    except catalogue.TableError as error:
        faults.add(str(error).split(": ", 1)[0], str(error).split(": ", 1)[-1])
        return {}
    wanted = {}

    def want(ident, text, row, what):
        if ident in wanted:
            faults.add(f"{row.path}:{row.line}", f"{what} takes id {ident} of {wanted[ident][1]}")
            return
        wanted[ident] = (text, f"{what} ({row.path}:{row.line})")

    for row in classes:
        code = int(row["code"])
        want(CLASS_FIRST + 2 * code, row["plain_name"], row, f"class {row['name']}")
        want(CLASS_FIRST + 2 * code + 1, row["description"], row, f"description of class {row['name']}")
    for i, row in enumerate(generic):
        want(GENERIC_FIRST + 2 * i, row["plain_name"], row, f"generic parameter {row['name']}")
        want(GENERIC_FIRST + 2 * i + 1, row["description"], row, f"description of generic parameter {row['name']}")
    codes = {row["name"]: int(row["code"]) for row in actions}
    position = {}
    later = []
    for row in definitions:
        action, _, parameter = row["entry"].partition(".")
        if action not in codes:
            faults.add(f"{row.path}:{row.line}", f"action '{action}' is not in actions.tsv")
            continue
        first = ACTION_FIRST + ACTION_BLOCK * action_block(codes[action])
        if row["type"] == "action":
            want(first, row["plain_name"], row, f"action {action}")
            want(first + 1, row["description"], row, f"description of action {action}")
            continue
        i = position.get(action, 0)
        position[action] = i + 1
        if i < PARAMETERS_PER_BLOCK:
            want(first + 2 + 2 * i, row["plain_name"], row, f"parameter {row['entry']}")
            want(first + 3 + 2 * i, row["description"], row, f"description of parameter {row['entry']}")
        else:
            later.append((first + 2 + 2 * i, row))
    # A parameter after the ninth has the ids of the next block: its texts
    # stand there where no other entry has them.
    for ident, row in later:
        if ident not in wanted and ident + 1 not in wanted:
            want(ident, row["plain_name"], row, f"parameter {row['entry']}")
            want(ident + 1, row["description"], row, f"description of parameter {row['entry']}")
    type_codes = {row["name"]: int(row["code"]) for row in types}
    type_codes["Bool"] = BOOL_TYPE
    enum_ids = {}
    for code, value, ident, _ in enum_rows:
        enum_ids.setdefault((code, value), ident)  # the first row counts, as in the lookup
    for row in values:
        code = type_codes.get(row["type"])
        if code is None or code == BOOL_TYPE:
            continue
        ident = enum_ids.get((code, int(row["value"])))
        if ident is not None:
            want(ident, row["plain_name"], row, f"value {row['type']}.{row['name']}")
    return wanted


def check_strings(path, entries, wanted, enum_rows, faults):
    def where(ident):
        return f"{path}:{entries[ident][2]}"

    for ident in sorted(entries):
        if not STRING_IDS[0] <= ident <= STRING_IDS[1]:
            faults.add(where(ident), f"id {ident} outside {STRING_IDS[0]} to {STRING_IDS[1]}")
    for ident, text in TELLING_ROWS.items():
        if ident not in entries:
            faults.add(f"{path}:1", f"the row {ident} {text!r} is missing")
        elif entries[ident][0] != text:
            faults.add(where(ident), f"the row {ident} reads {entries[ident][0]!r}, not {text!r}")
    fixed = set(MATCH_DESCRIPTION) | {EVENT_DESCRIPTION, EVENT_DESCRIPTION + 1} | set(BOOL_IDS.values())
    for i in range(EVENT_FIELDS):
        for ident in (EVENT_FIELD_FIRST + 2 * i, EVENT_FIELD_FIRST + 2 * i + 1):
            fixed.add(ident)
            if ident not in entries:
                faults.add(f"{path}:1", f"id {ident} of event-data field {i} is missing")
    for ident, (text, what) in sorted(wanted.items()):
        if ident not in entries:
            faults.add(f"{path}:1", f"id {ident} of {what} is missing")
        elif entries[ident][0] != text:
            faults.add(where(ident), f"id {ident} reads {entries[ident][0]!r}, not {text!r} of {what}")
    known = fixed | set(wanted) | {ident for _, _, ident, _ in enum_rows}
    for ident in sorted(set(entries) - known):
        if STRING_IDS[0] <= ident <= STRING_IDS[1]:
            faults.add(where(ident), f"id {ident} belongs to no catalogue entry")


def render(rows, sources):
    lines = ["// Generated by gen_catalogue_strings.py from %s: do not edit." % ", ".join(sources),
             '#include "dialogs/plavik/model/enum_text_ids.h"', "", "namespace PlxPLC {", "",
             "constinit const TEnumTextId EnumTextIds[%d] = {" % (len(rows) + 1)]
    lines += ["    {%d, %d, %du}," % (code, value, ident) for code, value, ident, _ in rows]
    lines += ["    {0, 0, 0u},", "};", "", "}  // namespace PlxPLC", ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--strings", required=True)
    parser.add_argument("--enum-ids", required=True)
    parser.add_argument("--catalogue", default=os.path.join(ROOT, "platform", "actions", "catalogue"))
    parser.add_argument("--gen-strings", default=os.path.join(ROOT, "dialogs", "common", "gen_strings.py"))
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    sys.dont_write_bytecode = True
    strings = load("gen_strings", args.gen_strings)
    catalogue = load("gen_catalogue", os.path.join(args.catalogue, "gen_catalogue.py"))

    faults = Faults()
    enum_rows = read_enum_ids(args.enum_ids, faults)
    entries, errors = strings.read_table([args.strings])
    faults.lines += errors
    wanted = catalogue_texts(catalogue, args.catalogue, enum_rows, faults)
    check_strings(args.strings, entries, wanted, enum_rows, faults)
    if faults.lines:
        for line in faults.lines:
            print(line, file=sys.stderr)
        return 1
    text = render(enum_rows, [os.path.basename(args.enum_ids)])
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"{os.path.basename(args.strings)}: {len(entries)} catalogue texts "
          f"({FULL_CATALOGUE_TEXTS} of a catalogue with 384 actions and 573 enumeration values)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
