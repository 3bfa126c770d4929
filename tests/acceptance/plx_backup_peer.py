"""An independent peer of the backup file format: builders and parsers of its
headers, records, references and checksums, the encryption of a unit, and a
whole file from a description. Written from the format's tables with struct.

All integers little-endian; GUIDs in the Windows binary form (uuid bytes_le).
CRC-32 (0xEDB88320) and CRC-32C (0x82F63B78) are raw registers: preset
0xFFFFFFFF, no final complement. The older layout's records carry a CRC-16:
register = ((register << 8) | byte) XOR T[register >> 8] over the table of
0x1021, preset 0.

Platform file: header (4096) at 0, user block at 4096 (reserved size a
multiple of 4096), then per session blob run, cluster, blob run, cluster ...
A cluster: header (4096), n slot headers (4096), n slot data areas (0x40000).
Encrypted units (restart value low, high): slot headers and slot data areas
with their own file position, the user block with the file identifier's first
two uint32, a blob with the value its record gives. RC4 restarts its key
stream; AES-256-CBC (openssl command) takes the chaining value low, high,
~low, ~high; Salsa20/20 the nonce (low, high). AES and Salsa20 keys are
SHA-256 of the key material, RC4 takes the material; a key from the file
identifier is the material SHA-256(identifier).
"""
import hashlib
import struct
import uuid

from zantor_crypto_peer import Salsa20, openssl

# -- checksums ----------------------------------------------------------------


def _reflected_table(polynomial):
    table = []
    for i in range(256):
        value = i
        for _ in range(8):
            value = (value >> 1) ^ polynomial if value & 1 else value >> 1
        table.append(value)
    return table


_CRC32 = _reflected_table(0xEDB88320)
_CRC32C = _reflected_table(0x82F63B78)


def _crc16_table():
    table = []
    for i in range(256):
        value = i << 8
        for _ in range(8):
            value = ((value << 1) ^ 0x1021) if value & 0x8000 else value << 1
        table.append(value & 0xFFFF)
    return table


_CRC16 = _crc16_table()


def _reflected(table, data):
    register = 0xFFFFFFFF
    for byte in data:
        register = (register >> 8) ^ table[(register ^ byte) & 0xFF]
    return register


def crc32(data):
    return _reflected(_CRC32, data)


def crc32c(data):
    return _reflected(_CRC32C, data)


def crc16(data):
    register = 0
    for byte in data:
        register = (((register << 8) | byte) & 0xFFFF) ^ _CRC16[register >> 8]
    return register


# -- constants ------------------------------------------------------------------


def guid(text):
    return uuid.UUID(text).bytes_le


FORMAT_GUID = guid("ABA83526-1363-4188-92BF-A48AEC475DEE")
TRAILER_GUID = guid("8A0E10B2-9C00-4A0C-947F-2FAF619E4B91")
CLUSTER_GUID = guid("9C16E534-1669-42E5-A465-9D5817BBAFFC")
SLOT_GUID = guid("9A0EED14-3B1E-4638-9FD8-A32F53EAB004")
OLDER_CLUSTER_GUID = guid("6135280C-A2FC-430E-A2EF-34BD99159FCC")
OLDER_SLOT_GUID = guid("B9816732-DA68-46F3-A25F-080F09F62C8F")

PAGE = 4096
OLDER_HEADER = 2048
SLOT_SIZE = 0x40000
OLDER_SLOT_SIZE = 0x10000
NONE, RC4, AES, SALSA20 = 0, 1, 2, 3
SAMPLES, EVENTS, EVENT_DATA, EVENT_TYPES, MEDIA_CHANNELS, VCA_DATA = range(6)
DIRECTORY = [(SAMPLES, "Samples", 72), (EVENTS, "Events", 64), (EVENT_DATA, "EventData", 168),
             (EVENT_TYPES, "EventTypes", 32), (MEDIA_CHANNELS, "MediaChannels", 48), (VCA_DATA, "VCAData", 96)]
OLDER_RECORD_SIZE = {SAMPLES: 80, EVENTS: 64, EVENT_DATA: 144, EVENT_TYPES: 32, MEDIA_CHANNELS: 32}
MAX_MILLISECONDS = 18902592000000  # 2200-01-01 00:00 UTC


def round_up(value, unit=PAGE):
    return (value + unit - 1) // unit * unit


# -- fields -------------------------------------------------------------------
# A layout is a list of (name, offset, form); forms are struct codes, "id"
# (uint32 low, uint16 high), "time" (date-time field: (milliseconds, bias)),
# "short" and "long" ((offset, count)), "ref" (older: (byte offset, count)),
# "guid" (16 bytes), "s36" (zero-padded name).

_STRUCT = {"B": 1, "H": 2, "h": 2, "I": 4, "i": 4, "Q": 8, "q": 8, "d": 8}


def short_ref(offset, count):
    return struct.pack("<I", offset << 12 | count)


def parse_short_ref(data):
    (word,) = struct.unpack("<I", data[:4])
    return word >> 12, word & 0xFFF


def long_ref(offset, length):
    return struct.pack("<IB", (offset & 0xFFF) << 20 | length, offset >> 12)


def parse_long_ref(data):
    w, h = struct.unpack("<IB", data[:5])
    return (w >> 20) + h * 4096, w & 0xFFFFF


