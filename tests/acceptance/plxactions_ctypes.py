"""libPlxActions.so through ctypes, for every test of the platform action library.

The records are those of platform/actions/include/plx_actions.h, written here
from their field lists (x86-64, natural alignment; texts are UTF-16, bool is
one byte). A handle is the object's address. Texts handed out as BSTR are
freed through libhalcyra_com.so, the process's one COM layer.

    plx = PlxActions(SEEDED_LIBRARY)
    action = plx.create_by_name("ZoomIn")
    plx.set(action, "Camera", MEDIA_CHANNEL, (12, "Gate camera", 3))
    plx.store_text(action)          # 'ZoomIn (Camera: { 12, 3, "Gate camera" })'
    plx.close(action)
"""

import ctypes
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "../../build/bin"))
TEST_DIR = os.environ.get("HALCYRA_TEST_DIR", os.path.join(HERE, "../../build/tests"))
# The deliverable in the program folder, and the test build with a small catalogue.
REAL_LIBRARY = os.path.join(BIN, "libPlxActions.so")
SEEDED_LIBRARY = os.path.join(TEST_DIR, "plx_seeded", "libPlxActions.so")
COM_LIBRARY = os.path.join(BIN, "libhalcyra_com.so")

# Value types.
BOOL, INT32, INT64, DOUBLE, WIDE_STRING, DATE_TIME, GUID, EVENT_TYPE, MEDIA_CHANNEL, RESOURCE, RECT, DATA_SET = \
    range(1, 13)
# Reading kinds of the create-from-buffer exports.
ANY_KIND, ACTIONS_ONLY, TEMPLATES_ONLY = 0, 3, 4
MEASURED = -1  # a length that means: up to the terminating zero

# ZoomIn with Camera {12, "Gate camera", 3} and Speed 5, the action most cases use: its
# binary form (120 bytes) and its text form.
GATE = (12, "Gate camera", 3)
ZOOM_IN_IMAGE = bytes.fromhex(
    "03000000 07000000 5a006f006f006d0049006e000000 02000000 07000000 430061006d00650072006100 0000 09000000"
    " 00000000 0c000000 47006100740065002000630061006d006500720061000000 0c00000000000000 03000000 06000000"
    " 530070006500650064000000 02000000 00000000 05000000".replace(" ", ""))
ZOOM_IN_TEXT = 'ZoomIn (Camera: { 12, 3, "Gate camera" }, Speed: 5)'

u8, u16, i16, i32, i64 = ctypes.c_uint8, ctypes.c_uint16, ctypes.c_int16, ctypes.c_int32, ctypes.c_int64
ptr = ctypes.c_void_p


class Guid(ctypes.Structure):
    _fields_ = [("Data1", ctypes.c_uint32), ("Data2", u16), ("Data3", u16), ("Data4", u8 * 8)]


class DateTime(ctypes.Structure):
    _fields_ = [("Low", ctypes.c_uint32), ("High", u16), ("Bias", i16)]


class EventTypeID(ctypes.Structure):
    _fields_ = [("id", i64), ("name", ptr)]


class MediaChannelID(ctypes.Structure):
    _fields_ = [("id", i64), ("name", ptr), ("number", i32)]


class ResourceID(ctypes.Structure):
    _fields_ = [("id", Guid), ("name", ptr)]


class PlcRect(ctypes.Structure):
    _fields_ = [("left", i16), ("top", i16), ("right", i16), ("bottom", i16)]


class PlcDataSetRecord(ctypes.Structure):
    _fields_ = [("value1", i16), ("value2", i16), ("value3", i16), ("value4", i16), ("value5", i32),
                ("name", ptr)]


class ValueArea(ctypes.Union):
    _fields_ = [("Bool", u8), ("Int32", i32), ("Int64", i64), ("Double", ctypes.c_double),
                ("DateTime", DateTime), ("Guid", Guid), ("EventType", EventTypeID),
                ("MediaChannel", MediaChannelID), ("Resource", ResourceID), ("Rect", PlcRect)]


class ValueRecord(ctypes.Structure):
    """One value; WideString and DataSet texts travel as a BSTR in Text."""
    _fields_ = [("Type", i32), ("EnumType", i32), ("Value", ValueArea), ("Text", ptr)]


class ErrorInfo(ctypes.Structure):
    """Two int32 and four text pointers into the calling thread's record."""
    _fields_ = [("ErrorClass", i32), ("ErrorCode", i32), ("ClassName", ctypes.c_char_p),
                ("Message", ctypes.c_char_p), ("MessageW", ptr), ("Description", ctypes.c_char_p)]


CHANNEL_RESOLVER = ctypes.CFUNCTYPE(u8, ptr, ctypes.POINTER(MediaChannelID))
EVENT_TYPE_RESOLVER = ctypes.CFUNCTYPE(u8, ptr, ctypes.POINTER(EventTypeID))
RESOURCE_RESOLVER = ctypes.CFUNCTYPE(u8, ptr, i32, ctypes.POINTER(ResourceID))
PARAMETER_SET_RESOLVER = ctypes.CFUNCTYPE(u8, ptr, i32, ctypes.POINTER(ResourceID), ctypes.POINTER(i64))


