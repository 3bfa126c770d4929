#include "platform/dbi/data/data_packet.h"

#include "framework/base/critical_section.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/field_values.h"

void TPlxDataPacket::TakeResult(const Zantor::Buffer::PtrType& result) {
  Zantor::ScopedLock guard(Lock());
  records_.Clear();
  status_ = 0;
  result_ = result;
  if (result_) ReadPacket(status_, records_, *result_, *this);
}

void TPlxDataPacket::ClearResult() {
  Zantor::ScopedLock guard(Lock());
  records_.Clear();
  result_.Release();
  status_ = 0;
}

int32_t TPlxDataPacket::Status() const {
  Zantor::ScopedLock guard(Lock());
  return status_;
}

size_t TPlxDataPacket::RecordCount() const {
  Zantor::ScopedLock guard(Lock());
  return records_.Count();
}

Zantor::Buffer::PtrType TPlxDataPacket::ResultBuffer() const {
  Zantor::ScopedLock guard(Lock());
  return result_;
}

size_t TPlxDataPacket::RecordIndex(int32_t index) const {
  const int64_t count = static_cast<int64_t>(records_.Count());
  const int64_t position = index < 0 ? int64_t(index) + count : int64_t(index);
  if (position < 0 || position >= count) RaiseEDBI(kTextRecordIndexOutOfRange, kRecordIndexOutOfRange);
  return static_cast<size_t>(position);
}

TPlxRecord TPlxDataPacket::RecordAt(int32_t index) const {
  Zantor::ScopedLock guard(Lock());
  return records_.At(RecordIndex(index));
}

const uint8_t* TPlxDataPacket::FieldValue(int32_t record, int32_t field, int32_t& type) const {
  if (static_cast<uint32_t>(field) >= Count()) RaiseEDBI(kTextFieldIndexOutOfRange, kFieldIndexOutOfRange);
  const size_t row = RecordIndex(record);
  // Descriptions assigned after the rows were read: a field the rows do not
  // have is NULL.
  if (static_cast<size_t>(field) >= records_.FieldCount()) return nullptr;
  type = records_.FieldType(static_cast<size_t>(field));
  return records_.At(row).Values[static_cast<size_t>(field)];
}

bool TPlxDataPacket::AsInt(int32_t& out, int32_t record, int32_t field) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  return ::AsInt(value, type, out);
}

bool TPlxDataPacket::AsInt64(int64_t& out, int32_t record, int32_t field) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  return ::AsInt64(value, type, out);
}

bool TPlxDataPacket::AsFloat(double& out, int32_t record, int32_t field) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  return ::AsFloat(value, type, out);
}

bool TPlxDataPacket::AsDateTime(Zantor::TZantorDateTime& out, int32_t record, int32_t field) const {
  Zantor::ScopedLock guard(Lock());
  int32_t type = 0;
  const uint8_t* value = FieldValue(record, field, type);
  return ::AsDateTime(value, type, out);
}

TPlxBookmark TPlxDataPacket::PositionOf(const TPlxBookmark& bookmark) const {
  if (bookmark.IsSet()) return bookmark;
  Zantor::ScopedLock guard(Lock());
  if (records_.Count() == 0) return bookmark;
  return records_.At(records_.Count() - 1).Bookmark;
}
