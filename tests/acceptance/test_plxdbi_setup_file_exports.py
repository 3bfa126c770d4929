#!/usr/bin/env python3
"""libPlxDBI.so's setup file, clone, mark, XML and resource exports through
ctypes, on registries made by PlxServer_CreateRegistry. The files are read and
written here with struct and zlib (the layout is in test_plxdbi_setup_files).

C interface (bool is one byte; W paths are NUL-terminated UTF-16):
  bool PlxRegistry_LoadFileA(uint32, const char*, int32* tag, bool mark)
  bool PlxRegistry_LoadFileW(uint32, const char16_t*, int32* tag, bool mark)
  bool PlxRegistry_LoadCustomFile(uint32, path W, int32* magic, int32* tag, bool mark)
  bool PlxRegistry_LoadSpecificFile(uint32, path W, int32 magic, int32 tag, bool* loaded, bool mark)
  bool PlxRegistry_LoadAndConvertFileA/W(uint32, path, int32* tag, bool* converted, bool mark, uint32 reference)
  bool PlxRegistry_SaveFileA/W(uint32, path, int32 tag)
  bool PlxRegistry_Clone(uint32 source, uint32 target)
  bool PlxRegistry_CloneByPath(uint32 source, uint32 target, const char16_t* path)
  bool PlxRegistry_ResetModified(uint32, const char* path)
  bool PlxRegistry_CreateFromMrvXML(uint32, const char* text)
  bool PlxRegistry_DeleteResource(uint32, const uint8* id16, int32* result)
"""

import ctypes
import os
import shutil
import stat
import struct
import tempfile
import unittest

import test_plxdbi_setup_files as files
from test_plxdbi_config_tree_exports import P, TreeCase, b, i32, p, u32, u8

SETU, XSET, PLXR = 0x55544553, 0x54455358, 0x52584C50
WPATH = ctypes.c_char_p  # UTF-16 bytes with their NUL, see wide()
TEXT = ctypes.c_char_p
SIGNATURES = {
    "PlxRegistry_LoadFileA": [u32, TEXT, P(i32), b],
    "PlxRegistry_LoadFileW": [u32, WPATH, P(i32), b],
    "PlxRegistry_LoadCustomFile": [u32, WPATH, P(i32), P(i32), b],
    "PlxRegistry_LoadSpecificFile": [u32, WPATH, i32, i32, P(b), b],
    "PlxRegistry_LoadAndConvertFileA": [u32, TEXT, P(i32), P(b), b, u32],
    "PlxRegistry_LoadAndConvertFileW": [u32, WPATH, P(i32), P(b), b, u32],
    "PlxRegistry_SaveFileA": [u32, TEXT, i32],
    "PlxRegistry_SaveFileW": [u32, WPATH, i32],
    "PlxRegistry_Clone": [u32, u32],
    "PlxRegistry_CloneByPath": [u32, u32, WPATH],
    "PlxRegistry_ResetModified": [u32, TEXT],
    "PlxRegistry_CreateFromMrvXML": [u32, TEXT],
    "PlxRegistry_DeleteResource": [u32, p, P(i32)],
}
ROOT = bytes(range(16))
UNKNOWN = 0x7FFF0001
INVALID = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value")


def wide(path):
    return path.encode("utf-16-le") + b"\0\0"


def guid(n):
    return bytes([n]) * 16


