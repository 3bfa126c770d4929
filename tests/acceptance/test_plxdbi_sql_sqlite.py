#!/usr/bin/env python3
"""The local SQL engine row for row against the sqlite3 program.

A generator with a fixed seed writes the same rows as TSV tables for
plxdbi-probe (header NAME:TYPE[:key][:hidden], "\\N" for an absent value,
DATETIME as "UTC-MILLISECONDS/BIAS") and as a sqlite3 database (NULL for
"\\N", a DATETIME as its UTC milliseconds with the bias in a second column
NAME_Bias). Each engine statement runs through "plxdbi-probe sql-rows FOLDER -"
(statements on standard input as "forward TEXT" or "backward TEXT", answers
"rows N" and N TSV rows, or "error TEXT"), its SQL counterpart through one
sqlite3 run; both must give the same multiset of rows, values normalised
(numbers by their value, so doubles compare as their 17-digit text; a DATETIME
by its UTC milliseconds). Navigation cases compare the order too.
"""

import collections
import os
import random
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
SQLITE = shutil.which("sqlite3")

SEED = 125
# 2020-01-01 00:00 UTC in milliseconds since 1601.
START_MS = 13222656000000
DAY_MS = 86400000
WORDS = ["alpha", "Beta", "GAMMA", "delta", "Ab1", "ab", "bX", "Abcd", "gate", "North", "south", "x7", "Yard", "zeta"]
BIASES = [-120, -60, 0, 60, 330]


class Table:
    def __init__(self, name, fields):
        self.name = name
        self.fields = fields  # (name, type, options)
        self.rows = []


def text(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))


def maybe(rng, value, absent=0.05):
    return None if rng.random() < absent else value


def moment(rng):
    return (START_MS + rng.randrange(5 * 365 * DAY_MS), rng.choice(BIASES))


def generate():
    rng = random.Random(SEED)
    channels = Table("MediaChannels", [("ChannelID", "INT64", "key"), ("Name", "STRING", ""),
                                       ("Enabled", "BOOL", ""), ("Kind", "UINT8", ""), ("Port", "UINT16", ""),
                                       ("Site", "INT32", ""), ("Installed", "DATETIME", ""),
                                       ("Secret", "STRING", "hidden")])
    for channel in range(1, 1001):
        channels.rows.append([channel, text(rng, 1, 3), rng.randint(0, 1), rng.randint(0, 255),
                              rng.randint(0, 65535), rng.randint(-50, 50), moment(rng), "s%d" % channel])
    events = Table("Events", [("EventID", "INT64", "key"), ("ChannelID", "INT64", ""), ("Text", "STRING", ""),
                              ("Level", "INT32", ""), ("Code", "UINT32", ""), ("Flags", "UINT16", ""),
                              ("Priority", "UINT8", ""), ("Big", "INT64", ""), ("Duration", "DOUBLE", ""),
                              ("Alarm", "BOOL", ""), ("Time", "DATETIME", ""), ("Until", "DATETIME", "")])
    ids = list(range(1, 100001))
    rng.shuffle(ids)
    for event in ids:
        time = moment(rng)
        until = (time[0] + rng.randrange(4 * DAY_MS), rng.choice(BIASES))
        events.rows.append([event, maybe(rng, rng.randint(1, 1100)), maybe(rng, text(rng, 1, 4)),
                            maybe(rng, rng.randint(-50, 200)), rng.randint(0, 4294967295), rng.randint(0, 9),
                            rng.randint(0, 255), rng.randint(-10 ** 15, 10 ** 15), rng.randint(-8000, 8000) / 8,
                            rng.randint(0, 1), time, until])
    samples = Table("Samples", [("SampleID", "INT64", "key"), ("EventID", "INT64", ""), ("Reading", "DOUBLE", ""),
                                ("Hits", "INT64", ""), ("Quality", "UINT8", "")])
    for sample in range(1, 200001):
        samples.rows.append([sample, rng.randint(1, 100000), rng.randint(-16000, 16000) / 16, rng.randint(0, 50),
                             rng.randint(0, 255)])
    sites = Table("Sites", [("SiteID", "INT64", "key"), ("Name", "STRING", ""), ("Region", "INT32", "")])
    for site in range(1, 11):
        sites.rows.append([site, text(rng, 1, 2), rng.randint(0, 12)])
    shifts = Table("Shifts", [("ShiftID", "INT64", "key"), ("Label", "STRING", ""), ("Hours", "INT32", "")])
    for shift in range(1, 7):
        shifts.rows.append([shift, "shift %d" % shift, rng.randint(4, 10)])
    return [channels, events, samples, sites, shifts]


