#!/usr/bin/env python3
"""libPlxDBI.so's user record exports through ctypes: accounts below
"/System/UserList", second users and blockings of media channels, alarms and
outputs, on registries made by PlxServer_CreateRegistry without a server.

C interface (bool is one byte; ids are pointers to 16 bytes; wide texts
UTF-16; the last argument int32* result is written whenever the export
returns true):
  bool PlxRegistry_GetUserAccount(uint32, const char16_t* name, uint8_t* id, int32* result)
  bool PlxRegistry_GetUserAccountSettings(uint32, wcb, acb, const uint8_t* user, void* name_user,
                                          void* password_user, int32* rights, int32* result)
  bool PlxRegistry_GetUserAccountSettingsEx(..., int32* rights, int32* location, int32* result)
  bool PlxRegistry_SetUserAccountSettings(uint32, uint8_t* user (in/out), const char16_t* name,
                                          const char* password, int32 rights, int32* result)
  bool PlxRegistry_SetUserAccountSettingsEx(..., int32 rights, int32 location, int32* result)
  bool PlxRegistry_GetSecondUsers(uint32, guid cb, const uint8_t* user, void* user_value, int32* result)
  bool PlxRegistry_SetSecondUser / DeleteSecondUser(uint32, const uint8_t* user, const uint8_t* second, int32*)
  bool PlxRegistry_GetBlockedMediaChannelSettings(uint32, user, channel, bool* video, bool* audio,
       bool* database, bool* live, bool* telecontrol, bool* motion, bool* client, int32*)
  bool PlxRegistry_SetBlockedMediaChannelSettings(uint32, user, channel, bool video, bool audio,
       bool database, bool live, const bool* telecontrol, const bool* motion, const bool* client, int32*)
  bool PlxRegistry_Get/SetBlockedMediaChannelSettingsEx(uint32, user, channel, bool* / bool export,
       {u32 Size, i32 mode, i32 older than, i32 time before, i32 days before}*, int32*)
  bool PlxRegistry_Get/Set{BlockedMediaChannels,BlockedAlarms,BlockedOutputs}Active(uint32, user, bool* / bool, int32*)
  bool PlxRegistry_Get/Set/Delete{BlockedAlarm(Settings),BlockedOutput(Settings)}(uint32, user, item, int32*)
  bool PlxRegistry_DeleteBlockedMediaChannel(uint32, user, channel, int32*)
"""

import ctypes
import locale
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setup_records_case import GuidCallback  # noqa: E402
from test_plxdbi_config_tree_exports import Variant  # noqa: E402
from test_plxdbi_data_exports import load as load_signatures  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_server_exports import ProgressCallback, StringCallback, wide  # noqa: E402
from test_plxdbi_setup_record_lists import UNTOUCHED, RegistryLibrary  # noqa: E402

b, u8, u32, i32, p = ctypes.c_bool, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int32, ctypes.c_void_p
P = ctypes.POINTER
NAME = ctypes.c_char_p
WideCallback = ctypes.CFUNCTYPE(None, p, p, i32)
NarrowCallback = ctypes.CFUNCTYPE(None, p, p, i32)
NEW_ENTRY = bytes.fromhex("B9758119 0ED9 BA4B B823A900487A70AB".replace(" ", ""))
BUILT_IN_USER = bytes.fromhex("DFDC7148 3A32 CA41 B798A9E1CC671E22".replace(" ", ""))
LINK_STRICT, LINK_DELETE_NODE = 14, 17
USERS = "/System/UserList"


class DatabaseSettings(ctypes.Structure):
    _fields_ = [("Size", u32), ("BlockedDatabaseMode", i32), ("BlockDatabaseOlderThan", i32),
                ("BlockDatabaseTimeBefore", i32), ("BlockDatabaseDaysBefore", i32)]