class SetupFileExportsCase(TreeCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name, arguments in SIGNATURES.items():
            function = getattr(cls.lib, name)
            function.argtypes = arguments
            function.restype = b

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="setupexports-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    # ---- helpers ----

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, raw):
        with open(self.path(name), "wb") as handle:
            handle.write(raw)
        return self.path(name)

    def read_file(self, name):
        with open(self.path(name), "rb") as handle:
            return handle.read()

    def new_registry(self, root=ROOT):
        """Another unbound registry, its root GUID set."""
        handle = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(handle)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, handle.value)
        self.ok(self.lib.PlxRegistry_Clear(handle.value, root))
        return handle.value

    def node_in(self, registry, path, create=False):
        node = p()
        self.ok(self.lib.PlxRegistry_GetNode(registry, path, create, ctypes.byref(node)))
        return node.value

    def find_in(self, registry, path):
        node = p(5)
        self.ok(self.lib.PlxRegistry_FindNode(registry, path, ctypes.byref(node)))
        return node.value

    def sub_with(self, parent, name, id_bytes):
        created = p()
        self.ok(self.lib.PlxRegNode_CreateSubNode(parent, name, id_bytes, ctypes.byref(created)))
        return created.value

    def int32_of(self, node, name):
        value, used = self.read_ok(self.lib.PlxRegNode_ReadInt32, u32, node, name)
        self.assertFalse(used)
        return value

    def small_tree(self, registry):
        """/A (GUID 7s) with X = 10 and text T; /A/B (GUID 8s); /C (GUID 9s)."""
        a_node = self.sub_with(self.node_in(registry, b""), b"A", guid(7))
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"X", 10))
        self.ok(self.lib.PlxRegNode_WriteString(a_node, b"T", b"text", -1))
        self.sub_with(a_node, b"B", guid(8))
        self.sub_with(self.node_in(registry, b""), b"C", guid(9))

    def tree_bytes(self, registry):
        """The registry's tree in its binary form, through a save."""
        self.ok(self.lib.PlxRegistry_SaveFileA(registry, self.path("snapshot.set").encode(), 0))
        return self.read_file("snapshot.set")[512:]

    def load_w(self, registry, path, tag_start=-5, mark=False):
        tag = i32(tag_start)
        done = self.lib.PlxRegistry_LoadFileW(registry, wide(path), ctypes.byref(tag), mark)
        return done, tag.value

    def modified(self, node):
        return self.flag(self.lib.PlxRegNode_Modified, node)


class SavedFiles(SetupFileExportsCase):
    def test_an_empty_tree_gives_the_header_and_the_bare_root(self):
        registry = self.new_registry()
        for tag in (SETU, 0x7FFFFFFF, -0x80000000, 0):
            with self.subTest(tag=tag):
                self.ok(self.lib.PlxRegistry_SaveFileW(registry, wide(self.path("empty.set")), tag))
                raw = self.read_file("empty.set")
                self.assertEqual(len(raw), 512 + 30)
                self.assertEqual(raw[512:], files.node(b"", [], ROOT))
                fields = files.read_header(raw)
                self.assertEqual((fields["magic"], fields["version"], fields["tag"], fields["size"]),
                                 (b"PLXR", 1, tag, 512))
                self.assertEqual(fields["data_size"], 30)
                self.assertEqual(fields["data_crc"], files.crc(raw[512:]))
                self.assertEqual(fields["header_crc"], files.crc(raw[:508]))
                self.assertTrue(fields["zero"])
                self.assertEqual(stat.S_IMODE(os.stat(self.path("empty.set")).st_mode), 0o600)

                target = self.new_registry(guid(3))
                done, got = self.load_w(target, self.path("empty.set"))
                self.ok(done)
                self.assertEqual(got, tag)
                root = self.node_in(target, b"")
                self.assertEqual(self.node_id(root), ROOT)
                self.assertEqual(self.count(self.lib.PlxRegNode_SubNodeCount, root), 0)
                self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, root), 0)

    def test_save_then_load_into_a_cleared_registry(self):
        source = self.new_registry()
        self.small_tree(source)
        name = "r\u00e4ume-\u5b9a.set"
        self.ok(self.lib.PlxRegistry_SaveFileW(source, wide(self.path(name)), 0x7FFFFFFF))
        # The UTF-16 name reaches the file system as UTF-8.
        self.assertIn(name, os.listdir(self.dir))
        raw = self.read_file(name)
        expected = files.node(b"", [
            files.node(b"A", [files.text(b"T", b"text"), struct.pack("<BB", 5, 1) + b"X" + struct.pack("<i", 10),
                              files.node(b"B", [], guid(8))], guid(7)),
            files.node(b"C", [], guid(9))], ROOT)
        self.assertEqual(raw[512:], expected)
        self.assertEqual(files.read_header(raw)["data_crc"], files.crc(expected))
        # The save clears the marks.
        self.assertFalse(self.modified(self.node_in(source, b"/A/B")))

        target = self.new_registry(guid(3))
        self.ok(self.lib.PlxRegistry_Clear(target, None))
        done, tag = self.load_w(target, self.path(name), mark=True)
        self.ok(done)
        self.assertEqual(tag, 0x7FFFFFFF)
        self.assertTrue(self.modified(self.node_in(target, b"/A")))
        self.assertEqual(self.tree_bytes(target), expected)

        # The A forms.
        self.ok(self.lib.PlxRegistry_SaveFileA(source, self.path("plain.set").encode(), SETU))
        self.ok(self.lib.PlxRegistry_Clear(target, None))
        tag = i32(0)
        self.ok(self.lib.PlxRegistry_LoadFileA(target, self.path("plain.set").encode(), ctypes.byref(tag), False))
        self.assertEqual(tag.value, SETU)
        self.assertFalse(self.modified(self.node_in(target, b"/A")))
        self.assertEqual(self.tree_bytes(target), expected)

    def test_exactly_one_buffer_of_data(self):
        registry = self.new_registry()
        bare = len(files.node(b"", [files.blob(b"B", b"")]))
        payload = b"z" * (files.BUFFER - bare)
        self.ok(self.lib.PlxRegNode_WriteBytes(self.node_in(registry, b""), b"B", payload, len(payload), 13))
        self.ok(self.lib.PlxRegistry_SaveFileW(registry, wide(self.path("full.set")), SETU))
        raw = self.read_file("full.set")
        self.assertEqual(len(raw), 512 + files.BUFFER)
        self.assertEqual(raw[512:], files.node(b"", [files.blob(b"B", payload)], ROOT))
        self.assertEqual(files.read_header(raw)["data_crc"], files.crc(raw[512:]))
        self.assertEqual(files.read_header(raw)["data_size"], files.BUFFER)

    def test_a_save_with_an_unknown_handle_leaves_the_file(self):
        registry = self.new_registry()
        self.small_tree(registry)
        self.ok(self.lib.PlxRegistry_SaveFileW(registry, wide(self.path("keep.set")), SETU))
        before = self.read_file("keep.set")
        self.fails(self.lib.PlxRegistry_SaveFileW(UNKNOWN, wide(self.path("keep.set")), 5),
                   INVALID)
        self.fails(self.lib.PlxRegistry_SaveFileA(UNKNOWN, self.path("keep.set").encode(), 5),
                   INVALID)
        self.assertEqual(self.read_file("keep.set"), before)
        # A file that cannot be created.
        got = self.fails(self.lib.PlxRegistry_SaveFileW(registry, wide(self.path("none/x.set")), SETU), ())
        self.assertIn("THugeFileStream::CheckedOpen: file create/open error!", got[3])


