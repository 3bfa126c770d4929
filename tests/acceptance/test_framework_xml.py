"""The framework's XML text form, search and settings files through zantor-probe.

xmllint is the independent peer for the written text; Python's ElementTree
reads it back to compare trees.
"""
import os
import random
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "zantor-probe")
DECLARATION = b"<?xml version='1.0' encoding='utf-8' ?>\r\n"


class ProbeCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fwxml-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, data, name="in.xml"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as handle:
            handle.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def probe(self, *args):
        done = subprocess.run([PROBE, *args], capture_output=True, timeout=60)
        return done.returncode, done.stdout

    def written(self, data, mode="compact"):
        code, out = self.probe("xml-parse", self.file(data), mode)
        self.assertEqual(code, 0, out)
        return out

    def failure(self, data):
        """Message (with its excerpt) and position of a refused text."""
        code, out = self.probe("xml-parse", self.file(data))
        self.assertEqual(code, 1, out)
        fields = out.rstrip(b"\n").split(b"\t")
        self.assertEqual(fields[0], b"Zantor::XMLNodeParsingException")
        return fields[3], int(fields[4])


class XmlTextForm(ProbeCase):
    def test_compact_bytes(self):
        out = self.written('<config ver="1">\n  <item>a&amp;b</item>\n</config>')
        self.assertEqual(out, DECLARATION + b'<config ver="1"><item>a&amp;b</item></config>')

    def test_refused_texts(self):
        cases = [
            (b"<a></b>", b"Name of start tag [a] does not match name of end tag [b]\n>", 6),
            (b"<a><!-- x-y --></a>", b"Syntax error reading comment end\n-y --></a>", 9),
            (b'<a b="1" b="2"/>', b"Double attribute - attribute has been already set\n/>", 14),
            (b"  x", b"Invalid xml format. Start of node [<] not found\nx", 2),
            (b"<a><\xc3\xa9/></a>", b"Illegal character after tag start\n\xc3\xa9/></a>", 4),
            (b"\xef\xbb\xbf<a></b>", b"Name of start tag [a] does not match name of end tag [b]\n>", 6),
            (b"<a/><b/>", b"Multiple root elements\n/>", 6),
        ]
        for data, message, position in cases:
            with self.subTest(data=data):
                self.assertEqual(self.failure(data), (b"XML parsing failed: " + message, position))
        message, position = self.failure(b" " * 31 + b'<a b="1" \x01/>')
        self.assertEqual(position, 40)
        self.assertEqual(message.split(b"\n", 1)[1], b" " * 23 + b'<a b="1" ')

    def test_values_and_names(self):
        out = self.written(b"<r><a>&#65;</a><c>&foo;</c><d>x  </d><e>x\r\n</e><f >1</f><g /></r>")
        self.assertEqual(out, DECLARATION + b"<r><a>A</a><c>?</c><d>x  </d><e>x\r\n</e><f>1</f><g/></r>")

    def test_character_references(self):
        # Decimal and hexadecimal references give the UTF-8 bytes of their character.
        self.assertEqual(self.written(b"<a>&#x41;</a>"), DECLARATION + b"<a>A</a>")
        self.assertEqual(self.written(b"<a k='&#xE9;&#8364;'>&#65;&#x1F600;</a>"),
                         DECLARATION + '<a k="\u00e9\u20ac">A\U0001F600</a>'.encode())
        # One that names no character is refused where it stands.
        for data, position in ((b"<a>&#0;&lt;b</a>", 3), (b"<a>x&#x110000;</a>", 4), (b"<a b='&#xD800;'/>", 6)):
            with self.subTest(data=data):
                message, at = self.failure(data)
                self.assertEqual(message.split(b"\n")[0], b"XML parsing failed: Invalid character reference")
                self.assertEqual(at, position)

    def test_blanks_of_values_come_back(self):
        # Python's reader is the peer: it keeps a value's blanks as they are.
        cases = [(b"<v>a </v>", "a "), (b"<v>a \t </v>", "a \t "), (b"<v>&#32;a</v>", " a"),
                 (b"<v>&#32; </v>", "  "), (b"<v>&#9;a\t</v>", "\ta\t"),
                 (b"<v>x&#33;[CDATA[y]]</v>", "x![CDATA[y]]")]
        for data, text in cases:
            with self.subTest(data=data):
                out = self.written(data)
                self.assertEqual(ElementTree.fromstring(out).text, text)
                self.assertEqual(self.written(out), out)

    def test_hostile_input(self):
        deep = b"<a>" * 1001 + b"</a>" * 1001
        message, _ = self.failure(deep)
        self.assertTrue(message.startswith(b"XML parsing failed: Nesting too deep\n"), message)
        self.written(b"<a>" * 1000 + b"</a>" * 1000)
        wide = b"<r>" + b"<c/>" * 100000 + b"</r>"
        self.assertEqual(self.written(wide), DECLARATION + wide)
        big = b"<a>&#" + b"9" * 4000 + b"65;</a>"
        self.assertEqual(self.failure(big)[0].split(b"\n")[0], b"XML parsing failed: Invalid character reference")
        rng = random.Random(44)
        pieces = [b"<", b">", b"/", b"=", b'"', b"'", b"a", b" ", b"!", b"?", b"-", b"&", b";", b"\x00", b"\xff"]
        for _ in range(80):
            data = b"<" + b"".join(rng.choice(pieces) for _ in range(rng.randint(0, 40)))
            code, out = self.probe("xml-parse", self.file(data))
            self.assertIn(code, (0, 1), (data, out))

    def random_tree(self, rng, depth=0):
        element = ElementTree.Element(rng.choice(["a", "b", "item", "x_1", "n.m", "k-2"]))
        for name in rng.sample(["id", "v", "name", "q"], rng.randint(0, 3)):
            element.set(name, "".join(rng.choice("ab<>&'\" 1\u00e9") for _ in range(rng.randint(0, 6))))
        if depth < 4 and rng.random() < 0.6:
            for _ in range(rng.randint(1, 4)):
                element.append(self.random_tree(rng, depth + 1))
        elif rng.random() < 0.7:
            element.text = "".join(rng.choice("xy<>&'\"z\u00e9") for _ in range(rng.randint(1, 8)))
        return element

    def same(self, left, right):
        self.assertEqual(left.tag, right.tag)
        self.assertEqual(left.attrib, right.attrib)
        self.assertEqual(left.text or "", right.text or "")
        self.assertEqual(len(left), len(right))
        for a, b in zip(left, right):
            self.same(a, b)

    def test_random_trees_pass_xmllint_and_read_back(self):
        rng = random.Random(4400)
        for _ in range(12):
            tree = self.random_tree(rng)
            source = ElementTree.tostring(tree, encoding="utf-8")
            for mode in ("compact", "indent"):
                out = self.written(source, mode)
                path = self.file(out, "out.xml")
                lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, timeout=60)
                self.assertEqual(lint.returncode, 0, (out, lint.stderr))
                if mode == "compact":
                    self.same(ElementTree.fromstring(out), tree)
                    self.assertEqual(self.written(out), out)


