#!/usr/bin/env python3
"""Writes the Mrv action text map entries from the map tables.

Usage: gen_mrvmaps.py --tables DIR --catalogue DIR --out FILE

The map tables (MAP_TABLES, in the order of the maps' construction lists;
those present are read) are UTF-8 with '#' comment lines and a header row:

  key       the action name of both maps
  creates   the action the restore entry creates
  restore   the restore steps, `Parameter Kind ["label"] [enumeration type code]`
  describe  the description steps, `Parameter Kind ["label prefix"]`; "none":
            the description map has no such key
  special   "-", or the name of the hooks that run in place of the entry's
            steps: a handwritten `extern const TMrvSpecialHooks kMrvSpecial<name>`

Steps are joined by "; "; "-" is no step. The first line of a table states its
figures: "# First to Last: keys=K described=D restore_steps=S labelled=L
enum_steps=E" (labelled: restore steps with a label; enum_steps: Enum restore
steps). With every table present the totals are TOTALS.

The rows are checked against the action catalogue's tables (actions.tsv, the
definitions tables, enum_types.tsv) and against one another. exceptions.tsv
(key, parameter, reason) exempts a row's step on that parameter ("-": the row)
from exactly the rule its reason names first ("rule: why"), one of EXEMPTIBLE.
The texts of a row whose creates column differs from its key (an Mrv name
without platform action) are written back by the special entry of the action
it creates, which runs the row's restore steps as its description steps.
Any fault is written as "file:line: message" and the program exits with
status 1 without writing.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalogue"))
sys.dont_write_bytecode = True
from gen_catalogue import TableError, enum_type, literal, read_table  # noqa: E402

MAP_TABLES = ["maps_system_to_video.tsv", "maps_camera_viewer.tsv", "maps_backup_to_logistics.tsv",
              "maps_lenel_to_pp.tsv"]
TOTALS = {"keys": 330, "described": 326, "restore_steps": 1348}
COLUMNS = ["key", "creates", "restore", "describe", "special"]
COUNT_LINE = re.compile(r"# ([A-Za-z][A-Za-z0-9]*) to ([A-Za-z][A-Za-z0-9]*): keys=([0-9]+) described=([0-9]+) "
                        r"restore_steps=([0-9]+) labelled=([0-9]+) enum_steps=([0-9]+)\Z")
# Each kind and the catalogue value type of the parameters it serves.
KINDS = {"MediaChannel": "MediaChannel", "TypeId": "EventType", "Resource": "Resource", "Rect": "Rect",
         "String": "String", "Enum": "Int32", "Int32": "Int32", "Int64": "Int64", "Double": "Double",
         "Bool": "Bool", "DateTime": "DateTime", "Guid": "Guid"}
UNLABELLED = {"TypeId", "Guid"}
STEP = re.compile(r'([A-Za-z][A-Za-z0-9_]*) ([A-Za-z0-9]+)(?: "([^"]*)")?(?: (-?[0-9]+))?\Z')
IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9]*\Z")
# The rules an exception may lift.
EXEMPTIBLE = {
    "unlisted": "the parameter is not in the action's catalogue list",
    "type": "the parameter's value type is not the kind's",
    "enum-code": "the enumeration type code is not the parameter's",
    "int32-on-enum": "an Int32 restore step stands on an enumerated parameter",
    "pairing": "the two columns do not pair",
}


def fold(text):
    """The catalogue's key folding: each character lower-cased on its own, the length kept."""
    return "".join(c.lower() if len(c.lower()) == 1 else c for c in text)


class Step:
    def __init__(self, parameter, kind, label, enum_type):
        self.parameter, self.kind, self.label, self.enum_type = parameter, kind, label, enum_type


class Exceptions:
    """exceptions.tsv: (key, parameter, rule) -> the row that grants it, and which were used."""

    def __init__(self, rows):
        self.granted = {}
        for row in rows:
            rule = row["reason"].split(":")[0].strip()
            if rule not in EXEMPTIBLE:
                row.fail(f"reason '{row['reason']}' names no rule of {', '.join(sorted(EXEMPTIBLE))}")
            entry = (row["key"], row["parameter"], rule)
            if entry in self.granted:
                row.fail(f"exception repeats line {self.granted[entry].line}")
            self.granted[entry] = row
        self.used = set()

    def check(self, row, parameter, rule, message):
        entry = (row["key"], parameter, rule)
        if entry in self.granted:
            self.used.add(entry)
            return
        row.fail(message)

    def unused(self):
        for entry, row in self.granted.items():
            if entry not in self.used:
                row.fail(f"exception for {entry[0]} {entry[1]} ({entry[2]}) lifts nothing")


