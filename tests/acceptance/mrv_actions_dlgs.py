"""libMrvActionsDlgs.so through ctypes, declared from its C interface.

Records (natural x86-64 alignment):
  TZantorDateTimeRecord  8 bytes: uint32 UTC milliseconds low word, uint16 high
                         word, int16 bias in minutes (local = UTC - bias)
  MrvGuid                16 bytes: uint32 Data1, uint16 Data2, uint16 Data3,
                         8 bytes Data4
Booleans are one byte; texts are UTF-16 (char16_t), passed here as byte
buffers; handles are pointer-sized.
"""

import ctypes
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from com_ctypes import GUID as Guid, guid  # noqa: E402,F401  (MrvGuid has the GUID layout)

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "../../build/bin"))
LIBRARY = os.path.join(BIN, "libMrvActionsDlgs.so")

i32, u32, i64, ptr = ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64, ctypes.c_void_p
boolean, double = ctypes.c_bool, ctypes.c_double
NO_ACTION_CODE = 2147483647


class DateTime(ctypes.Structure):
    _fields_ = [("UTCLow", u32), ("UTCHigh", ctypes.c_uint16), ("Bias", ctypes.c_int16)]


assert ctypes.sizeof(DateTime) == 8 and ctypes.sizeof(Guid) == 16


def P(kind):
    return ctypes.POINTER(kind)


BUFFER_EXPORTS = [
    ("MrvActDlgs_CreateReadBuffer", ptr, [ctypes.c_char_p, i32]),
    ("MrvActDlgs_CreateWriteBuffer", ptr, []),
    ("MrvActDlgs_GetWriteBuffer", boolean, [ptr, P(ptr), P(i32)]),
    ("MrvActDlgs_IsValidBuffer", boolean, [ptr, P(boolean)]),
    ("MrvActDlgs_DestroyBuffer", boolean, [ptr]),
    ("MrvActDlgs_WriteActionInfo", boolean, [ptr, i32, boolean, ptr]),
    ("MrvActDlgs_ReadActionInfo", boolean, [ptr, P(i32), P(boolean), P(ptr)]),
    ("MrvActDlgs_ReadInt32", boolean, [ptr, P(boolean), P(i32)]),
    ("MrvActDlgs_WriteInt32", boolean, [ptr, boolean, i32]),
    ("MrvActDlgs_ReadInt64", boolean, [ptr, P(boolean), P(i64)]),
    ("MrvActDlgs_WriteInt64", boolean, [ptr, boolean, P(i64)]),
    ("MrvActDlgs_ReadDouble", boolean, [ptr, P(boolean), P(double)]),
    ("MrvActDlgs_WriteDouble", boolean, [ptr, boolean, P(double)]),
    ("MrvActDlgs_ReadTZantorDateTime", boolean, [ptr, P(boolean), P(DateTime)]),
    ("MrvActDlgs_WriteTZantorDateTime", boolean, [ptr, boolean, P(DateTime)]),
    ("MrvActDlgs_ReadGUID", boolean, [ptr, P(boolean), P(Guid)]),
    ("MrvActDlgs_WriteGUID", boolean, [ptr, boolean, P(Guid)]),
    ("MrvActDlgs_ReadString", boolean, [ptr, P(boolean), P(ptr)]),
    ("MrvActDlgs_WriteString", boolean, [ptr, boolean, ctypes.c_char_p]),
    ("MrvActDlgs_ReadWideString", boolean, [ptr, P(boolean), P(ptr)]),
    ("MrvActDlgs_WriteWideString", boolean, [ptr, boolean, ptr]),
    ("MrvActDlgs_ReadBool", boolean, [ptr, P(boolean), P(boolean)]),
    ("MrvActDlgs_WriteBool", boolean, [ptr, boolean, boolean]),
    ("MrvActDlgs_ReadTMediaChannelID", boolean, [ptr, P(boolean), P(i64), P(i32), P(ptr)]),
    ("MrvActDlgs_WriteTMediaChannelID", boolean, [ptr, boolean, P(i64), i32, ptr]),
    ("MrvActDlgs_ReadTResourceID", boolean, [ptr, P(boolean), P(Guid), P(ptr)]),
    ("MrvActDlgs_WriteTResourceID", boolean, [ptr, boolean, P(Guid), ptr]),
    ("MrvActDlgs_ReadTEventTypeID", boolean, [ptr, P(boolean), P(i64), P(ptr)]),
    ("MrvActDlgs_WriteTEventTypeID", boolean, [ptr, boolean, P(i64), ptr]),
]

CONVERSION_EXPORTS = [
    ("MrvActDlgs_ConvertStringToTZantorDateTime", boolean, [ptr, i32, P(DateTime)]),
    ("MrvActDlgs_ConvertTZantorDateTimeToString", boolean, [ptr, i32, P(DateTime)]),
    ("MrvActDlgs_ConvertStringToGuid", boolean, [ptr, i32, P(Guid)]),
    ("MrvActDlgs_ConvertGuidToString", i32, [ptr, i32, P(Guid)]),
    ("MrvActDlgs_ConvertWideToAnsiString", i32, [ctypes.c_char_p, P(i32), ptr]),
    ("MrvActDlgs_ConvertAnsiToWideString", i32, [ptr, P(u32), ctypes.c_char_p]),
]


def load():
    lib = ctypes.CDLL(LIBRARY)
    for name, restype, argtypes in BUFFER_EXPORTS + CONVERSION_EXPORTS:
        function = getattr(lib, name)
        function.restype, function.argtypes = restype, argtypes
    return lib


def utf16(text):
    """A zero-terminated UTF-16 copy of text (None stays None), kept alive by the caller."""
    if text is None:
        return None
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def utf16_at(address):
    units = bytearray()
    while True:
        unit = ctypes.string_at(address + len(units), 2)
        if unit == b"\0\0":
            return units.decode("utf-16-le", "surrogatepass")
        units += unit


def date_time(raw):
    """A date and time record from its 8 stored bytes."""
    return DateTime(*struct.unpack("<IHh", raw))
