"""Reads action_types.tsv and action_types_check.tsv and checks them; used by gen_actions.py.

Python 3 standard library only. Every problem found is collected and reported; the caller fails the build.
"""

import re

# Category: (number of types, type ids). The generator refuses a table that differs.
CATEGORIES = {
    1: (48, "1-2,6-9,49-52,58-77,80-84,90-93,220-221,401-402,460-464"),
    2: (3, "3-5"),
    3: (70, "303,306-308,380-383,390-393,500-505,510-516,520-555,560-562,568-573"),
    4: (14, "100-113"),
    5: (5, "203-204,210-212"),
    6: (2, "300-301"),
    7: (28, "310-318,320-322,331-334,341-352"),
    8: (26, "601-626"),
    9: (9, "411-419"),
    10: (3, "450-452"),
    11: (31, "700-702,705-718,720-724,730-738"),
    12: (16, "580-595"),
    13: (3, "455-457"),
}
TOTAL_TYPES = 258
# Types whose activity carries other parameters than the action.
ACTIVITY_FORMS_THAT_DIFFER = 24
RESOURCE_KINDS = {1, 2, 3, 4, 5, 6, 7, 8, 10}

# Parameter type: (C++ field type, transfer-buffer operation suffix, width class of the cross-check table).
PARAM_TYPES = {
    "i32": ("int32_t", "Int32Param", "i32"),
    "i64": ("int64_t", "Int64Param", "i64"),
    "vin": ("int32_t", "VideoInputParam", "i32"),
    "vout": ("int32_t", "VideoOutputParam", "i32"),
    "swmode": ("int32_t", "SwitchModeParam", "i32"),
    "uid": ("int64_t", "UserIdParam", "i64"),
    "bool": ("bool", "BoolParam", "bool"),
    "char": ("char", "CharParam", "char"),
    "str": ("std::string", "StringParam", "str"),
    "ts": ("TTimeStamp", "TimeStampParam", "ts"),
    "resnum": ("int32_t", "ResourceNumberParam", "i32"),
    "restype": ("int32_t", "ResourceTypeParam", "i32"),
    "clientkind": ("int32_t", "ClientKindParam", "i32"),
    "reason": ("int32_t", "ReasonParam", "i32"),
    "mgroup": ("int32_t", "MonitorGroupParam", "i32"),
    "evtype": ("int32_t", "EventTypeParam", "i32"),
    "evid": ("int64_t", "EventIdParam", "i64"),
    "almtype": ("int32_t", "AlarmTypeParam", "i32"),
    "almid": ("int64_t", "AlarmIdParam", "i64"),
    "qevtype": ("int32_t", "QsmEventTypeParam", "i32"),
    "qevid": ("int64_t", "QsmEventIdParam", "i64"),
    "guid": ("TGuid", "GuidParam", "guid"),
    "msgctx": ("TMessageContext", "Nothing", "rec"),
}

# Translator operations: name -> (number of arguments, activity parameter types allowed, result type).
TRANSLATIONS = {
    "vin": ("ToGlobalVideoInput", 1),
    "vout": ("ToGlobalVideoOutput", 1),
    "icontact": ("ToGlobalInputContact", 2),
    "ocontact": ("ToGlobalOutputContact", 2),
    "vsensor": ("ToGlobalVideoSensor", 2),
}

NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")

# Each parameter becomes a getter of its own name; these names belong to the classes and their bases.
RESERVED_PARAM_NAMES = {"TypeId", "Category", "Write", "CreateAction", "AddRef", "Release", "RefCount"}


class TableError(Exception):
    pass


class Param:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind

    @property
    def ctype(self):
        return PARAM_TYPES[self.kind][0]

    @property
    def op(self):
        return PARAM_TYPES[self.kind][1]

    @property
    def width(self):
        return PARAM_TYPES[self.kind][2]

    def __repr__(self):
        return "%s:%s" % (self.name, self.kind)


class Conversion:
    """How CreateAction fills one action parameter: copy, sender, empty text or a translator call."""

    def __init__(self, target, how, args=()):
        self.target = target
        self.how = how  # "copy", "sender", "empty" or a key of TRANSLATIONS
        self.args = list(args)  # activity parameter names or integer literals (as int)


class ActionType:
    def __init__(self, row, line):
        self.line = line
        self.row = row
        self.name = row["name"]
        self.id = int(row["id"])
        self.category = int(row["category"])
        self.resource_kind = int(row["resource_kind"])
        self.params = parse_params(row["params"], line)
        ap = row["activity_params"].strip()
        self.activity_differs = ap != "="
        self.activity_params = self.params if ap == "=" else parse_params(ap, line)
        self.conversions = parse_translation(row["activity_translation"], line)
        self.notes = row.get("notes", "")

    def action_param(self, name):
        for p in self.params:
            if p.name == name:
                return p
        return None

    def activity_param(self, name):
        for p in self.activity_params:
            if p.name == name:
                return p
        return None

    def conversion_of(self, name):
        for c in self.conversions:
            if c.target == name:
                return c
        return Conversion(name, "copy", [name])

    def translators(self):
        return [c.how for c in self.conversions if c.how in TRANSLATIONS]


