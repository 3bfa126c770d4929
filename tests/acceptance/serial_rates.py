"""The rates a serial device runs at, as its driver holds them: the Linux
kernel's struct termios2, read with the TCGETS2 ioctl.

struct termios2, 44 bytes: c_iflag, c_oflag, c_cflag, c_lflag (uint32 each),
c_line (uint8), c_cc (19 uint8), c_ispeed and c_ospeed (uint32 at offsets 36
and 40, in baud). TCGETS2 is _IOR('T', 0x2A, struct termios2)."""

import fcntl
import struct

TERMIOS2_SIZE = 44
TCGETS2 = (2 << 30) | (TERMIOS2_SIZE << 16) | (ord("T") << 8) | 0x2A


def rates(fd):
    """(input rate, output rate) in baud of the device open as fd."""
    data = fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2_SIZE))
    return struct.unpack_from("=II", data, 36)
