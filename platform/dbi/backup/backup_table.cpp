#include "platform/dbi/backup/backup_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <type_traits>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/card/card_sample_row.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/vocabulary.h"

using MirraneCompatibility::TCompatEmptyIndexRecord;
using Zantor::Sql::CFieldCondition;
using Zantor::Sql::CSQLStatement;
using Zantor::Sql::CTableCursor;
using Zantor::Sql::CTableRecordBuffer;

namespace {

// The records a slot of `entry` can hold whole: the stated count, at most as
// many as fit the slot size and as a position can number.
uint32_t UsableCount(const TBackupSlotEntry& entry) {
  if (entry.RecordSize == 0) return 0;
  return std::min<uint32_t>({entry.RecordCount, entry.SlotSize / entry.RecordSize, uint32_t(INT32_MAX)});
}

[[noreturn]] void RaiseBeyondTheEnd() {
  std::string text;
  Zantor::SystemErrorTextA(text, compat::kErrorHandleEof, "TSlotDataBuffer::Load");
  throw EDbiFileError(text, int32_t(compat::kErrorHandleEof), Zantor::kClassSystem);
}

}  // namespace

// ---- TSlotDataBuffer ----

void TSlotDataBuffer::TFree::operator()(uint8_t* p) const { std::free(p); }

TSlotDataBuffer::~TSlotDataBuffer() {
  try {
    // Reads complete before they return: the waits find nothing pending.
    read_.GetOverlappedResult();
    data_.reset();
    read_.GetOverlappedResult();
  } catch (const std::exception& error) {
    BWErrorOut(error, name_.c_str());
  } catch (...) {
    BWErrorOut(name_.c_str());
  }
}

bool TSlotDataBuffer::Load(TDBILocalDevice& device, const TBackupSlotEntry& entry) {
  record_count_ = entry.RecordCount;
  record_size_ = entry.RecordSize;
  if (loaded_ && data_ && entry.Position == position_) return true;
  const uint64_t reach = device.ReadableSize();
  if (reach == 0) return false;
  // An area the file does not hold in full is a read error, found before any
  // memory is taken for it; the loaded slot stays.
  if (entry.Position > reach || entry.SlotSize > reach - entry.Position) {
    reads_.fetch_add(1);
    RaiseBeyondTheEnd();
  }
  if (!data_ || size_ != entry.SlotSize) {
    loaded_ = false;
    data_.reset();
    size_ = 0;
    const size_t bytes = (size_t(entry.SlotSize) + kBackupPageSize) / kBackupPageSize * kBackupPageSize;
    data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kBackupPageSize, bytes)));
    if (!data_) return false;
    size_ = entry.SlotSize;
  }
  loaded_ = false;
  reads_.fetch_add(1);
  try {
    if (!device.ReadSlotData(read_, data_.get(), size_, entry.Position)) return false;
  } catch (const EDbiFileError&) {
    throw;
  } catch (const Zantor::ZantorException& error) {
    throw EDbiFileError(error.Message(), error.ErrorCode(), error.ClassValue());
  }
  loads_.fetch_add(1);
  loaded_ = true;
  position_ = entry.Position;
  run_base_ = entry.RunBase;
  return true;
}

const uint8_t* TSlotDataBuffer::GetRecord(uint32_t i) const {
  if (!loaded_ || i >= record_count_ || record_size_ == 0) return nullptr;
  if (uint64_t(i) * record_size_ + record_size_ > size_) return nullptr;
  return data_.get() + uint64_t(i) * record_size_;
}

uint32_t TSlotDataBuffer::RecordsInBuffer() const {
  if (!loaded_ || record_size_ == 0) return 0;
  return uint32_t(std::min<uint64_t>(record_count_, size_ / record_size_));
}

TSlotDataArea TSlotDataBuffer::Area() const {
  TSlotDataArea area;
  area.Start = data_.get();
  area.Size = size_;
  area.RecordsEnd = uint32_t(std::min<uint64_t>(uint64_t(record_count_) * record_size_, size_));
  return area;
}

// ---- TBackupTableBase ----

