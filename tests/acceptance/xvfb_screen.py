"""The screen of an Xvfb server started with -fbdir: its framebuffer file
(Xvfb_screen0, in the XWD format) read as pixels, and parts of it written as
PNG files, with the standard library only.

XWD: a header of 25 CARD32 fields in the writer's byte order (header size,
file version 7, pixmap format, depth, width, height, x offset, byte order,
bitmap unit, bit order, pad, bits per pixel, bytes per line, visual class,
red, green and blue masks, bits per RGB, colormap entries, number of colours,
window width, height, x, y, border width), the window name up to the header
size, ncolors colour records of 12 bytes, then the pixel rows."""

import os
import struct
import zlib


class Screen:
    """One reading of the framebuffer; pixel(x, y) is (red, green, blue)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        order = ">" if struct.unpack_from(">I", data, 0)[0] < 0x10000 else "<"
        fields = struct.unpack_from(order + "25I", data, 0)
        header_size, version = fields[0], fields[1]
        if version != 7:
            raise ValueError("not an XWD file (version %d)" % version)
        self.width, self.height = fields[4], fields[5]
        self.bits_per_pixel, self.bytes_per_line = fields[11], fields[12]
        self.masks = fields[14:17]
        pixel_order = "<" if fields[7] == 0 else ">"  # byte order 0: LSBFirst
        if self.bits_per_pixel != 32:
            raise ValueError("only 32 bits per pixel are read (%d)" % self.bits_per_pixel)
        self.pixels = data[header_size + fields[19] * 12:]
        self.pixel_format = pixel_order + "I"

    def pixel(self, x, y):
        (value,) = struct.unpack_from(self.pixel_format, self.pixels, y * self.bytes_per_line + x * 4)
        return tuple(_channel(value, mask) for mask in self.masks)

    def save_png(self, path, left, top, width, height):
        """Writes the area as an RGB PNG file."""
        rows = bytearray()
        for y in range(top, top + height):
            rows.append(0)  # no filter
            for x in range(left, left + width):
                rows.extend(self.pixel(x, y))
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            f.write(_chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
            f.write(_chunk(b"IEND", b""))


def _channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return ((value & mask) >> shift) * 255 // top if top else 0


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
