#!/usr/bin/env python3
"""libPlxDBI.so's configuration tree exports through ctypes: registry handles,
nodes by path and by handle, cursors, XML texts, and the typed values.

C interface (bool is one byte; node handles are node addresses; texts leave
through callback(user, text, length)):
  bool PlxServer_CreateRegistry(uint32 server, uint32* registry)
  bool PlxRegistry_Destroy / Clear / GetNode / FindNode / FindNodeGUID / DeleteNode
  bool PlxRegistry_FindNextClassNode(uint32, int32 class, int32* position, void** node)
  bool PlxRegistry_FindNextNodeLink(uint32, void* target, int32* position, void** owner, callback, user)
  bool PlxRegNode_...(void* node, ...), PlxRegHelper_...(out, ...)
  TPlxRegVariant: int32 type, 4 bytes padding, 16 bytes payload (int32 count
  and pointer for the variable-size types)
"""

import ctypes
import math
import os
import re
import struct
import unittest

from test_plxdbi_frame import ErrorInfo

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")

b, u8, u16, u32, i32, i64, u64, p, c = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32,
                                        ctypes.c_int32, ctypes.c_int64, ctypes.c_uint64, ctypes.c_void_p,
                                        ctypes.c_char)
StringCallback = ctypes.CFUNCTYPE(None, p, p, i32)
RangeCallback = ctypes.CFUNCTYPE(None, p, p, p)
USER = ctypes.c_void_p(1)
NO_CALLBACK = StringCallback()
NO_LINK_DEFAULT = ctypes.c_void_p(-1)