class Resolvers(ctypes.Structure):
    """Eight slots; slot 0 is never called, a null slot is skipped."""
    _fields_ = [("Reserved", ptr), ("VideoInput", CHANNEL_RESOLVER), ("VideoOutput", CHANNEL_RESOLVER),
                ("InputContact", CHANNEL_RESOLVER), ("OutputContact", CHANNEL_RESOLVER),
                ("EventType", EVENT_TYPE_RESOLVER), ("Resource", RESOURCE_RESOLVER),
                ("ParameterSet", PARAMETER_SET_RESOLVER)]


class EventText(ctypes.Structure):
    """A text field of the event-data record: length in UTF-16 units, address."""
    _fields_ = [("Length", i32), ("Text", ptr)]


INT32_FIELDS = ("Int32_A", "Int32_B", "Int32_C", "Int32_D")
INT64_FIELDS = ("Int64_A", "Int64_B", "Int64_C", "Int64_D")
DOUBLE_FIELDS = ("Double_A", "Double_B")
TIME_FIELDS = ("Time_A", "Time_B")
STRING_FIELDS = ("String_A", "String_B", "String_C", "String_D")
USER_FIELDS = ("FirstUser", "SecondUser", "WindowsHost", "WindowsUser")


class EventData(ctypes.Structure):
    """The event-data record: size, action code, 16 bytes a fill clears, 8 bytes the library never
    touches, pointers to four int32, four int64, two double and two times, four texts, the binary
    form (size, address) and the four user texts."""
    _fields_ = ([("Size", i32), ("ActionCode", i32), ("Cleared", u8 * 16), ("CallerData", u8 * 8)]
                + [(name, ctypes.POINTER(i32)) for name in INT32_FIELDS]
                + [(name, ctypes.POINTER(i64)) for name in INT64_FIELDS]
                + [(name, ctypes.POINTER(ctypes.c_double)) for name in DOUBLE_FIELDS]
                + [(name, ctypes.POINTER(DateTime)) for name in TIME_FIELDS]
                + [(name, EventText) for name in STRING_FIELDS]
                + [("BinarySize", i32), ("Binary", ptr)]
                + [(name, EventText) for name in USER_FIELDS])


EVENT_DATA_SIZE = 272
# (user value, index, first text, second text), once per line of a description.
EVENT_DESCRIPTION_CALLBACK = ctypes.CFUNCTYPE(None, ptr, i32, ptr, ptr)

for record, size in ((Guid, 16), (MediaChannelID, 24), (ResourceID, 24), (ValueRecord, 40), (ErrorInfo, 40),
                     (Resolvers, 64), (EventText, 16), (EventData, EVENT_DATA_SIZE)):
    assert ctypes.sizeof(record) == size, record.__name__
assert MediaChannelID.number.offset == 16 and ValueRecord.Text.offset == 32
assert [getattr(EventData, name).offset for name in ("CallerData", "Int32_A", "Int64_A", "Double_A", "Time_A",
                                                     "String_A", "BinarySize", "Binary", "FirstUser",
                                                     "WindowsUser")] == [24, 32, 64, 96, 112, 128, 192, 200, 208,
                                                                         256]

# The catalogue's records. Texts are pointers into the catalogue entry: the
# ANSI and UTF-8 ones are the same UTF-8 bytes here, the W ones UTF-16.
_NAMES = [("NameA", ctypes.c_char_p), ("NameW", ptr)]
_DISPLAY = [("DisplayNameA", ctypes.c_char_p), ("DisplayNameUtf8", ctypes.c_char_p), ("DisplayNameW", ptr)]
_DESCRIPTION = [("DescriptionA", ctypes.c_char_p), ("DescriptionUtf8", ctypes.c_char_p), ("DescriptionW", ptr)]
_TEXTS = _NAMES + _DISPLAY + _DESCRIPTION


class PlavikParameterInfo(ctypes.Structure):
    _fields_ = [("ValueType", i32), ("Domain", i32), ("PriorityLevel", i32), ("EnumType", i32),
                ("EventFields", i32)] + _TEXTS


class PlavikActionInfo(ctypes.Structure):
    _fields_ = [("ClassCode", i32), ("ActionCode", i32), ("Priority", i32), ("Flags", i32),
                ("ParameterCount", i32)] + _TEXTS


class PlavikActionClassInfo(ctypes.Structure):
    _fields_ = [("Code", i32), ("Priority", i32), ("Flags", i32)] + _NAMES + [("Reserved", ptr)] + _DISPLAY + \
        _DESCRIPTION


class PlavikEnumInfo(ctypes.Structure):
    _fields_ = [("EnumType", i32), ("Value", i32)] + _TEXTS


