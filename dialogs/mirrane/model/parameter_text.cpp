// The text form of a parameter value in both directions.
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/mirrane/conversion_calls.h"
#include "dialogs/mirrane/model/conversion_exception.h"
#include "dialogs/mirrane/model/enum_values_info.h"
#include "dialogs/mirrane/model/item_list_text.h"
#include "dialogs/mirrane/model/number_reader.h"
#include "dialogs/mirrane/model/parameter_variant.h"

namespace MrvPLC {

namespace {

// The room of the date and time and GUID texts, in characters.
constexpr int32_t kTextRoom = 64;

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// "%g" in the C locale, whatever the process's locale is.
std::u16string ShortestFloat(double value) {
  char digits[64];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  return Ascii(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
}

std::u16string Int16x4Text(int64_t packed) {
  std::u16string text;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) text += u' ';
    text += DecimalText(static_cast<int16_t>(static_cast<uint64_t>(packed) >> (16 * i)));
  }
  return text;
}

// Four words that start as 0; the first that cannot be read ends the reading.
int64_t Int16x4Value(const std::u16string& text) {
  NumberReader reader(text);
  size_t position = 0;
  uint64_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    int16_t word = 0;
    if (!reader.Read(position, word)) break;
    packed |= static_cast<uint64_t>(static_cast<uint16_t>(word)) << (16 * i);
  }
  return static_cast<int64_t>(packed);
}

template <class T>
void ReadNumber(const std::u16string& text, T& field) {
  size_t position = 0;
  NumberReader(text).Read(position, field);
}

int32_t Length(const std::u16string& text) {
  return text.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max())
             ? static_cast<int32_t>(text.size())
             : std::numeric_limits<int32_t>::max();
}

void RefuseQuotes(int32_t type, const std::u16string& text) {
  if (text.find(u'"') != std::u16string::npos) throw TPlcConversionException(type, text);
}

// The 8-bit text in UTF-16: a buffer of its length and the zero, then once
// more the size the conversion asks for; `fallback` when both fail.
std::u16string AnsiToWide(const std::string& ansi, const std::u16string& fallback) {
  uint32_t size = static_cast<uint32_t>(ansi.size() + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<char16_t> buffer(size, 0);
    const uint32_t room = size;
    if (ConvertAnsiToWideString(buffer.data(), &size, ansi.c_str()) != 0) return std::u16string(buffer.data());
    if (size <= room) break;
  }
  return fallback;
}

// The text in 8-bit form likewise; false when both attempts fail.
bool WideToAnsi(const std::u16string& text, std::string& ansi) {
  const int32_t length = Length(text);
  int32_t size = length < std::numeric_limits<int32_t>::max() ? length + 1 : length;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<char> buffer(static_cast<size_t>(size), 0);
    const int32_t room = size;
    if (ConvertWideToAnsiString(buffer.data(), &size, text.c_str()) != 0) {
      ansi = buffer.data();
      return true;
    }
    if (size <= room) break;
  }
  return false;
}

}  // namespace

std::u16string TPlcParameterVariant::ToText(const TPlcEnumValuesInfo& enums) const {
  switch (type) {
    case MRVPARAM_INT32:
    case MRVPARAM_MEDIA_CHANNEL_ID:
      return DecimalText(int32Value);
    case MRVPARAM_INT64:
      return DecimalText(int64Value);
    case MRVPARAM_DATE_TIME: {
      char16_t text[kTextRoom] = {};
      const TZantorDateTimeRecord value = ToRecord(dateTime);
      return ConvertTZantorDateTimeToString(text, kTextRoom, &value) ? std::u16string(text) : std::u16string();
    }
    case MRVPARAM_STRING:
      return AnsiToWide(ansiText, wideText);
    case MRVPARAM_WIDE_STRING:
    case MRVPARAM_EVENT_TYPE_ID:
    case MRVPARAM_RESOURCE_ID:
      return wideText;
    case MRVPARAM_BOOL:
      return enums.GetText(MRVPARAM_BOOL, boolValue ? 1 : 0);
    case MRVPARAM_GUID: {
      char16_t text[kTextRoom] = {};
      const MrvGuid value = ToRecord(guid);
      return ConvertGuidToString(text, kTextRoom, &value) != 0 ? std::u16string(text) : std::u16string();
    }
    case MRVPARAM_DOUBLE:
      return ShortestFloat(doubleValue);
    case MRVPARAM_INT16X4:
      return Int16x4Text(int64Value);
    case MRVPARAM_ENTRY_LIST:
      return wideText.empty() ? std::u16string(kEmptyItemListText) : wideText;
    default:
      return enums.GetText(type, enumValue);
  }
}

void TPlcParameterVariant::FromText(const std::u16string& text, const TPlcEnumValuesInfo& enums) {
  switch (type) {
    case MRVPARAM_INT32:
    case MRVPARAM_MEDIA_CHANNEL_ID:
      ReadNumber(text, int32Value);
      return;
    case MRVPARAM_INT64:
      ReadNumber(text, int64Value);
      return;
    case MRVPARAM_DATE_TIME: {
      TZantorDateTimeRecord value{};
      if (!ConvertStringToTZantorDateTime(text.c_str(), Length(text), &value)) {
        throw TPlcConversionException(type, text);
      }
      dateTime = FromRecord(value);
      return;
    }
    case MRVPARAM_STRING: {
      RefuseQuotes(type, text);
      WideToAnsi(text, ansiText);
      return;
    }
    case MRVPARAM_WIDE_STRING:
    case MRVPARAM_EVENT_TYPE_ID:
    case MRVPARAM_RESOURCE_ID:
      RefuseQuotes(type, text);
      wideText = text;
      return;
    case MRVPARAM_BOOL:
      boolValue = enums.GetValue(MRVPARAM_BOOL, text) != 0;
      return;
    case MRVPARAM_GUID: {
      MrvGuid value{};
      if (!ConvertStringToGuid(text.c_str(), Length(text), &value)) throw TPlcConversionException(type, text);
      guid = FromRecord(value);
      return;
    }
    case MRVPARAM_DOUBLE:
      ReadNumber(text, doubleValue);
      return;
    case MRVPARAM_INT16X4:
      int64Value = Int16x4Value(text);
      return;
    case MRVPARAM_ENTRY_LIST:
      wideText = NormalItemListText(text);
      return;
    default:
      enumValue = enums.GetValue(type, text);
      return;
  }
}

}  // namespace MrvPLC
