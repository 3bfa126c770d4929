#!/usr/bin/env python3
"""The local SQL engine's compiler through plxdbi-probe sql-compile FOLDER TEXT.

The probe compiles the text against the TSV tables of FOLDER and prints
TAB-separated lines: "outcome CLASS POSITION EXPECTED-TOKEN ERROR-TEXT", one
"instr NUMBER OPCODE TYPE OPERAND TARGET GMT TYPENAME" per instruction (the
operand of exist and value is the XML path), one
"column TABLE.FIELD TYPE" per result column, "cursor TABLE" per cursor in
search order followed by its "condition KIND TABLE.FIELD VALUES..." lines,
and for a compiled statement one "row VALUE..." line per row of the search.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

TABLES = {
    "T.tsv": "ID:INT64:key\tX:INT64\tF:INT64\tG:INT64\tH:INT64\tA:INT32\tN8:UINT8\tTIME:DATETIME\tNUMBER:INT64"
             "\tDATA:STRING:xml\tNAME:STRING\tVEC:VECTOR\tD:DOUBLE\n"
             "1\t10\t5\t1\t2\t1\t7\t13354106400000/-60\t1\t<a/>\talpha\t1;2\t0.5\n"
             "2\t20\t5\t3\t5\t2\t8\t13354110000000/0\t2\t<b/>\tbeta\t3\t2.5\n"
             "3\t30\t6\t9\t1\t-3\t9\t\\N\t3\t\\N\tgamma\t\\N\t\\N\n",
    "U.tsv": "UID:INT64:key\tTID:INT64\tS:STRING\tY:INT64\n7\t1\tx\t1\n8\t2\ty\t2\n9\t3\tz\t9\n",
    "V.tsv": "VID:INT64:key\tX:INT64\n1\t1\n",
}

# The file time of 2018/01/02 03:04:05,000 and the raw file time "$01D3838B5C5E8000".
DATE_TEXT_TIME = "131593358450000000"
RAW_TIME = str(0x01D3838B5C5E8000)

# (statement, class, position, expected token, program as "OPCODE OPERAND" items or None)
CASES = [
    ("SELECT * FROM T", "NoErr", 14, "WITH", None),
    ("SELECT * FROM T;", "InvalidCmdEnd", 15, "WITH", None),
    ("SELECT A FROM T WHERE", "Syntax", 16, "UPPER", None),
    ("SELECT ZZ FROM T", "InvalidField", 10, ".", None),
    ("SELECT U.S FROM T", "InvalSelField", 16, ",", None),
    ("SELECT T.ID, U.S FROM T LEFT JOIN U ON T.ID = U.TID", "NoErr", 48, "WITH", None),
    ("SELECT * FROM T OUTER JOIN U ON T.ID = U.TID", "WrongOuter", 22, "OUTER", None),
    ("SELECT * FROM T LEFT U", "OuterJoin", 21, "JOIN", None),
    ("SELECT * FROM T JOIN T ON T.ID = T.X", "JoinErr1", 23, "IDENT", None),
    ("SELECT * FROM T JOIN U ON T.ID = T.X", "JoinErr1", 34, "IDENT", None),
    ("SELECT * FROM T JOIN U ON T.ID = V.X", "JoinErr2", 34, "IDENT", None),
    ("SELECT * FROM T JOIN U ON T.X = U.TID", "MissPrimKey", 34, "IDENT", None),
    ("SELECT * FROM T JOIN U ON T.NAME = U.UID", "IncompTypes", 37, "IDENT", None),
    ("SELECT * FROM T INNER JOIN U ON T.ID = U.TID", "InvalidCmdEnd", 16, "WITH", None),
    ("SELECT * FROM T JOIN U ON T.ID = U.TID, V JOIN U ON U.TID = V.VID", "NoErr", 62, "WITH", None),
    ("SELECT * FROM ZZ", "UnknownTable", 14, "IDENT", None),
    ("SELECT * FROM T, U ORDER BY T.F DESC, G", "NoErr", 38, "WITH", None),
    ("SELECT * FROM T ORDER BY T.ZZ", "InvalidField", 27, "DESC", None),
    # WITH conditions
    ("SELECT ID FROM T WITH T.F = 5 AND T.G IN (1, 2 TO 4) AND T.H BETWEEN (1, 5]", "NoErr", 74, "AND", []),
    ("SELECT ID FROM T WITH T.N8 = 300", "NumOverflow", 29, "INTNUMB", None),
    ("SELECT ID FROM T WITH T.N8 = 255", "NoErr", 29, "AND", None),
    ("SELECT ID FROM T WITH T.A = -2147483648", "NumOverflow", 29, "INTNUMB", None),
    ("SELECT ID FROM T WITH T.A = -2147483647", "NoErr", 29, "AND", None),
    ("SELECT ID FROM T WITH T.A = 1.5", "IncompTypes", 28, "FLTNUMB", None),
    ("SELECT ID FROM T WITH T.F = \"x\"", "IncompTypes", 28, "STR", None),
    ("SELECT ID FROM T WITH UTC(T.TIME) > \"2018/01/02 03:04:05,000\"", "NoErr", 36, "AND", None),
    ("SELECT ID FROM T WITH T.TIME > \"2018/01/02 03:04:05,000\"", "DateTime", 29, "IDENT", None),
    ("SELECT ID FROM T WITH GMT(T.NUMBER) = 1", "DateTime", 34, "IDENT", None),
    ("SELECT ID FROM T WITH UTC(T.TIME) > \"yesterday\"", "DateTime", 36, "STR", None),
    ("SELECT ID FROM T WITH LOCAL(T.TIME) > \"$01D3838B5C5E8000\"", "NoErr", 38, "AND", None),
    ("SELECT ID FROM T WITH T.NAME = \"beta\" AND T.D >= -1", "NoErr", 50, "AND", None),
    ("SELECT ID FROM T WITH T.DATA.exist(\"/a\") = 1", "NoErr", 43, "AND", None),
    ("SELECT ID FROM T WITH T.NAME.exist(\"/a\") = 1", "IncompTypes", 39, "STR", None),
    ("SELECT ID FROM T WITH T.DATA.value(\"/x\", \"decimal(10,2)\") > 2", "IncompTypes", 56, "STR", None),
    ("SELECT ID FROM T WITH U.X = 1", "UnknownTable", 23, "IDENT", None),
    ("SELECT ID FROM T WITH T.ZZ = 1", "InvalidField", 27, "IDENT", None),
    ("SELECT ID FROM T WITH T.VEC = 3 AND T.F IS NOT NULL AND T.G NOT IN (1, 3)", "NoErr", 72, "AND", None),
    ("NOTOPT SELECT ID FROM T WHERE X > 1 WITH T.F = 5 AND T.H NOT BETWEEN [1, 2)", "NoErr", 74, "AND",
     ["PUSH 1", "PUSHC 1", "GREATER", "PUSH 2", "PUSHC 5", "EQUAL", "PUSH 4", "PUSHC 1", "PUSHC 2", "PUSHC 5",
      "BETWEEN", "AND", "AND"]),
    # WHERE expressions
    ("SELECT ID FROM T WHERE F = 1 AND G = 2", "NoErr", 37, "WITH",
     ["PUSH 2", "PUSHC 1", "EQUAL", "PUSH 3", "PUSHC 2", "EQUAL", "AND"]),
    ("SELECT ID FROM T WHERE A + 1.5 > 2", "NoErr", 33, "WITH", ["PUSH 5", "PUSHC 1.5", "ADD", "PUSHC 2", "GREATER"]),
    ("SELECT ID FROM T WHERE A || NAME = \"x\"", "IncompTypes", 33, ".", None),
    ("SELECT ID FROM T WHERE -5 = A", "NoErr", 28, "WITH", ["PUSHC 5", "NEG", "PUSH 5", "EQUAL"]),
    ("SELECT ID FROM T WHERE A IN (-5, 3 TO 7)", "NoErr", 39, "WITH",
     ["PUSH 5", "PUSHC -5", "PUSHC 1", "PUSHC 3", "PUSHC 7", "PUSHC 2", "PUSHC 5", "IN"]),
    ("SELECT ID FROM T WHERE UTC(T.TIME) > \"2018/01/02 03:04:05,000\"", "NoErr", 37, "WITH",
     ["PUSH 7", "PUSHC " + DATE_TEXT_TIME, "GREATER"]),
    ("SELECT ID FROM T WHERE UTC(T.TIME) > \"soon\"", "DateTime", 37, "-", None),
    ("SELECT ID FROM T WHERE UTC(T.TIME) - 10 < UTC(T.TIME)", "NoErr", 52, "WITH", None),
    ("SELECT ID FROM T WHERE 10 - UTC(T.TIME) < UTC(T.TIME)", "IncompTypes", 40, "/", None),
    ("SELECT ID FROM T WHERE X BETWEEN (1, 20)", "NoErr", 39, "WITH", ["PUSH 1", "PUSHC 1", "PUSHC 20", "PUSHC 6",
                                                                      "BETWEEN"]),
    ("SELECT ID FROM T WHERE X NOT BETWEEN [1, 20]", "NoErr", 43, "WITH", ["PUSH 1", "PUSHC 1", "PUSHC 20",
                                                                          "PUSHC 1", "BETWEEN"]),
    ("SELECT ID FROM T WHERE T.DATA.value(\"/a\", \"nvarchar(MAX)\") = \"x\"", "NoErr", 61, "WITH",
     ["PUSH 9", "value \"/a\"", "PUSHC \"x\"", "EQUAL"]),
    ("SELECT ID FROM T WHERE DATA.exist(\"/b\") = 1", "NoErr", 42, "WITH",
     ["PUSH 9", "exist \"/b\"", "PUSHC 1", "EQUAL"]),
    ("SELECT ID FROM T WHERE T.DATA.value(\"/a\", \"decimal(10,2)\") = \"x\"", "InvalRsltType", 57, "STR", None),
    ("SELECT ID FROM T WHERE T.DATA.value(\"/a\", \"NVARCHAR ( 50 )\") = \"x\"", "NoErr", 63, "WITH", None),
    ("SELECT ID FROM T WHERE T.DATA.value(\"/a\", \"nvarchar(4001)\") = \"x\"", "InvalRsltType", 58, "STR", None),
    ("SELECT ID FROM T WHERE T.DATA.value(\"/a\", \"nvarchar(max)\") = \"x\"", "InvalRsltType", 57, "STR", None),
    ("SELECT ID FROM T WHERE EXTRACTYEAR(UTC(T.TIME)) = 2018", "NoErr", 50, "WITH", None),
    ("SELECT ID FROM T WHERE EXTRACTYEAR(A) = 1", "IncompTypes", 38, ")", None),
    ("SELECT ID FROM T WHERE CURRENTDATE() = 1", "StackUndrflw", 37, ")", None),
    ("SELECT ID FROM T WHERE X", "InvalRsltType", 23, "OR", None),
    ("SELECT ID FROM T WHERE TIME = 1", "DateTime", 28, ".", None),
    ("SELECT ID FROM T WHERE NAME LIKE \"%a\" OR NOT (X < 15)", "NoErr", 52, "WITH", None),
]


class SqlCompile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-plxdbi-compile-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"))
        for name, text in TABLES.items():
            with open(os.path.join(self.folder, name), "w", encoding="utf-8", newline="") as file:
                file.write(text)

    def compile(self, text):
        """{"outcome": [...], "instr": [[...]], "condition": [[...]], "row": [[...]], ...}"""
        done = subprocess.run([PROBE, "sql-compile", self.folder, text.encode("utf-8")], capture_output=True,
                              env=self.env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = {}
        for line in done.stdout.decode("utf-8").split("\n"):
            if line:
                kind, *fields = line.split("\t")
                lines.setdefault(kind, []).append(fields)
        return lines

    def test_case_table(self):
        for text, error_class, position, expected, program in CASES:
            with self.subTest(text=text):
                out = self.compile(text)
                outcome = out["outcome"][0]
                self.assertEqual(outcome[:3], [error_class, str(position), expected])
                if error_class == "NoErr":
                    self.assertEqual(outcome[3], "")
                else:
                    self.assertEqual(outcome[3], "Error: class=ParserErrors, type=%s, parameters=%s(Expected Token), "
                                     "position=%d" % (error_class, expected, position))
                if program is not None:
                    listing = [(op + " " + operand).strip() for _, op, _, operand, *_ in out.get("instr", [])]
                    self.assertEqual(listing, program)

    def test_compiled_cases_give_the_same_rows_without_push_down(self):
        for text, error_class, *_ in CASES:
            if error_class != "NoErr":
                continue
            with self.subTest(text=text):
                plain = text[len("NOTOPT "):] if text.startswith("NOTOPT ") else text
                rows = self.compile(plain).get("row", [])
                self.assertEqual(self.compile("NOTOPT " + plain).get("row", []), rows)

    def test_where_rows(self):
        cases = [
            ("SELECT ID FROM T WHERE F = 5 AND G = 3", [["2"]]),
            ("SELECT ID FROM T WHERE A IN (-5, -3 TO 1)", [["1"], ["3"]]),
            ("SELECT ID FROM T WHERE X NOT BETWEEN [10, 20]", [["3"]]),
            ("SELECT ID FROM T WHERE X BETWEEN (10, 20]", [["2"]]),
            ("SELECT ID FROM T WITH T.G IN (1, 8 TO 9)", [["1"], ["3"]]),
            ("SELECT ID FROM T WITH T.H BETWEEN (1, 5]", [["1"], ["2"]]),
            ("SELECT ID FROM T WITH T.NAME = \"Beta\"", [["2"]]),
            ("SELECT T.ID, U.S FROM T LEFT JOIN U ON U.UID = T.X", [["1", "\\N"], ["2", "\\N"], ["3", "\\N"]]),
            ("SELECT T.ID, U.S FROM T JOIN U ON T.ID = U.TID WHERE U.Y > 1", [["2", "y"], ["3", "z"]]),
        ]
        for text, rows in cases:
            with self.subTest(text=text):
                out = self.compile(text)
                self.assertEqual(out["outcome"][0][0], "NoErr")
                self.assertEqual(out.get("row", []), rows)
                self.assertEqual(self.compile("NOTOPT " + text).get("row", []), rows)

    def test_with_conditions_and_columns(self):
        out = self.compile("SELECT ID, T.NAME FROM T WITH T.F = 5 AND T.G IN (1, 2 TO 4) AND T.H BETWEEN (1, 5]")
        self.assertEqual(out["column"], [["T.ID", "INT64"], ["T.NAME", "STRING"]])
        self.assertEqual(out["cursor"], [["T"]])
        self.assertEqual(out["condition"], [["2", "T.F", "5"], ["16", "T.G", "1", "2 TO 4"], ["10", "T.H", "1", "5"]])
        self.assertNotIn("instr", out)
        out = self.compile("SELECT ID FROM T WITH UTC(T.TIME) > \"2018/01/02 03:04:05,000\" AND "
                           "LOCAL(T.TIME) < \"$01D3838B5C5E8000\"")
        self.assertEqual(out["condition"], [["6", "T.TIME", DATE_TEXT_TIME], ["7", "T.TIME", RAW_TIME]])
        out = self.compile("NOTOPT SELECT ID FROM T WITH T.F = 5 AND T.G IN (1, 2 TO 4)")
        self.assertNotIn("condition", out)
        self.assertEqual([(i[1], i[3]) for i in out["instr"]], [
            ("PUSH", "2"), ("PUSHC", "5"), ("EQUAL", ""), ("PUSH", "3"), ("PUSHC", "1"), ("PUSHC", "1"),
            ("PUSHC", "2"), ("PUSHC", "4"), ("PUSHC", "2"), ("PUSHC", "5"), ("IN", ""), ("AND", "")])

    def test_order_by(self):
        out = self.compile("SELECT * FROM T, U ORDER BY T.F DESC, G")
        self.assertEqual(out["outcome"][0][0], "NoErr")
        self.assertEqual(out["cursor"], [["T"], ["U"]])

    def test_short_circuit_targets_and_types(self):
        out = self.compile("SELECT ID FROM T WHERE F = 1 AND G = 2 OR UTC(TIME) > \"2018/01/02 03:04:05,000\"")
        self.assertEqual([(i[1], i[2], i[4], i[5]) for i in out["instr"]], [
            ("PUSH", "INT64", "-1", "0"), ("PUSHC", "INT64", "-1", "0"), ("EQUAL", "-", "6", "0"),
            ("PUSH", "INT64", "-1", "0"), ("PUSHC", "INT64", "-1", "0"), ("EQUAL", "-", "-1", "0"),
            ("AND", "-", "10", "0"), ("PUSH", "DATETIME", "-1", "1"), ("PUSHC", "DATETIME", "-1", "0"),
            ("GREATER", "-", "-1", "0"), ("OR", "-", "-1", "0")])


if __name__ == "__main__":
    unittest.main()
