"""libPlxActionsDlgs.so through ctypes, declared from its C interface.

The date and time record (8 bytes) and the GUID (16 bytes) have the layouts of
the recording-product library's (mrv_actions_dlgs.py). Thirteen calls are
exported twice, under "PlxActDlgs_" and "MrvActDlgs_"; the two names of a call
take the same arguments.
"""

import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from mrv_actions_dlgs import BIN, DateTime, Guid, P, boolean, i32, ptr, u32  # noqa: E402

LIBRARY = os.path.join(BIN, "libPlxActionsDlgs.so")

CONVERSIONS = [
    ("ConvertStringToTZantorDateTime", boolean, [ptr, i32, P(DateTime)]),
    ("ConvertTZantorDateTimeToString", boolean, [ptr, i32, P(DateTime)]),
    ("ConvertStringToGuid", boolean, [ptr, i32, P(Guid)]),
    ("ConvertGuidToString", boolean, [ptr, i32, P(Guid)]),
    ("ConvertWideToAnsiString", boolean, [ctypes.c_char_p, P(u32), ptr]),
    ("ConvertAnsiToWideString", boolean, [ptr, P(u32), ctypes.c_char_p]),
]
# The calls under both names.
SHARED = [
    ("InterfaceVersion", i32, []),
    ("InterfaceDate", ctypes.c_char_p, []),
] + CONVERSIONS + [
    ("ShowDialogTemp", i32, []),
    ("ShowDialog", i32, [ptr, P(ptr), ctypes.c_size_t]),
    ("CreateDialog", ptr, [ctypes.c_size_t]),
    ("ShowModal", i32, [ptr, ptr, P(ptr)]),
    ("DestroyDialog", boolean, [ptr]),
]
# The calls under the platform name only.
OWN = [
    ("SetPriorityLevel", boolean, [i32]),
    ("GetPriorityLevel", boolean, [P(i32)]),
    ("SetGenericAudit", boolean, [boolean]),
    ("SetGenericCenterPLC", boolean, [boolean]),
    ("SetStyle", boolean, [i32]),
]
STYLE_UNIT = [
    "Stylehelper::StyleApplication()",
    "Stylehelper::DrawElementWorkaround(QPainter*, QStyle::PrimitiveElement, QRect const&)",
    "Stylehelper::Finalization()",
    "Stylehelper::initialization()",
]


def declare(lib, prefix, exports):
    for name, restype, argtypes in exports:
        function = getattr(lib, prefix + name)
        function.restype, function.argtypes = restype, argtypes


def load(path=LIBRARY, mode=ctypes.DEFAULT_MODE):
    lib = ctypes.CDLL(path, mode=mode)
    declare(lib, "PlxActDlgs_", SHARED + OWN)
    declare(lib, "MrvActDlgs_", SHARED)
    return lib
