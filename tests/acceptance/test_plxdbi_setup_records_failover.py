#!/usr/bin/env python3
"""libPlxDBI.so's failover host, DLSDSS and media channel id patching exports
through ctypes, with libPlxActions.so beside libPlxDBI.so for the patching.

C interface (after the registry handle; int32* result last; G is a GUID passed
by value as a 16-byte record):
  GetObsilaFailoverHosts(guidcb, user)
  AddObsilaFailoverHostIfNotExists / FindObsilaFailoverHostByHostname(name, host id out)
  GetObsilaFailoverHostname(G host, strcbW, int32, int32, user)
  AddObsilaFailoverMediaChannelsOnHost(G host, G media channel, bool enable, entry id out)
  RemoveObsilaFailoverMediaChannelsOnHost(G entry)
  GetObsilaFailoverMediaChannelsOnHost(guidcb, user, G host)
  Is/SetObsilaFailoverMediaChannelEnabled(G entry, bool* / bool)
  GetObsilaFailoverMediaChannel(G entry, media channel id out)
  Set/IsObsilaFailoverVCAAlgorithmsEnable(G entry, char* algorithm, bool / bool*)
  Get/SetObsilaFailoverVCAMetaDataSettings(G entry, bool* enable, int64* depth / bool, int64)
  GetDLSDSSSettings(id, int32* resolution, int32* h, int32* v)
  SetDLSDSSSettings(id in/out, int32* resolution, int32* h, int32* v)
  PatchMediaChannelIDActionsByOffset(int64 offset)
  PatchMediaChannelIDActionsByList(int64* old, int64* new, int32 count)
"""

import ctypes
import unittest

import plxactions_ctypes
from setup_records_case import (GuidCallback, ID, MISSING_VALUE, NEW, NONE, ZERO, P, RecordsCase, StringCallback,
                                Texts, Id, b, i32, i64, ids, p, wide)

I32, I64, BOOL = P(i32), P(i64), P(b)


class GuidValue(ctypes.Structure):
    _fields_ = [("Data1", ctypes.c_uint32), ("Data2", ctypes.c_uint16), ("Data3", ctypes.c_uint16),
                ("Data4", ctypes.c_uint8 * 8)]


def by_value(value):
    return GuidValue.from_buffer_copy(value)


G = GuidValue
SIGNATURES = {
    "PlxRegistry_GetObsilaFailoverHosts": [GuidCallback, p, I32],
    "PlxRegistry_AddObsilaFailoverHostIfNotExists": [p, ID, I32],
    "PlxRegistry_FindObsilaFailoverHostByHostname": [p, ID, I32],
    "PlxRegistry_GetObsilaFailoverHostname": [G, StringCallback, i32, i32, p, I32],
    "PlxRegistry_AddObsilaFailoverMediaChannelsOnHost": [G, G, b, ID, I32],
    "PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost": [G, I32],
    "PlxRegistry_GetObsilaFailoverMediaChannelsOnHost": [GuidCallback, p, G, I32],
    "PlxRegistry_IsObsilaFailoverMediaChannelEnabled": [G, BOOL, I32],
    "PlxRegistry_SetObsilaFailoverMediaChannelEnabled": [G, b, I32],
    "PlxRegistry_GetObsilaFailoverMediaChannel": [G, ID, I32],
    "PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable": [G, ctypes.c_char_p, b, I32],
    "PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable": [G, ctypes.c_char_p, BOOL, I32],
    "PlxRegistry_GetObsilaFailoverVCAMetaDataSettings": [G, BOOL, I64, I32],
    "PlxRegistry_SetObsilaFailoverVCAMetaDataSettings": [G, b, i64, I32],
    "PlxRegistry_GetDLSDSSSettings": [ID, I32, I32, I32, I32],
    "PlxRegistry_SetDLSDSSSettings": [ID, I32, I32, I32, I32],
    "PlxRegistry_PatchMediaChannelIDActionsByOffset": [i64, I32],
    "PlxRegistry_PatchMediaChannelIDActionsByList": [I64, I64, i32, I32],
}
HOSTS = "/Software/Clients/Obsila"
NAME_TAKEN = "Invalid node name. Value of same name exists."
NT_BOOL, NT_INT64 = 2, 6