def engine_cell(value, kind):
    if value is None:
        return "\\N"
    if kind == "DATETIME":
        return "%d/%d" % value
    if kind == "DOUBLE":
        return repr(value)
    return str(value)


def write_tables(tables, folder):
    for table in tables:
        with open(os.path.join(folder, table.name + ".tsv"), "w", encoding="utf-8") as out:
            out.write("\t".join("%s:%s%s" % (n, k, ":" + o if o else "") for n, k, o in table.fields) + "\n")
            for row in table.rows:
                out.write("\t".join(engine_cell(v, k) for v, (_, k, _) in zip(row, table.fields)) + "\n")


def load_sqlite(tables, folder):
    path = os.path.join(folder, "rows.sqlite")
    script = []
    for table in tables:
        columns = []
        for name, kind, _ in table.fields:
            if kind == "DATETIME":
                columns += [name + " INTEGER", name + "_Bias INTEGER"]
            else:
                columns.append(name + (" TEXT" if kind == "STRING" else " REAL" if kind == "DOUBLE" else " INTEGER"))
        data = os.path.join(folder, table.name + ".import")
        with open(data, "w", encoding="utf-8") as out:
            for row in table.rows:
                cells = []
                for value, (_, kind, _) in zip(row, table.fields):
                    if kind == "DATETIME":
                        cells += [str(value[0]), str(value[1])]
                    else:
                        cells.append("\\N" if value is None else repr(value) if kind == "DOUBLE" else str(value))
                out.write("\t".join(cells) + "\n")
        script.append("CREATE TABLE %s(%s);" % (table.name, ", ".join(columns)))
        script.append(".import '%s' %s" % (data, table.name))
        for k, (name, _, _) in enumerate(table.fields):
            if any(row[k] is None for row in table.rows):
                script.append("UPDATE %s SET %s = NULL WHERE %s = '\\N';" % (table.name, name, name))
    subprocess.run([SQLITE, "-batch", "-bail", "-cmd", ".mode tabs", path], input="\n".join(script).encode(),
                   check=True, timeout=120)
    return path


def normal(cell):
    """A cell as a comparable value: None, a number, a DATETIME's milliseconds, or the text."""
    if cell == "\\N":
        return None
    if not (cell[:1].isdigit() or cell[:1] == "-"):
        return cell
    for convert in (int, float):
        try:
            return convert(cell)
        except ValueError:
            pass
    head, slash, tail = cell.partition("/")
    if slash and head.isdigit() and tail.lstrip("-").isdigit():
        return int(head)
    return cell


def normal_rows(lines):
    return [tuple(normal(cell) for cell in line.split("\t")) for line in lines]


UTC_SECONDS = "(%s / 1000 - 11644473600)"
EXTRACTS = [("EXTRACTYEAR", "%Y", 2022), ("EXTRACTMONTH", "%m", 2), ("EXTRACTDAY", "%d", 29),
            ("EXTRACTHOUR", "%H", 23), ("EXTRACTMIN", "%M", 59), ("EXTRACTSEC", "%S", 0)]
# 2023-06-01 00:00 UTC as a raw file time for WITH date texts.
JUNE_2023_MS = 13332240000000