ID = p
SIGNATURES = {
    "PlxDBIGetLastError": [P(ErrorInfo)],
    "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
    "PlxDBI_CreateRemoteServerA": [P(u32), p],
    "PlxDBI_CreateLocalFileW": [P(u32), p],
    "PlxServer_Destroy": [u32],
    "PlxServer_SetConnectParams": [u32, p],
    "PlxServer_Connect": [u32, P(i32), ProgressCallback, p],
    "PlxServer_CreateRegistry": [u32, P(u32)],
    "PlxRegistry_Destroy": [u32],
    "PlxRegistry_GetNode": [u32, NAME, b, P(p)],
    "PlxRegistry_FindNode": [u32, NAME, P(p)],
    "PlxRegistry_DeleteNode": [u32, NAME, P(b)],
    "PlxRegNode_CreateSubNode": [p, NAME, p, P(p)],
    "PlxRegNode_NodeID": [p, p],
    "PlxRegNode_Name": [p, StringCallback, p],
    "PlxRegNode_SubNodeCount": [p, P(i32)],
    "PlxRegNode_ValueCount": [p, P(i32)],
    "PlxRegNode_GetValueInfoByName": [p, NAME, P(Variant), P(i32)],
    "PlxRegNode_ReadBool": [p, NAME, P(b), P(b), P(b)],
    "PlxRegNode_WriteString": [p, NAME, NAME, i32],
    "PlxRegNode_WriteWideString": [p, NAME, p, i32],
    "PlxRegNode_WriteInt32": [p, NAME, u32],
    "PlxRegistry_GetUserAccount": [u32, p, ID, P(i32)],
    "PlxRegistry_GetUserAccountSettings": [u32, WideCallback, NarrowCallback, ID, p, p, P(i32), P(i32)],
    "PlxRegistry_GetUserAccountSettingsEx": [u32, WideCallback, NarrowCallback, ID, p, p, P(i32), P(i32), P(i32)],
    "PlxRegistry_SetUserAccountSettings": [u32, ID, p, NAME, i32, P(i32)],
    "PlxRegistry_SetUserAccountSettingsEx": [u32, ID, p, NAME, i32, i32, P(i32)],
    "PlxRegistry_GetSecondUsers": [u32, GuidCallback, ID, p, P(i32)],
    "PlxRegistry_SetSecondUser": [u32, ID, ID, P(i32)],
    "PlxRegistry_DeleteSecondUser": [u32, ID, ID, P(i32)],
    "PlxRegistry_GetBlockedMediaChannelSettings": [u32, ID, ID] + [P(b)] * 7 + [P(i32)],
    "PlxRegistry_SetBlockedMediaChannelSettings": [u32, ID, ID, b, b, b, b, P(b), P(b), P(b), P(i32)],
    "PlxRegistry_GetBlockedMediaChannelSettingsEx": [u32, ID, ID, P(b), P(DatabaseSettings), P(i32)],
    "PlxRegistry_SetBlockedMediaChannelSettingsEx": [u32, ID, ID, b, P(DatabaseSettings), P(i32)],
    "PlxRegistry_DeleteBlockedMediaChannel": [u32, ID, ID, P(i32)],
    "PlxServer_GetUserRights": [u32, p, P(i32), P(i32)],
}
for kind in ("MediaChannels", "Alarms", "Outputs"):
    SIGNATURES["PlxRegistry_GetBlocked%sActive" % kind] = [u32, ID, P(b), P(i32)]
    SIGNATURES["PlxRegistry_SetBlocked%sActive" % kind] = [u32, ID, b, P(i32)]
for kind in ("Alarm", "Output"):
    for verb in ("Get", "Set"):
        SIGNATURES["PlxRegistry_%sBlocked%sSettings" % (verb, kind)] = [u32, ID, ID, P(i32)]
    SIGNATURES["PlxRegistry_DeleteBlocked%s" % kind] = [u32, ID, ID, P(i32)]


def load(signatures=SIGNATURES):
    return load_signatures(signatures)


def guid(first):
    return bytes([first]) * 16