INVALID_HANDLE = (0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value")
REGISTRY = 6
(NT_BOOL, NT_INT8, NT_INT16, NT_INT32, NT_INT64, NT_GENERATOR, NT_FILETIME, NT_DATETIME, NT_FLOAT, NT_DOUBLE,
 NT_STRING, NT_BYTES, NT_LINK0, NT_LINK1, NT_LINK2, NT_LINK3, NT_WIDE, NT_WORDS) = range(2, 20)
TYPE_NAMES = ["ntUnassigned", "ntNode", "ntBool", "ntInt8", "ntInt16", "ntInt32", "ntInt64", "ntGenerator",
              "ntFileTime", "ntDateTime", "ntFloat", "ntDouble", "ntString", "ntBytes", "ntLinkPliStrictIntegrity",
              "ntLinkPliSetLinkNull", "ntLinkPliDeleteLink", "ntLinkPliDeleteNode", "ntWideString", "ntWords"]


class Buffer(ctypes.Structure):
    _fields_ = [("Count", i32), ("Data", p)]


class Payload(ctypes.Union):
    _fields_ = [("Int8", ctypes.c_int8), ("Int32", i32), ("Int64", i64), ("Double", ctypes.c_double),
                ("Buffer", Buffer), ("Node", p)]


class Variant(ctypes.Structure):
    _fields_ = [("Type", i32), ("Value", Payload)]


P = ctypes.POINTER
NODE, NAME = p, ctypes.c_char_p
SIGNATURES = {
    "PlxDBI_CreateLocalFileA": [P(u32), p],
    "PlxDBI_CreateRemoteServerA": [P(u32), p],
    "PlxServer_Destroy": [u32],
    "PlxServer_CreateRegistry": [u32, P(u32)],
    "PlxRegistry_Destroy": [u32],
    "PlxRegistry_Clear": [u32, p],
    "PlxRegistry_GetNode": [u32, NAME, b, P(p)],
    "PlxRegistry_FindNode": [u32, NAME, P(p)],
    "PlxRegistry_FindNodeGUID": [u32, p, P(p)],
    "PlxRegistry_DeleteNode": [u32, NAME, P(b)],
    "PlxRegistry_FindNextClassNode": [u32, i32, P(i32), P(p)],
    "PlxRegistry_FindNextNodeLink": [u32, NODE, P(i32), P(p), StringCallback, p],
    "PlxRegNode_DeleteSelf": [NODE, P(b)],
    "PlxRegNode_Name": [NODE, StringCallback, p],
    "PlxRegNode_PathName": [NODE, b, StringCallback, p],
    "PlxRegNode_AsMrvXML": [NODE, StringCallback, p],
    "PlxRegNode_AsCompactXML": [NODE, b, StringCallback, p],
    "PlxRegNode_ValuesAsMrvXML": [NODE, NAME, StringCallback, p],
    "PlxRegNode_CreateFromMrvXML": [NODE, NAME, b],
    "PlxRegNode_IsIndirectParentOf": [NODE, NODE, P(b)],
    "PlxRegNode_ParentNode": [NODE, P(p)],
    "PlxRegNode_NodeID": [NODE, p],
    "PlxRegNode_Modified": [NODE, P(b)],
    "PlxRegNode_SubNodeModified": [NODE, P(b)],
    "PlxRegNode_CreateSubNode": [NODE, NAME, p, P(p)],
    "PlxRegNode_CreateSubNodeAutoName": [NODE, NAME, p, P(p)],
    "PlxRegNode_GetSubNode": [NODE, NAME, b, P(p)],
    "PlxRegNode_FindSubNode": [NODE, NAME, P(p)],
    "PlxRegNode_DeleteSubNode": [NODE, NAME, P(b)],
    "PlxRegNode_RenameSubNode": [NODE, NAME, NAME],
    "PlxRegNode_SubNodeExists": [NODE, NAME, P(b)],
    "PlxRegNode_SubNodeCount": [NODE, P(i32)],
    "PlxRegNode_SubNodeByIndex": [NODE, i32, P(p)],
    "PlxRegHelper_NodeTypeToString": [P(ctypes.c_char_p), i32],
    "PlxRegHelper_IsCharValid": [P(b), c],
    "PlxRegNode_DeleteValue": [NODE, NAME, P(b)],
    "PlxRegNode_RenameValue": [NODE, NAME, NAME],
    "PlxRegNode_ValueExists": [NODE, NAME, P(b)],
    "PlxRegNode_ValueCount": [NODE, P(i32)],
    "PlxRegNode_GetValueInfoByName": [NODE, NAME, P(Variant), P(i32)],
    "PlxRegNode_GetValueInfoByIndex": [NODE, i32, P(Variant), StringCallback, p],
    "PlxRegNode_ReadVariant": [NODE, NAME, P(Variant), P(Variant), P(b)],
    "PlxRegNode_ReadBool": [NODE, NAME, P(b), P(b), P(b)],
    "PlxRegNode_ReadUInt8": [NODE, NAME, P(u8), P(u8), P(b)],
    "PlxRegNode_ReadInt8": [NODE, NAME, P(u8), P(u8), P(b)],
    "PlxRegNode_ReadUInt16": [NODE, NAME, P(u16), P(u16), P(b)],
    "PlxRegNode_ReadInt16": [NODE, NAME, P(u16), P(u16), P(b)],
    "PlxRegNode_ReadUInt32": [NODE, NAME, P(u32), P(u32), P(b)],
    "PlxRegNode_ReadInt32": [NODE, NAME, P(u32), P(u32), P(b)],
    "PlxRegNode_ReadInt64": [NODE, NAME, P(i64), P(i64), P(b)],
    "PlxRegNode_ReadFloat": [NODE, NAME, P(ctypes.c_float), P(ctypes.c_float), P(b)],
    "PlxRegNode_ReadDouble": [NODE, NAME, P(ctypes.c_double), P(ctypes.c_double), P(b)],
    "PlxRegNode_ReadFileTime": [NODE, NAME, P(u64), P(u64), P(b)],
    "PlxRegNode_ReadDateTime": [NODE, NAME, P(u64), P(u64), P(b)],
    "PlxRegNode_ReadLink": [NODE, NAME, P(p), p, P(b)],
    "PlxRegNode_ReadGenerator": [NODE, NAME, b, P(i64), P(i64), P(b)],
    "PlxRegNode_ReadString": [NODE, NAME, StringCallback, p, NAME, P(b)],
    "PlxRegNode_ReadWideString": [NODE, NAME, StringCallback, p, p, P(b)],
    "PlxRegNode_ReadBytes": [NODE, NAME, p, i32, P(i32)],
    "PlxRegNode_ReadWords": [NODE, NAME, p, i32, P(i32)],
    "PlxRegNode_ReadBytesV": [NODE, NAME, RangeCallback, p],
    "PlxRegNode_ReadWordsV": [NODE, NAME, RangeCallback, p],
    "PlxRegNode_WriteVariant": [NODE, NAME, P(Variant)],
    "PlxRegistry_ResetModified": [u32, NAME],
    "PlxRegNode_WriteBool": [NODE, NAME, b],
    "PlxRegNode_WriteUInt8": [NODE, NAME, u8],
    "PlxRegNode_WriteInt8": [NODE, NAME, u8],
    "PlxRegNode_WriteUInt16": [NODE, NAME, u16],
    "PlxRegNode_WriteInt16": [NODE, NAME, u16],
    "PlxRegNode_WriteUInt32": [NODE, NAME, u32],
    "PlxRegNode_WriteInt32": [NODE, NAME, u32],
    "PlxRegNode_WriteInt64": [NODE, NAME, i64],
    "PlxRegNode_WriteFileTime": [NODE, NAME, u64],
    "PlxRegNode_WriteDateTime": [NODE, NAME, P(u64)],
    "PlxRegNode_WriteFloat": [NODE, NAME, ctypes.c_float],
    "PlxRegNode_WriteDouble": [NODE, NAME, ctypes.c_double],
    "PlxRegNode_WriteString": [NODE, NAME, NAME, i32],
    "PlxRegNode_WriteWideString": [NODE, NAME, p, i32],
    "PlxRegNode_WriteBytes": [NODE, NAME, p, i32, i32],
    "PlxRegNode_WriteWords": [NODE, NAME, p, i32, i32],
    "PlxRegNode_CreateGenerator": [NODE, NAME, i64],
    "PlxRegNode_CreateLink": [NODE, NAME, NODE, i32],
    "PlxRegNode_CreateLinkByGuid": [NODE, NAME, p, i32],
}


def load():
    lib = ctypes.CDLL(LIBRARY)
    lib.PlxDBIGetLastError.argtypes = [P(ErrorInfo)]
    lib.PlxDBIGetLastError.restype = b
    for name, arguments in SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def date_time(milliseconds, bias):
    return (milliseconds & ((1 << 48) - 1)) | ((bias & 0xFFFF) << 48)


class TreeCase(unittest.TestCase):
    """One unbound registry per test, destroyed afterwards."""

    @classmethod
    def setUpClass(cls):
        cls.lib = load()

    def setUp(self):
        self.registry = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(self.registry)))
        self.assertNotEqual(self.registry.value, 0)
        self.addCleanup(self.lib.PlxRegistry_Destroy, self.registry.value)
        self.root = self.get_node(b"")

    # ---- helpers ----

    def error(self):
        info = ErrorInfo()
        if not self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            return None
        return info.error_class, info.error_code, info.class_name.decode(), info.message.decode()

    def ok(self, done):
        self.assertTrue(done, self.error())

    def fails(self, done, expected):
        """The export failed with the (class, code) or the whole record expected."""
        self.assertFalse(done)
        got = self.error()
        self.assertEqual(got[:len(expected)], expected, got)
        return got

    def fails_in_tree(self, done, code):
        return self.fails(done, (REGISTRY, code))

    def text_of(self, export, *arguments):
        texts = []
        callback = StringCallback(lambda user, data, count: texts.append(ctypes.string_at(data, count)))
        self.ok(export(*arguments, callback, USER))
        self.assertEqual(len(texts), 1)
        return texts[0]

    def get_node(self, path, create=False):
        node = p()
        self.ok(self.lib.PlxRegistry_GetNode(self.registry.value, path, create, ctypes.byref(node)))
        return node.value

    def sub(self, node, name):
        created = p()
        self.ok(self.lib.PlxRegNode_CreateSubNode(node, name, None, ctypes.byref(created)))
        return created.value

    def node_id(self, node):
        guid = (u8 * 16)()
        self.ok(self.lib.PlxRegNode_NodeID(node, guid))
        return bytes(guid)

    def flag(self, export, *arguments):
        out = b(False)
        self.ok(export(*arguments, ctypes.byref(out)))
        return out.value

    def count(self, export, node):
        out = i32(-7)
        self.ok(export(node, ctypes.byref(out)))
        return out.value

    def node_count(self):
        """Every node of the tree, the root included."""
        def below(node):
            total = 1
            for index in range(self.count(self.lib.PlxRegNode_SubNodeCount, node)):
                child = p()
                self.ok(self.lib.PlxRegNode_SubNodeByIndex(node, index, ctypes.byref(child)))
                total += below(child.value)
            return total
        return below(self.root)

    def read(self, export, out_type, node, name, default=None):
        out, used = out_type(), b(True)
        given = ctypes.byref(out_type(default)) if default is not None else None
        done = export(node, name, ctypes.byref(out), given, ctypes.byref(used))
        return done, out.value, used.value

    def read_ok(self, export, out_type, node, name, default=None):
        done, value, used = self.read(export, out_type, node, name, default)
        self.assertTrue(done, self.error())
        return value, used



