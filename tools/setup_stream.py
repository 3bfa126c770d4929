"""The .set stream of a setup, as the setup port takes it: entries of a type
byte, a name (a length byte and the bytes) and the value; a node (type 0) holds
an int32 count and its entries, 1 is a bool byte, 4 an int32, 5 an int64, 7 a
text (uint16 length and the bytes). Texts are Latin-1."""

import struct


def entry(kind, name, payload):
    raw = name.encode("latin-1")
    return struct.pack("<BB", kind, len(raw)) + raw + payload


def node(name, children):
    """children: a list of entries (already encoded)."""
    return entry(0, name, struct.pack("<i", len(children)) + b"".join(children))


def v_bool(name, value):
    return entry(1, name, b"\x01" if value else b"\x00")


def v_int(name, value):
    return entry(4, name, struct.pack("<i", value))


def v_int64(name, value):
    return entry(5, name, struct.pack("<q", value))


def v_text(name, text):
    raw = text.encode("latin-1")
    return entry(7, name, struct.pack("<H", len(raw)) + raw)
