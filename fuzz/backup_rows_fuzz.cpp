// Slots of stored records as a reader meets them. Byte 0: bits 0-2 the table
// kind, bit 3 the older layout; byte 1 the record count; then the slot data
// area (at most 64 KiB; records from offset 0). Each record is turned into a
// row and, in the platform layout, added to a fresh index record; then:
//   - every row value lies inside the row's data area;
//   - the index record never answers false to a condition that a row of the
//     slot satisfies: for each row and summarised column, its own value (=),
//     IS NULL or IS NOT NULL by its presence, in local and UTC time;
//   - the index record bytes of the input (read as the stored index record of
//     both families) answer any condition without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

using namespace MirraneCompatibility;
namespace sql = Zantor::Sql;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Only lends its columns to the checks. Both lookups succeed without finding a row, so no row data
// has to stand behind the table.
class Table : public sql::CTableDef {
 public:
  using CTableDef::CTableDef;
  bool Move(int32_t, int64_t&, bool& found, sql::CSQLStatement&, sql::CTableCursor&) override {
    found = false;
    return true;
  }
  bool Locate(const int64_t*, bool& found, int64_t&, bool, sql::CSQLStatement&, sql::CTableCursor&) override {
    found = false;
    return true;
  }
};

struct Tables {
  Tables() {
    const auto schemas = BackupTableSchemas();
    const auto routines = BackupRegisterRoutines(false);
    // Routine and schema are paired by position, so both lists must keep the same order.
    for (size_t id = 0; id < schemas.size(); ++id) routines[id](catalog, new Table(schemas[id].name));
  }
  // The kind indexes the directory unchecked; the entry point has already turned away values from
  // kBackupTableCount up.
  sql::CTableDef* Of(uint32_t kind) { return catalog.FindTable(kBackupTableDirectory[kind].name); }
  sql::CSQLCatalog catalog{u"fuzz"};
};

// Built on first use and shared by all later inputs; rows and index records are made anew for each
// input.
Tables& Catalog() {
  static Tables tables;
  return tables;
}

void CheckRow(const sql::CTableRecordBuffer& row) {
  // Offsets are checked strictly against Used, so a present value cannot start at the very end of
  // the data.
  for (uint32_t offset : row.Offsets()) {
    Require(offset == sql::CTableRecordBuffer::kAbsent || offset < row.Used());
  }
  Require(row.Used() <= sql::CTableRecordBuffer::kMaxRowSize);
}

// The conditions every row of the slot satisfies, one at a time.
template <typename Index>
void CheckIndex(const Index& index, const sql::CTableDef& table,
                const std::vector<std::unique_ptr<sql::CTableRecordBuffer>>& rows) {
  for (const auto& row : rows) {
    for (const auto& field : table.Fields) {
      // Blob and string columns are left out altogether, even from the null conditions.
      if (field->Type == sql::kTypeBlob || field->Type == sql::kTypeString) continue;
      for (bool gmt : {false, true}) {
        sql::CFieldCondition c;
        c.field = field.get();
        c.gmt = gmt;
        const uint8_t* data = row->FieldData(field->Index);
        c.kind = data == nullptr ? sql::kCondIsNull : sql::kCondIsNotNull;
        // The row must satisfy the condition itself first, which ties MatchesConditions to what
        // FieldData reports.
        Require(sql::MatchesConditions(*row, {c}));
        // A false here would make a reader skip a slot that holds a matching row. A needless true
        // only costs time.
        Require(index.CanMatch({c}));
        // An absent value has nothing to compare, and a vector column is tested by presence alone.
        if (data == nullptr || field->Type == sql::kTypeVector) continue;
        c.kind = sql::kCondEqual;
        switch (field->Type) {
          case sql::kTypeUInt8:
          case sql::kTypeBool:
            c.value.number = data[0];
            break;
          // Read through a signed type so that -1 stays -1 when widened; the unsigned case below
          // turns the same four bytes into 4294967295.
          case sql::kTypeInt32: {
            int32_t v;
            std::memcpy(&v, data, 4);
            c.value.number = v;
            break;
          }
          case sql::kTypeUInt32:
          case sql::kTypeUInt16: {
            uint32_t v = 0;
            // A 16-bit column fills only the first two bytes, and the zero start clears the rest:
            // on a little-endian machine, 34 12 gives 0x1234.
            std::memcpy(&v, data, field->Type == sql::kTypeUInt16 ? 2 : 4);
            c.value.number = v;
            break;
          }
          case sql::kTypeDateTime:
            c.value.number = sql::CDateTimeFieldDef::FileTime(data, gmt);
            break;
          // Any type that reaches this case must store at least eight bytes.
          default:
            std::memcpy(&c.value.number, data, 8);
        }
        // The index has to agree only when the row really equals the value taken from it, so a
        // value that does not compare equal to itself proves nothing against the index.
        if (sql::MatchesConditions(*row, {c})) Require(index.CanMatch({c}));
      }
    }
  }
}

