"""A recorder card peer written from the card file format: CRC-16/XMODEM, the
settings pages at their offsets, boot streams with an identifier block, and the
RC4 key schedule."""

import struct
import uuid

PAGE = 512
FIRMWARE_ID_ADDRESS = 0xFFA13FF0


def recorder_kind(first):
    return uuid.UUID("%02X98CBAD-EDA9-4386-8EB8-0B888D9EB5DA" % first).bytes_le


KINDS = {
    "header": (recorder_kind(0xF8), 0x0000, 512),
    "firmware": (recorder_kind(0xE8), 0x0200, 512),
    "ids": (uuid.UUID("1C66E9E6-6201-4FAE-A1BC-A188A2F27200").bytes_le, 0x0400, 512),
    "key": (uuid.UUID("90FC7191-6D41-40F7-B3B5-1BE1BAB12E0E").bytes_le, 0x0600, 512),
    "info": (uuid.UUID("B5A9683A-3F3E-42EF-AF45-4B5732927D36").bytes_le, 0x1C00, 512),
    "offline": (uuid.UUID("5C021B70-EF93-4BD5-809D-9CE17C4B7DD4").bytes_le, 0x1E00, 512),
    "task": (recorder_kind(0xD8), 0x2000, 512),
    "ad": (recorder_kind(0xC8), 0x2200, 4096),
    "vmd": (recorder_kind(0xB8), 0x3200, 4096),
}


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def guid(text):
    return uuid.UUID(text).bytes_le


def page(kind, card, file, payload=b""):
    """A page of the kind with the card's and file's GUID (bytes_le) and the payload at 0x40."""
    kind_guid, _, size = KINDS[kind]
    body = bytearray(size)
    body[0:16] = kind_guid
    body[0x20:0x30] = file
    body[0x30:0x40] = card
    body[0x40:0x40 + len(payload)] = payload
    body[0x10:0x12] = struct.pack("<H", crc16(body[0x12:]))
    return bytes(body)


def header(card, file, first_block=1):
    return page("header", card, file, struct.pack("<4H", 512, 0x4000, first_block, 48))


def is_valid(data, kind, card, file):
    kind_guid, _, size = KINDS[kind]
    return (len(data) == size and data[0:16] == kind_guid and data[0x20:0x30] == file and data[0x30:0x40] == card
            and struct.unpack_from("<H", data, 0x10)[0] == crc16(data[0x12:]))


def read_page(path, kind, base=0):
    _, offset, size = KINDS[kind]
    with open(path, "rb") as f:
        f.seek(base + offset)
        return f.read(size)


def write_at(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def card_file(path, card, file, size=8 << 20, first_block=1, pages=()):
    """A sparse card file of `size` bytes with its header page and the given (kind, page bytes)."""
    with open(path, "wb") as f:
        f.truncate(size)
        f.write(header(card, file, first_block))
        for kind, data in pages:
            f.seek(KINDS[kind][1])
            f.write(data)


def boot_stream(identifier, length=None):
    """Loader blocks: an identifier block, a zero-fill block, filler data up to `length`, a final block."""
    stream = struct.pack("<IIH", FIRMWARE_ID_ADDRESS, 16, 0) + identifier
    stream += struct.pack("<IIH", 0x1000, 256, 1)
    final = struct.pack("<IIH", 0x2000, 0, 0x8000)
    if length is not None:
        filler = length - len(stream) - 10 - len(final)
        stream += struct.pack("<IIH", 0x3000, filler, 0) + bytes((i * 7) & 0xFF for i in range(filler))
    return stream + final


def rc4_permutation(key):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    return bytes(state)