TBackupTableBase::TBackupTableBase(std::string_view name, TDBILocalDevice& device,
                                   const std::vector<TBackupSlotEntry>& slots, std::string buffer_name)
    : TSqlCustomTable(name), buffer_(std::move(buffer_name)), device_(&device), slots_(slots) {
  CFieldCondition key;
  key.kind = Zantor::Sql::kCondEqual;
  key.value_type = Zantor::Sql::kTypeInt64;
  key.table = this;
  key_condition_.push_back(std::move(key));
}

TBackupTableBase::~TBackupTableBase() = default;

size_t TBackupTableBase::SlotCount() const { return slots_.size(); }

bool TBackupTableBase::Sound(uint32_t, uint32_t r) {
  const uint8_t* record = buffer_.GetRecord(r);
  return record != nullptr && RecordIsSound(record, buffer_.RecordSize());
}

void TBackupTableBase::PrepareFilter(const CTableCursor& cursor) {
  // The plan stays while the cursor's conditions do.
  bool same = filter_for_ == cursor.Conditions.data() && filter_plan_.size() == cursor.Conditions.size();
  for (size_t k = 0; same && k < filter_plan_.size(); ++k) {
    const CFieldCondition& condition = cursor.Conditions[k];
    const int32_t column = condition.field != nullptr ? condition.field->Index : -1;
    same = filter_plan_[k].condition == &condition && filter_plan_[k].column == column;
  }
  if (same) return RefreshFilterValues();
  if (!filter_row_) filter_row_ = std::make_unique<CTableRecordBuffer>(this);
  filter_row_->NewRow();
  filter_fields_.assign(FieldCount(), 0);
  filter_plan_.clear();
  for (const CFieldCondition& condition : cursor.Conditions) {
    const int32_t column = condition.field != nullptr ? condition.field->Index : -1;
    int32_t decode = -1;
    if (column >= 0 && size_t(column) < FieldCount() && filter_fields_[size_t(column)] == 0) {
      filter_fields_[size_t(column)] = 1;
      decode = column;
    }
    TFilterValue value = kFilterByField;
    if (dynamic_cast<const Zantor::Sql::CSimpleFieldDef<int64_t, Zantor::Sql::kTypeInt64>*>(condition.field)) {
      value = kFilterInt64;
    } else if (dynamic_cast<const Zantor::Sql::CDateTimeFieldDef*>(condition.field)) {
      value = kFilterUtc;
    }
    filter_plan_.push_back({&condition, column, decode, value, kFilterByField, {}});
  }
  filter_for_ = cursor.Conditions.data();
  RefreshFilterValues();
}

void TBackupTableBase::RefreshFilterValues() {
  // From the conditions as they are now: a statement may change their values.
  for (TFilterStep& step : filter_plan_) {
    const CFieldCondition& condition = *step.condition;
    step.test = kFilterByField;
    if (step.field == kFilterByField || !Zantor::Sql::Int64IntervalOf(condition, step.interval)) continue;
    step.test = step.field == kFilterInt64 ? kFilterInt64 : condition.gmt ? kFilterUtc : kFilterLocal;
  }
}

bool TBackupTableBase::Scan(bool forward, int32_t s, int32_t r, int64_t& position, CTableCursor& cursor) {
  const int64_t n = int64_t(std::min<size_t>(slots_.size(), INT32_MAX));
  const bool filtered = !cursor.Conditions.empty();
  filter_rejected_ = 0;
  if (forward) {
    if (s < 0) s = 0, r = -1;
    for (; s < n; ++s, r = -1) {
      const TBackupSlotEntry& entry = slots_[size_t(s)];
      // A slot the scan goes on in was admitted when its first row was read.
      if (r < 0 && !SlotAdmits(entry, cursor.Conditions)) continue;
      const Zantor::ScopedLock hold(lock_);
      if (!buffer_.Load(*device_, entry)) return false;
      if (filtered) PrepareFilter(cursor);
      const int64_t found = ScanSlot(int64_t(r) + 1, UsableCount(entry), 1, cursor);
      if (found >= 0) {
        position = BackupRowPosition(s, int32_t(found));
        return true;
      }
    }
    return false;
  }
  if (s >= n) s = int32_t(n - 1), r = n > 0 ? int32_t(UsableCount(slots_[size_t(s)])) : 0;
  for (; s >= 0; --s, r = s >= 0 ? int32_t(UsableCount(slots_[size_t(s)])) : 0) {
    const TBackupSlotEntry& entry = slots_[size_t(s)];
    const uint32_t count = UsableCount(entry);
    if (r >= int64_t(count) && !SlotAdmits(entry, cursor.Conditions)) continue;
    const Zantor::ScopedLock hold(lock_);
    if (!buffer_.Load(*device_, entry)) return false;
    if (filtered) PrepareFilter(cursor);
    const int64_t found = ScanSlot(std::min<int64_t>(r, count) - 1, -1, -1, cursor);
    if (found >= 0) {
      position = BackupRowPosition(s, int32_t(found));
      return true;
    }
  }
  return false;
}

