#!/usr/bin/env python3
"""The action handle exports of libPlxActions.so, from outside through ctypes.

Every case runs on the seeded test build and again on the library in the
program folder (the same entries come from the same catalogue rows). The
expected bytes and texts are those of the binary and text forms of actions.
"""

import ctypes
import glob
import os
import re
import shutil
import subprocess
import sys
import threading
import unittest
import xml.etree.ElementTree as ElementTree

from plxactions_ctypes import (ACTIONS_ONLY, ANY_KIND, CHANNEL_RESOLVER, COM_LIBRARY, EVENT_TYPE_RESOLVER, GATE,
                               INT32, MEDIA_CHANNEL, MEASURED, PARAMETER_SET_RESOLVER, REAL_LIBRARY, RESOURCE,
                               RESOURCE_RESOLVER, SEEDED_LIBRARY, WIDE_STRING, ZOOM_IN_IMAGE, ZOOM_IN_TEXT,
                               HandleCases, MediaChannelID, Resolvers, read_wide, wide)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(HERE, "../.."))
EXPORT_MAP = os.path.join(SOURCE, "platform/actions/exports/libPlxActions.map")

# The exported names, by family.
LIBRARY_EXPORTS = """
PlxAct_GetLastError Plavik_Action_GetLastError PlxAct_GetNumberOfOpenHandles Plavik_Action_GetNumberOfOpenHandles
PlxAct_InterfaceVersion Plavik_Action_InterfaceVersion PlxAct_InterfaceDate Plavik_Action_InterfaceDate
"""
HANDLE_EXPORTS = """
Plavik_Action_CreateActionByCode Plavik_Action_CreateActionByName
PlxAct_CreateFromBinBuffer Plavik_Action_CreateFromBinBuffer PlxAct_CreateFromTextBufferW
Plavik_Action_CreateFromTextBufferW PlxAct_CreateFromTextBufferA Plavik_Action_CreateFromTextBufferA
PlxAct_CreateGenericAction PlxAct_CloneHandle Plavik_Action_CloneHandle PlxAct_DuplicateHandle
Plavik_Action_DuplicateHandle PlxAct_CloseHandle Plavik_Action_CloseHandle
PlxAct_StoreToBinBuffer Plavik_Action_StoreToBinBuffer PlxAct_StoreToTextBufferW Plavik_Action_StoreToTextBufferW
PlxAct_StoreToTextBufferA Plavik_Action_StoreToTextBufferA PlxAct_StoreToTextBufferExW PlxAct_StoreToTextBufferExA
PlxAct_GetActionCode Plavik_Action_GetActionCode PlxAct_GetActionClass Plavik_Action_GetActionClass
PlxAct_GetActionNameW Plavik_Action_GetActionNameW PlxAct_GetActionNameA Plavik_Action_GetActionNameA
PlxAct_GetActionPlainNameW Plavik_Action_GetActionPlainNameW PlxAct_GetActionPlainNameA
Plavik_Action_GetActionPlainNameA Plavik_Action_GetActionFlags Plavik_Action_GetActionPriority
PlxAct_GetMessageClass Plavik_Action_GetMessageClass PlxAct_Equal Plavik_Action_Equal PlxAct_GetInternalIndex
Plavik_Action_GetInternalIndex PlxAct_GetReferenceCounter Plavik_Action_GetReferenceCounter
PlxAct_SetMessageFlags Plavik_Action_SetMessageFlags PlxAct_GetMessageFlags Plavik_Action_GetMessageFlags
PlxAct_SetInternalData Plavik_Action_SetInternalData PlxAct_GetInternalData Plavik_Action_GetInternalData
PlxAct_UpdateActionInfo Plavik_Action_UpdateActionInfo
Plavik_Action_SetParameterByName Plavik_Action_GetParameterByName PlxAct_GetGenericInt32Parameter
PlxAct_GetForeignKey Plavik_Action_GetForeignKey
PlxAct_SetOutputContact PlxAct_GetOutputContact Plavik_Action_SetOutputContact Plavik_Action_GetOutputContact
PlxAct_SetInputContact PlxAct_GetInputContact Plavik_Action_SetInputContact Plavik_Action_GetInputContact
PlxAct_SetVideoOutput PlxAct_GetVideoOutput Plavik_Action_SetVideoOutput Plavik_Action_GetVideoOutput
PlxAct_SetVideoInput PlxAct_GetVideoInput Plavik_Action_SetVideoInput Plavik_Action_GetVideoInput
PlxAct_GetWindowsClientInfo PlxAct_UpdateWindowsClientInfo PlxAct_GetProperty PlxAct_GetProperty__Q_NEW_Q__
PlxAct_SetProperty PlxAct_GetProperties PlxAct_GetXML
Plavik_Action_SetPriorityLevel Plavik_Action_GetPriorityLevel
"""
EVENT_DATA_EXPORTS = """
PlxAct_GetActionEventData Plavik_Action_GetActionEventData PlxAct_GetActionEventDescription
Plavik_Action_GetActionEventDescription PlxAct_RestoreActionFromEventData Plavik_Action_RestoreActionFromEventData
"""
TEMPLATE_EXPORTS = """
PlxAct_CreateMatchActionFromTemplate Plavik_Action_CreateMatchActionFromTemplate PlavikMatchAct_CreateActionByCode
PlavikMatchAct_CreateActionByName PlxMatchAct_CreateActionFromTemplate PlavikMatchAct_CreateActionFromTemplate
PlxMatchAct_Matches PlavikMatchAct_Matches PlxMatchAct_SetDescriptionW PlavikMatchAct_SetDescriptionW
PlxMatchAct_SetDescriptionA PlavikMatchAct_SetDescriptionA PlxMatchAct_GetDescriptionW PlavikMatchAct_GetDescriptionW
PlxMatchAct_GetDescriptionA PlavikMatchAct_GetDescriptionA PlxMatchAct_HasDescription PlavikMatchAct_HasDescription
PlavikMatchAct_SetParameterByName PlavikMatchAct_GetParameterByName PlxMatchAct_GetActionCode
PlavikMatchAct_GetActionCode PlxMatchAct_GetActionClass PlavikMatchAct_GetActionClass PlxMatchAct_GetActionNameW
PlavikMatchAct_GetActionNameW PlxMatchAct_GetActionNameA PlavikMatchAct_GetActionNameA
PlxMatchAct_GetActionPlainNameW PlavikMatchAct_GetActionPlainNameW PlxMatchAct_GetActionPlainNameA
PlavikMatchAct_GetActionPlainNameA PlavikMatchAct_GetActionFlags PlavikMatchAct_GetActionPriority
PlxMatchAct_GetActionEventData PlavikMatchAct_GetActionEventData PlxMatchAct_RestoreActionFromEventData
PlavikMatchAct_RestoreActionFromEventData
"""
INTERFACE_EXPORTS = """
Plavik_Action_ConvertFromIPlxAction Plavik_Action_ConvertFromIPlxMatchAction Plavik_Action_ConvertFromIPlxMessage
Plavik_Action_ConvertToIPlxAction Plavik_Action_ConvertToIPlxMatchAction Plavik_Action_ConvertToIPlxMessage
Plavik_Action_CreateIPlxActionByName Plavik_Action_CreateIPlxActionByCode Plavik_Action_CreateIPlxActionFromTextBuffer
Plavik_Action_CreateIPlxActionFromBinBuffer Plavik_Action_CreateIPlxActionFromEventData
Plavik_Action_CreateIPlxMatchActionByName Plavik_Action_CreateIPlxMatchActionByCode
Plavik_Action_CreateIPlxMatchActionFromTextBuffer Plavik_Action_CreateIPlxMatchActionFromBinBuffer
Plavik_Action_CreateIPlxMatchActionFromEventData Plavik_Action_CreateIPlxMessageFromTextBuffer
Plavik_Action_CreateIPlxMessageFromBinBuffer
Plavik_Action_CreateIPlxActionPointerByName Plavik_Action_CreateIPlxActionPointerByCode
Plavik_Action_CreateIPlxActionPointerFromTextBuffer Plavik_Action_CreateIPlxActionPointerFromBinBuffer
Plavik_Action_CreateIPlxActionPointerFromEventData Plavik_Action_CreateIPlxMatchActionPointerByName
Plavik_Action_CreateIPlxMatchActionPointerByCode Plavik_Action_CreateIPlxMatchActionPointerFromTextBuffer
Plavik_Action_CreateIPlxMatchActionPointerFromBinBuffer Plavik_Action_CreateIPlxMatchActionPointerFromEventData
Plavik_Action_CreateIPlxMessagePointerFromTextBuffer Plavik_Action_CreateIPlxMessagePointerFromBinBuffer
Plavik_Action_ConvertMrvActionTextToPlxActionText Plavik_Action_ConvertPlxActionTextToMrvActionText
"""
CATALOGUE_EXPORTS = """
PlxAct_GetNumberOfActionClasses Plavik_Action_GetNumberOfActionClasses PlxAct_EnumerateActionClasses
Plavik_Action_EnumerateActionClasses PlxAct_GetNumberOfActions Plavik_Action_GetNumberOfActions
PlxAct_EnumerateActions Plavik_Action_EnumerateActions PlxAct_GetNumberOfActionParameters
Plavik_Action_GetNumberOfActionParameters PlxAct_EnumerateActionParameters Plavik_Action_EnumerateActionParameters
PlxAct_GetNumberOfEnumValues Plavik_Action_GetNumberOfEnumValues PlxAct_EnumerateEnumValues
Plavik_Action_EnumerateEnumValues PlxAct_EnumerateEventFields Plavik_Action_EnumerateEventFields
Plavik_Action_EnumerateActionClassesInterface Plavik_Action_EnumerateActionsInterface
Plavik_Action_EnumerateActionParametersInterface Plavik_Action_EnumerateEnumValuesInterface PlxAct_GetActionClassInfo
Plavik_Action_GetActionClassInfo PlxAct_GetActionInfo Plavik_Action_GetActionInfo PlxAct_GetActionParameterInfo
Plavik_Action_GetActionParameterInfo PlxAct_GetEnumValueInfo Plavik_Action_GetEnumValueInfo PlxAct_GetEventFieldInfo
Plavik_Action_GetEventFieldInfo PlxAct_GetEventDescriptionInfo Plavik_Action_GetEventDescriptionInfo
PlxAct_GetMatchActionDescriptionInfo Plavik_Action_GetMatchActionDescriptionInfo PlxAct_SetActionClassPlainInfo
Plavik_Action_SetActionClassPlainInfo PlxAct_SetActionPlainInfo Plavik_Action_SetActionPlainInfo
PlxAct_SetActionParameterPlainInfo Plavik_Action_SetActionParameterPlainInfo PlxAct_SetEnumValuePlainInfo
Plavik_Action_SetEnumValuePlainInfo PlxAct_SetEventFieldPlainInfo Plavik_Action_SetEventFieldPlainInfo
PlxAct_SetEventDescriptionPlainInfo Plavik_Action_SetEventDescriptionPlainInfo
PlxAct_SetMatchActionDescriptionPlainInfo Plavik_Action_SetMatchActionDescriptionPlainInfo PlxAct_SetNativeTranslation
Plavik_Action_SetNativeTranslation PlxAct_GetNativeTranslation Plavik_Action_GetNativeTranslation
PlxAct_GetActionCodeByIndex Plavik_Action_GetActionCodeByIndex PlxAct_GetInternalIndexByCode
Plavik_Action_GetInternalIndexByCode PlxAct_GetActionCodeByNameW Plavik_Action_GetActionCodeByNameW
PlxAct_GetActionCodeByNameA Plavik_Action_GetActionCodeByNameA PlxAct_GetActionClassByNameW
Plavik_Action_GetActionClassByNameW PlxAct_GetActionClassByNameA Plavik_Action_GetActionClassByNameA
"""
EXPORTED = sorted((LIBRARY_EXPORTS + HANDLE_EXPORTS + EVENT_DATA_EXPORTS + TEMPLATE_EXPORTS +
                   INTERFACE_EXPORTS + CATALOGUE_EXPORTS).split())

