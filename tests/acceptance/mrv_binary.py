"""The binary form of the recording product's actions and match templates, as
libMrvActions.so reads and writes it (little-endian, no padding):

  int32 2 (the version), int32 action code,
  the description: a presence byte and, when 1, a wide text,
  then per parameter of the catalogue a presence byte and, when 1, the value:
  Int32 and enumerations int32; Int64 and Int16x4 int64; date and time 8 bytes;
  String int32 byte count with the terminator and the bytes; WideString and
  EntryList a wide text; Bool one byte; GUID 16 bytes; event type int64 and a
  wide text; media channel int64, int32 and a wide text; resource 16 bytes and
  a wide text; Double 8 bytes.

A wide text is an int32 count of UTF-16 units with the terminator (0 for a null
text) and the units.
"""

import struct

ACTION, TEMPLATE = 1, 2
ABSENT = b"\0"
# {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} in its memory layout.
GUID = bytes.fromhex("3d2c1b0a5f4e71608293a4b5c6d7e8f9")


def wide(text):
    if text is None:
        return struct.pack("<i", 0)
    units = text.encode("utf-16-le") + b"\0\0"
    return struct.pack("<i", len(units) // 2) + units


def string(text):
    if text is None:
        return struct.pack("<i", 0)
    data = text.encode("utf-8") + b"\0"
    return struct.pack("<i", len(data)) + data


def channel(number, id_=0, name=None):
    return struct.pack("<qi", id_, number) + wide(name)


def present(value_bytes):
    return b"\1" + value_bytes


def form(code, *params, description=None):
    """params: the bytes of each parameter entry (ABSENT or present(...))."""
    head = struct.pack("<ii", 2, code) + (present(wide(description)) if description is not None else ABSENT)
    return head + b"".join(params)


def all_types(*values, description=None):
    """AllTypes (code 900) with values[i] the bytes of parameter i, None for an absent one."""
    return form(900, *[ABSENT if v is None else present(v) for v in values], description=description)


# ViewerConnectLive (25) with the video input 12 and the video output 3, and
# the template with an open video input and the output 3.
VIEWER_CONNECT_LIVE_12_3 = bytes.fromhex(
    "02000000 19000000 00"
    " 01 0000000000000000 0C000000 00000000"
    " 01 0000000000000000 03000000 00000000".replace(" ", ""))
OPEN_INPUT_TEMPLATE = bytes.fromhex(
    "02000000 19000000 00 00 01 0000000000000000 03000000 00000000".replace(" ", ""))

# AllTypes with a value of every type.
EVERY_TYPE = all_types(
    struct.pack("<i", -5),                                      # Int32
    struct.pack("<q", -9000000000),                             # Int64
    bytes.fromhex("a087df8af80b5a00"),                          # date and time
    string("\u00c4b"),                                          # String
    wide("\u00c4 \"x\""),                                       # WideString
    b"\1",                                                      # Bool
    GUID,                                                       # GUID
    struct.pack("<q", 42) + wide("Door"),                       # event type
    channel(4, 77, "Cam"),                                      # media channel
    GUID[::-1] + wide("Gate"),                                  # resource
    struct.pack("<i", -1),                                      # enumeration 10
    struct.pack("<i", 0),                                       # enumeration 19
    struct.pack("<d", 0.1),                                     # Double
    struct.pack("<q", 0x0004000300020001),                      # Int16x4
    wide("1 2 3 4 5 'a'"))                                      # EntryList