class XmlSearch(ProbeCase):
    TREE = ('<r><x k="1"/><item n="1">abc</item><item2 n="2">Abc</item2><a><b>first</b></a>'
            '<m><a><q/><a><b>nested</b></a></a><x k="2">deep</x></m><it>3</it></r>')

    def find(self, *args):
        code, out = self.probe("xml-find", self.file(self.TREE), *args)
        self.assertEqual(code, 0, out)
        return out.decode().rstrip("\n").split("\n")

    def test_paths(self):
        self.assertEqual(self.find("a/b"), ["found\t<b>first</b>"])
        self.assertEqual(self.find("m//a/b"), ["found\t<b>nested</b>"])
        self.assertEqual(self.find("//x", "attribute-value:k:2"), ['found\t<x k="2">deep</x>'])
        self.assertEqual(self.find("//r"), ["not found"])
        self.assertEqual(self.find("it*", "collect"),
                         ["not found", '<item n="1">abc</item>', '<item2 n="2">Abc</item2>', "<it>3</it>"])
        self.assertEqual(self.find("*", "ivalue:ABC"), ['found\t<item n="1">abc</item>'])
        self.assertEqual(self.find("*", "ivalue:abc"), ["not found"])


class SettingsFile(ProbeCase):
    def get(self, text, path):
        code, out = self.probe("config-get", self.file(text, "p.settings"), path)
        self.assertEqual(code, 0, out)
        found, name, value = out.decode().rstrip("\n").split("\t")
        return int(found), value

    def test_values(self):
        text = ('S\nKey = a/b\nQ = "x" // note\nP = "a/b"\nE =\nX = 1\nX = 2\n'
                'A\n B\n C\nv = c\nD\nv = d\n..Sub\nw = s\n')
        self.assertEqual(self.get(text, "S\\Key"), (1, "a"))
        self.assertEqual(self.get(text, "S\\Q"), (1, "x"))
        self.assertEqual(self.get(text, "S\\P"), (1, "a/b"))
        self.assertEqual(self.get(text, "S\\E"), (1, ""))
        self.assertEqual(self.get(text, "S\\X"), (1, "1"))
        self.assertEqual(self.get(text, "A\\C\\v"), (1, "c"))
        self.assertEqual(self.get(text, "D\\v"), (1, "d"))
        self.assertEqual(self.get(text, "D\\..Sub\\w"), (1, "s"))
        self.assertEqual(self.get(text, "Internals\\System\\LowFragmentationHeap"), (0, ""))


if __name__ == "__main__":
    unittest.main()
