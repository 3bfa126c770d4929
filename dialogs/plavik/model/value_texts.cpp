#include "dialogs/plavik/model/value_texts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/base/date_text.h"
#include "framework/base/guid.h"

namespace PlxPLC {

namespace {

// This library's date text form, whatever deliverable links the model.
constexpr Zantor::DateTextForm kForm = Zantor::DateTextForm::kCurrent;
constexpr uint32_t kDateTimeMode = Zantor::dtsmDateTime | Zantor::dtsmFormatSlash;
constexpr size_t kDateTimeLength = 33;

// Up to length units, or to the zero when one comes first.
std::u16string_view Units(const char16_t* text, int32_t length) {
  size_t n = 0;
  while ((length < 0 || n < static_cast<size_t>(length)) && text[n] != 0) ++n;
  return std::u16string_view(text, n);
}

}  // namespace

bool DateTimeToText(char16_t* buffer, int32_t size, const Zantor::TZantorDateTime& value) noexcept {
  if (buffer == nullptr || size < 0 || static_cast<size_t>(size) <= kDateTimeLength) return false;
  try {
    const size_t room = static_cast<size_t>(size);
    const size_t n = Zantor::DateTimeToStrW(buffer, room, value.ToLocalSystemTime(), kDateTimeMode, kForm);
    Zantor::BiasToStr(buffer + n, room - n, value.Bias(), u" GMT", kForm);
    return true;
  } catch (...) {
    return false;
  }
}

bool TextToDateTime(const char16_t* text, int32_t length, Zantor::TZantorDateTime& value) noexcept {
  try {
    Zantor::TZantorDateTime parsed;
    if (text == nullptr || length == 0) {
      parsed.SetNow();
    } else {
      const std::u16string_view units = Units(text, length);
      int consumed = 0;
      const Zantor::SystemTime local = Zantor::ParseDateTimeString(units, &consumed, nullptr, kForm);
      const int16_t bias = Zantor::StrToBias(units.substr(static_cast<size_t>(consumed)), nullptr, kForm);
      parsed.SetFromLocalSystemTime(local, bias);
    }
    value = parsed;
    return true;
  } catch (...) {
    return false;
  }
}

bool GuidToText(char16_t* buffer, int32_t size, const TPlxGuid& guid) noexcept {
  try {
    if (buffer == nullptr || size <= 0) return true;
    const std::u16string text = Zantor::GuidToWideString(std::bit_cast<Zantor::Guid>(guid), false);
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool TextToGuid(const char16_t* text, int32_t length, TPlxGuid& guid) noexcept {
  try {
    Zantor::Guid value;
    if (text != nullptr && length != 0) {
      // The framework reads to the zero: a copy ends at the units given.
      const std::u16string units(Units(text, length));
      Zantor::StrToGuid(units.c_str(), value);
    }
    guid = std::bit_cast<TPlxGuid>(value);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace PlxPLC
