#include "dialogs/mirrane/conversion_calls.h"

#include <cstring>
#include <string>

#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/size_protocol.h"
#include "dialogs/mirrane/value_conversions.h"

namespace MrvPLC {

namespace {

// Up to length units, or to the zero when one comes first (a negative length: to the zero).
std::u16string_view Units(const char16_t* text, int32_t length) {
  size_t n = 0;
  while ((length < 0 || n < static_cast<size_t>(length)) && text[n] != 0) ++n;
  return std::u16string_view(text, n);
}

}  // namespace

TZantorDateTimeRecord ToRecord(const Zantor::TZantorDateTime& value) {
  const uint64_t utc = value.UTCMilliseconds();
  return {static_cast<uint32_t>(utc), static_cast<uint16_t>(utc >> 32), value.Bias()};
}

Zantor::TZantorDateTime FromRecord(const TZantorDateTimeRecord& record) {
  return Zantor::TZantorDateTime(static_cast<int64_t>(static_cast<uint64_t>(record.UTCHigh) << 32 | record.UTCLow),
                                 record.Bias);
}

MrvGuid ToRecord(const Zantor::Guid& guid) {
  MrvGuid record;
  record.Data1 = guid.data1;
  record.Data2 = guid.data2;
  record.Data3 = guid.data3;
  std::memcpy(record.Data4, guid.data4, sizeof record.Data4);
  return record;
}

Zantor::Guid FromRecord(const MrvGuid& record) {
  Zantor::Guid guid;
  guid.data1 = record.Data1;
  guid.data2 = record.Data2;
  guid.data3 = record.Data3;
  std::memcpy(guid.data4, record.Data4, sizeof guid.data4);
  return guid;
}

bool ConvertStringToTZantorDateTime(const char16_t* text, int32_t length, TZantorDateTimeRecord* value) noexcept {
  if (value == nullptr) return false;
  return Guarded(false, [&] {
    Zantor::TZantorDateTime parsed;
    if (text == nullptr || length == 0) {
      parsed.SetNow();
    } else {
      parsed = ParseDateTimeText(std::u16string_view(text));
    }
    *value = ToRecord(parsed);
    return true;
  });
}

bool ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size, const TZantorDateTimeRecord* value) noexcept {
  if (buffer == nullptr || value == nullptr) return false;
  return Guarded(false, [&] {
    const std::u16string text = DateTimeText(FromRecord(*value));
    if (size < 0 || text.size() >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return true;
  });
}

bool ConvertStringToGuid(const char16_t* text, int32_t length, MrvGuid* value) noexcept {
  if (value == nullptr) return false;
  return Guarded(false, [&] {
    Zantor::Guid guid;
    if (text != nullptr && length != 0) guid = ParseGuidText(Units(text, length));
    *value = ToRecord(guid);
    return true;
  });
}

int32_t ConvertGuidToString(char16_t* buffer, int32_t size, const MrvGuid* value) noexcept {
  if (value == nullptr) return 0;
  return Guarded(0, [&] {
    if (buffer == nullptr || size <= 0) return 1;
    const std::u16string text = GuidText(FromRecord(*value));
    const size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return 1;
  });
}

int32_t ConvertWideToAnsiString(char* buffer, int32_t* size, const char16_t* text) noexcept {
  if (size == nullptr) return 0;
  return Guarded(0, [&] {
    const std::string converted = text != nullptr ? WideToSystemText(text) : std::string();
    return CopyOrAskForMore(converted, buffer, size) ? 1 : 0;
  });
}

int32_t ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text) noexcept {
  if (size == nullptr) return 0;
  return Guarded(0, [&] {
    const std::u16string converted = text != nullptr ? SystemTextToWide(text) : std::u16string();
    return CopyOrAskForMore(converted, buffer, size) ? 1 : 0;
  });
}

}  // namespace MrvPLC
