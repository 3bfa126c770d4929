#!/usr/bin/env python3
"""Writes the per-action create and decode exports from the member tables.

Usage: gen_codecs.py --tables DIR --catalogue DIR --map FILE --out DIR

A member table (members_<name>.tsv in --tables) is UTF-8. Its first line states
its counts: "# <First> to <Last>: rows=N parameters=N optional=N enums=N ansi=N"
(enums counts the distinct enumeration types). Then come '#' comment lines, a
header row and one row per member; columns are found by header name:

  export      the name after PlxAct_Create / PlxAct_Decode
  action      the catalogue action that the Create builds (the export's name
              except for variants, which build the action of another member)
  code        the action code that the Decode requires
  parameters  "-" for none, else "Name:Type[,flag...]" in argument order,
              ';'-separated; Type as the catalogue tables spell it (Bool,
              Int32, Int64, Double, String, DateTime, Guid, EventType,
              MediaChannel, Resource, Rect, DataSet); flags:
              enum=<code>/<TypeName>  an Int32 stored with that enumeration type
              optional                passed through a pointer that may be null
              ansi                    a String passed as narrow (UTF-8) text

The rows are checked against one another and against the catalogue builder's
tables in --catalogue (actions.tsv, enum_types.tsv and, where they are filled,
the definitions tables); any fault is written as "file:line: message" and the
program exits with status 1 without writing.

Written into --out: codecs_<name>.cpp per table (the descriptor table and the
exports), codec_index.cpp (the list of tables), plx_action_codecs.h (the C
declarations) and libPlxActions.map (the map given by --map with the exports
added to its global list).
"""

import argparse
import glob
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalogue"))
from gen_catalogue import VALUE_TYPES, IDENTIFIER, TableError, enum_type, literal, read_table, write_files  # noqa: E402

# The tables of the whole family; once all are present their rows must add up to FAMILY_ROWS.
FAMILY_TABLES = ["members_abcconnect_to_cameralightoff.tsv", "members_cameralighton_to_vestryvehicleaccesspending.tsv",
                 "members_lenelreaderoutput1response_to_startautobackup.tsv",
                 "members_obsilaadalarm_to_lenelreaderoutput1.tsv", "members_startevent_to_zoomstop.tsv"]
FAMILY_ROWS = 387
TABLE_NAME = re.compile(r"members_([a-z0-9_]+)\.tsv\Z")
COUNT_LINE = re.compile(r"# ([A-Za-z0-9_]+) to ([A-Za-z0-9_]+): rows=([0-9]+) parameters=([0-9]+) "
                        r"optional=([0-9]+) enums=([0-9]+) ansi=([0-9]+)\Z")
ENUM_CODES = (4096, 4193)
ENUM_FLAG = re.compile(r"enum=([0-9]+)/([A-Za-z_][A-Za-z0-9_]*)\Z")

# Member types: the catalogue's value type and the C forms (create, decode;
# optional create, optional decode) of each.
TYPES = {
    "Bool": ("Bool", "uint8_t", "uint8_t*", "const uint8_t*", "const int32_t**"),
    "Int32": ("Int32", "int32_t", "int32_t*", "const int32_t*", "const int32_t**"),
    "Int64": ("Int64", "const int64_t*", "int64_t*", "const int64_t*", "const int64_t**"),
    "Double": ("Double", "const double*", "double*", "const double*", "const double**"),
    "String": ("Text", "const char16_t*", "const char16_t**", None, None),
    "DateTime": ("DateTime", "const TPlxDateTime*", "TPlxDateTime*", "const TPlxDateTime*", "const TPlxDateTime**"),
    "Guid": ("Guid", "const TPlxGuid*", "TPlxGuid*", None, None),
    "EventType": ("EventType", "const TEventTypeID*", "TEventTypeID*", None, None),
    "MediaChannel": ("MediaChannel", "const TMediaChannelID*", "TMediaChannelID*", "const TMediaChannelID*",
                     "const TMediaChannelID**"),
    "Resource": ("Resource", "const TResourceID*", "TResourceID*", "const TResourceID*", "const TResourceID**"),
    "Rect": ("Rect", "const TPlcRect*", "TPlcRect*", "const TPlcRect*", "const TPlcRect**"),
    "DataSet": ("DataSet", "const TPlcDataSetRecord*", "const TPlcDataSetRecord**", None, None),
}
# The catalogue tables spell DataSet as its number.
CATALOGUE_TYPE = {name: VALUE_TYPES["12" if name == "DataSet" else name] for name in TYPES}
# Names that cannot be C parameter names in the generated code.
RESERVED = set("""action codec alignas alignof and asm auto bool break case catch char char16_t char32_t char8_t class
const consteval constexpr constinit continue default delete do double else enum explicit export extern false float
for friend goto if inline int long mutable namespace new noexcept not nullptr operator or private protected public
register restrict return short signed sizeof static struct switch template this throw true try typedef typeid
typename union unsigned using virtual void volatile while xor""".split())


