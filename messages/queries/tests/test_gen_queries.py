#!/usr/bin/env python3
"""The query class generator refuses tables that do not check out.

Each case changes one thing in a copy of the query tables and expects gen_queries.py to exit with 1 and name
the problem; the unchanged tables must generate.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
QUERIES = os.path.dirname(HERE)
GENERATOR = os.path.join(QUERIES, "gen_queries.py")
TABLES = ("state_queries.tsv", "state_answers.tsv", "db_queries.tsv", "db_answers.tsv")

sys.path.insert(0, os.path.join(QUERIES, "..", "actions", "tests"))
from test_gen_actions import drop_row, replace_row  # noqa: E402


class GeneratorChecks(unittest.TestCase):
    def generate(self, table=None, name=None, column=None, value=None):
        """Generates from copies of the tables, with the row of name changed in one column (value None
        drops the row)."""
        with tempfile.TemporaryDirectory() as tmp:
            for t in TABLES:
                shutil.copy(os.path.join(QUERIES, t), tmp)
            if table is not None:
                path = os.path.join(tmp, table)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                with open(path, "w", encoding="utf-8") as f:
                    f.write(drop_row(text, name) if value is None else replace_row(text, name, column, value))
            r = subprocess.run([sys.executable, GENERATOR, "--tables", tmp, "--out", os.path.join(tmp, "out")],
                               capture_output=True, text=True)
            return r.returncode, r.stderr

    def refused(self, words, *edit):
        code, err = self.generate(*edit)
        self.assertEqual(code, 1, err)
        self.assertIn(words, err)

    def test_unchanged_tables_generate(self):
        code, err = self.generate()
        self.assertEqual(code, 0, err)

    def test_counts(self):
        self.refused("52 types, expected 53", "state_queries.tsv", "?GetEvents", None, None)
        self.refused("23 types, expected 24", "state_answers.tsv", "!Terminated", None, None)
        self.refused("11 queries, expected 12", "db_queries.tsv", "??GetLast", None, None)
        self.refused("24 filters, expected 25", "db_queries.tsv", "?#WithAck", None, None)
        self.refused("8 types, expected 9", "db_answers.tsv", "!!DBOk", None, None)

    def test_ids(self):
        self.refused("not expected [9]", "state_queries.tsv", "?GetClientByName", "id", "9")
        self.refused("share the ids [5]", "db_queries.tsv", "?#WithAck", "id", "5")

    def test_families(self):
        self.refused("parameter OnlyEnabled where CGetNextRes stores VideoInput", "state_queries.tsv",
                     "?GetNextVideoInput", "params", "OnlyActive:bool,OnlyEnabled:bool,OnlyEnabled:bool")
        self.refused("needs a resource kind", "state_queries.tsv", "?GetVideoInput", "kind", "-")
        self.refused("stores VideoOutput", "state_queries.tsv", "?GetVideoInput", "kind", "2")
        self.refused("unknown family", "state_queries.tsv", "?GetVideoInput", "family", "CGetSomething")

    def test_answers_and_handles(self):
        self.refused("is no state answer", "state_queries.tsv", "?GetSyncState", "answer", "!SyncStates")
        self.refused("a filter starts with QueryHandle", "db_queries.tsv", "?#Text", "params",
                     "Text:str,CompareMode:mode")
        self.refused("queries without a handle", "db_queries.tsv", "??GetFirst", "params", "-")
        self.refused("does not start with !", "state_answers.tsv", "!SyncState", "name", "?SyncState")
        self.refused("not used in", "state_answers.tsv", "!SyncState", "params", "SyncOk:actdata")


if __name__ == "__main__":
    unittest.main()