ZOOM_IN_DISPLAY = "Zoom in; PTZ head: 3 (Gate camera); speed: 5;"
LEAK_LINE = b"PlxActionsDLL: some actions/messages are not destroyed!\n"


def codec_names():
    """PlxAct_Create<export> and PlxAct_Decode<export> of every row of the member tables."""
    names = []
    for path in glob.glob(os.path.join(SOURCE, "platform/actions/codecs/members_*.tsv")):
        with open(path, encoding="utf-8") as source:
            lines = [line.rstrip("\n").split("\t") for line in source if not line.startswith("#")]
        column = lines[0].index("export")
        names += ["PlxAct_" + kind + cells[column] for cells in lines[1:] for kind in ("Create", "Decode")]
    return names


def map_names():
    with open(EXPORT_MAP) as source:
        text = re.sub(r"/\*.*?\*/", "", source.read(), flags=re.S)
    section = text.split("global:", 1)[1].split("local:", 1)[0]
    return sorted(re.findall(r"([A-Za-z_][A-Za-z0-9_]*)\s*;", section))


class ExportTests(HandleCases):
    """The cases; a subclass names the library."""

    def zoom_in(self):
        action = self.kept(self.plx.create_by_name("ZoomIn"))
        self.assertTrue(self.plx.set(action, "Camera", MEDIA_CHANNEL, GATE))
        self.assertTrue(self.plx.set(action, "Speed", INT32, 5))
        return action

    def fail_once(self):
        """Leaves an error pending on the calling thread."""
        self.assertIsNone(self.plx.get_int("GetActionCode", None))
        self.assertIsNotNone(self.plx.last_error())

    def expect_error(self, error_class, code, message, type_name="PlxPLC::PlxPLCException"):
        error = self.plx.last_error()
        self.assertIsNotNone(error, "an error is pending")
        self.assertEqual((error.error_class, error.code, error.type_name, error.message, error.wide_message,
                          error.description), (error_class, code, type_name, message, message, ""))

    # ---- the library ----

    def test_interface_version_and_dates(self):
        lib = self.plx.lib
        self.assertEqual((lib.PlxAct_InterfaceVersion(), lib.Plavik_Action_InterfaceVersion()), (122, 122))
        self.assertEqual(lib.PlxAct_InterfaceDate(), b"26.02.2018")
        self.assertEqual(read_wide(lib.Plavik_Action_InterfaceDate()), "26.02.2018")
        self.assertEqual(ctypes.string_at(lib.Plavik_Action_InterfaceDate(), 22), "26.02.2018\0".encode("utf-16-le"))

    # ---- creation ----

    def test_created_by_name_and_by_code(self):
        plx = self.plx
        action = self.kept(plx.create_by_name("zoomin"))
        for family in ("PlxAct_", "Plavik_Action_"):
            self.assertEqual(plx.get_int("GetActionCode", action, family), 1107)
            self.assertEqual(plx.get_int("GetActionClass", action, family), 3)
            self.assertEqual(plx.get_text("GetActionNameW", action, family), "ZoomIn")
            self.assertEqual(plx.get_text("GetActionNameA", action, family), b"ZoomIn")
            self.assertEqual(plx.get_text("GetActionPlainNameW", action, family), "Zoom in")
            self.assertEqual(plx.get_text("GetActionPlainNameA", action, family), b"Zoom in")
        self.assertEqual(plx.get_int("GetActionPriority", action, "Plavik_Action_"), 5)
        self.assertEqual(plx.get_int("GetActionFlags", action, "Plavik_Action_"), 0)

        by_code = self.kept(plx.create_by_code(1107))
        self.assertEqual(plx.get_text("GetActionNameW", by_code), "ZoomIn")
        self.fail_once()
        self.assertIsNone(plx.create_by_code(999999))
        self.assertIsNone(plx.last_error(), "the failed lookup is a success without object")
        self.assertIsNone(plx.create_by_name(None))

        unknown = self.kept(plx.create_by_name("NoSuchAction"))
        self.assertEqual(plx.get_int("GetActionCode", unknown), 0)
        self.assertEqual(plx.get_int("GetInternalIndex", unknown), 0)
        self.assertEqual(plx.get_text("GetActionNameW", unknown), "NoSuchAction")
        self.assertEqual(plx.get_text("GetActionNameA", unknown), b"NoSuchAction")
        self.assertEqual(plx.get_text("GetActionPlainNameW", unknown), "")

    def test_generic_action_carries_its_records_without_forms(self):
        plx = self.plx
        camera = MediaChannelID(5, ctypes.cast(wide("cam"), ctypes.c_void_p), 7)
        generic = self.kept(plx.lib.PlxAct_CreateGenericAction(ctypes.byref(camera), None, None, None, 42))
        self.assertEqual(plx.get_int("GetActionCode", generic), 0)
        self.assertEqual(plx.get_int("GetMessageClass", generic), 1)
        self.assertEqual(plx.store_binary(generic), b"", "a generic action has no stored form")

    # ---- stores ----

    def test_binary_store_reports_the_size_and_copies_only_what_fits(self):
        plx = self.plx
        action = self.zoom_in()
        needed = ctypes.c_int32(-1)
        self.assertFalse(plx.lib.PlxAct_StoreToBinBuffer(action, None, 0, ctypes.byref(needed)))
        self.assertEqual(needed.value, 120)
        self.expect_error(1008, 7, "buffer too small", type_name="Zantor::GenericException")

        buffer = ctypes.create_string_buffer(b"\xee" * 130)
        self.assertFalse(plx.lib.Plavik_Action_StoreToBinBuffer(action, buffer, 119, None))
        self.assertEqual(buffer.raw[:130], b"\xee" * 130, "nothing is copied when the form does not fit")
        self.assertTrue(plx.lib.PlxAct_StoreToBinBuffer(action, buffer, 120, ctypes.byref(needed)))
        self.assertEqual(buffer.raw[:120], ZOOM_IN_IMAGE)
        self.assertEqual(buffer.raw[120:130], b"\xee" * 10)
        self.assertIsNone(plx.last_error())

        read, consumed = plx.create_from_binary(ZOOM_IN_IMAGE + b"tail")
        self.kept(read)
        self.assertEqual(consumed, 120)
        self.assertEqual(plx.store_text(read), ZOOM_IN_TEXT)

    def test_text_stores_wide_and_narrow_in_both_forms(self):
        plx = self.plx
        action = self.zoom_in()
        needed = ctypes.c_int32(-1)
        self.assertFalse(plx.lib.PlxAct_StoreToTextBufferW(action, None, 0, 0, 0, ctypes.byref(needed)))
        self.assertEqual(needed.value, 52)
        self.assertEqual(plx.last_error().code, 7)
        buffer = ctypes.create_string_buffer(2 * 52)
        self.assertTrue(plx.lib.PlxAct_StoreToTextBufferW(action, buffer, 52, 0, 0, ctypes.byref(needed)))
        self.assertEqual(buffer.raw, (ZOOM_IN_TEXT + "\0").encode("utf-16-le"))
        for family in ("PlxAct_", "Plavik_Action_"):
            self.assertEqual(plx.store_text(action, form=0, family=family), ZOOM_IN_TEXT)
            self.assertEqual(plx.store_text(action, form=1, family=family), ZOOM_IN_DISPLAY)
            self.assertEqual(plx.store_text(action, form=0x100, family=family), ZOOM_IN_TEXT, "the low byte counts")
            for encoding in (0, 1):
                self.assertEqual(plx.store_text(action, form=0, narrow=True, encoding=encoding, family=family),
                                 ZOOM_IN_TEXT)
        self.assertEqual(plx.store_text(action, form=1, narrow=True), ZOOM_IN_DISPLAY)

    def test_narrow_text_is_read_as_utf8_up_to_its_zero(self):
        plx = self.plx
        text = ZOOM_IN_TEXT.replace("Gate camera", "Kamera Süd").encode("utf-8")
        self.assertEqual(len(text), 51)
        for length in (MEASURED, -100, 0x7FFFFFFF, len(text)):
            action, consumed = plx.create_from_text_a(text + b" more", length)
            self.kept(action)
            self.assertEqual(consumed, 51, length)
            self.assertEqual(plx.get(action, "Camera"), (MEDIA_CHANNEL, 0, (12, "Kamera Süd", 3)))
        action, consumed = plx.create_from_text(ZOOM_IN_TEXT + "tail")
        self.kept(action)
        self.assertEqual(consumed, len(ZOOM_IN_TEXT))
        self.assertTrue(self.kept(plx.lib.PlxAct_CreateFromTextBufferA(text, MEASURED, ANY_KIND, 1, None)),
                        "the consumed count may be null")

    def test_reading_kind_filters_without_an_error(self):
        plx = self.plx
        self.fail_once()
        template_text = '@ ZoomIn (Comment: "Gate")'
        handle, _ = plx.create_from_text(template_text, kind=ACTIONS_ONLY)
        self.assertIsNone(handle)
        self.assertIsNone(plx.last_error())
        for kind in (0, 0x7FFFFFFF, 2, 4):
            handle, consumed = plx.create_from_text(template_text, kind=kind)
            self.kept(handle)
            self.assertEqual(consumed, len(template_text))
        for kind in (1, 3):
            handle, _ = plx.create_from_text(ZOOM_IN_TEXT, kind=kind, family="Plavik_Action_")
            self.kept(handle)
        handle, _ = plx.create_from_binary(ZOOM_IN_IMAGE, kind=4)
        self.assertIsNone(handle)

    def test_text_with_options_leaves_out_parameters_above_the_priority_level(self):
        plx = self.plx
        alarm = self.kept(plx.create_by_name("SensorVideoAlarm"))
        plx.set(alarm, "Channel", MEDIA_CHANNEL, (4, "Hall", 2))
        plx.set(alarm, "SensorType", INT32, 2, enum_type=4104)
        plx.set(alarm, "ADArea", INT32, 2, enum_type=4101)
        level = ctypes.c_int32()
        self.assertTrue(plx.lib.Plavik_Action_GetPriorityLevel(ctypes.byref(level)))
        self.assertEqual(level.value, 5)
        try:
            for narrow in (False, True):
                filtered = plx.store_text(alarm, options=1, narrow=narrow)
                self.assertIn("SensorType", filtered)
                self.assertNotIn("ADArea", filtered)
                self.assertIn("ADArea", plx.store_text(alarm, options=0, narrow=narrow))
                self.assertIn("ADArea", plx.store_text(alarm, options=0xFFFE, narrow=narrow), "only bit 0 counts")
            self.assertTrue(plx.lib.Plavik_Action_SetPriorityLevel(7))
            self.assertIn("ADArea", plx.store_text(alarm, options=1))
            self.assertTrue(plx.lib.Plavik_Action_SetPriorityLevel(-1))
            self.assertIn("ADArea", plx.store_text(alarm, options=1), "levels compare unsigned")
            self.assertTrue(plx.lib.Plavik_Action_SetPriorityLevel(2))
            self.assertEqual(plx.store_text(alarm, options=1), "SensorVideoAlarm ()")
        finally:
            plx.lib.Plavik_Action_SetPriorityLevel(5)
        self.assertEqual(plx.store_text(alarm), plx.store_text(alarm, options=0), "the action itself keeps all")

        # Without catalogue entry: false, and the pending error stays as it was.
        unknown = self.kept(plx.create_by_name("NoSuchAction"))
        self.fail_once()
        needed = ctypes.c_int32(-1)
        buffer = ctypes.create_string_buffer(200)
        self.assertFalse(plx.lib.PlxAct_StoreToTextBufferExW(unknown, buffer, 100, 0, 0, 1, ctypes.byref(needed)))
        self.assertEqual(needed.value, -1)
        self.expect_error(1008, 1, "Invalid handle")

    # ---- resources ----

    def test_video_input_record_and_the_two_kinds_of_setter(self):
        plx = self.plx
        action = self.zoom_in()
        record = ctypes.POINTER(MediaChannelID)()
        self.assertTrue(plx.lib.PlxAct_GetVideoInput(action, ctypes.byref(record)))
        raw = ctypes.string_at(record, 24)
        self.assertEqual(int.from_bytes(raw[0:8], "little"), 12)
        self.assertEqual(int.from_bytes(raw[16:20], "little"), 3, "the number at offset 16")
        self.assertEqual(read_wide(int.from_bytes(raw[8:16], "little")), "Gate camera")
        self.assertEqual(plx.get_resource("VideoOutput", action), None)

        moved = MediaChannelID(14, ctypes.cast(wide("Yard"), ctypes.c_void_p), 8)
        self.assertTrue(plx.lib.PlxAct_SetVideoInput(action, ctypes.byref(moved)))
        self.assertEqual(plx.get_resource("VideoInput", action, family="Plavik_Action_"), (14, "Yard", 8))

        started = self.kept(plx.create_by_name("SystemStarted"))
        before = plx.store_text(started)
        for name in ("VideoInput", "VideoOutput", "InputContact", "OutputContact"):
            self.assertFalse(plx.call("Set" + name, started, ctypes.byref(moved)))
            self.expect_error(1008, 2, "Set%s failed" % name)
            self.assertTrue(plx.call("Set" + name, started, ctypes.byref(moved), family="Plavik_Action_"))
            self.assertIsNone(plx.last_error())
            self.assertIsNone(plx.get_resource(name, started))
        self.assertEqual(plx.store_text(started), before)

        viewer = self.kept(plx.create_by_name("ViewerTextOutput"))
        self.assertTrue(plx.lib.PlxAct_SetVideoOutput(viewer, ctypes.byref(moved)))
        self.assertEqual(plx.get(viewer, "VIEWER"), (MEDIA_CHANNEL, 0, (14, "Yard", 8)))

    def test_first_int32_and_foreign_key(self):
        plx = self.plx
        alarm = self.kept(plx.create_by_name("SensorVideoAlarm"))
        self.assertEqual(plx.get_int("GetGenericInt32Parameter", alarm), 0)
        plx.set(alarm, "ADArea", INT32, 6, enum_type=4101)
        self.assertEqual(plx.get_int("GetGenericInt32Parameter", alarm), 6, "the first Int32 the action holds")
        plx.set(alarm, "SensorType", INT32, 2, enum_type=4104)
        self.assertEqual(plx.get_int("GetGenericInt32Parameter", alarm), 2)

        start, _ = plx.create_from_text('StartEvent (TypeID: { 3, "Fire" }, ForeignKey: 991)')
        self.kept(start)
        key = ctypes.POINTER(ctypes.c_int64)()
        self.assertTrue(plx.lib.PlxAct_GetForeignKey(start, ctypes.byref(key)))
        self.assertEqual(key.contents.value, 991)
        self.assertTrue(plx.lib.Plavik_Action_GetForeignKey(alarm, ctypes.byref(key)))
        self.assertFalse(key)

    # ---- identity and bookkeeping ----

    def test_message_classes_equality_and_counts(self):
        plx = self.plx
        action = self.zoom_in()
        template, _ = plx.create_from_text('@ ZoomIn (Comment: "Gate")')
        self.kept(template)
        self.assertEqual([plx.get_int("GetMessageClass", h) for h in (action, template)], [1, 2])
        self.assertEqual([plx.get_int("GetMessageClass", h, "Plavik_Action_") for h in (action, template)], [3, 4])

        clone = self.kept(plx.clone(action))
        answer = ctypes.c_uint8(7)
        self.assertTrue(plx.lib.PlxAct_Equal(action, clone, ctypes.byref(answer)))
        self.assertEqual(answer.value, 1)
        self.assertTrue(plx.lib.Plavik_Action_Equal(action, template, ctypes.byref(answer)))
        self.assertEqual(answer.value, 0)
        plx.set(clone, "Speed", INT32, 6)
        plx.lib.PlxAct_Equal(action, clone, ctypes.byref(answer))
        self.assertEqual(answer.value, 0, "the clone is independent")
        self.assertFalse(plx.lib.PlxAct_Equal(action, None, ctypes.byref(answer)))

        self.assertEqual(plx.get_int("GetReferenceCounter", action), 1)
        self.assertTrue(plx.lib.PlxAct_DuplicateHandle(action))
        self.assertEqual(plx.get_int("GetReferenceCounter", action, "Plavik_Action_"), 2)
        self.assertTrue(plx.lib.Plavik_Action_CloseHandle(action))
        self.assertEqual(plx.get_int("GetReferenceCounter", action), 1)
        self.assertTrue(plx.lib.PlxAct_DuplicateHandle(None), "a null handle is ignored")

    def test_free_words_are_the_callers_and_not_copied(self):
        plx = self.plx
        action = self.zoom_in()
        self.assertEqual((plx.get_int("GetMessageFlags", action), plx.get_int("GetInternalData", action)), (0, 0))
        self.assertTrue(plx.lib.PlxAct_SetMessageFlags(action, 0x55))
        self.assertTrue(plx.lib.Plavik_Action_SetInternalData(action, -9))
        self.assertEqual(plx.get_int("GetMessageFlags", action, "Plavik_Action_"), 0x55)
        self.assertEqual(plx.get_int("GetInternalData", action), -9)
        clone = self.kept(plx.clone(action))
        self.assertEqual((plx.get_int("GetMessageFlags", clone), plx.get_int("GetInternalData", clone)), (0, 0))
        self.assertEqual(plx.store_binary(action), ZOOM_IN_IMAGE, "the stored form does not carry them")
        index = plx.get_int("GetInternalIndex", action)
        self.assertEqual(index, plx.get_int("GetInternalIndex", clone, "Plavik_Action_"))
        self.assertNotEqual(index, plx.get_int("GetInternalIndex", self.kept(plx.create_by_name("ZoomOut"))))

    def test_null_handles(self):
        plx = self.plx
        self.fail_once()
        pending = plx.last_error()
        self.assertFalse(plx.close(None))
        self.assertFalse(plx.close(None, family="Plavik_Action_"))
        self.assertEqual(repr(plx.last_error()), repr(pending), "closing null leaves the error alone")
        self.assertTrue(plx.lib.PlxAct_SetMessageFlags(self.zoom_in(), 1))
        for family in ("PlxAct_", "Plavik_Action_"):
            self.assertIsNone(plx.get_int("GetActionCode", None, family))
            self.expect_error(1008, 1, "Invalid handle")
        self.assertIsNone(plx.clone(None))
        self.assertFalse(plx.lib.PlxAct_StoreToBinBuffer(None, None, 0, None))
        self.assertFalse(plx.set(None, "Speed", INT32, 1))
        self.expect_error(1008, 1, "Invalid handle")
        self.assertFalse(plx.lib.PlxAct_GetXML(None, ctypes.byref(ctypes.c_void_p())))
        self.assertFalse(plx.lib.PlxAct_GetLastError(None))

    # ---- parameters ----

    def test_parameters_by_name_with_null_names_as_empty(self):
        plx = self.plx
        action = self.zoom_in()
        self.assertEqual(plx.get(action, "camera"), (MEDIA_CHANNEL, 0, GATE))
        self.assertEqual(plx.get(action, "SPEED"), (INT32, 0, 5))
        self.assertIsNone(plx.get(action, "Missing"))
        self.assertIsNone(plx.last_error())
        record, keep = plx.value_record(WIDE_STRING, "nameless")
        self.assertTrue(plx.lib.Plavik_Action_SetParameterByName(action, None, ctypes.byref(record)))
        self.assertEqual(plx.get(action, ""), (WIDE_STRING, 0, "nameless"))
        self.assertFalse(plx.lib.Plavik_Action_SetParameterByName(action, wide("x"), None), "a record is needed")

    # ---- client information and properties ----

    def test_windows_client_information(self):
        plx = self.plx
        action = self.kept(plx.create_by_name("ZoomIn"))
        host, kind, account = ctypes.c_void_p(), ctypes.c_int32(-1), ctypes.c_void_p()

        def read():
            return plx.lib.PlxAct_GetWindowsClientInfo(action, ctypes.byref(host), ctypes.byref(kind),
                                                       ctypes.byref(account))

        plx.set(action, "ClientHost", WIDE_STRING, "pc0")
        self.assertFalse(read(), "ClientType is missing")
        self.assertTrue(plx.lib.PlxAct_UpdateWindowsClientInfo(action, wide("pc1"), 2, wide("user")))
        self.assertTrue(read())
        self.assertEqual((read_wide(host.value), kind.value, read_wide(account.value)), ("pc1", 2, "user"))
        self.assertEqual(plx.get(action, "ClientType"), (INT32, 4136, 2))
        self.assertTrue(plx.lib.PlxAct_UpdateWindowsClientInfo(action, None, 3, wide("user")))
        self.assertIsNone(plx.get(action, "ClientHost"))
        self.assertFalse(read())
        self.assertTrue(plx.lib.PlxAct_UpdateWindowsClientInfo(action, wide("pc2"), 3, None))
        self.assertIsNone(plx.get(action, "ClientAccount"))
        self.assertFalse(read())

    def test_properties_by_alias_and_by_name(self):
        plx = self.plx
        action = self.kept(plx.create_by_name("ZoomIn"))

        def get(name):
            text = ctypes.c_void_p(1)
            self.assertTrue(plx.lib.PlxAct_GetProperty(action, wide(name), ctypes.byref(text)))
            return read_wide(text.value)

        def put(name, value):
            self.assertTrue(plx.lib.PlxAct_SetProperty(action, wide(name), wide(value)))

        aliases = [("WINDOWS-HOST", "ClientHost"), ("Windows-User", "ClientAccount"), ("mirrane-user", "User1"),
                   ("mirrane-secondary-user", "User2"), ("special-service", "SpecialService")]
        for property_name, parameter in aliases:
            put(property_name, "pc2")
            self.assertEqual(plx.get(action, parameter), (WIDE_STRING, 0, "pc2"), property_name)
            self.assertEqual(get(property_name.lower()), "pc2")
        for text, number in (("010", 8), ("0x10", 16), ("  -12abc", -12), ("99999999999", 2147483647),
                             ("-99999999999", -2147483648), ("0x", 0), ("x5", 0)):
            put("client-type", text)
            self.assertEqual(plx.get(action, "ClientType"), (INT32, 4136, number), text)
        self.assertEqual(get("CLIENT-TYPE"), "0", "the number's text, kept in the value")
        put("MyProp", "value")
        self.assertIn('myprop="value"', self.xml(action))
        self.assertEqual(get("myprop"), "value")
        put("Speed", "7")
        self.assertEqual(plx.get(action, "speed"), (WIDE_STRING, 0, "7"), "replaced whatever its type")
        self.assertTrue(plx.lib.PlxAct_SetProperty(action, None, None), "no name and no text count as empty")
        self.assertEqual(plx.get(action, ""), (WIDE_STRING, 0, ""))

        self.assertIsNone(get("absent"))
        copy = ctypes.c_void_p()
        self.assertTrue(plx.lib.PlxAct_GetProperty__Q_NEW_Q__(action, wide("absent"), ctypes.byref(copy)))
        self.assertTrue(copy.value, "an empty BSTR, not null")
        self.assertEqual(plx.bstr(copy.value), "")
        self.assertTrue(plx.lib.PlxAct_GetProperty__Q_NEW_Q__(action, wide("windows-host"), ctypes.byref(copy)))
        self.assertEqual(plx.bstr(copy.value), "pc2")

    # ---- XML ----

    def xml(self, action):
        text = ctypes.c_void_p()
        self.assertTrue(self.plx.lib.PlxAct_GetXML(action, ctypes.byref(text)))
        return self.plx.bstr(text.value)

    def properties(self, action):
        text = ctypes.c_void_p()
        self.assertTrue(self.plx.lib.PlxAct_GetProperties(action, ctypes.byref(text)))
        return self.plx.bstr(text.value)

    def test_xml_rendering_and_the_property_list(self):
        plx = self.plx
        action = self.kept(plx.create_by_name("ZoomIn"))
        self.assertEqual(self.xml(action), "<action />")
        self.assertEqual(self.properties(action), "<properties />")
        plx.set(action, "Camera", MEDIA_CHANNEL, GATE)
        plx.set(action, "ClientHost", WIDE_STRING, "pc1")
        self.assertEqual(self.xml(action),
                         '<action name="ZoomIn">  <property camera="Gate camera">  <property clienthost="pc1">')
        listing = self.properties(action)
        self.assertTrue(listing.startswith("<properties>\r\n  <property>\r\n    <name>Camera</name>\r\n"), listing)
        root = ElementTree.fromstring(listing)
        self.assertEqual([(p.findtext("name"), p.findtext("value")) for p in root.findall("property")],
                         [("Camera", "3"), ("ClientHost", "pc1")])
        if shutil.which("xmllint") is not None:
            done = subprocess.run(["xmllint", "--noout", "-"], input=listing.encode(), capture_output=True,
                                  timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)

        plx.set(action, "Text", WIDE_STRING, 'a<b&c>"d')
        self.assertIn('<property text="a&lt;b&amp;c&gt;"d">', self.xml(action))
        self.assertIn("<value>a&lt;b&amp;c&gt;\"d</value>", self.properties(action))

    def test_property_value_texts_by_type(self):
        plx = self.plx
        action = self.kept(plx.create_by_name("CustomAction"))
        cases = [(1, True, "1"), (3, -5, "-5"), (4, 2.5, "2.5"), (8, (3, "Fire"), '{ 3, "Fire" }'),
                 (7, "0badf00d-0000-4000-8000-00000000abcd", '"0badf00d-0000-4000-8000-00000000abcd"'),
                 (10, ("0badf00d-0000-4000-8000-00000000abcd", "Night"),
                  '{ "0badf00d-0000-4000-8000-00000000abcd", "Night" }'),
                 (11, (1, 2, 3, 4), "{ 1, 2, 3, 4 }"), (12, "1 2 3 4 5 'a'", "")]
        for type_, value, shown in cases:
            plx.set(action, "P", type_, value)
            root = ElementTree.fromstring(self.properties(action))
            self.assertEqual(root.findtext("property/value") or "", shown, type_)

    # ---- resolving ----

    def test_update_action_info_through_resolvers(self):
        plx = self.plx
        calls = []

        def resolve(number, accept):
            def call(_context, record):
                calls.append((record.contents.id, read_wide(record.contents.name), record.contents.number))
                record.contents.number = number
                return accept
            return CHANNEL_RESOLVER(call)

        def update(action, resolvers, family="PlxAct_"):
            answer = ctypes.c_uint8(77)
            self.assertTrue(plx.call("UpdateActionInfo", action, None, ctypes.byref(resolvers),
                                     ctypes.byref(answer), family=family))
            return answer.value

        action = self.zoom_in()
        accepting = Resolvers()
        accepting.VideoInput = resolve(9, 1)
        self.assertEqual(update(action, accepting), 1)
        self.assertEqual(calls, [GATE])
        self.assertEqual(plx.get(action, "Camera"), (MEDIA_CHANNEL, 0, (12, "Gate camera", 9)))

        refusing = Resolvers()
        refusing.VideoInput = resolve(4, 0)
        self.assertEqual(update(action, refusing, family="Plavik_Action_"), 0)
        self.assertEqual(plx.get(action, "Camera"), (MEDIA_CHANNEL, 0, (12, "Gate camera", 9)))

        # Event types go to slot 5, whatever their domain.
        start, _ = plx.create_from_text('StartEvent (TypeID: { 3, "Fire" })')
        self.kept(start)
        events = Resolvers()
        renamed = wide("Smoke")

        def event(_context, record):
            record.contents.id, record.contents.name = 4, ctypes.cast(renamed, ctypes.c_void_p)
            return 1
        events.EventType = EVENT_TYPE_RESOLVER(event)
        self.assertEqual(update(start, events), 1)
        self.assertEqual(plx.get(start, "TypeID"), (8, 0, (4, "Smoke")))

        calls.clear()
        self.assertEqual(update(action, Resolvers()), 1, "no slot set")
        unknown = self.kept(plx.create_by_name("NoSuchAction"))
        plx.set(unknown, "Camera", MEDIA_CHANNEL, GATE)
        self.assertEqual(update(unknown, accepting), 1)
        self.assertEqual(calls, [], "an action without entry is offered nothing")

    # ---- threads and the open-handle count ----

    def test_each_thread_has_its_own_last_error(self):
        plx = self.plx
        action = self.zoom_in()
        barrier = threading.Barrier(2, timeout=30)
        seen = {}

        def invalid_handle():
            barrier.wait()
            plx.get_int("GetActionCode", None)
            barrier.wait()
            seen["first"] = repr(plx.last_error())
            barrier.wait()
            plx.get_int("GetActionCode", action)  # succeeds
            barrier.wait()
            seen["first after"] = plx.last_error()

        def too_small():
            barrier.wait()
            plx.lib.PlxAct_StoreToBinBuffer(action, None, 0, None)
            barrier.wait()
            seen["second"] = repr(plx.last_error())
            barrier.wait()
            barrier.wait()
            seen["second after"] = repr(plx.last_error())

        threads = [threading.Thread(target=invalid_handle), threading.Thread(target=too_small)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        self.assertEqual(seen["first"], "LastError(1008, 1, 'PlxPLC::PlxPLCException', 'Invalid handle')")
        self.assertEqual(seen["second"], "LastError(1008, 7, 'Zantor::GenericException', 'buffer too small')")
        self.assertIsNone(seen["first after"])
        self.assertEqual(seen["second after"], seen["second"])

    def run_child(self, leak):
        script = ("import sys; sys.path.insert(0, %r)\n"
                  "from plxactions_ctypes import PlxActions\n"
                  "plx = PlxActions(%r)\n"
                  "kept = plx.create_by_name('ZoomIn')\n"
                  "other = plx.create_by_name('ZoomOut')\n"
                  "plx.close(other)\n"
                  "%s\n"
                  "print(plx.open_handles())\n") % (HERE, self.LIBRARY, "" if leak else "plx.close(kept)")
        return subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=120)

    def test_a_leaked_action_is_reported_at_unload(self):
        leaking = self.run_child(leak=True)
        self.assertEqual(leaking.returncode, 0, leaking.stderr)
        self.assertEqual(leaking.stdout, b"1\n")
        self.assertEqual(leaking.stderr.count(LEAK_LINE), 1, leaking.stderr)
        closing = self.run_child(leak=False)
        self.assertEqual(closing.returncode, 0, closing.stderr)
        self.assertEqual(closing.stdout, b"0\n")
        self.assertEqual(closing.stderr, b"")


