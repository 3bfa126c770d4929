#!/usr/bin/env python3
"""libPlxDBI.so's setup record list exports through ctypes, on registries made
by PlxServer_CreateRegistry without a server; trees are built with the node
exports.

C interface (bool is one byte; ids are pointers to 16 bytes):
  GUID callback: void cb(void* user, const uint8_t* id, void* reserved), called
    only when cb and user are non-null; id null for the reset call; reserved null
  bool PlxRegistry_GetGUIDList(uint32 registry, cb, void* user, const char* path, bool reset, int32* result)
  bool PlxRegistry_GetSortedGUIDList(uint32, cb, user, const char* path, const char* value, bool reset,
                                     int32* result)
  bool PlxRegistry_GetUserAccounts / GetHardwareModules / GetMediaChannels / GetIOInputs / GetIOOutputs /
       GetBehaviouralRules / GetEvents(uint32, cb, user, int32* result)
  result: the count (-1 for an absent path) for the two general lists; 1 for an
  absent list node, else 0, for the fixed ones. A failing export leaves result.
"""

import ctypes
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setup_records_case import GuidCallback, RecordCalls  # noqa: E402
from test_plxdbi_data_exports import load  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402

b, u8, u32, i32, i64, p = ctypes.c_bool, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int32, ctypes.c_int64, ctypes.c_void_p
P = ctypes.POINTER
NAME = ctypes.c_char_p
UNTOUCHED = 0x5A5A5A5A
CAST = "Cannot cast a value of %s to %s during read."

SIGNATURES = {
    "PlxDBIGetLastError": [P(ErrorInfo)],
    "PlxServer_CreateRegistry": [u32, P(u32)],
    "PlxRegistry_Destroy": [u32],
    "PlxRegistry_GetNode": [u32, NAME, b, P(p)],
    "PlxRegistry_FindNode": [u32, NAME, P(p)],
    "PlxRegNode_CreateSubNode": [p, NAME, p, P(p)],
    "PlxRegNode_WriteInt8": [p, NAME, u8],
    "PlxRegNode_WriteInt32": [p, NAME, u32],
    "PlxRegNode_WriteInt64": [p, NAME, i64],
    "PlxRegNode_WriteString": [p, NAME, NAME, i32],
    "PlxRegistry_GetGUIDList": [u32, GuidCallback, p, NAME, b, P(i32)],
    "PlxRegistry_GetSortedGUIDList": [u32, GuidCallback, p, NAME, NAME, b, P(i32)],
}
FIXED_LISTS = [
    ("PlxRegistry_GetUserAccounts", "/System/UserList", None),
    ("PlxRegistry_GetHardwareModules", "/Hardware/HardwareModules", None),
    ("PlxRegistry_GetMediaChannels", "/System/MediaChannels", "GlobalNumber"),
    ("PlxRegistry_GetIOInputs", "/System/IO/Inputs", "GlobalNumber"),
    ("PlxRegistry_GetIOOutputs", "/System/IO/Outputs", "GlobalNumber"),
    ("PlxRegistry_GetBehaviouralRules", "/System/BehaviouralRules", "Order"),
    ("PlxRegistry_GetEvents", "/System/Events", "Order"),
]
for fixed_name, _, _ in FIXED_LISTS:
    SIGNATURES[fixed_name] = [u32, GuidCallback, p, P(i32)]


def guid(first):
    return bytes([first]) * 16


class Calls:
    """A GUID callback that records "reset" or the id's 16 bytes."""

    def __init__(self, test):
        self.seen = []

        def called(user, ident, reserved):
            test.assertIsNone(reserved)
            self.seen.append("reset" if not ident else ctypes.string_at(ident, 16))

        self.callback = GuidCallback(called)