def ident(value):
    return ctypes.create_string_buffer(value, 16)


class Library(RegistryLibrary):
    """The record exports' mix-in with this file's signatures and user helpers."""

    SIGNATURES = SIGNATURES

    def sub_nodes(self, path):
        count = i32()
        handle = self.node(path, create=False)
        if not handle.value:
            return None
        self.assertTrue(self.lib.PlxRegNode_SubNodeCount(handle, ctypes.byref(count)))
        return count.value

    def value_type(self, path, name):
        value, index = Variant(), i32()
        self.assertTrue(self.lib.PlxRegNode_GetValueInfoByName(self.node(path, create=False), name.encode(),
                                                               ctypes.byref(value), ctypes.byref(index)))
        return value.Type if index.value >= 0 else None

    def new_user(self, name="Nutzer", password=b"geheim", rights=1):
        user = ident(NEW_ENTRY)
        self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", user, wide(name), password, rights), 0)
        return user.raw

    def settings(self, user, ex=True):
        texts = {}
        wide_cb = WideCallback(lambda u, t, n: texts.__setitem__("name", ctypes.string_at(t, 2 * n).decode("utf-16-le")))
        narrow_cb = NarrowCallback(lambda u, t, n: texts.__setitem__("password", ctypes.string_at(t, n)))
        rights, location = i32(UNTOUCHED), i32(UNTOUCHED)
        extra = [ctypes.byref(location)] if ex else []
        code = self.call("PlxRegistry_GetUserAccountSettings" + ("Ex" if ex else ""), wide_cb, narrow_cb,
                         ident(user), ctypes.c_void_p(1), ctypes.c_void_p(2), ctypes.byref(rights), *extra)
        return code, rights.value, location.value, texts