class RegistryHandles(TreeCase):
    def test_destroy_of_zero_and_twice(self):
        self.ok(self.lib.PlxRegistry_Destroy(0))
        other = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(other)))
        self.ok(self.lib.PlxRegistry_Destroy(other.value))
        self.fails(self.lib.PlxRegistry_Destroy(other.value), INVALID_HANDLE)
        node = p(5)
        self.fails(self.lib.PlxRegistry_GetNode(other.value, b"/A", True, ctypes.byref(node)), INVALID_HANDLE)

    def test_a_local_server_cannot_hold_a_registry(self):
        server = u32(0)
        self.ok(self.lib.PlxDBI_CreateLocalFileA(ctypes.byref(server), b"local"))
        self.addCleanup(self.lib.PlxServer_Destroy, server.value)
        registry = u32(77)
        self.assertFalse(self.lib.PlxServer_CreateRegistry(server.value, ctypes.byref(registry)))
        self.assertEqual(self.error()[3], "Command not implemented: Remote database required.")
        self.assertEqual(registry.value, 0)
        self.fails(self.lib.PlxServer_CreateRegistry(12345, ctypes.byref(registry)), INVALID_HANDLE)
        self.assertEqual(registry.value, 0)

    def test_a_remote_server_binds_its_registry(self):
        server = u32(0)
        self.ok(self.lib.PlxDBI_CreateRemoteServerA(ctypes.byref(server), b"remote"))
        self.addCleanup(self.lib.PlxServer_Destroy, server.value)
        registry = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(server.value, ctypes.byref(registry)))
        self.assertNotEqual(registry.value, 0)
        self.assertNotEqual(registry.value, self.registry.value)
        self.ok(self.lib.PlxRegistry_Destroy(registry.value))
        # A tree nobody could destroy is not made.
        self.fails(self.lib.PlxServer_CreateRegistry(0, None),
                   (1, 0, "Zantor::ZantorException", "Parameter Handle invalid in function PlxServer_CreateRegistry"))

    def test_paths_create_find_and_delete(self):
        c_node = self.get_node(b"/A/B/C", create=True)
        self.assertEqual(self.node_count(), 4)
        a_node, b_node = self.get_node(b"A"), self.get_node(b"/A/B")
        ids = {self.node_id(n) for n in (self.root, a_node, b_node, c_node)}
        self.assertEqual(len(ids), 4)
        self.assertEqual(self.get_node(b"/A/B/C", create=True), c_node)
        self.assertEqual(self.node_count(), 4)
        # Found again by its GUID.
        found = p()
        guid = (u8 * 16).from_buffer_copy(self.node_id(b_node))
        self.ok(self.lib.PlxRegistry_FindNodeGUID(self.registry.value, guid, ctypes.byref(found)))
        self.assertEqual(found.value, b_node)

        found = p(5)
        self.ok(self.lib.PlxRegistry_FindNode(self.registry.value, b"/A/X", ctypes.byref(found)))
        self.assertIsNone(found.value)
        found = p(5)
        self.fails_in_tree(self.lib.PlxRegistry_GetNode(self.registry.value, b"/A/X", False, ctypes.byref(found)), 11)

        self.fails_in_tree(self.lib.PlxRegistry_DeleteNode(self.registry.value, b"/Q/B", ctypes.byref(b())), 11)
        self.fails_in_tree(self.lib.PlxRegistry_DeleteNode(self.registry.value, b"/A/Q", ctypes.byref(b())), 11)
        self.assertTrue(self.flag(self.lib.PlxRegistry_DeleteNode, self.registry.value, b"/A/B/C"))
        self.assertEqual(self.node_count(), 3)
        self.assertTrue(self.flag(self.lib.PlxRegistry_DeleteNode, self.registry.value, b"/"))
        self.assertEqual(self.node_count(), 1)
        self.assertEqual(self.get_node(b""), self.root)

    def test_a_value_in_the_way_of_a_path(self):
        a_node = self.get_node(b"/A", create=True)
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"B", 1))
        self.fails_in_tree(self.lib.PlxRegistry_GetNode(self.registry.value, b"/A/b/C", True, ctypes.byref(p())), 4)

    def test_clear_with_a_root_guid(self):
        self.get_node(b"/A/B", create=True)
        wanted = bytes(range(16))
        self.ok(self.lib.PlxRegistry_Clear(self.registry.value, wanted))
        self.assertEqual(self.node_count(), 1)
        self.assertEqual(self.node_id(self.root), wanted)
        found = p()
        self.ok(self.lib.PlxRegistry_FindNodeGUID(self.registry.value, wanted, ctypes.byref(found)))
        self.assertEqual(found.value, self.root)

    def test_a_class_walk_and_a_link_walk(self):
        # No node of the tree has a class word here: class 0 is every node.
        for path in (b"/A/B", b"/A/C", b"/D"):
            self.get_node(path, create=True)
        position, seen = i32(-1), []
        while True:
            node = p()
            self.ok(self.lib.PlxRegistry_FindNextClassNode(self.registry.value, 0, ctypes.byref(position),
                                                           ctypes.byref(node)))
            if node.value is None:
                break
            seen.append(node.value)
        self.assertEqual(len(seen), 5)
        self.assertEqual(len(set(seen)), 5)
        self.assertEqual(position.value, 5)
        none = p(5)
        position = i32(-1)
        self.ok(self.lib.PlxRegistry_FindNextClassNode(self.registry.value, 9, ctypes.byref(position),
                                                       ctypes.byref(none)))
        self.assertEqual((none.value, position.value), (None, 5))

        target = self.get_node(b"/D")
        a_node, b_node = self.get_node(b"/A"), self.get_node(b"/A/B")
        self.ok(self.lib.PlxRegNode_CreateLink(a_node, b"ToD", target, 1))
        self.ok(self.lib.PlxRegNode_CreateLink(b_node, b"AlsoD", target, 2))
        self.ok(self.lib.PlxRegNode_CreateLink(b_node, b"ToA", a_node, 0))
        position, walked = i32(-1), []
        while True:
            owner, names = p(5), []
            callback = StringCallback(lambda user, data, count: names.append(ctypes.string_at(data, count)))
            self.ok(self.lib.PlxRegistry_FindNextNodeLink(self.registry.value, target, ctypes.byref(position),
                                                          ctypes.byref(owner), callback, USER))
            if owner.value is None:
                self.assertEqual(names, [])
                break
            walked.append((owner.value, names))
        self.assertEqual(sorted(walked), sorted([(a_node, [b"ToD"]), (b_node, [b"AlsoD"])]))
        self.assertEqual(position.value, 3)


