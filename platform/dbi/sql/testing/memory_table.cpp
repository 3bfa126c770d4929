#include "platform/dbi/sql/testing/memory_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

void CMemoryTable::AddRow(std::vector<CMemoryCell> row) {
  row.resize(FieldCount());
  if (key_field_ < 0) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (Fields[i]->NonKey == 0) key_field_ = static_cast<int32_t>(i);
    }
  }
  if (key_field_ >= 0 && row[static_cast<size_t>(key_field_)].present) {
    const int64_t key = row[static_cast<size_t>(key_field_)].integer;
    keys_.emplace(key, rows_.size());
    ascending_keys_ = ascending_keys_ && (row_keys_.empty() || key > row_keys_.back());
    row_keys_.push_back(key);
  } else {
    ascending_keys_ = false;
  }
  rows_.push_back(std::move(row));
  deleted_.push_back(false);
}

bool CMemoryTable::DeleteRow(size_t index) {
  if (index >= rows_.size() || deleted_[index]) return false;
  deleted_[index] = true;
  if (key_field_ >= 0 && rows_[index][static_cast<size_t>(key_field_)].present) {
    const auto key = keys_.find(rows_[index][static_cast<size_t>(key_field_)].integer);
    if (key != keys_.end() && key->second == index) keys_.erase(key);
  }
  return true;
}

void CMemoryTable::LoadRow(size_t index, CTableRecordBuffer& buffer) const {
  buffer.NewRow();
  const std::vector<CMemoryCell>& row = rows_[index];
  for (size_t i = 0; i < row.size(); ++i) {
    const CMemoryCell& cell = row[i];
    if (!cell.present) continue;
    const auto field = static_cast<int32_t>(i);
    switch (Fields[i]->Type) {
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

bool CMemoryTable::TryRecord(size_t index, CSQLStatement& statement, CTableCursor& cursor) const {
  // The cursor's own buffer serves as the candidate: a Move that finds
  // nothing leaves the cursor without a row anyway.
  if (deleted_[index]) return false;
  LoadRow(index, cursor.RecordBuffer);
  return statement.TestRecord(cursor, cursor.RecordBuffer);
}

void CMemoryTable::KeyBounds(const CTableCursor& cursor, int64_t* first, int64_t* last) const {
  *first = 0;
  *last = static_cast<int64_t>(rows_.size()) - 1;
  if (!key_seek_ || !ascending_keys_ || key_field_ < 0) return;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (const CFieldCondition& condition : cursor.Conditions) {
    if (condition.field == nullptr || condition.field->Index != key_field_) continue;
    // Inclusive key bounds; an open end of an extreme value leaves nothing.
    int64_t low = kMin;
    int64_t high = kMax;
    bool empty = false;
    const auto above = [&](int64_t value) { empty = empty || value == kMax; low = value == kMax ? kMax : value + 1; };
    const auto below = [&](int64_t value) { empty = empty || value == kMin; high = value == kMin ? kMin : value - 1; };
    switch (condition.kind) {
      case kCondEqual:
        low = high = condition.value.number;
        break;
      case kCondGreaterEqual:
        low = condition.value.number;
        break;
      case kCondGreater:
        above(condition.value.number);
        break;
      case kCondLessEqual:
        high = condition.value.number;
        break;
      case kCondLess:
        below(condition.value.number);
        break;
      case kCondBetween:
      case kCondBetween + 1:
      case kCondBetween + 2:
      case kCondBetween + 3:
        low = condition.lower.number;
        high = condition.upper.number;
        if (condition.kind == kCondBetween + 2 || condition.kind == kCondBetween + 3) above(condition.lower.number);
        if (condition.kind == kCondBetween + 1 || condition.kind == kCondBetween + 3) below(condition.upper.number);
        break;
      default:
        continue;
    }
    if (empty || low > high) {
      *first = 0;
      *last = -1;
      return;
    }
    const auto from = std::lower_bound(row_keys_.begin(), row_keys_.end(), low);
    const auto to = std::upper_bound(row_keys_.begin(), row_keys_.end(), high);
    *first = std::max(*first, static_cast<int64_t>(from - row_keys_.begin()));
    *last = std::min(*last, static_cast<int64_t>(to - row_keys_.begin()) - 1);
  }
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
  int64_t first;
  int64_t last;
  KeyBounds(cursor, &first, &last);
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
    if (TryRecord(static_cast<size_t>(id), statement, cursor)) {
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
    const auto row = keys_.find(*key);
    if (row != keys_.end()) {
      ++Reads.locate_reads;
      if (TryRecord(row->second, statement, cursor)) {
        record_id = static_cast<int64_t>(row->second);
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