class FailoverCase(RecordsCase):
    SIGNATURES = SIGNATURES

    def add_host(self, name):
        host = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_AddObsilaFailoverHostIfNotExists", wide(name), host.ref()), 0)
        return host.value

    def find_host(self, name, start=NEW):
        host = Id(start)
        return self.call("PlxRegistry_FindObsilaFailoverHostByHostname", wide(name), host.ref()), host.value

    def media_channel(self):
        return self.node_id(self.new_entry("/System/MediaChannels"))

    def add_channel(self, host, channel, enable=True):
        entry = Id(NEW)
        result = self.call("PlxRegistry_AddObsilaFailoverMediaChannelsOnHost", by_value(host), by_value(channel),
                           enable, entry.ref())
        return result, entry.value


class Hosts(FailoverCase):
    def test_add_twice_in_other_case_gives_one_host(self):
        first = self.add_host("Host1")
        self.assertEqual(self.add_host("HOST1"), first)
        self.assertEqual(self.listed("PlxRegistry_GetObsilaFailoverHosts"), (0, [first]))
        texts = Texts()
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverHostname", by_value(first), texts.callback,
                                   0x7FFFFFFF, -1, p(4)), 0)
        self.assertEqual(texts.decoded(2), {4: "Host1"})
        self.assertEqual(self.find_host("host1"), (0, first))

    def test_find_without_hosts_writes_nothing(self):
        self.assertEqual(self.listed("PlxRegistry_GetObsilaFailoverHosts"), (1, []))
        self.assertEqual(self.find_host("Host1"), (1, NEW))
        self.add_host("Host1")
        self.assertEqual(self.find_host("Host2"), (1, ZERO))

    def test_a_host_without_its_name_fails_the_search(self):
        self.new_entry(HOSTS)
        self.assertEqual(self.raises("PlxRegistry_FindObsilaFailoverHostByHostname", wide("x"), ids(NEW))[:2],
                         MISSING_VALUE)

    def test_hostname_of_no_node_gives_1(self):
        texts = Texts()
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverHostname", by_value(NEW), texts.callback, 0, 0,
                                   p(4)), 1)
        self.assertEqual(texts.calls, [])