# (engine statement, sqlite statement)
PAIRS = [
    # Projections and select *; the hidden field is not selected.
    ("SELECT * FROM MediaChannels",
     "SELECT ChannelID, Name, Enabled, Kind, Port, Site, Installed FROM MediaChannels"),
    ("SELECT * FROM Events", "SELECT EventID, ChannelID, Text, Level, Code, Flags, Priority, Big, Duration, Alarm, "
                             "Time, Until FROM Events"),
    ("SELECT Text, EventID, Time FROM Events", "SELECT Text, EventID, Time FROM Events"),
    ("SELECT Samples.Reading, SampleID FROM Samples WHERE Quality > 250",
     "SELECT Reading, SampleID FROM Samples WHERE Quality > 250"),
    # Comparisons on every numeric type.
    ("SELECT EventID FROM Events WHERE Level >= 190", "SELECT EventID FROM Events WHERE Level >= 190"),
    ("SELECT EventID, Code FROM Events WHERE Code < 40000000", "SELECT EventID, Code FROM Events WHERE Code < 40000000"),
    ("SELECT EventID FROM Events WHERE Flags = 3 AND Priority <> 7 AND Priority > 250",
     "SELECT EventID FROM Events WHERE Flags = 3 AND Priority <> 7 AND Priority > 250"),
    ("SELECT EventID, Big FROM Events WHERE Big > 990000000000000",
     "SELECT EventID, Big FROM Events WHERE Big > 990000000000000"),
    ("SELECT EventID, Duration FROM Events WHERE Duration <= -990.5",
     "SELECT EventID, Duration FROM Events WHERE Duration <= -990.5"),
    ("SELECT ChannelID FROM MediaChannels WHERE Enabled AND Port > 60000",
     "SELECT ChannelID FROM MediaChannels WHERE Enabled = 1 AND Port > 60000"),
    ("SELECT ChannelID FROM MediaChannels WHERE Enabled = FALSE AND Site < -40 AND Kind >= 100",
     "SELECT ChannelID FROM MediaChannels WHERE Enabled = 0 AND Site < -40 AND Kind >= 100"),
    ("SELECT SampleID, Reading FROM Samples WHERE Reading > 990.25 AND Hits < 10",
     "SELECT SampleID, Reading FROM Samples WHERE Reading > 990.25 AND Hits < 10"),
    ("SELECT EventID FROM Events WHERE Duration = Level", "SELECT EventID FROM Events WHERE Duration = Level"),
    # Strings without regard to case.
    ('SELECT EventID, Text FROM Events WHERE Text = "alpha beta"',
     "SELECT EventID, Text FROM Events WHERE Text = 'alpha beta' COLLATE NOCASE"),
    ('SELECT EventID FROM Events WHERE Text < "AB1 B"', "SELECT EventID FROM Events WHERE Text < 'AB1 B' COLLATE NOCASE"),
    ('SELECT ChannelID FROM MediaChannels WHERE Name >= "YARD"',
     "SELECT ChannelID FROM MediaChannels WHERE Name >= 'YARD' COLLATE NOCASE"),
    ("SELECT EventID FROM Events WHERE UPPER(Text) = \"NORTH\"", "SELECT EventID FROM Events WHERE UPPER(Text) = 'NORTH'"),
    # LIKE against GLOB on the upper-cased text.
    ('SELECT EventID, Text FROM Events WHERE Text LIKE "A*B?"',
     "SELECT EventID, Text FROM Events WHERE UPPER(Text) GLOB 'A*B?'"),
    ('SELECT ChannelID FROM MediaChannels WHERE Name LIKE "*GATE*"',
     "SELECT ChannelID FROM MediaChannels WHERE UPPER(Name) GLOB '*GATE*'"),
    ('SELECT EventID FROM Events WHERE Text NOT LIKE "*A*"',
     "SELECT EventID FROM Events WHERE NOT (UPPER(Text) GLOB '*A*')"),
    # Intervals and lists.
    ("SELECT EventID FROM Events WHERE Level BETWEEN [10, 12]", "SELECT EventID FROM Events WHERE Level BETWEEN 10 AND 12"),
    ("SELECT EventID FROM Events WHERE Level BETWEEN (10, 14)",
     "SELECT EventID FROM Events WHERE Level > 10 AND Level < 14"),
    ("SELECT EventID FROM Events WHERE Level NOT BETWEEN [-45, 195)",
     "SELECT EventID FROM Events WHERE NOT (Level >= -45 AND Level < 195)"),
    ("SELECT EventID FROM Events WHERE Duration BETWEEN (-10, 10]",
     "SELECT EventID FROM Events WHERE Duration > -10 AND Duration <= 10"),
    ("SELECT EventID FROM Events WHERE Level IN (1, 5, 30 TO 33)",
     "SELECT EventID FROM Events WHERE Level IN (1, 5) OR Level BETWEEN 30 AND 33"),
    ("SELECT EventID FROM Events WHERE NOT (Flags IN (0 TO 7, 9))",
     "SELECT EventID FROM Events WHERE NOT (Flags BETWEEN 0 AND 7 OR Flags = 9)"),
    # Absent values.
    ("SELECT EventID FROM Events WHERE ChannelID IS NULL", "SELECT EventID FROM Events WHERE ChannelID IS NULL"),
    ("SELECT EventID, Text FROM Events WHERE Text IS NOT NULL AND Level IS NULL",
     "SELECT EventID, Text FROM Events WHERE Text IS NOT NULL AND Level IS NULL"),
    # Arithmetic, integer division truncating towards zero.
    ("SELECT EventID FROM Events WHERE Level / 7 = -3", "SELECT EventID FROM Events WHERE Level / 7 = -3"),
    ("SELECT EventID FROM Events WHERE Level * 3 - Flags > 590", "SELECT EventID FROM Events WHERE Level * 3 - Flags > 590"),
    ("SELECT EventID FROM Events WHERE (Level + Priority) / 4 < -5",
     "SELECT EventID FROM Events WHERE (Level + Priority) / 4 < -5"),
    ("SELECT SampleID FROM Samples WHERE Reading * 2 + 1.5 > 1990", "SELECT SampleID FROM Samples WHERE Reading * 2 + 1.5 > 1990"),
    ("SELECT EventID FROM Events WHERE -Level > 48", "SELECT EventID FROM Events WHERE -Level > 48"),
    # AND, OR and NOT where no absent value is met.
    ("SELECT EventID FROM Events WHERE (Flags = 1 OR Priority < 3) AND NOT (Code > 2000000000)",
     "SELECT EventID FROM Events WHERE (Flags = 1 OR Priority < 3) AND NOT (Code > 2000000000)"),
    ("SELECT SampleID FROM Samples WHERE NOT (Quality > 3) OR Hits = 50 AND Quality < 100",
     "SELECT SampleID FROM Samples WHERE NOT (Quality > 3) OR Hits = 50 AND Quality < 100"),
    # Dates: the fields of UTC(...) and day arithmetic.
] + [
    ("SELECT EventID FROM Events WHERE %s(UTC(Time)) = %d" % (function, value),
     "SELECT EventID FROM Events WHERE CAST(strftime('%s', %s, 'unixepoch') AS INTEGER) = %d"
     % (form, UTC_SECONDS % "Time", value))
    for function, form, value in EXTRACTS
] + [
    ("SELECT EventID FROM Events WHERE UTC(Time) + 2 < UTC(Until)",
     "SELECT EventID FROM Events WHERE Time + 2 * %d < Until" % DAY_MS),
    # Joins.
    ("SELECT Events.EventID, MediaChannels.Name FROM Events JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID",
     "SELECT Events.EventID, MediaChannels.Name FROM Events JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID"),
    ("SELECT Events.EventID, MediaChannels.Name, MediaChannels.ChannelID FROM Events LEFT JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID",
     "SELECT Events.EventID, MediaChannels.Name, MediaChannels.ChannelID FROM Events LEFT JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID"),
    ("SELECT Samples.SampleID, Events.Level FROM Samples JOIN Events ON Events.EventID = Samples.EventID "
     "WHERE Samples.Quality < 20 AND Events.Level > 100",
     "SELECT Samples.SampleID, Events.Level FROM Samples JOIN Events ON Events.EventID = Samples.EventID "
     "WHERE Samples.Quality < 20 AND Events.Level > 100"),
    ("SELECT Sites.Name, Shifts.Label FROM Sites, Shifts", "SELECT Sites.Name, Shifts.Label FROM Sites, Shifts"),
    ("SELECT Sites.SiteID, Shifts.ShiftID FROM Shifts, Sites WHERE Sites.Region > Shifts.Hours",
     "SELECT Sites.SiteID, Shifts.ShiftID FROM Shifts, Sites WHERE Sites.Region > Shifts.Hours"),
]

