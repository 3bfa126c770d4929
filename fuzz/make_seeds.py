#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the protocol's own test
vectors: fuzz/make_seeds.py <main build folder>. The .set seeds are copies of
the small reference streams that the main build writes."""

import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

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


# The targets whose input ends in a byte that picks the family of operations.
FAMILIES = {"setuptree": 10, "setup_records": 5}


def write_families(target, name, data):
    """The seed once for each family of operations, named NAME.F."""
    folder = os.path.join(here, "corpus", target)
    if os.path.exists(os.path.join(folder, name)):
        os.remove(os.path.join(folder, name))
    for family in range(FAMILIES[target]):
        write(target, "%s.%d" % (name, family), data + bytes([family]))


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
    # The frame reader: the first byte picks the piece size (1 + byte % 64).
    answers = frame(0, f_i32(0)) + frame(0) + frame(CMD_BACKCHANNEL | REQUEST, f_str("1" * 32) + f_i32(7))
    write("framereader", "answers_in_ones", b"\x00" + answers)
    write("framereader", "inverted_in_sevens", b"\x06" + frame(4099, f_i64(5) + f_block(cross), inverted=True))
    write("framereader", "cut_short", b"\x03" + frame(CMD_TAVIACTION, f_block(custom))[:-5])
    write("framereader", "bad_code_after_one", b"\x10" + frame(4112) + frame(4112, code=2))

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

    framework_seeds()
    line_seeds()
    platform_action_seeds()
    mrvtext_seeds()
    foreign_seeds()
    mrv_binary_seeds()
    mrv_message_buffer_seeds()
    mrv_action_values_seeds()
    plx_action_values_seeds()
    plx_style_file_seeds()
    extension_seeds()
    pipe_seeds()
    interbus_seeds()
    procapi_seeds()
    regtree_seeds()
    setuptree_seeds()
    setup_media_records_seeds()
    setup_event_records_seeds()
    setup_records_seeds()
    card_seeds()
    corvane_seeds()
    fpc_seeds()
    setupfile_seeds()
    media_seeds()
    signed_stream_seeds(build)
    password_seeds(build)
    ras_seeds()
    rtcp_seeds()
    rtsp_tunnel_seeds()
    utility_text_seeds()
    settings_value_seeds()
    resource_language_seeds()
    tavitext_seeds()
    packet_seeds()
    transfer_answer_seeds()
    server_answers_seeds()
    setup_answers_seeds()
    calling_message_seeds()
    fetch_callback_seeds()
    index_summary_seeds()
    backup_format_seeds()
    backup_reader_seeds()
    card_reader_seeds()
    backup_rows_seeds()
    local_server_seeds()
    backup_shrink_seeds()
    backup_encoders_seeds()
    switch_seeds()
    live_seeds()
    plc_push_seeds()
    plc_records_seeds()
    gate_seeds()
    udp_client_seeds()
    raw_driver_seeds()

    fixtures = os.path.join(build, "setupmodel", "fixtures")
    for name in ("full_setup.set", "resources_setup.set", "timeranges.set", "duplicates_setup.set",
                 "settings_defaults.set", "bad_child_count.set"):
        os.makedirs(os.path.join(here, "corpus", "setfile"), exist_ok=True)
        shutil.copy(os.path.join(fixtures, name), os.path.join(here, "corpus", "setfile", name))


def media_seeds():
    """Export scripts (mpeg_export_fuzz.cpp) and files for the media processor stand-in's checker."""
    def start(export_type, height=0, quality=100, width=0):
        return bytes([0, export_type, height, quality & 0xFF, width])

    def picture(kind, step, next_step, data):
        return bytes([1, kind]) + struct.pack("<bbH", step, next_step, len(data)) + data

    def raw(step, next_step):
        return bytes([3]) + struct.pack("<bb", step, next_step)

    stop = bytes([2])
    predicted = b"\x00\x00\x01\x00" + bytes(range(40))
    record = bytes(10) + struct.pack("<HI", 16, 20) + bytes(2) + b"WXYZ"
    packed = record + struct.pack("<III", 0, 0, 1)
    write("mpeg_export", "pass_through", start(0) + picture(0, 40, 40, predicted) + picture(1, 120, 80, predicted)
          + stop)
    write("mpeg_export", "packed_records", start(0) + picture(2, 0, 0, packed) + stop)
    write("mpeg_export", "raw_one_field", start(0, 2) + raw(40, 33) + stop)
    write("mpeg_export", "encoder", start(2, 0, 70) + picture(0, 40, 40, b"") + picture(0, 40, 40, b"") + stop)
    write("mpeg_export", "refused_type", start(0) + picture(1, 0, 0, predicted) + start(7) + picture(1, 0, 0, b"x"))
    header = b"PMPV" + struct.pack("<IIId", 1, 352, 288, 12.5)
    frame = b"PFRM" + struct.pack("<qqI", 0, 80, 0x1234ABCD)
    write("media_check", "two_frames", header + frame * 2 + b"PEND" + struct.pack("<I", 2))
    write("media_check", "cut_frame", header + frame[:9])
    write("media_check", "text", b"format=pmpv;frames=1\n")
    write("mpeg_export", "signed", start(4) + picture(0, 40, 40, access_unit(H264_SPS, H264_PPS, H264_IDR))
          + picture(0, 40, 40, access_unit(H264_AUD, H264_P)) + stop)


# Units of x264 and x265 streams (slices cut short) for the signed export stream.
H264_AUD = bytes.fromhex("0910")
H264_SPS = bytes.fromhex("67f4000d919b28283f6022000003000200000300641e28532c")
H264_PPS = bytes.fromhex("68ebe3c44844")
H264_SEI = bytes.fromhex("0605ffffa7dc45e9bde6d948b7962cd820d923eeef783236")[:2] + bytes([20]) + bytes(range(1, 21))
H264_IDR = bytes.fromhex("658884003bfffef6fcfc0a6d5309dd3ffd28019fcc0085d8ac879fd0fe39d4c4efe0794a6e9570e8")
H264_P = bytes.fromhex("419a246c43bffea99653c80b801d3fc80567af5807f7315550451f3b663bb4db1f782dec3ec9ff82")
HEVC_AUD = bytes.fromhex("460110")
HEVC_VPS = bytes.fromhex("40010c01ffff0408000003009e0800000300003c959809")
HEVC_SPS = bytes.fromhex("4201010408000003009e0800000300003c90014101e2cb2b349265780b7020200040000003004000000642")
HEVC_PPS = bytes.fromhex("4401c172860c4624")
HEVC_IDR = bytes.fromhex("2801af1d20adde42bbe030e9f55fff6ea92fd175ff467fff366a7fd8991fe472d4474b96e7ce1baa")
HEVC_P = bytes.fromhex("0201d0294be10c6384100a0b3dfd7fab47afecfc398ab81a60fbd45f111088b92e0e24e7665ca6fd")


def access_unit(*units):
    return b"".join(b"\x00\x00\x00\x01" + unit for unit in units)


def signed_stream_seeds(build):
    """Pictures for signed_stream_fuzz.cpp (a flag byte: bit 0 signed, bit 1 no text; then uint16 length and
    bytes of each picture) and signed export files, written by the main build's library, for the checker."""
    def script(flags, *pictures):
        return bytes([flags]) + b"".join(struct.pack("<H", len(picture)) + picture for picture in pictures)

    h264 = [access_unit(H264_AUD, H264_SPS, H264_PPS, H264_SEI, H264_IDR), access_unit(H264_AUD, H264_P),
            access_unit(H264_AUD, H264_P) + b"\x00\x00\x01\xaa"]
    hevc = [access_unit(HEVC_AUD, HEVC_VPS, HEVC_SPS, HEVC_PPS, HEVC_IDR), access_unit(HEVC_AUD, HEVC_P)]
    late = [access_unit(H264_AUD, H264_P), access_unit(H264_AUD, H264_SEI, H264_SPS, H264_PPS, H264_IDR)]
    write("signed_stream", "h264_signed", script(1, *h264))
    write("signed_stream", "h264_late_sets", script(0, *late))
    write("signed_stream", "hevc_signed", script(1, *hevc))
    write("signed_stream", "no_text", script(3, access_unit(H264_SPS, H264_PPS, H264_IDR), b"",
                                           access_unit(H264_P)))
    from test_plxdbi_signed_export import make_key, WORK  # noqa: E402
    import test_plxdbi_mpeg_export as export  # noqa: E402
    key, _ = make_key(WORK, "seed")
    lib = ctypes.CDLL(os.path.join(build, "bin", "libPlxDBI.so"))
    for name, pictures, signed in (("h264_signed", h264, True), ("hevc_signed", hevc, True),
                                   ("h264_unsigned", late, False)):
        path = os.path.join(WORK, name)
        handle = ctypes.c_uint32()
        assert lib.PlxMpegExport_CreateByFileName(ctypes.byref(handle), export.utf16(path), 0)
        params = export.sequence(4, text=b"seed")
        params.Authenticity = 1 if signed else 0
        key_buffer = ctypes.create_string_buffer(key, len(key))
        params.SigningKey = ctypes.addressof(key_buffer)
        assert lib.PlxMpegExport_StartSequence(handle, ctypes.byref(params))
        for picture in pictures:
            data = ctypes.create_string_buffer(picture, len(picture))
            image = export.ImageParams(Size=ctypes.sizeof(export.ImageParams), DataSize=len(picture),
                                       Plane0=ctypes.addressof(data))
            assert lib.PlxMpegExport_PutImage(handle, None, ctypes.byref(image))
        assert lib.PlxMpegExport_Destroy(handle)
        with open(path, "rb") as written:
            write("media_check", name, written.read())
    shutil.rmtree(WORK, True)
    shutil.rmtree(export.WORK, True)


def regtree_seeds():
    """The configuration tree's binary form; the first byte is the load flags."""
    guid = bytes(range(16))

    def node(name, items, words=(0, 0), node_guid=guid):
        return (struct.pack("<BB", 1, len(name)) + name + node_guid + struct.pack("<III", words[0], words[1], len(items))
                + b"".join(items))

    def value(kind, name, payload):
        return struct.pack("<BB", kind, len(name)) + name + payload

    def var(kind, name, data):
        return value(kind, name, struct.pack("<I", len(data)) + data)

    null_link = bytes.fromhex("43606EB504787D42B1B6BFCB869962C1")
    every = [value(2, b"b", b"\x01"), value(3, b"i8", b"\xff"), value(4, b"i16", b"\xfe\xff"),
             value(5, b"X", struct.pack("<i", 10)), value(6, b"i64", struct.pack("<q", -3)),
             value(7, b"gen", struct.pack("<q", 5)), value(8, b"ft", struct.pack("<Q", 1 << 56)),
             value(9, b"dt", struct.pack("<IHh", 1000, 0, -60)), value(10, b"f", struct.pack("<f", 0.5)),
             value(11, b"d", struct.pack("<d", 0.1)), var(12, b"s", b"text"), var(13, b"by", b"\x0a\xff"),
             value(14, b"l14", guid), value(15, b"l15", null_link), value(16, b"l16", guid),
             value(17, b"l17", null_link), var(18, b"w", "w\u00fc".encode("utf-16-le")),
             var(19, b"wo", b"\x34\x12\xab\x00")]
    sub = node(b"A", [value(5, b"X", struct.pack("<i", 1)), node(b"B", [], (3, 4), bytes(range(1, 17)))], (1, 2),
               bytes(range(2, 18)))
    write("regtree", "root_int32", b"\x01" + node(b"", every[3:4]))
    write("regtree", "every_type", b"\x00" + node(b"", every + [sub]))
    write("regtree", "values_only", b"\x02" + node(b"", every[:3] + [sub] + every[3:5]))
    write("regtree", "chain", b"\x03" + node(b"", [node(b"A", [node(b"B", every[10:14])])][:1]))
    xml = ("<?xml version='1.0' encoding='utf-8' ?>\r\n"
           "<Node Name=\"\" NodeID=\"03020100-0504-0706-0809-0a0b0c0d0e0f\">\r\n"
           "  <Value Name=\"X\" ValueType=\"ntInt32\" Value=\"0xA\"/>\r\n"
           "  <Value Name=\"X\" ValueType=\"ntBytes\" Value=\"0A FF\"/>\r\n"
           "  <Value Name=\"w\" ValueType=\"ntWideString\" Value=\"\u00fc\"/>\r\n"
           "  <Value Name=\"d\" ValueType=\"ntDateTime\" Value=\"2024/03/05 12:00:00,000 GMT+01:00\"/>\r\n"
           "  <Value Name=\"s\" ValueType=\"ntString\" Value=\"a&lt;&quot;b&apos;&amp;&gt;\"/>\r\n"
           "  <Value Name=\"b\" ValueType=\"ntBool\" Value=\"254\"/>\r\n"
           "  <Node Name=\"A\" NodeID=\"13020100-0504-0706-0809-0a0b0c0d0e0f\" ClassWord=\"0x12\""
           " SecondWord=\"0xFFFFFFFF\">\r\n"
           "    <Value Name=\"L\" ValueType=\"ntLinkPliStrictIntegrity\""
           " Value=\"23020100-0504-0706-0809-0a0b0c0d0e0f\"/>\r\n"
           "    <Value Name=\"O\" ValueType=\"ntLinkPliSetLinkNull\""
           " Value=\"f3020100-0504-0706-0809-0a0b0c0d0e0f\"/>\r\n"
           "  </Node>\r\n"
           "  <Node Name=\"A\" NodeID=\"23020100-0504-0706-0809-0a0b0c0d0e0f\">\r\n"
           "    <Value Name=\"L\" ValueType=\"ntLinkPliDeleteNode\" Value=\"NULL\"/>\r\n"
           "  </Node>\r\n"
           "</Node>\r\n").encode("utf-8")
    for reader in range(3):
        write("regxml", "document_%d" % reader, bytes([reader]) + xml)
    write("regxml", "value_list", b"\x01<ValueList Name=\"r\"><Group><Value Name=\"f\" ValueType=\"ntFloat\" Value=\"0.5\"/>"
          b"</Group><Node><Value Name=\"g\" ValueType=\"ntGenerator\" Value=\"ff\"/></Node></ValueList>")
    write("regtree", "huge_count", b"\x00" + node(b"", [value(12, b"X", struct.pack("<I", 0xFFFFFFF0))]))


def setup_event_records_seeds():
    """Events with their tasks, channels and action lists, alarms with push
    targets and push connections in the tree's binary form, with values of
    the types the reads take, of others, and links to present and absent
    nodes."""
    counter = [0]

    def node_id(number):
        return bytes([number]) + bytes(range(1, 16))

    def node(name, items, number=None):
        counter[0] += 1
        return (struct.pack("<BB", 1, len(name)) + name + node_id(number or counter[0] + 100)
                + struct.pack("<III", 0, 0, len(items)) + b"".join(items))

    def value(kind, name, payload):
        return struct.pack("<BB", kind, len(name)) + name + payload

    def text(name, data, kind=18):
        return value(kind, name, struct.pack("<I", len(data)) + data)

    def wide(name, data):
        return text(name, data.encode("utf-16-le"))

    def i32(name, number):
        return value(5, name, struct.pack("<i", number))

    def i64(name, number):
        return value(6, name, struct.pack("<q", number))

    def flag(name, on):
        return value(2, name, bytes([on]))

    def link(name, number, kind=16):
        return value(kind, name, node_id(number))

    user = node(b"UserList", [node(b"0000", [wide(b"Name", "Admin")], 1)])
    event = node(b"0000", [i64(b"EventTypeID", 1), i32(b"Order", 0), wide(b"Name", "Tor"), wide(b"Description", "d"),
                           flag(b"Active", 0), i64(b"EventRunTime", 5), link(b"OnStopBackupTo", 3),
                           node(b"DefaultTask", [i32(b"OverrideEventRunTimeMode", 1)]),
                           node(b"RecordingTasks", [node(b"0000", [i32(b"Order", 0), wide(b"Name", "T"),
                                                                   node(b"Channels", [node(b"0000", [
                                                                       link(b"MediaChannel", 9, 17),
                                                                       i32(b"RecordingMode", 1),
                                                                       flag(b"RecordingTimeActive", 1),
                                                                       i64(b"RecordingTimeInMilliseconds", 10)])])])]),
                           node(b"StartBy", [node(b"0000", [wide(b"Value", "Input(1)")]), node(b"0001", [])]),
                           node(b"StopBy", [node(b"0000", [i32(b"Value", 3)])])], 2)
    odd_event = node(b"0001", [i64(b"EventTypeID", 2), text(b"Order", b"x", 12), wide(b"Name", "Odd"),
                               i32(b"Active", 1), value(12, b"OnStopBackupTo", struct.pack("<I", 1) + b"x")])
    connections = node(b"AlarmPushConnections", [
        node(b"0000", [wide(b"Name", "Centre"), wide(b"Address", "host"), text(b"Password", b"\x00\xff", 13),
                       link(b"UserAccount", 1), i32(b"CryptAlgorithm", 2)], 5),
        node(b"0001", [wide(b"Name", "Empty"), text(b"Password", b"", 13), i32(b"Port", 1)]),
        node(b"0002", [wide(b"Name", "Odd"), i32(b"Password", 7), text(b"CryptAlgorithm", b"A", 12)])])
    alarms = node(b"Alarms", [
        node(b"0000", [wide(b"Name", "Alarm"), link(b"Event", 2, 15), i32(b"AlarmPriority", 255),
                       node(b"AlarmPushTargets", [node(b"0000", [wide(b"Name", "Target"), flag(b"Active", 1),
                                                                 node(b"Default", [link(b"Connection", 5, 15)])])])]),
        node(b"0001", [wide(b"Name", "Broken"), i32(b"Event", 1), text(b"DefaultAlarmScene", b"y", 12)])])
    tree = node(b"", [node(b"System", [user, node(b"Events", [event, odd_event, value(7, b"Counter", struct.pack(
        "<q", 3))]), alarms, connections])])
    write("setup_event_records", "records", tree)
    write("setup_event_records", "empty_root", node(b"", []))


