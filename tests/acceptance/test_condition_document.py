"""The condition document through condition_roundtrip: the report of the
reader on standard error, the document written again on standard output.

xmllint is the independent reader of every written document.
"""
import os
import shutil
import subprocess
import unittest

ROUNDTRIP = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "condition_roundtrip")
DECLARATION = "<?xml version='1.0' encoding='utf-8' ?>"


def roundtrip(document):
    data = document.encode("utf-8") if isinstance(document, str) else document
    done = subprocess.run([ROUNDTRIP], input=data, capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("condition_roundtrip failed: %r" % done.stderr)
    return done.stdout, done.stderr.decode("utf-8")


def condition(body, name="Door"):
    return '<condition-list><condition name="%s">%s</condition></condition-list>' % (name, body)


SECTIONS = "<on-start/><on-stop/><instance-list/>"


class ConditionDocument(unittest.TestCase):
    def assertWellFormed(self, output):
        if shutil.which("xmllint") is None:
            self.skipTest("xmllint not installed")
        done = subprocess.run(["xmllint", "--noout", "-"], input=output, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)

    def assertStable(self, output):
        """A second pass gives the same bytes and no report."""
        again, report = roundtrip(output)
        self.assertEqual(report, "")
        self.assertEqual(again, output)

    def test_door_is_written_as_thirteen_lines(self):
        document = """<?xml version="1.0"?>
<condition-list>
 <condition name="Door">
  <on-start><action delay="2500">OpenContact(5)</action></on-start>
  <start-by><input-contact-open id="7"/></start-by>
  <on-stop></on-stop>
  <instance-list/>
 </condition>
</condition-list>"""
        output, report = roundtrip(document)
        self.assertEqual(report, "")
        self.assertEqual(output.decode("utf-8").split("\r\n"), [
            DECLARATION,
            "<condition-list>",
            '  <condition name="Door">',
            "    <start-by>",
            '      <input-contact-open id="7"/>',
            "    </start-by>",
            "    <on-start>",
            '      <action delay="2500">OpenContact(5)</action>',
            "    </on-start>",
            "    <on-stop/>",
            "    <instance-list/>",
            "  </condition>",
            "</condition-list>",
        ])
        self.assertFalse(output.endswith(b"\n"))
        self.assertWellFormed(output)
        self.assertStable(output)

    def test_no_templates(self):
        for document in ("", "<condition-list/>", "<condition-list></condition-list>"):
            output, report = roundtrip(document)
            self.assertEqual(report, "")
            self.assertEqual(output, (DECLARATION + "\r\n<condition-list/>").encode())
            self.assertWellFormed(output)

    def test_second_pass_gives_the_same_bytes(self):
        document = condition(
            '<start-by><or><mrv-event-active mrv="" id="Motion"/><plavik-event-inactive id="E&amp;1"/>'
            '<not><alarm-active id="$Zone"/></not><and/><false/></or></start-by>'
            '<stop-by><event-inactive id="\u00c4rger"/></stop-by>'
            '<on-start><action>StartEvent(3,"a &amp; b &lt; c")</action><action delay="0">X()</action></on-start>'
            '<on-stop><action delay="  25ms">Y()</action><action delay="abc">Z()</action></on-stop>'
            '<instance-list><instance name="I1"><replace id="Zone" value="1"/><replace id="area" value="&lt;2&gt;"/>'
            '</instance><instance name="I2"/></instance-list>', name="T&amp;1")
        output, report = roundtrip(document)
        self.assertEqual(report, "")
        text = output.decode("utf-8")
        self.assertIn('<mrv-event-active mrv="" id="Motion"/>', text)
        self.assertIn('<plavik-event-inactive plavik="" id="E&amp;1"/>', text)
        self.assertIn("StartEvent(3,&quot;a &amp; b &lt; c&quot;)</action>", text)
        self.assertIn('<action delay="25">Y()</action>', text)
        self.assertIn("<action>Z()</action>", text)
        self.assertLess(text.index('id="area"'), text.index('id="Zone"'))
        self.assertIn("\u00c4rger", text)
        self.assertWellFormed(output)
        self.assertStable(output)

    def test_reports(self):
        w = "Warning: condition 'Door' ['start-by']: "
        cases = [
            ('<conditions><condition name="Door"><start-by/>%s</condition></conditions>' % SECTIONS,
             "Error: root node is 'conditions', 'condition-list' expected!\r\n"),
            (condition("<start-by><true/></start-by>"),
             "Warning: condition 'Door': node 'on-start' expected!\r\n"
             "Warning: condition 'Door': node 'on-stop' expected!\r\n"
             "Warning: condition 'Door': node 'instance-list' expected!\r\n"),
            (condition("<start-by><AND/></start-by>" + SECTIONS), w + "unexpected node 'AND'!\r\n"),
            (condition("<start-by><input-contact-open/></start-by>" + SECTIONS),
             w + "attribute 'id' is missing in 'input-contact-open'!\r\n"),
        ]
        for document, expected in cases:
            with self.subTest(document=document):
                output, report = roundtrip(document)
                self.assertEqual(report, expected)
                self.assertWellFormed(output)
                self.assertStable(output)

    def test_text_that_is_not_xml_gives_only_the_parser_line(self):
        for document in ("plain words", "<a></b>", "\x00<condition-list/>"):
            with self.subTest(document=document):
                output, report = roundtrip(document)
                self.assertTrue(report.startswith("XML parsing failed: "), report)
                self.assertTrue(report.endswith("\r\n"))
                self.assertEqual(report.count("\r\n"), 1, report)
                self.assertWellFormed(output)

    def test_elements_read_before_a_parser_failure_are_kept(self):
        output, report = roundtrip("<condition-list><condition name='a'><start-by><true/></start-by>")
        lines = report.split("\r\n")
        self.assertTrue(lines[0].startswith("XML parsing failed: "), report)
        self.assertEqual(lines[1:], ["Warning: condition 'a': node 'on-start' expected!",
                                     "Warning: condition 'a': node 'on-stop' expected!",
                                     "Warning: condition 'a': node 'instance-list' expected!", ""])
        self.assertIn(b"<true/>", output)
        self.assertWellFormed(output)


if __name__ == "__main__":
    unittest.main()