class PlxParameterInfo(ctypes.Structure):
    _fields_ = [("TypeNumber", i32), ("Domain", i32), ("Reserved", i32), ("Unwritten", i32)] + _TEXTS


class PlxActionInfo(ctypes.Structure):
    _fields_ = [("ClassCode", i32), ("ActionCode", i32), ("Flags", i32), ("ParameterCount", i32)] + _TEXTS


class PlxActionClassInfo(ctypes.Structure):
    _fields_ = [("Code", i32)] + _NAMES + [("Reserved", ptr)] + _DISPLAY + _DESCRIPTION


class PlxEnumInfo(ctypes.Structure):
    _fields_ = [("TypeNumber", i32), ("Value", i32)] + _NAMES + _DISPLAY + [("Unwritten", ptr)]


for record, size in ((PlavikParameterInfo, 88), (PlavikActionInfo, 88), (PlavikActionClassInfo, 88),
                     (PlavikEnumInfo, 72), (PlxParameterInfo, 80), (PlxActionInfo, 80), (PlxActionClassInfo, 80),
                     (PlxEnumInfo, 56)):
    assert ctypes.sizeof(record) == size, record.__name__
assert PlavikActionClassInfo.DisplayNameA.offset == 40 and PlxActionClassInfo.DisplayNameA.offset == 32
assert PlxActionInfo.ActionCode.offset == 4 and PlxEnumInfo.Unwritten.offset == 48

# Slot 3 of the caller's object of the Interface enumerations: (object, record address).
CATALOGUE_ITEM = ctypes.CFUNCTYPE(None, ptr, ptr)


class CatalogueCallback(ctypes.Structure):
    """The caller's object: its first word points to a table whose slot 3 is `item`."""
    _fields_ = [("lpVtbl", ptr)]

    def __init__(self, item):
        super().__init__()
        self.function = CATALOGUE_ITEM(item)
        self.table = (ptr * 4)(None, None, None, ctypes.cast(self.function, ptr))
        self.lpVtbl = ctypes.cast(self.table, ptr)


def wide(text):
    """A zero-terminated UTF-16 copy of `text` that lives as long as the returned buffer."""
    return ctypes.create_string_buffer((text + "\0").encode("utf-16-le"))


def read_wide(address, length=None):
    """The UTF-16 text at `address`, up to its zero or of `length` units; None for a null address."""
    if not address:
        return None
    if length is None:
        units = ctypes.cast(address, ctypes.POINTER(u16))
        length = 0
        while units[length]:
            length += 1
    return ctypes.string_at(address, 2 * length).decode("utf-16-le")


def guid(text):
    h = text.strip("{}").replace("-", "")
    g = Guid(int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16))
    for i in range(8):
        g.Data4[i] = int(h[16 + 2 * i:18 + 2 * i], 16)
    return g


def guid_text(g):
    """Lower case, without braces, as the library writes GUIDs."""
    tail = bytes(g.Data4).hex()
    return "%08x-%04x-%04x-%s-%s" % (g.Data1, g.Data2, g.Data3, tail[:4], tail[4:])


class LastError:
    def __init__(self, info):
        self.error_class = info.ErrorClass
        self.code = info.ErrorCode
        self.type_name = info.ClassName.decode()
        self.message = info.Message.decode()
        self.wide_message = read_wide(info.MessageW)
        self.description = info.Description.decode()

    def __repr__(self):
        return "LastError(%d, %d, %r, %r)" % (self.error_class, self.code, self.type_name, self.message)


def event_fields(record):
    """The present fields of an EventData, {name: value}; a text as (length, text), a length
    without text as ("length", n), the binary form as ("Binary": (size, address))."""
    present = {}
    for name in INT32_FIELDS + INT64_FIELDS + DOUBLE_FIELDS:
        pointer = getattr(record, name)
        if pointer:
            present[name] = pointer[0]
    for name in TIME_FIELDS:
        pointer = getattr(record, name)
        if pointer:
            present[name] = (pointer[0].Low, pointer[0].High, pointer[0].Bias)
    for name in STRING_FIELDS + USER_FIELDS:
        text = getattr(record, name)
        if text.Text:
            present[name] = (text.Length, read_wide(text.Text, max(text.Length, 0)))
        elif text.Length:
            present[name] = ("length", text.Length)
    if record.BinarySize or record.Binary:
        present["Binary"] = (record.BinarySize, record.Binary)
    return present