def setup_records_seeds():
    """Hardware with edge recording channels (one pair naming each other as
    partners), media channels with privacy masking and motion detection
    templates, and a telecontrol client with a camera and a network port."""
    def guid(number):
        return bytes([0x5C, number]) + bytes(range(2, 16))

    def node(name, items, node_guid):
        return (struct.pack("<BB", 1, len(name)) + name + node_guid + struct.pack("<III", 0, 0, len(items))
                + b"".join(items))

    def value(kind, name, payload):
        return struct.pack("<BB", kind, len(name)) + name + payload

    def text(name, data, kind=12):
        return value(kind, name, struct.pack("<I", len(data)) + data)

    def wide(name, data):
        return text(name, data.encode("utf-16-le"), 18)

    def i32(name, number):
        return value(5, name, struct.pack("<i", number))

    def flag(name, on):
        return value(2, name, bytes([on]))

    counter = [0x80]

    def auto(name, items):
        counter[0] += 1
        return node(name, items, guid(counter[0]))

    def channel(name, node_guid, number, *items):
        return node(name, [i32(b"id", number)] + list(items), node_guid)

    def template(name, order, title=None):
        items = [i32(b"Order", order)] + ([wide(b"Name", title)] if title else [])
        return auto(name, items + [auto(b"Params", [i32(b"Area", order)])])

    def media(name, node_guid, number, hardware, *children):
        items = [value(6, b"MappedID", struct.pack("<q", number)), i32(b"GlobalNumber", number),
                 wide(b"Name", "MC%d" % number), value(16, b"HardwareChannel", hardware)]
        return node(name, items + list(children), node_guid)

    module = node(b"0000", [text(b"serialnumber", b"SN"), flag(b"Active", 1), wide(b"modulename", "M"),
                            text(b"type", b"plugin"), text(b"subtype", b"pixovanedevice"), wide(b"Address", "10.0.0.1"),
                            auto(b"modulechannels", [
                                channel(b"0000", guid(1), 0, flag(b"PTZCam", 1), flag(b"FishEyeCam", 1), flag(b"EdgeRecordingChannel", 1),
                                        auto(b"FishEyeSettings", [i32(b"Lens", 2)])),
                                channel(b"0001", guid(2), 1, flag(b"EdgeRecordingChannel", 1)),
                                channel(b"0002", guid(3), 0, flag(b"EdgeRecordingChannel", 1),
                                        flag(b"FishEyeCam", 1))]),
                            auto(b"Inputs", [channel(b"0000", guid(4), 3)])], guid(10))
    channels = auto(b"MediaChannels", [
        value(7, b"Counter", struct.pack("<q", 4)),
        media(b"0000", guid(20), 1, guid(2), auto(b"IASSettings", [
            auto(b"PrivacyMasking", [template(b"0000", 1, "one"), template(b"0001", 0)]),
            auto(b"VMD", [template(b"0000", 0, "hall"), template(b"0001", 3, "yard")])])),
        media(b"0001", guid(21), 2, guid(1), auto(b"IASSettings", [
            auto(b"PrivacyMasking", [template(b"0000", 0, "zero")])])),
        media(b"0002", guid(22), 3, guid(3), auto(b"IASSettings", [auto(b"PrivacyMasking", [])]))])
    client = auto(b"0000", [flag(b"Active", 1), auto(b"Ports", [
        auto(b"0000", [auto(b"Cameras", [auto(b"0000", [i32(b"LocalID", 1), value(17, b"MediaChannel", guid(20))])])]),
        auto(b"0001", [value(15, b"HardwareModule", guid(10))])])])
    root = node(b"", [auto(b"Hardware", [auto(b"HardwareModules", [module])]), auto(b"System", [channels]),
                      auto(b"Software", [auto(b"Clients", [auto(b"Telecontrol", [client])])])], bytes(range(16)))
    write_families("setup_records", "hardware", root)


def setuptree_seeds():
    """A setup in the tree's binary form: a module with a channel and I/O
    entries, media channels linked to it, analysis nodes and typed records."""
    counter = [0]

    def guid():
        counter[0] += 1
        return bytes([counter[0]]) + bytes(range(1, 16))

    def node(name, items, node_guid=None):
        return (struct.pack("<BB", 1, len(name)) + name + (node_guid or guid()) + struct.pack("<III", 0, 0, len(items))
                + b"".join(items))

    def value(kind, name, payload):
        return struct.pack("<BB", kind, len(name)) + name + payload

    def text(name, data, kind=12):
        return value(kind, name, struct.pack("<I", len(data)) + data)

    def i32(name, number):
        return value(5, name, struct.pack("<i", number))

    def flag(name, on):
        return value(2, name, bytes([on]))

    def link(name, target, kind=16):
        return value(kind, name, target)

    channel_guid = bytes([200]) + bytes(range(1, 16))
    module_guid = bytes([201]) + bytes(range(1, 16))
    entry = node(b"0000", [text(b"functionpackage", b"fp"), i32(b"id", 0), flag(b"PTZCam", 1)], channel_guid)
    module = node(b"0000", [text(b"serialnumber", b"SN"), flag(b"Active", 1),
                            text(b"modulename", "M\u00e4".encode("utf-16-le"), 18), text(b"type", b"plugin"),
                            text(b"subtype", b"pixovanedevice"),
                            node(b"modulechannels", [entry]), node(b"Inputs", [node(b"0000", [i32(b"id", 3)])]),
                            node(b"Outputs", [])], module_guid)
    ias = node(b"IASSettings", [node(b"AD", [flag(b"Active", 0)]), node(b"SV", []), node(b"NPR", [i32(b"Active", 1)])])
    params = node(b"Params", [value(3, b"Order", b"\x05"), i32(b"id", 7), value(11, b"real", struct.pack("<d", 1.5)),
                              text(b"bytes", b"\x01\x02", 13)])
    channels = node(b"MediaChannels", [value(7, b"Counter", struct.pack("<q", 3)),
                                       node(b"0000", [i32(b"GlobalNumber", 1), value(6, b"MappedID", struct.pack("<q", 1)),
                                                      link(b"HardwareChannel", channel_guid), ias, params]),
                                       node(b"0001", [i32(b"GlobalNumber", 0), flag(b"TestPattern", 1),
                                                      text(b"Name", "Name".encode("utf-16-le"), 18)])])
    root = node(b"", [node(b"Hardware", [node(b"HardwareModules", [module])]),
                      node(b"System", [channels, node(b"IO", [node(b"Inputs", [text(b"Counter", b"x")])])])])
    write_families("setuptree", "setup", root)
    bad = node(b"", [node(b"System", [node(b"MediaChannels", [node(b"0000", [text(b"GlobalNumber", b"1")]),
                                                                node(b"0001", [])])])])
    write_families("setuptree", "mistyped", bad)

    # Users with a second user and blocking entries, and quality profiles.
    user_guid = bytes([210]) + bytes(range(1, 16))
    second_guid = bytes([211]) + bytes(range(1, 16))
    media_guid = bytes([212]) + bytes(range(1, 16))
    alarm_guid = bytes([213]) + bytes(range(1, 16))
    blocking = node(b"BlockingList", [
        node(b"MediaChannels", [flag(b"Active", 1),
                                node(b"0000", [link(b"MediaChannel", media_guid, 17), flag(b"BlockVideo", 1),
                                               flag(b"BlockAudio", 1), i32(b"BlockedDatabaseMode", 2)]),
                                node(b"0001", [text(b"MediaChannel", b"0000")])]),
        node(b"Alarms", [node(b"0000", [link(b"Alarm", alarm_guid, 17)])]),
        node(b"Outputs", [i32(b"Active", 1)])])
    users = node(b"UserList", [
        node(b"0000", [text(b"Name", "Zo\u00eb".encode("utf-16-le"), 18), text(b"Password", b"pw"), i32(b"UserRights", 1),
                       node(b"SecondUserList", [link(b"0001", second_guid, 14)]), blocking], user_guid),
        node(b"0001", [text(b"Name", b"narrow"), node(b"SecondUserList", [])], second_guid)])
    mpeg4 = node(b"Mpeg4", [i32(b"sequenceMode", 3), value(4, b"convergationSpeed", struct.pack("<h", 60)),
                            value(4, b"HSize", struct.pack("<h", 320)), value(3, b"qualityLevel", b"\xb5")])
    profiles = node(b"QualityProfiles", [
        node(b"Video", [node(b"0000", [text(b"Name", "V".encode("utf-16-le"), 18), i32(b"Order", 200), mpeg4,
                                       node(b"Jpeg", [])]),
                        node(b"0001", [text(b"Order", b"x")])]),
        node(b"Audio", [node(b"0000", [i32(b"Order", 200), node(b"Params", [i32(b"SampleRate", 8000)])])])])
    records = node(b"", [node(b"System", [users, profiles,
                                          node(b"MediaChannels", [node(b"0000", [i32(b"GlobalNumber", 1)], media_guid)]),
                                          node(b"Alarms", [node(b"0000", [], alarm_guid)])])])
    write_families("setuptree", "records", records)

    # Recording entries with media tasks linked to profiles, an event with its
    # time ranges and a recording channel, alarm entries and ring buffers.
    range_guid = bytes([220]) + bytes(range(1, 16))
    video_guid = bytes([221]) + bytes(range(1, 16))
    channel_guid = bytes([222]) + bytes(range(1, 16))
    connection_guid = bytes([223]) + bytes(range(1, 16))
    nowhere = bytes(range(16, 32))

    def task(video_link):
        return node(b"Params", [i32(b"mediaTaskMode", 1), value(4, b"privacyZonesMode", struct.pack("<h", 2)),
                                node(b"defaultTask", [i32(b"videoProfileID", 210), i32(b"frameDistanceInMilliseconds", 80),
                                                      link(b"videoProfileIDLink", video_link, 14),
                                                      link(b"audioProfileIDLink", nowhere, 14)]),
                                node(b"activityTask", [i32(b"taskFlags", 1), text(b"audioProfileIDLink", b"x")])])

    permanent = node(b"PermanentRecording", [
        node(b"0000", [link(b"TimeRange", nowhere, 17), task(video_guid)]),
        node(b"0001", [link(b"TimeRange", range_guid, 17), flag(b"Active", 1), i32(b"RingBuffer", 7), task(video_guid)]),
        node(b"0002", [flag(b"Active", 0), task(nowhere)]),
        node(b"0003", [i32(b"TimeRange", 1)])])
    live = node(b"LiveStreaming", [node(b"0000", [text(b"Active", b"x"), task(video_guid)])])
    recording_channel = node(b"0000", [link(b"MediaChannel", channel_guid, 15), i32(b"RecordingMode", 2),
                                       flag(b"RecordingTimeActive", 1),
                                       value(6, b"RecordingTimeInMilliseconds", struct.pack("<q", 5000000000)),
                                       task(video_guid), flag(b"OverrideTranscoding", 1), i32(b"TranscodeQuality", 70),
                                       value(6, b"TranscodeFixedHeight", struct.pack("<q", 0x1000002D0))])
    event = node(b"0000", [node(b"TimeRanges", [link(b"0000", range_guid, 15), link(b"0001", nowhere, 16),
                                                flag(b"RestOfTime", 1), i32(b"StopOnLeave", 1)]),
                           node(b"RecordingChannels", [recording_channel])])
    alarm = node(b"0000", [node(b"MediaChannels", [
        node(b"0000", [link(b"MediaChannel", channel_guid, 17), value(3, b"Order", b"\x02"), flag(b"PlayAudio", 1)]),
        node(b"0001", [link(b"MediaChannel", range_guid, 17), i32(b"Order", 1), text(b"PlayMode", b"x")])])])
    push = node(b"AlarmPushTargets", [node(b"0000", [
        node(b"Default", [link(b"Connection", connection_guid, 15), i32(b"Retries", 5)]),
        node(b"Alternates", [node(b"0000", [i32(b"Order", 1), link(b"Connection", nowhere, 15)]),
                             node(b"0001", [i32(b"Order", 2)])])])])
    rings = node(b"RingBuffers", [
        node(b"0", [i32(b"DepthInMinutes1", 500), flag(b"AutoDelete", 1), value(6, b"Priority2", struct.pack("<q", 9))]),
        node(b"7", [flag(b"FLTMEnabledA", 0), i32(b"FrameDistanceB", 7), text(b"NthPictureA", b"x")]),
        node(b"FLTMSuppressing", [flag(b"RestOfTime", 1), link(b"0000", range_guid, 16),
                                  value(3, b"ReviewActiveSuppressPercent", b"\x28")])])
    recording = node(b"", [node(b"System", [
        node(b"MediaChannels", [node(b"0000", [i32(b"GlobalNumber", 1), permanent, live], channel_guid)]),
        node(b"TimeRanges", [node(b"TimeRanges", [node(b"0000", [i32(b"Order", 1)], range_guid)])]),
        node(b"QualityProfiles", [node(b"Video", [node(b"0000", [i32(b"Order", 210)], video_guid)]),
                                  node(b"Audio", [node(b"0000", [text(b"Order", b"x")])])]),
        node(b"Events", [event]), node(b"Alarms", [alarm]), push,
        node(b"AlarmPushConnections", [node(b"0000", [], connection_guid)]), rings])])
    write_families("setuptree", "recording", recording)

    # Rules with reactions and triggers, events with their lists and counter,
    # second users, analysis templates and a blocking filter's entries.
    def wide(name, data):
        return text(name, data.encode("utf-16-le"), 18)

    user_guid = bytes([230]) + bytes(range(1, 16))
    rules = node(b"BehaviouralRules", [node(b"0000", [
        i32(b"Order", 0), wide(b"Name", "Rule"),
        node(b"Reactions", [node(b"0000", [i32(b"Type", 1), i32(b"Order", 3), wide(b"Value", "@Act(1)")]),
                            node(b"0001", [text(b"Type", b"x"), i32(b"Order", 1), wide(b"Value", "@Act(2)")]),
                            node(b"0002", [i32(b"Type", 1), value(3, b"Order", b"\x01"), i32(b"Value", 5)])]),
        node(b"Trigger", [node(b"0000", [i32(b"Type", 2), text(b"Value", b"@Input(1)")]),
                          node(b"0001", [wide(b"Value", "@Input(2)")])])])])
    on_start = node(b"OnStart", [node(b"0000", [i32(b"Order", 0), wide(b"Value", "@Start")]),
                                 node(b"0001", [value(6, b"Order", struct.pack("<q", -1)), wide(b"Value", "@Start2")])])
    tasks = node(b"RecordingTasks", [node(b"0000", [i32(b"Order", 0), wide(b"Name", "T"), node(b"Channels", [
        node(b"0000", [link(b"MediaChannel", channel_guid, 17)])])])])
    events = node(b"Events", [value(7, b"Counter", struct.pack("<q", 5)), node(b"0000", [
        value(6, b"EventTypeID", struct.pack("<q", 4)), i32(b"Order", 2), node(b"DefaultTask", []), on_start, tasks,
        node(b"StartBy", [node(b"0000", [wide(b"Value", "@Cond")])]), node(b"TimeRanges", [link(b"0000", range_guid, 16)]),
        link(b"OnStopBackupTo", nowhere, 16)])])
    users = node(b"UserList", [node(b"0000", [node(b"SecondUserList", [
        link(b"0001", user_guid, 14), link(b"0002", nowhere, 15), i32(b"0003", 1)])]), node(b"0001", [], user_guid)])
    channel = node(b"MediaChannels", [node(b"0000", [i32(b"GlobalNumber", 1), node(b"IASSettings", [
        node(b"VMD", [node(b"0000", [i32(b"Order", 1)]), node(b"0001", [text(b"Order", b"x")])]),
        node(b"PrivacyMasking", [node(b"0000", [i32(b"Order", 0)])])])], channel_guid)])
    filters = node(b"BlockingFilters", [node(b"0000", [i32(b"Order", 0), node(b"ActivateBy", [
        node(b"0000", [i32(b"Type", 1), i32(b"Order", 0), wide(b"Value", "@Block")])])])])
    lists = node(b"", [node(b"System", [
        rules, events, users, channel, filters,
        node(b"TimeRanges", [node(b"TimeRanges", [node(b"0000", [i32(b"Order", 1)], range_guid)])])])])
    write_families("setuptree", "lists", lists)

    # Telecontrol clients with an ordinary and a network COM port on a
    # pixovane device, CenterPLC records, DLS/DSS settings and failover hosts.
    device_guid = bytes([240]) + bytes(range(1, 16))
    edge_guid = bytes([241]) + bytes(range(1, 16))
    second_guid = bytes([242]) + bytes(range(1, 16))
    channel_guid = bytes([243]) + bytes(range(1, 16))
    filter_guid = bytes([244]) + bytes(range(1, 16))

    def module(name, items, module_guid=None):
        return node(name, [text(b"serialnumber", b"SN-1"), flag(b"Active", 1), wide(b"modulename", "D"),
                                   text(b"type", b"plugin"), text(b"subtype", b"pixovanedevice")] + items, module_guid)

    device = module(b"0000", [
        node(b"modulechannels", [node(b"0000", [i32(b"id", 1), flag(b"EdgeRecordingChannel", 1)], edge_guid),
                                 node(b"0001", [i32(b"id", 0), flag(b"FishEyeCam", 1), flag(b"PTZCam", 1)],
                                      second_guid)]),
        node(b"Inputs", [node(b"0000", [i32(b"id", 7)]), node(b"0001", [text(b"id", b"x")])]),
        node(b"Outputs", [node(b"0000", [i32(b"id", 9)])])], device_guid)
    twin = module(b"0001", [node(b"Inputs", [node(b"0000", [i32(b"id", 3)])])])
    media = node(b"MediaChannels", [
        node(b"0000", [i32(b"GlobalNumber", 12), link(b"HardwareChannel", edge_guid)], channel_guid),
        node(b"0001", [i32(b"GlobalNumber", 5), link(b"HardwareChannel", second_guid)])])
    ports = node(b"Ports", [
        node(b"0000", [i32(b"SerPortNumber", 1), link(b"HardwareModule", device_guid, 15),
                       node(b"Cameras", [node(b"0000", [i32(b"LocalID", 1)])])]),
        node(b"0001", [i32(b"SerPortNumber", 2), node(b"Cameras", [
            node(b"0000", [link(b"MediaChannel", channel_guid, 17), i32(b"LocalID", 2)]),
            node(b"0001", [text(b"LocalID", b"x")])])])])
    obsila = node(b"Obsila", [
        node(b"0000", [wide(b"Hostname", "Host-A"), node(b"MediaChannels", [node(b"0000", [
            link(b"MediaChannel", channel_guid, 17), flag(b"Enable", 1), flag(b"MotionEnable", 1),
            value(6, b"MetaDataDepth", struct.pack("<q", 5))])])]),
        node(b"0001", []), node(b"0002", [text(b"Hostname", b"host-b")])])
    center = node(b"CenterPLC", [
        node(b"Server", [node(b"0000", [wide(b"ServerAlias", "S"), link(b"InFilter", filter_guid, 15)])]),
        node(b"Tour", [node(b"0000", [wide(b"Name", "Tour1"), node(b"Positions", [
            node(b"0000", [i32(b"Order", 0), i32(b"Position", 1)]),
            node(b"0001", [value(3, b"Order", b"\x03"), text(b"Position", b"x")])])])]),
        node(b"Cycle", [node(b"0000", [wide(b"Name", "C"), node(b"Channels", [
            node(b"0000", [link(b"MediaChannel", channel_guid, 17), i32(b"Order", 1)]),
            node(b"0001", [i32(b"MediaChannel", 1)])])])]),
        node(b"Timer", [node(b"0000", [wide(b"Name", "T"), node(b"OnMainTick", [
            node(b"0000", [wide(b"Action", "@A"), text(b"Order", b"x")])])])]),
        node(b"Filter", [value(7, b"Counter", struct.pack("<q", 4)), node(b"0000", [
            wide(b"Name", "F"), node(b"FilterActions", [node(b"0000", [value(6, b"ActionID", struct.pack("<q", 2))])])],
            filter_guid)])])
    clients = node(b"", [
        node(b"Hardware", [node(b"HardwareModules", [device, twin])]),
        node(b"Software", [node(b"Clients", [node(b"Telecontrol", [node(b"0000", [flag(b"Active", 1), ports])]),
                                             obsila])]),
        node(b"System", [media, center, node(b"GlobalSettings", [node(b"DLSDSSSettings", [
            i32(b"Resolution", 2), text(b"MinDlsHSize", b"x")])])])])
    write_families("setuptree", "clients", clients)

    # Action texts with media channels in every patched list, one of them an
    # int32, and a motion detection template with short and mistyped values.
    def external(number):
        return wide(b"Value", '@ ActivateExternalProcess (Channel: { %d, 3, "Gate" })' % number)

    failover = wide(b"Value", '@ IPCamFailoverNotification (PrimaryChannel: { 1, 1, "A" }, '
                              'SecondaryChannel: { 2, 2, "B" })')
    viewer = wide(b"Value", '@ CameraCycleNext (Viewer: { 7, 4, "Wall" })')
    rules = node(b"BehaviouralRules", [node(b"0000", [
        i32(b"Order", 0), node(b"Reactions", [node(b"0000", [i32(b"Order", 0), external(7)]),
                                              node(b"0001", [i32(b"Order", 1), failover])]),
        node(b"Trigger", [node(b"0000", [viewer]), node(b"0001", [wide(b"Value", "@ ActivateExternalProcess (")])])])])
    filters = node(b"BlockingFilters", [node(b"0000", [i32(b"Order", 0), node(b"ActivateBy", [
        node(b"0000", [i32(b"Order", 0), external(2)])]), node(b"FilterActions", [
        node(b"0000", [i32(b"Order", 0), external(-1)])])])])
    task = node(b"0000", [i32(b"Order", 0), node(b"StartBy", [node(b"0000", [external(1)])]),
                          node(b"OnStart", [node(b"0000", [i32(b"Order", 0), external(9)])])])
    events = node(b"Events", [node(b"0000", [
        i32(b"Order", 0), node(b"RecordingTasks", [task]), node(b"StopBy", [node(b"0000", [external(2)])]),
        node(b"OnStop", [node(b"0000", [i32(b"Order", 0), i32(b"Value", 7)])])])])
    vmd = node(b"0000", [i32(b"Order", 0), node(b"Params", [
        node(b"VmdSet", [node(b"VMDSettings", [i32(b"Supression", 2), value(6, b"VMDFlags", struct.pack("<q", 1)),
                                               text(b"PreAlarmDuration", bytes(range(16)), 13)]),
                         node(b"Fields_0", [value(4, b"Left", b"\x05\x00"), value(3, b"FieldType", b"\x01")]),
                         node(b"Fields_127", [i32(b"Top", 3)])]),
        node(b"AdditionalInfo", [text(b"CentreX", bytes(range(256)), 13), text(b"FieldNo", b"", 13)])])])
    channel = node(b"MediaChannels", [node(b"0000", [i32(b"GlobalNumber", 1), node(b"IASSettings", [
        node(b"VMD", [vmd])])])])
    patches = node(b"", [node(b"System", [rules, filters, events, channel])])
    write_families("setuptree", "patches", patches)

    # Alarms with their event, push targets, connections with a password and
    # a user, a pinned user, a filter, and names held by values where the
    # setters make nodes.
    event_guid = bytes([240]) + bytes(range(1, 16))
    connection_guid = bytes([241]) + bytes(range(1, 16))
    user_guid = bytes([242]) + bytes(range(1, 16))
    pinned_guid = bytes([243]) + bytes(range(1, 16))
    channel_guid = bytes([244]) + bytes(range(1, 16))
    alarm = node(b"0000", [
        link(b"Event", event_guid, 15), flag(b"Active", 1), wide(b"Name", "Alarm"), i32(b"AlarmPriority", 200),
        node(b"Channels", [node(b"0000", [link(b"MediaChannel", channel_guid, 17), i32(b"Order", 0)])]),
        node(b"AlarmPushTargets", [node(b"0000", [
            flag(b"Active", 1), node(b"Default", [link(b"Connection", connection_guid, 15), i32(b"Retries", 1)]),
            node(b"Alternates", [node(b"0000", [link(b"Connection", connection_guid, 17), i32(b"Order", 0)])])])])])
    connections = node(b"AlarmPushConnections", [node(b"0000", [
        wide(b"Name", "Push"), text(b"Password", b"\x00secret", 13), link(b"UserAccount", user_guid, 16),
        i32(b"CryptAlgorithm", 1)], connection_guid)])
    users = node(b"UserList", [
        node(b"0000", [node(b"SecondUserList", [link(b"0001", pinned_guid, 14)])], user_guid),
        node(b"0001", [], pinned_guid)])
    channel = node(b"MediaChannels", [node(b"0000", [i32(b"GlobalNumber", 1), i32(b"IASSettings", 1)], channel_guid)])
    alarms = node(b"", [node(b"System", [
        node(b"Alarms", [alarm]), connections, users, channel,
        node(b"Events", [node(b"0000", [], event_guid)]),
        node(b"BlockingFilters", [node(b"0000", [flag(b"InitiallyActive", 1), node(b"FilterActions", [])])]),
        node(b"RingBuffers", [i32(b"8", 1), node(b"FLTMSuppressing", [])])])])
    write_families("setuptree", "alarms", alarms)