// Builds a row from each record and checks it, adding the record to the index when there is one.
// With Index void the pointer is null and the index code is not compiled. The Base pack carries a
// position for those record types whose conversion takes one and is empty for the others.
template <typename Record, typename Index, typename... Base>
void Slot(uint32_t kind, const uint8_t* area, uint32_t size, uint32_t count, Index* index, Base... base) {
  sql::CTableDef* table = Catalog().Of(kind);
  // The count byte is capped by the area: 1000 bytes hold 15 records of 64 bytes, so a count of
  // 200 becomes 15.
  const uint32_t fits = size / sizeof(Record);
  if (count > fits) count = fits;
  const TSlotDataArea slot{area, size, count * uint32_t(sizeof(Record))};
  std::vector<std::unique_ptr<sql::CTableRecordBuffer>> rows;
  for (uint32_t i = 0; i < count; ++i) {
    Record record;
    // Copied out because the bytes in the area need not be aligned for the record type.
    std::memcpy(&record, area + i * sizeof(Record), sizeof(Record));
    rows.push_back(std::make_unique<sql::CTableRecordBuffer>(table));
    RowFromRecord(record, slot, *rows.back(), base...);
    CheckRow(*rows.back());
    if constexpr (!std::is_same_v<Index, void>) index->Add(record, slot);
  }
  if constexpr (!std::is_same_v<Index, void>) {
    // Without conditions the index must answer true exactly when a record was added, so an empty
    // slot is always skipped.
    Require(index->CanMatch({}) == (count != 0));
    CheckIndex(*index, *table, rows);
  }
}

// Stored index record bytes against a few conditions of every column.
template <typename Index>
void Stored(const uint8_t* data, size_t size, const sql::CTableDef& table) {
  Index index;
  // Input shorter than the index record leaves the remaining members as the constructor set them.
  if (size != 0) std::memcpy(static_cast<void*>(&index), data, size < sizeof(Index) ? size : sizeof(Index));
  for (const auto& field : table.Fields) {
    // The kinds run past a single comparison form, with odd ones in UTC. Value, bounds, singles
    // and ranges are all filled, so a kind finds an operand whichever of them it reads. The
    // answers are dropped, since arbitrary bytes have no right one.
    for (int32_t kind = 0; kind <= 18; ++kind) {
      sql::CFieldCondition c;
      c.field = field.get();
      c.kind = kind;
      c.gmt = (kind & 1) != 0;
      // The operands follow from the input length: 10 bytes give 79190, with bounds of -79190 and
      // 79190.
      c.value.number = int64_t(size) * 7919;
      c.lower.number = -c.value.number;
      c.upper.number = c.value.number;
      c.singles.push_back(c.value);
      c.ranges.push_back({c.lower, c.upper});
      (void)index.CanMatch({c});
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // For example, 9 selects kind 1 in the older layout.
  const uint32_t kind = data[0] & 7;
  const bool older = (data[0] & 8) != 0;
  const uint32_t count = data[1];
  if (kind >= kBackupTableCount) return 0;
  // The end is 0x10002 for long input, which is the two leading bytes plus 64 KiB.
  std::vector<uint8_t> area(data + 2, data + (size - 2 > 0x10000 ? 0x10002 : size));
  const uint32_t area_size = uint32_t(area.size());
  const uint8_t* a = area.data();
  const uint64_t base = 0x201000;
  if (!older) {
    switch (kind) {
      case kKindSamples: {
        auto index = std::make_unique<TSamplesIndexRecord>();
        Slot<TPlxSamplesRecord>(kind, a, area_size, count, index.get(), base);
        // Reads the start of the same area as a stored index record, apart from the index built
        // above.
        Stored<TSamplesIndexRecord>(a, area_size, *Catalog().Of(kind));
        break;
      }
      case kKindEvents: {
        auto index = std::make_unique<TEventsIndexRecord>();
        Slot<TPlxEventsRecord>(kind, a, area_size, count, index.get());
        Stored<TEventsIndexRecord>(a, area_size, *Catalog().Of(kind));
        break;
      }
      case kKindEventData: {
        auto index = std::make_unique<TEventDataIndexRecord>();
        Slot<TPlxEventDataRecord>(kind, a, area_size, count, index.get(), base);
        Stored<TEventDataIndexRecord>(a, area_size, *Catalog().Of(kind));
        break;
      }
      case kKindVCAData: {
        auto index = std::make_unique<TVCADataIndexRecord>();
        Slot<TPlxVCADataRecord>(kind, a, area_size, count, index.get());
        Stored<TVCADataIndexRecord>(a, area_size, *Catalog().Of(kind));
        break;
      }
      case kKindEventTypes:
        // Event types and media channels have no index record here, so only their rows are
        // checked.
        Slot<TPlxEventTypesRecord, void>(kind, a, area_size, count, nullptr);
        break;
      case kKindMediaChannels:
        Slot<TPlxMediaChannelsRecord, void>(kind, a, area_size, count, nullptr);
        break;
    }
    return 0;
  }
  switch (kind) {
    case kKindSamples:
      // Older records are not added to an index; only the stored form of one is tried, on the next
      // line.
      Slot<TCompatSamplesRecord, void>(kind, a, area_size, count, nullptr, base);
      Stored<TCompatSamplesIndexRecord>(a, area_size, *Catalog().Of(kind));
      break;
    case kKindEvents:
      Slot<TCompatEventsRecord, void>(kind, a, area_size, count, nullptr);
      Stored<TCompatEventsIndexRecord>(a, area_size, *Catalog().Of(kind));
      break;
    case kKindEventData:
      Slot<TCompatEventDataRecord, void>(kind, a, area_size, count, nullptr, base);
      Stored<TCompatEventDataIndexDbiRecord>(a, area_size, *Catalog().Of(kind));
      break;
    case kKindEventTypes:
      Slot<TCompatEventTypesRecord, void>(kind, a, area_size, count, nullptr);
      break;
    case kKindMediaChannels:
      Slot<TCompatMediaChannelsRecord, void>(kind, a, area_size, count, nullptr);
      break;
    // Reached by kKindVCAData, which has no older record to run.
    default:
      break;
  }
  return 0;
}
