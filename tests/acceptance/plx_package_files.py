"""Firmware package files written as a package producer would: the
configuration tree's binary form in a "PLXR" setup file, images enciphered by
a Blowfish of our own.

Setup file: 512-byte header "PLXR", int32 version 1, int32 content tag, int32
header size 512, uint32 data size, uint32 data CRC, 484 zero bytes, uint32
header CRC over bytes 0-507; then the tree. Both CRCs are the complement of
the usual CRC-32 (zlib.crc32 ^ 0xFFFFFFFF).

Tree: node record = type 1, name length, name, GUID (16 bytes), class word,
second word, item count (uint32 each), then the items; value record = type,
name length, name, payload (int16 type 4, int32 type 5, date/time type 9 as 48
bits of milliseconds and a 16-bit bias, string 12 and bytes 13 as uint32 count
and bytes).

Blowfish: P-array and S-boxes are the hexadecimal digits of pi after the
point; blocks are two big-endian 32-bit halves; images are padded with n
bytes of value n (1 to 8) and enciphered block by block (ECB).
"""

import struct
import zlib

MASK = 0xFFFFFFFF
ROOT_GUID = bytes(range(16))


# --- the tree's binary form ---------------------------------------------------

_made = [0]


def node_guid():
    """A GUID of its own for each node, the same on every run."""
    _made[0] += 1
    return (0x6E0DE000 << 96 | _made[0]).to_bytes(16, "little")


def node(name, items, guid=None):
    name = name.encode() if isinstance(name, str) else name
    guid = guid or node_guid()
    return struct.pack("<BB", 1, len(name)) + name + guid + struct.pack("<III", 0, 0, len(items)) + b"".join(items)


def value(kind, name, payload):
    name = name.encode() if isinstance(name, str) else name
    return struct.pack("<BB", kind, len(name)) + name + payload


def text(name, data, kind=12):
    data = data.encode() if isinstance(data, str) else data
    return value(kind, name, struct.pack("<I", len(data)) + data)


def blob(name, data):
    return text(name, data, 13)


def i16(name, number):
    return value(4, name, struct.pack("<h", number))


def i32(name, number):
    return value(5, name, struct.pack("<I", number & MASK))


def date_time(name, milliseconds, bias=0):
    return value(9, name, struct.pack("<Q", milliseconds | (bias & 0xFFFF) << 48))


def setup_file(tree, tag=0x43504658):
    """A "PLXR" file around the tree's bytes (the root record)."""
    head = b"PLXR" + struct.pack("<iiiII", 1, tag, 512, len(tree), crc(tree)) + bytes(484)
    return head + struct.pack("<I", crc(head)) + tree


def crc(data):
    return zlib.crc32(data) ^ MASK


# --- Blowfish ---------------------------------------------------------------

def pi_words(count):
    """The first count 32-bit words of pi's hexadecimal fraction (Machin's formula)."""
    guard = 16
    scale = 1 << (32 * count + guard)

    def arctan_inverse(x):
        total = term = scale // x
        k, x2, sign = 1, x * x, -1
        while term:
            term //= x2
            total += sign * (term // (2 * k + 1))
            k, sign = k + 1, -sign
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = (pi - 3 * scale) >> guard
    return [(fraction >> (32 * (count - 1 - i))) & MASK for i in range(count)]


_PI = None


class Blowfish:
    def __init__(self, key):
        global _PI
        if _PI is None:
            _PI = pi_words(18 + 4 * 256)
        self.p = _PI[:18]
        self.s = [_PI[18 + 256 * i:18 + 256 * (i + 1)] for i in range(4)]
        key = key[:56]
        at = 0
        for i in range(18):
            word = 0
            for _ in range(4):
                word = word << 8 | key[at % len(key)]
                at += 1
            self.p[i] ^= word
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self.block(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self.block(left, right)
                box[i], box[i + 1] = left, right

    def f(self, x):
        s = self.s
        return ((((s[0][x >> 24] + s[1][x >> 16 & 255]) & MASK) ^ s[2][x >> 8 & 255]) + s[3][x & 255]) & MASK

    def block(self, left, right):
        for i in range(16):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[17], right ^ self.p[16]

    def encrypt_ecb(self, data):
        assert len(data) % 8 == 0
        out = bytearray()
        for at in range(0, len(data), 8):
            out += struct.pack(">II", *self.block(*struct.unpack_from(">II", data, at)))
        return bytes(out)


def seal(image, key, pad=None):
    """The enciphered image: padded with n bytes of value n (n = pad or what fills the last block)."""
    if not image and pad is None:
        return b""
    pad = pad if pad is not None else 8 - len(image) % 8
    return Blowfish(key).encrypt_ecb(image + bytes([pad]) * pad)


# --- package files ----------------------------------------------------------

def bin_node(name, data, crc_e=None):
    """CRC_E: the raw register of Data unless given."""
    return node(name, [blob("Data", data), text("File Name", "dsp.ldr"),
                       i32("CRC_E", crc(data) if crc_e is None else crc_e), i32("CRC_D", 0x1234),
                       i32("Data Size", len(data))])


def package(number, package_id, data, version="1.0", name=None, items=(), crc_e=None):
    """Package node "number": every part a package has, with Data (and CRC_E) as given."""
    return node(str(number), [
        text("Version", version), text("Package Name", name or "package " + package_id[:8]),
        text("Package ID", package_id), date_time("Inserted", 13_000_000_000_000), i16("Function Count", 2),
        bin_node("Bin", data, crc_e),
        node("Functions", [node("1", [text("Function", "MPEG4"), text("Description", "video")]),
                           node("2", [text("Function", "G711"), text("Description", "audio")])]),
        node("Hardware", [text("DSP Type", "BF561")]),
        node("MediaStreams", [text("mcVideo", "1"), text("mcAudio", "1"), text("mcReport", "0")]),
        node("IOControls", [i32("ControlGroupCount", 1), i32("IoControlCount", 1),
                            node("SupportedGroups", [node("1", [text("GroupName", "io"),
                                                                text("GroupDescription", "inputs")])]),
                            node("SupportedControlCodes", [node("1", [i32("ControlCode", 7),
                                                                      text("ControlCodeName", "relay"),
                                                                      text("ControlCodeComment", "on")])])]),
        *items])


def firmware_kind(kind, version, data=b"\x01\x02\x03", with_bin=True):
    items = [] if version is None else [text("Version", version)]
    if with_bin:
        items.append(bin_node("BIN", data))
    return node(kind, items)


def package_tree(packages=(), firmware=(), count=None, extra_package_items=(), root_items=()):
    """The root of a package file: Container, Packages, Firmware (each only when given)."""
    items = []
    if count is not None or packages:
        items.append(node("Container", [i16("Package Count", len(packages) if count is None else count)]))
    if packages or extra_package_items:
        items.append(node("Packages", [*packages, *extra_package_items]))
    if firmware:
        items.append(node("Firmware", list(firmware)))
    return node("", [*items, *root_items], guid=ROOT_GUID)


def package_id(date, number, revision, rest="8a3c-5d1e9f20b7c4"):
    """A GUID text "DDMMYYYY-NNNN-RRRR-..." (number and revision in hexadecimal)."""
    return "%s-%04x-%04x-%s" % (date, number, revision, rest)
