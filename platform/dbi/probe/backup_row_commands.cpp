// Commands of stored backup records: their rows and the slots' index records.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/probe/probe.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/backup/row_text.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/testing/memory_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace zantor_probe {

namespace {

namespace sql = Zantor::Sql;
using namespace MirraneCompatibility;

struct Catalog {
  Catalog() {
    const auto schemas = BackupTableSchemas();
    const auto routines = BackupRegisterRoutines(false);
    for (size_t id = 0; id < schemas.size(); ++id) routines[id](catalog, new sql::CMemoryTable(schemas[id].name));
  }
  sql::CSQLCatalog catalog{u"backup"};
};

bool Older(const std::string& layout) {
  if (layout == "platform") return false;
  if (layout == "older") return true;
  throw UsageError("layout is platform or older");
}

uint32_t Kind(const std::string& text) {
  for (const TBackupTableDirectoryInfo& table : kBackupTableDirectory) {
    if (text == table.name) return table.kind;
  }
  const uint64_t kind = ToUInt(text);
  if (kind >= kBackupTableCount) throw UsageError("table kind 0 to 5 or a table name");
  return uint32_t(kind);
}

uint32_t RecordSize(bool older, uint32_t kind) {
  const uint32_t size = older ? CompatRecordSize(kind) : PlxRecordSize(kind);
  if (size == 0) throw UsageError("the older layout has no VCAData records");
  return size;
}

// A slot data area from a file: SIZE bytes (zero past the file's end), COUNT
// records from offset 0.
struct SlotFile {
  SlotFile(const std::string& path, const std::string& count, const std::string& size, uint32_t record_size) {
    bytes = ReadFileBytes(path);
    const uint64_t area_size = ToUInt(size);
    const uint64_t records = ToUInt(count);
    if (area_size > 0x1000000) throw UsageError("SIZE at most 16 MiB");
    if (records * record_size > area_size) throw UsageError("COUNT records do not fit SIZE");
    bytes.resize(area_size);
    area = {bytes.data(), uint32_t(area_size), uint32_t(records * record_size)};
    this->count = uint32_t(records);
  }
  template <typename Record>
  Record At(uint32_t index) const {
    Record record;
    std::memcpy(&record, bytes.data() + size_t(index) * sizeof(Record), sizeof(Record));
    return record;
  }
  std::vector<uint8_t> bytes;
  TSlotDataArea area;
  uint32_t count = 0;
};

// backup-row LAYOUT TABLEKIND SLOTFILE COUNT SIZE INDEX [RUNBASE]: the row of
// record INDEX of a raw slot data area as one TAB-separated line.
void BackupRow(const Args& args) {
  NeedArgs(args, 6);
  const bool older = Older(args[0]);
  const uint32_t kind = Kind(args[1]);
  const SlotFile slot(args[2], args[3], args[4], RecordSize(older, kind));
  const uint64_t index = ToUInt(args[5]);
  const uint64_t base = args.size() > 6 ? ToUInt(args[6]) : 0;
  if (index >= slot.count) throw UsageError("INDEX past COUNT");
  const auto i = uint32_t(index);
  Catalog catalog;
  sql::CTableRecordBuffer row(catalog.catalog.FindTable(kBackupTableDirectory[kind].name));
  if (!older) {
    switch (kind) {
      case kKindSamples:
        RowFromRecord(slot.At<TPlxSamplesRecord>(i), slot.area, row, base);
        break;
      case kKindEvents:
        RowFromRecord(slot.At<TPlxEventsRecord>(i), slot.area, row);
        break;
      case kKindEventData:
        RowFromRecord(slot.At<TPlxEventDataRecord>(i), slot.area, row, base);
        break;
      case kKindEventTypes:
        RowFromRecord(slot.At<TPlxEventTypesRecord>(i), slot.area, row);
        break;
      case kKindMediaChannels:
        RowFromRecord(slot.At<TPlxMediaChannelsRecord>(i), slot.area, row);
        break;
      default:
        RowFromRecord(slot.At<TPlxVCADataRecord>(i), slot.area, row);
    }
  } else {
    switch (kind) {
      case kKindSamples:
        RowFromRecord(slot.At<TCompatSamplesRecord>(i), slot.area, row, base);
        break;
      case kKindEvents:
        RowFromRecord(slot.At<TCompatEventsRecord>(i), slot.area, row);
        break;
      case kKindEventData:
        RowFromRecord(slot.At<TCompatEventDataRecord>(i), slot.area, row, base);
        break;
      case kKindEventTypes:
        RowFromRecord(slot.At<TCompatEventTypesRecord>(i), slot.area, row);
        break;
      default:
        RowFromRecord(slot.At<TCompatMediaChannelsRecord>(i), slot.area, row);
    }
  }
  std::cout << BackupRowText(row) << "\n";
}

template <typename Index, typename Record>
void PrintIndex(const SlotFile& slot) {
  auto index = std::make_unique<Index>();
  for (uint32_t i = 0; i < slot.count; ++i) index->Add(slot.At<Record>(i), slot.area);
  std::cout << ToHex(reinterpret_cast<const uint8_t*>(index.get()), sizeof(Index)) << "\n";
}

// backup-index platform TABLEKIND SLOTFILE COUNT SIZE: the index record of a
// fresh slot after its records were added, in hex.
void BackupIndex(const Args& args) {
  NeedArgs(args, 5);
  if (Older(args[0])) throw UsageError("index records of the older layout are only read");
  const uint32_t kind = Kind(args[1]);
  const SlotFile slot(args[2], args[3], args[4], RecordSize(false, kind));
  switch (kind) {
    case kKindSamples:
      return PrintIndex<TSamplesIndexRecord, TPlxSamplesRecord>(slot);
    case kKindEvents:
      return PrintIndex<TEventsIndexRecord, TPlxEventsRecord>(slot);
    case kKindEventData:
      return PrintIndex<TEventDataIndexRecord, TPlxEventDataRecord>(slot);
    case kKindVCAData:
      return PrintIndex<TVCADataIndexRecord, TPlxVCADataRecord>(slot);
    default: {
      TBasicIndexRecord basic;
      basic.N = slot.count;
      std::cout << ToHex(reinterpret_cast<const uint8_t*>(&basic), sizeof basic) << "\n";
    }
  }
}

template <typename Index>
bool StoredCanMatch(const std::vector<uint8_t>& bytes, const TIndexConditions& conditions) {
  auto index = std::make_unique<Index>();
  if (!bytes.empty()) {
    const size_t size = bytes.size() < sizeof(Index) ? bytes.size() : sizeof(Index);
    std::memcpy(static_cast<void*>(index.get()), bytes.data(), size);
  }
  return index->CanMatch(conditions);
}

// backup-can-match LAYOUT TABLEKIND INDEXHEX "WITH condition...": the stored
// index record (bytes past the given ones zero) against the conditions that
// the engine's parser compiles for the table; prints true or false.
void BackupCanMatch(const Args& args) {
  NeedArgs(args, 4);
  const bool older = Older(args[0]);
  const uint32_t kind = Kind(args[1]);
  const std::vector<uint8_t> bytes = FromHex(args[2]);
  Catalog catalog;
  const char* name = kBackupTableDirectory[kind].name;
  sql::CSQLStatement statement(&catalog.catalog.Tables());
  const std::string source = std::string("SELECT * FROM ") + name + " " + args[3];
  statement.Compile(catalog.catalog.Language(), source.c_str());
  if (statement.ErrorClass != sql::kErrNoErr) {
    std::cout << "error " << statement.ErrorClass << "\n";
    throw ExitCode(1);
  }
  TIndexConditions conditions;
  for (const auto& condition : statement.Analysis.Conditions) conditions.push_back(*condition);
  bool answer = false;
  if (!older) {
    switch (kind) {
      case kKindSamples:
        answer = StoredCanMatch<TSamplesIndexRecord>(bytes, conditions);
        break;
      case kKindEvents:
        answer = StoredCanMatch<TEventsIndexRecord>(bytes, conditions);
        break;
      case kKindEventData:
        answer = StoredCanMatch<TEventDataIndexRecord>(bytes, conditions);
        break;
      case kKindVCAData:
        answer = StoredCanMatch<TVCADataIndexRecord>(bytes, conditions);
        break;
      default:
        answer = StoredCanMatch<TBasicIndexRecord>(bytes, conditions);
    }
  } else {
    switch (kind) {
      case kKindSamples:
        answer = StoredCanMatch<TCompatSamplesIndexRecord>(bytes, conditions);
        break;
      case kKindEvents:
        answer = StoredCanMatch<TCompatEventsIndexRecord>(bytes, conditions);
        break;
      case kKindEventData:
        answer = StoredCanMatch<TCompatEventDataIndexDbiRecord>(bytes, conditions);
        break;
      case kKindVCAData:
        answer = TCompatEmptyIndexRecord().CanMatch(conditions);
        break;
      default: {
        // Older EventTypes and MediaChannels slots keep their count in the slot header.
        TBasicIndexRecord basic;
        if (!bytes.empty()) std::memcpy(&basic, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
        answer = basic.CanMatch(conditions);
      }
    }
  }
  std::cout << (answer ? "true" : "false") << "\n";
}

const Command kCommands[] = {
    {"backup-row", "platform|older TABLEKIND SLOTFILE COUNT SIZE INDEX [RUNBASE]", BackupRow},
    {"backup-index", "platform TABLEKIND SLOTFILE COUNT SIZE", BackupIndex},
    {"backup-can-match", "platform|older TABLEKIND INDEXHEX \"WITH condition...\"", BackupCanMatch},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
