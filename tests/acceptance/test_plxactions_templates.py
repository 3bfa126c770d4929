#!/usr/bin/env python3
"""The match-template exports of libPlxActions.so, from outside through ctypes.

Templates made from actions, codes, names and event data; actions made from
templates with and without a source; matching; descriptions; the getters of
both families. Every case runs on the seeded test build and again on the
library in the program folder.
"""

import ctypes
import os
import tempfile
import unittest

# The library reads its registry as it loads: this process sees an empty one.
_REGISTRY = tempfile.TemporaryDirectory(prefix="plx-templates-")
os.environ["HALCYRA_REGISTRY"] = _REGISTRY.name

from plxactions_ctypes import (GATE, INT32, MEDIA_CHANNEL, REAL_LIBRARY, SEEDED_LIBRARY,  # noqa: E402
                               WIDE_STRING, ZOOM_IN_IMAGE, EventRecord, HandleCases, MediaChannelID, read_wide,
                               wide)

# Slot 19 of an object's table: RemoveParameter(self, name).
REMOVE_PARAMETER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
REMOVE_PARAMETER_SLOT = 19


def remove_parameter(handle, name):
    """Calls slot 19 through the object's table, as a COM client would."""
    table = ctypes.cast(handle, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p)))[0]
    REMOVE_PARAMETER(table[REMOVE_PARAMETER_SLOT])(handle, wide(name))


