#include "platform/dbi/card/card_page_desc.h"

#include <algorithm>
#include <cstring>

namespace CorvaneCard {

namespace {

uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

bool EntryIsTaken(const TCardIndexEntry& entry) {
  const uint32_t start = entry.StartSector, size = entry.SlotSize;
  return entry.MediaClass <= 1 && start < kBlockSectors && size < kMaxSlotEnd && start * 512u + size < kMaxSlotEnd;
}

bool SlotHeaderMatches(const uint8_t* header, const TCardIndexEntry& entry) {
  const uint32_t magic = Get32(header);
  return magic >= 0xAAAAAAAAu && magic <= 0xAAAAAAAFu && Get32(header + 12) == entry.SlotSize &&
         header[8] == entry.MediaClass && std::memcmp(header + 16, &entry.Time, 6) == 0;
}

bool SlotIsWhole(const uint8_t* slot, uint32_t size) {
  if (size < kSlotProbeSize) return false;
  const uint32_t magic = Get32(slot);
  if (magic < 0xAAAAAAAAu || magic > 0xAAAAAAAFu || Get32(slot + 12) != size) return false;
  return slot[8] != 0 || (size >= 0x38 && Get32(slot + 0x34) < size);
}

void TCardPageDesc::AddPage(const TCardIndexPage& page, uint8_t k) {
  const uint32_t n = std::min<uint32_t>(page.EntryCount, kMaxIndexEntries);
  for (uint32_t e = 0; e < n; ++e) {
    const TCardIndexEntry entry = page.Entries[e];
    if (!EntryIsTaken(entry)) continue;
    TCardRecord record;
    record.Entry = entry;
    record.PageNumber = k;
    record.EntryNumber = uint8_t(e);
    Records.push_back(record);
  }
}

}  // namespace CorvaneCard