class UserAccounts(Library, unittest.TestCase):
    def test_refused_names_and_passwords_give_four_and_write_nothing(self):
        cases = [("tab", "Anna", b"ab\tc"), ("byte 0x80", "Anna", b"ab\x80c"), ("257 bytes", "Anna", b"x" * 257),
                 ("empty name", "", b"ok"), ("257 characters", "n" * 257, b"ok")]
        for label, name, password in cases:
            with self.subTest(label):
                user = ident(NEW_ENTRY)
                self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", user, wide(name), password, 1), 4)
                self.assertEqual(user.raw, NEW_ENTRY)
                self.assertIsNone(self.sub_nodes(USERS))
        # A null name or password is refused the same way.
        self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", ident(NEW_ENTRY), None, b"ok", 1), 4)
        self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", ident(NEW_ENTRY), wide("A"), None, 1), 4)
        self.assertIsNone(self.sub_nodes(USERS))

    def test_limits_that_are_accepted(self):
        for label, name, password in [("256 bytes", "A", bytes(range(0x20, 0x80)) * 2 + b"~" * 64),
                                      ("empty password", "B", b""), ("256 characters", "\u00e4" * 256, b"x")]:
            with self.subTest(label):
                user = self.new_user(name, password)
                code, _, _, texts = self.settings(user)
                self.assertEqual((code, texts), (0, {"name": name, "password": password}))

    def test_a_new_user_is_named_0000_gets_its_id_and_a_second_user_list(self):
        user = self.new_user("Anna", b"pw", 7)
        self.assertNotEqual(user, NEW_ENTRY)
        node = self.node(USERS + "/0000", create=False)
        self.assertTrue(node.value)
        stored = ctypes.create_string_buffer(16)
        self.assertTrue(self.lib.PlxRegNode_NodeID(node, stored))
        self.assertEqual(stored.raw, user)
        self.assertEqual(self.sub_nodes(USERS + "/0000"), 1)  # "SecondUserList"
        self.assertTrue(self.node(USERS + "/0000/SecondUserList", create=False).value)
        second = self.new_user("Bert", b"pw")
        self.assertTrue(self.node(USERS + "/0001", create=False).value)
        # Rewriting an entry keeps its id and name.
        again = ident(second)
        self.assertEqual(self.call("PlxRegistry_SetUserAccountSettingsEx", again, wide("Berta"), b"neu", 3, 4), 0)
        self.assertEqual(again.raw, second)
        self.assertEqual(self.settings(second), (0, 3, 4, {"name": "Berta", "password": b"neu"}))
        self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", ident(guid(0x44)), wide("X"), b"x", 1), 5)

    def test_the_built_in_user_keeps_rights_bit_zero(self):
        self.entry(USERS, "Admin", BUILT_IN_USER)
        for rights, code in [(0, 8), (2, 8), (1, 0), (0x1F, 0)]:
            with self.subTest(rights=rights):
                self.assertEqual(self.call("PlxRegistry_SetUserAccountSettings", ident(BUILT_IN_USER), wide("Admin"),
                                           b"pw", rights), code)
        # The refused write left the entry as the last accepted one made it.
        self.assertEqual(self.settings(BUILT_IN_USER, ex=False)[:2], (0, 0x1F))

    def test_user_account_by_name_ignores_letter_case(self):
        self.node(USERS)
        admin = self.entry(USERS, "0000", guid(1))
        self.lib.PlxRegNode_WriteString(admin, b"Name", b"Admin", -1)  # a narrow name is found too
        other = self.entry(USERS, "0001", guid(2))
        self.lib.PlxRegNode_WriteWideString(other, b"Name", wide("\u00dcberwacher"), -1)
        found = ident(guid(0xEE))
        for name, code, expected in [("admin", 0, guid(1)), ("ADMIN", 0, guid(1)), ("Admi", 1, guid(0xEE)),
                                     ("\u00dcberwacher", 0, guid(2))]:
            with self.subTest(name):
                found = ident(guid(0xEE))
                self.assertEqual(self.call("PlxRegistry_GetUserAccount", wide(name), found), code)
                self.assertEqual(found.raw, expected)

    def test_letter_case_beyond_ascii_folds_in_the_callers_ctype_locale(self):
        other = self.entry(USERS, "0000", guid(2))
        self.lib.PlxRegNode_WriteWideString(other, b"Name", wide("\u00dcberwacher"), -1)
        before = locale.setlocale(locale.LC_CTYPE)
        self.addCleanup(locale.setlocale, locale.LC_CTYPE, before)
        for name, code in [("C", 1), ("C.UTF-8", 0)]:
            with self.subTest(name):
                locale.setlocale(locale.LC_CTYPE, name)
                found = ident(guid(0xEE))
                self.assertEqual(self.call("PlxRegistry_GetUserAccount", wide("\u00fcBERWACHER"), found), code)
                self.assertEqual(found.raw, guid(2) if code == 0 else guid(0xEE))

    def test_settings_need_name_and_password_and_default_the_location(self):
        user = self.new_user("Anna", b"pw", 5)
        # Set without Ex writes no location: the Ex read gives 1.
        self.assertEqual(self.settings(user), (0, 5, 1, {"name": "Anna", "password": b"pw"}))
        self.assertEqual(self.settings(guid(0x33)), (5, UNTOUCHED, UNTOUCHED, {}))
        bare = self.entry(USERS, "Bare", guid(9))
        self.lib.PlxRegNode_WriteWideString(bare, b"Name", wide("Bare"), -1)
        self.assertEqual(self.settings(guid(9)), (1, UNTOUCHED, UNTOUCHED, {}))
        # Without a user value the texts are not handed out.
        rights = i32()
        calls = []
        cb = WideCallback(lambda u, t, n: calls.append(n))
        self.assertEqual(self.call("PlxRegistry_GetUserAccountSettings", cb, NarrowCallback(), ident(user), None,
                                   ctypes.c_void_p(2), ctypes.byref(rights)), 0)
        self.assertEqual((calls, rights.value), ([], 5))

    def test_a_mistyped_value_fails_the_read_before_anything_goes_out(self):
        user = self.new_user("Anna", b"pw", 5)
        self.lib.PlxRegNode_WriteString(self.node(USERS + "/0000"), b"UserRights", b"5", -1)
        self.result.value = UNTOUCHED
        texts, rights = [], i32(UNTOUCHED)
        cb = WideCallback(lambda u, t, n: texts.append(n))
        self.assertFalse(self.lib.PlxRegistry_GetUserAccountSettings(self.registry, cb, NarrowCallback(), ident(user),
                                                                     ctypes.c_void_p(1), None, ctypes.byref(rights),
                                                                     ctypes.byref(self.result)))
        self.assertEqual((texts, rights.value, self.result.value), ([], UNTOUCHED, UNTOUCHED))
        self.assertEqual(self.error()[3], "Cannot cast a value of ntString to ntInt32 during read.")