def parse_steps(row, column, description):
    text = row[column]
    if text == "-":
        return []
    steps = []
    for part in text.split("; "):
        match = STEP.match(part)
        if not match:
            row.fail(f"{column} step '{part}' is not 'Parameter Kind [\"label\"] [code]'")
        parameter, kind, label, code = match.groups()
        if kind not in KINDS or (description and kind == "Enum"):
            row.fail(f"{column} step '{part}': unknown kind '{kind}'")
        if label is not None and kind in UNLABELLED:
            row.fail(f"{column} step '{part}': a {kind} step takes no label")
        if code is not None and (description or kind != "Enum"):
            row.fail(f"{column} step '{part}': only an Enum restore step takes an enumeration type code")
        if kind == "Enum" and code is None:
            row.fail(f"{column} step '{part}': an Enum step needs its enumeration type code")
        if label is not None and not description and not IDENTIFIER.match(label):
            row.fail(f"{column} step '{part}': label '{label}' is no identifier")
        steps.append(Step(parameter, kind, label, int(code) if code is not None else 0))
    return steps


class Catalogue:
    """The actions and their parameter lists, from the catalogue's tables."""

    def __init__(self, folder):
        path = lambda name: os.path.join(folder, name)
        self.actions = {r["name"] for r in read_table(path("actions.tsv"), ["name"])}
        types = [(r["name"], int(r["code"]), r) for r in read_table(path("enum_types.tsv"), ["name", "code"])]
        self.enum_codes = {code for _, code, _ in types}
        self.parameters = {}
        for table in ("definitions_a_k.tsv", "definitions_l_z.tsv"):
            for r in read_table(path(table), ["entry", "type", "enum_type"]):
                if "." not in r["entry"]:
                    continue
                action, name = r["entry"].split(".", 1)
                self.parameters.setdefault(action, {})[name] = (r["type"], enum_type(r, types))


def check_steps(row, action, steps, catalogue, exceptions, column):
    listed = catalogue.parameters.get(action, {})
    for step in steps:
        where = f"{column} step '{step.parameter} {step.kind}'"
        if step.kind == "Enum" and step.enum_type not in catalogue.enum_codes:
            row.fail(f"{where}: enumeration type {step.enum_type} is not in enum_types.tsv")
        if step.parameter not in listed:
            exceptions.check(row, step.parameter, "unlisted", f"{where}: {action} lists no parameter "
                             f"'{step.parameter}'")
            continue
        value_type, enum_type = listed[step.parameter]
        if value_type != KINDS[step.kind]:
            exceptions.check(row, step.parameter, "type", f"{where}: {action}.{step.parameter} is {value_type}, "
                             f"not {KINDS[step.kind]}")
        if step.kind == "Enum" and step.enum_type != enum_type:
            exceptions.check(row, step.parameter, "enum-code", f"{where}: enumeration type {step.enum_type} is not "
                             f"{enum_type} of {action}.{step.parameter}")
        if column == "restore" and step.kind == "Int32" and enum_type != 0:
            exceptions.check(row, step.parameter, "int32-on-enum", f"{where}: {action}.{step.parameter} is of "
                             f"enumeration type {enum_type}: an Enum step is due")


def check_pairing(row, restore, describe, exceptions):
    def pairs(r, d):
        kind_ok = r.kind == d.kind or (r.kind == "Enum" and d.kind == "Int32")
        label_ok = (r.label is None and d.label is None) or (
            r.label is not None and d.label == r.label + ": ")
        return r.parameter == d.parameter and kind_ok and label_ok
    if len(restore) != len(describe):
        exceptions.check(row, "-", "pairing", f"{len(restore)} restore steps and {len(describe)} description steps")
        return
    for r, d in zip(restore, describe):
        if not pairs(r, d):
            label = f' "{d.label}"' if d.label is not None else ""
            exceptions.check(row, r.parameter, "pairing", f"description step '{d.parameter} {d.kind}{label}' does "
                             f"not pair with restore step '{r.parameter} {r.kind}'")


def check_written_back(entries, keys, exceptions):
    """The texts of a row that creates another action than its key are written by the special entry of
    the created action, which runs the row's restore steps as its description steps."""
    for row, restore, _, _ in entries:
        if row["creates"] == row["key"]:
            continue
        created = keys.get(fold(row["creates"]))
        if created is None or created["special"] == "-":
            where = f" (line {created.line})" if created is not None else ""
            exceptions.check(row, "-", "pairing", f"{row['key']} creates {row['creates']}, whose row{where} has no "
                             f"special to write {row['key']} texts: its restore steps pair with no description")
        for step in restore:
            if step.label is not None:
                row.fail(f"restore step '{step.parameter} {step.kind}': the steps of {row['key']} are also its "
                         f"description steps and take no label")


def read_map_table(path, name):
    """The rows and the count line of one map table."""
    with open(path, encoding="utf-8", newline="") as f:
        first = f.readline().rstrip("\n")
    match = COUNT_LINE.match(first)
    if not match:
        raise TableError(f"{name}:1: first line is not '# First to Last: keys=K described=D restore_steps=S "
                         f"labelled=L enum_steps=E'")
    rows = read_table(path, COLUMNS)
    figures = dict(zip(["keys", "described", "restore_steps", "labelled", "enum_steps"],
                       (int(g) for g in match.groups()[2:])))
    return rows, match.group(1), match.group(2), figures


