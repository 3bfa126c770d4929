#!/usr/bin/env python3
"""The SQL engine's test tables through plxdbi-probe sql-tables FOLDER.

A test table is a TSV file "<Name>.tsv": a header line of NAME:TYPE[:key]
[:hidden][:xml][:max=N] cells, then one line per row. The probe lists, per
file in name order, "NAME TAB rows" and one "TAB header form" line per field,
names upper-cased; a bad file ends it with exit code 1 and
"<path>: line <n>: <fault>" on stderr.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")


class SqlTables(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="halcyra-plxdbi-tables-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(self.folder, "registry"))

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w", encoding="utf-8", newline="") as file:
            file.write(text)

    def run_probe(self):
        return subprocess.run([PROBE, "sql-tables", self.folder], capture_output=True, env=self.env, timeout=60)

    def test_tables_in_name_order_with_their_fields(self):
        self.write("Zones.tsv", "ZoneID:INT64:key\tLabel:STRING:xml:max=80\n1\tA\n2\tB\n")
        self.write("cards.tsv", "Id:UINT32:key\tSeen:DATETIME:hidden\tIds:VECTOR\tOn:BOOL\tLevel:DOUBLE\r\n"
                   "1\t13354106400000/-60\t1;2\t1\t0.5\r\n")
        self.write("notes.txt", "not a table\n")
        done = self.run_probe()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode("utf-8").split("\n"), [
            "ZONES\t2",
            "\tZONEID:INT64:key",
            "\tLABEL:STRING:xml:max=80",
            "CARDS\t1",
            "\tID:UINT32:key",
            "\tSEEN:DATETIME:hidden",
            "\tIDS:VECTOR",
            "\tON:BOOL",
            "\tLEVEL:DOUBLE",
            "",
        ])

    def test_empty_folder_lists_nothing(self):
        done = self.run_probe()
        self.assertEqual((done.returncode, done.stdout), (0, b""))

    def test_bad_file_is_named_with_its_line(self):
        cases = [
            ("A:INT64\n1\nx\n", "line 3: bad INT64 value of field A"),
            ("A:INT64\tB:STRING\n1\n", "line 2: 1 cells for 2 fields"),
            ("A:INT16\n", "line 1: unknown type \"INT16\""),
            ("A:DATETIME\n1/99999\n", "line 2: bad DATETIME value of field A"),
            ("", "no header line"),
        ]
        for text, fault in cases:
            with self.subTest(text=text):
                self.write("Bad.tsv", text)
                done = self.run_probe()
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, b"")
                self.assertIn((os.path.join(self.folder, "Bad.tsv") + ": " + fault).encode("utf-8"),
                              done.stderr.split(b"\n"))

    def test_missing_folder_fails(self):
        done = subprocess.run([PROBE, "sql-tables", os.path.join(self.folder, "missing")], capture_output=True,
                              env=self.env, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"missing", done.stderr)


if __name__ == "__main__":
    unittest.main()
