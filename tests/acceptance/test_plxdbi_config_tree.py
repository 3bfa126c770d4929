#!/usr/bin/env python3
"""The configuration tree's binary node form and its XML forms through
plxdbi-probe, against records built and parsed here with struct.

Node record: type 1, name length, name, GUID (16 bytes in memory order), class
word, second word, item count (uint32 little-endian each), then the value
records and the sub-nodes' records. Value record: type 2-19, name length,
name, payload (1, 2, 4 or 8 bytes; uint32 count and bytes for 12, 13, 18, 19;
a 16-byte GUID for the links 14-17).

plxdbi-probe tree-load HEXFILE FLAGS: the root's MrvXML, then "modified PATH"
per marked node; tree-save HEXFILE PATH FLAGS: the save's hex; tree-xml
XMLFILE [new-ids]: the whole tree's hex, then its compact XML with ids;
tree-values HEXFILE PATH SELECTION: the values form.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import uuid

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
DECLARATION = b"<?xml version='1.0' encoding='utf-8' ?>\r\n"
NULL_LINK = bytes.fromhex("43606EB504787D42B1B6BFCB869962C1")
ROOT_GUID = bytes(range(16))


def node(name, items, guid=ROOT_GUID, words=(0, 0)):
    return (struct.pack("<BB", 1, len(name)) + name + guid + struct.pack("<III", words[0], words[1], len(items))
            + b"".join(items))


def value(kind, name, payload):
    return struct.pack("<BB", kind, len(name)) + name + payload


def int32(name, number):
    return value(5, name, struct.pack("<i", number))


def guid_text(guid):
    return str(uuid.UUID(bytes_le=guid))


def parse_node(data, at=0):
    """(name, guid, words, values, sub-nodes), next offset."""
    kind, length = struct.unpack_from("<BB", data, at)
    assert kind == 1, kind
    name = data[at + 2:at + 2 + length]
    at += 2 + length
    guid = data[at:at + 16]
    class_word, second, count = struct.unpack_from("<III", data, at + 16)
    at += 28
    values, subs = [], []
    for _ in range(count):
        kind, length = struct.unpack_from("<BB", data, at)
        if kind == 1:
            sub, at = parse_node(data, at)
            subs.append(sub)
            continue
        item_name = data[at + 2:at + 2 + length]
        at += 2 + length
        if kind in (12, 13, 18, 19):
            size, = struct.unpack_from("<I", data, at)
            payload = data[at + 4:at + 4 + size]
            at += 4 + size
        else:
            size = {2: 1, 3: 1, 4: 2, 5: 4, 10: 4}.get(kind, 16 if 14 <= kind <= 17 else 8)
            payload = data[at:at + size]
            at += size
        values.append((kind, item_name, payload))
    return (name, guid, (class_word, second), values, subs), at


class ConfigTreeCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cfgtree-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, data, name):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as handle:
            handle.write(data)
        return path

    def probe(self, *args, code=0):
        done = subprocess.run([PROBE, *args], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout

    def hexfile(self, data):
        return self.file(data.hex().encode(), "tree.hex")

    def lint(self, text):
        path = self.file(text, "lint.xml")
        done = subprocess.run(["xmllint", "--noout", path], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, (text, done.stderr))


class BinaryForm(ConfigTreeCase):
    def test_peer_root_loads_with_marks_as_flagged(self):
        data = node(b"", [int32(b"X", 10)])
        self.assertEqual(len(data), 37)
        self.assertEqual(data, bytes.fromhex("0100") + ROOT_GUID + bytes(8) + bytes.fromhex("01000000")
                         + bytes.fromhex("0501580A000000"))
        document = (DECLARATION + b'<Node Name="" NodeID="03020100-0504-0706-0809-0a0b0c0d0e0f">\r\n'
                    b'  <Value Name="X" ValueType="ntInt32" Value="0xA"/>\r\n</Node>\r\n')
        marked = self.probe("tree-load", self.hexfile(data), "1")
        self.assertEqual(marked, document + b"modified /\n")
        self.lint(document)
        self.assertEqual(self.probe("tree-load", self.hexfile(data), "0"), document)
        # Saved back byte for byte.
        self.assertEqual(bytes.fromhex(self.probe("tree-save", self.hexfile(data), "", "0").decode()), data)

    def test_chains_and_records(self):
        a_guid, b_guid = bytes(range(1, 17)), bytes(range(2, 18))
        data = node(b"", [int32(b"R", 1), node(b"A", [value(16, b"L", NULL_LINK), value(12, b"X", bytes(4)),
                                                      node(b"C", [], b_guid)], a_guid, (7, 8))])
        saved = lambda path, flags: bytes.fromhex(self.probe("tree-save", self.hexfile(data), path, flags).decode())
        self.assertEqual(saved("", "0"), data)
        # A/B with B missing: the root's header with count 1, A's with count 0.
        self.assertEqual(saved("A/B", "0"), node(b"", [b""]) + node(b"A", [], a_guid, (7, 8)))
        self.assertEqual(saved("A/B", "1"), b"")
        # Flag 1: only the addressed node's record.
        only_a = saved("/A", "1")
        self.assertEqual(only_a, node(b"A", [value(16, b"L", NULL_LINK), value(12, b"X", bytes(4)),
                                             node(b"C", [], b_guid)], a_guid, (7, 8)))
        parsed, end = parse_node(only_a)
        self.assertEqual(end, len(only_a))
        self.assertEqual([v[1] for v in parsed[3]], [b"L", b"X"])
        self.assertEqual(saved("/A/C", "1"), node(b"C", [], b_guid))
        self.assertEqual(len(saved("/A/C", "1")), 30 + 1)

    def test_merge_marks(self):
        sub_guid = bytes(range(3, 19))
        data = node(b"", [int32(b"X", 1), node(b"S", [int32(b"Y", 2)], sub_guid)])
        # One int32 changed in a tree loaded from the same bytes with flag 1
        # cannot be tried through one process; a fresh load with flag 1 marks
        # every node that received items, none with flag 0.
        out = self.probe("tree-load", self.hexfile(data), "1").split(b"</Node>\r\n")[-1]
        self.assertEqual(out, b"modified /\nmodified /S/\n")
        self.assertNotIn(b"modified", self.probe("tree-load", self.hexfile(data), "0"))
        # Flag 2: values only, the sub-node record ends the reading.
        out = self.probe("tree-load", self.hexfile(data), "3")
        self.assertIn(b'Name="X"', out)
        self.assertNotIn(b'Name="S"', out)

    def test_corrupt_records(self):
        for kind in (0, 20):
            data = node(b"", [value(kind, b"X", b"")])
            out = self.probe("tree-load", self.hexfile(data), "0", code=1)
            self.assertIn(b"TPlxRegNode::LoadNodeAttrs: Unknown node type in registry.", out)
        out = self.probe("tree-load", self.hexfile(int32(b"X", 1)), "0", code=1)
        self.assertIn(b"\t10\tNode expected in TPlxRegistry!", out)
        huge = node(b"", [value(12, b"X", struct.pack("<I", 0xFFFFFFF0))])
        out = self.probe("tree-load", self.hexfile(huge + bytes(60 - len(huge))), "0", code=1)
        self.assertIn(b"read failed - not enough bytes in buffer", out)
        out = self.probe("tree-load", self.hexfile(node(b"", [int32(b"X", 1)])[:-2]), "0", code=1)
        self.assertIn(b"read failed - not enough bytes in buffer", out)


class XmlForms(ConfigTreeCase):
    def test_document_reads_into_the_binary_form(self):
        text = (DECLARATION + b'<Node Name="ignored" NodeID="03020100-0504-0706-0809-0a0b0c0d0e0f">\r\n'
                b'  <Value Name="X" ValueType="ntInt32" Value="0xA"/>\r\n'
                b'  <Value Name="X" ValueType="ntInt16" Value="FFFE"/>\r\n'
                b'  <Value Name="t" ValueType="ntString" Value="a&lt;&quot;b&apos;&amp;&gt;"/>\r\n'
                b'  <Node Name="S" NodeID="13020100-0504-0706-0809-0a0b0c0d0e0f">\r\n'
                b'    <Value Name="L" ValueType="ntLinkPliDeleteLink" Value="03020100-0504-0706-0809-0a0b0c0d0e0f"/>\r\n'
                b'  </Node>\r\n'
                b'</Node>\r\n')
        lines = self.probe("tree-xml", self.file(text, "in.xml")).split(b"\n")
        tree, end = parse_node(bytes.fromhex(lines[0].decode()))
        name, guid, words, values, subs = tree
        self.assertEqual((name, guid, words), (b"", ROOT_GUID, (0, 0)))
        self.assertEqual(values, [(12, b"t", b'a<"b\'&>'), (5, b"X", struct.pack("<i", 10)),
                                  (4, b"X (1)", struct.pack("<h", -2))])
        self.assertEqual(subs[0][0], b"S")
        self.assertEqual(subs[0][3], [(16, b"L", ROOT_GUID)])
        compact = lines[1]
        self.assertTrue(compact.startswith(b'<Node Name="" NodeID="03020100-0504-0706-0809-0a0b0c0d0e0f">'))
        self.assertIn(b'Value="a&lt;&quot;b&apos;&amp;&gt;"', compact)
        self.lint(compact)
        # Without NodeID on the root nothing is read.
        lines = self.probe("tree-xml", self.file(b'<Node Name=""><Value Name="X" ValueType="ntInt32" Value="1"/></Node>',
                                                 "in.xml")).split(b"\n")
        self.assertEqual(parse_node(bytes.fromhex(lines[0].decode()))[0][3], [])

    def test_new_ids_remap_links(self):
        n1, n2, z = "13020100-0504-0706-0809-0a0b0c0d0e0f", "23020100-0504-0706-0809-0a0b0c0d0e0f", \
            "33020100-0504-0706-0809-0a0b0c0d0e0f"
        text = ('<Node Name="H" NodeID="43020100-0504-0706-0809-0a0b0c0d0e0f">'
                f'<Node Name="N1" NodeID="{n1}"><Value Name="to2" ValueType="ntLinkPliStrictIntegrity" Value="{n2}"/>'
                f'<Value Name="toZ" ValueType="ntLinkPliSetLinkNull" Value="{z}"/></Node>'
                f'<Node Name="N2" NodeID="{n2}"><Value Name="to1" ValueType="ntLinkPliDeleteNode" Value="{n1}"/></Node>'
                '</Node>').encode()
        lines = self.probe("tree-xml", self.file(text, "in.xml"), "new-ids").split(b"\n")
        root, _ = parse_node(bytes.fromhex(lines[0].decode()))
        holder = root[4][0]
        self.assertEqual(holder[0], b"H")
        first, second = holder[4]
        self.assertNotIn(guid_text(first[1]), (n1, n2))
        self.assertEqual(first[3], [(14, b"to2", second[1]), (15, b"toZ", uuid.UUID(z).bytes_le)])
        self.assertEqual(second[3], [(17, b"to1", first[1])])
        self.lint(lines[1])

    def test_values_form(self):
        sub_guid = bytes(range(3, 19))
        data = node(b"", [int32(b"A", 1), int32(b"B", 2), node(b"Sub", [value(2, b"V", b"\x07")], sub_guid)])
        out = self.probe("tree-values", self.hexfile(data), "", "A;/Sub;Missing")
        self.assertEqual(out, DECLARATION + b'<ValueList Name="" NodeID="03020100-0504-0706-0809-0a0b0c0d0e0f">\r\n'
                         b'  <Value Name="A" ValueType="ntInt32" Value="0x1"/>\r\n'
                         b'  <Node Name="Sub" NodeID="' + guid_text(sub_guid).encode() + b'">\r\n'
                         b'    <Value Name="V" ValueType="ntBool" Value="7"/>\r\n'
                         b'  </Node>\r\n</ValueList>\r\n')
        self.lint(out)

    def test_words_bools_and_outside_links_survive_both_forms(self):
        sub_guid = bytes(range(3, 19))
        outside = bytes(range(0x80, 0x90))
        data = node(b"", [value(2, b"B", b"\xfe"), value(17, b"L", outside), value(15, b"N", NULL_LINK),
                          node(b"Sub", [], sub_guid, (0x12, 0xFFFFFFFF))], ROOT_GUID, (3, 0))
        text = self.probe("tree-load", self.hexfile(data), "0")
        self.assertEqual(text, DECLARATION + b'<Node Name="" NodeID="03020100-0504-0706-0809-0a0b0c0d0e0f" '
                         b'ClassWord="0x3">\r\n'
                         b'  <Value Name="B" ValueType="ntBool" Value="254"/>\r\n'
                         b'  <Value Name="L" ValueType="ntLinkPliDeleteNode" Value="' + guid_text(outside).encode() +
                         b'"/>\r\n'
                         b'  <Value Name="N" ValueType="ntLinkPliSetLinkNull" Value="NULL"/>\r\n'
                         b'  <Node Name="Sub" NodeID="' + guid_text(sub_guid).encode() +
                         b'" ClassWord="0x12" SecondWord="0xFFFFFFFF">\r\n'
                         b'  </Node>\r\n'
                         b'</Node>\r\n')
        self.lint(text)
        # Back to the same binary form, from the text and from its compact form.
        lines = self.probe("tree-xml", self.file(text, "in.xml")).split(b"\n")
        self.assertEqual(bytes.fromhex(lines[0].decode()), data)
        again = self.probe("tree-xml", self.file(lines[1], "compact.xml")).split(b"\n")
        self.assertEqual(bytes.fromhex(again[0].decode()), data)


if __name__ == "__main__":
    unittest.main()
