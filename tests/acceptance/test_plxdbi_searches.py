#!/usr/bin/env python3
"""Search statements and the concurrent sample search through plxdbi-probe.

`statement` prints the texts of the event, sample and VCA data searches (the
VCA one also goes to the debug output on standard error). `concurrent` runs
one sample query per item, each on its own plx_fake_server, and prints the
done moment and the result records.

A sample query is an execute of group 2 command 104, little-endian: int32
cursor 0, int32 step (1, or -1 backward), int32 MaxRecords, MaxBytes -1,
MaxTime -1, MinRecords 0, MinBytes 0, MinTime 0, uint16 fetch kind 0, uint16
flags 0, int32 mode (0 the first rows, 1 the last rows), 8 zero bytes, tagged
ANSI statement text, int32 position size 0. The answer: the field list
(uint32 count; per field table, field, int32 type, int32 unused, int32
attribute), int32 status, int32 record count, per record a bookmark, uint16
field index and value per field, 0xFFFF. SampleID is an Int64 (type 7), Time
a DateTime (type 11: 48-bit UTC milliseconds since 1601 and an int16 bias).
"""
import datetime
import os
import select
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from test_framework_buffers import fixed, text8  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, INT32 = 0, 7
INT64_TYPE, DATETIME_TYPE = 7, 11
NOT_DONE = 0x7FFFFFFF
EPOCH = datetime.datetime(1601, 1, 1)


def ms(*when):
    """UTC milliseconds since 1601 of datetime(*when)."""
    return int((datetime.datetime(*when) - EPOCH).total_seconds() * 1000)


MARCH4 = ms(2021, 3, 4, 5, 6)
VCA_SELECT = "select StartTime, EndTime, DataKind, ChannelID, XLeft, XRight, YTop, YBottom from VCAData"


def probe(*args, **kwargs):
    done = subprocess.run([PROBE, *args], capture_output=True, timeout=peer.TIMEOUT * 2, **kwargs)
    return done


def field_list(fields):
    out = struct.pack("<I", len(fields))
    for table, field, type_code in fields:
        out += text8(table) + text8(field) + struct.pack("<iii", type_code, 0, 0)
    return out


SAMPLE_FIELDS = field_list([("Samples", "SampleID", INT64_TYPE), ("Samples", "Time", DATETIME_TYPE)])


def bookmark(row):
    return struct.pack("<6i", 1, row, 5, 6, -1, -1) + struct.pack("<qi", 1000 + row, 0)


def date_time(milliseconds, bias=0):
    return struct.pack("<Q", milliseconds)[:6] + struct.pack("<h", bias)


def sample_answer(samples, status):
    out = SAMPLE_FIELDS + struct.pack("<ii", status, len(samples))
    for row, (sample_id, when) in enumerate(samples):
        out += (bookmark(row) + struct.pack("<Hq", 0, sample_id) + struct.pack("<H", 1) + date_time(when)
                + b"\xff\xff")
    return out


def query(statement, max_records, backward):
    """The bytes of the sample query the worker sends."""
    return (struct.pack("<8i", 0, -1 if backward else 1, max_records, -1, -1, 0, 0, 0)
            + struct.pack("<HHi", 0, 0, 1 if backward else 0) + bytes(8) + text8(statement) + struct.pack("<i", 0))


