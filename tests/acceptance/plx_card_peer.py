"""A recorder card peer written from the card file format: card files with
their header, crypt key and card identifier pages, recording blocks of 8 MiB
with recorded slots and the index pages 0 .. 63 at each block's end, as
sparse files; the sample IDs a reader gives the recorded samples."""

import struct

import corvane_card_peer as settings

BLOCK_SECTORS = 0x4000
BLOCK_SIZE = BLOCK_SECTORS * 512
INDEX_PAGE = 4096
INDEX_KIND = settings.guid("7898CBAD-EDA9-4386-8EB8-0B888D9EB5DA")
MAX_ENTRIES = 126
SLOT_MAGIC = 0xAAAAAAAA
MOTION = 1
NO_LINK = (0, 0xFF, 0xFF)  # sequence, page, entry: invalid page and entry


def sample_id(sequence, page, entry):
    if page >= 64 or entry >= 128:
        return 0
    low = (((((sequence << 6) | page) << 8) | entry) << 2 | 1) & 0xFFFFFFFF
    return (sequence >> 16) << 32 | low


def event_id(sid):
    return sid & ~3


class Sample:
    """One recorded sample: its index entry fields and, for a size above 0,
    the slot bytes the peer writes at its start sector."""

    def __init__(self, ms, sector, size=600, media_class=1, subclass=2, flags=0, differential=3, bias=0,
                 stamp=None, link=NO_LINK, slot=None):
        self.ms, self.bias, self.sector, self.size = ms, bias, sector, size
        self.media_class, self.subclass, self.flags, self.differential = media_class, subclass, flags, differential
        self.stamp = stamp if stamp is not None else 0x1122334400000000 | (ms & 0xFFFFFFFF)
        self.link = link
        self.slot = slot

    def entry(self):
        link_sequence, link_page, link_entry = self.link
        return struct.pack("<IHhIIHBBBBBBII", self.ms & 0xFFFFFFFF, self.ms >> 32, self.bias,
                           self.stamp & 0xFFFFFFFF, self.size, self.sector, self.media_class, self.subclass,
                           self.flags, self.differential, link_entry, link_page, link_sequence, self.stamp >> 32)

    def slot_bytes(self):
        """Slot header (magic, class at 8, size at 12, the milliseconds at 16,
        0 at 0x34) and a payload pattern up to the size."""
        if self.slot is not None:
            return self.slot
        body = bytearray((i * 13 + self.sector) & 0xFF for i in range(self.size))
        struct.pack_into("<I", body, 0, SLOT_MAGIC + 3)
        body[8] = self.media_class
        struct.pack_into("<I", body, 12, self.size)
        struct.pack_into("<IH", body, 16, self.ms & 0xFFFFFFFF, self.ms >> 32)
        if self.size >= 0x38:
            struct.pack_into("<I", body, 0x34, 0)
        return bytes(body)


def index_page(sequence, block, k, entries, file, card, count=None):
    """Index page k of a block: kind, CRC at 0x12 over 0x14 .. 0xFFF, sequence,
    block index, page number, entry count, entries from 0x20, the file GUID at
    0xFE0 and the card GUID at 0xFF0."""
    page = bytearray(INDEX_PAGE)
    page[0:16] = INDEX_KIND
    struct.pack_into("<IIB", page, 0x14, sequence, block, k)
    page[0x1F] = len(entries) if count is None else count
    for i, entry in enumerate(entries[:MAX_ENTRIES]):
        page[0x20 + 32 * i:0x40 + 32 * i] = entry
    page[0xFE0:0xFF0] = file
    page[0xFF0:0x1000] = card
    struct.pack_into("<H", page, 0x12, settings.crc16(page[0x14:]))
    return bytes(page)


class Block:
    """A recording block: samples per index page; `broken` pages are written
    with a wrong CRC; `stale` keeps the slots from matching their entries."""

    def __init__(self, index, sequence, pages, broken=(), stale=False):
        self.index, self.sequence, self.pages, self.broken, self.stale = index, sequence, pages, set(broken), stale

    def sample_ids(self):
        return [sample_id(self.sequence, k, e) for k in sorted(self.pages) for e in range(len(self.pages[k]))]


class CardFile:
    def __init__(self, path, card, file, blocks=(), first_block=1, size_blocks=None, key=None, key_flag=None,
                 name=None, description=None):
        self.path, self.card, self.file, self.first_block = path, card, file, first_block
        self.blocks = list(blocks)
        top = max([b.index + 1 for b in self.blocks] + [first_block + 1])
        self.size_blocks = size_blocks if size_blocks is not None else top
        self.key, self.key_flag, self.name, self.description = key, key_flag, name, description

    def write(self):
        with open(self.path, "wb") as f:
            f.truncate(self.size_blocks * BLOCK_SIZE)
            f.write(settings.header(self.card, self.file, self.first_block))
            if self.key_flag is not None:
                permutation = settings.rc4_permutation(self.key) if self.key else bytes(256)
                payload = struct.pack("<I", self.key_flag) + bytes(0xC0 - 4) + permutation
                f.seek(0x600)
                f.write(settings.page("key", self.card, self.file, payload))
            if self.name is not None or self.description is not None:
                payload = bytearray(448)
                name = (self.name or "").encode("utf-16-le")[:128]
                text = (self.description or "").encode("utf-16-le")[:256]
                payload[0:len(name)] = name
                payload[0x80:0x80 + len(text)] = text
                f.seek(0x400)
                f.write(settings.page("ids", self.card, self.file, bytes(payload)))
            for block in self.blocks:
                start = block.index * BLOCK_SIZE
                end = start + BLOCK_SIZE
                for k, samples in block.pages.items():
                    for sample in samples:
                        if sample.size > 0:
                            data = sample.slot_bytes()
                            if block.stale:
                                data = struct.pack("<I", 0x55555555) + data[4:]
                            f.seek(start + sample.sector * 512)
                            f.write(data)
                    page = bytearray(index_page(block.sequence, block.index, k, [s.entry() for s in samples],
                                                self.file, self.card))
                    if k in block.broken:
                        page[0x12] ^= 0xFF
                    f.seek(end - (k + 1) * INDEX_PAGE)
                    f.write(page)
        return self.path


def samples(count, ms0, first_sector=0, size=600, motion=(), step=40, **fields):
    """`count` samples 40 ms apart in consecutive slots of two sectors; the
    indexes in `motion` carry the motion bit."""
    sectors = (size + 511) // 512 or 1
    return [Sample(ms0 + i * step, first_sector + i * sectors, size=size, flags=MOTION if i in motion else 0,
                   **fields) for i in range(count)]
