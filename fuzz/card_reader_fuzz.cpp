// The recorder card reader over a card file of one recording block: the
// settings pages at 0, the first slots at the block's start and the index
// pages at its end come from the input; then the attached blocks, the slots
// through ReadBlock and queries over the six card tables.
//
// Input: byte 0 bit 0 a caller's key (the byte itself as material); 0x800
// bytes of settings pages; 4096 bytes at the start of block 1; the rest (at
// most 256 KiB) ends at the end of block 1. The file is two blocks long.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/card/card_reader.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/session.h"
#include "fuzz/local_sql_rows.h"

namespace {

using namespace CorvaneCard;

constexpr size_t kSettings = 0x800;
constexpr size_t kSlots = 4096;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Put(int fd, const uint8_t* data, size_t size, uint64_t offset) {
  return size == 0 || pwrite(fd, data, size, off_t(offset)) == ssize_t(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int fd = memfd_create("card", 0);
  if (fd < 0) return 0;
  const uint8_t* at = data + 1;
  size_t left = size - 1;
  const size_t settings = std::min(left, kSettings);
  bool written = Put(fd, at, settings, 0);
  at += settings, left -= settings;
  const size_t slots = std::min(left, kSlots);
  written = written && Put(fd, at, slots, kBlockSize);
  at += slots, left -= slots;
  const size_t tail = std::min<size_t>(left, kIndexAreaSize);
  written = written && Put(fd, at, tail, 2 * kBlockSize - tail) && ftruncate(fd, off_t(2 * kBlockSize)) == 0;
  if (!written) {
    close(fd);
    return 0;
  }
  Zantor::ReferencePointer<Zantor::THugeHandleStream> stream = new Zantor::THugeHandleStream(fd);
  Zantor::ReferencePointer<TDBIDecrypter> key;
  if (data[0] & 1) key = new TDBIDecrypter(data, 1);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> device;
  Zantor::Sql::CSQLCatalog catalog(u"fuzz");
  const int32_t result = OpenCardFile(device, &catalog, stream.Get(), key.Get(), nullptr, &summary);
  Check(result == 0 || result == 103 || result == 200 || result == 202);
  Check((result == 0) == bool(device));
  if (!device) return 0;
  auto& reader = dynamic_cast<TPlxCardReader&>(*device);
  Check(!reader.Blocks().empty() && reader.StreamCount() == 1);
  uint64_t records = 0;
  for (const auto& block : reader.Blocks()) {
    Check(!block->Records.empty() && block->Records.size() <= kIndexPageCount * kMaxIndexEntries);
    for (const TCardRecord& record : block->Records) Check(EntryIsTaken(record.Entry));
    records += block->Records.size();
  }
  Check(summary.RecordCounts[0] == records && summary.RecordCounts[1] == reader.Events().size());
  for (size_t i = 1; i < reader.Events().size(); ++i) {
    Check(reader.Events()[i - 1].EventID.Value() <= reader.Events()[i].EventID.Value());
  }
  for (const uint32_t kind : {kAttachedFirmware, kAttachedDeviceInformation, kAttachedCardIdentifiers, 1u}) {
    uint8_t id[16];
    bool valid = false;
    const Zantor::Buffer::PtrType block = reader.ReadAttachedBlock(kind, id, valid);
    if (block) Check(block->DataSize() <= kMaxFirmwareSize);
  }
  const TCardRecord& first = reader.Blocks().front()->Records.front();
  std::vector<uint8_t> slot(first.Entry.SlotSize);
  reader.ReadBlock(slot.data(), uint32_t(slot.size()), reader.Blocks().front()->SectorAddress + first.Entry.StartSector,
                   0, 0);
  Check(!reader.ReadBlock(slot.data(), uint32_t(slot.size()), CardSectorAddress(1, 0), 0, 0));
  static const char* const kQueries[] = {
      "select * from Samples", "select * from Events", "select * from EventData", "select * from VCAData",
      "select * from EventTypes", "select * from MediaChannels",
      "select SampleID from Samples with Samples.MediaClass = 1 and Samples.SampleID >= 70000",
      "select Samples.SampleID, EventTypes.EventName from Samples, EventTypes "
      "where Samples.EventTypeIDs = EventTypes.EventTypeID",
  };
  Check(FetchRows(catalog, kQueries[0], false, 100000) == records);
  for (const char* text : kQueries) {
    FetchRows(catalog, text, false, 40);
    FetchRows(catalog, text, true, 8);
  }
  reader.Close();
  Check(!reader.IsOpen());
  return 0;
}
