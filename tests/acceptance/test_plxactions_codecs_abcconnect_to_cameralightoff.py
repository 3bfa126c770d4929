#!/usr/bin/env python3
"""The create and decode exports of the actions ABCConnect to CameraLightOff
(members_abcconnect_to_cameralightoff.tsv) on the real libPlxActions.so, through
ctypes and the family's helpers in test_plxactions_codecs.py (which also walks
every row of the table)."""

import ctypes
import os
import unittest

from plxactions_ctypes import BOOL, INT32, TEMPLATES_ONLY, WIDE_STRING, ErrorInfo, MediaChannelID, read_wide, wide
from test_plxactions_codecs import DEAD, KEPT, MEMBERS, SOURCE, CodecCases, sample

TABLE = os.path.join(SOURCE, "platform/actions/codecs/members_abcconnect_to_cameralightoff.tsv")


def table_exports():
    with open(TABLE, encoding="utf-8") as f:
        rows = [line.split("\t") for line in f if not line.startswith("#")]
    return [row[0] for row in rows[1:]]


EXPORTS = table_exports()
# Types passed by address that a Create reads and never takes as null.
BY_ADDRESS = ("Int64", "Double", "DateTime", "EventType", "MediaChannel", "Resource")


class MemberCodecs(CodecCases, unittest.TestCase):
    def function(self, name, restype, *argtypes):
        function = getattr(self.plx.lib, name)
        function.restype, function.argtypes = restype, list(argtypes)
        return function

    def test_every_row_counts_one_open_handle_and_a_failed_create_none(self):
        self.assertEqual((EXPORTS[0], EXPORTS[-1]), ("ABCConnect", "CameraLightOff"))
        for n, export in enumerate(EXPORTS):
            with self.subTest(export=export):
                member = MEMBERS[export]
                values = [sample(p, 10 * n + i) for i, p in enumerate(member.parameters)]
                before = self.plx.open_handles()
                handle = self.codecs.create(member, values)
                self.assertTrue(handle)
                self.assertEqual(self.plx.open_handles(), before + 1)
                self.assertTrue(self.plx.close(handle))
                self.assertEqual(self.plx.open_handles(), before)
                # A mandatory value by address given as null: no action, nothing left open.
                for i, parameter in enumerate(member.parameters):
                    if parameter.type in BY_ADDRESS and not parameter.optional:
                        self.assertIsNone(self.codecs.create(member, values[:i] + [None] + values[i + 1:]),
                                          parameter.name)
                        self.assertEqual(self.plx.last_error().error_class, 1)
                        self.assertEqual(self.plx.open_handles(), before)

    def test_texts_left_out_and_texts_handed_out_by_address(self):
        connect = self.create("ABCConnect", None)
        self.assertIsNone(self.plx.get(connect, "Address"))
        self.assertEqual(self.decode("ABCConnect", connect), (True, [None]), "the preset pointer set to null")

        play = self.create("ABCPlayFile", 42, "a.wav", 1)
        self.assertEqual(self.plx.store_text(play), 'ABCPlayFile (FileID: 42, FileName: "a.wav", AutoRepeat: 1)')
        decode = self.function("PlxAct_DecodeABCPlayFile", ctypes.c_bool, ctypes.c_void_p,
                               ctypes.POINTER(ctypes.c_int64), ctypes.POINTER(ctypes.c_void_p),
                               ctypes.POINTER(ctypes.c_uint8))
        addresses = []
        for _ in range(2):
            file_id, name, repeat = ctypes.c_int64(), ctypes.c_void_p(DEAD), ctypes.c_uint8(9)
            self.assertTrue(decode(play, ctypes.byref(file_id), ctypes.byref(name), ctypes.byref(repeat)))
            self.assertEqual((file_id.value, read_wide(name.value), repeat.value), (42, "a.wav", 1))
            addresses.append(name.value)
        self.assertEqual(addresses[0], addresses[1])

    def test_a_transaction_with_every_optional_value_and_text_left_out(self):
        handle = self.create("ATMTransaction", None, 1, 4, *[None] * 10)
        self.assertEqual(self.plx.store_text(handle), "ATMTransaction (NewTransaction: 1, Photostep: 4)")
        self.assertEqual(self.decode("ATMTransaction", handle), (True, [None, 1, 4] + [None] * 10),
                         "eleven null pointers, the Bool and the Int32")

    def test_a_decode_of_another_action_fails_and_writes_nothing(self):
        name = wide("Preset")
        camera = MediaChannelID(99, ctypes.cast(name, ctypes.c_void_p), 99)
        focus = self.create("AutoFocusOn", (5, "Gate", 2))
        light_off = self.function("PlxAct_DecodeCameraLightOff", ctypes.c_bool, ctypes.c_void_p,
                                  ctypes.POINTER(MediaChannelID))
        self.assertFalse(light_off(focus, ctypes.byref(camera)))
        self.assertEqual((camera.id, camera.name, camera.number), (99, ctypes.cast(name, ctypes.c_void_p).value, 99))
        info = ErrorInfo()
        self.assertTrue(self.plx.lib.PlxAct_GetLastError(ctypes.byref(info)))
        self.assertEqual((info.ErrorClass, info.ErrorCode), (1008, 3))
        self.assertEqual((info.ClassName, info.Message, read_wide(info.MessageW), info.Description),
                         (b"PlxPLC::PlxPLCException", b"Wrong decode method", "Wrong decode method", b""))

        self.assertEqual(self.decode("AutoFocusOn", focus), (True, [(5, "Gate", 2)]))
        self.assertFalse(self.plx.lib.PlxAct_GetLastError(ctypes.byref(info)))

    def test_bools_and_enumerations_as_stored_and_decoded(self):
        # (export, parameter, value given, (type, enumeration code) stored, value decoded).
        cases = [
            ("CameraAbsolutePosition", "Updated", 7, (BOOL, 0), 1),
            ("CameraAbsolutePosition", "Updated", 0, (BOOL, 0), 0),
            ("CameraDayNightMode", "Mode", 1, (INT32, 4149), 1),
            ("CameraBacklightCompensationMode", "Mode", 1, (INT32, 4150), 1),
            ("CameraAreaZoom", "ZoomDirection", 2, (INT32, 4172), 2),
            ("AutoBackupCapacityMonitoringOutOfDiskSpace", "Warning", 3, (INT32, 4115), 3),
            ("CameraClearPrePosText", "Position", 4, (INT32, 0), 4),
            ("ActivateExternalProcess", "ExternalSystem", 99, (INT32, 4104), 99),
        ]
        for export, name, given, stored, decoded in cases:
            with self.subTest(export=export, name=name, given=given):
                member = MEMBERS[export]
                names = [p.name for p in member.parameters]
                values = [sample(p, i) for i, p in enumerate(member.parameters)]
                values[names.index(name)] = given
                handle = self.create(export, *values)
                self.assertEqual(self.plx.get(handle, name)[:2], stored)
                if stored[0] == INT32:
                    self.assertEqual(self.plx.get(handle, name)[2], given, "kept as given")
                ok, back = self.decode(export, handle)
                self.assertTrue(ok)
                self.assertEqual(back[names.index(name)], decoded)

    def test_actions_read_from_text_and_a_match_template(self):
        # Mandatory variables of parameters the text lacks keep their sentinels, pointers become null.
        cases = [
            ("AutoBackupScheduleStarted (OperationCount: 3)", "AutoBackupScheduleStarted", [KEPT, None, KEPT, 3, KEPT]),
            ('AutoFocusOn (camera: { 5, 2, "Gate" })', "AutoFocusOn", [(5, "Gate", 2)]),
        ]
        for text, export, expected in cases:
            with self.subTest(text=text):
                handle, _ = self.plx.create_from_text(text)
                self.kept(handle)
                self.assertEqual(self.decode(export, handle), (True, expected))

        action, _ = self.plx.create_from_text("CameraDayNightMode (Camera: 1, Mode: 2)")
        template, _ = self.plx.create_from_text("@ CameraDayNightMode (Camera: 1, Mode: 2)", kind=TEMPLATES_ONLY)
        self.kept(action)
        self.kept(template)
        self.assertEqual(self.plx.get_int("GetMessageClass", template, family="Plavik_Action_"), 4)
        decoded = self.decode("CameraDayNightMode", action)
        self.assertEqual(decoded[0], True)
        self.assertEqual(decoded[1][1], 2)
        self.assertEqual(self.decode("CameraDayNightMode", template), decoded)

    def test_the_cycle_name_is_utf8_and_bad_bytes_become_replacement_characters(self):
        create = self.function("PlxAct_CreateCameraCycleStart", ctypes.c_void_p, ctypes.POINTER(MediaChannelID),
                               ctypes.c_int32, ctypes.c_char_p)
        decode = self.function("PlxAct_DecodeCameraCycleStart", ctypes.c_bool, ctypes.c_void_p,
                               ctypes.POINTER(MediaChannelID), ctypes.POINTER(ctypes.c_int32),
                               ctypes.POINTER(ctypes.c_void_p))
        name = wide("Wall")
        viewer = MediaChannelID(3, ctypes.cast(name, ctypes.c_void_p), 1)
        # (bytes given, the stored wide text, the bytes decoded).
        cases = [
            (b"Tour \xc3\xbc", "Tour \u00fc", b"Tour \xc3\xbc"),
            (b"\xff", "\ufffd", b"\xef\xbf\xbd"),
            (b"a\xc3", "a\ufffd", b"a\xef\xbf\xbd"),
            (None, None, None),
        ]
        for given, stored, decoded in cases:
            with self.subTest(given=given):
                handle = self.kept(create(ctypes.byref(viewer), 6, given))
                found = self.plx.get(handle, "CycleName")
                self.assertEqual(found, None if stored is None else (WIDE_STRING, 0, stored))
                channel, cycle, text = MediaChannelID(), ctypes.c_int32(), ctypes.c_void_p(DEAD)
                self.assertTrue(decode(handle, ctypes.byref(channel), ctypes.byref(cycle), ctypes.byref(text)))
                self.assertEqual((channel.id, read_wide(channel.name), channel.number, cycle.value), (3, "Wall", 1, 6))
                self.assertEqual(ctypes.string_at(text.value) if text.value else None, decoded)


if __name__ == "__main__":
    unittest.main()
