#!/usr/bin/env python3
"""libPlxDBI.so's template exports through ctypes against plx_fake_server on
127.0.0.1, logged in. Setup command group 3 (after the frame and the status
byte):
  7/14/22/24 list templates of kinds 0/2/100/110: 16-byte id, u8 flag
             -> template trees one after another (the tree's binary form)
  8/15/23/25 read one template: first id, second id -> one tree
  9          template commands, one-way: per element the 16-byte operation id
             (by kind and by whether a tree is given), first id, second id,
             then the tree's chain when a registry handle is given

C interface:
  TTemplateCommand (48 bytes): u32 StructSize | i32 kind | u32 registry handle |
    u32 unused | 16 bytes first id | 16 bytes second id
  bool PlxServer_EnumTemplates(uint32 server, int32 kind, const uint8* id, void* user,
                               void (*callback)(void* user, const uint32* handle, int32 zero), bool flag)
  bool PlxRegistry_ReadTemplate(uint32 registry, int32 kind, const uint8* first, const uint8* second)
  bool PlxServer_WriteTemplates(uint32 server, const TTemplateCommand*, int32 count)
"""

import ctypes
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import plx_package_files as tree  # noqa: E402
import test_plxdbi_setup_transfer_exports as transfer  # noqa: E402
from netns import run_isolated  # noqa: E402
from plx_package_files import node  # noqa: E402
from test_plxdbi_data_exports import load  # noqa: E402

b, i32, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
P = ctypes.POINTER
HandleCallback = ctypes.CFUNCTYPE(None, p, P(u32), i32)

STRUCT_SIZE = "Invalid TTemplateCommand.StructSize."
INVALID_HANDLE = "Invalid handle value"
REMOTE_REQUIRED = "Command not implemented: Remote database required."


SIGNATURES = dict(transfer.SIGNATURES, **{
    "PlxDBI_CreateLocalFileA": [P(u32), ctypes.c_char_p],
    "PlxServer_EnumTemplates": [u32, i32, ctypes.c_char_p, p, HandleCallback, b],
    "PlxRegistry_ReadTemplate": [u32, i32, ctypes.c_char_p, ctypes.c_char_p],
    "PlxServer_WriteTemplates": [u32, p, i32],
})

CHANNEL = bytes(range(0x10, 0x20))
TEMPLATE = bytes(range(0x20, 0x30))
ROOT = bytes(range(0xA0, 0xB0))
FIRST_TREE = node("", [tree.i32("Order", 1), node("Params", [tree.i32("p", 7)], bytes([0x61]) * 16)],
                  bytes([0x60]) * 16)
SECOND_TREE = node("", [tree.i32("Order", 2)], bytes([0x70]) * 16)
WITH_TREE_KIND_0 = bytes.fromhex("C6 D7 41 FC 2C 07 87 42 9C 3C 0E DA 6F 13 2F D0")
WITHOUT_TREE_KIND_0 = bytes.fromhex("A8 E2 10 77 AF 62 96 4D BF 27 67 8E 7B F0 0D CD")


def commands(*elements):
    """TTemplateCommand elements of (size, kind, handle, first, second), each
    `size` bytes from the last."""
    stride = elements[0][0]
    data = ctypes.create_string_buffer(max(stride, 48) * len(elements))
    for index, (size, kind, handle, first, second) in enumerate(elements):
        struct.pack_into("<IiII16s16s", data, index * stride, size, kind, handle, 0, first, second)
    return data


