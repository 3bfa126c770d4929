"""A test case over one unbound registry handle of libPlxDBI.so for the setup
record exports, with the tree built and inspected through the configuration
tree exports.

Record export shape: handle first, int32 result last (written when the
operation ran); bool result false only for an error raised inside. Ids are
16-byte GUIDs in their in-memory layout (uuid's bytes_le). Lists go out through
callback(user, id or null for the reset call, null); texts through
callback(user, text, length in bytes or UTF-16 units).
"""

import ctypes
import unittest
import uuid

import test_plxdbi_config_tree_exports as tree

b, u8, i32, i64, p = ctypes.c_bool, ctypes.c_uint8, ctypes.c_int32, ctypes.c_int64, ctypes.c_void_p
P = ctypes.POINTER
GuidCallback = ctypes.CFUNCTYPE(None, p, p, p)
StringCallback = tree.StringCallback
USER = ctypes.c_void_p(1)
ID = P(u8)
WIDE = ctypes.c_wchar_p if ctypes.sizeof(ctypes.c_wchar) == 2 else p
RESULT = P(i32)


def guid(text):
    return uuid.UUID(text).bytes_le


NEW = guid("198175B9-D90E-4BBA-B823-A900487A70AB")
NEW_FILTER = guid("485528AB-3253-41A6-A035-DCB66954DCF2")
NEW_MEDIA_CHANNEL = guid("4C15AA02-F677-4D4B-9036-CC84EDC07125")
NONE = guid("80BFCFF9-3684-496E-889B-A7133CD430EF")
ZERO = bytes(16)
MISSING_VALUE = (tree.REGISTRY, 12)
INVALID_PARAMETER_CLASS = 1


class WideText:
    """A zero-terminated UTF-16 text that lives as long as the object."""

    def __init__(self, text):
        data = (text + "\0").encode("utf-16-le")
        self.buffer = ctypes.create_string_buffer(data, len(data))
        self._as_parameter_ = ctypes.cast(self.buffer, p)


def wide(text):
    """The text as a call argument; None stays a null pointer."""
    return None if text is None else WideText(text)


def utf16z(text):
    """The text as NUL-terminated UTF-16 bytes; None stays None."""
    return None if text is None else text.encode("utf-16-le") + b"\0\0"


def narrow(text):
    return None if text is None else text.encode()


class Id:
    """A caller's 16-byte id buffer."""

    def __init__(self, value=NONE):
        self.buffer = (u8 * 16).from_buffer_copy(value)

    @property
    def value(self):
        return bytes(self.buffer)

    def ref(self):
        return ctypes.cast(self.buffer, ID)


def ids(value):
    return Id(value).ref()


class Texts:
    """String callbacks keyed by user value: width 1 narrow, 2 wide."""

    def __init__(self):
        self.calls = []

        def called(user, data, count):
            # The text is valid only during the call: both widths are kept.
            self.calls.append((user, ctypes.string_at(data, count), ctypes.string_at(data, 2 * count)))
        self.callback = StringCallback(called)

    def decoded(self, width):
        out = {}
        for user, narrow_bytes, wide_bytes in self.calls:
            out[user] = wide_bytes.decode("utf-16-le") if width == 2 else narrow_bytes
        return out


def bind_exports(lib, signatures, first=()):
    """Declares each export of the table on the library: the argument types
    (after those of first) and a bool result."""
    for name, arguments in signatures.items():
        function = getattr(lib, name)
        function.argtypes = list(first) + list(arguments)
        function.restype = b


class RecordCalls:
    """Calls of the record exports on the test's self.registry (a handle or a
    c_uint32): the handle first, the int32 result last, set to UNTOUCHED
    before the call so that a result left alone shows."""

    UNTOUCHED = -77

    def run_export(self, name, *arguments):
        """(returned, result) of the export."""
        result = i32(self.UNTOUCHED)
        registry = getattr(self.registry, "value", self.registry)
        done = getattr(self.lib, name)(registry, *arguments, ctypes.byref(result))
        return done, result.value


