"""The recording product's actions in libPlxActions.so, and the exports over
interface pointers and the two products' action texts.

The recording product's action library is bound at run time: libMrvActions.so
in HALCYRA_LIB_DIR. Each case that needs it runs in a child process whose
HALCYRA_LIB_DIR is a temporary folder holding a copy of the stand-in, of its
second build without MrvAct_RestoreActionFromEventData, or nothing. The
stand-in's images are written here from its binary form: int32 2 (the version),
int32 code, a presence byte 0 (no description), then per parameter a presence
byte 1 and the value: a number as an int32, a media channel (the cameras and
viewers) as int64 id, int32 number and a wide text, a text as a wide text (int32
count of UTF-16 units with the terminating zero, 0 for none, then the units);
the platform's image of a foreign action puts the message class (1 or 2) as an
int32 before it.
"""

import ctypes
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# No machine's registry and no library beside the interpreter decide anything here.
_STATE = tempfile.TemporaryDirectory(prefix="plx-foreign-")
os.environ["HALCYRA_REGISTRY"] = os.path.join(_STATE.name, "registry")
os.environ.setdefault("HALCYRA_LIB_DIR", os.path.join(_STATE.name, "no-library"))
os.makedirs(os.environ["HALCYRA_REGISTRY"], exist_ok=True)
os.makedirs(os.environ["HALCYRA_LIB_DIR"], exist_ok=True)

from plxactions_ctypes import (BIN, REAL_LIBRARY, TEST_DIR, ZOOM_IN_IMAGE, ZOOM_IN_TEXT, EventRecord,  # noqa: E402
                               HandleCases, PlxActions, i32, ptr, wide)

SOURCE = os.environ.get("HALCYRA_SOURCE_DIR", os.path.join(HERE, "../.."))
STAND_IN = os.path.join(BIN, "libMrvActions.so")
PARTIAL_STAND_IN = os.path.join(TEST_DIR, "..", "outside", "MrvActions", "partial", "libMrvActions.so")

S_OK, E_POINTER, E_FAIL = 0, -0x7fffbffd, -0x7fffbffb  # 0x80004003 and 0x80004005 as int32
ACTION_CLASS, MATCH_CLASS = 3, 4