class DamagedFiles(SetupFileExportsCase):
    def test_damaged_files_fail_with_their_codes(self):
        tree = files.node(b"", [files.node(b"A", [files.text(b"T", b"text")], guid(7))], ROOT)
        good = files.setup_file(tree)
        changed_header = bytearray(good)
        changed_header[100] ^= 0x40
        announcing = files.node(b"", [struct.pack("<BB", 13, 1) + b"V" + struct.pack("<I", 0xFFFFFFF0)], ROOT)
        announcing += bytes(1000 - 512 - len(announcing))
        self.assertEqual(len(files.setup_file(announcing)), 1000)
        cases = [
            ("header byte", bytes(changed_header), 1003,
             "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC"),
            ("cut data", good[:-5], 1001, "CSetupFileInStream: End of file during read operation."),
            ("ten bytes more", files.setup_file(tree + bytes(10), data_size=len(tree) + 10), 1002,
             "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC."),
            ("huge value", files.setup_file(announcing), 1001,
             "CSetupFileInStream: End of file during read operation."),
        ]
        for name, raw, code, message in cases:
            with self.subTest(name):
                registry = self.new_registry()
                done, tag = self.load_w(registry, self.write("bad.set", raw))
                got = self.fails(done, (6, code))
                self.assertEqual(got[3], message)

        registry = self.new_registry()
        done, tag = self.load_w(registry, self.write("short.set", b"\0" * 100))
        got = self.fails(done, ())
        self.assertIn("THugeStream::ReadBuffer", got[3])
        self.assertEqual(tag, -5)

        done, tag = self.load_w(registry, self.write("appended.set", good + b"appended"))
        self.ok(done)
        self.assertEqual(tag, SETU)
        self.assertEqual(self.tree_bytes(registry), tree)

    def test_file_errors_come_before_the_handle(self):
        tag = i32(0)
        got = self.fails(self.lib.PlxRegistry_LoadFileW(UNKNOWN, wide(self.path("none.set")), ctypes.byref(tag),
                                                        False), ())
        self.assertIn("THugeFileStream::CheckedOpen: file create/open error!", got[3])
        valid = self.write("valid.set", files.setup_file(files.node(b"", [], ROOT)))
        self.fails(self.lib.PlxRegistry_LoadFileA(UNKNOWN, valid.encode(), ctypes.byref(tag), False),
                   INVALID)