class RecordsCase(RecordCalls, unittest.TestCase):
    SIGNATURES = {}

    @classmethod
    def setUpClass(cls):
        cls.lib = tree.load()
        bind_exports(cls.lib, cls.SIGNATURES, first=[ctypes.c_uint32])

    def setUp(self):
        self.registry = ctypes.c_uint32(0)
        self.assertTrue(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(self.registry)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, self.registry.value)
        self.keep = []

    # ---- calls ----

    def error(self):
        info = tree.ErrorInfo()
        if not self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            return None
        return info.error_class, info.error_code, info.message.decode()

    def call(self, name, *arguments):
        """The result code of an export that must run."""
        done, result = self.run_export(name, *arguments)
        self.assertTrue(done, (name, self.error()))
        return result

    def raises(self, name, *arguments):
        """The (class, code, text) of an export that must fail; the result stays."""
        done, result = self.run_export(name, *arguments)
        self.assertFalse(done, name)
        self.assertEqual(result, self.UNTOUCHED)
        return self.error()

    def listed(self, name, *before_user, after_user=()):
        """(result, ids) of a list export: callback, [arguments], user, [arguments]."""
        got = []
        callback = GuidCallback(lambda user, data, zero: got.append(None if not data else ctypes.string_at(data, 16)))
        result = self.call(name, callback, *before_user, USER, *after_user)
        if got:
            self.assertIsNone(got[0], "the reset call comes first")
            got = got[1:]
        return result, got

    # ---- the tree ----

    def node(self, path, create=True):
        node = p()
        self.assertTrue(self.lib.PlxRegistry_GetNode(self.registry.value, path.encode(), create, ctypes.byref(node)))
        return node.value

    def node_of(self, value):
        node = p()
        self.assertTrue(self.lib.PlxRegistry_FindNodeGUID(self.registry.value, value, ctypes.byref(node)))
        return node.value

    def node_id(self, node):
        out = (u8 * 16)()
        self.assertTrue(self.lib.PlxRegNode_NodeID(node, out))
        return bytes(out)

    def new_entry(self, list_path):
        created = p()
        self.assertTrue(self.lib.PlxRegNode_CreateSubNodeAutoName(self.node(list_path), None, None,
                                                                    ctypes.byref(created)))
        return created.value

    def sub(self, node, name):
        created = p()
        self.assertTrue(self.lib.PlxRegNode_GetSubNode(node, name.encode(), True, ctypes.byref(created)))
        return created.value

    def has_value(self, node, name):
        out = b(False)
        self.assertTrue(self.lib.PlxRegNode_ValueExists(node, name.encode(), ctypes.byref(out)))
        return out.value

    def value_type(self, node, name):
        variant = tree.Variant()
        size = i32()
        self.assertTrue(self.lib.PlxRegNode_GetValueInfoByName(node, name.encode(), ctypes.byref(variant),
                                                               ctypes.byref(size)))
        return variant.Type

    def write_int32(self, node, name, value):
        self.assertTrue(self.lib.PlxRegNode_WriteInt32(node, name.encode(), value & 0xFFFFFFFF))

    def write_int64(self, node, name, value):
        self.assertTrue(self.lib.PlxRegNode_WriteInt64(node, name.encode(), value))

    def write_bool(self, node, name, value):
        self.assertTrue(self.lib.PlxRegNode_WriteBool(node, name.encode(), value))

    def write_string(self, node, name, text):
        self.assertTrue(self.lib.PlxRegNode_WriteString(node, name.encode(), text.encode(), -1))

    def write_wide(self, node, name, text):
        self.assertTrue(self.lib.PlxRegNode_WriteWideString(node, name.encode(), wide(text), -1))

    def link(self, node, name, target, link_type):
        """A link value of the type (14 to 17: integrity 0 to 3)."""
        self.assertTrue(self.lib.PlxRegNode_CreateLink(node, name.encode(), target, link_type - 14))

    def read_wide(self, node, name):
        got = []
        callback = StringCallback(lambda user, data, count: got.append(ctypes.string_at(data, count * 2)))
        self.assertTrue(self.lib.PlxRegNode_ReadWideString(node, name.encode(), callback, USER, None, None))
        return got[0].decode("utf-16-le")

    def read_int64(self, node, name):
        out = i64()
        self.assertTrue(self.lib.PlxRegNode_ReadInt64(node, name.encode(), ctypes.byref(out), None, None))
        return out.value

    def read_link(self, node, name):
        out = p()
        self.assertTrue(self.lib.PlxRegNode_ReadLink(node, name.encode(), ctypes.byref(out), None, None))
        return out.value

    def modified_tree(self):
        out = b(False)
        root = self.node("")
        self.assertTrue(self.lib.PlxRegNode_SubNodeModified(root, ctypes.byref(out)))
        mine = b(False)
        self.assertTrue(self.lib.PlxRegNode_Modified(root, ctypes.byref(mine)))
        return out.value or mine.value

    def xml(self):
        got = []
        callback = StringCallback(lambda user, data, count: got.append(ctypes.string_at(data, count)))
        self.assertTrue(self.lib.PlxRegNode_AsMrvXML(self.node(""), callback, USER))
        return got[0]