class SecondUsers(Library, unittest.TestCase):
    def second_users(self, user):
        seen = []
        callback = GuidCallback(lambda u, i, r: seen.append("reset" if not i else ctypes.string_at(i, 16)))
        return self.call("PlxRegistry_GetSecondUsers", callback, ident(user), ctypes.c_void_p(1)), seen

    def test_second_users_are_strict_links_named_after_the_second_users_node(self):
        anna, bert, cleo = self.new_user("Anna"), self.new_user("Bert"), self.new_user("Cleo")
        self.assertEqual(self.call("PlxRegistry_SetSecondUser", ident(anna), ident(anna)), 7)
        self.assertEqual(self.call("PlxRegistry_SetSecondUser", ident(anna), ident(guid(0x55))), 5)
        self.assertEqual(self.call("PlxRegistry_SetSecondUser", ident(guid(0x55)), ident(anna)), 5)
        for _ in range(2):
            self.assertEqual(self.call("PlxRegistry_SetSecondUser", ident(anna), ident(bert)), 0)
        self.assertEqual(self.call("PlxRegistry_SetSecondUser", ident(anna), ident(cleo)), 0)
        count = i32()
        self.assertTrue(self.lib.PlxRegNode_ValueCount(self.node(USERS + "/0000/SecondUserList"), ctypes.byref(count)))
        self.assertEqual(count.value, 2)
        self.assertEqual(self.value_type(USERS + "/0000/SecondUserList", "0001"), LINK_STRICT)
        self.assertEqual(self.second_users(anna), (0, ["reset", bert, cleo]))

        self.assertEqual(self.call("PlxRegistry_DeleteSecondUser", ident(anna), ident(bert)), 0)
        self.assertEqual(self.call("PlxRegistry_DeleteSecondUser", ident(anna), ident(bert)), 1)
        self.assertEqual(self.second_users(anna), (0, ["reset", cleo]))
        self.assertEqual(self.call("PlxRegistry_DeleteSecondUser", ident(guid(0x55)), ident(bert)), 5)

    def test_second_users_of_an_unknown_user_or_without_the_list(self):
        self.assertEqual(self.second_users(guid(0x55)), (5, []))
        bare = self.entry(USERS, "Bare", guid(9))
        self.assertTrue(bare.value)
        self.assertEqual(self.second_users(guid(9)), (1, []))
        self.assertEqual(self.call("PlxRegistry_DeleteSecondUser", ident(guid(9)), ident(guid(9))), 1)


