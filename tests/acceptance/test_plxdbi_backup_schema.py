#!/usr/bin/env python3
"""The six backup tables through plxdbi-probe backup-schema [--card].

One line per column, TAB-separated: table id, field id (table id * 65536 +
column index), the name in upper case, the type name, the column class (0 key,
1 ordinary, 2147483647 blob), the maximum text length, the XML flag, the
hidden flag and the column's definition class. Tables in the order Samples,
Events, EventData, VCAData, EventTypes, MediaChannels.
"""

import os
import subprocess
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

COUNTS = [17, 8, 26, 10, 3, 8]
BLOB = 2147483647


def schema(*options):
    done = subprocess.run([PROBE, "backup-schema", *options], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode())
    lines = done.stdout.decode().split("\n")
    assert lines[-1] == ""
    return [line.split("\t") for line in lines[:-1]]


class BackupSchema(unittest.TestCase):
    def test_ids_and_attributes(self):
        rows = schema()
        self.assertEqual(len(rows), sum(COUNTS))
        expected_ids = [(t, t * 65536 + i) for t, count in enumerate(COUNTS) for i in range(count)]
        self.assertEqual([(int(r[0]), int(r[1])) for r in rows], expected_ids)
        by_name = {(int(r[0]), r[2]): r for r in rows}
        # Keys: the first column of each table, INT64, class 0.
        for table, name in enumerate(["SAMPLEID", "EVENTID", "EVENTDATAID", "DATAID", "EVENTTYPEID", "CHANNELID"]):
            self.assertEqual(by_name[(table, name)][1], str(table * 65536))
            self.assertEqual(by_name[(table, name)][3:5], ["INT64", "0"])
        self.assertEqual([r[2] for r in rows if r[6] == "1"], ["DATA"])
        self.assertEqual([r[2] for r in rows if r[7] == "1"], ["RINGAL"])
        self.assertEqual([(r[0], r[2]) for r in rows if int(r[4]) == BLOB], [("0", "SAMPLEDATA"), ("2", "EVENTDATA")])
        self.assertEqual({r[5] for r in rows if r[3] == "STRING"}, {"1024", "8192", "16000", "65000"})
        self.assertEqual({r[5] for r in rows if r[3] != "STRING"}, {"0"})
        self.assertEqual(rows[16], ["0", "16", "RINGAL", "UINT16", "1", "0", "0", "1", "CSimpleFieldDef<unsigned short,3>"])
        self.assertEqual(by_name[(3, "DATA")],
                         ["3", "196617", "DATA", "STRING", "1", "8192", "1", "0", "CStringFieldDef"])
        self.assertEqual(by_name[(5, "PRIVACYMASKINGSETTINGS")][3:6], ["STRING", "1", "65000"])
        self.assertEqual(by_name[(5, "CHANNELACTIVE")][3:], ["BOOL", "1", "0", "0", "0", "CSimpleFieldDef<bool,1>"])
        self.assertEqual(by_name[(2, "EVENTDATAKIND")][3], "INT32")
        self.assertEqual(by_name[(3, "DATAKIND")][3], "UINT32")
        self.assertEqual(by_name[(1, "MEDIACHANNELS")][3:], ["VECTOR", "1", "0", "0", "0", "CVectorFieldDef<__int64,13>"])
        self.assertEqual(rows[-1][1], "327687")

    def test_card_tables_differ_only_in_the_blob_class(self):
        files = schema()
        cards = schema("--card")
        differing = [(f, c) for f, c in zip(files, cards) if f != c]
        self.assertEqual(len(differing), 2)
        for f, c in differing:
            self.assertEqual(f[:8], c[:8])
            self.assertEqual(f[8], "CBlobFieldDef<TZbkBlobDesc>")
            self.assertEqual(c[8], "CBlobFieldDef<TCardBlobDesc>")
        self.assertEqual([f[2] for f, _ in differing], ["SAMPLEDATA", "EVENTDATA"])

    def test_unknown_option(self):
        done = subprocess.run([PROBE, "backup-schema", "--cards"], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