def parse_params(text, line, types=None, make=None):
    """Name:type items; types and make (the parameter class) default to this table's."""
    types = PARAM_TYPES if types is None else types
    make = Param if make is None else make
    text = text.strip()
    if text == "-":
        return []
    params = []
    for item in text.split(","):
        m = re.match(r"^([A-Za-z][A-Za-z0-9]*):([a-z0-9]+)$", item.strip())
        if not m:
            raise TableError("line %d: bad parameter '%s'" % (line, item))
        if m.group(2) not in types:
            raise TableError("line %d: unknown parameter type '%s'" % (line, m.group(2)))
        params.append(make(m.group(1), m.group(2)))
    return params


def parse_translation(text, line):
    text = text.strip()
    if text == "-":
        return []
    out = []
    # split at commas outside brackets
    items, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            items.append(cur)
            cur = ""
        else:
            cur += ch
    items.append(cur)
    for item in items:
        m = re.match(r"^([A-Za-z][A-Za-z0-9]*)=(.*)$", item.strip())
        if not m:
            raise TableError("line %d: bad translation '%s'" % (line, item))
        target, expr = m.group(1), m.group(2).strip()
        if expr == "copy":
            out.append(Conversion(target, "copy", [target]))
        elif expr == "sender":
            out.append(Conversion(target, "sender"))
        elif expr == '""':
            out.append(Conversion(target, "empty"))
        else:
            fm = re.match(r"^([a-z]+)\(([^()]*)\)$", expr)
            if not fm or fm.group(1) not in TRANSLATIONS:
                raise TableError("line %d: bad translation expression '%s'" % (line, expr))
            args = []
            for a in fm.group(2).split(","):
                a = a.strip()
                args.append(int(a) if re.match(r"^-?\d+$", a) else a)
            if len(args) != TRANSLATIONS[fm.group(1)][1]:
                raise TableError("line %d: %s takes %d arguments" % (line, fm.group(1), TRANSLATIONS[fm.group(1)][1]))
            out.append(Conversion(target, fm.group(1), args))
    return out


def read_tsv(path):
    """Rows as dicts keyed by the header, with their line numbers."""
    header, rows = None, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
                continue
            if len(cells) != len(header):
                raise TableError("%s:%d: %d cells, header has %d" % (path, number, len(cells), len(header)))
            rows.append((number, dict(zip(header, cells))))
    if header is None:
        raise TableError("%s: no header" % path)
    return rows


def expand_ranges(text):
    ids = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            ids.extend(range(int(a), int(b) + 1))
        else:
            ids.append(int(part))
    return ids


def check_types(types):
    errors = []
    if len(types) != TOTAL_TYPES:
        errors.append("%d action types, expected %d" % (len(types), TOTAL_TYPES))
    seen_ids, seen_names = {}, {}
    for t in types:
        if not NAME_RE.match(t.name) or len(t.name) > 99:
            errors.append("line %d: bad name '%s'" % (t.line, t.name))
        if t.id in seen_ids:
            errors.append("line %d: type id %d also used by %s" % (t.line, t.id, seen_ids[t.id]))
        seen_ids[t.id] = t.name
        if t.name.upper() in seen_names:
            errors.append("line %d: name %s also used by %s" % (t.line, t.name, seen_names[t.name.upper()]))
        seen_names[t.name.upper()] = t.name
        if not 1 <= t.id <= 738:
            errors.append("line %d: type id %d outside 1..738" % (t.line, t.id))
        if t.resource_kind not in RESOURCE_KINDS:
            errors.append("line %d: resource kind %d" % (t.line, t.resource_kind))
        for plist in (t.params, t.activity_params):
            names = [p.name for p in plist]
            if len(set(names)) != len(names):
                errors.append("line %d: parameter named twice" % t.line)
            for n in names:
                if n in RESERVED_PARAM_NAMES or re.match(r"^(Get|Set|Is)[A-Z]", n):
                    errors.append("line %d: parameter name %s is taken by the class" % (t.line, n))
        errors.extend(check_conversion(t))
    for cat, (count, ranges) in CATEGORIES.items():
        want = sorted(expand_ranges(ranges))
        have = sorted(t.id for t in types if t.category == cat)
        if len(want) != count:
            errors.append("category %d: range list gives %d ids, count says %d" % (cat, len(want), count))
        if have != want:
            missing = sorted(set(want) - set(have))
            extra = sorted(set(have) - set(want))
            errors.append("category %d: ids missing %s, not expected %s" % (cat, missing, extra))
    for t in types:
        if t.category not in CATEGORIES:
            errors.append("line %d: unknown category %d" % (t.line, t.category))
    differs = sum(1 for t in types if t.activity_differs)
    if differs != ACTIVITY_FORMS_THAT_DIFFER:
        errors.append("%d activities with their own parameters, expected %d" % (differs, ACTIVITY_FORMS_THAT_DIFFER))
    for t in types:
        if t.activity_differs and [repr(p) for p in t.activity_params] == [repr(p) for p in t.params]:
            errors.append("line %d: activity_params repeats params; write '='" % t.line)
    return errors