class TemplateTests(HandleCases):
    """The cases; a subclass names the library."""

    def action(self, name="ZoomIn", **parameters):
        """An action with MediaChannel (tuple) and Int32 (int) parameters."""
        handle = self.kept(self.plx.create_by_name(name))
        for parameter, value in parameters.items():
            self.assertTrue(self.plx.set(handle, parameter, MEDIA_CHANNEL if isinstance(value, tuple) else INT32,
                                         value))
        return handle

    def template(self, name="ZoomIn", **parameters):
        handle = self.kept(self.plx.lib.PlavikMatchAct_CreateActionByName(wide(name)))
        for parameter, value in parameters.items():
            self.assertTrue(self.plx.lib.PlavikMatchAct_SetParameterByName(
                handle, wide(parameter), ctypes.byref(self.plx.value_record(INT32, value)[0])))
        return handle

    def expect_error(self, error_class, code, message):
        error = self.plx.last_error()
        self.assertIsNotNone(error, "an error is pending")
        self.assertEqual((error.error_class, error.code, error.message), (error_class, code, message))

    # ---- creation ----

    def test_templates_by_action_code_and_name(self):
        plx = self.plx
        source = self.action(Camera=GATE, Speed=5)
        for family in ("PlxAct_", "Plavik_Action_"):
            made = self.kept(plx.template_of(source, family))
            self.assertEqual(plx.get_int("GetMessageClass", made, "Plavik_Action_"), 4)
            self.assertEqual(plx.get_int("GetReferenceCounter", made), 1)
            self.assertEqual(plx.store_text(made), '@ ZoomIn (Comment: "", Camera: { 12, 3, "Gate camera" }, Speed: 5)')
        by_code = self.kept(plx.lib.PlavikMatchAct_CreateActionByCode(1107))
        by_name = self.kept(plx.lib.PlavikMatchAct_CreateActionByName(wide("zoomin")))
        for handle in (by_code, by_name):
            self.assertEqual(plx.get_int("GetMessageClass", handle), 2)
            for family in ("PlxMatchAct_", "PlavikMatchAct_"):
                self.assertEqual(plx.get_int("GetActionCode", handle, family), 1107)
                self.assertEqual(plx.get_int("GetActionClass", handle, family), 3)
                self.assertEqual(plx.get_text("GetActionNameW", handle, family), "ZoomIn")
                self.assertEqual(plx.get_text("GetActionNameA", handle, family), b"ZoomIn")
                self.assertEqual(plx.get_text("GetActionPlainNameW", handle, family), "Zoom in")
                self.assertEqual(plx.get_text("GetActionPlainNameA", handle, family), b"Zoom in")
            self.assertEqual(plx.get_int("GetActionFlags", handle, "PlavikMatchAct_"), 0)
            self.assertEqual(plx.get_int("GetActionPriority", handle, "PlavikMatchAct_"), 5)

        self.assertIsNone(plx.get_int("GetActionCode", None))
        self.assertIsNotNone(plx.last_error())
        self.assertIsNone(plx.lib.PlavikMatchAct_CreateActionByCode(999999))
        self.assertIsNone(plx.last_error(), "an unknown code clears the last error")
        self.assertIsNone(plx.lib.PlavikMatchAct_CreateActionByName(None))
        unknown = self.kept(plx.lib.PlavikMatchAct_CreateActionByName(wide("NoSuchAction")))
        self.assertEqual(plx.get_int("GetActionCode", unknown, "PlxMatchAct_"), 0)
        self.assertEqual(plx.get_text("GetActionNameW", unknown, "PlavikMatchAct_"), "NoSuchAction")

    def test_templates_from_event_data(self):
        plx = self.plx
        image = EventRecord(1107, Binary=ZOOM_IN_IMAGE)
        fields = EventRecord(1107, Int32_B=6, FirstUser="alice")
        for family in ("PlxMatchAct_", "PlavikMatchAct_"):
            made = self.kept(plx.restore(image.data, family))
            self.assertEqual(plx.get_int("GetMessageClass", made, "Plavik_Action_"), 4)
            self.assertEqual(plx.store_text(made), '@ ZoomIn (Comment: "", Camera: { 12, 3, "Gate camera" }, Speed: 5)')
            self.assertEqual(plx.get_text("GetDescriptionW", made, family), "")
            from_fields = self.kept(plx.restore(fields.data, family))
            self.assertEqual(plx.store_text(from_fields), '@ ZoomIn (Comment: "", Speed: 6, User1: "alice")')

    # ---- actions from templates ----

    def test_actions_from_templates_with_and_without_source(self):
        plx = self.plx
        fixed = self.template(Speed=7)
        source = self.action(Camera=(12, "c", 3), Speed=1)
        for family in ("PlxMatchAct_", "PlavikMatchAct_"):
            made = self.kept(plx.action_of(fixed, source, family))
            self.assertEqual(plx.get_int("GetMessageClass", made, "Plavik_Action_"), 3)
            self.assertEqual(plx.get_int("GetReferenceCounter", made), 1)
            self.assertEqual(plx.get(made, "Camera"), (MEDIA_CHANNEL, 0, (12, "c", 3)), "taken from the source")
            self.assertEqual(plx.get(made, "Speed"), (INT32, 0, 7), "the template's own value stays")
            self.assertEqual(plx.store_text(self.kept(plx.action_of(fixed, None, family))), "ZoomIn (Speed: 7)")

        # Only parameters of the new action's catalogue entry come from the source.
        plx.set(source, "Extra", INT32, 3)
        self.assertIsNone(plx.get(self.kept(plx.action_of(fixed, source)), "Extra"))

        name = wide("")
        channel = MediaChannelID(0, ctypes.cast(name, ctypes.c_void_p), 9)
        generic = self.kept(plx.lib.PlxAct_CreateGenericAction(ctypes.byref(channel), None, None, None, 4))
        made = self.kept(plx.action_of(self.template(), generic))
        self.assertEqual(plx.get(made, "Camera"), (MEDIA_CHANNEL, 0, (0, "", 9)))
        self.assertEqual(plx.get(made, "Speed"), (INT32, 0, 4))
        made = self.kept(plx.action_of(self.template(Speed=2), generic))
        self.assertEqual(plx.get(made, "Speed"), (INT32, 0, 2), "a fixed Int32 is not overwritten")

    # ---- matching ----

    def test_matching_by_name_and_the_templates_own_parameters(self):
        plx = self.plx
        zoom = self.action(Camera=GATE, Speed=5)
        made = self.kept(plx.template_of(zoom))
        other_speed = self.action(Camera=GATE, Speed=9)
        zoom_out = self.action("ZoomOut", Camera=GATE, Speed=5)
        self.assertEqual([plx.matches(made, a) for a in (zoom, other_speed, zoom_out)], [1, 0, 0])
        remove_parameter(made, "Speed")
        for family in ("PlxMatchAct_", "PlavikMatchAct_"):
            self.assertEqual([plx.matches(made, a, family) for a in (zoom, other_speed, zoom_out)], [1, 1, 0])
        self.assertEqual(plx.matches(made, None), 0, "a null action matches nothing")
        self.assertEqual(plx.matches(self.template("ZOOMIN"), self.action(Speed=1)), 1, "names without case")

    # ---- descriptions ----

    def test_descriptions_wide_and_narrow(self):
        plx = self.plx
        made = self.template()
        has = ctypes.c_uint8(7)
        narrow = ctypes.c_char_p()
        for family in ("PlxMatchAct_", "PlavikMatchAct_"):
            self.assertTrue(plx.call("SetDescriptionW", made, wide("Tor Süd"), family=family))
            self.assertEqual(plx.get_text("GetDescriptionW", made, family), "Tor Süd")
            self.assertEqual(plx.get_text("GetDescriptionA", made, family), "Tor Süd".encode("utf-8"))
            self.assertTrue(plx.call("HasDescription", made, ctypes.byref(has), family=family))
            self.assertEqual(has.value, 1)
            self.assertEqual(plx.store_text(made), '@ ZoomIn (Comment: "Tor Süd")')

            self.assertTrue(plx.call("SetDescriptionW", made, None, family=family))
            self.assertTrue(plx.call("HasDescription", made, ctypes.byref(has), family=family))
            self.assertEqual(has.value, 0)
            self.assertTrue(plx.call("GetDescriptionA", made, ctypes.byref(narrow), family=family))
            self.assertIsNotNone(ctypes.cast(narrow, ctypes.c_void_p).value, "a pointer to an empty text")
            self.assertEqual(narrow.value, b"")
            self.assertEqual(plx.get_text("GetDescriptionW", made, family), "")

            self.assertTrue(plx.call("SetDescriptionA", made, b"Gate", family=family))
            self.assertEqual(plx.get_text("GetDescriptionW", made, family), "Gate")
            self.assertTrue(plx.call("SetDescriptionA", made, None, family=family))
            self.assertEqual(plx.get_text("GetDescriptionW", made, family), "")

        description = ctypes.c_void_p()
        plx.call("SetDescriptionW", made, wide("Gate"), family="PlxMatchAct_")
        plx.call("GetDescriptionW", made, ctypes.byref(description), family="PlxMatchAct_")
        self.assertEqual(read_wide(description.value), "Gate", "the template's own text")

    def test_template_exports_refuse_a_plain_action(self):
        plx = self.plx
        action = self.action(Speed=1)
        answer = ctypes.c_uint8(7)
        out = ctypes.c_void_p()
        for call in (lambda: plx.call("SetDescriptionW", action, wide("x"), family="PlxMatchAct_"),
                     lambda: plx.call("HasDescription", action, ctypes.byref(answer), family="PlavikMatchAct_"),
                     lambda: plx.call("Matches", action, action, ctypes.byref(answer), family="PlxMatchAct_"),
                     lambda: plx.call("CreateActionFromTemplate", action, None, ctypes.byref(out),
                                      family="PlavikMatchAct_"),
                     lambda: plx.call("GetDescriptionW", None, ctypes.byref(out), family="PlxMatchAct_")):
            self.assertFalse(call())
            self.expect_error(1008, 1, "Invalid handle")
        self.assertEqual(plx.get_int("GetActionCode", action, "PlxMatchAct_"), 1107, "the getters take any action")

    def test_parameters_of_templates_by_name(self):
        plx = self.plx
        made = self.template()
        record, keep = plx.value_record(WIDE_STRING, "north")
        self.assertTrue(plx.lib.PlavikMatchAct_SetParameterByName(made, wide("Side"), ctypes.byref(record)))
        del keep
        self.assertEqual(plx.get(made, "side"), (WIDE_STRING, 0, "north"))
        empty = plx.value_record(INT32, 0)[0]
        self.assertFalse(plx.lib.PlavikMatchAct_GetParameterByName(made, wide("Missing"), ctypes.byref(empty)))
        self.assertIsNone(plx.last_error())


class SeededBuild(TemplateTests, unittest.TestCase):
    LIBRARY = SEEDED_LIBRARY


class RealLibrary(TemplateTests, unittest.TestCase):
    LIBRARY = REAL_LIBRARY


if __name__ == "__main__":
    unittest.main()
