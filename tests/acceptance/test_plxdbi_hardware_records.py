#!/usr/bin/env python3
"""libPlxDBI.so's setup record exports of hardware modules, camera channels,
media channels and analytics templates through ctypes, on unbound registries
(PlxServer_CreateRegistry with server 0) whose trees come from setup files
written here (plx_package_files: the tree's binary form).

Every export takes the registry handle first and an int32 result pointer last
(PlxRegistry_IsTelecontrolCamera: a one-byte flag); it returns false only when
an error was raised, the result then untouched. Ids are 16 bytes in GUID
memory layout. GUID callback: (user, id or NULL for the reset call, NULL);
string callbacks: (user, text, length in bytes or UTF-16 units).

Tree values used: 2 bool (1 byte), 5 int32, 6 int64, 7 generator (int64),
12 narrow string, 18 wide string (uint32 byte count, then the bytes), 16 link
deleted with its target and 17 link deleting its holder (16-byte target).
"""

import ctypes
import os
import shutil
import struct
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_package_files as tree  # noqa: E402
import test_plxdbi_config_tree_exports as tree_exports  # noqa: E402
import test_plxdbi_setup_files as files  # noqa: E402
from setup_records_case import GuidCallback, RecordCalls, bind_exports  # noqa: E402
from test_plxdbi_data_exports import LIBRARY  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402

b, i32, i64, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_int64, ctypes.c_uint32, ctypes.c_void_p
P = ctypes.POINTER
StringCallback = ctypes.CFUNCTYPE(None, p, p, i32)
ID = ctypes.c_char_p
R = P(i32)

SIGNATURES = {
    "PlxDBIGetLastError": [P(ErrorInfo)],
    "PlxServer_CreateRegistry": [u32, P(u32)],
    "PlxRegistry_Destroy": [u32],
    "PlxRegistry_LoadFileA": [u32, ctypes.c_char_p, P(i32), b],
    "PlxRegistry_FindNode": [u32, ctypes.c_char_p, P(p)],
    "PlxRegistry_FindNodeGUID": [u32, ID, P(p)],
    "PlxRegNode_AsMrvXML": [p, StringCallback, p],
    "PlxRegNode_ReadGenerator": [p, ctypes.c_char_p, b, P(i64), P(i64), P(b)],
    "PlxRegNode_DeleteValue": [p, ctypes.c_char_p, P(b)],
    "PlxRegNode_ValueExists": [p, ctypes.c_char_p, P(b)],
    "PlxRegNode_NodeID": [p, p],
    "PlxRegNode_WriteBool": [p, ctypes.c_char_p, b],
    "PlxRegistry_GetHardwareDSPs": [u32, GuidCallback, ID, p, R],
    "PlxRegistry_GetHardwareInputs": [u32, GuidCallback, ID, p, R],
    "PlxRegistry_GetHardwareOutputs": [u32, GuidCallback, ID, p, R],
    "PlxRegistry_GetHardwareModuleSettings": [u32, StringCallback, StringCallback, ID, p, P(b), p, p, p, R],
    "PlxRegistry_SetHardwareModuleSettings": [u32, p, ctypes.c_char_p, b, p, ctypes.c_char_p,
                                              ctypes.c_char_p, R],
    "PlxRegistry_GetHardwareDSPSettings": [u32, StringCallback, ID, P(i32), p, R],
    "PlxRegistry_SetHardwareDSPSettings": [u32, ID, p, i32, ctypes.c_char_p, R],
    "PlxRegistry_GetIPCameraAddress": [u32, StringCallback, ID, p, R],
    "PlxRegistry_SetIPCameraAddress": [u32, ID, p, R],
    "PlxRegistry_GetHardwareIOSettings": [u32, ID, P(i32), R],
    "PlxRegistry_SetHardwareIOSettings": [u32, ID, p, i32, R],
    "PlxRegistry_GetIPCameraChannelPTZ": [u32, ID, P(b), R],
    "PlxRegistry_SetIPCameraChannelPTZ": [u32, ID, b, R],
    "PlxRegistry_GetFishEyeDewarpingCameraChannel": [u32, ID, P(b), R],
    "PlxRegistry_IsFishEyeCam": [u32, ID, P(b), R],
    "PlxRegistry_GetFishEyeDewarpingSettings": [u32, ID, StringCallback, p, R],
    "PlxRegistry_GetPrivacyMaskingSettings": [u32, ID, ID, StringCallback, p, R],
    "PlxRegistry_GetMediaChannelSettings": [u32, StringCallback, ID, P(i64), P(i32), P(b), p, p, R],
    "PlxRegistry_SetMediaChannelSettings": [u32, p, i32, b, p, p, R],
    "PlxRegistry_FindMediaChannelByGlobalID": [u32, i32, P(p), R],
    "PlxRegistry_GetMediaChannelHardwareAssignment": [u32, ID, p, p, R],
    "PlxRegistry_SetMediaChannelHardwareAssignment": [u32, ID, ID, R],
    "PlxRegistry_GetMediaChannelTelecontrolAssignment": [u32, ID, p, p, p, R],
    "PlxRegistry_IsTelecontrolCamera": [u32, ID, P(ctypes.c_uint8)],
    "PlxRegistry_GetAVChannelTestPattern": [u32, ID, P(b), R],
    "PlxRegistry_SetAVChannelTestPattern": [u32, ID, b, R],
    "PlxRegistry_GetIASTemplates": [u32, GuidCallback, ID, i32, p, R],
    "PlxRegistry_GetIASTemplateCommonSettings": [u32, StringCallback, p, ID, p, R, R],
    "PlxRegistry_GetIASChannelActive": [u32, ID, i32, P(b), R],
    "PlxRegistry_SetIASChannelActive": [u32, ID, i32, b, R],
    "PlxRegistry_GetTemplateChannelActive": [u32, i32, ID, P(b), R],
    "PlxRegistry_SetTemplateChannelActive": [u32, i32, ID, b, R],
    "PlxRegistry_GetVMDTemplateSettings": [u32, StringCallback, ID, R, p, p, R],
    "PlxRegistry_SetVMDTemplateSettings": [u32, ID, p, R, p, p, R],
}