def check_conversion(t):
    """Every action parameter is filled; every activity parameter is used; types fit."""
    errors = []
    used = set()
    targets = [c.target for c in t.conversions]
    if len(set(targets)) != len(targets):
        errors.append("line %d: a parameter is converted twice" % t.line)
    for c in t.conversions:
        if t.action_param(c.target) is None:
            errors.append("line %d: translation names unknown action parameter %s" % (t.line, c.target))
    for p in t.params:
        c = t.conversion_of(p.name)
        if c.how == "copy":
            src = t.activity_param(p.name)
            if src is None:
                errors.append("line %d: %s has no value in the activity" % (t.line, p.name))
            elif src.kind != p.kind:
                errors.append("line %d: %s is %s in the activity, %s in the action" % (t.line, p.name, src.kind, p.kind))
            used.add(p.name)
        elif c.how == "sender":
            if p.kind != "uid":
                errors.append("line %d: sender goes only into a user id, not %s" % (t.line, p.name))
        elif c.how == "empty":
            if p.kind != "str":
                errors.append("line %d: an empty text goes only into a string, not %s" % (t.line, p.name))
        else:
            if PARAM_TYPES[p.kind][0] != "int32_t":
                errors.append("line %d: %s gets a translated number but is %s" % (t.line, p.name, p.kind))
            for a in c.args:
                if isinstance(a, int):
                    continue
                src = t.activity_param(a)
                if src is None:
                    errors.append("line %d: translation argument %s is no activity parameter" % (t.line, a))
                elif PARAM_TYPES[src.kind][0] != "int32_t":
                    errors.append("line %d: translation argument %s is %s" % (t.line, a, src.kind))
                used.add(a)
            if c.how in ("vin", "vout") and t.activity_param(c.args[0]) is not None:
                if t.activity_param(c.args[0]).kind != c.how:
                    errors.append("line %d: %s of a parameter that is not %s" % (t.line, c.how, c.how))
    for p in t.activity_params:
        if p.name not in used:
            errors.append("line %d: activity parameter %s is never used" % (t.line, p.name))
    return errors


def load_types(path):
    types = []
    for line, row in read_tsv(path):
        for col in ("name", "id", "category", "resource_kind", "params", "activity_params", "activity_translation"):
            if col not in row:
                raise TableError("%s: column %s missing" % (path, col))
        types.append(ActionType(row, line))
    return types


def cross_check(types, path):
    """Compares the second transcription with the main table; returns a list of errors."""
    errors = []
    by_name = {t.name: t for t in types}
    seen = set()
    for line, row in read_tsv(path):
        name = row["name"]
        where = "%s:%d" % (path, line)
        if name in seen:
            errors.append("%s: %s listed twice" % (where, name))
        seen.add(name)
        t = by_name.get(name)
        if t is None:
            errors.append("%s: %s is not in the main table" % (where, name))
            continue
        diffs = []
        if int(row["id"]) != t.id:
            diffs.append("id %s, main table %d" % (row["id"], t.id))
        if int(row["category"]) != t.category:
            diffs.append("category %s, main table %d" % (row["category"], t.category))
        if int(row["resource_kind"]) != t.resource_kind:
            diffs.append("resource kind %s, main table %d" % (row["resource_kind"], t.resource_kind))
        mine = ",".join("%s:%s" % (p.name, p.width) for p in t.params) or "-"
        if row["params"].strip() != mine:
            diffs.append("params %s, main table %s" % (row["params"], mine))
        local = sorted(str(a) for c in t.conversions if c.how in TRANSLATIONS for a in c.args if not isinstance(a, int))
        theirs = sorted(x for x in row["local"].split(",") if x and x != "-")
        if local != theirs:
            diffs.append("local %s, main table %s" % (theirs, local))
        accepted = row["differs"].strip() != "-"
        if diffs and not accepted:
            errors.append("%s: %s differs: %s" % (where, name, "; ".join(diffs)))
        if accepted and not diffs:
            errors.append("%s: %s is marked as differing but agrees; clear its 'differs'" % (where, name))
    return errors