bool TBackupTableBase::ReadRow(int32_t direction, const Zantor::FileTime&, int64_t& position, CTableCursor& cursor) {
  if (CursorAborted(cursor)) throw TSqlAbortException();
  if (!HasRows()) return false;
  const int32_t s = BackupRowSlot(position), r = BackupRowRecord(position);
  switch (direction) {
    case kReadFirst:
      return Scan(true, 0, -1, position, cursor);
    case kReadNext:
      return Scan(true, s, r, position, cursor);
    case kReadLast:
      if (slots_.empty()) return false;
      return Scan(false, INT32_MAX, 0, position, cursor);
    case kReadPrior:
      if (s < 0) return false;
      return Scan(false, s, r, position, cursor);
    case kReadAt: {
      if (s < 0 || size_t(s) >= slots_.size() || r < 0) return false;
      const TBackupSlotEntry& entry = slots_[size_t(s)];
      if (uint32_t(r) >= UsableCount(entry) || !SlotAdmits(entry, cursor.Conditions)) return false;
      const Zantor::ScopedLock hold(lock_);
      return buffer_.Load(*device_, entry) && Sound(uint32_t(s), uint32_t(r));
    }
    default:
      return false;
  }
}

bool TBackupTableBase::LoadRow(CTableCursor& cursor, int64_t position, CTableRecordBuffer& buffer) {
  buffer.NewRow();
  if (IsOffRow(position)) return true;
  const int32_t s = BackupRowSlot(position), r = BackupRowRecord(position);
  if (!HasRows() || s < 0 || size_t(s) >= slots_.size() || r < 0) return false;
  const Zantor::ScopedLock hold(lock_);
  if (!buffer_.Load(*device_, slots_[size_t(s)])) return false;
  const uint8_t* record = buffer_.GetRecord(uint32_t(r));
  if (record == nullptr) return false;
  // Only the columns the cursor's statement reads.
  buffer.SetWantedFields(cursor.WantedFields.size() == FieldCount() ? cursor.WantedFields.data() : nullptr);
  Convert(record, buffer_.RecordSize(), buffer_.Area(), buffer_.RunBase(), buffer);
  buffer.SetWantedFields(nullptr);
  return true;
}

bool TBackupTableBase::Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer,
                              CSQLStatement& statement, CTableCursor& cursor) {
  found = false;
  cursor.Statement = &statement;
  if (key != nullptr && HasRows() && !slots_.empty()) {
    const int64_t n = int64_t(std::min<size_t>(slots_.size(), INT32_MAX));
    for (int64_t s = 0; s < n; ++s) {
      const TBackupSlotEntry& entry = slots_[size_t(s)];
      const Zantor::ScopedLock hold(lock_);
      CFieldCondition& condition = key_condition_.front();
      condition.field = Fields.empty() ? nullptr : Fields.front().get();
      condition.value.number = *key;
      if (!SlotAdmits(entry, key_condition_) || !SlotAdmits(entry, cursor.Conditions)) continue;
      if (!buffer_.Load(*device_, entry)) return true;
      const uint32_t count = UsableCount(entry);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = buffer_.GetRecord(i);
        int64_t own = 0;
        if (record != nullptr && RecordKey(record, buffer_.RecordSize(), own) && own == *key &&
            RecordIsSound(record, buffer_.RecordSize())) {
          const int64_t position = BackupRowPosition(int32_t(s), int32_t(i));
          if (EvaluateWhereClause(*this, statement, cursor, position)) {
            record_id = position;
            found = true;
            return true;
          }
        }
        if (CursorAborted(cursor)) return true;
      }
    }
  }
  if (outer) found = ReadMatchingRow(*this, statement, cursor, Zantor::Sql::kBeforeFirst);
  return true;
}