def wide_text(text):
    if text is None:
        return struct.pack("<i", 0)
    units = text.encode("utf-16-le") + b"\0\0"
    return struct.pack("<i", len(units) // 2) + units


def channel(number):
    """A media channel without id and name."""
    return struct.pack("<qi", 0, number) + wide_text(None)


def mrv_image(code, *values):
    """The stand-in's binary form of an action: every parameter present; a
    number is an int32, a text a wide text, bytes are taken as they are."""
    data = struct.pack("<2ib", 2, code, 0)
    for value in values:
        if isinstance(value, bytes):
            data += b"\1" + value
        elif isinstance(value, str):
            data += b"\1" + wide_text(value)
        else:
            data += b"\1" + struct.pack("<i", value)
    return data


def foreign_image(message_class, image):
    return struct.pack("<i", message_class) + image


VIEWER_CONNECT_LIVE = mrv_image(25, channel(12), channel(3))
VIEWER_CONNECT_LIVE_TEXT = "ViewerConnectLive (Viewer: 12, Channel: 3)"
LONG_TEXT = "".join(chr(ord("a") + i % 26) for i in range(3000))


def map_rows():
    """The keys of the Mrv action text map tables."""
    keys = set()
    for path in glob.glob(os.path.join(SOURCE, "platform/actions/mrvtext/maps_*.tsv")):
        with open(path, encoding="utf-8") as table:
            keys.update(line.split("\t", 1)[0] for line in table if not line.startswith("#"))
    return keys


# The viewer actions' map entries come with the camera and viewer map table.
HAS_VIEWER_ENTRIES = "ViewerConnectLive" in map_rows()
NEEDS_VIEWER_ENTRIES = unittest.skipUnless(HAS_VIEWER_ENTRIES, "no map entry of ViewerConnectLive in the map tables")


def mapped_stand_ins():
    with open("/proc/self/maps") as maps:
        return sorted({line.split()[-1] for line in maps if line.rstrip().endswith("/libMrvActions.so")})


# ---- the child process: one scenario, its observations as JSON on standard output ----

def child(scenario):
    plx = PlxActions(REAL_LIBRARY)
    seen = {}

    def text_of(handle):
        if not handle:
            return None
        try:
            return plx.store_text(handle)
        finally:
            plx.close(handle)

    def from_binary(data):
        handle, consumed = plx.create_from_binary(data)
        code = plx.get_int("GetActionCode", handle) if handle else None
        return [code, text_of(handle), consumed]

    def from_text(text):
        return text_of(plx.create_from_text(text)[0])

    def stand_in():
        """The stand-in PlxActions bound (the same file, so the same library)."""
        library = ctypes.CDLL(os.path.join(os.environ["HALCYRA_LIB_DIR"], "libMrvActions.so"))
        library.MrvActTest_TextRooms.argtypes = [ctypes.POINTER(i32), i32]
        return library

    def rooms(library):
        kept = (i32 * 16)()
        return list(kept[:library.MrvActTest_TextRooms(kept, 16)])

    seen["viewer image"] = from_binary(foreign_image(1, VIEWER_CONNECT_LIVE))
    seen["viewer text"] = from_text("ViewerConnectLive(12,3)")
    seen["custom image"] = from_binary(foreign_image(1, mrv_image(8, 5, "hello")))
    seen["custom text"] = from_text('CustomAction(5,"abc")')
    seen["refused text"] = from_text("CustomAction(5)")
    for code in (25, 8):
        stored = VIEWER_CONNECT_LIVE if code == 25 else mrv_image(8, 6, "event")
        record = EventRecord(code, Binary=stored)
        seen["event %d" % code] = text_of(plx.restore(record.data))
    seen["mapped"] = mapped_stand_ins()
    if scenario == "library":
        library = stand_in()
        library.MrvActTest_SetReportedTextLength(-2147483648)
        seen["long image"] = from_binary(foreign_image(1, mrv_image(8, 7, LONG_TEXT)))
        seen["long rooms"] = rooms(library)
        for length in (-5, 16 * 1024 * 1024 + 1, 10):
            library.MrvActTest_SetReportedTextLength(length)
            seen["reported %d" % length] = [from_binary(foreign_image(1, VIEWER_CONNECT_LIVE))[1], rooms(library)]
        library.MrvActTest_SetReportedTextLength(-2147483648)
        seen["stand-in handles"] = library.MrvActTest_OpenHandles()
    seen["open handles"] = plx.open_handles()
    return seen


def run_child(scenario, library=None):
    """The observations of a child process whose library folder holds `library` (a path) or nothing."""
    with tempfile.TemporaryDirectory(prefix="plx-foreign-child-") as folder:
        if library is not None:
            shutil.copyfile(library, os.path.join(folder, "libMrvActions.so"))
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", scenario],
                              env=dict(os.environ, HALCYRA_LIB_DIR=folder), capture_output=True, text=True,
                              timeout=120)
        if done.returncode != 0:
            raise AssertionError("child %s failed:\n%s" % (scenario, done.stderr))
        seen = json.loads(done.stdout)
        seen["folder"] = folder
        return seen


class RecordingProductLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.without = run_child("none")
        cls.library = run_child("library", STAND_IN)
        cls.partial = run_child("partial", PARTIAL_STAND_IN)

    def assertNothingForeignReads(self, seen):
        for name in ("viewer image", "custom image"):
            self.assertEqual(seen[name][:2], [None, None], name)
        for name in ("viewer text", "custom text"):
            self.assertIsNone(seen[name], name)
        # Without a readable stored action an event restores from its fields.
        for name in ("event 25", "event 8"):
            self.assertEqual(seen[name], "GeneralEventInfo ()", name)
        self.assertEqual(seen["open handles"], 0)

    def test_without_the_library_nothing_foreign_reads_and_nothing_is_loaded(self):
        self.assertNothingForeignReads(self.without)
        self.assertEqual(self.without["mapped"], [])

    @NEEDS_VIEWER_ENTRIES
    def test_the_library_reads_a_foreign_viewer_action(self):
        self.assertEqual(self.library["viewer image"], [1200, VIEWER_CONNECT_LIVE_TEXT, 42])
        self.assertEqual(self.library["viewer text"], VIEWER_CONNECT_LIVE_TEXT)
        self.assertEqual(self.library["event 25"], VIEWER_CONNECT_LIVE_TEXT)

    def test_the_library_reads_foreign_images_texts_and_events(self):
        self.assertEqual(self.library["custom image"], [1008, 'CustomAction (Int: 5, String: "hello")', 38])
        self.assertEqual(self.library["custom text"], 'CustomAction (Int: 5, String: "abc")')
        self.assertIsNone(self.library["refused text"], "the maps would take it; the library refuses it")
        self.assertEqual(self.library["event 8"], 'CustomAction (Int: 6, String: "event")')
        self.assertEqual(self.library["mapped"], [os.path.join(self.library["folder"], "libMrvActions.so")])
        self.assertEqual(self.library["stand-in handles"], 0, "every handle of the library is closed")
        self.assertEqual(self.library["open handles"], 0)

    def test_a_text_longer_than_the_first_buffer_comes_from_the_third_call(self):
        self.assertEqual(self.library["long image"][1], 'CustomAction (Int: 7, String: "%s")' % LONG_TEXT)
        mrv_text = 'CustomAction(7,"%s")' % LONG_TEXT
        self.assertEqual(self.library["long rooms"], [1024, -1, len(mrv_text) + 1])

    def test_a_wild_text_length_sizes_no_buffer(self):
        for length in (-5, 16 * 1024 * 1024 + 1):
            self.assertEqual(self.library["reported %d" % length], [None, [1024, -1]], length)
        self.assertEqual(self.library["reported 10"], [None, [1024, -1, 11]], "a believable length is asked for")

    def test_a_library_without_the_event_restore_is_loaded_but_not_used(self):
        self.assertNothingForeignReads(self.partial)
        self.assertEqual(self.partial["mapped"], [os.path.join(self.partial["folder"], "libMrvActions.so")])


