#pragma once

#include <cstdint>

// Names of the configuration tree's items: 0 to 255 bytes from 0x20 to 0x7F
// without "," "/" ";" "\"; compared with "a" to "z" taken as "A" to "Z".

namespace Zantor {

inline constexpr int32_t kMaxNameLength = 255;

// <0, 0, >0: bytes compared as signed 8-bit numbers after folding a-z; a
// prefix sorts first.
int CompareNames(const char* a, const char* b);

// 0 valid, 2 too long, 3 invalid character; the first byte that decides wins.
int32_t CheckNameResult(const char* name);
// Raises code 2 or 3 for an invalid name.
void CheckName(const char* name);

}  // namespace Zantor