class NodeStructure(TreeCase):
    def test_sub_node_names(self):
        a_node = self.sub(self.root, b"A")
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"Count", 10))
        for name, code in ((b"count", 4), (b"x" * 256, 2), (b"a/b", 3), (b"a,b", 3)):
            with self.subTest(name=name):
                self.fails_in_tree(self.lib.PlxRegNode_CreateSubNode(a_node, name, None, ctypes.byref(p())), code)
        self.assertEqual(self.count(self.lib.PlxRegNode_SubNodeCount, a_node), 0)
        self.sub(a_node, b"x" * 255)
        # The empty name is accepted.
        self.sub(a_node, b"")
        self.fails_in_tree(self.lib.PlxRegNode_CreateSubNode(a_node, b"X" * 255, None, ctypes.byref(p())), 4)

    def test_a_sub_node_with_a_given_guid(self):
        wanted = bytes(range(100, 116))
        created = p()
        self.ok(self.lib.PlxRegNode_CreateSubNode(self.root, b"G", wanted, ctypes.byref(created)))
        self.assertEqual(self.node_id(created.value), wanted)
        self.assertTrue(self.flag(self.lib.PlxRegNode_Modified, created.value))
        self.assertTrue(self.flag(self.lib.PlxRegNode_SubNodeModified, self.root))

    def test_auto_names(self):
        list_node = self.sub(self.root, b"List")
        self.sub(list_node, b"0000")
        self.sub(list_node, b"0001")
        created = p()
        self.ok(self.lib.PlxRegNode_CreateSubNodeAutoName(list_node, None, None, ctypes.byref(created)))
        self.assertEqual(self.text_of(self.lib.PlxRegNode_Name, created.value), b"0002")
        self.ok(self.lib.PlxRegNode_CreateSubNodeAutoName(list_node, b"Item%d", None, ctypes.byref(created)))
        self.assertEqual(self.text_of(self.lib.PlxRegNode_Name, created.value), b"Item0")
        self.ok(self.lib.PlxRegNode_CreateSubNodeAutoName(list_node, b"Item%d", None, ctypes.byref(created)))
        self.assertEqual(self.text_of(self.lib.PlxRegNode_Name, created.value), b"Item1")
        self.fails(self.lib.PlxRegNode_CreateSubNodeAutoName(list_node, b"%s", None, ctypes.byref(created)),
                   (REGISTRY,))

    def test_path_names_parents_and_ancestry(self):
        a_node = self.sub(self.root, b"A")
        b_node = self.sub(a_node, b"B")
        self.assertEqual(self.text_of(self.lib.PlxRegNode_PathName, b_node, False), b"/A/B")
        self.assertEqual(self.text_of(self.lib.PlxRegNode_PathName, b_node, True), b"/A/B/")
        self.assertEqual(self.text_of(self.lib.PlxRegNode_PathName, self.root, False), b"")
        self.assertEqual(self.text_of(self.lib.PlxRegNode_PathName, self.root, True), b"/")
        parent = p(5)
        self.ok(self.lib.PlxRegNode_ParentNode(b_node, ctypes.byref(parent)))
        self.assertEqual(parent.value, a_node)
        self.ok(self.lib.PlxRegNode_ParentNode(self.root, ctypes.byref(parent)))
        self.assertIsNone(parent.value)
        for upper, lower, expected in ((self.root, b_node, True), (a_node, b_node, True), (b_node, b_node, False),
                                       (b_node, a_node, False)):
            self.assertEqual(self.flag(self.lib.PlxRegNode_IsIndirectParentOf, upper, lower), expected)

    def test_rename_delete_and_index(self):
        a_node = self.sub(self.root, b"A")
        for name in (b"b", b"c", b"d"):
            self.sub(a_node, name)
        self.ok(self.lib.PlxRegNode_WriteBool(a_node, b"v", True))
        self.fails_in_tree(self.lib.PlxRegNode_RenameSubNode(a_node, b"q", b"z"), 11)
        self.fails_in_tree(self.lib.PlxRegNode_RenameSubNode(a_node, b"b", b"V"), 4)
        self.fails_in_tree(self.lib.PlxRegNode_RenameSubNode(a_node, b"b", b"c"), 4)
        self.ok(self.lib.PlxRegNode_RenameSubNode(a_node, b"b", b"B"))
        self.ok(self.lib.PlxRegNode_RenameSubNode(a_node, b"c", b"e"))
        names = []
        for index in range(self.count(self.lib.PlxRegNode_SubNodeCount, a_node)):
            child = p()
            self.ok(self.lib.PlxRegNode_SubNodeByIndex(a_node, index, ctypes.byref(child)))
            names.append(self.text_of(self.lib.PlxRegNode_Name, child.value))
        self.assertEqual(names, [b"B", b"d", b"e"])
        self.fails(self.lib.PlxRegNode_SubNodeByIndex(a_node, 3, ctypes.byref(p())),
                   (0, -1, "Zantor::CListException", "Collection error; index out of range!"))
        self.fails(self.lib.PlxRegNode_SubNodeByIndex(a_node, -1, ctypes.byref(p())), (0, -1))
        self.assertTrue(self.flag(self.lib.PlxRegNode_SubNodeExists, a_node, b"D"))
        self.assertFalse(self.flag(self.lib.PlxRegNode_SubNodeExists, a_node, b"v"))
        sub = p(5)
        self.ok(self.lib.PlxRegNode_GetSubNode(a_node, b"new", False, ctypes.byref(sub)))
        self.assertIsNone(sub.value)
        self.ok(self.lib.PlxRegNode_GetSubNode(a_node, b"new", True, ctypes.byref(sub)))
        self.assertIsNotNone(sub.value)
        self.fails_in_tree(self.lib.PlxRegNode_GetSubNode(a_node, b"V", True, ctypes.byref(sub)), 4)
        self.assertTrue(self.flag(self.lib.PlxRegNode_DeleteSubNode, a_node, b"new"))
        self.fails_in_tree(self.lib.PlxRegNode_DeleteSubNode(a_node, b"new", ctypes.byref(b())), 11)

    def test_delete_self_and_strict_links(self):
        a_node = self.sub(self.root, b"A")
        b_node = self.sub(self.root, b"B")
        self.ok(self.lib.PlxRegNode_CreateLink(b_node, b"Strict", a_node, 0))
        self.assertFalse(self.flag(self.lib.PlxRegNode_DeleteSelf, None))
        self.assertFalse(self.flag(self.lib.PlxRegNode_DeleteSelf, self.root))
        self.assertFalse(self.flag(self.lib.PlxRegNode_DeleteSelf, a_node))
        self.assertFalse(self.flag(self.lib.PlxRegistry_DeleteNode, self.registry.value, b"/A"))
        self.assertTrue(self.flag(self.lib.PlxRegNode_SubNodeExists, self.root, b"A"))
        self.assertTrue(self.flag(self.lib.PlxRegNode_DeleteSelf, b_node))
        self.assertTrue(self.flag(self.lib.PlxRegNode_DeleteSelf, a_node))
        self.assertEqual(self.node_count(), 1)

    def test_helpers(self):
        name = ctypes.c_char_p()
        for number in (20, -1, 1000):
            self.ok(self.lib.PlxRegHelper_NodeTypeToString(ctypes.byref(name), number))
            self.assertEqual(name.value, b"ntUnassigned")
        for number, expected in enumerate(TYPE_NAMES):
            self.ok(self.lib.PlxRegHelper_NodeTypeToString(ctypes.byref(name), number))
            self.assertEqual(name.value.decode(), expected)
        first = ctypes.c_char_p()
        self.ok(self.lib.PlxRegHelper_NodeTypeToString(ctypes.byref(first), 17))
        again = ctypes.c_char_p()
        self.ok(self.lib.PlxRegHelper_NodeTypeToString(ctypes.byref(again), 17))
        self.assertEqual(ctypes.cast(first, p).value, ctypes.cast(again, p).value)
        self.assertEqual(first.value, b"ntLinkPliDeleteNode")
        invalid = {0x1F, ord(","), ord("/"), ord(";"), ord("\\"), 0x80, 0xFF, 0}
        for byte in range(256):
            with self.subTest(byte=byte):
                valid = b(byte in invalid)
                self.ok(self.lib.PlxRegHelper_IsCharValid(ctypes.byref(valid), bytes([byte])))
                expected = not (byte < 0x20 or byte >= 0x80 or byte in invalid)
                self.assertEqual(valid.value, expected)