def framework_seeds():
    """The framework's connection, value lists, XML and condition documents."""
    from test_framework_buffers import fixed, text8, text16, vlis
    from test_framework_login import command_id
    from test_framework_wire import INT32, UINT32, int_list, packet

    def channel_open(request_id, tag=INT32):
        return packet(7, int_list("logicalChannelrequest", ("receiver", 12), ("operation", 1), tag=tag),
                      request_id=request_id)

    info = vlis("logicalChannelrequest", [("requesttype", fixed(INT32, 1)), ("handler", fixed(INT32, 12)),
                                          ("description", text16("probe"))])
    request = vlis("probeRequest", [("camera", fixed(INT32, 3)), ("name", text8("gate"))])
    write("fwwire", "echo_request", packet(1, command_id(1, 1) + b"hello", request_id=9))
    write("fwwire", "one_way", packet(0, b"one way", payload_type=42))
    write("fwwire", "channel_open_info_close",
          channel_open(0x21, UINT32) + packet(9, info + request, request_id=0x22, channel=1)
          + packet(0, b"on one", channel=1, payload_type=5)
          + packet(7, int_list("logicalChannelrequest", ("logicalChannel", 1), ("operation", 2)), request_id=0x23))
    zeros = zlib.compress(bytes(1000)) + struct.pack("<II", 1000, 0x334488FF)
    compressed = bytearray(packet(0, zeros, payload_type=3))
    compressed[2] |= 2
    write("fwwire", "compressed_one_way", bytes(compressed))
    exchange = bytearray(packet(0, b"\x01\x00\x00\x00key"))
    exchange[2] |= 4
    write("fwwire", "key_exchange_flag", bytes(exchange))
    write("fwwire", "acknowledgement", packet(7, int_list("logicalChannelrequest", ("operation", 3), tag=UINT32)))
    # More channel opens than the send queue's limit, read before anything is sent: the
    # communication thread once waited for room in a queue that only it empties.
    write("fwwire", "pipelined_channel_opens", b"".join(channel_open(n) for n in range(1, 300)))
    write("fwwire", "pipelined_requests",
          b"".join(packet(1, command_id(1, 1), request_id=n) for n in range(1, 600)))
    # HTTP heads behind a packet in one write: the bytes read with the packet start the requests.
    write("fwwire", "packet_then_http", packet(1, command_id(1, 1) + b"hello", request_id=9)
          + b"GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\n\r\n")
    # Packets of sizes around the reads' buffer, back to back.
    write("fwwire", "mixed_sizes", b"".join(packet(0, bytes(n), payload_type=n) for n in (0, 1, 4075, 4076, 9000, 3)))

    # Byte 0 picks the established cipher (even AES-256, odd Salsa20/20); payloads are ciphertext.
    def encrypted(packet_type, payload, encryption=0x80, **fields):
        data = bytearray(packet(packet_type, payload, **fields))
        data[7] = encryption
        return bytes(data)

    for selector, name in ((b"\x00", "aes"), (b"\x01", "salsa")):
        write("fwcrypt", name + "_requests", selector + b"".join(
            encrypted(1, bytes((i * 7 + n) & 0xFF for i in range(n)), request_id=n + 1)
            for n in (0, 16, 33, 4096, 17000, 24000)))
        write("fwcrypt", name + "_refused", selector + encrypted(1, bytes(17), request_id=1)
              + encrypted(1, bytes(20001), request_id=2) + encrypted(1, b"", 0x81, request_id=3)
              + encrypted(1, bytes(14), 0x8F, request_id=4) + packet(1, b"plain", request_id=5)
              + packet(7, int_list("logicalChannelrequest", ("operation", 3), tag=UINT32))
              + encrypted(0, bytes(48), 0x8F, payload_type=7))
        compressed_encrypted = bytearray(encrypted(0, bytes(20016), payload_type=3))
        compressed_encrypted[2] |= 2
        write("fwcrypt", name + "_compressed", selector + bytes(compressed_encrypted))

    write("fwhttp", "plain", b"/ HTTP/1.1\r\nHost: x\r\n\r\n")
    write("fwhttp", "ntlm_negotiate", b"/ HTTP/1.1\r\nAuthorization: NTLM TlRMTVNTUAABAAAAB4IIogAAAAAAAAAAAAAAAAAAAAAKAPQ"
          b"lAAAADw==\r\n\r\nGET /second HTTP/1.1\r\n\r\n")

    write("valuelist", "info_and_request", info + request)
    write("valuelist", "every_fixed_type", vlis("types", [("t%d" % tag, fixed(tag, value)) for tag, value in
                                                        ((1, -1), (2, 255), (4, -2), (5, 65535), (6, 7), (7, -7),
                                                         (8, -8), (9, 1.5), (10, 2.5), (15, 9), (19, 3), (20, 4))]))
    write("valuelist", "texts", vlis("t", [("a", text8("eight")), ("b", text16("sixteen")), ("c", text8(""))]))
    write("valuelist", "empty_name_list", vlis("", []))

    write("ipcfilter", "devices", b'<Root><TCamInfo Name="Tor" MAC="00:1a:2b" IPv4="10.0.0.5" Server="Alpha">'
          b'<Extra Server="Beta" Server-IPv6="fe80::2"/></TCamInfo><TCamInfo Name="Hof"/></Root>')
    write("ipcfilter", "wrong_element", b'<Root><TCamInfo MAC="0-01a-2:b"/><Cam/></Root>')
    write("xml", "config", b'<config ver="1">\n  <item>a&amp;b</item>\n</config>')
    write("xml", "values", b"<?xml version='1.0' encoding='utf-8' ?>\r\n<r><a>&#65;</a><c>&foo;</c><d>x  </d>"
          b"<e>x\r\n</e><f >1</f><g /><!-- c --></r>")
    write("xml", "character_references", b"<r k='&#xE9;&#8364;'><a>&#x41;&#X1F600;</a><b>&#0;</b></r>")
    write("xml", "blanks", b"<r><a>a  </a><b>&#32;b\t</b><c>&#9;</c><d>x&#33;[CDATA[y]]</d><e&#32;>1</e&#32;>"
          b"<f>![CDATA[z]]</f></r>")

    write("condition", "door", b"""<?xml version="1.0"?>
<condition-list>
 <condition name="Door">
  <on-start><action delay="2500">OpenContact(5)</action></on-start>
  <start-by><input-contact-open id="7"/></start-by>
  <on-stop></on-stop>
  <instance-list/>
 </condition>
</condition-list>""")
    write("condition", "instances", b'<condition-list><condition name="T&amp;1"><on-start/><on-stop/>'
          b'<start-by><or><mrv-event-active mrv="" id="Motion"/><plavik-event-inactive id="E&amp;1"/>'
          b'<not><alarm-active id="$Zone"/></not><and/><false/></or></start-by>'
          b'<instance-list><instance name="I1"><replace id="Zone" value="1"/><replace id="area" value="&lt;2&gt;"/>'
          b'</instance><instance name="I2"/></instance-list></condition></condition-list>')


def line_seeds():
    """Text lines: the text action port, the text-port client, TaviIO's devices."""
    # Byte 0 picks the handler's settings: 1 replies, 2 binary, 4 Intel order, 8/16 terminator, 32 filter.
    write("travo", "replies", b"\x01CrossSwitch(1,2,0)\r\n.info\r\n.REPLYBINARY\r\nx\r\n\r\n\"broadcast\"\r\n")
    write("travo", "binary_intel_lf", b"\x0f.replybinaryintel\nCustomAction(1,\"a\")\n.replyoff\nOpenContact(3)\n")
    write("travo", "filtered", b"\x21CrossSwitch(1,2,0)\r\nOpenContact(1)\r\n")
    write("travo", "long_line", b"\x01" + b"x" * 65000 + b"\r\n")
    # Many lines in one piece: an empty line per "x" (terminator "x+") before
    # text without one, then a line per LF.
    write("travo", "many_empty_lines", b"\x18" + b"x" * 28000 + b"OpenContact(1)" * 10)
    write("travo", "many_lf_lines", b"\x08" + b"a\n" * 14000)

    write("telnet", "messages", b"\x10:CrossSwitch(12,3,0)\r\n:CustomAction(1,\"open\")\r\nplain\r\n:\r\n:xy")
    write("telnet", "long_line", b"\x7f:" + b"A" * 2100 + b"\r\n:OpenContact(1)\n")

    # Byte 0 picks the driver (0 TaviCom, 1 BrillaxIII, 2 MDask, 3 HVX, 4 QL-40, 5 QLT answer, 6 raw
    # text), byte 1 the read size (for the raw text the Arabic mode and line length).
    write("taviio", "tavicom", b"\x00\x05\r\n\n\rCrossSwitch(12,3,0)\r\nhello\r\n@CrossSwitch(1,2,0)\n"
          b"!Nothing()\r?GetClient(10)\r\n??CreateAlarmQuery()\r\n")
    write("taviio", "brillax", b"\x01\x40IS5,0\rIS5,0\rIS6,0\rIS6,2\rIR2\r\n")
    write("taviio", "mdask", b"\x02\x03" + b"".join(line + b"\r" for line in (
        b"KP05012", b"KP05000", b"KPa5012", b"SN12F+", b"SN3Z+12", b"SN7.3", b"SN3JCHello", b"SN5TS4",
        b"PP12.34", b"PR7", b"QS0102", b"QAxx03", b"AK17", b"KP?", b"AK1", b"S20240131235959")))

    def hvx_frame(five):
        check = 0
        for c in five:
            check ^= c
        return five + bytes([check])
    write("taviio", "hvx", b"\x03\x06junk" + hvx_frame(b"SA042") + hvx_frame(b"SC007")
          + b"SC0001KP05012\rSN1\rAZ?\rS?\rSN5TS4\r")
    write("taviio", "ql40", b"\x04\x10XXXXXXXXXXXXXXX0032A12x\r\n")
    write("taviio", "qlt_value", b"\x05\x02xx,X,V221\r\n")
    write("taviio", "qlt_signal", b"\x05\x7f\r\n,S0\r\n")
    write("taviio", "qlt_bad_digits", b"\x05\x01,V2x1")
    write("taviio", "raw", b"\x06\x51\\x02Alarm \xc7\xe1\xe3 12\\r\\101\\x4")


def pipe_seeds():
    """Administration pipe requests: header (command, digest, block size), block."""
    digest = b"7F31C0E95B2D8A4617C3E0B9D5A28F14"

    def header(command, key=b"", size=0):
        return struct.pack("<i", command) + key.ljust(32, b"\0") + struct.pack("<i", size)

    for command, name in ((1, "version"), (2, "counts"), (3, "database_info"), (4, "reload_routing"),
                          (33, "database_statistics"), (34, "server_statistics"), (35, "memory"), (48, "settings"),
                          (99, "unknown")):
        write("pipe", name, header(command))
    write("pipe", "create", header(17, digest, 520) + b"/tmp/x".ljust(512, b"\0") + struct.pack("<ii", 100, 1))
    write("pipe", "create_unterminated", header(17, digest, 520) + b"d" * 512 + struct.pack("<ii", -1, 7))
    write("pipe", "attach", header(18, digest, 512) + b"/tmp/y".ljust(512, b"\0"))
    write("pipe", "reset_wrong_size_then_version", header(23, digest, 8) + header(1))
    write("pipe", "reset", header(23, digest, 4) + struct.pack("<i", 3))
    write("pipe", "ring_mode_without_digest", header(36))
    write("pipe", "credentials", header(49, digest, 512) + b"u".ljust(256, b"\0") + b"p" * 256)
    write("pipe", "keyboard", header(50, digest, 264) + struct.pack("<IB3x", 1, 2) + b"host".ljust(256, b"\0")
          + struct.pack("<I", 7000))
    cycle = struct.pack("<i", 9) + struct.pack("<64i", *range(64)) + struct.pack("<64i", *range(64, 128))
    write("pipe", "cycles", header(51, digest, 5 * len(cycle)) + cycle * 5)
    write("pipe", "short_header", b"\x01\x00")


def interbus_seeds():
    """The field-bus driver's library answers, on the bus of the driver's tests."""
    def setup(inputs, outputs, states, types=0, layout=0, devices=((1, 16, 0), (2, 8, 0), (3, 0, 16))):
        head = bytes([inputs, outputs | states << 3, types, layout, len(devices)])
        return head + b"".join(struct.pack("<HHH", *device) for device in devices)

    def status(state, diagnostic=0):
        return b"\0" + struct.pack("<HH", state, diagnostic)

    def cycle(command, points, state=3):
        return bytes([command]) + status(state) + b"\0" + points

    # 20 inputs on two devices, outputs on, blinking, of no start state and unchanged.
    start = status(3) + b"\0" + b"\0" + struct.pack("<H", 3)
    registration = bytes(22) + bytes(5)
    started = b"\0\0\0" + bytes(20)
    changes = bytes([1, 0, 3] + [0] * 17)
    write("interbus", "bus_of_the_tests", setup(20, 4, 2) + start + registration + started
          + cycle(0, changes) + cycle(0x81, bytes(20)) + b"\0" + cycle(0xC0, bytes([2] * 20)))
    write("interbus", "blink_and_stop", setup(20, 4, 2) + start + registration + started
          + cycle(0xA1, b"") [:1] + bytes([40, 10]) + status(3) + b"\0" + bytes(20) + b"\0"
          + cycle(0, bytes(20), 0xF001) + cycle(0, bytes(20), 0xF002))
    # Every second local id, a double one and the second segment; devices that fail.
    write("interbus", "layout_and_failures", setup(12, 3, 1, 0x1B, 7) + start + bytes(12) + b"\xf4" + bytes(10)
          + cycle(0, bytes(12)))
    write("interbus", "init_fails", setup(4, 1, 2) + b"\xf1")
    write("interbus", "no_devices", setup(8, 2, 2, devices=()) + status(3) + b"\0\0\0\0" + bytes(8))