class MediaChannelEntries(FailoverCase):
    def test_entries_added_listed_and_removed(self):
        host = self.add_host("h")
        channel = self.media_channel()
        self.assertEqual(self.add_channel(host, NEW), (14, NEW))
        self.assertEqual(self.add_channel(NEW, channel), (1, NEW))
        on_host = "PlxRegistry_GetObsilaFailoverMediaChannelsOnHost"
        self.assertEqual(self.listed(on_host, after_user=(by_value(host),)), (1, []))
        result, first = self.add_channel(host, channel, True)
        result, second = self.add_channel(host, channel, False)
        self.assertNotEqual(first, second)
        self.assertEqual(self.listed(on_host, after_user=(by_value(host),)), (0, [first, second]))
        self.assertEqual(self.value_type(self.node_of(first), "MediaChannel"), 17)
        enabled = b(False)
        self.assertEqual(self.call("PlxRegistry_IsObsilaFailoverMediaChannelEnabled", by_value(first),
                                   ctypes.byref(enabled)), 0)
        self.assertTrue(enabled.value)
        self.assertEqual(self.call("PlxRegistry_SetObsilaFailoverMediaChannelEnabled", by_value(first), False), 0)
        self.assertEqual(self.call("PlxRegistry_IsObsilaFailoverMediaChannelEnabled", by_value(first),
                                   ctypes.byref(enabled)), 0)
        self.assertFalse(enabled.value)
        target = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverMediaChannel", by_value(second), target.ref()), 0)
        self.assertEqual(target.value, channel)
        self.assertEqual(self.call("PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost", by_value(first)), 0)
        self.assertEqual(self.call("PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost", by_value(first)), 14)
        self.assertEqual(self.call("PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost", by_value(NEW)), 14)

    def test_media_channel_of_an_entry(self):
        entry = self.new_entry("/Anywhere")
        target = Id(NEW)
        self.assertEqual(self.raises("PlxRegistry_GetObsilaFailoverMediaChannel", by_value(self.node_id(entry)),
                                     target.ref())[:2], MISSING_VALUE)
        self.link(entry, "MediaChannel", None, 17)
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverMediaChannel", by_value(self.node_id(entry)),
                                   target.ref()), 1)
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverMediaChannel", by_value(NEW), target.ref()), 1)
        self.assertEqual(target.value, NEW)

    def test_algorithm_flags_named_after_the_algorithm(self):
        entry = self.new_entry("/Anywhere")
        entry_id = by_value(self.node_id(entry))
        flag = b(True)
        self.assertEqual(self.call("PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable", entry_id, b"Face",
                                   ctypes.byref(flag)), 0)
        self.assertFalse(flag.value)
        self.assertEqual(self.call("PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable", entry_id, b"Face", True), 0)
        self.assertEqual(self.value_type(entry, "FaceEnable"), NT_BOOL)
        self.assertEqual(self.call("PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable", entry_id, b"Face",
                                   ctypes.byref(flag)), 0)
        self.assertTrue(flag.value)
        self.assertEqual(self.call("PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable", entry_id, b"Plate",
                                   ctypes.byref(flag)), 0)
        self.assertFalse(flag.value)
        self.assertEqual(self.call("PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable", by_value(NEW), b"Face",
                                   True), 1)

    def test_metadata_settings(self):
        entry = self.new_entry("/Anywhere")
        entry_id = by_value(self.node_id(entry))
        enable, depth = b(True), i64(0)
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverVCAMetaDataSettings", entry_id,
                                   ctypes.byref(enable), ctypes.byref(depth)), 0)
        self.assertEqual((enable.value, depth.value), (False, 1296000000))
        self.assertEqual(self.call("PlxRegistry_SetObsilaFailoverVCAMetaDataSettings", entry_id, True, 1 << 40), 0)
        self.assertEqual(self.value_type(entry, "MetaDataDepth"), NT_INT64)
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverVCAMetaDataSettings", entry_id,
                                   ctypes.byref(enable), ctypes.byref(depth)), 0)
        self.assertEqual((enable.value, depth.value), (True, 1 << 40))
        self.assertEqual(self.call("PlxRegistry_GetObsilaFailoverVCAMetaDataSettings", by_value(NEW),
                                   ctypes.byref(enable), ctypes.byref(depth)), 1)


class DlsDss(FailoverCase):
    def settings(self, node):
        values = [i32(-1), i32(-1), i32(-1)]
        result = self.call("PlxRegistry_GetDLSDSSSettings", ids(node), *[ctypes.byref(v) for v in values])
        return result, [v.value for v in values]

    def test_create_update_and_second_creation(self):
        node = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetDLSDSSSettings", node.ref(), ctypes.byref(i32(640)),
                                   ctypes.byref(i32(32)), ctypes.byref(i32(24))), 0)
        created = self.node_of(node.value)
        self.assertEqual(created, self.node("/System/GlobalSettings/DLSDSSSettings", False))
        modified = b(False)
        self.assertTrue(self.lib.PlxRegNode_Modified(created, ctypes.byref(modified)))
        self.assertTrue(modified.value)
        self.assertEqual(self.settings(node.value), (0, [640, 32, 24]))
        self.assertEqual(self.raises("PlxRegistry_SetDLSDSSSettings", ids(NEW), ctypes.byref(i32(1)),
                                     ctypes.byref(i32(1)), ctypes.byref(i32(1)))[2], NAME_TAKEN)
        self.assertEqual(self.call("PlxRegistry_SetDLSDSSSettings", node.ref(), ctypes.byref(i32(800)),
                                   ctypes.byref(i32(-5)), ctypes.byref(i32(0))), 0)
        self.assertEqual(self.settings(node.value), (0, [800, -5, 0]))

    def test_name_held_by_a_value_refuses_creation(self):
        self.write_int32(self.node("/System/GlobalSettings"), "DLSDSSSettings", 1)
        error = self.raises("PlxRegistry_SetDLSDSSSettings", ids(NEW), ctypes.byref(i32(1)), ctypes.byref(i32(1)),
                            ctypes.byref(i32(1)))
        self.assertEqual(error[2], NAME_TAKEN)

    def test_unknown_node_and_defaults(self):
        self.assertEqual(self.settings(NONE), (53, [-1, -1, -1]))
        self.assertEqual(self.call("PlxRegistry_SetDLSDSSSettings", ids(NONE), ctypes.byref(i32(1)),
                                   ctypes.byref(i32(1)), ctypes.byref(i32(1))), 53)
        bare = self.node("/System/GlobalSettings/DLSDSSSettings")
        self.assertEqual(self.settings(self.node_id(bare)), (0, [0, 0, 0]))


