#pragma once

#include <string>

namespace Plx {

// A copy of a zero-terminated UTF-16 text that the platform hands out,
// possibly at an odd address; empty for null.
std::u16string CopyPlatformText(const char16_t* text);

}  // namespace Plx
