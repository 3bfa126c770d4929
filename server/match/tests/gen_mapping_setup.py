#!/usr/bin/env python3
"""Writes a setup stream (.set) with one mapping rule per action type and a few named actions.

Usage: gen_mapping_setup.py ACTION_TYPES_TSV MATCH_TEMPLATES_TSV OUT_DIR

Writes OUT_DIR/mapping_setup.set and OUT_DIR/mapping_setup_saved.set: the second is what the first must
become after it is loaded and saved again (the GUID and data block flags come back clear, a text longer
than 1023 bytes comes back cut). Written from the .set stream format and the saved form of the templates
only; standard library only.

.set stream: one entry, the root node. entry = type u8, name length u8, name, payload.
  node (0): i32 child count, children sorted by name (a-z folded to A-Z, then bytes)
  bool (1) 1 byte, int8 (2) 1 byte, int32 (4) 4 bytes, int64 (5) 8 bytes, date-time (6) i32 ms + i32 day,
  string (7) u16 length + bytes. Little-endian.
Template node: "@@" i32 type id, "@!" i32 delay, "@" string name, then per parameter its value under its
name and a bool flag under "." + name; GUID and data block parameters have no value, only the flag.
Mapping rules: "MappingRules"/n holds the trigger, "MappingRules"/n/"Rules"/m the action templates.
Named actions: "NamedActions"/n holds "@@@" the name, "@LogIntoDB", "@InformUser", "@InformTaviCom" and the
template.
"""

import os
import struct
import sys

ROOT = "Halcyra Parameters"


def fold(name):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in name.encode("utf-8"))


class Node:
    def __init__(self):
        self.entries = {}  # name -> (type, payload or Node)

    def put(self, name, kind, value):
        self.entries[name] = (kind, value)

    def child(self, name):
        if name not in self.entries:
            self.entries[name] = (0, Node())
        return self.entries[name][1]

    def encode(self, name):
        out = bytearray()
        raw = name.encode("utf-8")
        out += struct.pack("<BB", 0, len(raw)) + raw
        out += struct.pack("<i", len(self.entries))
        for key in sorted(self.entries, key=fold):
            kind, value = self.entries[key]
            if kind == 0:
                out += value.encode(key)
                continue
            raw = key.encode("utf-8")
            out += struct.pack("<BB", kind, len(raw)) + raw
            if kind == 1:
                out += struct.pack("<B", 1 if value else 0)
            elif kind == 2:
                out += struct.pack("<b", value)
            elif kind == 4:
                out += struct.pack("<i", value)
            elif kind == 5:
                out += struct.pack("<q", value)
            elif kind == 6:
                out += struct.pack("<ii", *value)
            elif kind == 7:
                data = value.encode("utf-8")
                out += struct.pack("<H", len(data)) + data
            else:
                raise ValueError(kind)
        return bytes(out)


def read_rows(path):
    header, rows = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
            else:
                rows.append(dict(zip(header, cells)))
    return rows


def value_of(kind, type_id, index):
    sign = -1 if index % 2 else 1
    if kind == "int32":
        return sign * (type_id * 1000 + index + 7)
    if kind == "int64":
        return sign * ((type_id << 35) + index + 11)
    if kind == "bool":
        return (type_id + index) % 2 == 0
    if kind == "int8":
        return (type_id + index) % 200 - 100
    if kind == "string":
        return "V%d.%d \u00e9\u00df %s" % (type_id, index, "x" * (type_id % 5))
    if kind == "datetime":
        return ((type_id * 37 + index) % 86400000, 738000 + type_id + index)
    return None


KIND_CODE = {"int32": 4, "int64": 5, "bool": 1, "int8": 2, "string": 7, "datetime": 6}


def write_template(node, saved_node, type_id, params, seed, name, delay, long_text=False):
    """Writes into node and the expected saved form into saved_node."""
    for target in (node, saved_node):
        target.put("@@", 4, type_id)
        target.put("@!", 4, delay)
        target.put("@", 7, name)
    for index, (pname, kind) in enumerate(params):
        fixed = (index + seed) % 2 == 0
        if kind in ("guid", "block"):
            node.put("." + pname, 1, fixed)
            saved_node.put("." + pname, 1, False)  # never read back
            continue
        value = value_of(kind, type_id + seed, index)
        node.put(pname, KIND_CODE[kind], value)
        saved = value
        if kind == "string" and long_text:
            value = "L" * 1500
            node.put(pname, 7, value)
            saved = value[:1023]
        saved_node.put(pname, KIND_CODE[kind], saved)
        node.put("." + pname, 1, fixed)
        saved_node.put("." + pname, 1, fixed)


def main():
    actions_tsv, templates_tsv, out_dir = sys.argv[1:4]
    ids = {r["name"]: int(r["id"]) for r in read_rows(actions_tsv)}
    types = []
    for r in read_rows(templates_tsv):
        params = [] if r["saved"] == "-" else [tuple(p.split(":")) for p in r["saved"].split(",")]
        types.append((ids[r["name"]], r["name"], params))
    types.sort()
    if len(types) != 258:
        sys.exit("expected 258 action types, found %d" % len(types))

    root, saved_root = Node(), Node()
    rules, saved_rules = root.child("MappingRules"), saved_root.child("MappingRules")
    long_done = False
    for n, (type_id, name, params) in enumerate(types, 1):
        rule, saved_rule = rules.child(str(n)), saved_rules.child(str(n))
        long_text = not long_done and any(k == "string" for _, k in params)
        long_done = long_done or long_text
        write_template(rule, saved_rule, type_id, params, n, "rule %d" % n, n * 13 - 900, long_text)
        # one follow-up of the next type, with the other flags fixed
        nt_id, nt_name, nt_params = types[n % len(types)]
        follow = rule.child("Rules").child("1")
        saved_follow = saved_rule.child("Rules").child("1")
        write_template(follow, saved_follow, nt_id, nt_params, n + 1, "follow %s" % nt_name, 50 * n)
    # a rule whose trigger is an action of the recording product (code 25, the stand-in's text form)
    n = len(types) + 1
    for target in (rules.child(str(n)), saved_rules.child(str(n))):
        target.put("@@", 4, 4096 + 25)
        target.put("@!", 4, 0)
        target.put("@", 7, "recorder rule")
        target.put("MrvServer", 7, "Recorder-1")
        target.put("MrvAction", 7, "ViewerConnectLive(12,*)")
    saved_rules.child(str(n)).child("Rules")  # saving a rule always writes its "Rules" node

    named, saved_named = root.child("NamedActions"), saved_root.child("NamedActions")
    for n, (type_id, name, params) in enumerate(types[::37], 1):
        for target in (named.child(str(n)), saved_named.child(str(n))):
            target.put("@@@", 7, "Named %s" % name)
            target.put("@LogIntoDB", 1, n % 2 == 0)
            target.put("@InformUser", 1, n % 3 == 0)
            target.put("@InformTaviCom", 1, True)
        write_template(named.child(str(n)), saved_named.child(str(n)), type_id, params, n, "own %d" % n, n)

    os.makedirs(out_dir, exist_ok=True)
    for file_name, node in (("mapping_setup.set", root), ("mapping_setup_saved.set", saved_root)):
        with open(os.path.join(out_dir, file_name), "wb") as f:
            f.write(node.encode(ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