class TemplateExports(transfer.RegistryOnServer):
    folder_prefix = "halcyra-template-exports-"
    load_library = staticmethod(lambda: load(SIGNATURES))

    def enum(self, kind, user=1, flag=True):
        handles = []
        callback = HandleCallback(lambda context, handle, zero: handles.append((context, handle[0], zero)))
        done = self.lib.PlxServer_EnumTemplates(self.remote, kind, CHANNEL, p(user), callback, flag)
        return done, handles

    # ---- listing ----

    def test_a_kind_without_commands_sends_and_calls_nothing(self):
        for kind in (1, 3, 5, 101):
            done, handles = self.enum(kind)
            self.ok(done)
            self.assertEqual(handles, [])
        self.assertEqual(self.sent(), [])

    def test_each_tree_of_the_answer_becomes_a_registry_handle_of_the_caller(self):
        self.server.on(3, 7, lambda request: fake.Answer(FIRST_TREE + SECOND_TREE))
        done, handles = self.enum(0, user=0x5A)
        self.ok(done)
        (request,) = self.sent(7)
        self.assertEqual(request.payload, CHANNEL + b"\x01")
        self.assertEqual([(context, zero) for context, _, zero in handles], [(0x5A, 0), (0x5A, 0)])
        trees = [self.tree_bytes(handle) for _, handle, _ in handles]
        self.assertEqual(trees, [FIRST_TREE, SECOND_TREE])
        for _, handle, _ in handles:
            self.ok(self.lib.PlxRegistry_Destroy(handle))
            self.assertFalse(self.lib.PlxRegistry_Destroy(handle))
            self.assertEqual(self.error()[3], INVALID_HANDLE)

    def test_listing_commands_by_kind_and_the_flag_byte(self):
        for kind, command in ((2, 14), (100, 22), (110, 24)):
            self.server.on(3, command, lambda request: fake.Answer(b""))
            done, handles = self.enum(kind, flag=False)
            self.ok(done)
            self.assertEqual(handles, [])
            (request,) = self.sent(command)
            self.assertEqual(request.payload, CHANNEL + b"\x00")

    def test_without_a_user_value_the_handles_are_made_but_not_handed_out(self):
        self.server.on(3, 7, lambda request: fake.Answer(FIRST_TREE))
        done, handles = self.enum(0, user=0)
        self.ok(done)
        self.assertEqual(handles, [])
        self.assertEqual(len(self.sent(7)), 1)

    def test_ten_thousand_listings_without_a_taker_leave_no_handle_behind(self):
        self.server.on(3, 7, lambda request: fake.Answer(FIRST_TREE + SECOND_TREE))
        before = self.bound_registry(self.remote)
        callback = HandleCallback(lambda context, handle, zero: None)
        for user, function in [(0, callback)] * 5000 + [(1, HandleCallback())] * 5000:
            self.ok(self.lib.PlxServer_EnumTemplates(self.remote, 0, CHANNEL, p(user), function, True))
        after = self.bound_registry(self.remote)
        self.assertEqual(len(self.sent(7)), 10000)
        # No handle given out between the two is a registry handle.
        left = [handle for handle in range(before + 1, after) if self.lib.PlxRegistry_Destroy(handle)]
        self.assertEqual(len(left), 0, "still registry handles: %s ..." % left[:5])

    def test_a_truncated_tree_in_the_answer_fails_the_export(self):
        self.server.on(3, 7, lambda request: fake.Answer(FIRST_TREE + SECOND_TREE[:-3]))
        done, handles = self.enum(0)
        self.assertFalse(done)
        self.assertEqual(handles, [])

    def test_a_local_server_has_no_templates(self):
        local = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileA(ctypes.byref(local), b"local"))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        callback = HandleCallback(lambda context, handle, zero: None)
        self.assertFalse(self.lib.PlxServer_EnumTemplates(local.value, 0, CHANNEL, p(1), callback, True))
        self.assertEqual(self.error()[3], REMOTE_REQUIRED)
        data = commands((48, 0, 0, CHANNEL, TEMPLATE))
        self.assertFalse(self.lib.PlxServer_WriteTemplates(local.value, data, 1))
        self.assertEqual(self.error()[3], REMOTE_REQUIRED)

    # ---- reading one ----

    def test_reading_one_template_merges_its_tree_into_the_registry(self):
        registry = self.registry
        self.put_tree(node("", [node("Kept", [], bytes([0x33]) * 16)], ROOT))
        answered = node("", [node("Read", [tree.i32("v", 4)], bytes([0x44]) * 16)], ROOT)
        self.server.on(3, 15, lambda request: fake.Answer(answered))
        self.ok(self.lib.PlxRegistry_ReadTemplate(registry, 2, CHANNEL, TEMPLATE))
        (request,) = self.sent(15)
        self.assertEqual(request.payload, CHANNEL + TEMPLATE)
        self.assertEqual(self.tree_bytes(registry),
                         node("", [node("Kept", [], bytes([0x33]) * 16),
                                   node("Read", [tree.i32("v", 4)], bytes([0x44]) * 16)], ROOT))

    def test_reading_by_kind(self):
        registry = self.registry
        for kind, command in ((0, 8), (100, 23), (110, 25)):
            self.server.on(3, command, lambda request: fake.Answer(node("", [], ROOT)))
            self.ok(self.lib.PlxRegistry_ReadTemplate(registry, kind, CHANNEL, TEMPLATE))
            self.assertEqual([r.payload for r in self.sent(command)], [CHANNEL + TEMPLATE])
        self.ok(self.lib.PlxRegistry_ReadTemplate(registry, 1, CHANNEL, TEMPLATE))
        self.assertEqual(len(self.sent()), 3)

    # ---- writing ----

    def test_element_sizes_are_checked_before_anything_is_sent(self):
        data = commands((48, 0, 0, CHANNEL, TEMPLATE), (52, 0, 0, CHANNEL, TEMPLATE))
        self.assertFalse(self.lib.PlxServer_WriteTemplates(self.remote, data, 2))
        self.assertEqual(self.error()[1:], (1000, "Zantor::EMrvRegistry", STRUCT_SIZE))
        data = commands((44, 0, 0, CHANNEL, TEMPLATE))
        self.assertFalse(self.lib.PlxServer_WriteTemplates(self.remote, data, 1))
        self.assertEqual(self.error()[3], STRUCT_SIZE)
        data = commands((48, 0, 0x7FFF0009, CHANNEL, TEMPLATE))
        self.assertFalse(self.lib.PlxServer_WriteTemplates(self.remote, data, 1))
        self.assertEqual(self.error()[3], INVALID_HANDLE)
        self.assertEqual(self.server.oneway, [])
        self.assertEqual(self.sent(), [])

    def test_commands_carry_their_operation_ids_the_ids_and_the_trees(self):
        registry = self.registry
        template_tree = node("", [tree.i32("Order", 3)], TEMPLATE)
        self.put_tree(template_tree)
        second = bytes(range(0x40, 0x50))
        data = commands((52, 0, registry, CHANNEL, TEMPLATE), (52, 0, 0, CHANNEL, second),
                        (52, 5, 0, second, TEMPLATE), (52, 2, 0, CHANNEL, TEMPLATE))
        # No handler for the command: the server never answers it.
        self.ok(self.lib.PlxServer_WriteTemplates(self.remote, data, 4))
        (request,) = self.oneway()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 9))
        without_tree_kind_2 = bytes.fromhex("CD 6E B0 E5 99 F0 4D 40 AD 16 7D 4C 3C AE C6 6D")
        self.assertEqual(request.payload,
                         WITH_TREE_KIND_0 + CHANNEL + TEMPLATE + template_tree
                         + WITHOUT_TREE_KIND_0 + CHANNEL + second
                         + bytes(16) + second + TEMPLATE
                         + without_tree_kind_2 + CHANNEL + TEMPLATE)
        self.assertEqual(self.sent(), [])

    def test_no_elements_send_an_empty_command(self):
        self.ok(self.lib.PlxServer_WriteTemplates(self.remote, None, 0))
        (request,) = self.oneway()
        self.assertEqual((request.command, request.payload), (9, b""))


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