class RegistryLibrary(RecordCalls):
    """A mix-in for tests of the record exports: the library with the class's
    SIGNATURES, a registry without a server per test, and helpers."""

    SIGNATURES = SIGNATURES
    UNTOUCHED = UNTOUCHED

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.lib = load(cls.SIGNATURES)

    def setUp(self):
        super().setUp()
        handle = u32()
        self.assertTrue(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(handle)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, handle.value)
        self.registry = handle.value
        self.result = i32(UNTOUCHED)

    def error(self):
        """(class, code, class name, message) of the last error, or None."""
        info = ErrorInfo()
        if not self.lib.PlxDBIGetLastError(ctypes.byref(info)):
            return None
        return info.error_class, info.error_code, info.class_name.decode(), info.message.decode()

    def call(self, name, *arguments):
        """The export's result code, also kept in self.result; the export must return true."""
        done, self.result.value = self.run_export(name, *arguments)
        self.assertTrue(done, (name, self.error()))
        return self.result.value

    def node(self, path, create=True):
        """The node at the path (made when create), or a null handle."""
        handle = p()
        if create:
            self.assertTrue(self.lib.PlxRegistry_GetNode(self.registry, path.encode(), True, ctypes.byref(handle)))
        else:
            self.assertTrue(self.lib.PlxRegistry_FindNode(self.registry, path.encode(), ctypes.byref(handle)))
        return handle

    def entry(self, path, name, ident):
        """A sub-node of the node at the path with the 16-byte id."""
        sub = p()
        buffer = ctypes.create_string_buffer(ident, 16)
        self.assertTrue(self.lib.PlxRegNode_CreateSubNode(self.node(path), name.encode(), buffer, ctypes.byref(sub)),
                        self.error())
        return sub