class EventRecord:
    """An EventData built by hand (.data); its fields point into buffers it keeps alive.

        EventRecord(1107, Int32_A=3, String_A="Gate camera", FirstUser=(-1, "x"), Binary=image)
    """

    def __init__(self, code, size=EVENT_DATA_SIZE, **values):
        self.data = EventData()
        self.data.Size, self.data.ActionCode = size, code
        self.keep = []
        for name, value in values.items():
            self.set(name, value)

    def set(self, name, value):
        """A number, a DateTime triple, a text (or (length, text or None)), or Binary bytes."""
        for names, kind in ((INT32_FIELDS, i32), (INT64_FIELDS, i64), (DOUBLE_FIELDS, ctypes.c_double)):
            if name in names:
                box = kind(value)
                self.keep.append(box)
                setattr(self.data, name, ctypes.pointer(box))
                return
        if name in TIME_FIELDS:
            box = DateTime(*value)
            self.keep.append(box)
            setattr(self.data, name, ctypes.pointer(box))
        elif name in STRING_FIELDS + USER_FIELDS:
            length, text = (len(value), value) if isinstance(value, str) else value
            address = None
            if text is not None:
                buffer = wide(text)
                self.keep.append(buffer)
                address = ctypes.cast(buffer, ptr)
            setattr(self.data, name, EventText(length, address))
        elif name == "Binary":
            buffer = ctypes.create_string_buffer(value, len(value))
            self.keep.append(buffer)
            self.data.BinarySize, self.data.Binary = len(value), ctypes.cast(buffer, ptr)
        else:
            raise KeyError(name)