class XmlTexts(TreeCase):
    def test_the_indented_form_with_ids_and_its_reading(self):
        a_node = self.sub(self.root, b"A")
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"Count", 10))
        b_node = self.sub(a_node, b"B")
        text = self.text_of(self.lib.PlxRegNode_AsMrvXML, a_node).decode()
        lines = text.split("\r\n")
        self.assertEqual(lines[-1], "")
        self.assertNotIn("\n", "".join(lines))
        self.assertEqual(lines[0], "<?xml version='1.0' encoding='utf-8' ?>")
        node_tag = re.fullmatch(r'<Node Name="A" NodeID="([0-9a-f-]{36})">', lines[1])
        self.assertIsNotNone(node_tag, lines[1])
        self.assertEqual(lines[2], '  <Value Name="Count" ValueType="ntInt32" Value="0xA"/>')
        self.assertRegex(lines[3], r'^  <Node Name="B" NodeID="[0-9a-f-]{36}">$')
        self.assertEqual(lines[4:], ["  </Node>", "</Node>", ""])
        guid = self.node_id(a_node)
        data1, data2, data3 = struct.unpack("<IHH", guid[:8])
        self.assertTrue(node_tag.group(1).startswith("%08x-%04x-%04x-" % (data1, data2, data3)))
        self.assertNotEqual(self.node_id(b_node), guid)

        compact = self.text_of(self.lib.PlxRegNode_AsCompactXML, a_node, False)
        self.assertEqual(compact, b'<Node Name="A"><Value Name="Count" ValueType="ntInt32" Value="0xA"/>'
                                  b'<Node Name="B"></Node></Node>')
        self.assertIn(b"NodeID", self.text_of(self.lib.PlxRegNode_AsCompactXML, a_node, True))

        other = self.sub(self.root, b"Other")
        self.ok(self.lib.PlxRegNode_CreateFromMrvXML(other, text.encode(), False))
        value, used = self.read_ok(self.lib.PlxRegNode_ReadInt32, u32, other, b"Count")
        self.assertEqual((value, used), (10, False))
        self.assertTrue(self.flag(self.lib.PlxRegNode_SubNodeExists, other, b"B"))
        self.assertFalse(self.lib.PlxRegNode_CreateFromMrvXML(other, b"<Node Name=", False))
        self.assertIsNotNone(self.error())

    def test_reading_with_new_ids_resolves_the_links_of_the_text(self):
        a_node = self.sub(self.root, b"A")
        b_node = self.sub(a_node, b"B")
        self.ok(self.lib.PlxRegNode_CreateLink(a_node, b"ToB", b_node, 1))
        text = self.text_of(self.lib.PlxRegNode_AsMrvXML, a_node)
        target = self.sub(self.root, b"Copies")
        self.ok(self.lib.PlxRegNode_CreateFromMrvXML(target, text, True))
        copy = p()
        self.ok(self.lib.PlxRegNode_FindSubNode(target, b"A", ctypes.byref(copy)))
        self.assertIsNotNone(copy.value)
        self.assertNotEqual(self.node_id(copy.value), self.node_id(a_node))
        linked = p()
        self.ok(self.lib.PlxRegNode_ReadLink(copy.value, b"ToB", ctypes.byref(linked), NO_LINK_DEFAULT, None))
        copied_b = p()
        self.ok(self.lib.PlxRegNode_FindSubNode(copy.value, b"B", ctypes.byref(copied_b)))
        self.assertEqual(linked.value, copied_b.value)

    def test_a_value_list(self):
        a_node = self.sub(self.root, b"A")
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"One", 1))
        self.ok(self.lib.PlxRegNode_WriteInt32(a_node, b"Two", 2))
        text = self.text_of(self.lib.PlxRegNode_ValuesAsMrvXML, a_node, b"Two;Missing").decode()
        self.assertTrue(text.startswith("<?xml version='1.0' encoding='utf-8' ?>\r\n<ValueList Name=\"A\" NodeID="))
        self.assertIn('Name="Two"', text)
        self.assertNotIn('Name="One"', text)


