// A result buffer read into a data packet. Byte 0: the field count (low four
// bits), then one type byte per field (0 to 14), then the buffer after its
// answer flag. The read ends or raises a buffer error, the field index error
// or the type mismatch; every record's bookmark and every value it kept lie
// inside the buffer, and each reads back through the typed reads and texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/field_values.h"

namespace {

const uint8_t* g_start = nullptr;
const uint8_t* g_end = nullptr;

void Inside(const void* first, size_t size) {
  const auto* byte = static_cast<const uint8_t*>(first);
  if (byte < g_start || byte > g_end || size > size_t(g_end - byte)) abort();
}

uint32_t Word(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

size_t ValueSize(int32_t type) {
  switch (type) {
    case 1:
    case 2:
      return 1;
    case 3:
    case 5:
      return 2;
    case 4:
    case 6:
    case 8:
      return 4;
    default:
      return 8;
  }
}

void CheckValue(const uint8_t* value, int32_t type) {
  if (value == nullptr) return;
  if (type == 10) {
    Inside(value, 4);
    Inside(value, 4 + size_t(Word(value)) * 2 + 2);
    return;
  }
  Inside(value, ValueSize(type));
  if (type == 12 || type == 13) {
    const TPlxValueData data = type == 12 ? BlobData(value) : VectorData(value);
    if (data.Data != nullptr) Inside(data.Data, data.Size);
    if (data.Data == nullptr && (Word(value) != 0 || Word(value + 4) != 0)) abort();
    if (type == 13 && Int64VectorText(value).size() > kVectorTextLength) abort();
  }
  char text[kFieldTextSize];
  char16_t wide[kFieldTextSize];
  int64_t number;
  try {
    if (!StringA(value, text, type) || !StringW(value, wide, type)) abort();
    if (std::strlen(text) >= kFieldTextSize) abort();
  } catch (const Zantor::ZantorException& e) {
    // Texts of strings and vectors are the mismatch; a date-time before
    // 1601 in local time is a system error.
    if (!(e.ErrorCode() == 6 && (type == 10 || type == 13)) && !(type == 11 && e.ClassValue() == 2)) abort();
  }
  try {
    AsInt64(value, type, number);
  } catch (const Zantor::ZantorException& e) {
    if (e.ErrorCode() != 6 || (type >= 1 && type <= 9) || type == 11) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t field_count = data[0] & 15;
  if (size < 1 + field_count) return 0;
  Zantor::ReferencePointer<TPlxDataPacket> packet(new TPlxDataPacket);
  for (size_t i = 0; i < field_count; ++i) packet->Add(data[1 + i] % 15, 0, 0, "T", "F");
  const uint8_t* rows = data + 1 + field_count;
  const size_t length = size - 1 - field_count;
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(length));
  buffer->Append(rows, length);
  g_start = buffer->Data();
  g_end = buffer->Data() + buffer->DataSize();
  try {
    packet->TakeResult(buffer);
  } catch (const Zantor::ZantorException& e) {
    const bool known = e.ClassText() == "Zantor::BufferException" ||
                       (e.ClassText() == "EDBI" && (e.ErrorCode() == 6 || e.ErrorCode() == 7));
    if (!known) abort();
  }
  if (packet->RecordCount() > length / 26) abort();
  Zantor::ScopedLock guard(packet->Lock());
  for (size_t r = 0; r < packet->RecordCount(); ++r) {
    const TPlxRecord record = packet->RecordAt(int32_t(r));
    if (record.Bookmark.Size < 24) abort();
    Inside(record.Bookmark.Bookmark, size_t(record.Bookmark.Size));
    try {
      TSQLBookmark::Validate(record.Bookmark);
    } catch (const Zantor::ZantorException& e) {
      if (e.ErrorCode() != 11) abort();
    }
    if (record.Values.size() != field_count) abort();
    for (size_t f = 0; f < field_count; ++f) CheckValue(record.Values[f], packet->Field(f).Type);
  }
  if (packet->RecordCount() != 0 && packet->PositionOf(TPlxBookmark{}).Bookmark == nullptr) abort();
  return 0;
}
