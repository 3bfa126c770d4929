#!/usr/bin/env python3
"""Checks the catalogue texts of the recording product's dialog library and
writes its enumeration table as C++ (EnumValueTextId, EnumValueTextRows).

The strings file (read as gen_strings.py reads strings.tsv files) must hold the
fixed texts below verbatim, no text at 51499 (the id of a value without row)
and every id once. The enumeration file has one row per type: the type, its
first id and its values in order, as single values and ranges "a-b" separated
by commas; the values take consecutive ids from the first. The rows must
expand to 561 (type, value, id) rows of 72 types, with no (type, value) twice,
ids unique and within 50003 to 51158, Bool (5) value 1 at 50003 and value 0 at
50004, and the last value of type 99 2289 at 51158.

Every fault is printed as "file:line: ..." and fails the run. On success the
number of texts in the strings file is printed.

Usage: gen_mrv_catalogue_texts.py --strings FILE --enums FILE --output FILE.cpp
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
from gen_strings import read_table  # noqa: E402

ENUM_ROWS = 561
ENUM_TYPES = 72
FIRST_ENUM_ID = 50003
LAST_ENUM_ID = 51158
NO_ENUM_TEXT = 51499
# The whole catalogue of the recording product, of which the table holds the
# texts of the actions it knows.
FULL_CATALOGUE_TEXTS = 4321

FIXED_KEYS = {(5, 1): 50003, (5, 0): 50004}
LAST_OF_TYPE = (99, 2289, 51158)

FIXED_TEXTS = {
    50001: "User provided comment on the action. Use to identify quickly your action in the list. "
           "Leave empty for default value.",
    50002: "comment",
    50003: "yes",
    50004: "no",
    50008: "General event info",
    50009: "General event info.",
    50010: "value A", 50011: "64 bit value A",
    50012: "value B", 50013: "64 bit value B",
    50014: "value C", 50015: "64 bit value C",
    50016: "value D", 50017: "64 bit value D",
    50018: "value A (32-bit)", 50019: "32 bit value A",
    50020: "value B (32-bit)", 50021: "32 bit value B",
    50022: "value C (32-bit)", 50023: "32 bit value C",
    50024: "value D (32-bit)", 50025: "32 bit value D",
    50026: "text A", 50027: "string value A",
    50028: "text B", 50029: "string value B",
    50030: "time stamp A", 50031: "time stamp value A",
    50032: "time stamp B", 50033: "time stamp value B",
    50034: "value A (double)", 50035: "double value A",
    50036: "value B (double)", 50037: "double value B",
    50100: "low",
    50101: "terminated",
    50102: "high",
    51400: "System actions",
    51401: "All actions describing system behaviour.",
    51520: "System started",
    51521: "This action will be fired only once at the system start-up.",
    51522: "start time",
    51523: "Time of the system start-up.",
}


def check_strings(path):
    """The number of texts and the list of faults."""
    entries, errors = read_table([path])
    last_line = max((line for _, _, line in entries.values()), default=0)
    for ident in sorted(FIXED_TEXTS):
        wanted = FIXED_TEXTS[ident]
        if ident not in entries:
            errors.append("%s:%d: the fixed text of id %d is missing: %r" % (path, last_line, ident, wanted))
            continue
        text, _, line = entries[ident]
        if text != wanted:
            errors.append("%s:%d: id %d reads %r instead of the fixed text %r" % (path, line, ident, text, wanted))
    if NO_ENUM_TEXT in entries:
        errors.append("%s:%d: id %d must have no text (the enumeration values without a row read it)"
                      % (path, entries[NO_ENUM_TEXT][2], NO_ENUM_TEXT))
    return len(entries), errors


def parse_values(text):
    """The values of "a-b,c,..." in order; raises ValueError."""
    values = []
    for part in text.split(","):
        part = part.strip()
        low, dash, high = part.partition("-")
        if dash and low.strip():
            first, last = int(low), int(high)
            if last < first:
                raise ValueError("the range %r runs backwards" % part)
            values.extend(range(first, last + 1))
        else:
            values.append(int(part))
    return values


def read_enums(path):
    """[(type, value, id, line)] in order and the list of faults."""
    rows = []
    errors = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        return rows, ["%s:0: cannot read: %s" % (path, e)]
    type_lines = {}
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\r")
        if line.strip() == "" or line.startswith("#"):
            continue
        where = "%s:%d" % (path, number)
        fields = line.split("\t")
        if len(fields) != 3:
            errors.append("%s: a row is type, first id and values, separated by tabs: %r" % (where, line))
            continue
        try:
            kind, first = int(fields[0]), int(fields[1])
            values = parse_values(fields[2])
        except ValueError as e:
            errors.append("%s: %s" % (where, e))
            continue
        if kind in type_lines:
            errors.append("%s: type %d has a row already at line %d" % (where, kind, type_lines[kind]))
            continue
        type_lines[kind] = number
        rows.extend((kind, value, first + i, number) for i, value in enumerate(values))
    return rows, errors


def check_enums(path, rows):
    errors = []
    last_line = rows[-1][3] if rows else 0
    keys = {}
    ids = {}
    for kind, value, ident, line in rows:
        if (kind, value) in keys:
            errors.append("%s:%d: type %d value %d repeats the key of line %d"
                          % (path, line, kind, value, keys[(kind, value)]))
        else:
            keys[(kind, value)] = line
        if ident in ids:
            other = ids[ident]
            errors.append("%s:%d: id %d of type %d value %d repeats the id of type %d value %d (line %d)"
                          % (path, line, ident, kind, value, other[0], other[1], other[2]))
        else:
            ids[ident] = (kind, value, line)
        if not FIRST_ENUM_ID <= ident <= LAST_ENUM_ID:
            errors.append("%s:%d: id %d of type %d value %d lies outside %d to %d"
                          % (path, line, ident, kind, value, FIRST_ENUM_ID, LAST_ENUM_ID))
    if len(rows) != ENUM_ROWS:
        errors.append("%s:%d: the rows expand to %d values instead of %d" % (path, last_line, len(rows), ENUM_ROWS))
    types = {kind for kind, _, _, _ in rows}
    if len(types) != ENUM_TYPES:
        errors.append("%s:%d: %d types instead of %d" % (path, last_line, len(types), ENUM_TYPES))
    first_ids = {}
    for kind, value, ident, line in rows:
        first_ids.setdefault((kind, value), (ident, line))
    for key, wanted in sorted(FIXED_KEYS.items()):
        ident, line = first_ids.get(key, (None, last_line))
        if ident != wanted:
            errors.append("%s:%d: type %d value %d must have id %d, not %s"
                          % (path, line, key[0], key[1], wanted, ident))
    kind, value, wanted = LAST_OF_TYPE
    of_type = [row for row in rows if row[0] == kind]
    if not of_type or of_type[-1][1:3] != (value, wanted):
        line = of_type[-1][3] if of_type else last_line
        ends = "value %d at id %d" % of_type[-1][1:3] if of_type else "nothing"
        errors.append("%s:%d: type %d must end with value %d at id %d, not %s"
                      % (path, line, kind, value, wanted, ends))
    return errors


def render(rows, sources):
    lines = ["// Generated by gen_mrv_catalogue_texts.py from %s; do not edit." % ", ".join(sources),
             '#include "dialogs/mirrane/texts/catalogue_texts.h"',
             "",
             "namespace MrvPLC {",
             "namespace {",
             "",
             "constexpr TEnumValueTextRow kRows[] = {"]
    lines += ["    {%d, %d, %du}," % (kind, value, ident) for kind, value, ident, _ in rows]
    lines += ["};",
              "",
              "}  // namespace",
              "",
              "std::span<const TEnumValueTextRow> EnumValueTextRows() { return kRows; }",
              "",
              "uint32_t EnumValueTextId(int32_t type, int32_t value) {",
              "  for (const TEnumValueTextRow& row : kRows) {",
              "    if (row.type == type && row.value == value) return row.id;",
              "  }",
              "  return kNoEnumValueTextId;",
              "}",
              "",
              "}  // namespace MrvPLC",
              ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--strings", required=True, help="the catalogue's strings file")
    parser.add_argument("--enums", required=True, help="the enumeration table")
    parser.add_argument("--output", required=True, help="the C++ file to write")
    args = parser.parse_args(argv)
    count, errors = check_strings(args.strings)
    rows, enum_errors = read_enums(args.enums)
    errors += enum_errors
    if not enum_errors:
        errors += check_enums(args.enums, rows)
    if errors:
        for e in errors:
            print(e, file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(render(rows, [os.path.basename(args.enums)]))
    print("%s: %d catalogue texts (the full catalogue of the recording product has %d)"
          % (os.path.basename(args.strings), count, FULL_CATALOGUE_TEXTS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
