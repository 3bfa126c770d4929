#include "platform/dbi/sql/testing/memory_table.h"

#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

void CMemoryTable::AddRow(std::vector<CMemoryCell> row) {
  row.resize(FieldCount());
  for (size_t i = 0; i < row.size(); ++i) {
    if (Fields[i]->NonKey == 0 && row[i].present) {
      keys_.emplace(row[i].integer, rows_.size());
      break;
    }
  }
  rows_.push_back(std::move(row));
  deleted_.push_back(false);
}

bool CMemoryTable::DeleteRow(size_t index) {
  if (index >= rows_.size() || deleted_[index]) return false;
  deleted_[index] = true;
  for (size_t i = 0; i < rows_[index].size(); ++i) {
    if (Fields[i]->NonKey != 0 || !rows_[index][i].present) continue;
    const auto key = keys_.find(rows_[index][i].integer);
    if (key != keys_.end() && key->second == index) keys_.erase(key);
    break;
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

bool CMemoryTable::TryRecord(size_t index, CTableRecordBuffer& candidate, CSQLStatement& statement,
                             CTableCursor& cursor) const {
  if (deleted_[index]) return false;
  LoadRow(index, candidate);
  if (!statement.TestRecord(cursor, candidate)) return false;
  LoadRow(index, cursor.RecordBuffer);
  return true;
}

bool CMemoryTable::Move(int32_t mode, int64_t& record_id, bool& found, CSQLStatement& statement,
                        CTableCursor& cursor) {
  found = false;
  ++Reads.moves;
  const auto count = static_cast<int64_t>(rows_.size());
  CTableRecordBuffer candidate(this);
  if (mode == 0) {
    if (!IsValidRecordId(record_id)) return true;
    if (record_id < 0 || record_id >= count) return false;
    ++Reads.move_reads;
    found = TryRecord(static_cast<size_t>(record_id), candidate, statement, cursor);
    return true;
  }
  if (mode != 1 && mode != 2) return false;
  const bool forward = mode == 1;
  if (record_id == (forward ? kAfterLast : kBeforeFirst)) return true;
  int64_t id;
  if (forward) {
    id = record_id == kBeforeFirst ? 0 : record_id + 1;
  } else {
    id = record_id == kAfterLast ? count - 1 : record_id - 1;
  }
  for (; id >= 0 && id < count; id += forward ? 1 : -1) {
    if (statement.Aborted()) return false;
    ++Reads.move_reads;
    if (TryRecord(static_cast<size_t>(id), candidate, statement, cursor)) {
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
  CTableRecordBuffer candidate(this);
  // The empty record stands in only where no record has the key.
  if (key != nullptr) {
    const auto row = keys_.find(*key);
    if (row != keys_.end()) {
      ++Reads.locate_reads;
      if (TryRecord(row->second, candidate, statement, cursor)) {
        record_id = static_cast<int64_t>(row->second);
        found = true;
      }
      return true;
    }
  }
  if (!outer) return true;
  if (statement.TestRecord(cursor, candidate)) {
    cursor.RecordBuffer.NewRow();
    found = true;
  }
  return true;
}

}  // namespace Zantor::Sql