class LoadExports(SetupFileExportsCase):
    def other_magic_file(self):
        tree = files.node(b"", [files.node(b"A", [struct.pack("<BB", 5, 1) + b"X" + struct.pack("<i", 10)],
                                           guid(7))], ROOT)
        return self.write("other.set", files.header(77, len(tree), files.crc(tree), magic=b"ABCD") + tree)

    def test_only_plxr_files_are_loaded_by_load_file(self):
        path = self.other_magic_file()
        registry = self.new_registry(guid(3))
        done, tag = self.load_w(registry, path)
        self.ok(done)
        self.assertEqual(tag, -5)
        self.assertIsNone(self.find_in(registry, b"/A"))
        self.assertEqual(self.node_id(self.node_in(registry, b"")), guid(3))

        magic, tag = i32(0), i32(0)
        self.ok(self.lib.PlxRegistry_LoadCustomFile(registry, wide(path), ctypes.byref(magic), ctypes.byref(tag),
                                                    False))
        self.assertEqual(struct.pack("<i", magic.value), b"ABCD")
        self.assertEqual(tag.value, 77)
        self.assertEqual(self.int32_of(self.node_in(registry, b"/A"), b"X"), 10)

    def test_load_specific_file_needs_magic_and_tag(self):
        registry = self.new_registry()
        self.small_tree(registry)
        self.ok(self.lib.PlxRegistry_SaveFileW(registry, wide(self.path("specific.set")), SETU))
        target = self.new_registry(guid(3))
        for magic, tag, expected in ((PLXR, XSET, False), (0x41424344, SETU, False), (PLXR, SETU, True)):
            with self.subTest(magic=magic, tag=tag):
                loaded = b(not expected)
                self.ok(self.lib.PlxRegistry_LoadSpecificFile(target, wide(self.path("specific.set")), magic, tag,
                                                              ctypes.byref(loaded), False))
                self.assertEqual(loaded.value, expected)
                self.assertEqual(self.find_in(target, b"/A/B") is not None, expected)

    def test_load_and_convert_carries_ids_over_only_for_setup_tags(self):
        # The reference's module S1 numbers its input 0000 as 7; the file's says 3.
        def module_with(registry, input_id):
            module = self.node_in(registry, b"/Hardware/HardwareModules/M", create=True)
            self.ok(self.lib.PlxRegNode_WriteString(module, b"serialnumber", b"S1", -1))
            self.ok(self.lib.PlxRegNode_WriteInt32(
                self.node_in(registry, b"/Hardware/HardwareModules/M/Inputs/0000", create=True), b"id", input_id))

        reference = self.new_registry(guid(1))
        module_with(reference, 7)
        saved = self.new_registry()
        module_with(saved, 3)
        for file_tag, converts in ((XSET, True), (SETU, True), (0x7FFFFFFF, False)):
            with self.subTest(tag=file_tag):
                self.ok(self.lib.PlxRegistry_SaveFileW(saved, wide(self.path("convert.set")), file_tag))
                for form in ("W", "A"):
                    target = self.new_registry(guid(2))
                    tag, converted = i32(0), b(not converts)
                    if form == "W":
                        done = self.lib.PlxRegistry_LoadAndConvertFileW(
                            target, wide(self.path("convert.set")), ctypes.byref(tag), ctypes.byref(converted),
                            False, reference)
                    else:
                        done = self.lib.PlxRegistry_LoadAndConvertFileA(
                            target, self.path("convert.set").encode(), ctypes.byref(tag), ctypes.byref(converted),
                            False, reference)
                    self.ok(done)
                    self.assertEqual(tag.value, file_tag)
                    self.assertEqual(converted.value, converts)
                    node = self.node_in(target, b"/Hardware/HardwareModules/M/Inputs/0000")
                    self.assertEqual(self.int32_of(node, b"id"), 7 if converts else 3)
        # The reference registry keeps its ids.
        node = self.node_in(reference, b"/Hardware/HardwareModules/M/Inputs/0000")
        self.assertEqual(self.int32_of(node, b"id"), 7)