class RecordLists(RegistryLibrary, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.calls = Calls(self)
        self.user = ctypes.c_void_p(1)

    def guid_list(self, path, reset=True, user=None):
        self.calls.seen.clear()
        self.result.value = UNTOUCHED
        done = self.lib.PlxRegistry_GetGUIDList(self.registry, self.calls.callback, self.user if user is None else user,
                                                None if path is None else path.encode(), reset,
                                                ctypes.byref(self.result))
        return done, self.result.value, list(self.calls.seen)

    def sorted_list(self, path, value=b"Order", reset=True):
        self.calls.seen.clear()
        self.result.value = UNTOUCHED
        done = self.lib.PlxRegistry_GetSortedGUIDList(self.registry, self.calls.callback, self.user,
                                                      None if path is None else path.encode(), value, reset,
                                                      ctypes.byref(self.result))
        return done, self.result.value, list(self.calls.seen)

    # ---- the general lists ----

    def test_guid_list_of_a_node_without_sub_nodes_an_absent_path_and_a_null_path(self):
        self.node("/Empty")
        self.assertEqual(self.guid_list("/Empty"), (True, 0, ["reset"]))
        self.assertEqual(self.guid_list("/Empty", reset=False), (True, 0, []))
        self.assertEqual(self.guid_list("/Absent"), (True, -1, []))
        self.assertEqual(self.guid_list(None), (True, -1, []))

    def test_guid_list_hands_out_sub_nodes_in_tree_order_and_counts_without_a_user_value(self):
        self.entry("/L", "b", guid(2))
        self.entry("/L", "A", guid(1))
        self.entry("/L", "C", guid(3))
        self.entry("/L/A", "Deeper", guid(9))  # not a sub-node of /L
        self.assertEqual(self.guid_list("/L"), (True, 3, ["reset", guid(1), guid(2), guid(3)]))
        self.assertEqual(self.guid_list("L", reset=False), (True, 3, [guid(1), guid(2), guid(3)]))
        # A user value of 0: never called, the count still written.
        self.assertEqual(self.guid_list("/L", user=ctypes.c_void_p(0)), (True, 3, []))
        # A null function with a user value: the count alone.
        self.result.value = UNTOUCHED
        self.assertTrue(self.lib.PlxRegistry_GetGUIDList(self.registry, GuidCallback(), self.user, b"/L", True,
                                                         ctypes.byref(self.result)))
        self.assertEqual(self.result.value, 3)

    def test_sorted_list_orders_by_the_value_and_keeps_tree_order_for_equal_values(self):
        self.lib.PlxRegNode_WriteInt32(self.entry("/L", "A", guid(1)), b"Order", 5)
        self.lib.PlxRegNode_WriteInt8(self.entry("/L", "B", guid(2)), b"Order", 2)
        self.lib.PlxRegNode_WriteInt64(self.entry("/L", "C", guid(3)), b"Order", 5)
        self.entry("/L", "D", guid(4))  # without "Order": skipped, not counted
        self.assertEqual(self.sorted_list("/L"), (True, 3, ["reset", guid(2), guid(1), guid(3)]))
        self.assertEqual(self.sorted_list("/L", reset=False), (True, 3, [guid(2), guid(1), guid(3)]))
        self.assertEqual(self.sorted_list("/Absent"), (True, -1, []))
        # A null path names the root, whose sub-node has no "Order".
        self.assertEqual(self.sorted_list(None), (True, 0, ["reset"]))
        # Negative numbers come first.
        self.lib.PlxRegNode_WriteInt32(self.node("/L/D"), b"Order", 0xFFFFFFFF)
        self.assertEqual(self.sorted_list("/L"), (True, 4, ["reset", guid(4), guid(2), guid(1), guid(3)]))

    def test_a_string_order_fails_the_sorted_list_before_any_call(self):
        self.lib.PlxRegNode_WriteInt32(self.entry("/L", "A", guid(1)), b"Order", 1)
        self.lib.PlxRegNode_WriteString(self.entry("/L", "B", guid(2)), b"Order", b"2", -1)
        self.assertEqual(self.sorted_list("/L"), (False, UNTOUCHED, []))
        self.assertEqual(self.error()[1:], (5, "Zantor::EMrvRegistry", CAST % ("ntString", "ntInt32")))

    # ---- the fixed lists ----

    def test_fixed_lists_write_one_without_their_node_and_call_nothing(self):
        for name, path, order in FIXED_LISTS:
            with self.subTest(name):
                self.calls.seen.clear()
                self.result.value = UNTOUCHED
                self.assertTrue(getattr(self.lib, name)(self.registry, self.calls.callback, self.user,
                                                        ctypes.byref(self.result)), self.error())
                self.assertEqual((self.result.value, self.calls.seen), (1, []))

    def test_fixed_lists_hand_out_their_node_in_their_order(self):
        for name, path, order in FIXED_LISTS:
            with self.subTest(name):
                # Tree order A, B. The list's own value puts B first; any other
                # value, or tree order, keeps A first.
                a, b_ = self.entry(path, "A", guid(1)), self.entry(path, "B", guid(2))
                for value, first_a, first_b in (("GlobalNumber", 2, 1), ("Order", 2, 1)):
                    if order is not None and value != order:
                        first_a, first_b = first_b, first_a
                    self.lib.PlxRegNode_WriteInt32(a, value.encode(), first_a)
                    self.lib.PlxRegNode_WriteInt32(b_, value.encode(), first_b)
                self.calls.seen.clear()
                self.result.value = UNTOUCHED
                self.assertTrue(getattr(self.lib, name)(self.registry, self.calls.callback, self.user,
                                                        ctypes.byref(self.result)), self.error())
                expected = [guid(1), guid(2)] if order is None else [guid(2), guid(1)]
                self.assertEqual((self.result.value, self.calls.seen), (0, ["reset"] + expected))

    def test_an_unknown_registry_handle_fails_and_leaves_the_result(self):
        self.result.value = UNTOUCHED
        self.assertFalse(self.lib.PlxRegistry_GetMediaChannels(0x7FFF0021, self.calls.callback, self.user,
                                                               ctypes.byref(self.result)))
        self.assertEqual((self.result.value, self.error()[1:]), (UNTOUCHED, (0, "Zantor::ZantorInvalidHandleException",
                                                                             "Invalid handle value")))


if __name__ == "__main__":
    unittest.main()