class Blockings(Library, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.user = self.new_user("Anna")
        self.channel = guid(0x30)
        self.entry("/System/MediaChannels", "0000", self.channel)
        self.alarm = guid(0x40)
        self.entry("/System/Alarms", "0000", self.alarm)
        self.output = guid(0x50)
        self.entry("/System/IO/Outputs", "0000", self.output)
        self.elsewhere = guid(0x60)
        self.entry("/Elsewhere", "X", self.elsewhere)

    def flags(self, user=None, channel=None):
        outputs = [b(True) for _ in range(7)]
        code = self.call("PlxRegistry_GetBlockedMediaChannelSettings", ident(user or self.user),
                         ident(channel or self.channel), *[ctypes.byref(flag) for flag in outputs])
        return code, [flag.value for flag in outputs]

    def test_media_channel_flags_read_back_with_video_false(self):
        self.assertEqual(self.flags(), (1, [True] * 7))  # no entry: outputs untouched
        yes, no = b(True), b(False)
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(self.channel), True, True, False, True, ctypes.byref(no), None,
                                   ctypes.byref(yes)), 0)
        self.assertEqual(self.flags(), (0, [False, True, False, True, False, False, True]))
        entry = "/System/UserList/0000/BlockingList/MediaChannels/0000"
        self.assertEqual(self.value_type(entry, "MediaChannel"), LINK_DELETE_NODE)
        stored = b()
        self.assertTrue(self.lib.PlxRegNode_ReadBool(self.node(entry, create=False), b"BlockVideo",
                                                     ctypes.byref(stored), None, None))
        self.assertTrue(stored.value)
        # A second Set updates the same entry.
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(self.channel), False, False, True, False, None, None, None), 0)
        self.assertEqual(self.sub_nodes("/System/UserList/0000/BlockingList/MediaChannels"), 1)
        self.assertEqual(self.flags(), (0, [False, False, True, False, False, False, True]))

    def test_unknown_user_or_channel(self):
        args = [True, True, True, True, None, None, None]
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(guid(0x77)),
                                   ident(self.channel), *args), 5)
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(guid(0x77)), *args), 14)
        self.assertIsNone(self.sub_nodes("/System/UserList/0000/BlockingList"))
        self.assertEqual(self.flags(user=guid(0x77)), (5, [True] * 7))
        self.assertEqual(self.flags(channel=guid(0x77)), (14, [True] * 7))

    def test_database_record_below_twenty_bytes_gives_one_and_leaves_the_outputs(self):
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettingsEx", ident(self.user),
                                   ident(self.channel), False,
                                   ctypes.byref(DatabaseSettings(16, 9, 9, 9, 9))), 1)
        self.assertIsNone(self.sub_nodes("/System/UserList/0000/BlockingList"))
        record = DatabaseSettings(20, 2, 30, 40, 50)
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettingsEx", ident(self.user),
                                   ident(self.channel), False, ctypes.byref(record)), 0)
        for size, code, expected in [(16, 1, (True, [16, -1, -1, -1, -1])), (20, 0, (False, [20, 2, 30, 40, 50])),
                                     (24, 0, (False, [24, 2, 30, 40, 50]))]:
            with self.subTest(size=size):
                out, export = DatabaseSettings(size, -1, -1, -1, -1), b(True)
                self.assertEqual(self.call("PlxRegistry_GetBlockedMediaChannelSettingsEx", ident(self.user),
                                           ident(self.channel), ctypes.byref(export), ctypes.byref(out)), code)
                self.assertEqual((export.value, [out.Size, out.BlockedDatabaseMode, out.BlockDatabaseOlderThan,
                                                 out.BlockDatabaseTimeBefore, out.BlockDatabaseDaysBefore]), expected)

    def test_database_record_defaults_for_an_entry_made_by_the_plain_set(self):
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(self.channel), True, True, True, True, None, None, None), 0)
        out, export = DatabaseSettings(20, -1, -1, -1, -1), b(False)
        self.assertEqual(self.call("PlxRegistry_GetBlockedMediaChannelSettingsEx", ident(self.user),
                                   ident(self.channel), ctypes.byref(export), ctypes.byref(out)), 0)
        self.assertEqual((export.value, out.BlockedDatabaseMode, out.BlockDatabaseOlderThan), (True, 1, 0))

    def test_active_flags_of_the_three_lists(self):
        for kind in ("MediaChannels", "Alarms", "Outputs"):
            with self.subTest(kind):
                active = b(True)
                get = "PlxRegistry_GetBlocked%sActive" % kind
                self.assertEqual(self.call(get, ident(self.user), ctypes.byref(active)), 1)
                self.assertEqual(self.call(get, ident(guid(0x77)), ctypes.byref(active)), 1)
                self.assertTrue(active.value)
                put = "PlxRegistry_SetBlocked%sActive" % kind
                self.assertEqual(self.call(put, ident(guid(0x77)), True), 5)
                self.assertEqual(self.call(put, ident(self.user), False), 0)
                self.assertEqual(self.call(get, ident(self.user), ctypes.byref(active)), 0)
                self.assertFalse(active.value)

    def test_alarm_and_output_blockings(self):
        for kind, item, unknown_code in (("Alarm", self.alarm, 36), ("Output", self.output, 1)):
            with self.subTest(kind):
                get, put = "PlxRegistry_GetBlocked%sSettings" % kind, "PlxRegistry_SetBlocked%sSettings" % kind
                delete = "PlxRegistry_DeleteBlocked%s" % kind
                self.assertEqual(self.call(get, ident(self.user), ident(item)), 1)
                self.assertEqual(self.call(put, ident(guid(0x77)), ident(item)), 5)
                self.assertEqual(self.call(put, ident(self.user), ident(guid(0x77))), unknown_code)
                for _ in range(2):
                    self.assertEqual(self.call(put, ident(self.user), ident(item)), 0)
                self.assertEqual(self.sub_nodes("/System/UserList/0000/BlockingList/%ss" % kind), 1)
                self.assertEqual(self.call(get, ident(self.user), ident(item)), 0)
                # Set takes any node; Get and Delete find only items of the list.
                self.assertEqual(self.call(put, ident(self.user), ident(self.elsewhere)), 0)
                self.assertEqual(self.call(get, ident(self.user), ident(self.elsewhere)), 1)
                self.assertEqual(self.call(delete, ident(self.user), ident(self.elsewhere)), 1)
                self.assertEqual(self.call(delete, ident(self.user), ident(item)), 0)
                self.assertEqual(self.call(delete, ident(self.user), ident(item)), 1)
                self.assertEqual(self.call(get, ident(self.user), ident(item)), 1)

    def test_deleting_the_media_channel_removes_its_blocking_entry(self):
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(self.channel), True, True, True, True, None, None, None), 0)
        self.assertEqual(self.sub_nodes("/System/UserList/0000/BlockingList/MediaChannels"), 1)
        deleted = b()
        self.assertTrue(self.lib.PlxRegistry_DeleteNode(self.registry, b"/System/MediaChannels/0000",
                                                        ctypes.byref(deleted)))
        self.assertTrue(deleted.value)
        self.assertEqual(self.sub_nodes("/System/UserList/0000/BlockingList/MediaChannels"), 0)

    def test_delete_blocked_media_channel(self):
        self.assertEqual(self.call("PlxRegistry_DeleteBlockedMediaChannel", ident(self.user), ident(self.channel)), 1)
        self.assertEqual(self.call("PlxRegistry_SetBlockedMediaChannelSettings", ident(self.user),
                                   ident(self.channel), True, True, True, True, None, None, None), 0)
        self.assertEqual(self.call("PlxRegistry_DeleteBlockedMediaChannel", ident(self.user), ident(self.channel)), 0)
        self.assertEqual(self.flags(), (1, [True] * 7))

    def test_a_null_id_fails_the_export_and_leaves_the_result(self):
        self.result.value = UNTOUCHED
        self.assertFalse(self.lib.PlxRegistry_DeleteBlockedAlarm(self.registry, ident(self.user), None,
                                                                 ctypes.byref(self.result)))
        self.assertEqual(self.result.value, UNTOUCHED)
        error = self.error()
        self.assertIn(1010, error[:2])
        self.assertEqual(error[2:], ("EDBI", "Command 'PlxRegistry_DeleteBlockedAlarm' called with invalid "
                                             "parameter 'alarm'."))


if __name__ == "__main__":
    unittest.main()