def vtable_slot(handle, index, restype, *argtypes):
    """Slot `index` of the object's table, as a callable on the object."""
    table = ctypes.cast(handle, ctypes.POINTER(ctypes.c_void_p))[0]
    function = ctypes.cast(table, ctypes.POINTER(ctypes.c_void_p))[index]
    bound = ctypes.CFUNCTYPE(restype, ctypes.c_void_p, *argtypes)(function)
    return lambda *args: bound(handle, *args)


class InterfacePointers(HandleCases, unittest.TestCase):
    LIBRARY = REAL_LIBRARY

    def creator(self, kind, way, pointer=False):
        name = "CreateIPlx%s%s%s" % (kind, "Pointer" if pointer else "", way)
        return lambda *args: self.plx.call(name, *args, family="Plavik_Action_")

    def references(self, handle):
        return self.plx.get_int("GetReferenceCounter", handle)

    def inputs(self):
        """(way, arguments) giving ZoomIn, kept alive by the list."""
        text = wide(ZOOM_IN_TEXT)
        match_text = wide("@ " + ZOOM_IN_TEXT)
        record = EventRecord(1107, Binary=ZOOM_IN_IMAGE)
        self.keep = [text, match_text, record]
        return {
            "ByName": (wide("ZoomIn"),), "ByCode": (1107,),
            "FromTextBuffer": (text, -1), "FromMatchText": (match_text, -1),
            "FromBinBuffer": (ZOOM_IN_IMAGE, len(ZOOM_IN_IMAGE)), "FromEventData": (ctypes.byref(record.data),),
        }

    # kind, way, the input, the message class it gives
    CREATORS = [
        ("Action", "ByName", "ByName", ACTION_CLASS), ("Action", "ByCode", "ByCode", ACTION_CLASS),
        ("Action", "FromTextBuffer", "FromTextBuffer", ACTION_CLASS),
        ("Action", "FromBinBuffer", "FromBinBuffer", ACTION_CLASS),
        ("Action", "FromEventData", "FromEventData", ACTION_CLASS),
        ("MatchAction", "ByName", "ByName", MATCH_CLASS), ("MatchAction", "ByCode", "ByCode", MATCH_CLASS),
        ("MatchAction", "FromTextBuffer", "FromMatchText", MATCH_CLASS),
        ("MatchAction", "FromBinBuffer", "FromBinBuffer", ACTION_CLASS),
        ("MatchAction", "FromEventData", "FromEventData", MATCH_CLASS),
        ("Message", "FromTextBuffer", "FromTextBuffer", ACTION_CLASS),
        ("Message", "FromBinBuffer", "FromBinBuffer", ACTION_CLASS),
    ]

    def test_raw_creators_hand_out_objects_nobody_holds_yet(self):
        inputs = self.inputs()
        for kind, way, given, message_class in self.CREATORS:
            with self.subTest(kind=kind, way=way):
                before = self.plx.open_handles()
                handle = self.creator(kind, way)(*inputs[given])
                self.assertTrue(handle)
                self.assertIsNone(self.plx.last_error())
                self.assertEqual(self.plx.open_handles(), before + 1)
                self.assertEqual(self.references(handle), 0)
                add_ref, release = vtable_slot(handle, 1, ctypes.c_uint32), vtable_slot(handle, 2, ctypes.c_uint32)
                self.assertEqual(add_ref(), 1)
                try:
                    self.assertEqual(self.plx.get_int("GetMessageClass", handle, family="Plavik_Action_"),
                                     message_class)
                    self.assertEqual(self.plx.get_text("GetActionNameW", handle), "ZoomIn")
                finally:
                    self.assertEqual(release(), 0)
                self.assertEqual(self.plx.open_handles(), before, "the first Release destroys it")

    def test_pointer_creators_give_the_caller_one_reference(self):
        inputs = self.inputs()
        for kind, way, given, message_class in self.CREATORS:
            with self.subTest(kind=kind, way=way):
                create = self.creator(kind, way, pointer=True)
                before = self.plx.open_handles()
                self.assertEqual(create(None, *inputs[given]), E_POINTER)
                self.assertEqual(self.plx.open_handles(), before, "made and given back")
                out = ptr()
                self.assertEqual(create(ctypes.byref(out), *inputs[given]), S_OK)
                handle = self.kept(out.value)
                self.assertEqual(self.references(handle), 1)
                self.assertEqual(self.plx.get_int("GetMessageClass", handle, family="Plavik_Action_"), message_class)
                self.assertIsNone(self.plx.last_error())

    def test_what_no_creator_makes(self):
        plain_text = wide(ZOOM_IN_TEXT)
        match_text = wide("@ " + ZOOM_IN_TEXT)
        wrong_size = EventRecord(1107, size=148, Binary=ZOOM_IN_IMAGE)
        # kind, way, arguments, the error left (class, code) or None
        cases = [
            ("Action", "ByName", (None,), None), ("Action", "ByCode", (999999,), None),
            ("MatchAction", "ByCode", (999999,), None),
            ("Action", "FromTextBuffer", (match_text, -1), None),
            ("MatchAction", "FromTextBuffer", (plain_text, -1), None),
            ("Action", "FromBinBuffer", (b"\x09\x00\x00\x00", 4), None),
            ("Action", "FromEventData", (ctypes.byref(wrong_size.data),), (1008, 8)),
            ("MatchAction", "FromEventData", (ctypes.byref(wrong_size.data),), (1008, 8)),
        ]
        for kind, way, arguments, error in cases:
            with self.subTest(kind=kind, way=way, arguments=arguments):
                self.assertIsNone(self.creator(kind, way)(*arguments))
                out = ptr(0x77)
                self.assertEqual(self.creator(kind, way, pointer=True)(ctypes.byref(out), *arguments), E_FAIL)
                self.assertEqual(out.value, 0x77, "nothing written")
                pending = self.plx.last_error()
                self.assertEqual((pending.error_class, pending.code) if pending else None, error)

    def test_text_lengths_of_the_interface_creators(self):
        text = ZOOM_IN_TEXT + "  and more"
        buffer = wide(text)
        for length in (-1, -100, 0x7fffffff, 0, len(ZOOM_IN_TEXT)):
            with self.subTest(length=length):
                handle = self.creator("Action", "FromTextBuffer")(buffer, length)
                self.assertTrue(handle)
                self.plx.call("DuplicateHandle", handle)
                self.kept(handle)
                self.assertEqual(self.plx.store_text(handle), ZOOM_IN_TEXT)
        self.assertIsNone(self.creator("Action", "FromTextBuffer")(buffer, len(ZOOM_IN_TEXT) - 1), "cut short")
        self.assertIsNone(self.creator("Action", "FromTextBuffer")(None, 0))

    def test_the_edge_cases_of_the_pointer_creators(self):
        before = self.plx.open_handles()
        self.assertEqual(self.creator("Action", "ByName", pointer=True)(None, wide("ZoomIn")), E_POINTER)
        self.assertEqual(self.plx.open_handles(), before)
        out = ptr()
        self.assertEqual(self.creator("MatchAction", "FromTextBuffer", pointer=True)(
            ctypes.byref(out), wide(ZOOM_IN_TEXT), -1), E_FAIL)
        self.assertEqual(self.creator("MatchAction", "FromBinBuffer", pointer=True)(
            ctypes.byref(out), ZOOM_IN_IMAGE, len(ZOOM_IN_IMAGE)), S_OK)
        action = self.kept(out.value)
        self.assertEqual(self.plx.get_int("GetMessageClass", action, family="Plavik_Action_"), ACTION_CLASS)
        self.assertEqual(self.plx.store_text(action), ZOOM_IN_TEXT)

    def test_conversions_between_handles_and_interface_pointers(self):
        action = self.kept(self.plx.create_by_name("ZoomIn"))
        for kind in ("Action", "MatchAction", "Message"):
            with self.subTest(kind=kind):
                self.assertIsNone(self.plx.call("ConvertFromIPlx" + kind, None, family="Plavik_Action_"))
                self.assertIsNone(self.plx.call("ConvertToIPlx" + kind, None, family="Plavik_Action_"))
                self.assertEqual(self.plx.call("ConvertToIPlx" + kind, action, family="Plavik_Action_"), action)
                self.assertEqual(self.references(action), 1)
                self.assertEqual(self.plx.call("ConvertFromIPlx" + kind, action, family="Plavik_Action_"), action)
                self.assertEqual(self.references(action), 2)
                self.plx.close(action)


