#include "platform/dbi/data/vector_table.h"

#include <cstring>

#include "platform/dbi/data/record_number.h"
#include "platform/dbi/sql/record_buffer.h"

using Zantor::Sql::CTableCursor;
using Zantor::Sql::CTableRecordBuffer;

int64_t TSqlVectorTable::KeyAt(size_t i) const {
  TDbeInt48 key;
  std::memcpy(&key, RecordAt(i) + kKeyOffset, sizeof key);
  return int64_t(key.Value());
}

size_t TSqlVectorTable::LowerBound(int64_t key) const {
  size_t low = 0, high = RecordCount();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (KeyAt(middle) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

bool TSqlVectorTable::ReadRow(int32_t direction, const Zantor::FileTime&, int64_t& position, CTableCursor& cursor) {
  if (CursorAborted(cursor)) throw TSqlAbortException();
  const Zantor::ScopedLock hold(lock_);
  const size_t n = RecordCount();
  if (n == 0) return false;
  size_t at = n;
  switch (direction) {
    case kReadFirst:
      at = 0;
      break;
    case kReadLast:
      at = n - 1;
      break;
    case kReadNext:
      if (position == Zantor::Sql::kAfterLast) return false;
      at = position == Zantor::Sql::kBeforeFirst ? 0 : LowerBound(position + 1);
      break;
    case kReadPrior: {
      if (position == Zantor::Sql::kBeforeFirst) return false;
      const size_t below = position == Zantor::Sql::kAfterLast ? n : LowerBound(position);
      if (below == 0) return false;
      at = below - 1;
      break;
    }
    case kReadAt:
      if (IsOffRow(position)) return false;
      at = LowerBound(position);
      if (at < n && KeyAt(at) != position) return false;
      break;
    default:
      return false;
  }
  if (at >= n) return false;
  position = KeyAt(at);
  return true;
}

bool TSqlVectorTable::LoadRow(CTableCursor&, int64_t position, CTableRecordBuffer& buffer) {
  buffer.NewRow();
  if (IsOffRow(position)) return true;
  const Zantor::ScopedLock hold(lock_);
  const size_t at = LowerBound(position);
  if (at >= RecordCount() || KeyAt(at) != position) return false;
  WriteRow(RecordAt(at), buffer);
  return true;
}