class SampleServer:
    """A fake server holding `count` samples one second apart (ids 1 ..
    count); a query gets the first or last MaxRecords of them, the last ones
    latest first. With hold set the answer waits for release()."""

    def __init__(self, case, count, hold=False):
        self.server = fake.FakeServer(case.pairs)
        case.addCleanup(self.server.close)
        fake.Login(self.server, entries=[("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))])
        self.samples = [(i, MARCH4 + 1000 * i) for i in range(1, count + 1)]
        self.hold = hold
        self.drop = False
        self.pending = []
        self.server.on(2, 104, self._query)

    @property
    def address(self):
        return "127.0.0.1:%d" % self.server.port

    def queries(self):
        return [request.payload for request in self.server.requests if (request.group, request.command) == (2, 104)]

    def _answer(self, request):
        max_records, = struct.unpack_from("<i", request.payload, 8)
        mode, = struct.unpack_from("<i", request.payload, 36)
        rows = self.samples[:max_records] if mode == 0 else self.samples[::-1][:max_records]
        return fake.Answer(sample_answer(rows, 2 if len(rows) == len(self.samples) else 0))

    def _query(self, request):
        if self.drop:
            return fake.DROP
        if self.hold:
            with self.server.changed:
                self.pending.append(request)
                self.server.changed.notify_all()
            return None
        return self._answer(request)

    def wait_queried(self):
        self.server.wait_for(lambda: len(self.pending) == 1)

    def release(self):
        self.server.answer(self.pending[0], self._answer(self.pending[0]))


def item(server, tag=0, max_records=0, complete=0, backward=0, start="-", end="-", channels="-"):
    return "%s:%s:%d:%s:0:0:%d:%d:%d@%s" % (start, end, tag, channels, max_records, complete, backward, server.address)


class Concurrent(fake.UnencryptedCase):
    folder_prefix = "halcyra-searches-"

    def start(self, needed, items):
        process = subprocess.Popen([PROBE, "concurrent", items[0].split("@")[1], "Sysadmin", "-", str(needed),
                                    *items], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env, text=True)
        self.addCleanup(process.kill)
        return process

    def read_until(self, process, key):
        """The lines up to and with the first that starts with key."""
        lines = []
        while True:
            line = process.stdout.readline()
            self.assertTrue(line, "the probe ended before %r: %s" % (key, lines))
            lines.append(line.rstrip("\n").split("\t"))
            if lines[-1][0] == key:
                return lines

    def finish(self, process):
        out, err = process.communicate(timeout=peer.TIMEOUT * 2)
        self.assertEqual(process.returncode, 0, out + err)
        return [line.split("\t") for line in out.splitlines()]

    @staticmethod
    def results(lines):
        return [[int(v) for v in line[1:]] for line in lines if line[0] == "result"]

    def test_two_needed_of_five_end_the_search_while_three_keep_running(self):
        servers = [SampleServer(self, 100, hold=True) for _ in range(5)]
        process = self.start(2, [item(server, tag=i, max_records=10) for i, server in enumerate(servers)])
        for server in servers:
            server.wait_queried()
        servers[3].release()
        servers[1].release()
        lines = self.read_until(process, "done")
        self.assertEqual([line[0] for line in lines], ["connect", "item"] * 5 + ["done"])
        self.assertEqual(lines[-1], ["done", "2", "2"])
        # The others are still running: their answers come only now.
        for index in (0, 2, 4):
            servers[index].release()
        results = self.results(self.finish(process))
        self.assertEqual([r[0] for r in results], [0, 1, 2, 3, 4])
        for index, tag, count, status, backward, first, last, first_ms, last_ms in results:
            self.assertEqual((tag, count, status, backward), (index, 10, 0, 0))
            self.assertEqual((first, last, first_ms, last_ms), (1, 10, MARCH4 + 1000, MARCH4 + 10000))

    def test_needed_0_ends_the_search_when_all_five_finished(self):
        servers = [SampleServer(self, 100, hold=True) for _ in range(5)]
        process = self.start(0, [item(server, max_records=10) for server in servers])
        for server in servers:
            server.wait_queried()
        for _ in servers:
            self.read_until(process, "item")
        for server in servers[:4]:
            server.release()
        # Four complete of five: no done line comes while the fifth is held.
        ready, _, _ = select.select([process.stdout], [], [], 0.5)
        self.assertEqual(ready, [])
        servers[4].release()
        lines = self.read_until(process, "done")
        self.assertEqual(lines[-1], ["done", "5", "5"])
        self.finish(process)

    def test_max_records_and_complete_count(self):
        servers = [SampleServer(self, 10000) for _ in range(5)]
        statement = "select SampleID, Time from Samples with UTC(Samples.Time) < \"2021/03/04 05:06\""
        items = [item(servers[0], max_records=0, end=str(MARCH4)),
                 item(servers[1], max_records=9000),
                 item(servers[2], max_records=50, complete=0),
                 item(servers[3], max_records=50, complete=20),
                 item(servers[4], max_records=50, complete=60)]
        process = self.start(0, items)
        lines = self.finish(process)
        self.assertEqual(servers[0].queries(), [query(statement, 100, False)])
        self.assertEqual(struct.unpack_from("<i", servers[1].queries()[0], 8)[0], 8000)
        results = self.results(lines)
        self.assertEqual([r[2] for r in results], [100, 8000, 50, 50, 50])
        self.assertEqual(lines[10], ["done", "5", "5"])

    def test_complete_count_0_needs_max_records_samples(self):
        short = SampleServer(self, 30)
        full = SampleServer(self, 60)
        # Needed 1: only the item that found MaxRecords samples is complete.
        process = self.start(1, [item(short, max_records=50), item(full, max_records=50)])
        lines = self.finish(process)
        done = [line for line in lines if line[0] == "done"][0]
        self.assertEqual(done[2], "1")
        self.assertEqual([r[2] for r in self.results(lines)], [30, 50])

    def test_a_backward_item_reports_its_latest_sample_first(self):
        server = SampleServer(self, 40)
        lines = self.finish(self.start(0, [item(server, tag=7, max_records=5, backward=1)]))
        self.assertEqual(server.queries(), [query("select SampleID, Time from Samples", 5, True)])
        (result,) = self.results(lines)
        self.assertEqual(result, [0, 7, 5, 0, 1, 40, 36, MARCH4 + 40000, MARCH4 + 36000])

    def test_a_server_that_drops_the_connection_fails_its_item_only(self):
        good = SampleServer(self, 10)
        bad = SampleServer(self, 10)
        bad.drop = True
        lines = self.finish(self.start(0, [item(good, max_records=10), item(bad, tag=4, max_records=10)]))
        self.assertEqual([line for line in lines if line[0] == "done"], [["done", "2", "1"]])
        first, second = self.results(lines)
        self.assertEqual(first[2:4], [10, 2])
        self.assertEqual(second, [1, 4, 0, NOT_DONE, 0, 0, 0, 0, 0])


class Statements(unittest.TestCase):
    def text(self, *args):
        done = probe("statement", *args)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout.decode().rstrip("\n"), done.stderr.decode()

    def test_samples_and_events(self):
        self.assertEqual(self.text("samples", "-", str(MARCH4), "-", "0", "0")[0],
                         "select SampleID, Time from Samples with UTC(Samples.Time) < \"2021/03/04 05:06\"")
        self.assertEqual(self.text("samples", "-", "-", "-", "0xFFFFFFFF", "0")[0],
                         "select SampleID, Time from Samples")
        self.assertEqual(self.text("events", str(MARCH4), "-", "1,2,3", "9,7")[0],
                         "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events with "
                         "UTC(Events.StopTime) >= \"2021/03/04 05:06\" and Events.MediaChannels between[1,3] and "
                         "Events.EventTypeID in(7,9)")

    def test_vca_data_and_its_debug_line(self):
        text, err = self.text("vca", "3", "-", "-", "-", "-")
        self.assertEqual(text, VCA_SELECT + " with VCAData.DataKind between [300,399]")
        self.assertIn("MetaDataMOS: Fetch=Forward, SQLStatement = " + text + "\n", err)
        text, err = self.text("vca", "3", "-", "-", "5,6", "0.1:0.2:0.5:0.6", "backward", "like:Type=car%")
        self.assertEqual(text, VCA_SELECT + " where (((VCAData.Xleft >= 0.1 and VCAData.Xright <= 0.5 and "
                         "VCAData.Ytop >= 0.2 and VCAData.YBottom <= 0.6) or (VCAData.Xleft < 0.5 and "
                         "VCAData.Xright > 0.1 and VCAData.Ytop < 0.6 and VCAData.Ybottom > 0.2)) and "
                         "VCAData.Data.value(\"entry[@Type][1]\",\"nvarchar(max)\") LIKE \"car%\") or "
                         "DataKind = 399 with VCAData.ChannelID between[5,6] and VCAData.DataKind between [300,399]")
        self.assertIn("MetaDataMOS: Fetch=Backward, SQLStatement = " + text + "\n", err)
        text, _ = self.text("vca", "21474836", "-", "-", "-", "-", "channels-only", "exist:Farbe=Grün")
        self.assertEqual(text, "select ChannelID from VCAData with VCAData.DataKind between [2147483600,2147483699]")
        text, _ = self.text("vca", "1", "-", "-", "-", "-", "exist:Farbe=Grün")
        self.assertEqual(text, VCA_SELECT + " where (VCAData.Data.exist(\"entry[@Farbe=\"\"Grün\"\"]\")=1) or "
                         "DataKind = 199 with VCAData.DataKind between [100,199]")

    def xpath_of(self, name, value):
        """The XPath expression of an equality filter, out of its SQL string literal."""
        text, _ = self.text("vca", "1", "-", "-", "-", "-", "exist:%s=%s" % (name, value))
        head = VCA_SELECT + ' where (VCAData.Data.exist("'
        self.assertTrue(text.startswith(head), text)
        literal = text[len(head):text.index('")=1) or DataKind = 199')]
        self.assertNotIn('"', literal.replace('""', ""), "a quote ends the SQL literal early: " + text)
        return literal.replace('""', '"')

    def test_a_value_with_both_quotes_finds_exactly_its_entry(self):
        # xmllint is the XPath peer: the expression selects the one entry whose
        # attribute holds the value, whatever quotes it holds.
        values = ['a"b', "a'b", "a'\"b", "'\"'", 'x"] | //entry[@N="y', "x' or '1'='1", '"', "''", "plain"]
        document = "<entries>" + "".join(
            '<entry N="%s" id="%d"/>' % (v.replace("&", "&amp;").replace('"', "&quot;"), k)
            for k, v in enumerate(values + ["a", "b", "ab", 'ab"', "x", "y"])) + "</entries>"
        with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as handle:
            handle.write(document)
        try:
            for k, value in enumerate(values):
                with self.subTest(value=value):
                    xpath = self.xpath_of("N", value)
                    done = subprocess.run(["xmllint", "--xpath", "string(/entries/%s/@id)" % xpath, handle.name],
                                          capture_output=True, timeout=60)
                    self.assertEqual(done.returncode, 0, (xpath, done.stderr))
                    count = subprocess.run(["xmllint", "--xpath", "count(/entries/%s)" % xpath, handle.name],
                                           capture_output=True, timeout=60)
                    self.assertEqual((done.stdout.strip(), count.stdout.strip()), (str(k).encode(), b"1"), xpath)
        finally:
            os.unlink(handle.name)
        self.assertEqual(self.xpath_of("N", "plain"), 'entry[@N="plain"]')
        self.assertEqual(self.xpath_of("N", 'a"b'), "entry[@N='a\"b']")
        self.assertEqual(self.xpath_of("N", "a'\"b"), "entry[@N=concat(\"a'\",'\"',\"b\")]")

    def test_an_entry_name_that_is_no_attribute_name_is_refused(self):
        for name in ("N or @x", "a]", 'T"', "1a", ""):
            with self.subTest(name=name):
                done = probe("statement", "vca", "1", "-", "-", "-", "-", "exist:%s=v" % name)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(b"Metadata entry filter name not valid", done.stdout)


if __name__ == "__main__":
    unittest.main()