# WITH conditions and their WHERE forms; each also runs with NOTOPT.
WITH_SELECT = "SELECT EventID, Level FROM Events WITH "
WHERE_SELECT = "SELECT EventID, Level FROM Events WHERE "
WITH_FORMS = [
    ("Events.Level = 42", "Level = 42"),
    ("Events.Level <> 42", "Level <> 42"),
    ("Events.Code < 1000000", "Code < 1000000"),
    ("Events.Flags <= 1", "Flags <= 1"),
    ("Events.Priority > 250", "Priority > 250"),
    ("Events.Big >= 990000000000000", "Big >= 990000000000000"),
    ("Events.Level BETWEEN [10, 12]", "Level >= 10 AND Level <= 12"),
    ("Events.Level BETWEEN (10, 14)", "Level > 10 AND Level < 14"),
    ("Events.Level BETWEEN [10, 13)", "Level >= 10 AND Level < 13"),
    ("Events.Level BETWEEN (10, 13]", "Level > 10 AND Level <= 13"),
    ("Events.Level NOT BETWEEN [-45, 195]", "NOT (Level >= -45 AND Level <= 195)"),
    ("Events.Level NOT BETWEEN (-45, 195)", "NOT (Level > -45 AND Level < 195)"),
    ("Events.Level NOT BETWEEN [-45, 195)", "NOT (Level >= -45 AND Level < 195)"),
    ("Events.Level NOT BETWEEN (-45, 195]", "NOT (Level > -45 AND Level <= 195)"),
    ("Events.Level IN (1, 2, 3)", "Level IN (1, 2, 3)"),
    ("Events.Level IN (1 TO 3, 100 TO 102, 150)", "Level BETWEEN 1 AND 3 OR Level BETWEEN 100 AND 102 OR Level = 150"),
    ("Events.Flags NOT IN (0, 1, 2, 3, 5)", "Flags NOT IN (0, 1, 2, 3, 5)"),
    ("Events.Level NOT IN (-50 TO 190, 200)", "NOT (Level BETWEEN -50 AND 190 OR Level = 200)"),
    ("Events.Text IS NULL", "Text IS NULL"),
    ("Events.Level IS NOT NULL AND Events.Level > 195", "Level IS NOT NULL AND Level > 195"),
    ("Events.EventID BETWEEN [500, 700]", "EventID BETWEEN 500 AND 700"),
    ('Events.Text = "gate"', "Text = 'gate' COLLATE NOCASE"),
    ("Events.Duration > 990.5", "Duration > 990.5"),
    ('UTC(Events.Time) < "$%X"' % (START_MS * 10000 + 3 * DAY_MS * 10000), "Time < %d" % (START_MS + 3 * DAY_MS)),
    ('UTC(Events.Until) BETWEEN ["$%X", "$%X")' % (JUNE_2023_MS * 10000, (JUNE_2023_MS + DAY_MS) * 10000),
     "Until >= %d AND Until < %d" % (JUNE_2023_MS, JUNE_2023_MS + DAY_MS)),
]