class ProductTexts(HandleCases, unittest.TestCase):
    LIBRARY = REAL_LIBRARY

    def to_platform(self, text):
        """(result, the BSTR's text) of the conversion from the recording product's text."""
        out = ptr()
        done = self.plx.call("ConvertMrvActionTextToPlxActionText", wide(text) if text is not None else None,
                             ctypes.byref(out), family="Plavik_Action_")
        return done, self.plx.bstr(out.value)

    def to_recording(self, text):
        source = self.plx.com.SysAllocString(wide(text)) if text is not None else None
        out = ptr()
        try:
            done = self.plx.call("ConvertPlxActionTextToMrvActionText", source, ctypes.byref(out),
                                 family="Plavik_Action_")
        finally:
            self.plx.com.SysFreeString(source)
        return done, self.plx.bstr(out.value)

    def assertRefused(self, result, message):
        self.assertEqual(result, (False, None))
        error = self.plx.last_error("Plavik_Action_")
        self.assertEqual((error.error_class, error.code, error.message), (1008, 3, message))

    def test_from_the_recording_products_text(self):
        self.assertEqual(self.to_platform('CustomAction(5, "a")'), (True, 'CustomAction (Int: 5, String: "a")'))
        self.assertIsNone(self.plx.last_error())
        self.assertEqual(self.to_platform("userlogin(\"alice\")"), (True, 'UserLogin (User1: "alice")'))
        for text in ('!CustomAction(5, "a")', '@CustomAction(5, "a")', 'CustomAction(5, "a"', "NoSuchAction(1)",
                     "", None):
            with self.subTest(text=text):
                self.assertRefused(self.to_platform(text), "Action doesn't exist in PLX")

    def test_to_the_recording_products_text(self):
        self.assertEqual(self.to_recording('CustomAction (Int: 5, String: "a")'), (True, 'CustomAction (5, "a")'))
        self.assertIsNone(self.plx.last_error())
        self.assertEqual(self.to_recording("StopAllEvents ()"), (True, "StopAllEvents ()"))
        for text in ("CameraAreaZoom (Camera: 2, X: 0.5)", "@ CustomAction (Int: 5)", "no action", "", None):
            with self.subTest(text=text):
                self.assertRefused(self.to_recording(text), "Action doesn't exist in MRV")

    @NEEDS_VIEWER_ENTRIES
    def test_the_viewer_action_both_ways(self):
        self.assertEqual(self.to_platform("ViewerConnectLive(12,3)"), (True, VIEWER_CONNECT_LIVE_TEXT))
        for text in ("!ViewerConnectLive(12,3)", "ViewerConnectLive(12,3"):
            self.assertRefused(self.to_platform(text), "Action doesn't exist in PLX")
        self.assertEqual(self.to_recording(VIEWER_CONNECT_LIVE_TEXT), (True, "ViewerConnectLive (12, 3)"))

    def test_a_null_out_argument_receives_nothing(self):
        self.assertTrue(self.plx.call("ConvertMrvActionTextToPlxActionText", wide('CustomAction(5, "a")'), None,
                                      family="Plavik_Action_"))
        self.assertIsNone(self.plx.last_error())
        source = self.plx.com.SysAllocString(wide('CustomAction (Int: 5, String: "a")'))
        try:
            self.assertTrue(self.plx.call("ConvertPlxActionTextToMrvActionText", source, None,
                                          family="Plavik_Action_"))
        finally:
            self.plx.com.SysFreeString(source)
        self.assertIsNone(self.plx.last_error())


if __name__ == "__main__":
    if sys.argv[1:2] == ["--child"]:
        print(json.dumps(child(sys.argv[2])))
    else:
        unittest.main()