class Values(TreeCase):
    def setUp(self):
        super().setUp()
        self.node = self.sub(self.root, b"N")

    def test_integer_conversions(self):
        self.ok(self.lib.PlxRegNode_WriteInt8(self.node, b"i8", 0xFF))
        self.ok(self.lib.PlxRegNode_WriteInt16(self.node, b"i16", 0xFFFE))
        self.ok(self.lib.PlxRegNode_WriteInt64(self.node, b"i64", 0x100000001))
        self.ok(self.lib.PlxRegNode_WriteDouble(self.node, b"d", 2.5))
        cases = [
            ("PlxRegNode_ReadUInt32", u32, b"i8", 0xFFFFFFFF),
            ("PlxRegNode_ReadInt32", u32, b"i64", 1),
            ("PlxRegNode_ReadUInt32", u32, b"i64", 1),
            ("PlxRegNode_ReadInt64", i64, b"i16", -2),
            ("PlxRegNode_ReadInt64", i64, b"i8", -1),
            ("PlxRegNode_ReadUInt16", u16, b"i8", 0xFFFF),
            ("PlxRegNode_ReadUInt16", u16, b"i64", 1),
            ("PlxRegNode_ReadUInt8", u8, b"i16", 0xFE),
            ("PlxRegNode_ReadInt8", u8, b"i64", 1),
            ("PlxRegNode_ReadDouble", ctypes.c_double, b"i16", -2.0),
            ("PlxRegNode_ReadFloat", ctypes.c_float, b"d", 2.5),
            ("PlxRegNode_ReadDouble", ctypes.c_double, b"d", 2.5),
        ]
        for export, out_type, name, expected in cases:
            with self.subTest(export=export, name=name):
                value, used = self.read_ok(getattr(self.lib, export), out_type, self.node, name)
                self.assertEqual((value, used), (expected, False))

    def test_cast_errors_name_both_types(self):
        self.ok(self.lib.PlxRegNode_WriteInt8(self.node, b"i8", 1))
        self.ok(self.lib.PlxRegNode_WriteDouble(self.node, b"d", 1.0))
        cases = [("PlxRegNode_ReadBool", b, b"i8", "ntInt8", "ntBool"),
                 ("PlxRegNode_ReadInt32", u32, b"d", "ntDouble", "ntInt32"),
                 ("PlxRegNode_ReadFileTime", u64, b"i8", "ntInt8", "ntFileTime"),
                 ("PlxRegNode_ReadDateTime", u64, b"i8", "ntInt8", "ntDateTime")]
        for export, out_type, name, stored, wanted in cases:
            with self.subTest(export=export):
                out = out_type(7)
                done = getattr(self.lib, export)(self.node, name, ctypes.byref(out), None, None)
                self.fails_in_tree(done, 5)
                self.assertEqual(self.error()[3], "Cannot cast a value of %s to %s during read." % (stored, wanted))
                self.assertEqual(out.value, out_type(7).value)
        self.fails_in_tree(self.lib.PlxRegNode_ReadLink(self.node, b"i8", ctypes.byref(p()), NO_LINK_DEFAULT, None),
                           5)
        self.assertEqual(self.error()[3], "Cannot cast a value of ntInt8 to ntLink... during read.")

    def test_defaults(self):
        value, used = self.read_ok(self.lib.PlxRegNode_ReadUInt32, u32, self.node, b"missing", 42)
        self.assertEqual((value, used), (42, True))
        done, _, _ = self.read(self.lib.PlxRegNode_ReadUInt32, u32, self.node, b"missing")
        self.fails_in_tree(done, 12)
        self.assertIn("missing", self.error()[3])
        linked, used = p(5), b(False)
        self.fails_in_tree(self.lib.PlxRegNode_ReadLink(self.node, b"missing", ctypes.byref(linked), NO_LINK_DEFAULT,
                                                        ctypes.byref(used)), 12)
        self.ok(self.lib.PlxRegNode_ReadLink(self.node, b"missing", ctypes.byref(linked), None, ctypes.byref(used)))
        self.assertEqual((linked.value, used.value), (None, True))
        default = Variant(NT_INT32, Payload(Int32=9))
        out, used = Variant(), b(False)
        self.ok(self.lib.PlxRegNode_ReadVariant(self.node, b"missing", ctypes.byref(out), ctypes.byref(default),
                                                ctypes.byref(used)))
        self.assertEqual((out.Type, out.Value.Int32, used.value), (NT_INT32, 9, True))

    def test_a_writer_replaces_a_value_of_another_type(self):
        self.ok(self.lib.PlxRegNode_WriteString(self.node, b"x", b"abc", -1))
        self.ok(self.lib.PlxRegNode_WriteInt8(self.node, b"x", 0xFF))
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.node), 1)
        info, index = Variant(), i32(-5)
        self.ok(self.lib.PlxRegNode_GetValueInfoByName(self.node, b"X", ctypes.byref(info), ctypes.byref(index)))
        self.assertEqual((info.Type, info.Value.Int8, index.value), (NT_INT8, -1, 0))
        untouched = Variant(77)
        self.ok(self.lib.PlxRegNode_GetValueInfoByName(self.node, b"y", ctypes.byref(untouched),
                                                       ctypes.byref(index)))
        self.assertEqual((untouched.Type, index.value), (77, -1))
        self.sub(self.node, b"Sub")
        self.fails_in_tree(self.lib.PlxRegNode_WriteInt32(self.node, b"sub", 1), 4)
        self.assertEqual(self.error()[3], "Invalid value name. Node of same name exists.")

    def test_date_times_store_only_a_change_of_the_milliseconds(self):
        first = u64(date_time(1_600_000_000_000, 60))
        self.ok(self.lib.PlxRegNode_WriteDateTime(self.node, b"t", ctypes.byref(first)))
        other_bias = u64(date_time(1_600_000_000_000, -120))
        self.ok(self.lib.PlxRegNode_WriteDateTime(self.node, b"t", ctypes.byref(other_bias)))
        value, _ = self.read_ok(self.lib.PlxRegNode_ReadDateTime, u64, self.node, b"t")
        self.assertEqual(value, first.value)
        later = u64(date_time(1_600_000_000_001, -120))
        self.ok(self.lib.PlxRegNode_WriteDateTime(self.node, b"t", ctypes.byref(later)))
        value, _ = self.read_ok(self.lib.PlxRegNode_ReadDateTime, u64, self.node, b"t")
        self.assertEqual(value, later.value)

    def test_generators(self):
        drawn = i64(0)
        five = i64(5)
        used = b(False)
        self.ok(self.lib.PlxRegNode_ReadGenerator(self.node, b"g", True, ctypes.byref(drawn), ctypes.byref(five),
                                                  ctypes.byref(used)))
        self.assertEqual((drawn.value, used.value), (5, True))
        self.ok(self.lib.PlxRegNode_ReadGenerator(self.node, b"g", False, ctypes.byref(drawn), None, None))
        self.assertEqual(drawn.value, 6)
        self.ok(self.lib.PlxRegNode_ReadGenerator(self.node, b"h", True, ctypes.byref(drawn), None, None))
        self.assertEqual(drawn.value, 0)
        self.fails_in_tree(self.lib.PlxRegNode_ReadGenerator(self.node, b"k", False, ctypes.byref(drawn), None, None),
                           12)
        self.ok(self.lib.PlxRegNode_CreateGenerator(self.node, b"g", 100))
        self.ok(self.lib.PlxRegNode_ReadGenerator(self.node, b"g", True, ctypes.byref(drawn), None, None))
        self.assertEqual(drawn.value, 100)
        self.ok(self.lib.PlxRegNode_WriteInt32(self.node, b"i", 1))
        self.fails_in_tree(self.lib.PlxRegNode_ReadGenerator(self.node, b"i", True, ctypes.byref(drawn), None, None),
                           5)

    def test_texts_and_bytes(self):
        self.ok(self.lib.PlxRegNode_WriteBytes(self.node, b"ten", bytes(range(10)), 10, NT_BYTES))
        room = (u8 * 4)()
        copied = i32(-1)
        self.ok(self.lib.PlxRegNode_ReadBytes(self.node, b"ten", room, 4, ctypes.byref(copied)))
        self.assertEqual((bytes(room), copied.value), (bytes(range(4)), 4))
        self.fails(self.lib.PlxRegNode_ReadBytes(self.node, b"ten", room, -1, ctypes.byref(copied)), (1,))
        self.fails(self.lib.PlxRegNode_WriteBytes(self.node, b"ten", bytes(4), -1, NT_BYTES), (1,))
        self.fails(self.lib.PlxRegNode_WriteWords(self.node, b"w", bytes(4), -2, NT_WORDS), (1,))
        self.fails(self.lib.PlxRegNode_ReadWords(self.node, b"ten", room, -2, ctypes.byref(copied)), (1,))
        self.fails_in_tree(self.lib.PlxRegNode_WriteBytes(self.node, b"ten", bytes(4), 4, NT_INT32), 1)
        self.assertEqual(self.error()[3], "TPlxRegNode::WriteBytes: Invalid node type.")
        self.fails_in_tree(self.lib.PlxRegNode_WriteWords(self.node, b"ten", bytes(4), 2, NT_BYTES), 1)
        self.assertEqual(self.error()[3], "TPlxRegNode::WriteWords: Invalid node type.")

        calls = []
        callback = StringCallback(lambda user, data, count: calls.append(ctypes.string_at(data, count)))
        self.ok(self.lib.PlxRegNode_WriteBytes(self.node, b"s", b"Z\xc3\xb6e\0", -1, NT_STRING))
        self.ok(self.lib.PlxRegNode_ReadString(self.node, b"s", NO_CALLBACK, USER, None, None))
        self.ok(self.lib.PlxRegNode_ReadString(self.node, b"s", callback, None, None, None))
        self.assertEqual(calls, [])
        self.ok(self.lib.PlxRegNode_ReadString(self.node, b"s", callback, USER, None, None))
        self.assertEqual(calls, [b"Z\xc3\xb6e"])
        wide = []
        wide_callback = StringCallback(lambda user, data, count: wide.append(ctypes.string_at(data, 2 * count)))
        self.ok(self.lib.PlxRegNode_ReadWideString(self.node, b"s", wide_callback, USER, None, None))
        self.assertEqual(wide, ["Zöe".encode("utf-16-le")])
        used = b(False)
        self.ok(self.lib.PlxRegNode_ReadString(self.node, b"none", callback, USER, b"dflt", ctypes.byref(used)))
        self.assertEqual((calls[-1], used.value), (b"dflt", True))
        self.ok(self.lib.PlxRegNode_WriteWideString(self.node, b"w", "hé".encode("utf-16-le") + b"\0\0", -1))
        words = (u16 * 8)()
        self.ok(self.lib.PlxRegNode_ReadWords(self.node, b"w", words, 8, ctypes.byref(copied)))
        self.assertEqual((list(words[:2]), copied.value), ([ord("h"), ord("é")], 2))

    def test_range_readers(self):
        self.ok(self.lib.PlxRegNode_WriteBytes(self.node, b"b", b"\x01\x02\x03", 3, NT_BYTES))
        self.ok(self.lib.PlxRegNode_WriteWords(self.node, b"w", struct.pack("<3H", 1, 2, 3), 3, NT_WORDS))
        self.ok(self.lib.PlxRegNode_WriteInt32(self.node, b"i", 7))
        ranges = []

        def record(user, first, end):
            ranges.append(None if first is None else ctypes.string_at(first, end - first))
            if first is None:
                ranges.append(end)
        callback = RangeCallback(record)
        self.ok(self.lib.PlxRegNode_ReadBytesV(self.node, b"b", callback, USER))
        self.ok(self.lib.PlxRegNode_ReadWordsV(self.node, b"w", callback, USER))
        self.ok(self.lib.PlxRegNode_ReadBytesV(self.node, b"w", callback, USER))
        self.assertEqual(ranges, [b"\x01\x02\x03", struct.pack("<3H", 1, 2, 3), struct.pack("<3H", 1, 2, 3)])
        ranges.clear()
        self.fails_in_tree(self.lib.PlxRegNode_ReadBytesV(self.node, b"i", callback, USER), 5)
        self.assertEqual(self.error()[3], "Cannot cast a value of ntInt32 to ntBytes during read.")
        self.fails_in_tree(self.lib.PlxRegNode_ReadWordsV(self.node, b"b", callback, USER), 5)
        self.assertEqual(self.error()[3], "Cannot cast a value of ntBytes to ntWords during read.")
        self.assertEqual(ranges, [None, None, None, None])
        ranges.clear()
        self.fails_in_tree(self.lib.PlxRegNode_ReadBytesV(self.node, b"i", callback, None), 5)
        self.fails_in_tree(self.lib.PlxRegNode_ReadBytesV(self.node, b"missing", callback, USER), 12)
        self.assertEqual(ranges, [])

    def test_links(self):
        target = self.sub(self.root, b"T")
        before = self.count(self.lib.PlxRegNode_ValueCount, self.node)
        self.fails_in_tree(self.lib.PlxRegNode_CreateLink(self.node, b"L", target, 4), 8)
        self.assertEqual(self.error()[3], "TPlxRegNode::CreateLink: Invalid LinkIntegrity.")
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.node), before)
        for rule in range(4):
            self.ok(self.lib.PlxRegNode_CreateLink(self.node, b"L", target, rule))
            info, index = Variant(), i32()
            self.ok(self.lib.PlxRegNode_GetValueInfoByName(self.node, b"L", ctypes.byref(info), ctypes.byref(index)))
            self.assertEqual((info.Type, info.Value.Node), (NT_LINK0 + rule, target))
        linked = p()
        self.ok(self.lib.PlxRegNode_ReadLink(self.node, b"L", ctypes.byref(linked), NO_LINK_DEFAULT, None))
        self.assertEqual(linked.value, target)
        self.ok(self.lib.PlxRegNode_CreateLink(self.node, b"Null", None, 1))
        self.ok(self.lib.PlxRegNode_ReadLink(self.node, b"Null", ctypes.byref(linked), NO_LINK_DEFAULT, None))
        self.assertIsNone(linked.value)
        self.ok(self.lib.PlxRegNode_CreateLinkByGuid(self.node, b"ById", self.node_id(target), 2))
        self.ok(self.lib.PlxRegNode_ReadLink(self.node, b"ById", ctypes.byref(linked), NO_LINK_DEFAULT, None))
        self.assertEqual(linked.value, target)

        other = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(other)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, other.value)
        foreign = p()
        self.ok(self.lib.PlxRegistry_GetNode(other.value, b"/F", True, ctypes.byref(foreign)))
        self.fails_in_tree(self.lib.PlxRegNode_CreateLink(self.node, b"Far", foreign.value, 0), 9)

    def test_variants(self):
        data = ctypes.create_string_buffer(b"hello")
        cases = [Variant(NT_INT32, Payload(Int32=-3)), Variant(NT_INT64, Payload(Int64=1 << 40)),
                 Variant(NT_DOUBLE, Payload(Double=0.5)),
                 Variant(NT_BYTES, Payload(Buffer=Buffer(5, ctypes.cast(data, p))))]
        for number, given in enumerate(cases):
            name = b"v%d" % number
            self.ok(self.lib.PlxRegNode_WriteVariant(self.node, name, ctypes.byref(given)))
            out = Variant()
            self.ok(self.lib.PlxRegNode_ReadVariant(self.node, name, ctypes.byref(out), None, None))
            self.assertEqual(out.Type, given.Type)
            if given.Type == NT_BYTES:
                self.assertEqual(ctypes.string_at(out.Value.Buffer.Data, out.Value.Buffer.Count), b"hello")
            else:
                self.assertEqual(bytes(out.Value)[:8], bytes(given.Value)[:8])
        for bad in (0, 1, 20, -1):
            self.fails_in_tree(self.lib.PlxRegNode_WriteVariant(self.node, b"bad", ctypes.byref(Variant(bad))), 1)
            self.assertEqual(self.error()[3], "TPlxRegNode::WriteVariant: Invalid node type.")
        names = []
        callback = StringCallback(lambda user, text, count: names.append(ctypes.string_at(text, count)))
        info = Variant()
        self.ok(self.lib.PlxRegNode_GetValueInfoByIndex(self.node, 0, ctypes.byref(info), callback, USER))
        self.assertEqual((names, info.Type), ([b"v0"], NT_INT32))
        self.fails(self.lib.PlxRegNode_GetValueInfoByIndex(self.node, 4, ctypes.byref(info), callback, USER), (0, -1))

    def test_variant_int64_file_time_and_double_store_and_mark_only_changes(self):
        def marked_after(name, variant):
            self.ok(self.lib.PlxRegistry_ResetModified(self.registry.value, b"/N"))
            self.assertFalse(self.flag(self.lib.PlxRegNode_Modified, self.node))
            self.ok(self.lib.PlxRegNode_WriteVariant(self.node, name, ctypes.byref(variant)))
            return self.flag(self.lib.PlxRegNode_Modified, self.node)

        int64 = lambda v: Variant(NT_INT64, Payload(Int64=v))  # noqa: E731
        file_time = lambda v: Variant(NT_FILETIME, Payload(Int64=v))  # noqa: E731
        double = lambda v: Variant(NT_DOUBLE, Payload(Double=v))  # noqa: E731
        nan = float("nan")
        # (name, written, marked): every first write marks; the same value again does not.
        steps = [(b"i", int64(-(1 << 40) - 5), True), (b"i", int64(-(1 << 40) - 5), False),
                 (b"i", int64(-(1 << 40) - 4), True),
                 (b"t", file_time(0x0123456789ABCDEF), True), (b"t", file_time(0x0123456789ABCDEF), False),
                 (b"t", file_time(0x0123456889ABCDEF), True), (b"t", file_time(0x0123456889ABCDEE), True),
                 (b"d", double(0.1), True), (b"d", double(0.1), False), (b"d", double(0.2), True),
                 (b"z", double(0.0), True), (b"z", double(-0.0), False),
                 (b"n", double(nan), True), (b"n", double(nan), True), (b"n", double(nan), True)]
        for number, (name, variant, marked) in enumerate(steps):
            with self.subTest(step=number, name=name):
                self.assertEqual(marked_after(name, variant), marked)
        self.assertEqual(self.read_ok(self.lib.PlxRegNode_ReadInt64, i64, self.node, b"i"), (-(1 << 40) - 4, False))
        self.assertEqual(self.read_ok(self.lib.PlxRegNode_ReadFileTime, u64, self.node, b"t"),
                         (0x0123456889ABCDEE, False))
        self.assertEqual(self.read_ok(self.lib.PlxRegNode_ReadDouble, ctypes.c_double, self.node, b"d"), (0.2, False))
        # An equal -0.0 leaves the stored +0.0.
        self.assertEqual(str(self.read_ok(self.lib.PlxRegNode_ReadDouble, ctypes.c_double, self.node, b"z")[0]),
                         "0.0")
        self.assertTrue(math.isnan(self.read_ok(self.lib.PlxRegNode_ReadDouble, ctypes.c_double, self.node, b"n")[0]))
        out = Variant()
        for name, kind in [(b"i", NT_INT64), (b"t", NT_FILETIME), (b"d", NT_DOUBLE)]:
            self.ok(self.lib.PlxRegNode_ReadVariant(self.node, name, ctypes.byref(out), None, None))
            self.assertEqual(out.Type, kind, name)

    def test_value_list_operations(self):
        self.ok(self.lib.PlxRegNode_WriteInt32(self.node, b"a", 1))
        self.ok(self.lib.PlxRegNode_WriteInt32(self.node, b"b", 2))
        self.fails_in_tree(self.lib.PlxRegNode_RenameValue(self.node, b"q", b"z"), 12)
        self.fails_in_tree(self.lib.PlxRegNode_RenameValue(self.node, b"a", b"B"), 4)
        self.ok(self.lib.PlxRegNode_RenameValue(self.node, b"a", b"A"))
        self.ok(self.lib.PlxRegNode_RenameValue(self.node, b"A", b"c"))
        self.assertFalse(self.flag(self.lib.PlxRegNode_ValueExists, self.node, b"a"))
        self.assertTrue(self.flag(self.lib.PlxRegNode_ValueExists, self.node, b"C"))
        self.assertTrue(self.flag(self.lib.PlxRegNode_DeleteValue, self.node, b"c"))
        self.assertFalse(self.flag(self.lib.PlxRegNode_DeleteValue, self.node, b"c"))
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.node), 1)


