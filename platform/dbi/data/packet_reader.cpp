#include "platform/dbi/data/packet_reader.h"

#include <algorithm>
#include <cstring>

#include "framework/base/critical_section.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/field_defs.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

constexpr uint16_t kEndOfRecord = 0xFFFF;
constexpr uint32_t kValueHeaderSize = 8;
// A bookmark header and the end mark.
constexpr uint32_t kSmallestRecord = TSQLBookmark::kHeaderSize + 2;

uint32_t LoadUInt32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void StoreUInt32(uint8_t* bytes, uint32_t value) { std::memcpy(bytes, &value, sizeof value); }

// Consumes `count` bytes, which may be more than the 32 bits of the buffer's own count.
uint32_t Consume(Zantor::Buffer& buffer, uint64_t count) {
  if (count > buffer.Remaining()) Zantor::ThrowBufferUnderrun();
  return buffer.ReadInPlace(static_cast<uint32_t>(count));
}

// A Blob or Int64Vector: the header's position becomes the distance from the
// header's end; data right after the header is consumed, data further on
// must lie inside the buffer.
const uint8_t* ReadValueHeader(Zantor::Buffer& buffer, uint64_t element_size) {
  const uint32_t header = buffer.ReadInPlace(kValueHeaderSize);
  uint8_t* bytes = buffer.Data() + header;
  const uint32_t end = header + kValueHeaderSize;
  const uint32_t count = LoadUInt32(bytes);
  const uint32_t position = LoadUInt32(bytes + 4);
  if (position == 0 || position < end) {
    StoreUInt32(bytes, 0);
    StoreUInt32(bytes + 4, 0);
    return bytes;
  }
  const uint64_t length = element_size * count;
  const uint32_t distance = position - end;
  if (distance == 0) {
    Consume(buffer, length);
  } else if (uint64_t(position) + length > buffer.DataSize()) {
    Zantor::ThrowBufferUnderrun();
  }
  StoreUInt32(bytes + 4, distance);
  return bytes;
}

TPlxValueData HeaderData(const uint8_t* value, uint64_t element_size) {
  if (value == nullptr) return {};
  const uint32_t count = LoadUInt32(value);
  const uint32_t distance = LoadUInt32(value + 4);
  if (count == 0 && distance == 0) return {};
  return {value + kValueHeaderSize + distance, static_cast<size_t>(element_size * count)};
}

}  // namespace

TPlxRecord TPlxRecordList::At(size_t index) const {
  const size_t fields = types_.size();
  return {bookmarks_[index], std::span<const uint8_t* const>(values_.data() + index * fields, fields)};
}

void TPlxRecordList::Clear() {
  types_.clear();
  bookmarks_.clear();
  values_.clear();
}

void ReadPacket(int32_t& status, TPlxRecordList& records, Zantor::Buffer& buffer, const TPlxSQLFieldDefs& fields) {
  records.Clear();
  {
    Zantor::ScopedLock guard(fields.Lock());
    for (size_t i = 0; i < fields.Count(); ++i) records.types_.push_back(fields.Field(i).Type);
  }
  status = buffer.ReadRawInt32();
  const int32_t count = buffer.ReadRawInt32();
  // The count is the far end's word: room only for as many records as the
  // bytes could hold.
  const size_t room = std::min<size_t>(count < 0 ? 0 : size_t(count), buffer.Remaining() / kSmallestRecord);
  const size_t field_count = records.types_.size();
  records.bookmarks_.reserve(room);
  records.values_.reserve(room * field_count);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t start = buffer.ReadInPlace(TSQLBookmark::kHeaderSize);
    const uint32_t tables = LoadUInt32(buffer.Data() + start);
    const uint64_t size = TSQLBookmark::kHeaderSize + uint64_t(sizeof(sql::TSQLBookmarkEntry)) * tables;
    if (size > uint64_t(INT32_MAX)) Zantor::ThrowBufferUnderrun();
    Consume(buffer, size - TSQLBookmark::kHeaderSize);
    const size_t first = records.values_.size();
    records.values_.resize(first + field_count, nullptr);
    try {
      ReadFieldsOnly(std::span<const uint8_t*>(records.values_.data() + first, field_count), records.types_, buffer);
    } catch (...) {
      records.values_.resize(first);
      throw;
    }
    records.bookmarks_.push_back({static_cast<int32_t>(size), buffer.Data() + start});
  }
}

void ReadFieldsOnly(std::span<const uint8_t*> values, std::span<const int32_t> types, Zantor::Buffer& buffer) {
  for (;;) {
    uint16_t index;
    std::memcpy(&index, buffer.Data() + buffer.ReadInPlace(sizeof index), sizeof index);
    if (index == kEndOfRecord) return;
    if (index >= values.size() || index >= types.size()) {
      RaiseEDBI(kTextReadFieldsOnlyIndexInvalid, kReadFieldsOnlyIndexInvalid);
    }
    ReadFieldData(values[index], buffer, types[index]);
  }
}

void ReadFieldData(const uint8_t*& value, Zantor::Buffer& buffer, int32_t type) {
  uint32_t width = 0;
  switch (type) {
    case sql::kTypeBool:
    case sql::kTypeUInt8:
      width = 1;
      break;
    case sql::kTypeUInt16:
    case sql::kTypeInt16:
      width = 2;
      break;
    case sql::kTypeUInt32:
    case sql::kTypeInt32:
    case sql::kTypeFloat:
      width = 4;
      break;
    case sql::kTypeInt64:
    case sql::kTypeDouble:
    case sql::kTypeDateTime:
      width = 8;
      break;
    case sql::kTypeString: {
      const uint32_t offset = buffer.ReadInPlace(4);
      // The count as unsigned: a negative one cannot fit either.
      Consume(buffer, uint64_t(LoadUInt32(buffer.Data() + offset)) * 2 + 2);
      value = buffer.Data() + offset;
      return;
    }
    case sql::kTypeBlob:
      value = ReadValueHeader(buffer, 1);
      return;
    case sql::kTypeVector:
      value = ReadValueHeader(buffer, sizeof(int64_t));
      return;
    default:
      value = nullptr;
      RaiseFieldTypeMismatch("ReadFieldData", type);
  }
  value = buffer.Data() + buffer.ReadInPlace(width);
}

TPlxValueData BlobData(const uint8_t* value) { return HeaderData(value, 1); }

TPlxValueData VectorData(const uint8_t* value) { return HeaderData(value, sizeof(int64_t)); }

TPlxValueData StringUnits(const uint8_t* value) {
  if (value == nullptr) return {};
  return {value + 4, LoadUInt32(value)};
}
