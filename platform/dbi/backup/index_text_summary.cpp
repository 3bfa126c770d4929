#include "platform/dbi/backup/index_text_summary.h"

void TIndexTextSummary::Add(const char16_t* text, uint32_t length) {
  if (text == nullptr) return;
  Header = (Header & kMinMaxValid) | ((Header + 1) & ~kMinMaxValid);
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t unit = text[i];
    if (MinMaxValid()) {
      if (unit < Min) Min = unit;
      if (unit > Max) Max = unit;
    } else {
      Min = Max = unit;
      Header |= kMinMaxValid;
    }
    Units.Set(unit & 0x1FFu);
  }
}
