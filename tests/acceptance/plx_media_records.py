"""ctypes signatures and a test case base for libPlxDBI.so's setup record
exports of time ranges, behavioural rules, quality profiles, recording and
live stream entries and ring buffers.

C interface (bool is one byte; ids are pointers to 16-byte GUIDs in their
in-memory layout; the int32 result comes last and is written only when the
export returns true):
  GUID callback:   void (*)(void* user, const uint8 id[16] or NULL for the reset, void* NULL)
  string callback: void (*)(void* user, const char16_t* text, int32 length in UTF-16 units)
Each callback is called only when both the function and its user value are
non-zero.
"""

import ctypes
import uuid

from plx_media_task_records import MediaTask
from setup_records_case import GuidCallback, RecordCalls, bind_exports
from setup_records_case import utf16z as wide  # noqa: F401 (the tests' text argument)
from test_plxdbi_config_tree_exports import P, TreeCase, Variant, b, i32, p, u32

WideCallback = ctypes.CFUNCTYPE(None, p, p, i32)
ID = p  # a bytes object of 16 or a (c_uint8 * 16) buffer


def gid(text):
    return uuid.UUID(text).bytes_le


NEW_ENTRY = gid("198175B9-D90E-4BBA-B823-A900487A70AB")
NEW_VIDEO_PROFILE = gid("349DF784-DC7C-4A09-80E7-F0976F78C7F4")
NEW_AUDIO_PROFILE = gid("AA98EC8C-9C88-485B-B388-D0911E658789")
ALWAYS_ACTIVE = gid("BAA41E7C-9328-427E-943D-A66B44EF2FDB")
DEFAULTS = gid("209E45BC-A74D-454B-ACBE-EF92C8ED9F8A")
UNKNOWN_ID = gid("0BADC0DE-0000-4000-8000-000000000001")

TEXT_W = ctypes.c_char_p  # UTF-16 bytes made by wide()
GET_LIST = [u32, GuidCallback, p, P(i32)]
SIGNATURES = {
    "PlxRegistry_GetTimeRanges": GET_LIST,
    "PlxRegistry_GetTimeRangeName": [u32, WideCallback, ID, p, P(i32)],
    "PlxRegistry_GetTimeRangeOrder": [u32, ID, P(i32), P(i32)],
    "PlxRegistry_GetBehaviouralRuleSettings": [u32, WideCallback, ID, P(i32), p, P(i32)],
    "PlxRegistry_SetBehaviouralRuleSettings": [u32, ID, P(i32), TEXT_W, P(i32)],
    "PlxRegistry_GetBehaviouralRuleReactions": [u32, GuidCallback, ID, p, P(i32)],
    "PlxRegistry_GetBehaviouralRuleReactionSettings": [u32, WideCallback, ID, P(i32), P(i32), p, P(i32)],
    "PlxRegistry_SetBehaviouralRuleReactionSettings": [u32, ID, ID, i32, P(i32), TEXT_W, P(i32)],
    "PlxRegistry_GetBehaviouralRuleTriggers": [u32, GuidCallback, ID, p, P(i32)],
    "PlxRegistry_GetBehaviouralRuleTriggerSettings": [u32, WideCallback, ID, P(i32), p, P(i32)],
    "PlxRegistry_SetBehaviouralRuleTriggerSettings": [u32, ID, ID, i32, TEXT_W, P(i32)],
    "PlxRegistry_GetVideoQualityProfiles": GET_LIST,
    "PlxRegistry_GetAudioQualityProfiles": GET_LIST,
    "PlxRegistry_GetQualityProfileSettings": [u32, WideCallback, ID, P(i32), p, p, P(i32)],
    "PlxRegistry_SetQualityProfileSettings": [u32, ID, P(i32), TEXT_W, TEXT_W, P(i32)],
    "PlxRegistry_GetPermanentRecordingSettings": [u32, ID, ID, P(MediaTask), P(b), P(i32), P(i32)],
    "PlxRegistry_SetPermanentRecordingSettings": [u32, ID, ID, P(MediaTask), b, i32, P(i32)],
    "PlxRegistry_SetPermanentRecordingTimeRange": [u32, ID, ID, ID, P(i32)],
    "PlxRegistry_DeletePermanentRecording": [u32, ID, ID, P(i32)],
    "PlxRegistry_GetLiveStreamSettings": [u32, ID, ID, P(MediaTask), P(b), P(i32)],
    "PlxRegistry_SetLiveStreamSettings": [u32, ID, ID, P(MediaTask), b, P(i32)],
    "PlxRegistry_SetLiveStreamTimeRange": [u32, ID, ID, ID, P(i32)],
    "PlxRegistry_DeleteLiveStream": [u32, ID, ID, P(i32)],
    "PlxRegistry_Get_RingBufferSettings": [u32, WideCallback, u32, p, P(i32), P(i32)],
    "PlxRegistry_Set_RingBufferSettings": [u32, u32, TEXT_W, i32, P(i32)],
    "PlxRegistry_GetRingBufferClassicSettings": [u32, u32, p, u32, P(i32)],
    "PlxRegistry_GetRingBufferClassicSettingsEx": [u32, u32, p, u32, u32, P(u32), P(i32)],
    "PlxRegistry_SetRingBufferClassicSettings": [u32, u32, p, u32, P(i32)],
    "PlxRegistry_GetRingBufferFLTMSettings": [u32, u32, p, u32, P(i32)],
    "PlxRegistry_GetRingBufferFLTMSettingsEx": [u32, u32, p, u32, u32, P(u32), P(i32)],
    "PlxRegistry_SetRingBufferFLTMSettings": [u32, u32, p, u32, P(i32)],
    "PlxRegistry_GetFLTMSuppressingSettings": [u32, P(b), P(i32), P(i32), P(i32)],
    "PlxRegistry_SetFLTMSuppressingSettings": [u32, b, i32, i32, P(i32)],
    "PlxRegistry_GetSuppressedFLTMTimeRange": [u32, ID, P(b), P(i32)],
    "PlxRegistry_SetSuppressedFLTMTimeRange": [u32, ID, b, P(i32)],
}
CODECS = ["MrvJpeg", "IPCameraJpeg", "Plugin", "H264", "MrvMpeg2", "Mpeg4", "Audio"]
for codec in CODECS:
    SIGNATURES["PlxRegistry_Get%sQualityProfileSettings" % codec] = [u32, ID, p, P(i32)]
    SIGNATURES["PlxRegistry_Set%sQualityProfileSettings" % codec] = [u32, ID, p, P(i32)]


