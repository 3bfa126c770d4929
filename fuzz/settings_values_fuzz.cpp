// The stored texts and blobs of the test client's settings as its load reads
// them. Byte 0: bits 0-1 the reader (0 a date, 1 a time in the long format,
// 2 a time in the short format, 3 a protected password blob), bit 2 the en_US
// settings (else de_DE). A parsed date or time is valid and its text in the
// same format reads back unchanged; a blob either opens or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogs/common/regional_settings.h"
#include "framework/base/system_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  static const TFixedRegionalSettings german("de_DE");
  static const TFixedRegionalSettings american("en_US");
  const IRegionalSettings& regional = (mode & 4) != 0 ? american : german;
  switch (mode & 3) {
    case 0:
      if (const auto date = regional.ParseDate(text)) {
        if (!IsValidDate(*date)) std::abort();
        if (regional.ParseDate(regional.FormatDate(*date)) != date) std::abort();
      }
      break;
    case 1:
    case 2: {
      const TTimeFormat format = (mode & 3) == 1 ? TTimeFormat::Long : TTimeFormat::Short;
      if (const auto time = regional.ParseTime(text, format)) {
        if (time->Hour < 0 || time->Hour > 23 || time->Minute < 0 || time->Minute > 59) std::abort();
        if (regional.ParseTime(regional.FormatTime(*time, format), format) != time) std::abort();
      }
      break;
    }
    default: {
      Zantor::DataBlob blob;
      if (Zantor::UnprotectData(text.data(), static_cast<uint32_t>(text.size()), nullptr, 0, true, &blob))
        Zantor::SecureFreeBlob(&blob);
      break;
    }
  }
  return 0;
}
