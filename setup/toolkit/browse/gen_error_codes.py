#!/usr/bin/env python3
"""Turns error_codes.tsv into the C++ tables of the system error and warning
codes. Refuses a table whose rows do not make the catalogue: 21 error and 29
warning rows, each row's group name the name of its code's group, error rows
only in error groups."""
import argparse
import sys

# The code groups in their order: code, name, whether errors use it.
GROUPS = [
    (1000, "TaviServer", True),
    (2000, "Database", True),
    (3000, "MrvDiagnostics", True),
    (4000, "Video Routing", False),
    (10000, "TaviIO", True),
    (11000, "Phoenix Interbus", True),
    (20000, "TaviClient", True),
    (21000, "DORVEX", True),
    (22000, "Velquin", True),
    (23000, "MIRRANE", True),
    (24000, "PLAVIK", True),
]
ERROR_ROWS = 21
WARNING_ROWS = 29


def fail(path, line, text):
    sys.exit(f"{path}:{line}: {text}")


def read_rows(path):
    names = {code: name for code, name, _ in GROUPS}
    error_groups = {code for code, _, errors in GROUPS if errors}
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 5:
                fail(path, number, "a row has five fields: code, group name, sub-code, E or W, text")
            code_text, group, sub_text, kind, text = fields
            if not code_text.isdigit() or not sub_text.isdigit():
                fail(path, number, "code and sub-code are decimal numbers")
            code, sub = int(code_text), int(sub_text)
            if code not in names:
                fail(path, number, f"code {code} is no code group")
            if group != names[code]:
                fail(path, number, f"group name \"{group}\" is not \"{names[code]}\" of code {code}")
            if kind not in ("E", "W"):
                fail(path, number, "the kind is E or W")
            if kind == "E" and code not in error_groups:
                fail(path, number, f"code {code} has no error sub-codes")
            if any(r[0] == code and r[2] == sub and r[3] == kind for r in rows):
                fail(path, number, f"{code}:{sub} {kind} is there twice")
            rows.append((code, group, sub, kind, text))
    errors = sum(1 for r in rows if r[3] == "E")
    warnings = len(rows) - errors
    if errors != ERROR_ROWS or warnings != WARNING_ROWS:
        fail(path, 0, f"{errors} error and {warnings} warning rows; the catalogue has {ERROR_ROWS} and {WARNING_ROWS}")
    return rows


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("table")
    args = parser.parse_args()
    rows = read_rows(args.table)
    out = ["// Generated from error_codes.tsv by gen_error_codes.py.",
           '#include "setup/toolkit/browse/error_codes_table.h"', "",
           "const TErrorGroupRecord kErrorGroupRecords[] = {"]
    for code, name, errors in GROUPS:
        out.append(f"    {{{code}, {c_string(name)}, {'true' if errors else 'false'}}},")
    out += ["    {0, nullptr, false},", "};", "", "const TErrorSubCodeRecord kErrorSubCodeRecords[] = {"]
    for code, group, sub, kind, text in rows:
        out.append(f"    {{{code}, {c_string(group)}, {sub}, {'true' if kind == 'E' else 'false'}, {c_string(text)}}},")
    out += ["    {0, nullptr, 0, false, nullptr},", "};", ""]
    with open(args.output, "w", encoding="utf-8") as target:
        target.write("\n".join(out))


if __name__ == "__main__":
    main()