def procapi_seeds():
    """What a server sends the client library: back-channel telegrams, main-channel answers."""
    def record(flags, data):
        return bytes([flags]) + struct.pack("<H", len(data)) + data

    def back(word, fields=b""):
        return record(1, struct.pack("<I", word) + fields)

    def main_answer(fields=b"", word=0):
        return record(0, struct.pack("<I", word) + fields)

    def stamp(ms, day):
        return b"\x8c" + struct.pack("<ii", ms, day)

    alive, load, measure, disconnect = b"\0", b"\1", b"\2", b"\3"
    error = f_i32(5) + f_i32(42) + f_str("no setup")
    write("procapi_receive", "control_telegrams", alive + main_answer(f_i32(0))
          + back(0x01FF0001) + back(0x01FF0020) + back(0xFE000006, f_i32(0)) + back(0xFE000006, f_i32(51))
          + back(0xFE000006, f_i32(1) + f_i32(1)) + back(0xFE000006, f_i32(2)) + back(0xFF000005)
          + back(0xFF000005) + back(0x01FF0020))
    write("procapi_receive", "async_commands", alive + main_answer(f_i32(0))
          + back(0x01FF0014, f_i64(5)[1:] + struct.pack("<I", 0x01FF0019))
          + back(0x00FF0014, struct.pack("<qI", 9, 0x00FF0016))
          + back(0x00FF0014, struct.pack("<qI", 4660, 0x01FF0017))
          + back(0x00FF0014, struct.pack("<qII", 1, 0x00FF0015, 0x1234))
          + back(0x01FF0014, b"\x01\x02") + back(0x01001234, f_i32(1)))
    custom = encode_message(1, 401, [("i", 1), ("s", "open")])
    guid = f_i64(0x1716151413121110) + f_i64(0x1F1E1D1C1B1A1918)
    write("procapi_receive", "notifications", alive + main_answer(f_i32(0))
          + back(4112) + back(0xFE030001, f_i64(5000)) + back(4097, f_block(custom)) + back(4098, f_block(custom))
          + back(4100, struct.pack("<q", 7) + f_block(custom)) + back(4104, struct.pack("<q", 8) + f_block(custom))
          + back(4166, f_str("srv") + f_str("Sysadmin") + f_str("0" * 32) + f_str("") + f_i32(1))
          + back(4162, f_str("10.0.0.5") + f_i32(7705)) + back(4168, f_str("host5") + guid))
    write("procapi_receive", "peer_disconnects", alive + back(0x01FF0005) + back(0x01FF0020))
    write("procapi_receive", "raw_bytes", alive + record(3, b"\x42\x46\x4f\x53\x00\x00") + record(2, b"\0" * 9))
    write("procapi_receive", "setup_file", load + main_answer() + main_answer(f_bool(False) + f_block(b"abc"))
          + main_answer(f_bool(True) + f_block(b"de")) + main_answer())
    write("procapi_receive", "setup_file_error", load + main_answer() + main_answer(error, 0xFFFFFFFF))
    write("procapi_receive", "setup_file_missing_block", load + main_answer() + main_answer(f_bool(True)))
    write("procapi_receive", "time_samples", measure
          + b"".join(main_answer(stamp(43200000 + 20 * n, 739000)) for n in range(10)))
    write("procapi_receive", "time_sample_error", measure + main_answer(stamp(1, 739000)) + main_answer(error, 0xFFFFFFFF))
    write("procapi_receive", "disconnect", disconnect + main_answer())


