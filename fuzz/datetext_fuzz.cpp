// Date/time and bias texts as the date/time exports read them. Byte 0: bit 0
// the older text form, bit 1 the text may go on (consumed count), bit 2 the
// rest are UTF-16 units (else UTF-8, converted as the A exports do). A parsed
// date is a valid calendar time that the dash format writes and the parser
// reads back unchanged; a parsed bias reads back from its text; failures are
// date/time errors with their codes, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "framework/base/system_time.h"
#include "framework/base/text_convert.h"

namespace {

using Zantor::DateTextForm;

void ExpectCode(const Zantor::EZantorDateTime& e, int32_t low, int32_t high) {
  if (e.ErrorCode() < low || e.ErrorCode() > high) std::abort();
}

void CheckConsumed(int consumed, const std::u16string& text) {
  if (consumed < 0 || static_cast<size_t>(consumed) > text.size()) std::abort();
}

void ParseDate(const std::u16string& text, DateTextForm form, bool with_consumed) {
  int consumed = -1;
  int precision = -1;
  Zantor::SystemTime time;
  try {
    time = Zantor::ParseDateTimeString(text, with_consumed ? &consumed : nullptr, &precision, form);
  } catch (const Zantor::EZantorDateTime& e) {
    ExpectCode(e, 3, 14);
    return;
  }
  Zantor::FileTime file_time;
  if (!Zantor::SystemTimeToFileTime(time, &file_time) || precision < 0 || precision > 3) std::abort();
  if (with_consumed) CheckConsumed(consumed, text);
  char written[64];
  const size_t length =
      Zantor::DateTimeToStrA(written, sizeof written, time, Zantor::dtsmFormatDash, DateTextForm::kCurrent);
  const Zantor::SystemTime again = Zantor::ParseDateTimeString(Zantor::AnsiToWide(std::string_view(written, length)),
                                                               nullptr, nullptr, DateTextForm::kCurrent);
  if (!(again == time)) std::abort();
}

void ParseBias(const std::u16string& text, DateTextForm form, bool with_consumed) {
  int consumed = -1;
  int16_t bias;
  try {
    bias = Zantor::StrToBias(text, with_consumed ? &consumed : nullptr, form);
  } catch (const Zantor::EZantorDateTime& e) {
    ExpectCode(e, 6, 12);
    return;
  }
  if (bias < -(14 * 60 + 59) || bias > 14 * 60 + 59) std::abort();
  if (with_consumed) CheckConsumed(consumed, text);
  char written[32];
  Zantor::BiasToStr(written, sizeof written, bias, "UTC", DateTextForm::kCurrent);
  if (Zantor::StrToBias(Zantor::AnsiToWide(written), nullptr, DateTextForm::kCurrent) != bias) std::abort();
}

void ParseHex(const std::u16string& text, bool with_consumed) {
  int consumed = -1;
  uint64_t value = 0;
  try {
    if (Zantor::ParseHexDateTime(text, &value, with_consumed ? &consumed : nullptr)) {
      if (value == 0) std::abort();
      if (with_consumed) CheckConsumed(consumed, text);
    }
  } catch (const Zantor::EZantorDateTime& e) {
    ExpectCode(e, 12, 12);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::u16string text;
  if (flags & 4) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
  } else {
    text = Zantor::AnsiToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  const DateTextForm form = flags & 1 ? DateTextForm::kOlder : DateTextForm::kCurrent;
  const bool with_consumed = (flags & 2) != 0;
  ParseDate(text, form, with_consumed);
  ParseBias(text, form, with_consumed);
  ParseHex(text, with_consumed);
  return 0;
}