class PlxActions:
    """The library at `path` with its exports typed; every export stays reachable as plx.lib.NAME."""

    # (restype, argtypes) of the exports this helper types; b is the one-byte bool.
    _b, _h, _i, _pi = ctypes.c_bool, ptr, i32, ctypes.POINTER(i32)
    SIGNATURES = {
        "GetLastError": (_b, [ctypes.POINTER(ErrorInfo)]),
        "GetNumberOfOpenHandles": (_i, []),
        "InterfaceVersion": (_i, []),
        "CreateActionByCode": (_h, [_i]),
        "CreateActionByName": (_h, [ptr]),
        "CreateFromBinBuffer": (_h, [ptr, _i, _i, _pi]),
        "CreateFromTextBufferW": (_h, [ptr, _i, _i, _i, _pi]),
        "CreateFromTextBufferA": (_h, [ctypes.c_char_p, _i, _i, _i, _pi]),
        "CreateGenericAction": (_h, [ctypes.POINTER(MediaChannelID)] * 4 + [_i]),
        "CloneHandle": (_b, [_h, ctypes.POINTER(ptr)]),
        "DuplicateHandle": (_b, [_h]),
        "CloseHandle": (_b, [_h]),
        "StoreToBinBuffer": (_b, [_h, ptr, _i, _pi]),
        "StoreToTextBufferW": (_b, [_h, ptr, _i, _i, _i, _pi]),
        "StoreToTextBufferA": (_b, [_h, ptr, _i, _i, _i, _pi]),
        "StoreToTextBufferExW": (_b, [_h, ptr, _i, _i, _i, _i, _pi]),
        "StoreToTextBufferExA": (_b, [_h, ptr, _i, _i, _i, _i, _pi]),
        "GetActionNameW": (_b, [_h, ctypes.POINTER(ptr)]),
        "GetActionNameA": (_b, [_h, ctypes.POINTER(ctypes.c_char_p)]),
        "GetActionPlainNameW": (_b, [_h, ctypes.POINTER(ptr)]),
        "GetActionPlainNameA": (_b, [_h, ctypes.POINTER(ctypes.c_char_p)]),
        "Equal": (_b, [_h, _h, ctypes.POINTER(u8)]),
        "SetMessageFlags": (_b, [_h, _i]),
        "SetInternalData": (_b, [_h, _i]),
        "SetPriorityLevel": (_b, [_i]),
        "GetPriorityLevel": (_b, [_pi]),
        "SetParameterByName": (_b, [_h, ptr, ctypes.POINTER(ValueRecord)]),
        "GetParameterByName": (_b, [_h, ptr, ctypes.POINTER(ValueRecord)]),
        "GetForeignKey": (_b, [_h, ctypes.POINTER(ctypes.POINTER(i64))]),
        "GetWindowsClientInfo": (_b, [_h, ctypes.POINTER(ptr), _pi, ctypes.POINTER(ptr)]),
        "UpdateWindowsClientInfo": (_b, [_h, ptr, _i, ptr]),
        "GetProperty": (_b, [_h, ptr, ctypes.POINTER(ptr)]),
        "GetProperty__Q_NEW_Q__": (_b, [_h, ptr, ctypes.POINTER(ptr)]),
        "SetProperty": (_b, [_h, ptr, ptr]),
        "GetProperties": (_b, [_h, ctypes.POINTER(ptr)]),
        "GetXML": (_b, [_h, ctypes.POINTER(ptr)]),
        "UpdateActionInfo": (_b, [_h, ptr, ctypes.POINTER(Resolvers), ctypes.POINTER(u8)]),
        "GetActionEventData": (_b, [_h, ctypes.POINTER(EventData), ctypes.POINTER(u8)]),
        "GetActionEventDescription": (_b, [ctypes.POINTER(EventData), ptr, EVENT_DESCRIPTION_CALLBACK, _i]),
        "RestoreActionFromEventData": (_h, [ctypes.POINTER(EventData)]),
        "CreateMatchActionFromTemplate": (_b, [_h, ctypes.POINTER(ptr)]),
        "CreateActionFromTemplate": (_b, [_h, _h, ctypes.POINTER(ptr)]),
        "Matches": (_b, [_h, _h, ctypes.POINTER(u8)]),
        "SetDescriptionW": (_b, [_h, ptr]),
        "SetDescriptionA": (_b, [_h, ctypes.c_char_p]),
        "GetDescriptionW": (_b, [_h, ctypes.POINTER(ptr)]),
        "GetDescriptionA": (_b, [_h, ctypes.POINTER(ctypes.c_char_p)]),
        "HasDescription": (_b, [_h, ctypes.POINTER(u8)]),
        "ConvertMrvActionTextToPlxActionText": (_b, [ptr, ctypes.POINTER(ptr)]),
        "ConvertPlxActionTextToMrvActionText": (_b, [ptr, ctypes.POINTER(ptr)]),
    }
    # The catalogue exports: (restype, argtypes) of the PlxAct_ and of the Plavik_Action_ export.
    _P = ctypes.POINTER
    CATALOGUE_SIGNATURES = {
        "GetNumberOfActionClasses": ((_i, []), (_i, [])),
        "EnumerateActionClasses": ((_i, [_P(PlxActionClassInfo), _i]), (_i, [_P(PlavikActionClassInfo), _i])),
        "GetNumberOfActions": ((_i, []), (_i, [])),
        "EnumerateActions": ((_i, [_P(PlxActionInfo), _i]), (_i, [_P(PlavikActionInfo), _i])),
        "GetNumberOfActionParameters": ((_i, [_i]), (_i, [_i])),
        "EnumerateActionParameters": ((_i, [_P(PlxParameterInfo), _i, _i]), (_i, [_P(PlavikParameterInfo), _i, _i])),
        "GetNumberOfEnumValues": ((_i, [_i]), (_i, [_i, _i])),
        "EnumerateEnumValues": ((_i, [_P(PlxEnumInfo), _i, _i]), (_i, [_P(PlavikEnumInfo), _i, _i, _i])),
        "EnumerateEventFields": ((_i, [_P(PlxParameterInfo), _i]), (_i, [_P(PlavikParameterInfo), _i])),
        "EnumerateActionClassesInterface": (None, (_b, [ptr])),
        "EnumerateActionsInterface": (None, (_b, [ptr])),
        "EnumerateActionParametersInterface": (None, (_b, [ptr, _i])),
        "EnumerateEnumValuesInterface": (None, (_b, [ptr, _i, _i])),
        "GetActionClassInfo": ((_b, [_P(PlxActionClassInfo), _i]), (_b, [_P(PlavikActionClassInfo), _i])),
        "GetActionInfo": ((_b, [_P(PlxActionInfo), _i]), (_b, [_P(PlavikActionInfo), _i])),
        "GetActionParameterInfo": ((_b, [_P(PlxParameterInfo), _i, _i]), (_b, [_P(PlavikParameterInfo), _i, _i])),
        "GetEnumValueInfo": ((_b, [_P(PlxEnumInfo), _i, _i]), (_b, [_P(PlavikEnumInfo), _i, _i, _i])),
        "GetEventFieldInfo": ((_b, [_P(PlxParameterInfo), _i]), (_b, [_P(PlavikParameterInfo), _i])),
        "GetEventDescriptionInfo": ((_b, [_P(PlxActionInfo)]), (_b, [_P(PlavikActionInfo)])),
        "GetMatchActionDescriptionInfo": ((_b, [_P(PlxParameterInfo)]), (_b, [_P(PlavikParameterInfo)])),
        "SetActionClassPlainInfo": ((_b, [_P(PlxActionClassInfo)]), (_b, [_P(PlavikActionClassInfo)])),
        "SetActionPlainInfo": ((_b, [_P(PlxActionInfo)]), (_b, [_P(PlavikActionInfo)])),
        "SetActionParameterPlainInfo": ((_b, [_P(PlxParameterInfo), _i, _i]),
                                        (_b, [_P(PlavikParameterInfo), _i, _i])),
        "SetEnumValuePlainInfo": ((_b, [_P(PlxEnumInfo)]), (_b, [_P(PlavikEnumInfo)])),
        "SetEventFieldPlainInfo": ((_b, [_P(PlxParameterInfo), _i]), (_b, [_P(PlavikParameterInfo), _i])),
        "SetEventDescriptionPlainInfo": ((_b, [_P(PlxActionInfo)]), (_b, [_P(PlavikActionInfo)])),
        "SetMatchActionDescriptionPlainInfo": ((_b, [_P(PlxParameterInfo)]), (_b, [_P(PlavikParameterInfo)])),
        "SetNativeTranslation": ((_b, [u8]), (_b, [u8])),
        "GetNativeTranslation": ((_b, [_P(u8)]), (_b, [_P(u8)])),
        "GetActionCodeByIndex": ((_i, [_i]), (_i, [_i])),
        "GetInternalIndexByCode": ((_i, [_i]), (_i, [_i])),
        "GetActionCodeByNameW": ((_i, [ptr]), (_i, [ptr])),
        "GetActionCodeByNameA": ((_i, [ctypes.c_char_p]), (_i, [ctypes.c_char_p])),
        "GetActionClassByNameW": ((_i, [ptr]), (_i, [ptr])),
        "GetActionClassByNameA": ((_i, [ctypes.c_char_p]), (_i, [ctypes.c_char_p])),
    }
    del _P
    # The interface-pointer exports (Plavik_Action_ only): the six conversions,
    # the raw creators (an object with count 0) and the pointer creators (a status).
    for _kind in ("Action", "MatchAction", "Message"):
        SIGNATURES["ConvertFromIPlx" + _kind] = (_h, [_h])
        SIGNATURES["ConvertToIPlx" + _kind] = (_h, [_h])
    CREATOR_ARGUMENTS = {"ByName": [ptr], "ByCode": [_i], "FromTextBuffer": [ptr, _i], "FromBinBuffer": [ptr, _i],
                         "FromEventData": [ctypes.POINTER(EventData)]}
    for _kind, _ways in (("Action", CREATOR_ARGUMENTS), ("MatchAction", CREATOR_ARGUMENTS),
                         ("Message", ("FromTextBuffer", "FromBinBuffer"))):
        for _way in _ways:
            SIGNATURES["CreateIPlx%s%s" % (_kind, _way)] = (_h, CREATOR_ARGUMENTS[_way])
            SIGNATURES["CreateIPlx%sPointer%s" % (_kind, _way)] = (_i, [ctypes.POINTER(ptr)] + CREATOR_ARGUMENTS[_way])
    del _kind, _ways, _way
    FAMILIES = ("PlxAct_", "Plavik_Action_", "PlxMatchAct_", "PlavikMatchAct_")
    # One int32 read through an out argument: GetActionCode(handle, &value) and the like.
    INT_GETTERS = ("GetActionCode", "GetActionClass", "GetActionFlags", "GetActionPriority", "GetMessageClass",
                   "GetInternalIndex", "GetReferenceCounter", "GetMessageFlags", "GetInternalData",
                   "GetGenericInt32Parameter")
    RESOURCES = ("OutputContact", "InputContact", "VideoOutput", "VideoInput")

    def __init__(self, path=SEEDED_LIBRARY):
        self.path = path
        self.lib = ctypes.CDLL(path)
        self.com = ctypes.CDLL(COM_LIBRARY)
        self.com.SysAllocString.restype = ptr
        self.com.SysAllocString.argtypes = [ptr]
        self.com.SysStringLen.restype = ctypes.c_uint32
        self.com.SysStringLen.argtypes = [ptr]
        self.com.SysFreeString.restype = None
        self.com.SysFreeString.argtypes = [ptr]
        signatures = dict(self.SIGNATURES)
        for name in self.INT_GETTERS:
            signatures[name] = (ctypes.c_bool, [ptr, ctypes.POINTER(i32)])
        for name in self.RESOURCES:
            signatures["Set" + name] = (ctypes.c_bool, [ptr, ctypes.POINTER(MediaChannelID)])
            signatures["Get" + name] = (ctypes.c_bool, [ptr, ctypes.POINTER(ctypes.POINTER(MediaChannelID))])
        for name, (restype, argtypes) in signatures.items():
            for prefix in self.FAMILIES:
                function = getattr(self.lib, prefix + name, None)
                if function is not None:
                    function.restype, function.argtypes = restype, argtypes
        for name, forms in self.CATALOGUE_SIGNATURES.items():
            for prefix, form in zip(("PlxAct_", "Plavik_Action_"), forms):
                if form is not None:
                    function = getattr(self.lib, prefix + name)
                    function.restype, function.argtypes = form
        self.lib.PlxAct_InterfaceDate.restype = ctypes.c_char_p
        self.lib.Plavik_Action_InterfaceDate.restype = ptr

    def call(self, name, *args, family="PlxAct_"):
        return getattr(self.lib, family + name)(*args)

    # ---- last error and bookkeeping ----

    def last_error(self, family="PlxAct_"):
        """The calling thread's pending error, or None."""
        info = ErrorInfo()
        return LastError(info) if self.call("GetLastError", ctypes.byref(info), family=family) else None

    def open_handles(self):
        return self.lib.PlxAct_GetNumberOfOpenHandles()

    def get_int(self, name, handle, family="PlxAct_"):
        """An int32 getter's value, or None when the export failed."""
        value = i32(-12345)
        return value.value if self.call(name, handle, ctypes.byref(value), family=family) else None

    def get_text(self, name, handle, family="PlxAct_"):
        """A text getter: wide (…W) as str, narrow (…A) as bytes; None when the export failed."""
        if name.endswith("A"):
            text = ctypes.c_char_p()
            return text.value if self.call(name, handle, ctypes.byref(text), family=family) else None
        text = ptr()
        return read_wide(text.value) if self.call(name, handle, ctypes.byref(text), family=family) else None

    def bstr(self, address):
        """The BSTR's text, freed."""
        if not address:
            return None
        try:
            return read_wide(address, self.com.SysStringLen(address))
        finally:
            self.com.SysFreeString(address)

    # ---- creation and lifetime ----

    def create_by_name(self, name):
        return self.lib.Plavik_Action_CreateActionByName(wide(name) if name is not None else None)

    def create_by_code(self, code):
        return self.lib.Plavik_Action_CreateActionByCode(code)

    def create_from_text(self, text, length=MEASURED, kind=ANY_KIND, family="PlxAct_"):
        """(handle, units consumed) from UTF-16 text."""
        consumed = i32(-1)
        handle = self.call("CreateFromTextBufferW", wide(text), length, kind, 0, ctypes.byref(consumed),
                           family=family)
        return handle, consumed.value

    def create_from_text_a(self, data, length=MEASURED, kind=ANY_KIND, utf8=True, family="PlxAct_"):
        """(handle, bytes consumed) from narrow text (bytes)."""
        consumed = i32(-1)
        handle = self.call("CreateFromTextBufferA", data, length, kind, 1 if utf8 else 0, ctypes.byref(consumed),
                           family=family)
        return handle, consumed.value

    def create_from_binary(self, data, kind=ANY_KIND, family="PlxAct_"):
        consumed = i32(-1)
        handle = self.call("CreateFromBinBuffer", data, len(data), kind, ctypes.byref(consumed), family=family)
        return handle, consumed.value

    def clone(self, handle, family="PlxAct_"):
        out = ptr()
        return out.value if self.call("CloneHandle", handle, ctypes.byref(out), family=family) else None

    def close(self, handle, family="PlxAct_"):
        return self.call("CloseHandle", handle, family=family)

    # ---- event data and match templates ----

    @staticmethod
    def event_data(size=EVENT_DATA_SIZE):
        """A zeroed record with its size word."""
        record = EventData()
        record.Size = size
        return record

    def fill_event_data(self, handle, record, family="PlxAct_"):
        """(result, flag byte) of GetActionEventData; the flag starts at 1."""
        flag = u8(1)
        done = self.call("GetActionEventData", handle, ctypes.byref(record), ctypes.byref(flag), family=family)
        return done, flag.value

    def restore(self, record, family="PlxAct_"):
        return self.call("RestoreActionFromEventData", ctypes.byref(record), family=family)

    def describe(self, record, family="PlxAct_"):
        """(result, [(index, first, second), ...]) of GetActionEventDescription; the user value is checked."""
        lines = []
        user = 0x5eed

        def line(value, index, first, second):
            assert value == user, value
            lines.append((index, read_wide(first), read_wide(second)))

        callback = EVENT_DESCRIPTION_CALLBACK(line)
        done = self.call("GetActionEventDescription", ctypes.byref(record), user, callback, 0, family=family)
        return done, lines

    def template_of(self, handle, family="PlxAct_"):
        """The template made from an action, or None."""
        out = ptr()
        done = self.call("CreateMatchActionFromTemplate", handle, ctypes.byref(out), family=family)
        return out.value if done else None

    def action_of(self, template, source=None, family="PlxMatchAct_"):
        """The action made from a template with an optional source, or None."""
        out = ptr()
        done = self.call("CreateActionFromTemplate", template, source, ctypes.byref(out), family=family)
        return out.value if done else None

    def matches(self, template, action, family="PlxMatchAct_"):
        """The one-byte answer, or None when the export failed."""
        answer = u8(77)
        return answer.value if self.call("Matches", template, action, ctypes.byref(answer), family=family) else None

    # ---- parameters by value record ----

    def value_record(self, type_, value, enum_type=0):
        """A record for `value`; returns (record, buffers to keep alive until the call is done).

        MediaChannel (id, name, number), EventType (id, name), Resource (guid text, name), Rect
        (left, top, right, bottom), DateTime (low, high, bias), Guid (text); WideString and
        DataSet a text."""
        record = ValueRecord()
        record.Type, record.EnumType = type_, enum_type
        keep = []
        area = record.Value
        if type_ == BOOL:
            area.Bool = 1 if value else 0
        elif type_ == INT32:
            area.Int32 = value
        elif type_ == INT64:
            area.Int64 = value
        elif type_ == DOUBLE:
            area.Double = value
        elif type_ in (WIDE_STRING, DATA_SET):
            record.Text = self.com.SysAllocString(wide(value))
            keep.append(_Bstr(self.com, record.Text))
        elif type_ == DATE_TIME:
            area.DateTime = DateTime(*value)
        elif type_ == GUID:
            area.Guid = guid(value)
        elif type_ == EVENT_TYPE:
            name = wide(value[1])
            keep.append(name)
            area.EventType = EventTypeID(value[0], ctypes.cast(name, ptr))
        elif type_ == MEDIA_CHANNEL:
            name = wide(value[1])
            keep.append(name)
            area.MediaChannel = MediaChannelID(value[0], ctypes.cast(name, ptr), value[2])
        elif type_ == RESOURCE:
            name = wide(value[1])
            keep.append(name)
            area.Resource = ResourceID(guid(value[0]), ctypes.cast(name, ptr))
        elif type_ == RECT:
            area.Rect = PlcRect(*value)
        return record, keep

    def set(self, handle, name, type_, value, enum_type=0):
        """Plavik_Action_SetParameterByName with a value record."""
        record, keep = self.value_record(type_, value, enum_type)
        done = self.lib.Plavik_Action_SetParameterByName(handle, wide(name), ctypes.byref(record))
        del keep
        return done

    def get(self, handle, name):
        """(type, enumeration type code, value) of the parameter, or None when the action lacks it."""
        record = ValueRecord()
        if not self.lib.Plavik_Action_GetParameterByName(handle, wide(name), ctypes.byref(record)):
            return None
        area = record.Value
        text = self.bstr(record.Text)
        values = {
            BOOL: lambda: bool(area.Bool), INT32: lambda: area.Int32, INT64: lambda: area.Int64,
            DOUBLE: lambda: area.Double, WIDE_STRING: lambda: text, DATA_SET: lambda: text,
            DATE_TIME: lambda: (area.DateTime.Low, area.DateTime.High, area.DateTime.Bias),
            EVENT_TYPE: lambda: (area.EventType.id, read_wide(area.EventType.name)),
            MEDIA_CHANNEL: lambda: (area.MediaChannel.id, read_wide(area.MediaChannel.name),
                                    area.MediaChannel.number),
            GUID: lambda: guid_text(area.Guid),
            RESOURCE: lambda: (guid_text(area.Resource.id), read_wide(area.Resource.name)),
            RECT: lambda: (area.Rect.left, area.Rect.top, area.Rect.right, area.Rect.bottom),
        }
        return record.Type, record.EnumType, values.get(record.Type, lambda: None)()

    # ---- stores ----

    def store_binary(self, handle, family="PlxAct_"):
        """The binary form, or None when the store failed."""
        needed = i32(0)
        self.call("StoreToBinBuffer", handle, None, 0, ctypes.byref(needed), family=family)
        buffer = ctypes.create_string_buffer(max(needed.value, 1))
        if not self.call("StoreToBinBuffer", handle, buffer, needed.value, ctypes.byref(needed), family=family):
            return None
        return buffer.raw[:needed.value]

    def store_text(self, handle, form=0, narrow=False, encoding=1, options=None, family="PlxAct_"):
        """The text form (form 0) or display text as str, measured first; None when the store failed.
        `options` selects the StoreToTextBufferEx exports."""
        name = "StoreToTextBuffer" + ("Ex" if options is not None else "") + ("A" if narrow else "W")
        third = encoding if narrow else 0
        extra = (options,) if options is not None else ()
        needed = i32(0)
        self.call(name, handle, None, 0, form, third, *extra, ctypes.byref(needed), family=family)
        unit = 1 if narrow else 2
        buffer = ctypes.create_string_buffer(max(needed.value, 1) * unit)
        if not self.call(name, handle, buffer, needed.value, form, third, *extra, ctypes.byref(needed),
                         family=family):
            return None
        raw = buffer.raw[:(needed.value - 1) * unit]
        return raw.decode("utf-8") if narrow else raw.decode("utf-16-le")

    # ---- resources ----

    def get_resource(self, name, handle, family="PlxAct_"):
        """The getter's record as (id, name, number), None for a null record; False when the export failed."""
        record = ctypes.POINTER(MediaChannelID)()
        if not self.call("Get" + name, handle, ctypes.byref(record), family=family):
            return False
        if not record:
            return None
        return record.contents.id, read_wide(record.contents.name), record.contents.number


class HandleCases:
    """A mixin of unittest cases over the library a subclass names in LIBRARY: each case may keep
    handles with kept(); they are closed after it, and the open-handle count must be back where
    it was before it."""
    LIBRARY = None

    @classmethod
    def setUpClass(cls):
        cls.plx = PlxActions(cls.LIBRARY)

    def setUp(self):
        self.open_before = self.plx.open_handles()
        self.handles = []

    def tearDown(self):
        for handle in self.handles:
            self.plx.close(handle)
        self.assertEqual(self.plx.open_handles(), self.open_before, "every handle is closed")

    def kept(self, handle):
        self.assertTrue(handle, "a handle")
        self.handles.append(handle)
        return handle


class _Bstr:
    """Frees a BSTR of a value record once the record is no longer needed."""

    def __init__(self, com, address):
        self.com, self.address = com, address

    def __del__(self):
        self.com.SysFreeString(self.address)