# ---- accessors and class flags (columns accessors and flags) ----

# Accessor -> (C++ result type of the parameter it returns, setter that writes the same parameter or None).
ACCESSORS = {
    "GetVideoInput": ("int32_t", "SetVideoInput"),
    "GetVideoOutput": ("int32_t", "SetVideoOutput"),
    "GetOutputContact": ("int32_t", "SetOutputContact"),
    "GetInputContact": ("int32_t", "SetInputContact"),
    "GetValue": ("int32_t", None),
    "GetID64": ("int64_t", None),
    "GetEventTypeID": ("int32_t", None),
    "GetEventID": ("int64_t", None),
    "GetAlarmTypeID": ("int32_t", None),
    "GetAlarmID": ("int64_t", None),
    "GetText": ("std::string", None),
}
# Class flag -> number of types that answer true. "IsConsumedByServer=switch" (a process-wide switch) is
# allowed only for SWITCHED_TYPE and counts apart.
FLAGS = {
    "IsCommand": 159,
    "IsConsumedByServer": 35,
    "IsPlainSwitch": 2,
    "ChangesVideoOutput": 5,
    "NeedsSpecialRight": 65,
    "NeedsSpecialRightUnlessInterface": 11,
}
SWITCHED_TYPE = "VSSetArmed"
# Resource kind -> number of types.
RESOURCE_KIND_COUNTS = {1: 104, 2: 12, 3: 13, 4: 3, 5: 3, 6: 26, 7: 52, 8: 29, 10: 16}


def load_accessors(types):
    """Reads the columns accessors and flags into t.accessors ([(accessor, Param)]) and t.flags
    ({flag: "true" or "switch"}); returns the errors, the tallies included."""
    errors = []
    for t in types:
        t.accessors, t.flags = [], {}
        text = t.row.get("accessors")
        flags = t.row.get("flags")
        t.setters = []
        if text is None or flags is None:
            errors.append("line %d: columns accessors and flags missing" % t.line)
            continue
        t.setters = []
        for item in ([] if text.strip() == "-" else text.split(",")):
            m = re.match(r"^(\w+)=(\w+)$", item.strip())
            if m and m.group(1) == "Set":
                p = t.action_param(m.group(2))
                if p is None:
                    errors.append("line %d: Set names no parameter %s" % (t.line, m.group(2)))
                elif p.kind in ("ts", "guid", "msgctx"):
                    errors.append("line %d: no setter for %s of type %s" % (t.line, p.name, p.kind))
                elif "Set" + p.name in [a[1] for a in ACCESSORS.values()] or p in t.setters:
                    errors.append("line %d: setter of %s given twice" % (t.line, p.name))
                else:
                    t.setters.append(p)
                continue
            if not m or m.group(1) not in ACCESSORS:
                errors.append("line %d: bad accessor '%s'" % (t.line, item))
                continue
            p = t.action_param(m.group(2))
            if p is None:
                errors.append("line %d: %s names no parameter %s" % (t.line, m.group(1), m.group(2)))
            elif PARAM_TYPES[p.kind][0] != ACCESSORS[m.group(1)][0]:
                errors.append("line %d: %s cannot return %s of type %s" % (t.line, m.group(1), p.name, p.kind))
            elif m.group(1) in [a for a, _ in t.accessors]:
                errors.append("line %d: %s given twice" % (t.line, m.group(1)))
            else:
                t.accessors.append((m.group(1), p))
        for item in ([] if flags.strip() == "-" else flags.split(",")):
            name, _, how = item.strip().partition("=")
            if name not in FLAGS or how not in ("", "switch") or name in t.flags:
                errors.append("line %d: bad flag '%s'" % (t.line, item))
            elif how == "switch" and (name != "IsConsumedByServer" or t.name != SWITCHED_TYPE):
                errors.append("line %d: only %s answers IsConsumedByServer by the switch" % (t.line, SWITCHED_TYPE))
            else:
                t.flags[name] = how or "true"
    for flag, count in FLAGS.items():
        have = sum(1 for t in types if t.flags.get(flag) == "true")
        if have != count:
            errors.append("%d types answer %s, expected %d" % (have, flag, count))
    for kind, count in RESOURCE_KIND_COUNTS.items():
        have = sum(1 for t in types if t.resource_kind == kind)
        if have != count:
            errors.append("%d types of resource kind %d, expected %d" % (have, kind, count))
    return errors
# Members of the action classes that a parameter's getter must not hide.
RESERVED_PARAM_NAMES.update({"ChangesVideoOutput", "NeedsSpecialRight", "NeedsSpecialRightUnlessInterface"})