class Parameter:
    def __init__(self, row, text):
        name, colon, rest = text.partition(":")
        if not colon or not IDENTIFIER.match(name):
            row.fail(f"parameter '{text}' is not 'Name:Type'")
        if name in RESERVED:
            row.fail(f"parameter name '{name}' is reserved in the generated code")
        cells = rest.split(",")
        if cells[0] not in TYPES:
            row.fail(f"parameter '{name}' has the unknown type '{cells[0]}'")
        self.name, self.type = name, cells[0]
        self.optional = self.ansi = False
        self.enum = None
        for flag in cells[1:]:
            match = ENUM_FLAG.match(flag)
            if flag == "optional" and not self.optional:
                self.optional = True
            elif flag == "ansi" and not self.ansi:
                self.ansi = True
            elif match and self.enum is None:
                self.enum = (int(match.group(1)), match.group(2))
            else:
                row.fail(f"parameter '{name}' has the unknown or repeated flag '{flag}'")
        if self.optional and TYPES[self.type][3] is None:
            row.fail(f"parameter '{name}': 'optional' on a {self.type}")
        if self.ansi and self.type != "String":
            row.fail(f"parameter '{name}': 'ansi' on a {self.type}")
        if self.enum:
            if self.type != "Int32":
                row.fail(f"parameter '{name}': an enumeration on a {self.type}")
            if not ENUM_CODES[0] <= self.enum[0] <= ENUM_CODES[1]:
                row.fail(f"parameter '{name}': enumeration code {self.enum[0]} outside {ENUM_CODES[0]} to "
                         f"{ENUM_CODES[1]}")

    def form(self):
        if self.ansi:
            return "AnsiText"
        base = TYPES[self.type][0]
        return "Optional" + base if self.optional else base

    def create_types(self):
        create = TYPES[self.type][3 if self.optional else 1]
        if self.ansi:
            create = "const char*"
        return [create] + (["int32_t"] if self.type == "DataSet" else [])

    def decode_types(self):
        decode = TYPES[self.type][4 if self.optional else 2]
        if self.ansi:
            decode = "const char**"
        return [decode] + (["int32_t*"] if self.type == "DataSet" else [])

    def names(self):
        return [self.name] + ([self.name + "Count"] if self.type == "DataSet" else [])


class Member:
    def __init__(self, row):
        self.row = row
        self.export, self.action = row["export"], row["action"]
        for column in ("export", "action"):
            if not IDENTIFIER.match(row[column]):
                row.fail(f"{column} '{row[column]}' is no identifier")
        if not re.fullmatch(r"[0-9]+", row["code"]):
            row.fail(f"code '{row['code']}' is not a number")
        self.code = int(row["code"])
        self.parameters = []
        if row["parameters"] != "-":
            seen = set()
            for text in row["parameters"].split(";"):
                parameter = Parameter(row, text)
                if parameter.name.lower() in seen:
                    row.fail(f"parameter '{parameter.name}' repeats (case ignored)")
                seen.add(parameter.name.lower())
                self.parameters.append(parameter)


class Table:
    def __init__(self, path):
        self.path = path
        self.file = os.path.basename(path)
        match = TABLE_NAME.match(self.file)
        if not match:
            raise TableError(f"{self.file}:1: a member table is named members_<name>.tsv in lower case")
        if self.file not in FAMILY_TABLES:
            raise TableError(f"{self.file}:1: not a table of the family ({', '.join(FAMILY_TABLES)})")
        self.stem = match.group(1)
        comments = []
        rows = read_table(path, ["export", "action", "code", "parameters"], comments)
        if not comments or comments[0][0] != 1 or not COUNT_LINE.match(comments[0][1]):
            raise TableError(f"{self.file}:1: the first line is not '# First to Last: rows=N parameters=N "
                             f"optional=N enums=N ansi=N'")
        self.counts = [int(n) for n in COUNT_LINE.match(comments[0][1]).groups()[2:]]
        self.members = [Member(row) for row in rows]

    def check_counts(self):
        parameters = [p for m in self.members for p in m.parameters]
        found = [len(self.members), len(parameters), sum(p.optional for p in parameters),
                 len({p.enum[0] for p in parameters if p.enum}), sum(p.ansi for p in parameters)]
        for what, stated, real in zip(["rows", "parameters", "optional", "enums", "ansi"], self.counts, found):
            if stated != real:
                raise TableError(f"{self.file}:1: {what}={stated} where the table holds {real}")