def platform_action_seeds():
    """Platform action images and texts; byte 0 picks the class filter (and for texts bit 3 the narrow reader)."""
    def string(text):
        units = (text + "\0").encode("utf-16-le")
        return struct.pack("<i", len(units) // 2) + units

    def record(name, value_type, enum_type, value):
        return string(name) + struct.pack("<ii", value_type, enum_type) + value

    def image(message_class, name, records):
        return struct.pack("<i", message_class) + string(name) + struct.pack("<i", len(records)) + b"".join(records)

    camera = record("Camera", 9, 0, string("Gate camera") + struct.pack("<qi", 12, 3))
    speed = record("Speed", 2, 0, struct.pack("<i", 5))
    zoom_in = image(3, "ZoomIn", [camera, speed])
    assert len(zoom_in) == 120
    write("plxbinary", "zoom_in", b"\x00" + zoom_in)
    write("plxbinary", "template", b"\x04" + image(4, "ZoomIn", [record("Comment", 5, 0, string("Gate")), camera, speed]))
    every_type = image(3, "X", [
        record("b", 1, 0, struct.pack("<i", 7)), record("i", 2, 0x1050, struct.pack("<i", -1)),
        record("l", 3, 0, struct.pack("<q", 1 << 40)), record("d", 4, 0, struct.pack("<d", 0.05)),
        record("s", 5, 0, string("text")), record("t", 6, 0, struct.pack("<IHh", 0x5A000000, 0x2F, -60)),
        record("g", 7, 0, bytes(range(16))), record("e", 8, 0, string("door") + struct.pack("<q", 4)),
        record("r", 10, 0, string("hall") + bytes(range(16))), record("x", 11, 0, struct.pack("<hhhh", -5, 2, 3, 4)),
        record("ds", 12, 0, string("1 2 3 4 5 'a', 6 7 8 9 10 'b'")), record("none", 0, 0, b""),
        record("odd", 13, 7, b"")])
    write("plxbinary", "every_type", b"\x05" + every_type)
    write("plxbinary", "cut", b"\x00" + zoom_in[:100])
    write("plxbinary", "back_to_back", b"\x00" + zoom_in + zoom_in)
    write("plxbinary", "foreign", b"\x00" + image(1, "Mrv", []))

    texts = {
        "action": 'ZoomIn (Camera: { 12, 3, "Gate camera" }, Speed: 5)',
        "template": '@ ZoomIn (Comment: "Gate", Camera: { 12, 3, "Gate camera" }, Speed: 5)',
        "values": 'X (A: 4294967296, B: 12, C: 010, D: 1.5, E: 1.0e3, G: "00112233-4455-6677-8899-aabbccddeeff", '
                  'T: "2024/03/05 12:00:00,000 GMT+01:00", R: { -5, 2, 3, 4 }, V: { -9, "e" }, '
                  'Q: { "00112233-4455-6677-8899-aabbccddeeff", "hall" }, L: { { 1, 2, 3, 4, 5, "a" } }, Z: {  })',
        "markup": 'X (N: "<a href="x">y</a>", S: "a\\"b", "My Name": "")',
        "lines": 'garbage\r\nZoomIn (Speed: 1) ZoomOut (Speed: 2) tail',
        "prefixes": '? X ()\n! X ()\n"Quoted name" (1e3)',
        "escaped_quotes": 'X ("k\\": 1, "q\\" (": "v\\", L: { { 1, 2, 3, 4, 5, "a\\" }, { 1, 2, 3, 4, 5, "b" } }" }, '
                          'R: { "g\\", "n" }, "n\\": 2)',
        "long_escapes": 'X (A: "' + '\\"' * 1500 + ', B: 1)\nY (C: "' + '\\a' * 1500,
    }
    for name, text in texts.items():
        write("plxtext", name, b"\x00" + text.encode("utf-16-le"))
    write("plxtext", "narrow", b"\x08" + 'ZoomIn (Camera: { 12, 3, "Kamera Süd" }, Speed: 5)'.encode("utf-8"))
    write("plxtext", "narrow_template", b"\x0c" + texts["template"].encode("utf-8"))

    # The handle exports: byte 0 bits 0-1 the entry, bits 2-4 the reading kind, bit 5 a measured length.
    write("plxexports", "wide_text", b"\x00" + texts["action"].encode("utf-16-le"))
    write("plxexports", "wide_template_measured", b"\x30" + (texts["template"] + "\0tail").encode("utf-16-le"))
    write("plxexports", "narrow_measured", b"\x21" + 'ZoomIn (Camera: { 12, 3, "Kamera Süd" })'.encode("utf-8")
          + b"\0ZoomOut ()")
    write("plxexports", "narrow_values", b"\x01" + texts["values"].encode("utf-8"))
    write("plxexports", "binary", b"\x02" + zoom_in)
    write("plxexports", "binary_templates_only", b"\x12" + zoom_in)
    write("plxexports", "binary_every_type", b"\x02" + every_type)
    for name, (prop, value) in {"client_type_hex": ("client-type", "0x10"), "client_type_octal": ("CLIENT-TYPE", "010"),
                                "client_type_range": ("client-type", " -99999999999x"),
                                "windows_host": ("WINDOWS-HOST", "pc2"), "plain": ("MyProp", "a<b&c")}.items():
        write("plxexports", name, b"\x03" + prop.encode() + b"\0" + value.encode())

    # Event-data records: byte 0 bits 0-2 the code (0, 1107, 1298, 500, 424242, 1000), bit 3 a binary
    # form (the rest), bit 4 a wrong size (bits 5-6 which); 3 bytes of field mask; the fields in mask
    # order, numbers little-endian, texts as a signed length byte and UTF-16 units.
    def event_text(text, length=None):
        return struct.pack("<b", len(text) if length is None else length) + text.encode("utf-16-le")

    def event_record(mode, mask, fields=b"", tail=b""):
        return bytes([mode]) + struct.pack("<I", mask)[:3] + fields + tail

    write("plxeventdata", "zoom_in_fields",
          event_record(0x01, 0x113, struct.pack("<iiq", 3, 5, 12) + event_text("Gate camera")))
    write("plxeventdata", "binary_form", event_record(0x09, 0, tail=zoom_in))
    write("plxeventdata", "damaged_binary_form", event_record(0x09, 0x2, struct.pack("<i", 9), b"\x09" + zoom_in[1:]))
    write("plxeventdata", "foreign_code", event_record(0x0b, 0, tail=zoom_in))
    write("plxeventdata", "general", event_record(0x00, 0x10001, struct.pack("<i", 7) + event_text("alice")))
    write("plxeventdata", "every_kind",
          event_record(0x02, 0x837F8, struct.pack("<iqqqq", 4, 1, -2, 3, -4) + event_text("door") +
                       event_text("Hall") + event_text("note", -1) + struct.pack("<dd", 0.5, -1e300) +
                       event_text("ops")))
    write("plxeventdata", "times_and_users",
          event_record(0x06, 0xFC000, struct.pack("<i", 424242) + struct.pack("<IHhIHh", 0x5A000000, 0x2F, -60,
                                                                                0xFFFFFFFF, 0xFFFF, 0x7FFF) +
                       event_text("a") + event_text("b", 0) + event_text("c", 100) + event_text("")))
    write("plxeventdata", "wrong_size", event_record(0x31, 0x2, struct.pack("<i", 5)))


def fpc_seeds():
    """Two package files (byte 0: bit 0 and 1 wrap the first and second part in a setup file header,
    bit 2 no second file; bytes 1-2 the first part's length)."""
    import plx_package_files as fpc
    key = b"0123456789abcdefFEDCBA9876543210"

    def seed(name, first, second=b"", flags=3):
        write("fpc", name, bytes([flags]) + struct.pack("<H", len(first)) + first + second)

    one = fpc.package_id("05022021", 0x1001, 1)
    later = fpc.package_id("06022021", 0x1001, 1)
    packages = fpc.package_tree([fpc.package(1, one, fpc.seal(b"first image", key)),
                                 fpc.package(2, fpc.package_id("05022021", 0x1002, 3), fpc.seal(bytes(13), key))],
                                firmware=[fpc.firmware_kind("FPGA", "2.10"), fpc.firmware_kind("USB_HEX", "1")])
    more = fpc.package_tree([fpc.package(1, later, fpc.seal(b"later image", key)),
                             fpc.package(2, "nonsense", fpc.seal(b"x", key))],
                            firmware=[fpc.firmware_kind("FPGA", "2.9"), fpc.firmware_kind("USB_HEX", "2"),
                                      fpc.firmware_kind("USB_IIC", "1")])
    seed("two_files", packages, more)
    seed("one_file", packages, flags=5)
    seed("raw_second", packages, fpc.setup_file(more), flags=1)
    seed("crc_mismatch", fpc.package_tree([fpc.package(1, one, fpc.seal(b"abc", key), crc_e=1)]), flags=5)


def setupfile_seeds():
    """Setup files (byte 0: bit 0 puts a correct header with the tag of bytes 1-4 before the rest, bit 1
    keeps the load's marks)."""
    guid = bytes(range(16))

    def node(name, items, node_guid=guid):
        return (struct.pack("<BB", 1, len(name)) + name + node_guid + struct.pack("<III", 0, 0, len(items))
                + b"".join(items))

    def var(kind, name, data):
        return struct.pack("<BB", kind, len(name)) + name + struct.pack("<I", len(data)) + data

    def seed(name, data, flags=1, tag=0x55544553):
        write("setupfile", name, bytes([flags]) + struct.pack("<i", tag) + data)

    tree = node(b"", [node(b"A", [var(12, b"T", b"text"), struct.pack("<BB", 5, 1) + b"X" + struct.pack("<i", 10)],
                           bytes([7] * 16)), node(b"B", [var(13, b"D", bytes(200))], bytes([8] * 16))])
    seed("tree", tree)
    seed("marks", tree, flags=3, tag=0x54455358)
    seed("empty_root", node(b"", []))
    seed("huge_count", node(b"", [struct.pack("<BB", 13, 1) + b"V" + struct.pack("<I", 0xFFFFFFF0)]))
    head = b"PLXR" + struct.pack("<iiiII", 1, 1, 512, len(tree) + 10, zlib.crc32(tree + bytes(10)) ^ 0xFFFFFFFF)
    head += bytes(484)
    seed("raw_counts_more", head + struct.pack("<I", zlib.crc32(head) ^ 0xFFFFFFFF) + tree + bytes(10), flags=0)


def mrvtext_seeds():
    """Mrv action texts (byte 0 bit 0: UTF-16, else UTF-8): each described row of the map tables as its
    description writes it, and texts of the tokenizer's edges."""
    from mrv_texts import compose, table_rows
    for index, row in enumerate(r for r in table_rows() if r["describe"] != "none"):
        write("plxmrvtext", row["key"], b"\x00" + compose(row, index)[0].encode("utf-8"))
    edges = {
        "wide": (1, 'UserLogin("Kamera Süd", User2: "b", "h", ClientType: 3)'),
        "written_forms": (0, "SensorVideoAlarm({ -12, -3, \"Gate\" }, 0, AlarmArea: { 1, -2, 40000, 4 }, 2., 5.e-02)"),
        "escapes_and_garbage": (0, 'SystemInfo(1, ?? 2, Description: "a\\"b\\\\", XMLInfo: "c\\")'),
        "prefix_and_lines": (0, '!UserLogin("a")\nUserLogin("b"\n)'),
        "resource_and_dates": (0, 'ChangeADParameterSet(7, { "nope", "Set" }) SetClock("2024/03/05 12:00:00,000 UTC+01:00")'),
        "zone_and_fence": (0, "ObsilaVMXAlarm(3, AlarmGroup: 2, SterileZoneNumber: 1, VirtualFenceNumber: 2, "
                              "SterileZoneNumber: 4)"),
        "move_ex": (0, "MoveToAbsolutePositionEx(3, 10.5, -20.25, 2., 1.5e+20)"),
    }
    for name, (wide, text) in edges.items():
        write("plxmrvtext", name, bytes([wide]) + text.encode("utf-16-le" if wide else "utf-8"))


def foreign_seeds():
    """The recording product's library played by the input: byte 0 (bits 0-1 the route: image, text, event;
    bit 2 the first store fits, bit 3 the third store fits, bit 4 the library accepts), the lengths the three
    store calls report, then the library's text."""
    def answer(route, flags, lengths, text):
        return bytes([route | flags]) + struct.pack("<3i", *lengths) + text.encode("utf-8")
    fits, third, accepts = 4, 8, 16
    short = 'CustomAction(5, "a")'
    long = 'CustomAction(7, "%s")' % ("x" * 1200)
    seeds = {
        "fits_first": answer(0, fits | accepts, (len(short), 0, 0), short),
        "third_call": answer(0, third | accepts, (0, len(long), len(long)), long),
        "first_length_past_room": answer(0, fits | accepts, (5000, 0, 0), short),
        "negative_length": answer(0, accepts, (0, -5, 0), short),
        "length_past_limit": answer(0, accepts, (0, 16 * 1024 * 1024 + 1, 0), short),
        "third_longer_than_asked": answer(0, third | accepts, (0, 10, 4000), long),
        "text_vouched": answer(1, accepts, (0, 0, 0), 'UserLogin("alice", User2: "b")'),
        "text_refused": answer(1, 0, (0, 0, 0), short),
        "event": answer(2, fits | accepts, (len(short), 0, 0), short),
    }
    # Long texts of the shapes whose reading once grew faster than their length.
    room = 4000
    slow = {
        "text_open_quote": 'CustomAction(5, "' + "a" * room,
        "text_escaped_quotes": 'CustomAction(5, "' + '\\"' * (room // 2),
        "text_digits": "CustomAction(" + "1" * room,
        "text_line_breaks": 'CustomAction(5, "a"' + "\n" * room,
        "text_lines_of_words": "x\n" * (room // 2),
        "text_blanks": short + " " * room,
    }
    for name, text in slow.items():
        seeds[name] = answer(1, accepts, (0, 0, 0), text)
    for name, data in seeds.items():
        write("plxforeign", name, data)


def mrv_binary_seeds():
    """The recording product's binary form (byte 0: bit 0 a template, bit 1 with a consumed count), and
    a message that carries one of its actions (byte 0: 0 binary, 1 text)."""
    from mrv_binary import (ABSENT, EVERY_TYPE, OPEN_INPUT_TEMPLATE, VIEWER_CONNECT_LIVE_12_3, all_types, channel,
                            form, present, string, wide)
    action, template, counted = 0, 1, 2
    seeds = {
        "viewer_connect_live": bytes([action]) + VIEWER_CONNECT_LIVE_12_3,
        "open_input_template": bytes([template]) + OPEN_INPUT_TEMPLATE,
        "every_type": bytes([action]) + EVERY_TYPE,
        "every_type_template": bytes([template]) + all_types(*[None] * 15, description="door"),
        "null_texts": bytes([template]) + all_types(None, None, None, string(None), wide(None), None, None,
                                                    struct.pack("<q", 1) + wide(None), channel(2), None, None,
                                                    None, None, None, wide("")),
        "platform_image": bytes([template | counted]) + struct.pack("<i", 2) + OPEN_INPUT_TEMPLATE,
        "followed_by_more": bytes([action | counted]) + VIEWER_CONNECT_LIVE_12_3 + b"\xff\xff",
        "cut": bytes([action]) + VIEWER_CONNECT_LIVE_12_3[:42],
        "text_of_action_12": bytes([action]) + form(12, present(struct.pack("<i", 77)), present(wide("hello"))),
        "missing_parameter": bytes([action]) + form(2, ABSENT),
    }
    for name, data in seeds.items():
        write("mrvbinary", name, data)
    mrv_action = encode_message(1, 4096 + 25, [("s", "rec1")]) + VIEWER_CONNECT_LIVE_12_3
    write("message", "mrv_binary", b"\x00" + mrv_action)
    write("message", "mrv_text", b"\x01" + b'MrvAction("rec1",ViewerConnectLive(12,4:77:"Cam"))')


def mrv_message_buffer_seeds():
    """Message buffers of the recording product's dialog library (an action header, then one entry per byte
    pair, the pair's first byte picking the kind), and texts of its conversions as UTF-16 or UTF-8."""
    from mrv_binary import EVERY_TYPE, VIEWER_CONNECT_LIVE_12_3, wide
    header = struct.pack("<ii", 2, 25)
    seeds = {
        "every_type": EVERY_TYPE,
        "viewer_connect_live": VIEWER_CONNECT_LIVE_12_3,
        "comment": header + b"\1" + wide("ab") + bytes(range(11)) * 3,
        "comment_without_zero": header + b"\1" + struct.pack("<i", 2) + "ab".encode("utf-16-le"),
        "huge_count": header + b"\0" + b"\6\1" + struct.pack("<i", 0x7FFFFFFF) + bytes(8),
        "negative_count": header + b"\0" + b"\5\1" + struct.pack("<i", -1) + bytes(8),
        "other_version": struct.pack("<ii", 1, 25) + b"\0",
        "date_text": "2018/2/3 4:05 GMT-01:30".encode("utf-16-le"),
        "date_text_east": "2018/02/26 14:05:09,123 GMT+14:00".encode("utf-16-le"),
        "guid_text": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}".encode("utf-16-le"),
        "utf8_text": "\u00c4pfel \U0001F600".encode("utf-8"),
        "broken_utf8": b"\xff\x41\xc0\x80\xed\xa0\x80\xe2\x82",
    }
    for name, data in seeds.items():
        write("mrv_message_buffer", name, data)


def mrv_action_values_seeds():
    """Texts typed into the recording product's parameters (a byte 0, then UTF-16) and match action bytes
    read into a catalogue entry (an odd byte that picks the entry, then the bytes)."""
    from mrv_binary import EVERY_TYPE, VIEWER_CONNECT_LIVE_12_3
    texts = {
        "number_text": "  42abc",
        "int16x4_text": "1 -2 70000",
        "item_list_text": "1 2 3 4 5 'a',6 7 8 9 10 'b' ,, 1 2 3 4 5 'c'",
        "date_text": "2018/2/3 4:05 GMT-01:30",
        "guid_text": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
        "enum_text": "auto",
        "quoted_text": "\u00c4pfel \"x\"",
    }
    for name, text in texts.items():
        write("mrv_action_values", name, b"\0" + text.encode("utf-16-le"))
    # 1: the entry of the bytes' own action; 3: the catalogue's first entry.
    write("mrv_action_values", "every_type", b"\x01" + EVERY_TYPE)
    write("mrv_action_values", "every_type_cut", b"\x01" + EVERY_TYPE[:60])
    write("mrv_action_values", "viewer_connect_live", b"\x01" + VIEWER_CONNECT_LIVE_12_3)
    write("mrv_action_values", "other_entry", b"\x03" + VIEWER_CONNECT_LIVE_12_3)


def plx_action_values_seeds():
    """Date-time (byte 0 even) and GUID (odd) texts of the platform action dialogs, in UTF-16; bit 1 of
    byte 0 gives one unit less than the text."""
    texts = {
        "date_slash": (0, "2018/02/26 14:05:09,123 GMT+01:00"),
        "date_dash_t": (0, "2018-02-03T04:05 GMT-01:30"),
        "date_no_zone_word": (0, "2018/02/03 04:05:06.7 -01:30"),
        "date_cut": (2, "2018/2/3 4:05 GMT-01:30"),
        "guid_braces": (1, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
        "guid_bare": (1, "6b29fc40-ca47-1067-b31d-00dd010662da"),
        "guid_cut": (3, "6b29fc40-ca47-1067-b31d-00dd010662da"),
    }
    for name, (kind, text) in texts.items():
        write("plx_action_values", name, bytes([kind]) + text.encode("utf-16-le"))


def plx_style_file_seeds():
    """Style files of the platform action dialogs: Qt style sheets in UTF-8, and bytes that are not."""
    files = {
        "sheet": "QDialog { background: rgb(1, 2, 3); }\nQPushButton { color: #ff00ff; }\n".encode("utf-8"),
        "umlauts": "/* F\u00e4rben */ QLabel { font-family: \"\u00c4gypten\"; }".encode("utf-8"),
        "latin1": "QLabel { font-family: \"\u00c4\"; }".encode("latin-1"),
        "empty": b"",
    }
    for name, data in files.items():
        write("plx_style_file", name, data)


def extension_seeds():
    """Action extension files: a whole one, the edge cases of the names tables and a broken one."""
    whole = """<?xml version="1.0" encoding="UTF-8"?>
<PLC>
  <enums><enum name="TestEnum" code="5"><values><value name="A" value="0"/><value name="B" value="1" text="Bee"/>
  </values></enum></enums>
  <actionclasses><actionclass name="TestClass" code="30" priority="7"><plain>Test</plain></actionclass>
  </actionclasses>
  <actions>
    <action name="TestAction" code="5001" class="testclass"><description>d</description>
      <parameters>
        <parameter name="Level" type="testenum"/>
        <parameter name="Temp" type="double" view="VideoInput" dbfield="Int32_A|String_B"/>
        <parameter name="Flag" type="Int32" dbfield="Int32_A|Bogus"/>
      </parameters>
    </action>
    <action name="ZoomIn" code="4444" class="3"/>
    <action name="TakeOver" code="1107" class="3"/>
  </actions>
</PLC>
"""
    seeds = {
        "whole": whole,
        "names_as_children": "<plc><actions><ACTION code=' 12x' class='3'><name>N</name><params>"
                             "<parameter type='vmdgroup'><name>P</name></parameter></params></ACTION></actions></plc>",
        "every_type": "<PLC><actions><action name='T' code='9' class='3'><parameters>" + "".join(
            "<parameter name='p%d' type='%s' view='%s' dbfield='%s'/>" % (i, t, v, f) for i, (t, v, f) in enumerate(
                [("Boolean", "UserName", "None"), ("64Bit", "ABSource", "WindowsUser|FirstUser"),
                 ("TPlcRect", "", "Time_A||Time_B"), ("DataSet", "x", "|")])) + "</parameters></action></actions></PLC>",
        "broken": "<PLC><enums><enum name='E' code='1'><values><value name='v' value='2'/></values></enum>",
    }
    for name, text in seeds.items():
        write("plxextensions", name, text.encode("utf-8"))


def setup_media_records_seeds():
    """Time ranges, rules with triggers, quality profiles and ring buffers in
    the tree's binary form, with names and values of the types the reads
    take and of others."""
    counter = [0]

    def node(name, items):
        counter[0] += 1
        return (struct.pack("<BB", 1, len(name)) + name + bytes([counter[0]]) + bytes(range(1, 16))
                + struct.pack("<III", 0, 0, len(items)) + b"".join(items))

    def value(kind, name, payload):
        return struct.pack("<BB", kind, len(name)) + name + payload

    def text(name, data, kind=18):
        return value(kind, name, struct.pack("<I", len(data)) + data)

    def i32(name, number):
        return value(5, name, struct.pack("<i", number))

    ranges = node(b"TimeRanges", [node(b"TimeRanges", [
        node(b"0000", [text(b"Name", "Nacht".encode("utf-16-le")), value(3, b"Order", b"\x02")]),
        node(b"0001", [text(b"Name", b"Tag", 12), i32(b"Order", 1)]),
        node(b"0002", [i32(b"Name", 4)])])])
    rules = node(b"BehaviouralRules", [
        node(b"0000", [text(b"Name", "R".encode("utf-16-le")), i32(b"Order", 0),
                       node(b"Trigger", [node(b"0000", [i32(b"Type", 1)]), node(b"0001", [])])]),
        node(b"0001", [value(2, b"Order", b"\x01"), text(b"Name", b"\x00", 13)])])
    profiles = node(b"QualityProfiles", [node(b"Video", [
        node(b"0000", [i32(b"Order", 200), text(b"Name", "V".encode("utf-16-le")), i32(b"Description", 3)]),
        node(b"0001", [i32(b"Order", 1), text(b"Name", b"\x41\x00\x42", 19)])])])
    rings = node(b"RingBuffers", [
        node(b"0", [i32(b"RingBufferMode", 1), text(b"PoolName", "Archiv".encode("utf-16-le"))]),
        node(b"4294967295", [text(b"RingBufferMode", b"x", 12)]),
        node(b"7", [i32(b"PoolName", 7)])])
    write("setup_media_records", "records", node(b"", [node(b"System", [ranges, rules, profiles, rings])]))
    write("setup_media_records", "empty_root", node(b"", []))


def card_seeds():
    """Recorder card pages (byte 0: bit 0 firmware image, bit 1 a 4096-byte page, bits 2-6 the kind)."""
    def crc16(data):
        crc = 0
        for byte in data:
            crc ^= byte << 8
            for _ in range(8):
                crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
        return crc

    def page(kind_guid, content, size=512):
        body = bytearray(size)
        body[0:16] = kind_guid
        body[32:48] = bytes(range(0x20, 0x30))
        body[48:64] = bytes(range(0x40, 0x50))
        body[64:64 + len(content)] = content
        body[16:18] = struct.pack("<H", crc16(body[18:]))
        return bytes(body)

    def recorder_kind(first):
        return struct.pack("<IHH", first << 24 | 0x98CBAD, 0xEDA9, 0x4386) + bytes.fromhex("8EB80B888D9EB5DA")

    write("card", "file_header", b"\x00" + page(recorder_kind(0xF8), struct.pack("<4H", 512, 16384, 1, 48)))
    write("card", "null_card_header", b"\x80" + page(recorder_kind(0xF8), struct.pack("<4H", 512, 16384, 0, 48)))
    write("card", "stream_tasks", bytes([6 << 2]) + page(recorder_kind(0xD8), bytes(range(200))))
    write("card", "activity", bytes([7 << 2 | 2]) + page(recorder_kind(0xC8), bytes(1624), 4096))
    data = bytearray(4096)
    data[0:16] = recorder_kind(0x78)
    data[20:29] = struct.pack("<iiB", 5, 77, 0)
    data[4064:4096] = bytes(range(32))
    data[18:20] = struct.pack("<H", crc16(data[20:]))
    write("card", "data_page", b"\x02" + bytes(data))

    def block(address, count, flags, payload=b""):
        return struct.pack("<IIH", address, count, flags) + payload
    ident = block(0xFFA13FF0, 16, 0, bytes(range(16)))
    write("card", "firmware", b"\x01" + ident + block(0x1000, 8, 0, bytes(8)) + block(0, 0, 0x8000))
    write("card", "firmware_zero_fill", b"\x01" + ident + block(0x2000, 0x100000, 1) + block(0, 0, 0x8000))
    write("card", "firmware_short_id", b"\x01" + block(0xFFA13FF0, 15, 0x8000, bytes(15)))


def corvane_seeds():
    """Recorder card files (byte 0: bit 0 a valid header over the first page, bit 1 updates, bit 2 the
    loader read, bits 4-7 the stream task slot; bytes 1-2 the old key's length at the end)."""
    sys.path.insert(0, os.path.join(here, "..", "tests", "acceptance"))
    import corvane_card_peer as peer
    card, file = bytes(range(0x40, 0x50)), bytes(range(0x20, 0x30))
    key_state = struct.pack("<I", 1) + bytes(0xBC) + peer.rc4_permutation(b"key")
    pages = [peer.header(card, file), peer.page("firmware", card, file, struct.pack("<IIH", 100, 0x400, 0)),
             peer.page("ids", card, file, bytes(range(200))), peer.page("key", card, file, key_state)]
    body = bytearray(0x2200)
    for at, data in zip((0, 0x200, 0x400, 0x600), pages):
        body[at:at + len(data)] = data
    body[0x2000:0x2200] = peer.page("task", card, file, bytes(range(0x40, 0xC0)) * 3)
    write("corvane", "settings", b"\x00\x00\x00" + bytes(body))
    write("corvane", "update_with_key", b"\x12\x03\x00" + bytes(body) + b"key")
    write("corvane", "header_made", b"\x05\x00\x00" + bytes(body[:0x40]) + bytes(0x1C0) + bytes(body[0x200:]))
    write("corvane", "loader", b"\x04\x00\x00" + struct.pack("<IIH", 0, 0, 0x8000))


def ras_seeds():
    """The remote-access stand-in's scripts, and the dial-up link fed library answers: a dial-parameter
    record (16-bit size, then the rest of it), then per call a result, a flag byte (odd: a reported
    size follows) and the record's bytes."""
    write("ras_script", "dial_all", b"text 678 There was no answer.\nentry Multi subentries 3 mode 1 redial 2 pause 3\n"
          b"projection 10.0.0.2 127.0.0.1\nhangup-polls 5\nevent 1 0 50\nevent 1 22 100\n"
          b"event 2 3 100 678\nevent 3 22 100 0 0\n")
    write("ras_script", "every_statement", b"# comment\r\nphonebook /etc/ppp/book\nentry Office mode 2\n"
          b"dial-result 0\nentry-size 16001\nprojection-result 603 691\nprojection-size 1025\n"
          b"hangup-polls never\nhangup-error 631\nattempt 2\nevent 0 8192 0\nattempt all\nevent 1 0 10\n"
          b"phonebook -\nentry Office\nbad line\nevent 99999999999 1 1\n")

    def answer(result, record=b"", size=None):
        flag = b"\x00" if size is None else b"\x01" + struct.pack("<I", size)
        return struct.pack("<I", result) + flag + record

    params = bytearray(2112)
    name = "Office".encode("utf-16-le")
    params[4:4 + len(name)] = name
    head = struct.pack("<H", 2112) + bytes(params[4:])
    entry = bytearray(5616)
    struct.pack_into("<II", entry, 3468, 3, 1)       # sub-entries, dial mode
    struct.pack_into("<II", entry, 5608, 2, 3)       # redial count and pause
    projection = bytearray(80)
    projection[8:8 + 16] = "10.0.0.2".encode("utf-16-le")
    projection[40:40 + 18] = "127.0.0.1".encode("utf-16-le")
    status = bytearray(608)
    struct.pack_into("<I", status, 4, 8192)
    write("ras_answers", "connected", head + answer(603, size=5616) + answer(0, bytes(entry))
          + answer(603, size=80) + answer(0, bytes(projection)) + answer(0, bytes(status)))
    text = ("x" * 600).encode("utf-16-le")
    write("ras_answers", "errors", head + answer(603, size=64) + answer(678) + answer(0, text)
          + answer(603, size=1025))
    unterminated = struct.pack("<H", 3000) + bytes([0x41, 0]) * 1498
    write("ras_answers", "long_record", unterminated + answer(603, size=16000) + answer(0, bytes(16000))
          + answer(603) + answer(691) + answer(603, text))


def switch_seeds():
    """Internal switch notifications: remote command frames of group 9 and their payloads."""
    def frame(group, command):
        ident = struct.pack("<I", group << 24 | command)
        register = 0
        for byte in ident:
            for bit in range(7, -1, -1):
                register = register << 1 | (byte >> bit & 1)
                if register & 0x10000:
                    register ^= 0x11021
        return b"\x66" + ident + struct.pack("<H", register)

    write("switch_notification", "data", frame(9, 1) + struct.pack("<i", 5) + b"hello")
    write("switch_notification", "data_64", frame(9, 1) + struct.pack("<i", 64) + bytes(range(64)))
    write("switch_notification", "kind_2", frame(9, 2))
    write("switch_notification", "kind_3", frame(9, 3))
    write("switch_notification", "kind_7", frame(9, 7) + b"xyz")
    write("switch_notification", "too_long", frame(9, 1) + struct.pack("<i", 80) + bytes(80))
    write("switch_notification", "short", frame(9, 1) + struct.pack("<i", 5) + b"he")

    from test_framework_netstate import minf, value_list
    camhost = {"name": "CamHost", "guid": "8d1f6c2e-93a0-4b7e-a1c4-55e0d3b2f901", "nwname": "B\u00fcro-7",
               "state": 1, "spstate": 0, "version": "7.1", "pid": "4242"}
    write("netstate", "announcement", minf(**camhost))
    write("netstate", "no_guid_no_version", minf(name="cam", nwname="h1", state=3, spstate=2, pid="77"))
    write("netstate", "name_only", minf(name="nohost"))
    write("netstate", "request", value_list([("inftype", "INFREQUEST")]))
    write("netstate", "foreign_type", value_list([("inftype", "PING"), ("x", 1)]))


def plc_push_seeds():
    """Messages pushed on the PLC notification channel: frames of group 6 (check bytes not compared)."""
    def frame(command, group=6):
        return b"\x66" + struct.pack("<I", group << 24 | command) + b"\x00\x00"

    write("plc_push", "action", frame(10) + struct.pack("<i", 5) + bytes(range(1, 6)))
    for command in (11, 12, 78, 79, 80):
        write("plc_push", "type_%d" % command, frame(command) + bytes([command]))
    write("plc_push", "test_text", frame(1) + b"\x0b" + struct.pack("<I", 3) + b"hi\x00")
    write("plc_push", "test_text_cut", frame(1) + b"\x0b" + struct.pack("<I", 9) + b"hi")
    write("plc_push", "unknown", frame(13))
    write("plc_push", "other_marker", b"\x65" + frame(10)[1:])
    write("plc_push", "cut_id", bytes.fromhex("660a00"))


def plc_records_seeds():
    """PLC records: the first byte picks the reader (1-6 a notification's record of that type, 8-12 an
    enumeration answer of type 2-6, 13 an int32 list, 14 an event answer, 15 a text)."""
    def text16(text):
        data = text.encode("utf-16-le") + b"\0\0"
        return struct.pack("<BI", 12, len(data)) + data

    def some(value):
        return b"\x01" + value

    info = struct.pack("<iqq", 48, 1000, 7) + some(text16("Tor")) + struct.pack("<q", 5) + some(struct.pack("<q", 1)) \
        + b"\x00" + some(struct.pack("<q", 9))
    values = struct.pack("<iqqqi", 130, 1, 2, 3, 4) + some(struct.pack("<i", 5)) + b"\x00" * 3 \
        + some(struct.pack("<q", 6)) + b"\x00" * 7 + some(text16("ab")) + b"\x00" * 6 + some(text16("")) \
        + struct.pack("<i", 2) + b"\xaa\xbb"
    event = struct.pack("<ii", 194, 2) + info + b"\x01" + values + some(struct.pack("<q", 42))
    bare = struct.pack("<ii", 194, 0) + info + b"\x00"
    blocking = struct.pack("<i", 32) + text16("Sperre") + bytes(range(16)) + b"\x01"
    tour = struct.pack("<i", 36) + text16("R") + struct.pack("<iBiii", 5, 1, 7, 8, 9)
    timer = struct.pack("<i", 28) + text16("U") + struct.pack("<iB", 12, 1)
    write("plc_records", "action", b"\x01" + struct.pack("<i", 3) + b"abc")
    write("plc_records", "event", b"\x02" + event)
    write("plc_records", "event_bare", b"\x02" + bare)
    write("plc_records", "event_cut", b"\x02" + event[:60])
    write("plc_records", "blocking_filter", b"\x03" + blocking)
    write("plc_records", "tour", b"\x04" + tour)
    write("plc_records", "cycle", b"\x05" + tour)
    write("plc_records", "timer", b"\x06" + timer)
    write("plc_records", "timer_unterminated", b"\x06" + timer[:-7] + b"X\x00" + timer[-5:])
    write("plc_records", "enum_events", b"\x08" + struct.pack("<i", 2) + event + bare)
    write("plc_records", "enum_filters", b"\x09" + struct.pack("<i", 1) + blocking)
    write("plc_records", "enum_tours", b"\x0a" + struct.pack("<i", 2) + tour + struct.pack("<i", 99) + tour)
    write("plc_records", "enum_timers", b"\x0c" + struct.pack("<i", 3) + timer)
    write("plc_records", "enum_count_too_big", b"\x0c" + struct.pack("<i", 0x7FFFFFFF) + timer)
    write("plc_records", "int32_list", b"\x0d" + struct.pack("<4i", 3, 4, 5, 6))
    write("plc_records", "event_answer", b"\x0e" + struct.pack("<iqq", 24, 1000, 7))
    write("plc_records", "text", b"\x0f" + b"\x0b" + struct.pack("<I", 8) + "Zähler".encode() + b"\x00")


def password_seeds(build):
    """Stored password forms (byte 0: bit 0 a plug-in record, bit 1 also seal the rest, bit 2 kind B; else a
    key-length byte, the key and an encoded password), sealed by plxdbi-probe with the built-in secrets."""
    probe = os.path.join(build, "bin", "plxdbi-probe")
    with tempfile.TemporaryDirectory(prefix="halcyra-seeds-") as folder:
        env = dict(os.environ, HALCYRA_REGISTRY=folder, XDG_DATA_HOME=folder)

        def run(*args):
            return subprocess.run([probe, *args], env=env, check=True, capture_output=True,
                                  timeout=60).stdout.decode().strip()
        write("passwords", "record_a", b"\x01" + bytes.fromhex(run("plugin-encode", "0", "secret")))
        write("passwords", "record_b", b"\x01" + bytes.fromhex(run("plugin-encode", "1", "Kamera")))
        write("passwords", "seal_b", b"\x07" + b"clear text")
        write("passwords", "plain", b"\x00\x00" + run("encode", "2", "Passwort").encode())
        write("passwords", "plain_keyed", b"\x00\x04\x00\x11\x22\x33" + run("encode", "2", "abc", "00112233").encode())
        write("passwords", "machine", b"\x00\x00" + run("encode", "0", "x").encode())
        write("passwords", "user", b"\x00\x00" + run("encode", "1", "x").encode())


def backup_shrink_seeds():
    """Sample lines for both shrink modes and sample blobs of chained chunks
    (backup_shrink_fuzz.cpp)."""
    lines = b"".join(b"%d 0 %d 0 4 0\n" % (i, 400 * i) for i in range(1, 8))
    lines += b"9 7 3000 0 4 1\n10 0 3100 1 0 0\n11 0 3200 2 0 0\n12 0 3300 0 12 0\nbad line\n"
    write("backup_shrink", "by_time", b"\0" + bytes([0]) + struct.pack("<i", 1000) + lines)
    write("backup_shrink", "by_count", b"\0" + bytes([1]) + struct.pack("<i", 3) + lines)

    def chunk(payload, next_offset=0, padded=0):
        data = bytearray(80 + len(payload))
        struct.pack_into("<HI", data, 10, 80, len(data))
        struct.pack_into("<I", data, 36, next_offset)
        data[80:] = payload
        return bytes(data) + bytes(max(0, padded - len(data)))
    write("backup_shrink", "chunks", b"\1" + chunk(b"a" * 10, 96, 96) + chunk(b"b" * 20, 0, 112) + chunk(b"c" * 5))
    write("backup_shrink", "one_chunk", b"\1" + chunk(b"only"))


def backup_format_seeds():
    """Backup files (byte 0: 0 a file, cut after the first slot's records; 1 a variable area: u16 record size,
    u16 count, parts as u8 length and bytes; 2 the decrypter: u8 kind, u8 material length, material, u32 low,
    u32 high, data), built by the format's peer (backup_format_fuzz.cpp)."""
    import plx_backup_peer as peer

    def cut(data):
        header = peer.parse_file_header(data[:4096])
        cluster = peer.parse_header(peer.CLUSTER_HEADER, data[header["first_cluster"]:header["first_cluster"] + 4096])
        return data[:cluster["data_start"] + 2048]

    ids = peer.pack_id(1) + peer.pack_id(2)
    text = "Kamera 1".encode("utf-16-le")
    records = {
        peer.SAMPLES: dict(SampleID=1, ChannelID=2, Time=(13_000_000_000_000, 60), EventIDs=ids),
        peer.EVENTS: dict(EventID=1, EventTypeID=2, StartTime=(13_000_000_000_000, 0), MediaChannels=ids),
        peer.EVENT_DATA: dict(EventDataID=1, EventID=2, EventDataTime=(5, -60), EventString_A=text, Presence=1 << 12),
        peer.EVENT_TYPES: dict(EventTypeID=3, EventName=text, Description=text),
        peer.MEDIA_CHANNELS: dict(ChannelID=4, ChannelName=text, DewarpSettings=b"dewarp"),
        peer.VCA_DATA: dict(DataID=5, ChannelID=4, Data=b"<vca/>", Presence=16),
    }
    for kind, (_, name, size) in enumerate(peer.DIRECTORY):
        area = peer.SlotArea(size)
        fields = dict(records[kind])
        for field, value in list(fields.items()):
            if isinstance(value, bytes):
                offset = area.part(value)
                long_form = field in ("DewarpSettings", "Data")
                fields[field] = (offset, len(value) if long_form else len(value) // (2 if field != "EventIDs"
                                 and field != "MediaChannels" else 6))
        area.add(peer.pack_record(peer.PLATFORM_RECORD_OF_KIND[kind], **fields))
        area.add(peer.pack_record(peer.PLATFORM_RECORD_OF_KIND[kind], **fields))
        data = peer.build_file([[{"slots": [{"kind": kind, "area": area}]}]])
        write("backup_format", "platform_" + name, b"\0" + cut(data))
    area = peer.SlotArea(72)
    area.add(peer.pack_record("TPlxSamplesRecord", SampleID=9, Time=(1, 0)))
    for cipher in (peer.RC4, peer.AES, peer.SALSA20):
        data = peer.build_file([[{"slots": [{"kind": 0, "area": area}]}]], cipher=cipher, key_from_id=True)
        write("backup_format", "keyed_%d" % cipher, b"\0" + cut(data))
    older_rows = {
        peer.SAMPLES: [peer.pack_record("TCompatSamplesRecord", SampleID=1, Time=(7, 0), EventIDs=(0xFFF0, 2))],
        peer.EVENTS: [peer.pack_record("TCompatEventsRecord", EventID=1, Flags=1, ForeignKeyHigh=5)],
        peer.EVENT_DATA: [peer.pack_record("TCompatEventDataRecord", EventDataID=1, EventString_A=(0xFF00, 4))],
        peer.EVENT_TYPES: [peer.pack_record("TCompatEventTypesRecord", EventTypeID=1, EventName=(0xFFF8, 4))],
        peer.MEDIA_CHANNELS: [peer.pack_record("TCompatMediaChannelsRecord", ChannelID=1, DewarpSettings=(0xFFFC, 9))],
    }
    for kind, rows in older_rows.items():
        data = peer.older_file([{"slots": [{"kind": kind, "rows": rows}]}, {"slots": [{"kind": kind}]}])
        write("backup_format", "older_%d" % kind, b"\0" + data[:4096 + 2048 * 2 + 256])
    write("backup_format", "area_lists", b"\1" + struct.pack("<HH", 72, 3) + bytes([18]) + ids * 3
          + bytes([18]) + ids * 3 + bytes([6]) + ids[6:] + bytes([0]))
    write("backup_format", "area_full", b"\1" + struct.pack("<HH", 1024, 255) + (bytes([200]) + bytes(range(200))) * 8)
    for kind in range(4):
        write("backup_format", "decrypt_%d" % kind, b"\2" + bytes([kind, 3]) + b"key" + struct.pack("<II", 4096, 1)
              + bytes(range(48)))


def backup_reader_seeds():
    """Whole backup files (byte 0: bit 0 a caller's key of that one byte), built by the format's peer
    (backup_reader_fuzz.cpp)."""
    import plx_backup_peer as peer

    def samples(count):
        area = peer.SlotArea(72)
        for i in range(count):
            area.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=2, Time=(13_000_000_000_000, 60)))
        return {"kind": peer.SAMPLES, "area": area, "index_record": True}

    types = peer.SlotArea(32)
    types.add(peer.pack_record("TPlxEventTypesRecord", EventTypeID=1))
    sessions = [[{"slots": [samples(3), {"kind": peer.EVENT_TYPES, "area": types}, samples(2)]}]]

    # The reader reads headers only: keep the slot headers and the first bytes of the data areas.
    def cut(data):
        first = peer.parse_file_header(data[:4096])["first_cluster"]
        cluster = peer.parse_header(peer.CLUSTER_HEADER, data[first:first + 4096])
        return data[:cluster["data_start"] + 256]

    write("backup_reader", "plain", b"\0" + cut(peer.build_file(sessions, user_block=b"block" * 7)))
    write("backup_reader", "keyed", b"\1" + cut(peer.build_file(sessions, cipher=peer.RC4, key=b"\1")))
    write("backup_reader", "from_id", b"\0" + cut(peer.build_file(sessions, cipher=peer.SALSA20, key_from_id=True)))
    # Whole files of one small slot, so that the queries read rows.
    small = peer.SlotArea(72, 0x8000)
    for i in range(4):
        small.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=2 + i % 2, Time=(13_000_000_000_000, 0)))
    one = [[{"slots": [{"kind": peer.SAMPLES, "area": small, "index_record": True}]}]]
    write("backup_reader", "rows", b"\0" + peer.build_file(one, slot_size=0x8000))
    channels = peer.SlotArea(48, 0x8000)
    channels.add(peer.pack_record("TPlxMediaChannelsRecord", ChannelID=2, GlobalNumber=7))
    one = [[{"slots": [{"kind": peer.MEDIA_CHANNELS, "area": channels, "index_record": True}]}]]
    write("backup_reader", "channels", b"\1" + peer.build_file(one, cipher=peer.AES, key=b"\1", slot_size=0x8000))
    rows = [peer.pack_record("TCompatEventsRecord", EventID=1, StartTime=(5, 0))]
    write("backup_reader", "older", b"\0" + peer.older_file([{"slots": [{"kind": peer.EVENTS, "rows": rows}]}])[:4096 + 2048 * 2 + 256])