class ClonesMarksXml(SetupFileExportsCase):
    def test_clone_to_itself_and_to_another_registry(self):
        source = self.new_registry()
        self.small_tree(source)
        whole = self.tree_bytes(source)
        self.ok(self.lib.PlxRegistry_Clone(source, source))
        self.assertEqual(self.tree_bytes(source), whole)

        target = self.new_registry(guid(3))
        self.sub_with(self.node_in(target, b""), b"Stale", guid(4))
        self.ok(self.lib.PlxRegistry_Clone(source, target))
        self.assertEqual(self.tree_bytes(target), whole)
        self.assertIsNone(self.find_in(target, b"/Stale"))

        # An unknown target or source changes nothing.
        self.fails(self.lib.PlxRegistry_Clone(source, UNKNOWN), INVALID)
        self.fails(self.lib.PlxRegistry_Clone(UNKNOWN, target), INVALID)
        self.assertEqual(self.tree_bytes(target), whole)

    def test_clone_by_path_gives_the_chain_and_the_subtree(self):
        source = self.new_registry()
        self.small_tree(source)
        target = self.new_registry(guid(3))
        self.sub_with(self.node_in(target, b""), b"Stale", guid(4))

        self.ok(self.lib.PlxRegistry_CloneByPath(source, target, wide("/A/Missing/Deeper")))
        self.assertEqual(self.tree_bytes(target), files.node(b"", [files.node(b"A", [], guid(7))], ROOT))

        self.ok(self.lib.PlxRegistry_CloneByPath(source, target, wide("/A/B")))
        self.assertEqual(self.tree_bytes(target),
                         files.node(b"", [files.node(b"A", [files.node(b"B", [], guid(8))], guid(7))], ROOT))

    def test_reset_modified_clears_a_subtree_and_needs_the_node(self):
        registry = self.new_registry()
        self.small_tree(registry)
        self.ok(self.lib.PlxRegistry_ResetModified(registry, b"/A"))
        self.assertFalse(self.modified(self.node_in(registry, b"/A/B")))
        self.assertFalse(self.modified(self.node_in(registry, b"/A")))
        self.assertTrue(self.modified(self.node_in(registry, b"/C")))
        self.fails_in_tree(self.lib.PlxRegistry_ResetModified(registry, b"/A/Missing"), 11)

    def test_create_from_xml_needs_a_root_with_its_id(self):
        registry = self.new_registry()
        self.small_tree(registry)
        before = self.tree_bytes(registry)
        self.ok(self.lib.PlxRegistry_CreateFromMrvXML(
            registry, b'<Node Name=""><Value Name="X" ValueType="ntInt32" Value="0x1"/></Node>'))
        self.assertEqual(self.tree_bytes(registry), before)

        # The XML of another registry's root replaces the tree, root GUID included.
        other = self.new_registry(guid(42))
        self.ok(self.lib.PlxRegNode_WriteInt32(self.sub_with(self.node_in(other, b""), b"Q", guid(43)), b"V", 4))
        xml = self.text_of(self.lib.PlxRegNode_AsMrvXML, self.node_in(other, b""))
        self.assertIn(b"NodeID", xml)
        self.ok(self.lib.PlxRegistry_CreateFromMrvXML(registry, xml))
        self.assertIsNone(self.find_in(registry, b"/A"))
        self.assertEqual(self.node_id(self.node_in(registry, b"")), guid(42))
        self.assertEqual(self.tree_bytes(registry), self.tree_bytes(other))

    def test_delete_resource_by_guid(self):
        registry = self.new_registry()
        self.small_tree(registry)
        before = self.tree_bytes(registry)
        for id_bytes, expected in ((ROOT, 1), (guid(99), 1)):
            with self.subTest(id=id_bytes.hex()):
                result = i32(-1)
                self.ok(self.lib.PlxRegistry_DeleteResource(registry, id_bytes, ctypes.byref(result)))
                self.assertEqual(result.value, expected)
                self.assertEqual(self.tree_bytes(registry), before)
        result = i32(-1)
        self.ok(self.lib.PlxRegistry_DeleteResource(registry, guid(8), ctypes.byref(result)))
        self.assertEqual(result.value, 0)
        self.assertIsNone(self.find_in(registry, b"/A/B"))
        self.assertIsNotNone(self.find_in(registry, b"/A"))
        self.fails(self.lib.PlxRegistry_DeleteResource(UNKNOWN, guid(7), ctypes.byref(result)), INVALID)


if __name__ == "__main__":
    unittest.main()