class Catalogue:
    """What the members are checked against: the actions and their codes, the
    enumeration types, and the parameter lists of the filled definitions."""

    def __init__(self, folder):
        path = lambda name: os.path.join(folder, name)
        self.actions = {r["name"]: r for r in read_table(path("actions.tsv"), ["name", "code"])}
        types = read_table(path("enum_types.tsv"), ["name", "code"])
        self.enum_types = [(r["name"], int(r["code"]), r) for r in types]
        self.definitions = {}
        columns = ["entry", "type", "enum_type"]
        for name in sorted(glob.glob(path("definitions_*.tsv"))):
            for row in read_table(name, columns):
                action, dot, parameter = row["entry"].partition(".")
                if not dot:
                    self.definitions.setdefault(action, [])
                elif row["type"] not in VALUE_TYPES:
                    row.fail(f"unknown value type '{row['type']}'")
                else:
                    self.definitions.setdefault(action, []).append(
                        (parameter, VALUE_TYPES[row["type"]], enum_type(row, self.enum_types), row))

    def check(self, member):
        row = member.row
        entry = self.actions.get(member.action)
        if entry is None or int(entry["code"]) != member.code:
            row.fail(f"action '{member.action}' with code {member.code} is not a row of actions.tsv")
        for parameter in member.parameters:
            if parameter.enum:
                code, name = parameter.enum
                if not any(n == name and c == code for n, c, _ in self.enum_types):
                    row.fail(f"parameter '{parameter.name}': enumeration {code}/{name} is not in enum_types.tsv")
        listed = self.definitions.get(member.action)
        if not listed:
            return
        position = 0
        for parameter in member.parameters:
            names = [p[0] for p in listed[position:]]
            if parameter.name not in names:
                where = "in" if parameter.name not in [p[0] for p in listed] else "after the ones before it in"
                row.fail(f"parameter '{parameter.name}' is not {where} the catalogue's list of '{member.action}'")
            position += names.index(parameter.name)
            _, value_type, enum_code, source = listed[position]
            position += 1
            if value_type != CATALOGUE_TYPE[parameter.type] or enum_code != (parameter.enum or (0,))[0]:
                row.fail(f"parameter '{parameter.name}' ({parameter.type}, enumeration "
                         f"{(parameter.enum or (0,))[0]}) differs from {source.path}:{source.line}")


def check_family(tables, catalogue):
    exports, enum_names, by_export = {}, {}, {}
    for table in tables:
        table.check_counts()
        for member in table.members:
            if member.export in exports:
                member.row.fail(f"export '{member.export}' repeats {exports[member.export]}")
            exports[member.export] = f"{table.file}:{member.row.line}"
            by_export[member.export] = member
            for parameter in member.parameters:
                if parameter.enum:
                    code, name = parameter.enum
                    first = enum_names.setdefault(code, (name, member.row))
                    if first[0] != name:
                        member.row.fail(f"enumeration {code} is named '{name}' here and '{first[0]}' at "
                                        f"{first[1].path}:{first[1].line}")
    for table in tables:
        for member in table.members:
            plain = by_export.get(member.action)
            if member.action != member.export and plain is not None and plain.code != member.code:
                member.row.fail(f"variant '{member.export}' has code {member.code}, its action "
                                f"'{member.action}' {plain.code}")
            catalogue.check(member)
    present = {t.file for t in tables}
    total = sum(len(t.members) for t in tables)
    if present == set(FAMILY_TABLES) and total != FAMILY_ROWS:
        raise TableError(f"{tables[-1].file}:1: the family's tables hold {total} rows, not {FAMILY_ROWS}")


def prototype(member, kind):
    if kind == "Create":
        pairs = [(t, n) for p in member.parameters for t, n in zip(p.create_types(), p.names())]
        arguments = ", ".join(f"{t} {n}" for t, n in pairs) or "void"
        return f"PlxAction* PlxAct_Create{member.export}({arguments})"
    pairs = [("PlxAction*", "action")] + [(t, n) for p in member.parameters
                                          for t, n in zip(p.decode_types(), p.names())]
    return f"bool PlxAct_Decode{member.export}({', '.join(f'{t} {n}' for t, n in pairs)})"