def external(number):
    return '@ ActivateExternalProcess (Channel: { %d, 3, "Gate" })' % number


def failover(primary, secondary):
    return ('@ IPCamFailoverNotification (PrimaryChannel: { %d, 1, "A" }, SecondaryChannel: { %d, 2, "B" })'
            % (primary, secondary))


# No media channel parameter of a patched domain; spaced unlike the library's text.
VIEWER = '@  CameraCycleNext   (Viewer: {10,4,"Wall"}  )'


class Patching(FailoverCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.plx = plxactions_ctypes.PlxActions(plxactions_ctypes.REAL_LIBRARY)

    def rendered(self, text):
        """"@" and the action library's text of the action the text's template makes."""
        template, _ = self.plx.create_from_text(text)
        self.assertTrue(template, text)
        action = self.plx.action_of(template)
        try:
            return "@" + self.plx.store_text(action)
        finally:
            self.plx.close(action)
            self.plx.close(template)

    def entry(self, list_path, text, order=0):
        node = self.new_entry(list_path)
        self.write_int32(node, "Order", order)
        self.write_wide(node, "Value", text)
        return node

    def lists(self):
        """A reaction, a blocking filter action and an event's on-start action."""
        rule = self.node("/System/BehaviouralRules/0000")
        self.write_int32(rule, "Order", 0)
        blocking = self.node("/System/BlockingFilters/0000")
        self.write_int32(blocking, "Order", 0)
        event = self.node("/System/Events/0000")
        self.write_int32(event, "Order", 0)
        return ("/System/BehaviouralRules/0000/Reactions", "/System/BlockingFilters/0000/FilterActions",
                "/System/Events/0000/OnStart")

    def text(self, node):
        return self.read_wide(node, "Value")

    def test_offset_moves_positive_ids_of_every_list(self):
        paths = self.lists()
        fives = [self.entry(path, external(5)) for path in paths]
        zero = self.entry(paths[0], external(0), 1)
        negative = self.entry(paths[1], external(-3), 1)
        viewer = self.entry(paths[2], VIEWER, 1)
        self.assertEqual(self.call("PlxRegistry_PatchMediaChannelIDActionsByOffset", 1000), 0)
        expected = self.rendered(external(1005))
        self.assertTrue(expected.startswith("@ActivateExternalProcess"), expected)
        for node in fives:
            self.assertEqual(self.text(node), expected)
        self.assertEqual(self.text(zero), external(0))
        self.assertEqual(self.text(negative), external(-3))
        self.assertEqual(self.text(viewer), VIEWER)

    def test_table_maps_each_id_once(self):
        paths = self.lists()
        pair = self.entry(paths[0], failover(1, 2))
        one = self.entry(paths[1], external(1))
        unmapped = self.entry(paths[2], external(7))
        old, new = (i64 * 2)(1, 2), (i64 * 2)(2, 3)
        self.assertEqual(self.call("PlxRegistry_PatchMediaChannelIDActionsByList", old, new, 2), 0)
        self.assertEqual(self.text(pair), self.rendered(failover(2, 3)))
        self.assertEqual(self.text(one), self.rendered(external(2)))
        self.assertEqual(self.text(unmapped), external(7))

    def test_no_table_gives_1_and_leaves_the_tree(self):
        paths = self.lists()
        self.entry(paths[0], external(1))
        before = self.xml()
        old, new = (i64 * 1)(1), (i64 * 1)(2)
        for arguments in ((old, new, 0), (old, new, -1), (None, new, 1), (old, None, 1)):
            self.assertEqual(self.call("PlxRegistry_PatchMediaChannelIDActionsByList", *arguments), 1)
        self.assertEqual(self.xml(), before)


if __name__ == "__main__":
    unittest.main()