def guid_text(text):
    return uuid.UUID(text).bytes_le


NEW_ENTRY = guid_text("198175B9-D90E-4BBA-B823-A900487A70AB")
NEW_MEDIA_CHANNEL = guid_text("4C15AA02-F677-4D4B-9036-CC84EDC07125")
NEW_INPUT = guid_text("11CE98C9-8F54-4DE3-BA88-DDD50DE977EE")
NEW_OUTPUT = guid_text("0A2148C4-B0DB-4BA5-A671-66C52013F18E")
NULL_ID = guid_text("80BFCFF9-3684-496E-889B-A7133CD430EF")
ZERO = bytes(16)
XML_DECLARATION = "<?xml version='1.0' encoding='utf-8' ?>\r\n"


def u16(text):
    """A zero-terminated UTF-16 text for the W arguments."""
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def g(number):
    """A fixed id of the trees below."""
    return bytes([0x5C, number]) + bytes(range(2, 16))


def flag(name, on):
    return tree.value(2, name, bytes([1 if on else 0]))


def i64_value(name, number):
    return tree.value(6, name, struct.pack("<q", number))


def wide(name, text):
    data = text.encode("utf-16-le")
    return tree.value(18, name, struct.pack("<I", len(data)) + data)


def link(name, target, kind=16):
    return tree.value(kind, name, target)


def node(name, items, node_id=None):
    return tree.node(name, items, node_id)


def path(names, items):
    """Nested nodes along the names, the items in the last."""
    for name in reversed(names):
        items = [node(name, items)]
    return items[0]


def modules(*entries):
    return path(["Hardware", "HardwareModules"], list(entries))


def module(number, channels=(), subtype="x", type_text="ipcam", child="modulechannels", extra=()):
    items = [tree.text("serialnumber", "SN-%d" % number), flag("Active", True), wide("modulename", "Camera %d" % number),
             tree.text("type", type_text), tree.text("subtype", subtype)] + list(extra)
    if channels:
        items.append(node(child, list(channels)))
    return node("%04d" % number, items, g(number))


def channel(number, node_id, *items):
    return node("%04d" % number, [tree.i32("id", number)] + list(items), node_id)


def media_channels(*entries):
    return path(["System", "MediaChannels"], list(entries))


def media_channel(number, node_id, hardware=None, *items):
    values = [i64_value("MappedID", number), tree.i32("GlobalNumber", number), wide("Name", "MC %d" % number)]
    if hardware is not None:
        values.append(link("HardwareChannel", hardware))
    return node("%04d" % number, values + list(items), node_id)


def templates(kind_node, *entries):
    return node("IASSettings", [node(kind_node, list(entries))])


def template(number, order=None, name=None, node_id=None):
    items = []
    if order is not None:
        items.append(tree.i32("Order", order))
    if name is not None:
        items.append(wide("Name", name))
    items.append(node("Params", [tree.i32("Area", number)]))
    return node("%04d" % number, items, node_id or g(0xE0 + number))