class NodeHandles(TreeCase):
    def test_handles_of_deleted_nodes_and_arbitrary_values(self):
        a_node = self.sub(self.root, b"A")
        b_node = self.sub(a_node, b"B")
        self.assertTrue(self.flag(self.lib.PlxRegNode_DeleteSubNode, self.root, b"A"))
        junk = ctypes.create_string_buffer(64)
        for handle in (a_node, b_node, ctypes.addressof(junk), 0x10, None):
            with self.subTest(handle=handle):
                self.fails(self.lib.PlxRegNode_Name(handle, StringCallback(lambda *a: None), USER), INVALID_HANDLE)
                self.fails(self.lib.PlxRegNode_WriteInt32(handle, b"x", 1), INVALID_HANDLE)
                self.fails(self.lib.PlxRegNode_ReadBytes(handle, b"x", junk, 4, ctypes.byref(i32())), INVALID_HANDLE)
        # Handles of a destroyed registry's nodes go with it.
        other = u32(0)
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(other)))
        node = p()
        self.ok(self.lib.PlxRegistry_GetNode(other.value, b"/X", True, ctypes.byref(node)))
        self.ok(self.lib.PlxRegistry_Destroy(other.value))
        self.fails(self.lib.PlxRegNode_SubNodeCount(node.value, ctypes.byref(i32())), INVALID_HANDLE)
        self.fails(self.lib.PlxRegNode_CreateLink(self.root, b"L", node.value, 0), INVALID_HANDLE)
        self.fails(self.lib.PlxRegNode_IsIndirectParentOf(self.root, node.value, ctypes.byref(b())), INVALID_HANDLE)
        dead_link = Variant(NT_LINK0, Payload(Node=node.value))
        self.fails(self.lib.PlxRegNode_WriteVariant(self.root, b"L", ctypes.byref(dead_link)), INVALID_HANDLE)
        self.fails(self.lib.PlxRegistry_FindNextNodeLink(self.registry.value, node.value, ctypes.byref(i32(-1)),
                                                         ctypes.byref(p()), StringCallback(), None), INVALID_HANDLE)
        self.assertEqual(self.count(self.lib.PlxRegNode_ValueCount, self.root), 0)

    def test_a_success_clears_the_set_flag(self):
        self.assertFalse(self.lib.PlxRegNode_WriteInt32(None, b"x", 1))
        self.assertIsNotNone(self.error())
        self.ok(self.lib.PlxRegNode_WriteInt32(self.root, b"x", 1))
        self.assertIsNone(self.error())


if __name__ == "__main__":
    unittest.main()
