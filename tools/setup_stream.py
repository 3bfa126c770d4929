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


# Payload sizes of the fixed-size types: bool, int8, int16, int32, int64, date.
FIXED_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 8}
NODE, TEXT, BYTES = 0, 7, 8


def fold(name):
    """The order of a node's children: by name, a-z folded to A-Z."""
    return bytes(c - 32 if 0x61 <= c <= 0x7A else c for c in name)


def split_entry(data, at=0, depth=0):
    """(type, name bytes, payload offset, end offset) of the entry at `at`;
    ValueError on a stream that ends early, nests too deep or holds an
    unknown type."""
    if depth > 64 or at + 2 > len(data):
        raise ValueError("the setup stream ends inside an entry")
    kind, length = data[at], data[at + 1]
    name = data[at + 2:at + 2 + length]
    payload = at + 2 + length
    if kind == NODE:
        (count,) = struct.unpack_from("<i", data, payload)
        end = payload + 4
        for _ in range(count):
            end = split_entry(data, end, depth + 1)[3]
    elif kind in (TEXT, BYTES):
        (size,) = struct.unpack_from("<H", data, payload)
        end = payload + 2 + size
    elif kind in FIXED_SIZES:
        end = payload + FIXED_SIZES[kind]
    else:
        raise ValueError("unknown entry type %d in the setup stream" % kind)
    if end > len(data):
        raise ValueError("the setup stream ends inside an entry")
    return kind, name, payload, end


def children(data, at=0):
    """The encoded children of the node entry at `at`, with its name."""
    kind, name, payload, _end = split_entry(data, at)
    if kind != NODE:
        raise ValueError("a node was expected in the setup stream")
    (count,) = struct.unpack_from("<i", data, payload)
    found, at = [], payload + 4
    for _ in range(count):
        end = split_entry(data, at)[3]
        found.append(data[at:end])
        at = end
    return name, found


def with_children(name, entries):
    """A node of the encoded entries, each name once, in the stream's order."""
    ordered = sorted(entries, key=lambda e: fold(e[2:2 + e[1]]))
    return struct.pack("<BB", NODE, len(name)) + name + struct.pack("<i", len(ordered)) + b"".join(ordered)


def replaced(entries, new):
    """The entries with `new` in place of the one of its name (or added)."""
    key = fold(new[2:2 + new[1]])
    return [e for e in entries if fold(e[2:2 + e[1]]) != key] + [new]