class Records(RecordCalls, unittest.TestCase):
    UNTOUCHED = -99

    @classmethod
    def setUpClass(cls):
        cls.lib = ctypes.CDLL(LIBRARY)
        bind_exports(cls.lib, SIGNATURES)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hardware-records-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.registry = self.new_registry()

    def new_registry(self):
        handle = u32()
        self.ok(self.lib.PlxServer_CreateRegistry(0, ctypes.byref(handle)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, handle.value)
        return handle.value

    def load(self, *items):
        file_path = os.path.join(self.dir, "in.set")
        with open(file_path, "wb") as handle:
            handle.write(files.setup_file(node("", list(items), bytes(range(0xA0, 0xB0)))))
        self.ok(self.lib.PlxRegistry_LoadFileA(self.registry, file_path.encode(), ctypes.byref(i32()), False))

    error, ok = tree_exports.TreeCase.error, tree_exports.TreeCase.ok

    def call(self, name, *arguments):
        """The export's result code after a successful call."""
        done, result = self.run_export(name, *arguments)
        self.ok(done)
        return result

    def node_of(self, node_id):
        handle = p()
        self.ok(self.lib.PlxRegistry_FindNodeGUID(self.registry, node_id, ctypes.byref(handle)))
        self.assertTrue(handle.value)
        return handle

    def xml_of(self, node_id):
        texts = []
        callback = StringCallback(lambda user, data, count: texts.append(ctypes.string_at(data, count).decode()))
        self.ok(self.lib.PlxRegNode_AsMrvXML(self.node_of(node_id), callback, p(1)))
        return texts[0]

    def texts(self, wide_texts=False):
        """A string callback and the texts it received by user value."""
        got = {}

        def take(user, data, count):
            raw = ctypes.string_at(data, count * 2 if wide_texts else count)
            got[user] = raw.decode("utf-16-le" if wide_texts else "utf-8")

        return StringCallback(take), got

    def ids(self):
        got = []
        callback = GuidCallback(lambda user, data, reserved: got.append(
            None if data is None else ctypes.string_at(data, 16)))
        return callback, got

    def delete_value(self, node_id, name):
        self.ok(self.lib.PlxRegNode_DeleteValue(self.node_of(node_id), name.encode(), ctypes.byref(b())))


class HardwareModules(Records):
    def test_channel_lists_of_a_module(self):
        self.load(modules(module(1, [channel(1, g(0x11)), channel(0, g(0x10))]),
                          module(2, [channel(0, g(0x20))], child="Inputs"),
                          module(3, [channel(0, g(0x30)), channel(1, g(0x31))], child="Outputs")))
        for export, module_id, expected in (("PlxRegistry_GetHardwareDSPs", g(1), [g(0x10), g(0x11)]),
                                            ("PlxRegistry_GetHardwareInputs", g(2), [g(0x20)]),
                                            ("PlxRegistry_GetHardwareOutputs", g(3), [g(0x30), g(0x31)])):
            callback, got = self.ids()
            self.assertEqual(self.call(export, callback, module_id, p(1)), 0)
            self.assertEqual(got, [None] + expected, export)
            callback, got = self.ids()
            self.assertEqual(self.call(export, callback, g(0x77), p(1)), 11)
            without_child = g(2) if export == "PlxRegistry_GetHardwareDSPs" else g(1)
            self.assertEqual(self.call(export, callback, without_child, p(1)), 1)
            self.assertEqual(got, [])

    def test_module_settings_need_all_five_values(self):
        self.load(modules(module(1)))
        narrow, got = self.texts()
        wide_callback, wide_got = self.texts(True)
        active = b(False)
        self.assertEqual(self.call("PlxRegistry_GetHardwareModuleSettings", narrow, wide_callback, g(1), p(1),
                                   ctypes.byref(active), p(2), p(3), p(4)), 0)
        self.assertTrue(active.value)
        self.assertEqual(got, {1: "SN-1", 3: "ipcam", 4: "x"})
        self.assertEqual(wide_got, {2: "Camera 1"})
        self.assertEqual(self.call("PlxRegistry_GetHardwareModuleSettings", narrow, wide_callback, g(9), p(1),
                                   ctypes.byref(active), p(2), p(3), p(4)), 11)
        for missing in ("serialnumber", "Active", "modulename", "type", "subtype"):
            self.load(modules(module(1)))
            self.delete_value(g(1), missing)
            got.clear()
            self.assertEqual(self.call("PlxRegistry_GetHardwareModuleSettings", narrow, wide_callback, g(1), p(1),
                                       ctypes.byref(active), p(2), p(3), p(4)), 1, missing)
            self.assertEqual(got, {})

    def test_a_new_module_id_creates_a_module_and_an_unknown_one_gives_1(self):
        created = ctypes.create_string_buffer(NEW_ENTRY, 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareModuleSettings", created, b"SN", True, u16("Name"), b"plugin",
                                   b"sub"), 0)
        self.assertNotEqual(created.raw, NEW_ENTRY)
        narrow, got = self.texts()
        self.assertEqual(self.call("PlxRegistry_GetHardwareModuleSettings", narrow, StringCallback(), created.raw,
                                   p(1), None, None, p(3), None), 0)
        self.assertEqual(got, {1: "SN", 3: "plugin"})
        unknown = ctypes.create_string_buffer(g(0x7E), 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareModuleSettings", unknown, b"SN", True, u16("Name"), b"t",
                                   b"s"), 1)

    def test_dsp_settings_and_their_function_package(self):
        self.load(modules(module(1, [channel(3, g(0x13))])))
        narrow, got = self.texts()
        number = i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetHardwareDSPSettings", narrow, g(0x13), ctypes.byref(number), p(1)), 0)
        self.assertEqual((number.value, got), (3, {1: "not assigned"}))

        stored = ctypes.create_string_buffer(g(0x13), 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareDSPSettings", g(1), stored, 4, b"motion"), 0)
        self.assertEqual(self.call("PlxRegistry_GetHardwareDSPSettings", narrow, g(0x13), ctypes.byref(number), p(1)), 0)
        self.assertEqual((number.value, got), (4, {1: "motion"}))
        self.assertEqual(self.call("PlxRegistry_SetHardwareDSPSettings", g(1), stored, 4, None), 0)
        exists = b(True)
        self.ok(self.lib.PlxRegNode_ValueExists(self.node_of(g(0x13)), b"functionpackage", ctypes.byref(exists)))
        self.assertFalse(exists.value)

        # A new channel of the module; 11 for a new one of an unknown module, 12 for an unknown channel.
        created = ctypes.create_string_buffer(NEW_ENTRY, 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareDSPSettings", g(1), created, 9, b"lpr"), 0)
        callback, ids = self.ids()
        self.assertEqual(self.call("PlxRegistry_GetHardwareDSPs", callback, g(1), p(1)), 0)
        self.assertEqual(ids, [None, created.raw, g(0x13)])  # "0000" before "0003"
        created = ctypes.create_string_buffer(NEW_ENTRY, 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareDSPSettings", g(0x70), created, 9, b"lpr"), 11)
        self.assertEqual(created.raw, NEW_ENTRY)
        unknown = ctypes.create_string_buffer(g(0x71), 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareDSPSettings", g(1), unknown, 9, b"lpr"), 12)

        self.assertEqual(self.call("PlxRegistry_GetHardwareDSPSettings", narrow, g(0x71), ctypes.byref(number), p(1)),
                         12)
        self.delete_value(g(0x13), "id")
        self.assertEqual(self.call("PlxRegistry_GetHardwareDSPSettings", narrow, g(0x13), ctypes.byref(number), p(1)), 1)

    def test_io_entries_by_the_new_input_and_output_ids(self):
        self.load(modules(module(1)))
        for new_id, child in ((NEW_INPUT, "Inputs"), (NEW_OUTPUT, "Outputs")):
            unknown_module = ctypes.create_string_buffer(new_id, 16)
            self.assertEqual(self.call("PlxRegistry_SetHardwareIOSettings", g(0x70), unknown_module, 5), 11)
            self.assertEqual(unknown_module.raw, new_id)
            created = ctypes.create_string_buffer(new_id, 16)
            self.assertEqual(self.call("PlxRegistry_SetHardwareIOSettings", g(1), created, 5), 0)
            self.assertNotEqual(created.raw, new_id)
            number = i32()
            self.assertEqual(self.call("PlxRegistry_GetHardwareIOSettings", created.raw, ctypes.byref(number)), 0)
            self.assertEqual(number.value, 5)
            callback, ids = self.ids()
            export = "PlxRegistry_GetHardwareInputs" if child == "Inputs" else "PlxRegistry_GetHardwareOutputs"
            self.assertEqual(self.call(export, callback, g(1), p(1)), 0)
            self.assertEqual(ids, [None, created.raw])
        unknown = ctypes.create_string_buffer(g(0x72), 16)
        self.assertEqual(self.call("PlxRegistry_SetHardwareIOSettings", g(1), unknown, 5), 12)
        self.assertEqual(self.call("PlxRegistry_GetHardwareIOSettings", g(0x72), ctypes.byref(i32())), 12)

    def test_ip_camera_address(self):
        self.load(modules(module(1)))
        callback, got = self.texts(True)
        self.assertEqual(self.call("PlxRegistry_GetIPCameraAddress", callback, g(1), p(1)), 1)
        self.assertEqual(self.call("PlxRegistry_SetIPCameraAddress", g(1), u16("10.0.0.9")), 0)
        self.assertEqual(self.call("PlxRegistry_GetIPCameraAddress", callback, g(1), p(1)), 0)
        self.assertEqual(got, {1: "10.0.0.9"})
        self.assertEqual(self.call("PlxRegistry_GetIPCameraAddress", callback, g(9), p(1)), 11)
        self.assertEqual(self.call("PlxRegistry_SetIPCameraAddress", g(9), u16("x")), 1)

    def test_camera_channel_flags(self):
        self.load(modules(module(1, [channel(0, g(0x10), flag("FishEyeCam", True))])))
        value = b(True)
        self.assertEqual(self.call("PlxRegistry_GetIPCameraChannelPTZ", g(0x10), ctypes.byref(value)), 0)
        self.assertFalse(value.value)
        self.assertEqual(self.call("PlxRegistry_SetIPCameraChannelPTZ", g(0x10), True), 0)
        self.assertEqual(self.call("PlxRegistry_GetIPCameraChannelPTZ", g(0x10), ctypes.byref(value)), 0)
        self.assertTrue(value.value)
        self.assertEqual(self.call("PlxRegistry_GetFishEyeDewarpingCameraChannel", g(0x10), ctypes.byref(value)), 0)
        self.assertTrue(value.value)
        for export in ("PlxRegistry_GetIPCameraChannelPTZ", "PlxRegistry_GetFishEyeDewarpingCameraChannel"):
            self.assertEqual(self.call(export, g(0x7F), ctypes.byref(value)), 12)
        self.assertEqual(self.call("PlxRegistry_SetIPCameraChannelPTZ", g(0x7F), True), 12)


class FishEyeAndPrivacyMasking(Records):
    def test_dewarping_settings_need_a_fish_eye_camera(self):
        settings = node("FishEyeSettings", [tree.i32("Lens", 3)], g(0x40))
        self.load(modules(module(1, [channel(0, g(0x10), flag("FishEyeCam", False), settings),
                                     channel(1, g(0x11), flag("FishEyeCam", True)),
                                     channel(2, g(0x12), node("FishEyeSettings", []))])),
                  media_channels(media_channel(1, g(0x81), g(0x10)), media_channel(2, g(0x82), g(0x11)),
                                 media_channel(3, g(0x83), g(0x12)), media_channel(4, g(0x84))))
        callback, got = self.texts()
        cases = [(g(0x81), 50), (g(0x82), 51), (g(0x83), 50), (g(0x84), 1), (g(0x7F), 14)]
        for media, code in cases:
            self.assertEqual(self.call("PlxRegistry_GetFishEyeDewarpingSettings", media, callback, p(1)), code)
        self.assertEqual(got, {})
        self.ok(self.lib.PlxRegNode_WriteBool(self.node_of(g(0x10)), b"FishEyeCam", True))
        self.assertEqual(self.call("PlxRegistry_GetFishEyeDewarpingSettings", g(0x81), callback, p(1)), 0)
        node_id = str(uuid.UUID(bytes_le=g(0x40)))
        self.assertEqual(got[1], XML_DECLARATION + '<Node Name="FishEyeSettings" NodeID="%s">\r\n'
                         '  <Value Name="Lens" ValueType="ntInt32" Value="0x3"/>\r\n</Node>\r\n' % node_id)
        self.assertEqual(got[1], self.xml_of(g(0x40)))

    def test_a_media_channel_on_an_edge_recording_channel_uses_its_partner(self):
        self.load(modules(module(1, [channel(0, g(0x10), flag("FishEyeCam", True),
                                             node("FishEyeSettings", [tree.i32("Lens", 8)], g(0x41))),
                                     channel(1, g(0x11), flag("FishEyeCam", False),
                                             flag("EdgeRecordingChannel", True))])),
                  media_channels(media_channel(1, g(0x81), g(0x11))))
        fish_eye = b(False)
        self.assertEqual(self.call("PlxRegistry_IsFishEyeCam", g(0x81), ctypes.byref(fish_eye)), 0)
        self.assertTrue(fish_eye.value)
        callback, got = self.texts()
        self.assertEqual(self.call("PlxRegistry_GetFishEyeDewarpingSettings", g(0x81), callback, p(1)), 0)
        self.assertEqual(got[1], self.xml_of(g(0x41)))
        self.assertEqual(self.call("PlxRegistry_IsFishEyeCam", g(0x7F), ctypes.byref(fish_eye)), 14)

    def test_privacy_masking_by_template_id_and_by_order(self):
        self.load(media_channels(
            media_channel(1, g(0x81), None, templates("PrivacyMasking", template(1, 1, "One"), template(2, 2, "Two"))),
            media_channel(2, g(0x82), None, templates("PrivacyMasking", template(3, 1, "One"),
                                                     template(4, 0, "Zero"), template(5, 0, "Later"))),
            media_channel(3, g(0x83)),
            media_channel(4, g(0x84), None, templates("VMD", template(6, 0, "Motion")))))
        callback, got = self.texts()
        for media, template_id, code in ((g(0x7F), ZERO, 14), (g(0x81), ZERO, 18), (g(0x83), ZERO, 16),
                                         (g(0x84), ZERO, 1), (g(0x81), g(0x7E), 18)):
            self.assertEqual(self.call("PlxRegistry_GetPrivacyMaskingSettings", media, template_id, callback, p(1)),
                             code)
        self.assertEqual(got, {})
        self.assertEqual(self.call("PlxRegistry_GetPrivacyMaskingSettings", g(0x82), ZERO, callback, p(1)), 0)
        self.assertEqual(got[1], self.xml_of(g(0xE4)))
        self.assertTrue(got[1].startswith(XML_DECLARATION + '<Node Name="0004"'))
        # A given template is handed out as it is.
        self.assertEqual(self.call("PlxRegistry_GetPrivacyMaskingSettings", g(0x7F), g(0xE2), callback, p(1)), 0)
        self.assertEqual(got[1], self.xml_of(g(0xE2)))

    def test_privacy_masking_of_an_edge_channel_comes_from_the_channel_on_its_partner(self):
        self.load(modules(module(1, [channel(0, g(0x10)), channel(1, g(0x11), flag("EdgeRecordingChannel", True))])),
                  media_channels(media_channel(1, g(0x81), g(0x11), templates("PrivacyMasking", template(1, 0, "Own"))),
                                 media_channel(2, g(0x82), g(0x10),
                                               templates("PrivacyMasking", template(2, 0, "Partner")))))
        callback, got = self.texts()
        self.assertEqual(self.call("PlxRegistry_GetPrivacyMaskingSettings", g(0x81), ZERO, callback, p(1)), 0)
        self.assertEqual(got[1], self.xml_of(g(0xE2)))


class MediaChannels(Records):
    def settings(self, entry):
        callback, got = self.texts(True)
        mapped, number, active = i64(-1), i32(-1), b(False)
        code = self.call("PlxRegistry_GetMediaChannelSettings", callback, entry, ctypes.byref(mapped),
                         ctypes.byref(number), ctypes.byref(active), p(1), p(2))
        return code, mapped.value, number.value, active.value, got.get(1), got.get(2)

    def create(self, new_id, number, name="Camera", description=""):
        entry = ctypes.create_string_buffer(new_id, 16)
        self.assertEqual(self.call("PlxRegistry_SetMediaChannelSettings", entry, number, True,
                                   u16(name), u16(description)), 0)
        self.assertNotEqual(entry.raw, new_id)
        return entry.raw

    def counter(self, list_path):
        handle = p()
        self.ok(self.lib.PlxRegistry_FindNode(self.registry, list_path, ctypes.byref(handle)))
        value = i64()
        self.ok(self.lib.PlxRegNode_ReadGenerator(handle, b"Counter", False, ctypes.byref(value), None, None))
        return value.value

    def test_mapped_ids_count_per_kind(self):
        channels = [self.create(NEW_MEDIA_CHANNEL, number) for number in (1, 2, 3)]
        self.assertEqual([self.settings(entry)[1] for entry in channels], [1, 2, 3])
        self.assertEqual(self.counter(b"/System/MediaChannels"), 4)
        contact = self.create(NEW_INPUT, 7, "Door", "Front")
        self.assertEqual(self.settings(contact), (0, 4294967297, 7, True, "Door", "Front"))
        self.assertEqual(self.settings(self.create(NEW_OUTPUT, 8))[1], 2 << 32 | 1)

        # A rewrite keeps "MappedID"; without "Active" and "Description" the defaults.
        entry = ctypes.create_string_buffer(channels[1], 16)
        self.assertEqual(self.call("PlxRegistry_SetMediaChannelSettings", entry, 20, False,
                                   u16("Renamed"), u16("d")), 0)
        self.assertEqual(entry.raw, channels[1])
        self.delete_value(channels[1], "Active")
        self.delete_value(channels[1], "Description")
        self.assertEqual(self.settings(channels[1]), (0, 2, 20, True, "Renamed", ""))

        unknown = ctypes.create_string_buffer(g(0x7F), 16)
        self.assertEqual(self.call("PlxRegistry_SetMediaChannelSettings", unknown, 1, True, u16("x"),
                                   u16("")), 14)
        self.assertEqual(self.settings(g(0x7F))[0], 14)
        self.delete_value(channels[0], "GlobalNumber")
        self.assertEqual(self.settings(channels[0]), (1, -1, -1, False, None, None))

    def test_find_by_global_number_hands_out_the_node(self):
        self.assertEqual(self.call("PlxRegistry_FindMediaChannelByGlobalID", 5, ctypes.byref(p())), 14)
        first = self.create(NEW_MEDIA_CHANNEL, 4)
        second = self.create(NEW_MEDIA_CHANNEL, 5)
        found = p()
        self.assertEqual(self.call("PlxRegistry_FindMediaChannelByGlobalID", 5, ctypes.byref(found)), 0)
        node_id = ctypes.create_string_buffer(16)
        self.ok(self.lib.PlxRegNode_NodeID(found, node_id))
        self.assertEqual(node_id.raw, second)
        self.assertEqual(self.call("PlxRegistry_FindMediaChannelByGlobalID", 6, ctypes.byref(found)), 14)
        # A channel without "GlobalNumber" before the match fails the export.
        self.delete_value(first, "GlobalNumber")
        self.assertFalse(self.lib.PlxRegistry_FindMediaChannelByGlobalID(self.registry, 5, ctypes.byref(found),
                                                                        ctypes.byref(i32())))
        self.assertEqual(self.error()[1], 12)

    def test_hardware_assignment_and_its_removal(self):
        self.load(modules(module(1, [channel(0, g(0x10))])), media_channels(media_channel(1, g(0x81))))
        module_out, channel_out = ctypes.create_string_buffer(16), ctypes.create_string_buffer(16)
        self.assertEqual(self.call("PlxRegistry_GetMediaChannelHardwareAssignment", g(0x81), module_out,
                                   channel_out), 12)
        self.assertEqual(self.call("PlxRegistry_SetMediaChannelHardwareAssignment", g(0x81), g(0x10)), 0)
        self.assertEqual(self.call("PlxRegistry_GetMediaChannelHardwareAssignment", g(0x81), module_out,
                                   channel_out), 0)
        self.assertEqual((module_out.raw, channel_out.raw), (g(1), g(0x10)))
        self.assertEqual(self.call("PlxRegistry_SetMediaChannelHardwareAssignment", g(0x81), NULL_ID), 0)
        self.assertEqual(self.call("PlxRegistry_GetMediaChannelHardwareAssignment", g(0x81), module_out,
                                   channel_out), 12)
        self.assertEqual(module_out.raw, NULL_ID)
        for media, hardware, code in ((g(0x7F), g(0x10), 14), (g(0x81), g(0x7E), 12)):
            self.assertEqual(self.call("PlxRegistry_SetMediaChannelHardwareAssignment", media, hardware), code)
        module_out = ctypes.create_string_buffer(g(5), 16)
        self.assertEqual(self.call("PlxRegistry_GetMediaChannelHardwareAssignment", g(0x7F), module_out,
                                   channel_out), 14)
        self.assertEqual(module_out.raw, NULL_ID)

    def test_test_pattern(self):
        self.load(media_channels(media_channel(1, g(0x81))))
        value = b(True)
        self.assertEqual(self.call("PlxRegistry_GetAVChannelTestPattern", g(0x81), ctypes.byref(value)), 1)
        self.assertEqual(self.call("PlxRegistry_SetAVChannelTestPattern", g(0x81), True), 0)
        self.assertEqual(self.call("PlxRegistry_GetAVChannelTestPattern", g(0x81), ctypes.byref(value)), 0)
        self.assertTrue(value.value)
        self.assertEqual(self.call("PlxRegistry_SetAVChannelTestPattern", g(0x7F), True), 14)
        self.assertEqual(self.call("PlxRegistry_GetAVChannelTestPattern", g(0x7F), ctypes.byref(value)), 14)


def telecontrol(*ports):
    client = node("0000", [flag("Active", True), node("Ports", list(ports))], g(0xC0))
    return path(["Software", "Clients", "Telecontrol"], [client])


class Telecontrol(Records):
    def assignment(self, media):
        outputs = [ctypes.create_string_buffer(g(0x99), 16) for _ in range(3)]
        code = self.call("PlxRegistry_GetMediaChannelTelecontrolAssignment", media, *outputs)
        return (code,) + tuple(out.raw for out in outputs)

    def is_telecontrol(self, media):
        flag_out = ctypes.c_uint8(7)
        self.ok(self.lib.PlxRegistry_IsTelecontrolCamera(self.registry, media, ctypes.byref(flag_out)))
        return flag_out.value

    def test_a_camera_of_a_client_port_and_a_device_behind_a_network_port(self):
        camera = node("0000", [tree.i32("LocalID", 1), link("MediaChannel", g(0x81), 17)], g(0xC3))
        serial_port = node("0000", [node("Cameras", [camera])], g(0xC1))
        network_port = node("0001", [link("HardwareModule", g(2), 15)], g(0xC2))
        self.load(modules(module(1, [channel(0, g(0x10))]), module(2, [channel(0, g(0x20))], "pixovanedevice"),
                          module(3, [channel(0, g(0x30))])),
                  media_channels(media_channel(1, g(0x81), g(0x10)), media_channel(2, g(0x82), g(0x20)),
                                 media_channel(3, g(0x83), g(0x30))),
                  telecontrol(serial_port, network_port))
        self.assertEqual(self.assignment(g(0x81)), (0, g(0xC0), g(0xC1), g(0xC3)))
        self.assertEqual(self.assignment(g(0x82)), (0, g(0xC0), g(0xC2), NULL_ID))
        self.assertEqual(self.assignment(g(0x83)), (1, NULL_ID, NULL_ID, NULL_ID))
        self.assertEqual(self.assignment(g(0x7F)), (14, NULL_ID, NULL_ID, NULL_ID))
        self.assertEqual([self.is_telecontrol(media) for media in (g(0x81), g(0x82), g(0x83))], [1, 1, 0])

    def test_a_ptz_camera_of_a_plugin_module_is_a_telecontrol_camera_without_a_client(self):
        self.load(modules(module(1, [channel(0, g(0x10), flag("PTZCam", True)), channel(1, g(0x11))],
                                 type_text="plugin"),
                          module(2, [channel(0, g(0x20), flag("PTZCam", True))], type_text="Plugin")),
                  media_channels(media_channel(1, g(0x81), g(0x10)), media_channel(2, g(0x82), g(0x11)),
                                 media_channel(3, g(0x83), g(0x20))))
        self.assertEqual([self.is_telecontrol(media) for media in (g(0x81), g(0x82), g(0x83), g(0x7F))],
                         [1, 0, 0, 0])


VMD_SIZE = 3920


class AnalyticsTemplates(Records):
    def test_template_lists_by_kind(self):
        self.load(media_channels(media_channel(1, g(0x81), None, node("IASSettings", [
            node("AD", [template(1, 5, "Late"), template(2, 1, "Early")]),
            node("VMD", [])]))))
        callback, ids = self.ids()
        self.assertEqual(self.call("PlxRegistry_GetIASTemplates", callback, g(0x81), 0, p(1)), 0)
        self.assertEqual(ids, [None, g(0xE2), g(0xE1)])
        for kind, code in ((5, 17), (7, 17), (6, 1), (3, 1), (1, 0)):
            self.assertEqual(self.call("PlxRegistry_GetIASTemplates", callback, g(0x81), kind, p(1)), code, kind)
        self.load(media_channels(media_channel(2, g(0x82))))
        self.assertEqual(self.call("PlxRegistry_GetIASTemplates", callback, g(0x82), 6, p(1)), 16)
        self.assertEqual(self.call("PlxRegistry_GetIASTemplates", callback, g(0x7F), 6, p(1)), 14)

    def test_common_settings(self):
        self.load(media_channels(media_channel(1, g(0x81), None, templates("AD", template(1, 4, None),
                                                                          template(2, 4, "Named"),
                                                                          template(3, None, "No order")))))
        callback, got = self.texts(True)
        order = i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetIASTemplateCommonSettings", callback, None, g(0xE1), p(1),
                                   ctypes.byref(order)), 0)
        self.assertEqual((got[1], order.value), ("default", 0))
        self.assertEqual(self.call("PlxRegistry_GetIASTemplateCommonSettings", callback, None, g(0xE2), p(1),
                                   ctypes.byref(order)), 0)
        self.assertEqual((got[1], order.value), ("Named", 4))
        self.assertEqual(self.call("PlxRegistry_GetIASTemplateCommonSettings", callback, None, g(0x7F), p(1),
                                   ctypes.byref(order)), 18)
        result = i32(-99)
        self.assertFalse(self.lib.PlxRegistry_GetIASTemplateCommonSettings(self.registry, callback, None, g(0xE3),
                                                                          p(1), ctypes.byref(order),
                                                                          ctypes.byref(result)))
        self.assertEqual(self.error()[1], 12)
        self.assertEqual(result.value, -99)

    def test_channel_active_flags(self):
        self.load(media_channels(media_channel(1, g(0x81))))
        value = b(False)
        self.assertEqual(self.call("PlxRegistry_GetIASChannelActive", g(0x81), 0, ctypes.byref(value)), 16)
        for kind in (0, 1, 2):
            self.assertEqual(self.call("PlxRegistry_SetIASChannelActive", g(0x81), kind, kind == 1), 0)
            self.assertEqual(self.call("PlxRegistry_GetIASChannelActive", g(0x81), kind, ctypes.byref(value)), 0)
            self.assertEqual(value.value, kind == 1)
        self.assertEqual(self.call("PlxRegistry_SetIASChannelActive", g(0x81), 3, True), 17)
        self.assertEqual(self.call("PlxRegistry_GetIASChannelActive", g(0x81), 3, ctypes.byref(value)), 17)
        self.assertEqual(self.call("PlxRegistry_SetIASChannelActive", g(0x7F), 0, True), 14)
        for kind in (0, 2):
            self.assertEqual(self.call("PlxRegistry_GetTemplateChannelActive", kind, g(0x81), ctypes.byref(value)), 16)
            self.assertEqual(self.call("PlxRegistry_SetTemplateChannelActive", kind, g(0x81), True), 0)
            value.value = False
            self.assertEqual(self.call("PlxRegistry_GetTemplateChannelActive", kind, g(0x81), ctypes.byref(value)), 0)
            self.assertTrue(value.value)
        self.assertEqual(self.call("PlxRegistry_SetTemplateChannelActive", 1, g(0x81), True), 17)
        self.assertEqual(self.call("PlxRegistry_GetTemplateChannelActive", 1, g(0x81), ctypes.byref(value)), 17)

    def test_channel_flags_default_to_their_kinds(self):
        self.load(media_channels(media_channel(1, g(0x81), None, node("IASSettings", [node("VMD", []),
                                                                                      node("NPR", [])]))))
        value = b(False)
        self.assertEqual(self.call("PlxRegistry_GetIASChannelActive", g(0x81), 1, ctypes.byref(value)), 0)
        self.assertTrue(value.value)
        self.assertEqual(self.call("PlxRegistry_GetTemplateChannelActive", 2, g(0x81), ctypes.byref(value)), 0)
        self.assertFalse(value.value)

    def vmd_record(self):
        record = bytearray(VMD_SIZE)
        struct.pack_into("<i", record, 4, 17)                    # MotionThreshold
        struct.pack_into("<4i", record, 44, 1, 2, 3, -4)         # NumPreAlarms
        struct.pack_into("<hhhhbbb", record, 80 + 16 * 127, 1, 2, 300, 4, -5, 6, 7)  # field 127
        struct.pack_into("<hh", record, 80 + 16 * 127 + 12, 99, -99)
        struct.pack_into("<i", record, 2128 + 1280 + 4 * 100, 123456)  # CentreY[100]
        record[2128] = 9                                          # FieldNo[0]
        return bytes(record)

    def test_vmd_template_takes_the_next_free_order_and_reads_back_its_record(self):
        self.load(media_channels(media_channel(1, g(0x81), None, templates(
            "VMD", template(1, 0, "A"), template(2, 1, "B"), template(3, 3, "C")))))
        written = self.vmd_record()
        record = ctypes.create_string_buffer(written, VMD_SIZE)
        created = ctypes.create_string_buffer(NEW_ENTRY, 16)
        order = i32(-1)
        self.assertEqual(self.call("PlxRegistry_SetVMDTemplateSettings", g(0x81), created, ctypes.byref(order),
                                   record, u16("Hall")), 0)
        self.assertEqual(order.value, 2)
        self.assertNotEqual(created.raw, NEW_ENTRY)
        callback, ids = self.ids()
        self.assertEqual(self.call("PlxRegistry_GetIASTemplates", callback, g(0x81), 1, p(1)), 0)
        self.assertEqual(ids, [None, g(0xE1), g(0xE2), created.raw, g(0xE3)])

        read = ctypes.create_string_buffer(b"\xEE" * VMD_SIZE, VMD_SIZE)
        names, got = self.texts(True)
        read_order = i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetVMDTemplateSettings", names, created.raw,
                                   ctypes.byref(read_order), read, p(1)), 0)
        self.assertEqual((read_order.value, got[1]), (2, "Hall"))
        # The padding byte of each field is never stored.
        back = bytearray(read.raw)
        for index in range(128):
            back[80 + 16 * index + 11] = 0
        self.assertEqual(bytes(back), written)

    def test_vmd_template_refusals(self):
        self.load(media_channels(media_channel(1, g(0x81), None, templates("VMD", template(1, 0, None)))))
        record = ctypes.create_string_buffer(self.vmd_record(), VMD_SIZE)
        order = i32(-1)
        created = ctypes.create_string_buffer(NEW_ENTRY, 16)
        self.assertEqual(self.call("PlxRegistry_SetVMDTemplateSettings", g(0x7F), created, ctypes.byref(order),
                                   record, u16("x")), 14)
        self.assertEqual(created.raw, NEW_ENTRY)
        unknown = ctypes.create_string_buffer(g(0x7E), 16)
        self.assertEqual(self.call("PlxRegistry_SetVMDTemplateSettings", g(0x81), unknown, ctypes.byref(order),
                                   record, u16("x")), 16)
        self.assertEqual(order.value, -1)
        names, got = self.texts(True)
        self.assertEqual(self.call("PlxRegistry_GetVMDTemplateSettings", names, g(0x7E), ctypes.byref(order),
                                   record, p(1)), 16)
        self.assertEqual(self.call("PlxRegistry_GetVMDTemplateSettings", names, g(0xE1), ctypes.byref(order),
                                   record, p(1)), 1)
        self.assertEqual(got, {})
        result = i32(-99)
        self.assertFalse(self.lib.PlxRegistry_SetVMDTemplateSettings(self.registry, g(0x81), created, None, record,
                                                                    u16("x"), ctypes.byref(result)))
        self.assertEqual(self.error(), (1010, 0, "EDBI", "Command 'PlxRegistry_SetVMDTemplateSettings' called "
                                        "with invalid parameter 'order'."))
        self.assertEqual(result.value, -99)


