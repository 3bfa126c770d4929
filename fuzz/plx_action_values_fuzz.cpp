// Date-time and GUID texts as the platform action dialogs read them (typed
// into a parameter, or handed to the conversion exports). Byte 0: bit 0 a
// GUID text, else a date-time text; bit 1 the length given is one unit short
// of the text. The rest are UTF-16 units. A refused text leaves the value; a
// taken one writes a text that reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/plavik/model/value_texts.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameDateTime(const Zantor::TZantorDateTime& a, const Zantor::TZantorDateTime& b) {
  return a.UTCMilliseconds() == b.UTCMilliseconds() && a.Bias() == b.Bias();
}

void DateTimeText(const std::u16string& text, int32_t length) {
  const Zantor::TZantorDateTime before(0x0BF902EDEC03, -60);
  Zantor::TZantorDateTime value = before;
  if (!PlxPLC::TextToDateTime(text.c_str(), length, value)) {
    Check(SameDateTime(value, before));
    return;
  }
  char16_t written[64];
  Check(PlxPLC::DateTimeToText(written, 64, value));
  Check(std::char_traits<char16_t>::length(written) == 33);
  Zantor::TZantorDateTime again = before;
  Check(PlxPLC::TextToDateTime(written, 33, again));
  Check(SameDateTime(again, value));
}

void GuidText(const std::u16string& text, int32_t length) {
  const TPlxGuid before = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  TPlxGuid value = before;
  if (!PlxPLC::TextToGuid(text.c_str(), length, value)) {
    Check(std::memcmp(&value, &before, sizeof value) == 0);
    return;
  }
  char16_t written[37];
  Check(PlxPLC::GuidToText(written, 37, value));
  TPlxGuid again = before;
  Check(PlxPLC::TextToGuid(written, 36, again));
  Check(std::memcmp(&again, &value, sizeof value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 12) return 0;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  int32_t length = static_cast<int32_t>(text.size());
  if ((data[0] & 2) != 0 && length > 0) --length;
  if ((data[0] & 1) != 0) {
    GuidText(text, length);
  } else {
    DateTimeText(text, length);
  }
  return 0;
}
