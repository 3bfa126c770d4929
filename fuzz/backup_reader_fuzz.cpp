// The backup reader over a whole file: open through both layouts, the slot
// lists, the attached block inside its reserved area and the file identity;
// then queries over the six tables, forward and backward, with and without
// conditions that skip slots. Only the file error of a slot area that the
// file does not hold may leave a query.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "framework/base/huge_stream.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/session.h"
#include "fuzz/local_sql_rows.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <class Factory>
void CheckSlots(TDBILocalDevice* device, const TBackupSummary& summary, uint64_t file_size) {
  auto* reader = dynamic_cast<TZBKBackupReader<Factory>*>(device);
  if (reader == nullptr) return;
  for (uint32_t t = 0; t < kBackupTableCount; ++t) {
    for (const TBackupSlotEntry& entry : reader->Slots(t)) {
      // A slot's header lies in the file, so its data area starts past it.
      Check(entry.Position > Factory::kHeaderSize);
      Check(entry.IndexRecord.size() == (t < 4 ? Factory::kIndexRecordSizes[t] : kBasicIndexRecordSize));
    }
    if (reader->Slots(t).empty()) Check(summary.RecordCounts[t] == 0);
  }
  (void)file_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int fd = memfd_create("backup", 0);
  if (fd < 0) return 0;
  if (size > 1 && write(fd, data + 1, size - 1) != ssize_t(size - 1)) {
    close(fd);
    return 0;
  }
  Zantor::ReferencePointer<Zantor::THugeHandleStream> stream = new Zantor::THugeHandleStream(fd);
  Zantor::ReferencePointer<TDBIDecrypter> key;
  // Byte 0: bit 0 a caller's key (the byte itself as material).
  if (data[0] & 1) key = new TDBIDecrypter(data, 1);
  TBackupSummary summary;
  Zantor::ReferencePointer<TDBILocalDevice> reader;
  Zantor::Sql::CSQLCatalog catalog(u"fuzz");
  int32_t result;
  try {
    result = OpenBackupFile(reader, &catalog, stream.Get(), key.Get(), nullptr, &summary);
  } catch (const std::exception&) {
    // Only the file header's own read may fail: the walk reads what lies in the file.
    Check(size - 1 < kBackupFileHeaderSize);
    return 0;
  }
  Check(result == 0 || result == 100 || result == 103 || result == 200 || result == 202 || result == 203);
  Check((result == 0) == bool(reader));
  if (!reader) return 0;
  CheckSlots<TPlxFactory>(reader.Get(), summary, size - 1);
  CheckSlots<TMrvFactory>(reader.Get(), summary, size - 1);
  uint8_t id[16];
  bool valid = false;
  const Zantor::Buffer::PtrType block = reader->ReadAttachedBlock(id, valid);
  if (block) Check(block->DataSize() <= size - 1);
  bool flag = false;
  Check(reader->GetFileIdentity(id, flag));
  static const char* const kQueries[] = {
      "select * from Samples", "select * from Events", "select * from EventData", "select * from VCAData",
      "select * from EventTypes", "select * from MediaChannels",
      "select SampleID from Samples with Samples.ChannelID = 2 and Samples.SampleID >= 2",
      "select Samples.SampleID, MediaChannels.GlobalNumber from Samples join MediaChannels on "
      "Samples.ChannelID = MediaChannels.ChannelID",
  };
  for (const char* text : kQueries) {
    FetchRows(catalog, text, false, 40);
    FetchRows(catalog, text, true, 8);
  }
  reader->Close();
  Check(!reader->IsOpen());
  return 0;
}