class Frame(Records):
    def test_an_unknown_handle_and_a_missing_id_fail_without_a_result(self):
        result = i32(-99)
        self.assertFalse(self.lib.PlxRegistry_GetAVChannelTestPattern(0x7FFF0001, g(1), ctypes.byref(b()),
                                                                     ctypes.byref(result)))
        self.assertEqual(self.error()[3], "Invalid handle value")
        self.assertFalse(self.lib.PlxRegistry_GetAVChannelTestPattern(self.registry, None, ctypes.byref(b()),
                                                                     ctypes.byref(result)))
        self.assertEqual(self.error(), (1010, 0, "EDBI", "Command 'PlxRegistry_GetAVChannelTestPattern' called "
                                        "with invalid parameter 'media channel'."))
        self.assertFalse(self.lib.PlxRegistry_IsTelecontrolCamera(0x7FFF0001, g(1), ctypes.byref(ctypes.c_uint8())))
        self.assertEqual(result.value, -99)

    def test_a_flag_of_another_type_fails_the_export(self):
        self.load(modules(module(1, [channel(0, g(0x10), tree.i32("PTZCam", 1))])))
        result = i32(-99)
        self.assertFalse(self.lib.PlxRegistry_GetIPCameraChannelPTZ(self.registry, g(0x10), ctypes.byref(b()),
                                                                   ctypes.byref(result)))
        self.assertTrue(self.error()[3].startswith("Cannot cast a value of"), self.error())
        self.assertEqual(result.value, -99)


if __name__ == "__main__":
    unittest.main()
