"""Mrv action texts as the description steps of the map tables write them, or
as their restore steps read them, composed from the text grammar and the step
rules: one distinct value per step."""
import os
import sys

SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLES = os.path.join(SOURCE, "platform", "actions", "mrvtext")

DATE = '"2024/03/05 12:00:00,000 GMT+01:00"'


def guid(n):
    return f"{n:08x}-00ab-4cde-8f01-{n:012x}"


def value_text(kind, n):
    if kind == "MediaChannel":
        return f'{{ {1000 + n}, {n + 1}, "Channel {n}" }}'
    if kind == "TypeId":
        return f'{{ {2000 + n}, "Event {n}" }}'
    if kind == "Resource":
        return f'{{ "{guid(3000 + n)}", "Resource {n}" }}'
    if kind == "Rect":
        return f"{{ {n}, {-(n + 1)}, 30000, -4 }}"
    if kind == "String":
        return f'"word{n}"'
    if kind == "Int32":
        return str(100 + n)
    if kind == "Int64":
        return str(5000000000 + n)
    if kind == "Double":
        # Fixed notation with six significant digits: n + 0.5 for n below 1000.
        return f"{n}.5"
    if kind == "Bool":
        return "1"
    if kind == "DateTime":
        return DATE
    if kind == "Guid":
        return f'"{guid(4000 + n)}"'
    raise AssertionError(kind)


def column_steps(cell, column="describe"):
    """(parameter, kind, label prefix or None) of a step cell. A restore step's label "L" reads a token
    written with the prefix "L: "; an Enum step reads the number an Int32 item writes."""
    if cell in ("-", "none"):
        return []
    steps = []
    for part in cell.split("; "):
        parameter, rest = part.split(" ", 1)
        kind, _, label = rest.partition(" ")
        if column == "restore":
            if kind == "Enum":
                kind, label = "Int32", label.rpartition(" ")[0]
            prefix = label[1:-1] + ": " if label else None
        else:
            prefix = label[1:-1] if label else None
        steps.append((parameter, kind, prefix))
    return steps


def table_rows():
    """The rows of the map tables in the order of the construction lists."""
    sys.dont_write_bytecode = True
    sys.path.insert(0, TABLES)
    from gen_mrvmaps import MAP_TABLES
    rows = []
    for name in MAP_TABLES:
        with open(os.path.join(TABLES, name), encoding="utf-8") as f:
            lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
        header = lines[0].split("\t")
        rows += [dict(zip(header, l.split("\t"))) for l in lines[1:] if l]
    return rows


def exceptions(rule):
    """(key, parameter) of the rows of exceptions.tsv that lift `rule`."""
    with open(os.path.join(TABLES, "exceptions.tsv"), encoding="utf-8") as f:
        lines = [l.rstrip("\n").split("\t") for l in f if not l.startswith("#")][1:]
    return {(key, parameter) for key, parameter, reason in lines if reason.split(":")[0] == rule}


def compose(row, index, column="describe"):
    """The Mrv text of a row as the steps of `column` write or read it, and its (parameter, value text)
    pairs; values numbered from index * 16."""
    items, values = [], []
    for step, (parameter, kind, prefix) in enumerate(column_steps(row[column], column)):
        value = value_text(kind, index * 16 + step)
        items.append((prefix or "") + value)
        values.append((parameter, value))
    return f"{row['key']} ({', '.join(items)})", values
