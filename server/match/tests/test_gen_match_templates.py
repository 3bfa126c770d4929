#!/usr/bin/env python3
"""The template generator refuses tables that do not fit the action table."""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "..", "gen_match_templates.py")
TEMPLATES = os.path.join(HERE, "..", "match_templates.tsv")
ACTIONS = os.path.join(HERE, "..", "..", "..", "messages", "actions", "action_types.tsv")


def run(text):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        p = subprocess.run([sys.executable, GEN, "--actions", ACTIONS, "--templates", path],
                           capture_output=True, text=True)
        return p.returncode, p.stderr


def replace_row(text, name, column, value):
    lines = text.split("\n")
    header = next(l for l in lines if l and not l.startswith("#")).split("\t")
    col = header.index(column)
    for i, line in enumerate(lines):
        cells = line.split("\t")
        if cells[0] == name:
            cells[col] = value
            lines[i] = "\t".join(cells)
    return "\n".join(lines)


def main():
    with open(TEMPLATES, encoding="utf-8") as f:
        good = f.read()
    code, err = run(good)
    assert code == 0, err
    cases = [
        ("a type without a row", "\n".join(l for l in good.split("\n") if not l.startswith("CrossSwitch\t")),
         "CrossSwitch (100) has no template row"),
        ("a row of no type", good + "NoSuchAction\t-\t-\t-\t-\t-\t\n", "NoSuchAction names no action type"),
        ("a wrong kind", replace_row(good, "CrossSwitch", "saved", "VideoInput:string,VideoOutput:int32,SwitchMode:int32"),
         "VideoInput is vin in the action, saved as string"),
        ("a missing parameter", replace_row(good, "CrossSwitch", "saved", "VideoInput:int32,VideoOutput:int32"),
         "CrossSwitch saves 2 parameters"),
        ("a getter of the wrong width", replace_row(good, "CrossSwitch", "from_other",
                                                     "VideoInput:GetID64,VideoOutput:GetVideoOutput"),
         "VideoInput is int32, GetID64 gives int64"),
        ("a getter the action does not answer", replace_row(good, "ClearVideoOutput", "from_other",
                                                             "VideoOutput:GetVideoInput"),
         "the action does not answer GetVideoInput with VideoOutput"),
        ("an answered getter left out", replace_row(good, "CrossSwitch", "from_other", "VideoInput:GetVideoInput"),
         "the action answers GetVideoOutput with VideoOutput, but the template does not take it"),
        ("an unknown hook", replace_row(good, "CrossSwitch", "hook", "match"), "unknown hook"),
    ]
    failed = 0
    for what, text, expected in cases:
        code, err = run(text)
        if code == 0 or expected not in err:
            print("not refused as expected: %s\n%s" % (what, err))
            failed += 1
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