# The documented answers of the engine where it differs from SQL: (why, engine statement, SQL giving its answer,
# order matters).
DIALECT = [
    ("an absent operand ends the whole condition with false",
     "SELECT EventID FROM Events WHERE Level = 5 OR ChannelID IS NULL",
     "SELECT EventID FROM Events WHERE Level IS NOT NULL AND (Level = 5 OR ChannelID IS NULL)", False),
    ("ORDER BY does not order: the rows come in the table's order",
     "SELECT EventID, Level FROM Events WHERE Level > 195 ORDER BY Level DESC",
     "SELECT EventID, Level FROM Events WHERE Level > 195 ORDER BY rowid", True),
    ("INT64 overflow wraps",
     "SELECT EventID FROM Events WHERE ChannelID + 9223372036854775807 < 0",
     "SELECT EventID FROM Events WHERE ChannelID IS NOT NULL", False),
    ("division by zero rejects the row",
     "SELECT EventID FROM Events WHERE 1000 / Flags > 300 OR Priority > 250",
     "SELECT EventID FROM Events WHERE Flags <> 0 AND (1000 / Flags > 300 OR Priority > 250)", False),
    ("LEFT and RIGHT both keep the rows of the side without the key",
     "SELECT Events.EventID, MediaChannels.Name FROM Events RIGHT JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID",
     "SELECT Events.EventID, MediaChannels.Name FROM Events LEFT JOIN MediaChannels "
     "ON MediaChannels.ChannelID = Events.ChannelID", False),
    ("an unqualified name of two tables is the later table's",
     "SELECT Name FROM MediaChannels, Sites WITH MediaChannels.ChannelID <= 3",
     "SELECT Sites.Name FROM MediaChannels, Sites WHERE MediaChannels.ChannelID <= 3", False),
    ("an unqualified name of two tables is the later table's (other order)",
     "SELECT Name FROM Sites, MediaChannels WITH MediaChannels.ChannelID <= 3",
     "SELECT MediaChannels.Name FROM Sites, MediaChannels WHERE MediaChannels.ChannelID <= 3", False),
]

