#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the protocol's own test
vectors: fuzz/make_seeds.py <main build folder>. The .set seeds are copies of
the small reference streams that the main build writes."""

import os
import shutil
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "acceptance"))
from halcyra_client import (CMD_ALIVE, CMD_BACKCHANNEL, CMD_CONNECT, CMD_CONNECT_REQ, CMD_TAVIACTION,  # noqa: E402
                            REQUEST, SIGNATURE, TRAILER, encode_message, f_block, f_bool, f_i32, f_i64, f_str,
                            f_u32)


def frame(word, fields=b"", inverted=False, code=None):
    """code: a coded trailer with that encoding code (the payload as it is)."""
    payload = struct.pack("<I", word) + fields
    total = len(payload) + 12
    if code is not None:
        return struct.pack("<II", total ^ SIGNATURE, total) + payload + bytes([code]) + b"CES"
    if inverted:
        return struct.pack("<II", total ^ SIGNATURE, total) + bytes(b ^ 0xFF for b in payload) + b"\x01CES"
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build")
    custom = encode_message(1, 401, [("i", 1), ("s", "open")])
    cross = encode_message(1, 100, [("i", 11), ("i", 21), ("i", 0)])
    write("telegram", "connect_req", frame(CMD_CONNECT_REQ | REQUEST, f_str("Sysadmin") + f_i32(1) + f_i32(0)))
    write("telegram", "connect", frame(CMD_CONNECT | REQUEST, f_str("0" * 32)))
    write("telegram", "back_channel", frame(CMD_BACKCHANNEL | REQUEST, f_str("1" * 32) + f_i32(7)))
    write("telegram", "action_and_ping", frame(CMD_TAVIACTION, f_block(custom)) + frame(CMD_ALIVE | REQUEST, f_i32(0)))
    write("telegram", "query_inverted", frame(4099, f_i64(5) + f_block(cross), inverted=True))
    write("telegram", "ping_interval", frame(0xFF0021, f_u32(100)) + frame(4112))
    write("telegram", "reply_error", frame(0xFFFFFFFF, f_i32(0) + f_i32(0) + f_str("BACKCHANNEL LOGIN FAILED")))
    write("telegram", "reply_ok", frame(0, f_str("challenge") + f_i32(3) + f_bool(True)))

    write("hive", "sample.reg", b"Windows Registry Editor Version 5.00\r\n\r\n"
          b"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer]\r\n"
          b'"DatabaseFile"="/var/db"\r\n"DatabaseSize"=dword:00000040\r\n'
          b'"Path"=hex(2):25,00,41,00,25,00,00,00\r\n"List"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n'
          b'"Blob"=hex:01,02,\\\r\n  03\r\n"Old"=-\r\n; a comment\r\n\r\n'
          b"[HKLM\\SYSTEM\\CurrentControlSet\\Services\\TAVISERVER]\r\n"
          b'@="default"\r\n"Q"=hex(b):01,00,00,00,00,00,00,00\r\n')
    write("hive", "utf16_bom.reg", "\ufeffWindows Registry Editor Version 5.00\n\n[HKLM\\A]\n\"x\"=\"y\"\n"
          .encode("utf-16-le"))

    # Found by fuzzing: a NUL inside a quoted string did not read back the same.
    write("hive", "nul_in_quoted_string.reg",
          b'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"v"="x\x00y"\r\n')

    write("message", "custom_binary", b"\x00" + custom)
    write("message", "cross_binary", b"\x00" + cross)
    write("message", "custom_text", b"\x01" + b'CustomAction(1,"open")')
    write("message", "cross_text", b"\x01" + b"CrossSwitch(11,21,0)")
    write("message", "by_name_text", b"\x01" + b'ActionByName("Evening")')

    # Byte 0 of a database input: bit 1 reseals patched headers; then patches
    # [where][offset u16][length][bytes].
    write("tavidb", "unchanged", b"\x00")
    write("tavidb", "header_byte_resealed", b"\x02" + bytes([0]) + struct.pack("<HB", 100, 1) + b"\x01")
    write("tavidb", "page_header_byte", b"\x00" + bytes([2]) + struct.pack("<HB", 40, 4) + b"\xff\xff\xff\x7f")
    write("tavidb", "setup_slot_resealed", b"\x02" + bytes([1]) + struct.pack("<HB", 16, 4) + b"\x00\x10\x00\x00")
    prefix = struct.pack("<qi", 1, 7)
    write("dbquery", "create_action_query", prefix + encode_message(3, 12, [("q", 0)]))
    write("dbquery", "get_first", prefix + encode_message(3, 22, [("q", 1)]))
    write("dbquery", "get_next", prefix + encode_message(3, 24, [("q", 1), ("q", 2)]))
    write("dbquery", "unknown_kind", prefix + encode_message(1, 401, [("i", 1), ("s", "x")]))

    # Discovery and master telegrams, one datagram each.
    guid = f_i64(0x1716151413121110) + f_i64(0x1F1E1D1C1B1A1918)
    stamp = b"\x8c" + struct.pack("<ii", 3600000, 45000)
    special = f_u32(1) + f_str("io-1") + f_i32(1)
    write("udp", "server_alive", frame(4160, f_str("host5") + guid + f_i32(1)))
    write("udp", "get_server_info", frame(4161, f_str("probe") + b"".join(f_i32(v) for v in (7705, 1, 1, 0, 1, 0))))
    # Found from outside: the unknown encoding code 2 ended the server's UDP thread.
    write("udp", "get_server_info_code_2",
          frame(4161, f_str("abc") + b"".join(f_i32(v) for v in (7705, 1, 1, 0, 1, 0)), code=2))
    write("udp", "get_client_info", frame(4162, f_str("10.0.0.5") + f_i32(7705)))
    write("udp", "server_info_lists", frame(4163, f_str("srv") + guid + f_i32(1) + f_i32(1) + f_i32(1) + f_i32(6)
                                            + f_i32(81) + stamp + special + f_u32(0) + special
                                            + f_u32(1) + f_str("peer-a") + guid + f_i32(1) + f_i32(1)))
    write("udp", "server_info_plain", frame(4163, f_str("srv") + guid + f_i32(0) + f_i32(0) + f_i32(0)))
    write("udp", "client_info", frame(4164, f_str("pc") + guid + f_str("Viewer") + f_str("") + f_str("127.0.0.1")
                                      + f_str("Sysadmin") + f_u32(1) + f_str("srv") + guid + f_i32(1) + f_i32(1)))
    write("udp", "disconnect_user", frame(4165, f_str("op") + f_str("Sysadmin") + f_str("0" * 32) + f_str("bye")))
    write("udp", "set_master", frame(4166, f_str("srv") + f_str("Sysadmin") + f_str("0" * 32) + f_str("")
                                     + f_i32(1)))
    write("udp", "get_session_guid", frame(4167))
    write("udp", "session_guid", frame(4168, f_str("host5") + guid))

    fixtures = os.path.join(build, "setupmodel", "fixtures")
    for name in ("full_setup.set", "resources_setup.set", "timeranges.set", "duplicates_setup.set",
                 "settings_defaults.set", "bad_child_count.set"):
        os.makedirs(os.path.join(here, "corpus", "setfile"), exist_ok=True)
        shutil.copy(os.path.join(fixtures, name), os.path.join(here, "corpus", "setfile", name))


if __name__ == "__main__":
    main()
