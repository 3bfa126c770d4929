#include "platform/dbi/sql/testing/memory_table.h"

#include <algorithm>
#include <cstring>
#include <cstdint>

#include "platform/dbi/sql/field_match.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

constexpr size_t kBlockSize = size_t{1} << 20;
constexpr size_t kAlignment = alignof(uint64_t);

// The cells of a row into the buffer's layout.
void EncodeRow(const CTableDef& table, const std::vector<CMemoryCell>& row, CTableRecordBuffer& buffer) {
  buffer.NewRow();
  for (size_t i = 0; i < row.size(); ++i) {
    const CMemoryCell& cell = row[i];
    if (!cell.present) continue;
    const auto field = static_cast<int32_t>(i);
    switch (table.Fields[i]->Type) {
      case kTypeBool:
        buffer.SetBool(field, cell.integer != 0);
        break;
      case kTypeUInt8:
        buffer.SetUInt8(field, static_cast<uint8_t>(cell.integer));
        break;
      case kTypeUInt16:
        buffer.SetUInt16(field, static_cast<uint16_t>(cell.integer));
        break;
      case kTypeUInt32:
        buffer.SetUInt32(field, static_cast<uint32_t>(cell.integer));
        break;
      case kTypeInt32:
        buffer.SetInt32(field, static_cast<int32_t>(cell.integer));
        break;
      case kTypeInt64:
        buffer.SetInt64(field, cell.integer);
        break;
      case kTypeDouble:
        buffer.SetDouble(field, cell.real);
        break;
      case kTypeString:
        buffer.SetString(field, cell.text);
        break;
      case kTypeDateTime:
        buffer.SetDateTime(field, static_cast<uint64_t>(cell.integer), cell.bias);
        break;
      case kTypeVector:
        buffer.SetVector(field, cell.vector);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// The bounds a cursor's scan found when it started from an end, and what
// they were found for.
struct CMemoryTable::KeyRange : CCursorTableState {
  const CFieldCondition* conditions = nullptr;
  size_t condition_count = 0;
  size_t rows = 0;
  bool seek = false;
  Bounds bounds;
};

CMemoryTable::CMemoryTable(std::string_view name) : CTableDef(name) {}

CMemoryTable::~CMemoryTable() = default;

uint8_t* CMemoryTable::Allocate(size_t size) {
  size = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (size > block_free_) {
    block_size_ = std::max(size, kBlockSize);
    blocks_.push_back(std::make_unique<uint8_t[]>(block_size_));
    block_free_ = block_size_;
  }
  uint8_t* place = blocks_.back().get() + (block_size_ - block_free_);
  block_free_ -= size;
  return place;
}

void CMemoryTable::AddRow(std::vector<CMemoryCell> row) {
  row.resize(FieldCount());
  if (key_field_ < 0) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (Fields[i]->NonKey == 0) key_field_ = static_cast<int32_t>(i);
    }
  }
  const bool has_key = key_field_ >= 0 && row[static_cast<size_t>(key_field_)].present;
  const int64_t key = has_key ? row[static_cast<size_t>(key_field_)].integer : 0;
  if (has_key) keys_.emplace(key, rows_.size());
  ascending_keys_ = ascending_keys_ && has_key && (row_keys_.empty() || key > row_keys_.back());
  row_keys_.push_back(key);
  has_key_.push_back(has_key);

  if (!encoder_) encoder_ = std::make_unique<CTableRecordBuffer>(this);
  EncodeRow(*this, row, *encoder_);
  const size_t offsets = encoder_->Offsets().size() * sizeof(uint32_t);
  const uint32_t size = encoder_->Used();
  uint8_t* image = Allocate(offsets + size);
  if (offsets != 0) std::memcpy(image, encoder_->Offsets().data(), offsets);
  if (size != 0) std::memcpy(image + offsets, encoder_->Data(), size);
  StoredRow stored;
  stored.offsets = reinterpret_cast<const uint32_t*>(image);
  stored.data = image + offsets;
  stored.size = size;
  rows_.push_back(stored);
  deleted_.push_back(false);
}

bool CMemoryTable::DeleteRow(size_t index) {
  if (index >= rows_.size() || deleted_[index]) return false;
  deleted_[index] = true;
  if (has_key_[index]) {
    const auto key = keys_.find(row_keys_[index]);
    if (key != keys_.end() && key->second == index) keys_.erase(key);
  }
  return true;
}

int64_t CMemoryTable::RowOfKey(int64_t key) const {
  if (ascending_keys_) {
    const auto at = std::lower_bound(row_keys_.begin(), row_keys_.end(), key);
    if (at == row_keys_.end() || *at != key) return -1;
    const auto index = static_cast<size_t>(at - row_keys_.begin());
    return deleted_[index] ? -1 : static_cast<int64_t>(index);
  }
  const auto row = keys_.find(key);
  return row == keys_.end() ? -1 : static_cast<int64_t>(row->second);
}

void CMemoryTable::LoadRow(size_t index, CTableRecordBuffer& buffer) const {
  const StoredRow& row = rows_[index];
  buffer.CopyRow(row.offsets, row.data, row.size);
}

bool CMemoryTable::TryRecord(size_t index, CSQLStatement& statement, CTableCursor& cursor, uint64_t holding) const {
  // The cursor's own buffer serves as the candidate: a Move that finds
  // nothing leaves the cursor without a row anyway.
  if (deleted_[index]) return false;
  const StoredRow& row = rows_[index];
  cursor.RecordBuffer.ViewRow(row.offsets, row.data, row.size);
  return statement.TestRecord(cursor, cursor.RecordBuffer, holding);
}

CMemoryTable::Bounds CMemoryTable::KeyBounds(const CTableCursor& cursor) const {
  Bounds bounds;
  bounds.last = static_cast<int64_t>(rows_.size()) - 1;
  if (!key_seek_ || !ascending_keys_ || key_field_ < 0) return bounds;
  // An INT64 key's test is exactly its interval: the records between the
  // bounds need no second test of the conditions that made them.
  const bool exact = Fields[static_cast<size_t>(key_field_)]->Type == kTypeInt64;
  for (size_t i = 0; i < cursor.Conditions.size(); ++i) {
    const CFieldCondition& condition = cursor.Conditions[i];
    if (condition.field == nullptr || condition.field->Index != key_field_) continue;
    // Inclusive key bounds; an open end of an extreme value leaves nothing.
    TInt64Interval interval;
    if (!Int64IntervalOf(condition, interval) || interval.outside) continue;
    if (interval.Empty()) return Bounds{};
    const auto from = std::lower_bound(row_keys_.begin(), row_keys_.end(), interval.low);
    const auto to = std::upper_bound(row_keys_.begin(), row_keys_.end(), interval.high);
    bounds.first = std::max(bounds.first, static_cast<int64_t>(from - row_keys_.begin()));
    bounds.last = std::min(bounds.last, static_cast<int64_t>(to - row_keys_.begin()) - 1);
    if (exact && i < 64) bounds.holding |= uint64_t{1} << i;
  }
  return bounds;
}

CMemoryTable::Bounds CMemoryTable::CursorKeyBounds(CTableCursor& cursor, bool from_an_end) const {
  // A scan that goes on keeps the bounds it started with, while the rows,
  // the seek and the cursor's condition list stay.
  const auto* kept = cursor.TableState && cursor.TableState->Owner == this
                         ? static_cast<const KeyRange*>(cursor.TableState.get())
                         : nullptr;
  if (!from_an_end && kept != nullptr && kept->rows == rows_.size() && kept->seek == key_seek_ &&
      kept->conditions == cursor.Conditions.data() && kept->condition_count == cursor.Conditions.size()) {
    return kept->bounds;
  }
  auto range = std::make_unique<KeyRange>();
  range->Owner = this;
  range->conditions = cursor.Conditions.data();
  range->condition_count = cursor.Conditions.size();
  range->rows = rows_.size();
  range->seek = key_seek_;
  range->bounds = KeyBounds(cursor);
  const Bounds bounds = range->bounds;
  cursor.TableState = std::move(range);
  return bounds;
}

bool CMemoryTable::Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement,
                        CTableCursor& cursor) {
  found = false;
  ++Reads.moves;
  const auto count = static_cast<int64_t>(rows_.size());
  if (mode == 0) {
    if (!IsValidRecordId(record_id)) return true;
    if (record_id < 0 || record_id >= count) return false;
    ++Reads.move_reads;
    found = TryRecord(static_cast<size_t>(record_id), statement, cursor);
    return true;
  }
  if (mode != 1 && mode != 2) return false;
  const bool forward = mode == 1;
  if (record_id == (forward ? kAfterLast : kBeforeFirst)) return true;
  const Bounds bounds = CursorKeyBounds(cursor, !IsValidRecordId(record_id));
  const int64_t first = bounds.first;
  const int64_t last = bounds.last;
  int64_t id;
  // A record id from a caller's bookmark may be any number: the step saturates.
  if (forward) {
    id = std::max(record_id == kBeforeFirst ? 0 : record_id == INT64_MAX ? record_id : record_id + 1, first);
  } else {
    id = std::min(record_id == kAfterLast ? count - 1 : record_id == INT64_MIN ? record_id : record_id - 1, last);
  }
  for (; id >= first && id <= last; id += forward ? 1 : -1) {
    if (statement.Aborted()) return false;
    ++Reads.move_reads;
    if (TryRecord(static_cast<size_t>(id), statement, cursor, bounds.holding)) {
      record_id = id;
      found = true;
      return true;
    }
  }
  record_id = forward ? kAfterLast : kBeforeFirst;
  return true;
}

bool CMemoryTable::Locate(const int64_t* key, bool& found, int64_t& record_id, bool outer, CSQLStatement& statement,
                          CTableCursor& cursor) {
  found = false;
  ++Reads.locates;
  // The empty record stands in only where no record has the key.
  if (key != nullptr) {
    const int64_t row = RowOfKey(*key);
    if (row >= 0) {
      ++Reads.locate_reads;
      if (TryRecord(static_cast<size_t>(row), statement, cursor)) {
        record_id = row;
        found = true;
      }
      return true;
    }
  }
  if (!outer) return true;
  cursor.RecordBuffer.NewRow();
  found = statement.TestRecord(cursor, cursor.RecordBuffer);
  return true;
}

}  // namespace Zantor::Sql
