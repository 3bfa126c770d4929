#!/usr/bin/env python3
"""Prints every record of an unencrypted platform backup file, one line each,
as the format's peer reads it: "cluster=C slot=S kind=K index=J Field=value ...".
Numbers in decimal, times as milliseconds/bias, ID lists as [a,b] with their
offset as Field@, texts URL-quoted, blobs (read from the blob run) in hex. A
file the peer refuses prints "invalid: <reason>" and exits 1."""

import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_backup_peer as peer  # noqa: E402

ID_LISTS = {"EventIDs", "EventTypeIDs", "MediaChannels"}
SHORT_TEXTS = {"EventName", "Description", "ChannelName", "EventString_A", "EventString_B", "EventString_C",
               "EventString_D", "FirstUser", "SecondUser", "WindowsUser", "WindowsHost"}
LONG_TEXTS = {"Data", "DewarpSettings", "PrivacyMaskingSettings"}
BLOBS = {"TPlxSamplesRecord": ("SampleDataLength", "SampleDataUnit"),
         "TPlxEventDataRecord": ("EventDataLength", "EventDataUnit")}


def render(name, value, area, record_type, run_base, data):
    if name in ID_LISTS:
        offset, count = value
        ids = [peer.parse_id(area[offset + 6 * i:offset + 6 * i + 6]) for i in range(count)]
        return ["%s=[%s]" % (name, ",".join(str(i) for i in ids)), "%s@=%d" % (name, offset)]
    if name in SHORT_TEXTS:
        offset, count = value
        text = bytes(area[offset:offset + 2 * count]).decode("utf-16-le", errors="replace")
        return ["%s=%s" % (name, urllib.parse.quote(text, safe="#")), "%s#=%d" % (name, count)]
    if name in LONG_TEXTS:
        offset, length = value
        raw = bytes(area[offset:offset + length])
        return ["%s=%s" % (name, urllib.parse.quote(raw.decode("utf-8", errors="replace"), safe="#")),
                "%s#=%d" % (name, length)]
    if isinstance(value, tuple):
        return ["%s=%d/%d" % (name, value[0], value[1])]
    return ["%s=%s" % (name, value)]


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        parsed = peer.parse_file(data)
    except AssertionError as error:
        print("invalid: %s" % error)
        return 1
    for ci, cluster in enumerate(parsed["clusters"]):
        run_base = cluster["header"]["run_base"]
        print("cluster=%d slots=%d run_base=%d" % (ci, len(cluster["slots"]), run_base))
        for si, slot in enumerate(cluster["slots"]):
            kind = slot["header"]["type"]
            record_type = peer.PLATFORM_RECORD_OF_KIND[kind]
            area = slot["data"]
            for j, record in enumerate(slot["records"]):
                parts = ["cluster=%d slot=%d kind=%d index=%d" % (ci, si, kind, j)]
                for name, value in record.items():
                    if name == "valid":
                        continue
                    parts += render(name, value, area, record_type, run_base, data)
                if record_type in BLOBS:
                    length_name, unit_name = BLOBS[record_type]
                    at = run_base + 16 * record[unit_name]
                    parts.append("blob=%s" % data[at:at + record[length_name]].hex())
                print(" ".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