def check_figures(name, rows, first, last, figures, counted):
    where = rows[-1].line if rows else 1
    if rows and (rows[0]["key"] != first or rows[-1]["key"] != last):
        raise TableError(f"{name}:1: the rows run from {rows[0]['key']} to {rows[-1]['key']}, not {first} to {last}")
    for what, expected in figures.items():
        if counted[what] != expected:
            raise TableError(f"{name}:{where}: {counted[what]} {what.replace('_', ' ')}, not {expected} as line 1 says")


def generate(tables, catalogue_folder):
    catalogue = Catalogue(catalogue_folder)
    exceptions = Exceptions(read_table(os.path.join(tables, "exceptions.tsv"), ["key", "parameter", "reason"]))
    entries = []
    keys = {}
    totals = {what: 0 for what in TOTALS}
    present = [name for name in MAP_TABLES if os.path.exists(os.path.join(tables, name))]
    for name in present:
        rows, first, last, figures = read_map_table(os.path.join(tables, name), name)
        counted = {what: 0 for what in figures}
        for row in rows:
            key = row["key"]
            if not IDENTIFIER.match(key):
                row.fail(f"key '{key}' is no identifier")
            if fold(key) in keys:
                other = keys[fold(key)]
                row.fail(f"key '{key}' repeats {other.path}:{other.line} (case ignored)")
            keys[fold(key)] = row
            if row["creates"] not in catalogue.actions:
                row.fail(f"created action '{row['creates']}' is not in actions.tsv")
            if row["special"] != "-" and not IDENTIFIER.match(row["special"]):
                row.fail(f"special '{row['special']}' is no identifier")
            restore = parse_steps(row, "restore", False)
            check_steps(row, row["creates"], restore, catalogue, exceptions, "restore")
            described = row["describe"] != "none"
            describe = parse_steps(row, "describe", True) if described else []
            if described:
                if key not in catalogue.actions:
                    row.fail(f"described action '{key}' is not in actions.tsv")
                check_steps(row, key, describe, catalogue, exceptions, "describe")
                check_pairing(row, restore, describe, exceptions)
            counted["keys"] += 1
            counted["described"] += described
            counted["restore_steps"] += len(restore)
            counted["labelled"] += sum(s.label is not None for s in restore)
            counted["enum_steps"] += sum(s.kind == "Enum" for s in restore)
            entries.append((row, restore, described, describe))
        check_figures(name, rows, first, last, figures, counted)
        for what in totals:
            totals[what] += counted[what]
    check_written_back(entries, keys, exceptions)
    exceptions.unused()
    if len(present) == len(MAP_TABLES):
        for what, expected in TOTALS.items():
            if totals[what] != expected:
                raise TableError(f"{MAP_TABLES[-1]}:1: the tables hold {totals[what]} {what.replace('_', ' ')} in "
                                 f"all, not {expected}")
    return source(entries)


def step_literal(step, description):
    label = "nullptr" if step.label is None else literal(step.label)
    return f"{{TMrvKind::{step.kind}, {literal(step.parameter)}, {label}, {0 if description else step.enum_type}}}"


def source(entries):
    restore_rows, describe_rows, entry_rows = [], [], []
    hooks = sorted({row["special"] for row, _, _, _ in entries if row["special"] != "-"})
    for row, restore, described, describe in entries:
        special = row["special"] != "-"
        entry_rows.append(
            f"    {{{literal(row['key'])}, {literal(row['creates'])}, kRestoreSteps + {len(restore_rows)}, "
            f"{len(restore)}, {'true' if described else 'false'}, kDescriptionSteps + {len(describe_rows)}, "
            f"{len(describe)}, {literal(row['special']) if special else 'nullptr'}, "
            f"{'&kMrvSpecial' + row['special'] if special else 'nullptr'}}},")
        restore_rows += [f"    {step_literal(s, False)},  // {row['key']}" for s in restore]
        describe_rows += [f"    {step_literal(s, True)},  // {row['key']}" for s in describe]
    lines = ["// Generated by gen_mrvmaps.py from the map tables: do not edit.",
             '#include "platform/actions/mrvtext/mrv_entries.h"', "", "namespace PlxPLC {", ""]
    if hooks:
        lines += ["// The hooks of the special entries, written by hand."]
        lines += [f"extern const TMrvSpecialHooks kMrvSpecial{h};" for h in hooks] + [""]
    lines += ["namespace {", "", "constinit const TMrvStep kRestoreSteps[] = {"]
    lines += restore_rows or ["    {},"]
    lines += ["};", "", "constinit const TMrvStep kDescriptionSteps[] = {"]
    lines += describe_rows or ["    {},"]
    lines += ["};", "", "constinit const TMrvEntry kEntries[] = {"]
    lines += entry_rows or ["    {},"]
    lines += ["};", "", "}  // namespace", ""]
    count = len(entry_rows)
    lines += [f"std::span<const TMrvEntry> MrvEntries() {{ return {{kEntries, {count}}}; }}", "",
              "}  // namespace PlxPLC", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", required=True)
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        text = generate(args.tables, args.catalogue)
    except TableError as error:
        print(f"gen_mrvmaps.py: {error}", file=sys.stderr)
        return 1
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
