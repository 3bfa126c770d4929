#!/usr/bin/env python3
"""Turns error_codes.tsv into a C++ header (constants) and a source (the text table).

Usage: gen_error_codes.py <error_codes.tsv> <out.h> <out.cpp>
Fails when the table does not hold exactly the expected codes.
"""
import re
import sys

EXPECTED_COUNT = 54
FALLBACK_TEXT = "INVALID ERROR CODE"


def fail(message):
    sys.stderr.write("gen_error_codes.py: %s\n" % message)
    sys.exit(1)


def read_table(path):
    rows = []
    header_seen = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if not header_seen:
                if fields != ["code", "name", "text"]:
                    fail("line %d: header must be code, name, text" % number)
                header_seen = True
                continue
            if len(fields) != 3:
                fail("line %d: expected 3 fields, found %d" % (number, len(fields)))
            code, name, text = fields
            if not re.fullmatch(r"-?[0-9]+", code):
                fail("line %d: code '%s' is not a number" % (number, code))
            if not re.fullmatch(r"DBERR_[A-Z0-9_]+", name):
                fail("line %d: bad constant name '%s'" % (number, name))
            if not re.fullmatch(r"[A-Z0-9 .:_\-]+", text):
                fail("line %d: text '%s' must be upper-case ASCII" % (number, text))
            rows.append((int(code), name, text))
    return rows


def check(rows):
    if len(rows) != EXPECTED_COUNT:
        fail("expected %d codes, found %d" % (EXPECTED_COUNT, len(rows)))
    codes = [r[0] for r in rows]
    if codes != sorted(set(codes)):
        fail("codes must be unique and ascending")
    names = [r[1] for r in rows]
    if len(set(names)) != len(names):
        fail("constant names must be unique")
    if rows[0][:3] != (0, "DBERR_OK", "OK"):
        fail("the first row must be 0 OK")
    if any(r[2] == FALLBACK_TEXT for r in rows):
        fail("the fallback text must not be a code's text")


def write_header(rows, path):
    out = ["// Generated from error_codes.tsv by gen_error_codes.py. Do not edit.",
           "#pragma once", "", "#include <cstddef>", "#include <cstdint>", ""]
    for code, name, text in rows:
        out.append("constexpr int32_t %s = %d;  // %s" % (name, code, text))
    out += ["",
            "struct DB_ErrorEntry {",
            "  int32_t code;",
            "  const char* name;",
            "  const char* text;",
            "};",
            "",
            "// Every code in ascending order.",
            "extern const DB_ErrorEntry DB_ErrorTable[];",
            "constexpr size_t DB_ErrorTableSize = %d;" % len(rows),
            "",
            "// The text of a code; \"%s\" for any other value." % FALLBACK_TEXT,
            "const char* DB_ErrorText(int32_t code);",
            ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_source(rows, path):
    out = ["// Generated from error_codes.tsv by gen_error_codes.py. Do not edit.",
           '#include "actiondb/db_error_codes.h"', "",
           "#include <algorithm>", "",
           "const DB_ErrorEntry DB_ErrorTable[] = {"]
    for code, name, text in rows:
        out.append('    {%d, "%s", "%s"},' % (code, name, text))
    out += ["};", "",
            "const char* DB_ErrorText(int32_t code) {",
            "  const DB_ErrorEntry* end = DB_ErrorTable + DB_ErrorTableSize;",
            "  const DB_ErrorEntry* it = std::lower_bound(",
            "      DB_ErrorTable, end, code, [](const DB_ErrorEntry& e, int32_t c) { return e.code < c; });",
            '  return (it != end && it->code == code) ? it->text : "%s";' % FALLBACK_TEXT,
            "}", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    if len(sys.argv) != 4:
        fail("usage: gen_error_codes.py <table.tsv> <out.h> <out.cpp>")
    rows = read_table(sys.argv[1])
    check(rows)
    write_header(rows, sys.argv[2])
    write_source(rows, sys.argv[3])


if __name__ == "__main__":
    main()