def older_ref(offset, count):
    assert offset % 4 == 0
    return struct.pack("<HH", count, offset // 4)


def parse_older_ref(data):
    count, units = struct.unpack("<HH", data[:4])
    return units * 4, count


def pack_time(milliseconds, bias):
    return struct.pack("<IHh", milliseconds & 0xFFFFFFFF, milliseconds >> 32, bias)


def parse_time(data):
    low, high, bias = struct.unpack("<IHh", data[:8])
    return high << 32 | low, bias


def pack_id(value):
    return struct.pack("<IH", value & 0xFFFFFFFF, value >> 32)


def parse_id(data):
    low, high = struct.unpack("<IH", data[:6])
    return high << 32 | low


_FORMS = {
    "id": (6, pack_id, parse_id),
    "time": (8, lambda v: pack_time(*v), parse_time),
    "short": (4, lambda v: short_ref(*v), parse_short_ref),
    "long": (5, lambda v: long_ref(*v), parse_long_ref),
    "ref": (4, lambda v: older_ref(*v), parse_older_ref),
    "guid": (16, bytes, bytes),
    "s36": (36, lambda v: v.encode("ascii").ljust(36, b"\0"), lambda b: b.rstrip(b"\0").decode("ascii")),
}


def _width(form):
    return _FORMS[form][0] if form in _FORMS else _STRUCT[form]


def pack_fields(layout, size, values):
    out = bytearray(size)
    for name, offset, form in layout:
        if name not in values:
            continue
        if form in _FORMS:
            data = _FORMS[form][1](values[name])
        else:
            data = struct.pack("<" + form, values[name])
        assert len(data) == _width(form), name
        out[offset:offset + len(data)] = data
    return out


def parse_fields(layout, data):
    values = {}
    for name, offset, form in layout:
        chunk = bytes(data[offset:offset + _width(form)])
        values[name] = _FORMS[form][2](chunk) if form in _FORMS else struct.unpack("<" + form, chunk)[0]
    return values


# -- headers --------------------------------------------------------------------

FILE_HEADER = [
    ("magic", 0, "guid"), ("crc32", 16, "I"), ("size", 20, "I"), ("created", 24, "Q"), ("file_id", 32, "guid"),
    ("version", 48, "I"), ("tables", 52, "I"), ("first_cluster", 56, "Q"), ("cipher", 64, "I"),
    ("flags", 68, "I"), ("user_reserved", 72, "Q"), ("user_position", 80, "Q"), ("user_length", 88, "I"),
    ("user_crc", 92, "I"), ("backup_id", 96, "guid"), ("crc32c", 4076, "I"), ("trailer", 4080, "guid")]
TABLE_ENTRY = [("kind", 0, "I"), ("one", 4, "I"), ("record_size", 8, "I"), ("name", 12, "s36")]
CLUSTER_HEADER = [
    ("magic", 0, "guid"), ("crc32c", 16, "I"), ("size", 20, "I"), ("file_id", 24, "guid"), ("source1", 40, "guid"),
    ("source2", 56, "guid"), ("own", 72, "Q"), ("next", 80, "Q"), ("data_start", 88, "Q"), ("run_base", 96, "Q"),
    ("slot_size", 104, "I"), ("slot_count", 108, "H"), ("sequence", 112, "I"), ("session_start", 120, "Q")]
SLOT_HEADER = [
    ("magic", 0, "guid"), ("crc32c", 16, "I"), ("size", 20, "I"), ("source1", 24, "guid"), ("source2", 40, "guid"),
    ("file_id", 56, "guid"), ("slot_size", 72, "I"), ("index", 76, "B"), ("type", 77, "B"),
    ("record_size", 78, "H"), ("records", 80, "I"), ("used", 84, "I")]
OLDER_CLUSTER_HEADER = [
    ("magic", 0, "guid"), ("crc32", 16, "I"), ("size", 20, "I"), ("file_id", 24, "guid"), ("own", 72, "Q"),
    ("next", 80, "Q"), ("data_start", 88, "Q"), ("run_base", 96, "Q"), ("slot_size", 104, "I"), ("slot_count", 108, "B")]
OLDER_SLOT_HEADER = [
    ("magic", 0, "guid"), ("crc32", 16, "I"), ("size", 20, "I"), ("file_id", 56, "guid"), ("slot_size", 72, "I"),
    ("index", 76, "B"), ("type", 77, "B"), ("records", 80, "I")]


def finish_file_header(header, platform=True):
    """+4076 first (platform), then +16."""
    if platform:
        header[4076:4080] = struct.pack("<I", crc32c(header[20:4076]))
    header[16:20] = struct.pack("<I", crc32(header[20:4096]))
    return header


def file_header(platform=True, **values):
    """A finished file header; platform defaults: version 1000, 6 tables, trailer."""
    fields = {"magic": FORMAT_GUID, "size": PAGE, "user_position": PAGE, "user_crc": 0xFFFFFFFF,
              "file_id": bytes(range(16)), "backup_id": bytes(16)}
    if platform:
        fields.update(version=1000, tables=6, trailer=TRAILER_GUID)
    else:
        fields.update(version=1)
    fields.update(values)
    header = pack_fields(FILE_HEADER, PAGE, fields)
    if platform:
        for i, (kind, name, size) in enumerate(DIRECTORY):
            at = 2560 + 48 * i
            header[at:at + 48] = pack_fields(TABLE_ENTRY, 48, {"kind": kind, "one": 1, "record_size": size, "name": name})
    return finish_file_header(header, platform)


def parse_file_header(data):
    values = parse_fields(FILE_HEADER, data)
    values["directory"] = [parse_fields(TABLE_ENTRY, data[2560 + 48 * i:2608 + 48 * i])
                           for i in range(min(values["tables"], 6))]
    values["crc32_ok"] = values["crc32"] == crc32(data[20:4096])
    values["crc32c_ok"] = values["crc32c"] == crc32c(data[20:4076])
    return values


def header_crc(layout, data):
    """The header's own checksum over +20 up to its end (CRC-32C platform, CRC-32 older)."""
    return crc32c(data[20:]) if layout is CLUSTER_HEADER or layout is SLOT_HEADER else crc32(data[20:])


def build_header(layout, values, seal=True):
    """The header's bytes; seal writes its checksum at +16."""
    platform = layout in (CLUSTER_HEADER, SLOT_HEADER)
    data = pack_fields(layout, PAGE if platform else OLDER_HEADER, values)
    if seal:
        data[16:20] = struct.pack("<I", header_crc(layout, data))
    return data


def _overrides(layout, description):
    names = {field[0] for field in layout}
    return {k: v for k, v in description.items() if k in names}


def parse_header(layout, data):
    values = parse_fields(layout, data)
    values["crc_ok"] = struct.unpack("<I", bytes(data[16:20]))[0] == header_crc(layout, data)
    return values


# -- records --------------------------------------------------------------------

RECORDS = {
    "TPlxSamplesRecord": (72, [
        ("SampleID", 4, "id"), ("ChannelID", 10, "id"), ("TimeStamp", 16, "q"), ("Time", 24, "time"),
        ("SampleDataLength", 32, "I"), ("SampleDataUnit", 36, "I"), ("MediaClass", 40, "B"),
        ("MediaSubClass", 41, "B"), ("DifferentialType", 42, "B"), ("MediaFlags", 43, "B"),
        ("EventTypeIDs", 44, "short"), ("EventIDs", 48, "short"), ("PrehistEventTypeID", 52, "id"),
        ("PrehistEventID", 58, "id"), ("BackLink", 64, "id"), ("RingNo", 70, "B"), ("RingArchiveLevel", 71, "B")]),
    "TPlxEventsRecord": (64, [
        ("EventID", 4, "id"), ("EventTypeID", 10, "id"), ("StartTime", 16, "time"), ("PrehistTime", 24, "time"),
        ("StopTime", 32, "time"), ("ForeignKey", 40, "q"), ("MediaChannels", 48, "short"), ("StopHintID", 52, "id"),
        ("Flags", 58, "B")]),
    "TPlxEventDataRecord": (168, [
        ("EventDataID", 4, "id"), ("EventID", 10, "id"), ("EventDataTime", 16, "time"),
        *((f"EventInt32_{c}", 24 + 4 * i, "i") for i, c in enumerate("ABCD")),
        *((f"EventInt64_{c}", 40 + 8 * i, "q") for i, c in enumerate("ABCD")),
        ("EventDouble_A", 72, "d"), ("EventDouble_B", 80, "d"), ("EventTime_A", 88, "time"),
        ("EventTime_B", 96, "time"),
        *((name, 104 + 4 * i, "short") for i, name in enumerate(
            ["EventString_A", "EventString_B", "EventString_C", "EventString_D", "FirstUser", "SecondUser",
             "WindowsUser", "WindowsHost"])),
        ("EventDataLength", 136, "I"), ("EventDataUnit", 140, "I"), ("EventTypeID", 144, "id"),
        ("EventDataKind", 160, "i"), ("Presence", 164, "I")]),
    "TPlxVCADataRecord": (96, [
        ("DataID", 4, "id"), ("ChannelID", 10, "id"), ("StartTime", 16, "time"), ("EndTime", 24, "time"),
        ("XLeft", 32, "d"), ("YTop", 40, "d"), ("XRight", 48, "d"), ("YBottom", 56, "d"), ("DataKind", 64, "I"),
        ("Presence", 68, "B"), ("Data", 70, "long")]),
    "TPlxEventTypesRecord": (32, [("EventTypeID", 4, "id"), ("EventName", 24, "short"), ("Description", 28, "short")]),
    "TPlxMediaChannelsRecord": (48, [
        ("ChannelID", 4, "id"), ("DewarpSettings", 10, "long"), ("PrivacyMaskingSettings", 15, "long"),
        ("GlobalNumber", 20, "I"), ("ChannelName", 24, "short"), ("Description", 28, "short"), ("Flags", 32, "B"),
        ("PrivacyMaskingMode", 34, "B")]),
    "TCompatSamplesRecord": (80, [
        ("Flags", 2, "B"), ("SampleID", 4, "id"), ("ChannelID", 10, "id"), ("TimeStamp", 16, "q"),
        ("Time", 24, "time"), ("MediaClass", 32, "B"), ("MediaSubClass", 33, "B"), ("DifferentialType", 34, "B"),
        ("MediaFlags", 35, "B"), ("EventIDs", 36, "ref"), ("SampleDataLength", 40, "I"), ("SampleDataUnit", 44, "I"),
        ("BackLink", 56, "id"), ("PrehistEventID", 62, "id"), ("EventTypeIDs", 68, "ref"),
        ("PrehistEventTypeID", 72, "id")]),
    "TCompatEventsRecord": (64, [
        ("Flags", 2, "B"), ("EventID", 4, "id"), ("EventTypeID", 10, "id"), ("StartTime", 16, "time"),
        ("PrehistTime", 24, "time"), ("StopTime", 32, "time"), ("StopHintID", 40, "id"), ("ForeignKeyLow", 46, "I"),
        ("ForeignKeyMid", 50, "H"), ("MediaChannels", 52, "ref"), ("ForeignKeyHigh", 62, "H")]),
    "TCompatEventDataRecord": (144, [
        ("Presence", 2, "H"), ("EventDataID", 6, "id"), ("EventID", 12, "id"), ("EventTypeID", 18, "id"),
        ("EventDataTime", 24, "time"),
        *((f"EventInt32_{c}", 32 + 4 * i, "i") for i, c in enumerate("ABCD")),
        *((f"EventInt64_{c}", 48 + 8 * i, "q") for i, c in enumerate("ABCD")),
        ("EventDouble_A", 80, "d"), ("EventDouble_B", 88, "d"), ("EventTime_A", 96, "time"),
        ("EventTime_B", 104, "time"), ("EventString_A", 112, "ref"), ("EventString_B", 116, "ref"),
        ("EventDataLength", 120, "I"), ("EventDataUnit", 124, "I"), ("EventDataKind", 128, "I")]),
    "TCompatEventTypesRecord": (32, [("EventTypeID", 4, "id"), ("EventName", 24, "ref"), ("Description", 28, "ref")]),
    "TCompatMediaChannelsRecord": (32, [
        ("Flags", 2, "B"), ("ChannelID", 4, "id"), ("PrivacyMaskingMode", 10, "B"), ("DewarpSettings", 12, "ref"),
        ("PrivacyMaskingSettings", 16, "ref"), ("GlobalNumber", 20, "I"), ("ChannelName", 24, "ref"),
        ("Description", 28, "ref")]),
}
PLATFORM_RECORD_OF_KIND = ["TPlxSamplesRecord", "TPlxEventsRecord", "TPlxEventDataRecord", "TPlxEventTypesRecord",
                           "TPlxMediaChannelsRecord", "TPlxVCADataRecord"]
OLDER_RECORD_OF_KIND = ["TCompatSamplesRecord", "TCompatEventsRecord", "TCompatEventDataRecord",
                        "TCompatEventTypesRecord", "TCompatMediaChannelsRecord"]
# The date-time field each record's check tests.
TIME_CHECKED = {"TPlxSamplesRecord": 24, "TPlxEventsRecord": 16, "TPlxEventDataRecord": 16,
                "TCompatSamplesRecord": 24, "TCompatEventsRecord": 16, "TCompatEventDataRecord": 24}


def is_older(record_type):
    return record_type.startswith("TCompat")


def seal_record(record_type, data):
    """Writes the record's checksum at +0."""
    if is_older(record_type):
        data[0:2] = struct.pack("<H", crc16(data[2:]))
    else:
        data[0:4] = struct.pack("<I", crc32c(data[4:]))
    return data


def pack_record(record_type, **values):
    size, layout = RECORDS[record_type]
    return seal_record(record_type, pack_fields(layout, size, values))


def time_valid(milliseconds, bias):
    return -840 <= bias <= 840 and milliseconds <= MAX_MILLISECONDS


def parse_record(record_type, data):
    """The fields and "valid" (size, checksum and the time check)."""
    size, layout = RECORDS[record_type]
    values = parse_fields(layout, data)
    if is_older(record_type):
        ok = struct.unpack("<H", bytes(data[0:2]))[0] == crc16(data[2:])
    else:
        ok = struct.unpack("<I", bytes(data[0:4]))[0] == crc32c(data[4:])
    if record_type in TIME_CHECKED:
        ok = ok and time_valid(*parse_time(data[TIME_CHECKED[record_type]:]))
    values["valid"] = ok and len(data) >= 8
    return values


# -- variable area ----------------------------------------------------------------


class SlotArea:
    """One slot data area: records from 0, parts from the end; a part already in
    the used area is found at its lowest offset."""

    def __init__(self, record_size, size=SLOT_SIZE):
        self.data = bytearray(size)
        self.size = size
        self.record_size = record_size
        self.count = 0
        self.used = 0

    def fits(self, length=0):
        return self.count * self.record_size + self.record_size + self.used + length <= self.size

    def part(self, data):
        if not data:
            return 0
        start = self.size - self.used
        found = bytes(self.data[start:]).find(data)
        if found >= 0:
            return start + found
        if not self.fits(len(data)):
            return None
        self.used += len(data)
        at = self.size - self.used
        self.data[at:at + len(data)] = data
        return at

    def add(self, record):
        at = self.count * self.record_size
        self.data[at:at + len(record)] = record
        self.count += 1


# -- encryption -------------------------------------------------------------------


def rc4_stream(key, count):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for _ in range(count):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def restart_iv(low, high):
    return struct.pack("<4I", low, high, ~low & 0xFFFFFFFF, ~high & 0xFFFFFFFF)


def aes_cbc(key, iv, data, decrypt=False):
    return openssl("enc", "-d" if decrypt else "-e", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", iv.hex(),
                   data=bytes(data))


def crypt_unit(cipher, material, data, restart, decrypt=False):
    """One unit en- or deciphered with the restart value (low, high)."""
    low, high = restart & 0xFFFFFFFF, restart >> 32
    if cipher == RC4:
        return bytes(a ^ b for a, b in zip(data, rc4_stream(material, len(data))))
    key = hashlib.sha256(material).digest()
    if cipher == AES:
        return aes_cbc(key, restart_iv(low, high), data, decrypt)
    if cipher == SALSA20:
        return Salsa20(key, struct.pack("<II", low, high)).crypt(bytes(data))
    return bytes(data)


def file_id_material(file_id):
    return hashlib.sha256(file_id).digest()


# -- whole files --------------------------------------------------------------------


def build_file(sessions, cipher=NONE, key=None, key_from_id=False, file_id=bytes(range(16)), flags=0,
               user_block=None, backup_id=bytes(16), created=0, slot_restart=None, sources=(b"\x11" * 16, b"\x22" * 16),
               slot_size=SLOT_SIZE):
    """A platform file. sessions: [[cluster, ...], ...]; a cluster is a dict with
    "slots" ([slot]), optional "blobs" ([(bytes, restart)]), "session_start" and
    header overrides (any CLUSTER_HEADER name); a slot is a dict with "kind",
    "area" (a SlotArea), optional "index_record" (bytes at +96, or True for the
    area's own) and header overrides (SLOT_HEADER names, "records" and "used"
    taken from the area). key_from_id sets flags bit 0 and keys the file
    with SHA-256 of the identifier. slot_restart(position) gives the restart
    value of a slot header (default: its own position). slot_size: the
    clusters' slot data size (the areas must have that size). Returns the bytes."""
    if key_from_id:
        flags |= 1
        material = file_id_material(file_id)
    else:
        flags &= ~1
        material = key
    out = bytearray(PAGE)
    user = {"user_crc": 0xFFFFFFFF}
    if user_block:
        reserved = round_up(len(user_block))
        user = {"user_reserved": reserved, "user_length": len(user_block), "user_crc": crc32c(user_block)}
        padded = bytes(user_block) + bytes(round_up(len(user_block), 16) - len(user_block))
        restart = struct.unpack("<Q", file_id[:8])[0]
        body = crypt_unit(cipher, material, padded, restart) if cipher else padded
        out += body + bytes(reserved - len(body))
    clusters = []
    for session in sessions:
        for sequence, cluster in enumerate(session):
            run_base = len(out)
            run = bytearray()
            for blob, restart in cluster.get("blobs", []):
                padded = bytes(blob) + bytes(round_up(len(blob), 16) - len(blob))
                run += crypt_unit(cipher, material, padded, restart) if cipher else padded
            out += run + bytes(round_up(len(run)) - len(run))
            own = len(out)
            slots = cluster["slots"]
            n = len(slots)
            values = {"magic": CLUSTER_GUID, "size": PAGE, "file_id": file_id, "source1": sources[0],
                      "source2": sources[1], "own": own, "next": 0, "data_start": own + (n + 1) * PAGE,
                      "run_base": run_base, "slot_size": slot_size, "slot_count": n, "sequence": sequence,
                      "session_start": cluster.get("session_start", 0)}
            values.update(_overrides(CLUSTER_HEADER, cluster))
            headers = bytearray()
            areas = bytearray()
            for i, slot in enumerate(slots):
                area = slot["area"]
                slot_values = {"magic": SLOT_GUID, "size": PAGE, "source1": sources[0], "source2": sources[1],
                               "file_id": file_id, "slot_size": slot_size, "index": i, "type": slot["kind"],
                               "record_size": area.record_size, "records": area.count, "used": area.used}
                slot_values.update(_overrides(SLOT_HEADER, slot))
                header = build_header(SLOT_HEADER, slot_values, seal=False)
                index_record = slot.get("index_record")
                if index_record is True:
                    index_record = slot_index(slot["kind"], area)
                if index_record:
                    header[96:96 + len(index_record)] = index_record
                header[16:20] = struct.pack("<I", header_crc(SLOT_HEADER, header))
                position = own + (i + 1) * PAGE
                data_position = own + (n + 1) * PAGE + i * slot_size
                if cipher:
                    restart = slot_restart(position) if slot_restart else position
                    header = crypt_unit(cipher, material, header, restart)
                    data = crypt_unit(cipher, material, area.data, data_position)
                else:
                    data = area.data
                headers += header
                areas += data
            clusters.append((own, values, "next" in cluster))
            out += bytes(PAGE) + headers + areas
            out += bytes(round_up(len(out)) - len(out))
    # Chain and seal the cluster headers.
    for index, (own, values, fixed_next) in enumerate(clusters):
        if index + 1 < len(clusters) and not fixed_next:
            values["next"] = clusters[index + 1][0]
        out[own:own + PAGE] = build_header(CLUSTER_HEADER, values)
    header = file_header(True, cipher=cipher, flags=flags, version=1001 if flags else 1000, file_id=file_id,
                         backup_id=backup_id, created=created, first_cluster=clusters[0][0] if clusters else 0, **user)
    out[0:PAGE] = header
    return bytes(out)


def parse_file(data, key=None):
    """Walks the chain of a platform file and checks every checksum and field:
    {"header", "user_block", "clusters": [{"header", "slots": [{"header",
    "records": [fields], "data"}]}]}. Raises AssertionError on any fault."""
    header = parse_file_header(data[:PAGE])
    assert header["magic"] == FORMAT_GUID and header["size"] == PAGE and header["crc32_ok"], "file header"
    assert header["trailer"] == TRAILER_GUID and header["version"] in (1000, 1001) and header["crc32c_ok"]
    cipher = header["cipher"]
    material = key
    if header["version"] == 1001 and header["flags"] & 1:
        material = file_id_material(header["file_id"])
    result = {"header": header, "clusters": [], "user_block": None}
    if header["user_length"]:
        length = header["user_length"]
        stored = data[header["user_position"]:header["user_position"] + round_up(length, 16)]
        restart = struct.unpack("<Q", header["file_id"][:8])[0]
        plain = crypt_unit(cipher, material, stored, restart, decrypt=True)[:length] if cipher else stored[:length]
        assert crc32c(plain) == header["user_crc"], "user block"
        result["user_block"] = plain
    position = header["first_cluster"]
    while position and position <= len(data) - PAGE:
        cluster = parse_header(CLUSTER_HEADER, data[position:position + PAGE])
        assert cluster["magic"] == CLUSTER_GUID and cluster["size"] == PAGE and cluster["crc_ok"], "cluster"
        assert cluster["own"] == position and cluster["file_id"] == header["file_id"]
        assert cluster["slot_size"] in (0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000)
        slots = []
        for i in range(cluster["slot_count"]):
            at = position + (i + 1) * PAGE
            raw = data[at:at + PAGE]
            plain = crypt_unit(cipher, material, raw, at, decrypt=True) if cipher else raw
            slot = parse_header(SLOT_HEADER, plain)
            assert slot["magic"] == SLOT_GUID and slot["crc_ok"] and slot["index"] == i, "slot %d" % i
            assert slot["file_id"] == header["file_id"] and slot["slot_size"] == cluster["slot_size"]
            assert 16 <= slot["record_size"] <= 1024
            data_at = cluster["data_start"] + i * cluster["slot_size"]
            area = data[data_at:data_at + cluster["slot_size"]]
            area = crypt_unit(cipher, material, area, data_at, decrypt=True) if cipher else area
            records = []
            record_type = PLATFORM_RECORD_OF_KIND[slot["type"]] if slot["type"] < 6 else None
            for j in range(slot["records"]):
                record = area[j * slot["record_size"]:(j + 1) * slot["record_size"]]
                if record_type:
                    fields = parse_record(record_type, record)
                    assert fields["valid"], "record %d of slot %d" % (j, i)
                    records.append(fields)
            slots.append({"header": slot, "records": records, "data": area})
        result["clusters"].append({"header": cluster, "slots": slots})
        if cluster["next"] <= position:
            break
        position = cluster["next"]
    return result


# Where the older index records keep their record count (EventTypes and MediaChannels: +0).
OLDER_INDEX_COUNT_OFFSET = {SAMPLES: 1040, EVENTS: 680, EVENT_DATA: 1952}


def older_file(clusters, file_id=bytes(range(16)), version=1, cipher=NONE, flags=0):
    """An older-layout file: clusters of 2048-byte headers and 0x10000-byte slot
    data areas. clusters: [{"slots": [{"kind", "rows": [record bytes], optional
    "index_record" (True: the count alone), header overrides}], header
    overrides}]. Not encrypted."""
    out = bytearray(PAGE)
    own_positions = []
    for cluster in clusters:
        own = len(out)
        n = len(cluster["slots"])
        values = {"magic": OLDER_CLUSTER_GUID, "size": OLDER_HEADER, "file_id": file_id, "own": own,
                  "data_start": own + (n + 1) * OLDER_HEADER, "run_base": own, "slot_size": OLDER_SLOT_SIZE,
                  "slot_count": n}
        values.update(_overrides(OLDER_CLUSTER_HEADER, cluster))
        headers, areas = bytearray(), bytearray()
        for i, slot in enumerate(cluster["slots"]):
            slot_values = {"magic": OLDER_SLOT_GUID, "size": OLDER_HEADER, "file_id": file_id,
                           "slot_size": OLDER_SLOT_SIZE, "index": i, "type": slot["kind"],
                           "records": len(slot.get("rows", []))}
            slot_values.update(_overrides(OLDER_SLOT_HEADER, slot))
            header = build_header(OLDER_SLOT_HEADER, slot_values, seal=False)
            if slot.get("index_record"):
                # Only the record count of the index record at +88; its summaries stay empty.
                at = 88 + OLDER_INDEX_COUNT_OFFSET.get(slot["kind"], 0)
                header[at:at + 4] = struct.pack("<I", len(slot.get("rows", [])))
            header[16:20] = struct.pack("<I", header_crc(OLDER_SLOT_HEADER, header))
            headers += header
            area = bytearray(OLDER_SLOT_SIZE)
            for j, record in enumerate(slot.get("rows", [])):
                size = OLDER_RECORD_SIZE[slot["kind"]]
                area[j * size:(j + 1) * size] = record
            areas += area
        own_positions.append((own, values))
        out += bytes(OLDER_HEADER) + headers + areas
    for index, (own, values) in enumerate(own_positions):
        if index + 1 < len(own_positions):
            values.setdefault("next", own_positions[index + 1][0])
        out[own:own + OLDER_HEADER] = build_header(OLDER_CLUSTER_HEADER, values)
    out[0:PAGE] = file_header(False, version=version, cipher=cipher, flags=flags, file_id=file_id,
                              first_cluster=own_positions[0][0] if own_positions else 0)
    return bytes(out)


# -- index summaries and index records ---------------------------------------------
#
# Value kinds: "id48" (6-byte unsigned), "q" (signed 64), "i" (signed 32), "time" (signed 64-bit ticks), "d" (double).

_KIND_SIZE = {"id48": 6, "q": 8, "i": 4, "time": 8, "d": 8}


def _pack_value(kind, value):
    if kind == "id48":
        return pack_id(value)
    if kind in ("q", "time"):
        return struct.pack("<q", value)
    return struct.pack("<" + kind, value)


def _is_nan(value):
    return isinstance(value, float) and value != value


def _widen(low, high, value):
    """min and max widened by value; a NaN never widens, a NaN bound gives way."""
    if _is_nan(value):
        return low, high
    if _is_nan(low) or value < low:
        low = value
    if _is_nan(high) or value > high:
        high = value
    return low, high


def double_hash_integer(x):
    if not (-2.0 ** 63 <= x < 2.0 ** 64):
        return 1 << 63
    return int(x) & 0xFFFFFFFFFFFFFFFF


def _hash_key(kind, value):
    if kind == "d":
        return double_hash_integer(value)
    if kind == "time":
        return (value >> 32) & 0xFFFFFFFFFFFFFFFF
    return value & 0xFFFFFFFFFFFFFFFF


class IndexRange:
    def __init__(self, kind):
        self.kind = kind
        self.low = self.high = 0.0 if kind == "d" else 0

    def add(self, value, first):
        if first:
            self.low = self.high = value
        else:
            self.low, self.high = _widen(self.low, self.high, value)

    def pack(self):
        return _pack_value(self.kind, self.low) + _pack_value(self.kind, self.high)


class CountedRange:
    def __init__(self):
        self.range = IndexRange("time")
        self.count = 0

    def add(self, ticks):
        self.range.add(ticks, self.count == 0)
        self.count += 1

    def pack(self):
        return self.range.pack() + struct.pack("<I", self.count)


class ValueSet:
    """K values in the order first seen; past K the minimum, the maximum and a
    hash set of (K - 2) x 8 x size bits."""

    def __init__(self, kind, k):
        self.kind, self.k = kind, k
        self.size = _KIND_SIZE[kind]
        self.bits_count = (k - 2) * 8 * self.size
        self.values = []
        self.count = 0
        self.low = self.high = None
        self.bits = bytearray((k - 2) * self.size)

    def _set_bit(self, value):
        bit = (_hash_key(self.kind, value) & 0xFFFFFFFF) % self.bits_count
        self.bits[bit // 8] |= 1 << (bit % 8)

    def add(self, value):
        if self.count <= self.k and any(v == value for v in self.values):
            return
        if self.count < self.k:
            self.values.append(value)
            self.count += 1
            return
        if self.count == self.k:
            low = high = value
            self.bits = bytearray(len(self.bits))
            self._set_bit(value)
            for v in self.values:
                low, high = _widen(low, high, v)
                self._set_bit(v)
        else:
            low, high = _widen(self.low, self.high, value)
            self._set_bit(value)
        self.low, self.high = low, high
        self.count = min(self.count + 1, 0xFFFFFFFF)

    def pack(self):
        if self.count <= self.k:
            body = b"".join(_pack_value(self.kind, v) for v in self.values).ljust(self.k * self.size, b"\0")
        else:
            body = _pack_value(self.kind, self.low) + _pack_value(self.kind, self.high) + bytes(self.bits)
        return body + struct.pack("<I", self.count)


class ByteSet:
    def __init__(self):
        self.bits = bytearray(32)

    def add(self, value):
        self.bits[value // 8] |= 1 << (value % 8)

    def pack(self):
        return bytes(self.bits)


class FlagsOr:
    def __init__(self):
        self.value = 0
        self.count = 0

    def add(self, value):
        self.value = value if self.count == 0 else self.value | value
        self.count += 1

    def pack(self):
        return struct.pack("<B3xI", self.value, self.count)


class TextSummary:
    def __init__(self):
        self.texts = 0
        self.low = self.high = None
        self.bits = bytearray(64)

    def add(self, units):
        self.texts += 1
        for unit in units:
            self.low = unit if self.low is None else min(self.low, unit)
            self.high = unit if self.high is None else max(self.high, unit)
            self.bits[(unit & 0x1FF) // 8] |= 1 << (unit % 8)

    def pack(self):
        header = self.texts | (0x80000000 if self.low is not None else 0)
        return struct.pack("<IHH", header, self.low or 0, self.high or 0) + bytes(self.bits)


def local_ticks(time):
    milliseconds, bias = time
    return (milliseconds - bias * 60000) * 10000


def utc_ticks(time):
    return time[0] * 10000


def usable_part(offset, count, element, maximum, records_end, size):
    """(offset, count) as far as a reader may use it, or None."""
    if offset < records_end or offset >= size:
        return None
    return offset, min(count, maximum, (size - offset) // element)


def _ids_of(area, reference, records_end):
    part = usable_part(*reference, 6, 256, records_end, len(area))
    if part is None:
        return []
    offset, count = part
    return [parse_id(area[offset + 6 * i:offset + 6 * i + 6]) for i in range(count)]


class SamplesIndex:
    def __init__(self):
        self.n = 0
        self.sample_id, self.time_stamp = IndexRange("id48"), IndexRange("q")
        self.time_local, self.time_utc = IndexRange("time"), IndexRange("time")
        self.classes = [ByteSet(), ByteSet(), ByteSet()]
        self.flags = FlagsOr()
        self.sets = {name: ValueSet("id48", 88) for name in
                     ("ChannelID", "EventIDs", "BackLink", "PrehistEventID", "EventTypeIDs", "PrehistEventTypeID")}

    def add(self, r, area, records_end):
        self.n += 1
        first = self.n == 1
        self.sample_id.add(r["SampleID"], first)
        self.time_stamp.add(r["TimeStamp"], first)
        self.time_local.add(local_ticks(r["Time"]), first)
        self.time_utc.add(utc_ticks(r["Time"]), first)
        for summary, field in zip(self.classes, ("MediaClass", "MediaSubClass", "DifferentialType")):
            summary.add(r[field])
        self.flags.add(r["MediaFlags"])
        self.sets["ChannelID"].add(r["ChannelID"])
        for field in ("EventIDs", "EventTypeIDs"):
            for value in _ids_of(area, r[field], records_end):
                if value:
                    self.sets[field].add(value)
        for field in ("BackLink", "PrehistEventID", "PrehistEventTypeID"):
            if r[field]:
                self.sets[field].add(r[field])

    def pack(self):
        s = self.sets
        return (struct.pack("<I", self.n) + self.sample_id.pack() + self.time_stamp.pack() + self.time_local.pack()
                + self.time_utc.pack() + b"".join(c.pack() for c in self.classes) + self.flags.pack()
                + b"".join(s[name].pack() for name in ("ChannelID", "EventIDs", "BackLink", "PrehistEventID",
                                                       "EventTypeIDs", "PrehistEventTypeID")))


class EventsIndex:
    def __init__(self):
        self.n = 0
        self.event_id, self.stop_hint = IndexRange("id48"), IndexRange("id48")
        self.stop_hints = 0
        self.event_type_id, self.media_channels = ValueSet("id48", 88), ValueSet("id48", 88)
        self.start_local, self.start_utc = IndexRange("time"), IndexRange("time")
        self.stop_local, self.stop_utc = CountedRange(), CountedRange()
        self.prehist_utc, self.prehist_local = CountedRange(), CountedRange()
        self.foreign_key = ValueSet("q", 128)

    def add(self, r, area, records_end):
        self.n += 1
        first = self.n == 1
        self.event_id.add(r["EventID"], first)
        self.event_type_id.add(r["EventTypeID"])
        self.start_local.add(local_ticks(r["StartTime"]), first)
        self.start_utc.add(utc_ticks(r["StartTime"]), first)
        for local, utc, field in ((self.prehist_local, self.prehist_utc, "PrehistTime"),
                                  (self.stop_local, self.stop_utc, "StopTime")):
            if r[field] != (0, 0):
                local.add(local_ticks(r[field]))
                utc.add(utc_ticks(r[field]))
        if r["StopHintID"]:
            self.stop_hints += 1
            self.stop_hint.add(r["StopHintID"], self.stop_hints == 1)
        if r["Flags"] & 1:
            self.foreign_key.add(r["ForeignKey"])
        for value in _ids_of(area, r["MediaChannels"], records_end):
            if value:
                self.media_channels.add(value)

    def pack(self):
        return (struct.pack("<I", self.n) + self.event_id.pack() + self.stop_hint.pack()
                + struct.pack("<I", self.stop_hints) + self.event_type_id.pack() + self.media_channels.pack()
                + self.start_local.pack() + self.start_utc.pack() + self.stop_local.pack() + self.stop_utc.pack()
                + self.prehist_utc.pack() + self.prehist_local.pack() + self.foreign_key.pack())


EVENT_DATA_TEXTS = ["EventString_A", "EventString_B", "EventString_C", "EventString_D", "FirstUser", "SecondUser",
                    "WindowsUser", "WindowsHost"]


class EventDataIndex:
    def __init__(self):
        self.n = 0
        self.event_data_id = IndexRange("q")
        self.event_id, self.event_type_id = ValueSet("id48", 32), ValueSet("id48", 32)
        self.time_local, self.time_utc = IndexRange("time"), IndexRange("time")
        self.kind = ValueSet("q", 32)
        self.int32 = [ValueSet("i", 26) for _ in range(4)]
        self.int64 = [ValueSet("q", 26) for _ in range(4)]
        self.doubles = [ValueSet("d", 26) for _ in range(2)]
        self.times = [ValueSet("time", 26) for _ in range(4)]  # A local, A UTC, B local, B UTC
        self.texts = [TextSummary() for _ in range(8)]

    def add(self, r, area, records_end):
        self.n += 1
        first = self.n == 1
        self.event_data_id.add(r["EventDataID"], first)
        self.event_id.add(r["EventID"])
        self.event_type_id.add(r["EventTypeID"])
        self.time_local.add(local_ticks(r["EventDataTime"]), first)
        self.time_utc.add(utc_ticks(r["EventDataTime"]), first)
        self.kind.add(r["EventDataKind"])
        presence = r["Presence"]
        for i, c in enumerate("ABCD"):
            if presence >> i & 1:
                self.int32[i].add(r["EventInt32_" + c])
            if presence >> (4 + i) & 1:
                self.int64[i].add(r["EventInt64_" + c])
        for i, c in enumerate("AB"):
            if presence >> (8 + i) & 1:
                self.doubles[i].add(r["EventDouble_" + c])
            if presence >> (10 + i) & 1:
                self.times[2 * i].add(local_ticks(r["EventTime_" + c]))
                self.times[2 * i + 1].add(utc_ticks(r["EventTime_" + c]))
        for i, field in enumerate(EVENT_DATA_TEXTS):
            if presence >> (12 + i) & 1:
                part = usable_part(*r[field], 2, 1024, records_end, len(area))
                units = []
                if part is not None:
                    offset, count = part
                    units = list(struct.unpack("<%dH" % count, area[offset:offset + 2 * count]))
                self.texts[i].add(units)

    def pack(self):
        return (struct.pack("<I", self.n) + self.event_data_id.pack() + self.event_id.pack()
                + self.event_type_id.pack() + self.time_local.pack() + self.time_utc.pack() + self.kind.pack()
                + b"".join(s.pack() for s in self.int32 + self.int64 + self.doubles + self.times)
                + b"".join(t.pack() for t in self.texts))


class VCADataIndex:
    def __init__(self):
        self.n = 0
        self.data_id = IndexRange("q")
        self.times = [IndexRange("time") for _ in range(4)]  # start local, start UTC, end local, end UTC
        self.channel_id = ValueSet("q", 128)
        self.data_kind = ValueSet("i", 32)
        self.coordinates = [IndexRange("d") for _ in range(4)]
        self.data = TextSummary()

    def add(self, r, area, records_end):
        self.n += 1
        first = self.n == 1
        self.data_id.add(r["DataID"], first)
        kind = r["DataKind"]
        self.data_kind.add(kind - (1 << 32) if kind >= 1 << 31 else kind)
        for i, field in enumerate(("StartTime", "EndTime")):
            self.times[2 * i].add(local_ticks(r[field]), first)
            self.times[2 * i + 1].add(utc_ticks(r[field]), first)
        self.channel_id.add(r["ChannelID"])
        for i, field in enumerate(("XLeft", "YTop", "XRight", "YBottom")):
            if r["Presence"] >> i & 1:
                self.coordinates[i].add(r[field], first)
        if r["Presence"] & 0x10:
            part = usable_part(*r["Data"], 1, 8192, records_end, len(area))
            text = ""
            if part is not None:
                offset, count = part
                text = bytes(area[offset:offset + count]).decode("utf-8", errors="replace")
            units = text.encode("utf-16-le")
            self.data.add(list(struct.unpack("<%dH" % (len(units) // 2), units)))

    def pack(self):
        return (struct.pack("<I", self.n) + self.data_id.pack() + b"".join(t.pack() for t in self.times)
                + self.channel_id.pack() + self.data_kind.pack() + b"".join(c.pack() for c in self.coordinates)
                + self.data.pack())


INDEX_OF_KIND = {SAMPLES: SamplesIndex, EVENTS: EventsIndex, EVENT_DATA: EventDataIndex, VCA_DATA: VCADataIndex}


def slot_index(kind, area):
    """The index record bytes of a slot area's records (EventTypes and MediaChannels: the count only)."""
    if kind not in INDEX_OF_KIND:
        return struct.pack("<I", area.count)
    index = INDEX_OF_KIND[kind]()
    record_type = PLATFORM_RECORD_OF_KIND[kind]
    records_end = area.count * area.record_size
    for i in range(area.count):
        r = parse_record(record_type, area.data[i * area.record_size:(i + 1) * area.record_size])
        index.add(r, area.data, records_end)
    return index.pack()


def dump_slot_area(area, path):
    """Writes the raw slot data area for the probe's slot commands."""
    with open(path, "wb") as out:
        out.write(bytes(area.data))