// ---- TDbiBackupTable ----

namespace {

template <class T>
constexpr const char* kTypeName = nullptr;
#define BACKUP_TYPE_NAME(type, text) \
  template <>                        \
  constexpr const char* kTypeName<type> = text;
BACKUP_TYPE_NAME(TPlxFactory, "struct TPlxFactory")
BACKUP_TYPE_NAME(TMrvFactory, "struct TMrvFactory")
BACKUP_TYPE_NAME(TCardFactory, "struct TCardFactory")
BACKUP_TYPE_NAME(TCardSampleRow, "struct TCardSampleRow")
BACKUP_TYPE_NAME(TPlxSamplesRecord, "struct TPlxSamplesRecord")
BACKUP_TYPE_NAME(TPlxEventsRecord, "struct TPlxEventsRecord")
BACKUP_TYPE_NAME(TPlxEventDataRecord, "struct TPlxEventDataRecord")
BACKUP_TYPE_NAME(TPlxVCADataRecord, "struct TPlxVCADataRecord")
BACKUP_TYPE_NAME(TPlxEventTypesRecord, "struct TPlxEventTypesRecord")
BACKUP_TYPE_NAME(TPlxMediaChannelsRecord, "struct TPlxMediaChannelsRecord")
BACKUP_TYPE_NAME(TSamplesIndexRecord, "struct TSamplesIndexRecord")
BACKUP_TYPE_NAME(TEventsIndexRecord, "struct TEventsIndexRecord")
BACKUP_TYPE_NAME(TEventDataIndexRecord, "struct TEventDataIndexRecord")
BACKUP_TYPE_NAME(TVCADataIndexRecord, "struct TVCADataIndexRecord")
BACKUP_TYPE_NAME(TBasicIndexRecord, "struct TBasicIndexRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatSamplesRecord, "struct MirraneCompatibility::TCompatSamplesRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatEventsRecord, "struct MirraneCompatibility::TCompatEventsRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatEventDataRecord, "struct MirraneCompatibility::TCompatEventDataRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatVCADataRecord, "struct MirraneCompatibility::TCompatVCADataRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatEventTypesRecord, "struct MirraneCompatibility::TCompatEventTypesRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatMediaChannelsRecord,
                 "struct MirraneCompatibility::TCompatMediaChannelsRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatSamplesIndexRecord,
                 "struct MirraneCompatibility::TCompatSamplesIndexRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatEventsIndexRecord, "struct MirraneCompatibility::TCompatEventsIndexRecord")
BACKUP_TYPE_NAME(MirraneCompatibility::TCompatEventDataIndexDbiRecord,
                 "struct MirraneCompatibility::TCompatEventDataIndexDbiRecord")
BACKUP_TYPE_NAME(TCompatEmptyIndexRecord, "struct MirraneCompatibility::TCompatEmptyIndexRecord")
#undef BACKUP_TYPE_NAME

// Where a stored record keeps its own 48-bit key (its first ID).
template <class Record>
constexpr uint32_t KeyOffset() {
  if constexpr (std::is_same_v<Record, MirraneCompatibility::TCompatEventDataRecord>) {
    return offsetof(MirraneCompatibility::TCompatEventDataRecord, EventDataID);
  } else {
    return 4;
  }
}
static_assert(offsetof(TPlxSamplesRecord, SampleID) == 4 && offsetof(TPlxEventsRecord, EventID) == 4 &&
              offsetof(TPlxEventDataRecord, EventDataID) == 4 && offsetof(TPlxVCADataRecord, DataID) == 4 &&
              offsetof(TPlxEventTypesRecord, EventTypeID) == 4 && offsetof(TPlxMediaChannelsRecord, ChannelID) == 4 &&
              offsetof(MirraneCompatibility::TCompatSamplesRecord, SampleID) == 4 &&
              offsetof(MirraneCompatibility::TCompatEventsRecord, EventID) == 4 &&
              offsetof(MirraneCompatibility::TCompatEventTypesRecord, EventTypeID) == 4 &&
              offsetof(MirraneCompatibility::TCompatMediaChannelsRecord, ChannelID) == 4 &&
              offsetof(TCardSampleRow, SampleID) == 4);

template <class IndexRecord>
constexpr bool kEmpty = std::is_same_v<IndexRecord, TCompatEmptyIndexRecord>;

}  // namespace

template <class Factory, class Record, class IndexRecord>
std::string TDbiBackupTable<Factory, Record, IndexRecord>::BufferDestructorName() {
  return std::string("TDbiBackupTable<") + kTypeName<Factory> + "," + kTypeName<Record> + "," +
         kTypeName<IndexRecord> + ">::TSlotDataBuffer::~TSlotDataBuffer";
}

template <class Factory, class Record, class IndexRecord>
TDbiBackupTable<Factory, Record, IndexRecord>::TDbiBackupTable(std::string_view name, TDBILocalDevice& device,
                                                               const std::vector<TBackupSlotEntry>& slots)
    : TBackupTableBase(name, device, slots, BufferDestructorName()) {}

template <class Factory, class Record, class IndexRecord>
bool TDbiBackupTable<Factory, Record, IndexRecord>::HasRows() const {
  return !kEmpty<IndexRecord>;
}

template <class Factory, class Record, class IndexRecord>
bool TDbiBackupTable<Factory, Record, IndexRecord>::SlotAdmits(const TBackupSlotEntry& entry,
                                                               const std::vector<CFieldCondition>& conditions) const {
  if constexpr (kEmpty<IndexRecord>) {
    return false;
  } else if constexpr (std::is_same_v<IndexRecord, TBasicIndexRecord>) {
    return true;
  } else {
    if (entry.IndexRecord.size() != sizeof(IndexRecord)) return false;
    // The index records are packed: any address holds one.
    return reinterpret_cast<const IndexRecord*>(entry.IndexRecord.data())->CanMatch(conditions);
  }
}

template <class Factory, class Record, class IndexRecord>
bool TDbiBackupTable<Factory, Record, IndexRecord>::RecordIsSound(const uint8_t* record, uint32_t size) const {
  if constexpr (kEmpty<IndexRecord>) {
    return false;
  } else {
    return RecordIsValid<Record>(record, size);
  }
}

template <class Factory, class Record, class IndexRecord>
bool TDbiBackupTable<Factory, Record, IndexRecord>::RecordKey(const uint8_t* record, uint32_t size,
                                                              int64_t& key) const {
  constexpr uint32_t offset = KeyOffset<Record>();
  if (size < offset + sizeof(TDbeInt48)) return false;
  TDbeInt48 id;
  std::memcpy(&id, record + offset, sizeof id);
  key = int64_t(id.Value());
  return true;
}

// The stored record at its known size: a whole one is read where it lies
// (the records are packed: any address holds one), a shorter one is copied
// into `copy` and filled with zero bytes; a longer one is cut.
template <class Record>
const Record& KnownRecord(const uint8_t* record, uint32_t size, std::optional<Record>& copy) {
  if (size >= sizeof(Record)) return *reinterpret_cast<const Record*>(record);
  copy.emplace();
  std::memcpy(static_cast<void*>(&*copy), record, size);
  return *copy;
}

template <class Factory, class Record, class IndexRecord>
void TDbiBackupTable<Factory, Record, IndexRecord>::Convert(const uint8_t* record, uint32_t size,
                                                            const TSlotDataArea& area, uint64_t run_base,
                                                            CTableRecordBuffer& row) const {
  if constexpr (!kEmpty<IndexRecord>) {
    std::optional<Record> copy;
    const Record& known = KnownRecord<Record>(record, size, copy);
    if constexpr (requires { ColumnFromRecord(known, area, row, run_base, 0); }) {
      // A row that wants a few columns gets those alone.
      if (const uint8_t* wanted = row.WantedFields()) {
        row.NewRow();
        const auto count = int32_t(std::min<size_t>(FieldCount(), row.Offsets().size()));
        for (int32_t column = 0; column < count; ++column) {
          if (wanted[column] != 0) ColumnFromRecord(known, area, row, run_base, column);
        }
        return;
      }
    }
    if constexpr (requires { RowFromRecord(known, area, row, run_base); }) {
      RowFromRecord(known, area, row, run_base);
    } else {
      RowFromRecord(known, area, row);
    }
  } else {
    (void)record, (void)size, (void)area, (void)run_base, (void)row;
  }
}

template <class Factory, class Record, class IndexRecord>
bool TDbiBackupTable<Factory, Record, IndexRecord>::PassesConditions(const uint8_t* record, const TSlotDataArea& area,
                                                                     const CTableCursor& cursor) {
  if constexpr (kEmpty<IndexRecord>) {
    (void)record, (void)area, (void)cursor;
    return false;
  } else {
    CTableRecordBuffer& row = *filter_row_;
    const uint32_t size = buffer_.RecordSize();
    const uint64_t run_base = buffer_.RunBase();
    if constexpr (requires(const Record& known) { ColumnFromRecord(known, area, row, run_base, 0); }) {
      // Each condition in turn, its column decoded when first asked for: the
      // first condition that fails spares the others' columns.
      const auto test = [&](const Record& known) {
        row.RestartArea();
        for (const TFilterStep& step : filter_plan_) {
          // A column every record holds at eight bytes is tested where it lies.
          if constexpr (requires(const Record& r, uint64_t& image) { FixedColumn(r, 0, image); }) {
            uint64_t image;
            if (size_t(step.column) < FieldCount() && FixedColumn(known, step.column, image)) {
              const auto* data = reinterpret_cast<const uint8_t*>(&image);
              switch (step.test) {
                case kFilterInt64:
                  if (!step.interval.Holds(int64_t(image))) return false;
                  break;
                case kFilterUtc:
                case kFilterLocal:
                  if (!step.interval.Holds(Zantor::Sql::CDateTimeFieldDef::FileTime(data, step.test == kFilterUtc))) {
                    return false;
                  }
                  break;
                default:
                  if (!Zantor::Sql::MatchesPresentValue(data, *step.condition)) return false;
              }
              continue;
            }
          }
          if (step.decode >= 0) {
            row.ClearField(step.decode);
            ColumnFromRecord(known, area, row, run_base, step.decode);
          }
          if (!Zantor::Sql::MatchesCondition(row, *step.condition)) return false;
        }
        return true;
      };
      if (size >= sizeof(Record)) return test(*reinterpret_cast<const Record*>(record));
      std::optional<Record> copy;
      return test(KnownRecord<Record>(record, size, copy));
    } else {
      // A row of its own conversion only: the whole conversion, storing only the wanted columns.
      row.SetWantedFields(filter_fields_.data());
      Convert(record, size, area, run_base, row);
      row.SetWantedFields(nullptr);
      return Zantor::Sql::MatchesConditions(row, cursor.Conditions);
    }
  }
}

template <class Factory, class Record, class IndexRecord>
int64_t TDbiBackupTable<Factory, Record, IndexRecord>::ScanSlot(int64_t first, int64_t end, int64_t step,
                                                               CTableCursor& cursor) {
  const bool filtered = !cursor.Conditions.empty();
  const uint32_t size = buffer_.RecordSize();
  const TSlotDataArea area = buffer_.Area();
  const int64_t records = buffer_.RecordsInBuffer();
  const uint8_t* base = buffer_.FirstRecord();
  for (int64_t i = first; step > 0 ? i < end : i > end; i += step) {
    const uint8_t* record = i >= 0 && i < records ? base + uint64_t(i) * size : nullptr;
    if (record != nullptr && filtered && !PassesConditions(record, area, cursor)) {
      if (++filter_rejected_ % kRejectsPerAbortTest == 0 && CursorAborted(cursor)) throw TSqlAbortException();
      continue;
    }
    if (record != nullptr && RecordIsSound(record, size)) return i;
    if (CursorAborted(cursor)) throw TSqlAbortException();
  }
  return -1;
}

namespace {

using namespace MirraneCompatibility;

template <class Factory>
struct TTableTypes;
template <>
struct TTableTypes<TPlxFactory> {
  using Samples = TDbiBackupTable<TPlxFactory, TPlxSamplesRecord, TSamplesIndexRecord>;
  using Events = TDbiBackupTable<TPlxFactory, TPlxEventsRecord, TEventsIndexRecord>;
  using EventData = TDbiBackupTable<TPlxFactory, TPlxEventDataRecord, TEventDataIndexRecord>;
  using VCAData = TDbiBackupTable<TPlxFactory, TPlxVCADataRecord, TVCADataIndexRecord>;
  using EventTypes = TDbiBackupTable<TPlxFactory, TPlxEventTypesRecord, TBasicIndexRecord>;
  using MediaChannels = TDbiBackupTable<TPlxFactory, TPlxMediaChannelsRecord, TBasicIndexRecord>;
};
template <>
struct TTableTypes<TMrvFactory> {
  using Samples = TDbiBackupTable<TMrvFactory, TCompatSamplesRecord, TCompatSamplesIndexRecord>;
  using Events = TDbiBackupTable<TMrvFactory, TCompatEventsRecord, TCompatEventsIndexRecord>;
  using EventData = TDbiBackupTable<TMrvFactory, TCompatEventDataRecord, TCompatEventDataIndexDbiRecord>;
  using VCAData = TDbiBackupTable<TMrvFactory, TCompatVCADataRecord, TCompatEmptyIndexRecord>;
  using EventTypes = TDbiBackupTable<TMrvFactory, TCompatEventTypesRecord, TBasicIndexRecord>;
  using MediaChannels = TDbiBackupTable<TMrvFactory, TCompatMediaChannelsRecord, TBasicIndexRecord>;
};

const std::vector<TBackupSlotEntry> kNoSlots;

}  // namespace

template <class Factory>
void RegisterBackupTables(Zantor::Sql::CSQLCatalog& catalog, TZBKBackupReader<Factory>& reader) {
  using Types = TTableTypes<Factory>;
  catalog.ClearTables();
  const auto routines = BackupRegisterRoutines(false);
  const auto schemas = BackupTableSchemas();
  const auto slots = [&](int32_t table) -> const std::vector<TBackupSlotEntry>& {
    if (table == kBackupVCAData && Factory::kIndexRecordSizes[kBackupVCAData] == 0) return kNoSlots;
    return reader.Slots(uint32_t(table));
  };
  const auto add = [&](int32_t table, TBackupTableBase* created) { routines[size_t(table)](catalog, created); };
  add(kBackupSamples, new typename Types::Samples(schemas[kBackupSamples].name, reader, slots(kBackupSamples)));
  add(kBackupEvents, new typename Types::Events(schemas[kBackupEvents].name, reader, slots(kBackupEvents)));
  add(kBackupEventData,
      new typename Types::EventData(schemas[kBackupEventData].name, reader, slots(kBackupEventData)));
  add(kBackupVCAData, new typename Types::VCAData(schemas[kBackupVCAData].name, reader, slots(kBackupVCAData)));
  add(kBackupEventTypes,
      new typename Types::EventTypes(schemas[kBackupEventTypes].name, reader, slots(kBackupEventTypes)));
  add(kBackupMediaChannels,
      new typename Types::MediaChannels(schemas[kBackupMediaChannels].name, reader, slots(kBackupMediaChannels)));
}

template class TDbiBackupTable<TPlxFactory, TPlxSamplesRecord, TSamplesIndexRecord>;
template class TDbiBackupTable<TPlxFactory, TPlxEventsRecord, TEventsIndexRecord>;
template class TDbiBackupTable<TPlxFactory, TPlxEventDataRecord, TEventDataIndexRecord>;
template class TDbiBackupTable<TPlxFactory, TPlxVCADataRecord, TVCADataIndexRecord>;
template class TDbiBackupTable<TPlxFactory, TPlxEventTypesRecord, TBasicIndexRecord>;
template class TDbiBackupTable<TPlxFactory, TPlxMediaChannelsRecord, TBasicIndexRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatSamplesRecord, TCompatSamplesIndexRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatEventsRecord, TCompatEventsIndexRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatEventDataRecord, TCompatEventDataIndexDbiRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatVCADataRecord, TCompatEmptyIndexRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatEventTypesRecord, TBasicIndexRecord>;
template class TDbiBackupTable<TMrvFactory, TCompatMediaChannelsRecord, TBasicIndexRecord>;
template class TDbiBackupTable<TCardFactory, TCardSampleRow, TSamplesIndexRecord>;
template void RegisterBackupTables<TPlxFactory>(Zantor::Sql::CSQLCatalog&, TZBKBackupReader<TPlxFactory>&);
template void RegisterBackupTables<TMrvFactory>(Zantor::Sql::CSQLCatalog&, TZBKBackupReader<TMrvFactory>&);
