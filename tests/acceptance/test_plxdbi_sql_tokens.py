#!/usr/bin/env python3
"""The local SQL engine's scanner through plxdbi-probe sql-tokens.

Output: one line per token, "id TAB display name TAB value TAB start", where
the value is the upper-cased identifier, the integer, the number text or the
literal (UTF-8), and the start counts the bytes read up to and including the
token's first; then the final status name and the select, from, where, order
and with texts in brackets.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")


class SqlTokens(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp(prefix="halcyra-plxdbi-sql-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(folder, "registry"))

    def scan(self, text):
        """([(id, name, value, start)], status, [five clause texts])."""
        done = subprocess.run([PROBE, "sql-tokens", text.encode("utf-8")], capture_output=True, env=self.env,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")
        clauses = lines[-6:-1]
        for clause in clauses:
            self.assertTrue(clause.startswith("[") and clause.endswith("]"), clause)
        tokens = [tuple(line.split("\t")) for line in lines[:-7]]
        for token in tokens:
            self.assertEqual(len(token), 4, token)
        return [(int(i), name, value, int(start)) for i, name, value, start in tokens], lines[-7], \
            [clause[1:-1] for clause in clauses]

    def tokens(self, text):
        """[(id, value)] and the final status."""
        tokens, status, _ = self.scan(text)
        return [(token[0], token[2]) for token in tokens], status

    def test_cases(self):
        ident32 = "a" * 32
        cases = [
            ("select * from t", [(1, "SELECT"), (52, ""), (3, "FROM"), (64, "T")], "EofSource"),
            ("exist EXIST Value", [(45, "EXIST"), (45, "EXIST"), (46, "VALUE")], "EofSource"),
            (ident32, [(64, ident32.upper())], "EofSource"),
            (ident32 + "a", [], "IdentLen"),
            ("0x1f", [(66, "31")], "EofSource"),
            ("0X1f", [], "NumSyntax"),
            ("5x1", [], "NumSyntax"),
            ("0x", [(66, "0")], "EofSource"),
            ("0x" + "F" * 16, [(66, "-1")], "EofSource"),
            ("0x" + "F" * 17, [], "NumOverflow"),
            ("007", [(66, "7")], "EofSource"),
            ("9223372036854775807", [(66, "9223372036854775807")], "EofSource"),
            ("9223372036854775808", [], "NumOverflow"),
            ("-5", [(51, ""), (66, "5")], "EofSource"),
            ("1.5 1.5e3 1E+3 1e-3", [(67, "1.5"), (67, "1.5E3"), (67, "1E3"), (67, "1E-3")], "EofSource"),
            ("1.", [], "NumSyntax"),
            ("1.e5", [], "NumSyntax"),
            ("1e400", [], "NumOverflow"),
            ("12abc", [], "NumSyntax"),
            ("1.2.3", [], "NumSyntax"),
            ('"a""b"', [(65, 'a"b')], "EofSource"),
            ('""', [(65, "")], "EofSource"),
            ('"abc', [], "Str"),
            ("'x'", [], "UnknownChar"),
            ("a<>b", [(64, "A"), (56, ""), (64, "B")], "EofSource"),
            ("a<=b", [(64, "A"), (54, ""), (64, "B")], "EofSource"),
            ("a>=b", [(64, "A"), (55, ""), (64, "B")], "EofSource"),
            ("a||b", [(64, "A"), (57, ""), (64, "B")], "EofSource"),
            ("|", [], "UnknownChar"),
            ("a!=b", [(64, "A")], "UnknownChar"),
            ('"x\ty\nz"', [(65, "x y z")], "EofSource"),
            ('"\u00e4\u20ac"', [(65, "\u00e4\u20ac")], "EofSource"),
        ]
        for text, expected, status in cases:
            with self.subTest(text=text):
                self.assertEqual(self.tokens(text), (expected, status))

    def test_display_names_and_starts(self):
        tokens, status, _ = self.scan("SELECT  x.y,\"s\" FROM t")
        self.assertEqual(tokens, [(1, "SELECT", "SELECT", 1), (64, "IDENT", "X", 9), (61, ".", "", 10),
                                  (64, "IDENT", "Y", 11), (60, ",", "", 12), (65, "STR", "s", 13),
                                  (3, "FROM", "FROM", 17), (64, "IDENT", "T", 22)])
        self.assertEqual(status, "EofSource")

    def test_clause_texts(self):
        _, status, clauses = self.scan("SELECT A FROM T WHERE X=1 WITH Y.Z=2")
        self.assertEqual(status, "EofSource")
        self.assertEqual(clauses, [" A ", " T ", " X=1 ", "", " Y.Z=2"])
        _, _, clauses = self.scan("SELECT * FROM T WHERE A<>1 ORDER BY A DESC")
        self.assertEqual(clauses, [" * ", " T ", " A<>1 ", " BY A DESC", ""])


if __name__ == "__main__":
    unittest.main()
