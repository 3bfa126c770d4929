#include "platform/bridge/platform_text.h"

#include <cstring>

namespace Plx {

std::u16string CopyPlatformText(const char16_t* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t at = 0;; at += sizeof(char16_t)) {
    char16_t unit;
    std::memcpy(&unit, bytes + at, sizeof unit);
    if (unit == 0) return out;
    out.push_back(unit);
  }
}

}  // namespace Plx