# Single-table statements whose steps forward follow the rows' order in the table.
NAVIGATION = [
    ("SELECT EventID, Level FROM Events WHERE Level > 150", "SELECT EventID, Level FROM Events WHERE Level > 150"),
    ("SELECT SampleID, EventID FROM Samples WITH Samples.Quality < 3",
     "SELECT SampleID, EventID FROM Samples WHERE Quality < 3"),
    ("SELECT * FROM MediaChannels", "SELECT ChannelID, Name, Enabled, Kind, Port, Site, Installed FROM MediaChannels"),
]


class SqlAgainstSqlite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if SQLITE is None:
            raise unittest.SkipTest("the sqlite3 program is not installed")
        cls.folder = tempfile.mkdtemp(prefix="halcyra-sql-sqlite-")
        tables = generate()
        write_tables(tables, cls.folder)
        cls.database = load_sqlite(tables, cls.folder)
        cls.engine_answers = {}
        cls.sqlite_answers = {}
        statements = [(engine, "forward") for engine, _ in PAIRS]
        statements += [(prefix + WITH_SELECT + with_form, "forward")
                       for with_form, _ in WITH_FORMS for prefix in ("", "NOTOPT ")]
        statements += [(engine, "forward") for _, engine, _, _ in DIALECT]
        statements += [(engine, direction) for engine, _ in NAVIGATION for direction in ("forward", "backward")]
        cls.engine_answers = cls.run_engine(statements)
        queries = [sql for _, sql in PAIRS]
        queries += [WHERE_SELECT + where for _, where in WITH_FORMS]
        queries += [sql for _, _, sql, _ in DIALECT]
        queries += [sql + " ORDER BY rowid" for _, sql in NAVIGATION]
        cls.sqlite_answers = cls.run_sqlite(queries)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    @classmethod
    def run_engine(cls, statements):
        script = "".join("%s\t%s\n" % (direction, text) for text, direction in statements)
        done = subprocess.run([PROBE, "sql-rows", cls.folder, "-"], input=script.encode("utf-8"), capture_output=True,
                              timeout=240)
        assert done.returncode == 0, done.stderr
        lines = done.stdout.decode("utf-8").split("\n")
        answers = {}
        position = 0
        for text, direction in statements:
            kind, _, value = lines[position].partition("\t")
            position += 1
            if kind == "error":
                answers[(text, direction)] = value
                continue
            assert kind == "rows", lines[position - 1]
            count = int(value)
            answers[(text, direction)] = lines[position:position + count]
            position += count
        return answers

    @classmethod
    def run_sqlite(cls, queries):
        marker = "@@answer"
        script = "".join(".print %s\n%s;\n" % (marker, query) for query in queries)
        done = subprocess.run([SQLITE, "-batch", "-bail", "-cmd", ".mode tabs", "-cmd", ".nullvalue '\\N'",
                               cls.database], input=script.encode("utf-8"), capture_output=True, timeout=240)
        assert done.returncode == 0, done.stderr
        blocks = done.stdout.decode("utf-8").split(marker + "\n")[1:]
        assert len(blocks) == len(queries), len(blocks)
        return {query: block.split("\n")[:-1] for query, block in zip(queries, blocks)}

    def engine(self, text, direction="forward"):
        rows = self.engine_answers[(text, direction)]
        self.assertIsInstance(rows, list, "%s: %s" % (text, rows))
        return rows

    def assertSameRows(self, engine_rows, sqlite_rows, ordered=False):
        """The same rows; where the texts differ, the same normalised values."""
        if not ordered and collections.Counter(engine_rows) == collections.Counter(sqlite_rows):
            return
        if ordered and engine_rows == sqlite_rows:
            return
        engine_rows, sqlite_rows = normal_rows(engine_rows), normal_rows(sqlite_rows)
        if ordered:
            self.assertEqual(engine_rows, sqlite_rows)
        else:
            self.assertEqual(collections.Counter(engine_rows), collections.Counter(sqlite_rows))

    def test_enough_cases_and_rows(self):
        self.assertGreaterEqual(len(PAIRS) + len(WITH_FORMS) + len(DIALECT), 40)
        # Every statement finds rows, and not all of a large table, so a broken condition shows.
        for engine, _ in PAIRS:
            with self.subTest(engine=engine):
                self.assertGreater(len(self.engine(engine)), 0)
        for with_form, _ in WITH_FORMS:
            with self.subTest(with_form=with_form):
                self.assertTrue(0 < len(self.engine(WITH_SELECT + with_form)) < 100000)

    def test_statement_pairs(self):
        for engine, sql in PAIRS:
            with self.subTest(engine=engine):
                self.assertSameRows(self.engine(engine), self.sqlite_answers[sql])

    def test_with_forms_against_their_where_forms(self):
        for with_form, where in WITH_FORMS:
            for prefix in ("", "NOTOPT "):
                with self.subTest(with_form=with_form, prefix=prefix):
                    self.assertSameRows(self.engine(prefix + WITH_SELECT + with_form),
                                        self.sqlite_answers[WHERE_SELECT + where])

    def test_dialect_differences(self):
        for why, engine, sql, ordered in DIALECT:
            with self.subTest(why=why):
                self.assertSameRows(self.engine(engine), self.sqlite_answers[sql], ordered)

    def test_navigation_follows_the_tables_order(self):
        for engine, sql in NAVIGATION:
            with self.subTest(engine=engine):
                forward = self.engine(engine, "forward")
                self.assertSameRows(forward, self.sqlite_answers[sql + " ORDER BY rowid"], ordered=True)
                self.assertEqual(self.engine(engine, "backward"), forward[::-1])


if __name__ == "__main__":
    unittest.main()