def table_source(table):
    lines = [f"// Generated by gen_codecs.py from {table.file}: do not edit.",
             '#include "platform/actions/codecs/codec_engine.h"', "", "namespace PlxPLC::codecs {", "",
             "namespace {", ""]
    flat = [p for m in table.members for p in m.parameters]
    if flat:
        lines.append("constinit const TCodecParameter kParameters[] = {")
        lines += [f"    {{{literal(p.name)}, TCodecForm::{p.form()}, {p.enum[0] if p.enum else 0}}},"
                  for p in flat]
        lines += ["};", ""]
    lines.append("constinit const TCodecMember kMembers[] = {")
    first = 0
    for m in table.members:
        span = f"{{kParameters + {first}, {len(m.parameters)}}}" if m.parameters else "{}"
        lines.append(f'    {{"{m.export}", {literal(m.action)}, {m.code}, {span}}},')
        first += len(m.parameters)
    lines += ["};", "", "}  // namespace", "",
              f"extern const TCodecTable kTable_{table.stem};",
              f'constinit const TCodecTable kTable_{table.stem} = {{"{table.file}", kMembers}};', "",
              "}  // namespace PlxPLC::codecs", "", "namespace codec = PlxPLC::codecs;", ""]
    for index, m in enumerate(table.members):
        member = f"codec::kMembers[{index}]"
        if m.parameters:
            arguments = [f"{{{p.name}, {p.name}Count}}" if p.type == "DataSet" else
                         f"{{nullptr, {p.name}}}" if p.form() in ("Bool", "Int32") else f"{{{p.name}, 0}}"
                         for p in m.parameters]
            outs = [f"{{{p.name}, {p.name}Count}}" if p.type == "DataSet" else f"{{{p.name}, nullptr}}"
                    for p in m.parameters]
            lines += [f"PLX_EXPORT {prototype(m, 'Create')} {{",
                      f"  const codec::TCodecArgument arguments[] = {{{', '.join(arguments)}}};",
                      f"  return codec::CreateMember({member}, arguments);", "}",
                      f"PLX_EXPORT {prototype(m, 'Decode')} {{",
                      f"  const codec::TCodecOut outs[] = {{{', '.join(outs)}}};",
                      f"  return codec::DecodeMember({member}, action, outs);", "}"]
        else:
            lines += [f"PLX_EXPORT {prototype(m, 'Create')} {{ return codec::CreateMember({member}, nullptr); }}",
                      f"PLX_EXPORT {prototype(m, 'Decode')} {{",
                      f"  return codec::DecodeMember({member}, action, nullptr);", "}"]
    lines.append("")
    return "\n".join(lines)


def index_source(tables):
    lines = ["// Generated by gen_codecs.py from the member tables: do not edit.",
             '#include "platform/actions/codecs/codec_engine.h"', "", "namespace PlxPLC::codecs {", ""]
    lines += [f"extern const TCodecTable kTable_{t.stem};" for t in tables]
    lines += ["", "namespace {", "constinit const TCodecTable* const kTables[] = {"]
    lines += [f"    &kTable_{t.stem}," for t in tables] + (["    nullptr,"] if not tables else [])
    lines += ["};", "}  // namespace", "",
              f"std::span<const TCodecTable* const> CodecTables() {{ return {{kTables, {len(tables)}}}; }}", "",
              "}  // namespace PlxPLC::codecs", ""]
    return "\n".join(lines)


def header(tables):
    lines = ["/* Generated by gen_codecs.py from the member tables: do not edit.",
             "   The per-action exports of libPlxActions.so: PlxAct_Create<Member> builds a new action",
             "   (one reference, null on failure) from one argument per parameter; PlxAct_Decode<Member>",
             "   checks the action's code and copies its parameters into the caller's variables. */",
             "#ifndef PLX_ACTION_CODECS_H", "#define PLX_ACTION_CODECS_H", "",
             '#include "platform/actions/include/plx_actions.h"', "",
             "#ifdef __cplusplus", 'extern "C" {', "#endif"]
    for table in tables:
        lines += ["", f"/* {table.file} */"]
        for member in table.members:
            lines += [f"{prototype(member, 'Create')};", f"{prototype(member, 'Decode')};"]
    lines += ["", "#ifdef __cplusplus", "}", "#endif", "", "#endif /* PLX_ACTION_CODECS_H */", ""]
    return "\n".join(lines)


def version_script(path, tables):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = next((i for i, line in enumerate(lines) if line.strip() == "local:"), None)
    if at is None:
        raise TableError(f"{os.path.basename(path)}:1: no 'local:' line to add the exports before")
    names = [f"    PlxAct_{kind}{m.export};" for t in tables for m in t.members for kind in ("Create", "Decode")]
    group = ["", "    /* Per-action create and decode exports (generated from the member tables). */"] + names
    return "\n".join(lines[:at] + group + lines[at:])


def generate(tables_folder, catalogue_folder, map_path):
    tables = [Table(p) for p in sorted(glob.glob(os.path.join(tables_folder, "members_*.tsv")))]
    check_family(tables, Catalogue(catalogue_folder))
    files = {f"codecs_{t.stem}.cpp": table_source(t) for t in tables}
    files["codec_index.cpp"] = index_source(tables)
    files["plx_action_codecs.h"] = header(tables)
    files["libPlxActions.map"] = version_script(map_path, tables)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tables", required=True)
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        files = generate(args.tables, args.catalogue, args.map)
    except TableError as error:
        print(f"gen_codecs.py: {error}", file=sys.stderr)
        return 1
    write_files(args.out, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