class SeededBuild(ExportTests, unittest.TestCase):
    LIBRARY = SEEDED_LIBRARY


class RealLibrary(ExportTests, unittest.TestCase):
    LIBRARY = REAL_LIBRARY

    # Actions of the whole catalogue that the seeded build lacks.
    def test_resources_and_parameter_sets_through_resolvers(self):
        plx = self.plx
        night = "0badf00d-0000-4000-8000-00000000abcd"
        day = wide("Day")
        seen = []

        def channel(_context, record):
            record.contents.id = 44
            return 1

        def parameter_set(accept):
            def call(_context, domain, record, channel_id):
                seen.append((domain, read_wide(record.contents.name), channel_id.contents.value))
                record.contents.name = ctypes.cast(day, ctypes.c_void_p)
                return accept
            return PARAMETER_SET_RESOLVER(call)

        def schedule(_context, domain, record):
            seen.append((domain, read_wide(record.contents.name)))
            return 0

        def update(action, resolvers):
            answer = ctypes.c_uint8(77)
            self.assertTrue(plx.lib.PlxAct_UpdateActionInfo(action, None, ctypes.byref(resolvers),
                                                            ctypes.byref(answer)))
            return answer.value

        for accept, answer, name in ((1, 1, "Day"), (0, 0, "Night")):
            change = self.kept(plx.create_by_name("ChangeADParameterSet"))
            plx.set(change, "Channel", MEDIA_CHANNEL, (33, "Dock", 2))
            plx.set(change, "ParameterSet", RESOURCE, (night, "Night"))
            resolvers = Resolvers()
            resolvers.VideoInput = CHANNEL_RESOLVER(channel)
            resolvers.ParameterSet = parameter_set(accept)
            seen.clear()
            self.assertEqual(update(change, resolvers), answer)
            self.assertEqual(seen, [(13, "Night", 44)], "the camera's id as resolved")
            self.assertEqual(plx.get(change, "ParameterSet"), (RESOURCE, 0, (night, name)))
            self.assertEqual(plx.get(change, "Channel"), (MEDIA_CHANNEL, 0, (44, "Dock", 2)))

        backup = self.kept(plx.create_by_name("AbortAutoBackup"))
        plx.set(backup, "Schedule", RESOURCE, (night, "Weekly"))
        resolvers = Resolvers()
        resolvers.Resource = RESOURCE_RESOLVER(schedule)
        seen.clear()
        self.assertEqual(update(backup, resolvers), 0)
        self.assertEqual(seen, [(21, "Weekly")])
        self.assertEqual(plx.get(backup, "Schedule"), (RESOURCE, 0, (night, "Weekly")), "refused: unchanged")

    def test_exactly_the_exported_names(self):
        self.assertEqual([len(group.split()) for group in (LIBRARY_EXPORTS, HANDLE_EXPORTS, EVENT_DATA_EXPORTS,
                                                           TEMPLATE_EXPORTS, INTERFACE_EXPORTS,
                                                           CATALOGUE_EXPORTS)],
                         [8, 85, 6, 38, 32, 66])
        self.assertEqual(len(EXPORTED), 235)
        self.assertEqual(map_names(), EXPORTED)
        codecs = codec_names()
        self.assertGreaterEqual(len(codecs), 176)
        for library in (REAL_LIBRARY, SEEDED_LIBRARY):
            done = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                                  check=True)
            names = sorted(line.split()[-1] for line in done.stdout.splitlines() if line.strip())
            self.assertEqual(names, sorted(EXPORTED + codecs), library)
        needed = subprocess.run(["readelf", "-d", REAL_LIBRARY], capture_output=True, text=True, check=True)
        self.assertNotIn("MrvActions", needed.stdout)
        self.assertIn("libhalcyra_com.so", needed.stdout)
        self.assertTrue(os.path.samefile(os.path.dirname(COM_LIBRARY), os.path.dirname(REAL_LIBRARY)))


if __name__ == "__main__":
    unittest.main()