def local_server_seeds():
    """Whole backup files with blobs (byte 0: bit 0 a caller's key of that one byte), built by the format's
    peer (local_server_fuzz.cpp)."""
    import plx_backup_peer as peer

    area = peer.SlotArea(72, 0x8000)
    blobs, unit = [], 0
    for i, length in enumerate((1, 16, 17, 0)):
        if length:
            blobs.append((bytes(range(length)), i + 1))
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=i + 1, ChannelID=2, Time=(13_000_000_000_000, 0),
                                  SampleDataLength=length, SampleDataUnit=unit))
        unit += peer.round_up(length, 16) // 16
    data = peer.SlotArea(168, 0x8000)
    data.add(peer.pack_record("TPlxEventDataRecord", EventDataID=9, EventID=1, EventTypeID=3,
                              EventDataTime=(13_000_000_000_000, 0), EventDataLength=5, EventDataUnit=unit))
    blobs.append((b"event", 9))
    cluster = {"slots": [{"kind": peer.SAMPLES, "area": area, "index_record": True},
                         {"kind": peer.EVENT_DATA, "area": data, "index_record": True}], "blobs": blobs}
    write("local_server", "blobs", b"\0" + peer.build_file([[cluster]], slot_size=0x8000, user_block=b"meta" * 5))
    write("local_server", "keyed", b"\1" + peer.build_file([[cluster]], cipher=peer.AES, key=b"\1", slot_size=0x8000))
    rows = [peer.pack_record("TCompatSamplesRecord", SampleID=1, ChannelID=2, Time=(5, 0))]
    write("local_server", "older", b"\0" + peer.older_file([{"slots": [{"kind": peer.SAMPLES, "rows": rows}]}]))


def card_reader_seeds():
    """Card files of one recording block (byte 0: bit 0 a caller's key of that one byte; the settings pages, the
    block's first 4096 bytes and its last pages), built by the card peer (card_reader_fuzz.cpp)."""
    import corvane_card_peer as settings
    import plx_card_peer as peer

    card = settings.guid("11111111-2222-3333-4444-555566667777")
    file = settings.guid("AAAAAAAA-0000-0000-0000-000000000001")

    def seed(seed_name, flag, pages, tail_pages, **fields):
        with tempfile.TemporaryDirectory() as folder:
            path = peer.CardFile(os.path.join(folder, "card.dat"), card, file, [peer.Block(1, 3, pages)],
                                 **fields).write()
            with open(path, "rb") as f:
                data = f.read()
        end = 2 * peer.BLOCK_SIZE
        write("card_reader", seed_name, bytes([flag]) + data[:0x800] + data[peer.BLOCK_SIZE:peer.BLOCK_SIZE + 4096]
              + data[end - tail_pages * peer.INDEX_PAGE:end])

    t0 = 13_300_000_000_000
    seed("motion", 0, {0: peer.samples(6, t0, size=300, motion=[1, 2, 4]), 1: peer.samples(2, t0 + 900, size=200,
                                                                                           first_sector=6)},
         2, name="Cam", description="Front")
    seed("keyed", 1, {0: peer.samples(3, t0, size=300)}, 1, key=b"\1", key_flag=1)
    seed("pages", 0, {k: [peer.Sample(t0 + k, k % 8, size=100, flags=k & 1)] for k in range(30)}, 30)