class GuidList:
    """What a GUID callback heard: None for the reset, else 16-byte ids."""

    def __init__(self):
        self.calls = []
        self.extra = []
        self.function = GuidCallback(self._take)

    def _take(self, user, guid, zero):
        self.calls.append(None if not guid else ctypes.string_at(guid, 16))
        self.extra.append(zero)


class WideTexts:
    """The texts a string callback was given, per user value, with lengths."""

    def __init__(self):
        self.texts = {}
        self.function = WideCallback(self._take)

    def _take(self, user, text, length):
        self.texts.setdefault(user, []).append(
            (ctypes.string_at(text, 2 * length).decode("utf-16-le") if length else "", length))


class RecordsCase(RecordCalls, TreeCase):
    """An unbound registry per test with the record exports bound."""

    UNTOUCHED = -12345

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        bind_exports(cls.lib, SIGNATURES)

    def call(self, name, *arguments):
        """Runs the export on this registry; its result code (the export must succeed)."""
        done, result = self.run_export(name, *arguments)
        self.ok(done)
        return result

    def path(self, path):
        return self.get_node(path.encode(), True)

    def entry(self, list_path, name, **values):
        """A sub-node of the list node (made with its path) with int32 or wide text values; its id."""
        node = self.sub(self.path(list_path), name.encode())
        for key, value in values.items():
            self.write(node, key, value)
        return self.node_id(node)

    def write(self, node, name, value):
        if isinstance(value, str):
            self.ok(self.lib.PlxRegNode_WriteWideString(node, name.encode(), wide(value), -1))
        elif isinstance(value, bool):
            self.ok(self.lib.PlxRegNode_WriteBool(node, name.encode(), value))
        else:
            self.ok(self.lib.PlxRegNode_WriteInt32(node, name.encode(), value & 0xFFFFFFFF))

    def node_of(self, guid):
        node = p()
        self.ok(self.lib.PlxRegistry_FindNodeGUID(self.registry.value, guid, ctypes.byref(node)))
        return node.value

    def int32_of(self, node, name):
        out = u32(0)
        default = u32(0)
        absent = b(False)
        self.ok(self.lib.PlxRegNode_ReadInt32(node, name.encode(), ctypes.byref(out), ctypes.byref(default),
                                              ctypes.byref(absent)))
        return None if absent.value else ctypes.c_int32(out.value).value

    def bool_of(self, node, name):
        out, default, absent = b(False), b(False), b(False)
        self.ok(self.lib.PlxRegNode_ReadBool(node, name.encode(), ctypes.byref(out), ctypes.byref(default),
                                             ctypes.byref(absent)))
        return None if absent.value else out.value

    def value_type(self, node, name):
        """The stored type number of a value, or None when absent."""
        exists = b(False)
        self.ok(self.lib.PlxRegNode_ValueExists(node, name.encode(), ctypes.byref(exists)))
        if not exists.value:
            return None
        variant = Variant()
        index = i32(0)
        self.ok(self.lib.PlxRegNode_GetValueInfoByName(node, name.encode(), ctypes.byref(variant),
                                                       ctypes.byref(index)))
        return variant.Type

    def sub_names(self, node):
        count = i32(0)
        self.ok(self.lib.PlxRegNode_SubNodeCount(node, ctypes.byref(count)))
        names = []
        for index in range(count.value):
            child = p()
            self.ok(self.lib.PlxRegNode_SubNodeByIndex(node, index, ctypes.byref(child)))
            names.append(self.text_of(self.lib.PlxRegNode_Name, child.value).decode())
        return names