def backup_rows_seeds():
    """Slot data areas of stored records (byte 0: table kind, bit 3 the older layout; byte 1: record count; then
    the area), built by the format's peer (backup_rows_fuzz.cpp)."""
    import plx_backup_peer as peer

    size = 0x2000
    ids = peer.pack_id(1) + peer.pack_id(0x123456789ABC) + peer.pack_id(0)
    text = "Kamera 1".encode("utf-16-le")
    platform = {
        peer.SAMPLES: dict(SampleID=1, ChannelID=2, Time=(13_000_000_000_000, 60), EventIDs=ids, EventTypeIDs=ids,
                           PrehistEventID=7, BackLink=3, RingNo=1, RingArchiveLevel=0x83, SampleDataLength=10),
        peer.EVENTS: dict(EventID=1, EventTypeID=2, StartTime=(13_000_000_000_000, 0), StopTime=(13_000_000_000_500, 0),
                          MediaChannels=ids, StopHintID=5, Flags=1, ForeignKey=-1),
        peer.EVENT_DATA: dict(EventDataID=1, EventID=2, EventDataTime=(5, -60), EventString_A=text, EventDouble_A=0.5,
                              EventTime_A=(9, 1), Presence=0xFFFFF),
        peer.EVENT_TYPES: dict(EventTypeID=3, EventName=text, Description=text),
        peer.MEDIA_CHANNELS: dict(ChannelID=4, ChannelName=text, DewarpSettings="dewarp \u00e9".encode(), Flags=1),
        peer.VCA_DATA: dict(DataID=5, ChannelID=4, Data=b"<vca/>", Presence=31, XLeft=1.5, DataKind=0x80000000),
    }
    for kind, (_, name, record_size) in enumerate(peer.DIRECTORY):
        area = peer.SlotArea(record_size, size)
        fields = dict(platform[kind])
        for field, value in list(fields.items()):
            if isinstance(value, bytes):
                offset = area.part(value)
                long_form = field in ("DewarpSettings", "Data")
                unit = 6 if field in ("EventIDs", "EventTypeIDs", "MediaChannels") else 2
                fields[field] = (offset, len(value) if long_form else len(value) // unit)
        for _ in range(3):
            area.add(peer.pack_record(peer.PLATFORM_RECORD_OF_KIND[kind], **fields))
        write("backup_rows", "platform_" + name, bytes([kind, 3]) + bytes(area.data))
    older = {
        peer.SAMPLES: dict(SampleID=1, Time=(7, 0), Flags=2, MediaFlags=5, PrehistEventTypeID=4),
        peer.EVENTS: dict(EventID=1, Flags=1, ForeignKeyHigh=5, StartTime=(7, 0)),
        peer.EVENT_DATA: dict(EventDataID=1, Presence=0x3FFF, EventDataTime=(7, 0)),
        peer.EVENT_TYPES: dict(EventTypeID=1),
        peer.MEDIA_CHANNELS: dict(ChannelID=1, Flags=1),
    }
    lists = struct.pack("<qq", 1, -1)
    for kind, values in older.items():
        record_type = peer.OLDER_RECORD_OF_KIND[kind]
        area = peer.SlotArea(peer.OLDER_RECORD_SIZE[kind], size)
        fields = dict(values)
        for field, _, form in peer.RECORDS[record_type][1]:
            if form == "ref":
                offset = area.part(lists)
                fields[field] = (offset, 2 if field in ("EventIDs", "EventTypeIDs", "MediaChannels") else 8)
        for _ in range(2):
            area.add(peer.pack_record(record_type, **fields))
        write("backup_rows", "older_" + peer.DIRECTORY[kind][1], bytes([kind | 8, 2]) + bytes(area.data))


def index_summary_seeds():
    """Index summaries: summary, form (bit 0 stored bytes), kind, list counts, then the operand, bounds, IN cells
    and the stored bytes or the values to add, 8 bytes each (index_summaries_fuzz.cpp)."""
    def cells(*numbers):
        return b"".join(struct.pack("<q", n) for n in numbers)

    def seed(name, summary, kind, operand, lower, upper, singles=(), ranges=(), rest=b"", stored=False):
        lists = len(singles) | len(ranges) << 2
        head = bytes([summary, 1 if stored else 0, kind, lists])
        body = cells(operand, lower, upper, *singles, *(n for r in ranges for n in r))
        write("index_summaries", name, head + body + rest)

    double = lambda x: struct.unpack("<q", struct.pack("<d", x))[0]  # noqa: E731
    seed("int32_between", 0, 8, 0, 101, 102, rest=cells(*range(100, 166, 2)))
    seed("int32_wrap", 0, 8, 0, -700, 10000, rest=cells(*range(-816, -848, -1), 300))
    seed("int32_in", 1, 16, 0, 0, 0, singles=(101, 104), ranges=((5, 100),), rest=cells(*range(0, 60, 2)))
    seed("time_buckets", 3, 8, 0, 25501368320, 26038239232, rest=cells(*(6 * 2**32 + i * 1000 for i in range(27))))
    seed("double_negative", 4, 8, 0, double(-5.0), double(-3.5),
         rest=cells(*(double(100.0 + i) for i in range(26)), double(-3.7)))
    seed("id_not_in", 8, 17, 0, 0, 0, singles=(2**48 + 5,), rest=cells(*range(1, 100)))
    seed("int64_open", 6, 10, 0, 2**63 - 1, 2**63 - 1, rest=cells(*(2**63 - 1 - i for i in range(130)), -2**63))
    seed("older_time", 12, 9, 0, 0, 2**40, rest=cells(*(i << 30 for i in range(20))))
    seed("stored_overflow", 0, 8, 0, -2**31, 2**31 - 1, stored=True, rest=bytes(range(128)) + b"\xff" * 4)
    seed("stored_double", 13, 11, 0, double(float("-inf")), double(float("inf")), stored=True,
         rest=cells(double(float("nan")), double(1e300)) + bytes(range(255, 151, -1)) + struct.pack("<II", 99, 0))
    seed("range_double", 19, 15, 0, double(1.0), double(2.0), rest=cells(double(0.5), double(2.5)))
    seed("byte_set", 20, 17, 0, 0, 0, singles=(1,), ranges=((250, 260),), rest=bytes([1, 2, 9]))
    seed("others", 21, 1, 0, 0, 0, rest=cells(0x41, 0x5A, 0x241))


def rtcp_seeds():
    """Window choice (offset, length), then RTCP packets or interleaved frames."""
    sender = struct.pack(">BBHIIIIII", 0x80, 200, 6, 0x12345678, 0xE0000000, 0, 0, 0, 0)
    sdes = struct.pack(">BBHIBB2s", 0x81, 202, 2, 0x12345678, 1, 1, b"x\0")
    bye = struct.pack(">BBHI", 0x81, 203, 1, 0x12345678)

    def framed(channel, packet):
        return b"$" + bytes([channel]) + struct.pack(">H", len(packet)) + packet

    write("rtcp", "sr_sdes", b"\0\0" + sender + sdes)
    write("rtcp", "window_bye", bytes([len(sender), len(bye)]) + sender + bye + sdes)
    write("rtcp", "interleaved", b"\0\0" + b"RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n" + framed(0, b"\x80\x60\0\1" + bytes(9))
          + framed(1, sender + sdes) + framed(3, bye))
    write("rtcp", "short_header", b"\0\0\x80\xc8\x00")


def rtsp_tunnel_seeds():
    """The state byte (index: 0 OPTIONS, 2 DESCRIBE, 4 video SETUP, 5 audio SETUP or PLAY, 7 media), the
    switch byte, then chunks after their length bytes (0xF1, 0xF2, 0xF9: events 1, 2 and 9), 0 and a URL."""
    def chunks(*parts):
        out = b""
        for part in parts:
            while part:
                out += bytes([min(len(part), 239)]) + part[:239]
                part = part[239:]
        return out

    def answer(cseq, headers=b"", body=b""):
        length = b"Content-Length: %d\r\n" % len(body) if body else b""
        return b"RTSP/1.0 200 OK\r\nCSeq: %d\r\n" % cseq + headers + length + b"\r\n" + body

    sdp = (b"v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
           b"a=control:trackID=1\r\nm=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")
    interleaved = b"Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 4711;timeout=10\r\n"
    frame = b"$\x00\x00\x10\x80\x60\x00\x01" + bytes(12)
    write("rtsp_tunnel", "whole_session", b"\x00\x01" + chunks(
        answer(1, b"Public: OPTIONS, DESCRIBE, SETUP, PLAY, SET_PARAMETER\r\n"), answer(2, b"Content-Type: application/sdp\r\n", sdp),
        answer(3, interleaved), answer(4, b"Session: 4711\r\n") + frame, frame * 3))
    write("rtsp_tunnel", "two_answers_one_chunk", b"\x00\x01" + chunks(answer(1, b"Public: DESCRIBE\r\n") + answer(2), b"\r\n"))
    write("rtsp_tunnel", "challenge_twice", b"\x00\x01" + chunks(
        b"RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n\r\n",
        b"RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\n\r\n"))
    write("rtsp_tunnel", "audio_setup", b"\x05\x02" + chunks(answer(5, b"Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"),
                                                           answer(6, b"Session: 4711\r\n")))
    write("rtsp_tunnel", "media_stop", b"\x07\x09" + chunks(frame + b"RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n" + frame[:5],
                                                          frame[5:]) + b"\xf2")
    write("rtsp_tunnel", "refusals", b"\x00\x01" + bytes([0xF9, 4]) + b"HTTP" + bytes([0xF1, 2]) + b"\0\0")
    write("rtsp_tunnel", "urls", b"\x00\x01\x00https://u:p@host:8443/a/b")


def resource_language_seeds():
    """A locale name, then the command line's arguments after the program's name, separated by zero bytes."""
    write("resource_language", "german_override", b"de_DE.UTF-8\0RESOURCE:DEU\0/resource:FRA")
    write("resource_language", "too_long_then_short", b"C\0-RESOURCE:" + b"X" * 120 + b"\0RESOURCE:DE")
    write("resource_language", "outside_the_table", b"ast_ES@euro\0xRESOURCE:DE\0RESOURCE:\0//RESOURCE:X")
    write("resource_language", "wide_language", "pt_BR\0RESOURCE:\u00e9\u00e8\U0001F600".encode("utf-8"))


def tavitext_seeds():
    """TaviText's settings: text-table files (CR LF lines; one in Windows-1252) and machine hives holding the
    registry copy."""
    def text_file(sections, end=b"\r\n"):
        out = b""
        for name, pairs in sections:
            out += end + b"[" + name + b"]" + end
            for key, value in pairs:
                out += key + b"=" + value + end
        return out

    positions = [(b"%s %s %s" % (entry, combination, field), value)
                 for entry in (b"Input", b"Alarm", b"Output", b"Macro", b"Date", b"Time", b"Free")
                 for combination in (b"I1OA", b"I2OA", b"I1OB", b"I2OB")
                 for field, value in ((b"Active", b"true"), (b"LineNo", b"2"), (b"VerticalAlign", b"bottom"),
                                      (b"HorizontalAlign", b"center"))]
    options = [(b"Input Size", b"40"), (b"Output Size", b"8"), (b"Date", b"%D.%M.%Y"), (b"Time", b"%h:%m:%s"),
               (b"Video Loss", b"Video loss on input %I"), (b"Sync Test", b"Sync Test")]
    tables = [(b"Input Text", [(b"0001", b"Gate"), (b"0040", b"Yard"), (b"0041", b"beyond")]),
              (b"Alarm Text", [(b"0002", b"Door open"), (b"abc", b"x"), (b"0000", b"zero")]),
              (b"Output Text", [(b"0008", b"Monitor 8")]),
              (b"Macro Text", [(b"0100", b"Night % \\")]),
              (b"Input Group", [(b"0003", b"2")]),
              (b"Output Group", [(b"0001", b"2")])]
    settings = [(b"Options", options)] + tables + [(b"Positions", positions)]
    write("tavitext_file", "settings.rkt", text_file(settings))
    write("tavitext_file", "lf_lines.rkt", text_file([(b"Options", options[:2])] + tables[:2], b"\n"))
    write("tavitext_file", "windows_1252.rkt",
          text_file([(b"Options", [(b"Input Size", b"32")]), (b"input text", [(b"0001", b"\xc4ra \xb5")])]))
    write("tavitext_file", "bad_sizes.rkt", text_file([(b"Options", [(b"Input Size", b"100000000")])]))
    write("tavitext_file", "utf16.rkt",
          b"\xff\xfe" + text_file([(b"Options", options[:2]), (b"Input Text", [(b"0001", b"T\xc3\xbcr")])])
          .decode("utf-8").encode("utf-16-le"))
    write("tavitext_file", "nul.rkt", text_file([(b"Options", [(b"Input Size", b"32")]), (b"Input Text", [(b"0001", b"a\x00b")])]))

    def hive(sections):
        out = "Windows Registry Editor Version 5.00\r\n\r\n"
        for name, pairs in sections:
            out += "[HKEY_LOCAL_MACHINE\\Software\\Quandrel\\TaviText\\%s]\r\n" % name.decode()
            for key, value in pairs:
                out += '"%s"=%s\r\n' % (key.decode(), value)
            out += "\r\n"
        return out.encode("utf-8")

    def quoted(pairs):
        return [(key, '"%s"' % value.decode("latin-1").replace("\\", "\\\\")) for key, value in pairs]

    write("tavitext_registry", "settings.reg", hive([(name, quoted(pairs)) for name, pairs in settings]))
    write("tavitext_registry", "dword_text.reg",
          hive([(b"Options", quoted(options)), (b"Input Text", [(b"0001", "dword:00000007")])]))


def settings_value_seeds():
    """Stored settings texts of the test client (byte 0: bits 0-1 date, long time, short time or protected blob,
    bit 2 en_US)."""
    write("settings_values", "german_date", b"\x00" + b"24.12.2025")
    write("settings_values", "american_date", b"\x04" + b"12/24/2025")
    write("settings_values", "no_such_day", b"\x00" + b"31.02.2025")
    write("settings_values", "long_time", b"\x01" + b"13:14:15")
    write("settings_values", "american_time", b"\x06" + b"1:14 PM")
    write("settings_values", "blob_header", b"\x03" + b"HZDP\x01\x01" + bytes(12) + b"cipher" + bytes(16))


def utility_text_seeds():
    """Date/time and bias texts (byte 0: bit 0 the older form, bit 1 a consumed count, bit 2 UTF-16 units) and
    Base64 texts."""
    write("datetext", "slash_milliseconds", b"\x00" + b"2020/02/29 23:59:59,999")
    write("datetext", "dash_t_with_bias", b"\x02" + b"2020-01-02T10:30:05.5 GMT+01:00")
    write("datetext", "older_form", b"\x01" + b"  2024/03/05 12:00  ")
    write("datetext", "bias", b"\x00" + b"utc -01:00")
    write("datetext", "hex_file_time", b"\x02" + b"$01D9A1B2C3D4E5F6 rest")
    write("datetext", "utf16", b"\x04" + "2021-02-28 \u00e4".encode("utf-16-le"))
    write("base64", "padded", b"QUJDRA==")
    write("base64", "lines", b"QUJD\r\nREVG\r\n")
    write("base64", "outside_the_alphabet", b"Q!JD")
    write("base64", "after_the_pad", b"QU==QUJD")


def packet_seeds():
    """Byte 0 the field count, one type byte per field, then a result buffer after its answer flag."""
    def bookmark(tables=0):
        return struct.pack("<6i", tables, 7, 8, 9, -1, -1) + struct.pack("<qi", 100, 1) * tables

    def entry(index, value):
        return struct.pack("<H", index) + value

    end = b"\xff\xff"
    text = struct.pack("<i", 2) + "ab".encode("utf-16-le") + b"\0\0"
    when = struct.pack("<IHh", 0x5C2D6000, 0xC24, -60)
    fields = bytes([6, 6, 1, 9, 10, 7, 11])
    row = (entry(3, text) + entry(0, struct.pack("<i", -7)) + entry(5, when) + entry(2, struct.pack("<d", 1 / 3))
           + end)
    write("packet", "six_fields", fields + struct.pack("<ii", 0, 2) + bookmark(1) + row + bookmark() + end)
    write("packet", "end_of_data", bytes([1, 6]) + struct.pack("<ii", 2, 0))
    # Blob (12) and Int64Vector (13) headers: data right after the header, and data further on.
    head_end = 8 + 24 + 2 + 8
    blob_row = (bookmark() + entry(0, struct.pack("<II", 3, head_end)) + b"abc"
                + entry(1, struct.pack("<II", 1, head_end + 3 + 10 + 2)) + end + struct.pack("<q", -1))
    write("packet", "blob_and_vector", bytes([2, 12, 13]) + struct.pack("<ii", 0, 1) + blob_row)
    write("packet", "huge_count_short", bytes([1, 6]) + struct.pack("<ii", 0, 0x7FFFFFFF) + bookmark()
          + entry(0, struct.pack("<i", 1)) + end)
    write("packet", "bad_index", bytes([1, 6]) + struct.pack("<ii", 0, 1) + bookmark() + entry(1, b"\0" * 4) + end)


def h264_unit(header, fields):
    """A NAL unit of (value, bit count) fields, count 0 for ue(v), with emulation prevention."""
    bits = ""
    for value, count in fields:
        bits += format(value, "0%db" % count) if count else "0" * (len(format(value + 1, "b")) - 1) + format(value + 1, "b")
    bits += "1"
    bits += "0" * (-len(bits) % 8)
    unit, zeros = bytearray([header]), 0
    for byte in int(bits, 2).to_bytes(len(bits) // 8, "big"):
        if zeros == 2 and byte <= 3:
            unit.append(3)
            zeros = 0
        unit.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(unit)


def live_seeds():
    """Live stream packets behind their reader byte, and H.264 access units behind the time byte."""
    from test_framework_buffers import fixed, text8, vlis

    command_id = bytes([0x66, 0xEE, 0x03, 0x00, 0x04, 0x6A, 0x9B])

    def data_header(size=48, flags=1):
        return struct.pack("<IIQIIIIIB3xII", size, 0, 77, 0, 0, 40, 0, 0, flags, 8, 0) + bytes(size - 48)

    def block(kind, media_type, own, data):
        return bytes(8) + struct.pack("<BBHI", kind, media_type, 24 + len(own), 24 + len(own) + len(data)) + bytes(8) \
            + own + data

    frame_header = struct.pack("<QIIHH12xBB", 1040, 0, 0xFFFFFFFF, 320, 240, 0, 1) + bytes(22)
    write("live_packet", "video_frame", b"\0" + command_id + data_header() + block(0, 9, frame_header, b"\0\0\1\x41\x9a"))
    write("live_packet", "long_header_audio", b"\0" + command_id + data_header(56) + block(1, 17, bytes(32), bytes(160)))
    write("live_packet", "no_block", b"\0" + command_id + data_header(flags=2))
    info = vlis("MulticastRtspInfo", [("enabled", fixed(8, 1)), ("iscctv", fixed(0, 1)),
                                      ("video", text8("RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;"
                                                      "destination=239.255.0.1;port=5004-5005\r\n\r\n")),
                                      ("audio", text8("")), ("sdescr", text8("v=0\r\nm=video 5004 RTP/AVP 96\r\n"))])
    write("live_packet", "multicast_info", b"\1" + command_id + bytes(88) + info)
    generic = bytes(12) + struct.pack("<I", 8 + 5) + bytes(8) + struct.pack("<II", 1, 2)
    write("live_packet", "generic_data", b"\2" + command_id + data_header(flags=0) + generic + b"hello")
    write("live_packet", "info_list", b"\3" + info)
    task = struct.pack("<I", 52) + bytes(range(44)) + struct.pack("<I", 0x01020304)
    write("live_client", "open_answer", b"\0" + vlis("", [("LiveStreamTask", bytes([13]) + struct.pack("<I", len(task)) + task),
                                                          ("MulticastRtspInfo", bytes([13]) + struct.pack("<I", len(info))
                                                           + info)]))
    for settings, name in ((0, "checked_frame"), (3, "lenient_frame")):
        write("live_client", name, b"\1" + bytes([settings]) + command_id + data_header()
              + block(0, 9, frame_header, b"\0\0\1\x41\x9a"))
    keep_tail = bytes(4) + struct.pack("<II", 0x9B4D, 1) + bytes(20)
    write("live_client", "admission_keep_mark", b"\2" + struct.pack("<I", 0x00090000) + b"\0\3" + bytes(8) + keep_tail)
    write("live_client", "admission_p_frame", b"\2" + struct.pack("<I", 0x00090001) + b"\2\5" + bytes(40))

    sps = h264_unit(0x67, [(66, 8), (0, 8), (30, 8), (0, 0), (0, 0), (2, 0), (1, 0), (0, 1), (19, 0), (14, 0), (1, 1),
                           (1, 1), (1, 1), (0, 0), (0, 0), (0, 0), (4, 0), (0, 1)])
    pps = h264_unit(0x68, [(0, 0), (0, 0), (0, 1), (0, 1), (0, 0), (0, 0), (0, 0), (0, 1), (0, 2), (0, 0), (0, 0),
                           (0, 0), (0, 1), (0, 1), (0, 1)])

    def slice_unit(nal_type, slice_type):
        return h264_unit((0x60 if nal_type == 5 else 0x40) | nal_type, [(0, 0), (slice_type, 0), (0, 0), (0, 4),
                                                                       (0xA55A, 16)])

    def access_unit(*units):
        return b"".join(b"\0\0\0\1" + unit for unit in units)

    timed = b"\1" + struct.pack("<q", 1000)
    write("h264_frame", "intra", timed + access_unit(b"\x09\xf0", sps, pps, slice_unit(5, 7)))
    write("h264_frame", "predicted", b"\0" + access_unit(b"\x09\xf0", slice_unit(1, 5)))
    write("h264_frame", "bi_predicted", timed + access_unit(slice_unit(1, 6), slice_unit(1, 1)))
    write("h264_frame", "intra_without_sps", timed + access_unit(slice_unit(5, 2)))


def transfer_answer_seeds():
    """Byte 0: 0x80 the field list comes first, else the count of preset Int32 fields; then the answer."""
    def text(value):
        data = value.encode() + b"\0"
        return struct.pack("<BI", 11, len(data)) + data

    def fields(*names):
        return struct.pack("<I", len(names)) + b"".join(text("T") + text(n) + struct.pack("<iii", 6, 0, 0)
                                                         for n in names)

    bookmark = struct.pack("<6i", 1, 7, 8, 9, -1, -1) + struct.pack("<qi", 100, 0)
    row = bookmark + struct.pack("<Hi", 0, 5) + struct.pack("<Hi", 1, 6) + b"\xff\xff"
    write("transfer_answer", "execute_two_fields", b"\x80" + fields("A", "B") + struct.pack("<ii", 2, 1) + row)
    write("transfer_answer", "fetch_two_rows", bytes([2, 6, 6]) + struct.pack("<ii", 0, 2) + row + row)
    write("transfer_answer", "execute_short_list", b"\x80" + struct.pack("<I", 0x7FFFFFFF) + text("T"))
    write("transfer_answer", "execute_long_name", b"\x80" + struct.pack("<I", 1) + text("T" * 60) + text("F")
          + struct.pack("<iii", 6, 0, 0))


def server_answers_seeds():
    """Byte 0 the reader (0 ping, 1 sized record, 2 directory, 3 file operation, 4 to 6 ring buffers basic,
    extended, widened, 7 media channels, 8 VCA results or with byte 1 >= 0x80 the record query), byte 1 its
    parameter, then the answer."""
    def wide(text):
        data = text.encode("utf-16-le") + b"\0\0"
        return struct.pack("<BI", 12, len(data)) + data

    file_item = (struct.pack("<i3q", 1, 2, 3, 4) + bytes(16) + bytes(4) + struct.pack("<4i", 5, 6, 7, 8)
                 + wide("C:\\db") + wide("x" * 300) + wide("") + wide("y"))
    write("server_answers", "ping_two", bytes([0, 2]) + struct.pack("<2i", 2, 1))
    write("server_answers", "sized_record", bytes([1, 40]) + struct.pack("<I", 60) + bytes(range(56)))
    write("server_answers", "directory", bytes([2, 0]) + struct.pack("<4i", 1, 2, 3, 4))
    write("server_answers", "file_operation", bytes([3, 0]) + bytes(48) + struct.pack("<I", 2) + file_item * 2)
    ring = struct.pack("<3iqI", 1, 2, 3, 4, 2)
    write("server_answers", "ring_basic", bytes([4, 0]) + ring + bytes(range(48)))
    write("server_answers", "ring_extended", bytes([5, 0]) + ring + bytes(range(96)))
    write("server_answers", "ring_widened", bytes([6, 0]) + ring + bytes(range(48)))
    write("server_answers", "media", bytes([7, 0]) + struct.pack("<qI", -1, 1) + bytes(168))
    write("server_answers", "vca_results", bytes([8, 5]) + struct.pack("<I5q", 5, 1, 2, 3, 4, 5))
    write("server_answers", "record_query", bytes([8, 0x80]) + struct.pack("<I", 2) + struct.pack("<I", 8) + b"abcd"
          + struct.pack("<I", 1700) + bytes(1696))


def setup_answers_seeds():
    """Byte 0 the reader (0 read chains, 1 hardware information, 2 user rights), byte 1 its parameter, then
    the answer."""
    import plx_package_files as tree

    root = tree.ROOT_GUID
    chain = tree.node("", [tree.node("A", [tree.i32("x", 7), tree.text("Name", "cam")])], root)
    system = tree.node("", [tree.node("System", [tree.node("MediaChannels", [])])], root)
    write("setup_answers", "read_one", bytes([0, 1]) + struct.pack("<i", 1) + chain)
    write("setup_answers", "read_two", bytes([0, 2]) + struct.pack("<i", 2) + chain + system)
    write("setup_answers", "read_count_differs", bytes([0, 1]) + struct.pack("<i", 2) + chain)
    write("setup_answers", "hardware_two", bytes([1, 0x03]) + chain + system)
    write("setup_answers", "rights", bytes([2, 0]) + struct.pack("<2i", 5, 0))


def calling_message_seeds():
    """The first message of a calling server: a whole one, one with an unenciphered password, one cut short."""
    import test_plxdbi_listener as listener

    digest = "7" * 128
    whole = listener.first_message(listener.encipher_password(digest, listener.TREE_SOURCE))
    write("calling_message", "whole", whole)
    write("calling_message", "six_characters", listener.first_message(b"\x11" * 12))
    write("calling_message", "empty_password", listener.first_message(b""))
    write("calling_message", "cut", whole[:-6])


def fetch_callback_seeds():
    """Byte 0: the fetch kind in bits 0-1, a failing server in bit 2, MaxRecords in bits 3-7; then the calls."""
    def begin(*tables):
        return bytes([0, len(tables)]) + b"".join(struct.pack("<qi", position, 0) for position in tables)

    end = b"\x01"
    row = begin(4) + b"\x08" + struct.pack("<Hq", 0, 4) + b"\x07" + struct.pack("<Hi", 1, -988) + end
    text = b"\x0d" + struct.pack("<HB", 2, 3) + "Zäh".encode("utf-16-le")
    write("fetch_callback", "two_rows", bytes([31 << 3]) + row + row)
    write("fetch_callback", "every_value", bytes([8 << 3]) + begin(1) + b"\x02\x00\x00\x01\x03\x01\x00\xc8"
          + b"\x04" + struct.pack("<HH", 2, 65000) + b"\x05" + struct.pack("<Hh", 3, -2)
          + b"\x06" + struct.pack("<HI", 4, 4000000000) + b"\x09" + struct.pack("<Hf", 5, 0.5)
          + b"\x0a" + struct.pack("<Hd", 6, -0.25) + b"\x0b\x01\x02\x03\x04\x05"
          + b"\x0c" + struct.pack("<HIHh", 7, 123, 3, -60) + text
          + b"\x0e" + struct.pack("<HB", 8, 3) + b"\x01\x02\x03"
          + b"\x0f" + struct.pack("<HB", 9, 2) + struct.pack("<qq", -1, 1 << 40) + end)
    write("fetch_callback", "deferred_filled_later", bytes([8 << 3]) + begin(2) + b"\x10" + struct.pack("<H", 1)
          + end + b"\x11\x00\x03" + struct.pack("<3q", 11, -12, 13) + b"\x11\xff" + struct.pack("<iB", 9, 1)
          + struct.pack("<q", 5))
    write("fetch_callback", "seventeen_tables", bytes([8 << 3]) + begin(*range(17)) + end)
    write("fetch_callback", "locate_where_not_found", bytes([3 | 8 << 3]) + b"\x12\xfd")
    write("fetch_callback", "server_fails_after_a_row", bytes([4 | 8 << 3]) + row + b"\x13")


def backup_encoders_seeds():
    """Rows of a transfer for each backup table: key and predicted pictures
    whose reference the encoder fetches again, events with their lists, event
    data with texts and a blob, VCA data with a text (backup_encoders_fuzz.cpp)."""
    columns = {
        0: ["SampleID", "ChannelID", "TimeStamp", "Time", "MediaClass", "MediaSubClass", "DifferentialType",
            "MediaFlags", "EventIDs", "EventTypeIDs", "PrehistEventID", "PrehistEventTypeID", "SampleData",
            "BackLink", "RingNo", "ArchiveLevel"],
        1: ["EventID", "EventTypeID", "StartTime", "PrehistTime", "StopTime", "StopHintID", "MediaChannels",
            "ForeignKey"],
        2: ["EventDataID", "EventID", "EventTypeID", "EventDataTime", "EventDataKind", "EventInt32_A",
            "EventInt32_B", "EventInt32_C", "EventInt32_D", "EventInt64_A", "EventInt64_B", "EventInt64_C",
            "EventInt64_D", "EventDouble_A", "EventDouble_B", "EventTime_A", "EventTime_B", "EventString_A",
            "EventString_B", "EventString_C", "EventString_D", "FirstUser", "SecondUser", "WindowsUser",
            "WindowsHost", "EventData"],
        5: ["DataID", "DataKind", "ChannelID", "StartTime", "EndTime", "XLeft", "YTop", "XRight", "YBottom", "Data"],
    }

    def chunk(length, fill, next_offset=0):
        data = bytearray([fill]) * length
        struct.pack_into("<HI", data, 10, 80, length)
        struct.pack_into("<I", data, 36, next_offset)
        return bytes(data)

    def rows(kind, records):
        out = bytearray(struct.pack("<ii", 0, len(records)))
        for record in records:
            out += bytes(16) + struct.pack("<q", 0)
            for name, (form, value) in record.items():
                out += struct.pack("<H", columns[kind].index(name))
                if form == "q":
                    out += struct.pack("<q", value)
                elif form == "B":
                    out += struct.pack("<B", value)
                elif form == "i":
                    out += struct.pack("<i", value)
                elif form == "d":
                    out += struct.pack("<d", value)
                elif form == "time":
                    out += struct.pack("<IHh", value & 0xFFFFFFFF, value >> 32, 60)
                elif form == "text":
                    units = value.encode("utf-16-le")
                    out += struct.pack("<i", len(units) // 2) + units + b"\0\0"
                else:  # blob or list: the data right after its header (positions count the answer flag)
                    data = value if form == "blob" else b"".join(struct.pack("<q", v) for v in value)
                    count = len(data) if form == "blob" else len(value)
                    out += struct.pack("<II", count, 1 + len(out) + 8) + data
            out += struct.pack("<H", 0xFFFF)
        return bytes([kind]) + bytes(out)

    def picture(sample_id, sub_class, kind, back_link, blob):
        return {"SampleID": ("q", sample_id), "ChannelID": ("q", 5), "Time": ("time", 1000), "MediaClass": ("B", 0),
                "MediaSubClass": ("B", sub_class), "DifferentialType": ("B", kind), "BackLink": ("q", back_link),
                "EventIDs": ("list", [7, 0, 8]), "SampleData": ("blob", blob)}
    write("backup_encoders", "single_reference",
          rows(0, [picture(10, 4, 0, 0, chunk(100, 1)), picture(11, 4, 1, 10, chunk(90, 2))]))
    write("backup_encoders", "chain",
          rows(0, [picture(20, 8, 4, 0, chunk(96, 3, 96) + chunk(112, 4)), picture(21, 8, 1, 20, chunk(80, 5)),
                   picture(23, 8, 1, 20, chunk(100, 6))]))
    write("backup_encoders", "events",
          rows(1, [{"EventID": ("q", 7), "EventTypeID": ("q", 55), "StartTime": ("time", 5000),
                    "MediaChannels": ("list", [5, 6]), "ForeignKey": ("q", -1)}]))
    write("backup_encoders", "event_data",
          rows(2, [{"EventDataID": ("q", 30), "EventID": ("q", 7), "EventDataKind": ("i", 3),
                    "EventString_A": ("text", "alarm"), "FirstUser": ("text", "x"), "EventDouble_A": ("d", 1.5),
                    "EventData": ("blob", b"payload")}]))
    write("backup_encoders", "vca_data",
          rows(5, [{"DataID": ("q", 1), "ChannelID": ("q", 5), "XLeft": ("d", 0.25), "Data": ("text", "<a/>")}]))


def gate_seeds():
    """A gate client's connection: set 12's commands, refusals, aborts, a channel, HTTP pages."""
    from test_framework_buffers import fixed, text8, text16, vlis
    from test_framework_login import command_id
    from test_framework_wire import INT32, int_list, packet

    action = command_id(12, 1) + text8("CrossSwitch(3,4,0)")
    wide_action = command_id(12, 1) + text16("OpenContact(5)")
    wrong_check = bytearray(command_id(12, 1))
    wrong_check[6] ^= 0xFF
    write("gate", "commands_and_refusals", packet(1, action, request_id=5) + packet(1, command_id(12, 3), request_id=6)
          + packet(1, command_id(13, 1), request_id=7) + packet(1, b"\x65" + command_id(12, 1)[1:], request_id=8)
          + packet(1, bytes(wrong_check), request_id=9) + packet(1, command_id(12, 1)[:4], request_id=10)
          + packet(0, wide_action) + packet(1, command_id(12, 1), request_id=11))
    # Abort requests name a request of the connection; none is running.
    write("gate", "abort_requests", packet(3, command_id(12, 1) + struct.pack("<i", 3), request_id=5)
          + packet(3, command_id(12, 1), request_id=6) + packet(1, action, request_id=7))

    def info(request_type, handler=12):
        return vlis("logicalChannelrequest", [("requesttype", fixed(INT32, request_type)),
                                              ("handler", fixed(INT32, handler)), ("description", text16("gate"))]) \
            + vlis("", [])

    open_channel = packet(7, int_list("logicalChannelrequest", ("receiver", 12), ("operation", 1)), request_id=0x21)
    close_channel = packet(7, int_list("logicalChannelrequest", ("logicalChannel", 1), ("operation", 2)),
                           request_id=0x24)
    write("gate", "channel_notifications", open_channel + packet(9, info(1), request_id=0x22, channel=1)
          + packet(1, action, request_id=5) + packet(1, wide_action, request_id=6, channel=1)
          + packet(9, info(2), request_id=0x23, channel=1) + close_channel + packet(1, action, request_id=7))
    write("gate", "notice_for_all_sets", open_channel + packet(9, info(1, -1), request_id=0x22, channel=1)
          + packet(1, action, request_id=5) + packet(9, info(1, 13), request_id=0x23, channel=1))
    write("gate", "http_pages", b"GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /x/dump.html HTTP/1.1\r\n\r\n"
          b"GET /ModifyChannel?c=1 HTTP/1.1\r\n\r\nGET /status/Index.HTML HTTP/1.1\r\n\r\n")
    # Requests that reach the pages themselves: HTTP heads in packets of the HTTP request type (after
    # "GET " on the wire the port asks for NTLM first, which no seed can answer).
    write("gate", "http_request_packets", packet(6, b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
          + packet(6, b"GET /x/dump.html HTTP/1.1\r\n\r\n") + packet(6, b"GET /ModifyChannel?c=1 HTTP/1.1\r\n\r\n")
          + packet(6, b"GET /status/Index.HTML HTTP/1.1\r\n\r\n"))
    write("gate", "http_without_blanks", b"GET\r\n\r\n")
    write("gate", "packet_then_http", packet(1, action, request_id=5) + b"GET /a?b HTTP/1.1\r\n\r\n")


def udp_client_seeds():
    """Discovery replies the client library's information thread receives (byte 0 even: framed here)."""
    guid = f_i64(0x1716151413121110) + f_i64(0x1F1E1D1C1B1A1918)
    stamp = b"\x8c" + struct.pack("<ii", 3600000, 45000)
    special = f_u32(1) + f_str("io-1") + f_i32(1)
    server_lists = (f_str("srv") + guid + f_i32(1) + f_i32(1) + f_i32(1) + f_i32(6) + f_i32(81) + stamp + special
                    + f_u32(0) + special + f_u32(2) + f_str("peer-a") + guid + f_i32(1) + f_i32(1) + f_str("peer-b")
                    + guid + f_i32(0) + f_i32(0))
    write("udp_client", "server_info_lists", b"\0" + struct.pack("<I", 4163) + server_lists)
    # Entries without the alive flag: read again and counted alive.
    write("udp_client", "server_info_without_alive", b"\0" + struct.pack("<I", 4163) + f_str("srv") + guid
          + f_i32(0) + f_i32(1) + f_i32(1) + f_i32(6) + f_i32(81) + stamp + special + special + special + f_u32(1)
          + f_str("peer-a") + guid + f_i32(1))
    write("udp_client", "server_info_plain", b"\0" + struct.pack("<I", 4163) + f_str("srv") + guid + f_i32(0)
          + f_i32(0) + f_i32(0))
    write("udp_client", "client_info", b"\0" + struct.pack("<I", 4164) + f_str("pc") + guid + f_str("Viewer")
          + f_str("") + f_str("127.0.0.1") + f_str("Sysadmin") + f_u32(1) + f_str("srv") + guid + f_i32(1)
          + f_i32(1))
    # The 32-bit fields at their largest beside the session id's bytes.
    most = f_i32(0x7FFFFFFF)
    write("udp_client", "server_info_largest_fields", b"\0" + struct.pack("<I", 4163) + f_str("srv") + guid + f_i32(1)
          + f_i32(1) + f_i32(1) + f_i32(6) + f_i32(81) + b"\x8c" + most + most + special + f_u32(0) + f_u32(0) + f_u32(1)
          + f_str("peer-a") + guid + most + most)
    write("udp_client", "client_info_largest_fields", b"\0" + struct.pack("<I", 4164) + f_str("pc") + guid
          + f_str("Viewer") + f_str("") + f_str("127.0.0.1") + f_str("Sysadmin") + f_u32(1) + f_str("srv") + guid
          + most + most)
    write("udp_client", "get_client_info", b"\0" + struct.pack("<I", 4162) + f_str("10.0.0.5") + f_i32(7705))
    write("udp_client", "unknown_and_short", b"\0" + struct.pack("<I", 4160) + f_str("host5"))
    write("udp_client", "framed_as_sent", b"\1" + frame(4164, f_str("pc") + guid + f_str("Viewer") + f_str("")
                                                         + f_str("") + f_str("") + f_u32(0)))


def raw_driver_seeds():
    """Server messages to the raw text device: [settings][pre][post][amble bytes][text or message]."""
    def device(settings, pre, post, text):
        return bytes([settings, len(pre), len(post)]) + pre + post + text

    write("raw_driver", "escaped_ambles_checksum", device(0x08, b"\\x02", b"\\x03\\r\\n", b"CAM 1\\tDOOR"))
    write("raw_driver", "arabic_lines", device(0x02, b"", b"\\r\\n", b"\xe1\xe3\xc7\r\n12,3\r\n(\xc8)"))
    write("raw_driver", "arabic_mode_four_long_lines", device(0x04, b"<", b">", b"\xc8\xf8\xc8 " * 40))
    write("raw_driver", "activity", device(0x21, b"", b"", b"\\000zero"))
    write("raw_driver", "binary_send_raw_data", device(0x10, b"[", b"]", encode_message(1, 92, [("q", 1), ("s", "Raw"),
                                                                                              ("s", "hello")])))
    write("raw_driver", "binary_other_action", device(0x18, b"", b"", encode_message(1, 100, [("i", 11), ("i", 21),
                                                                                             ("i", 0)])))


if __name__ == "__main__":
    main()


