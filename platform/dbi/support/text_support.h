#pragma once

#include <cstdint>
#include <string>

namespace Zantor {

// Counted UTF-8 to UTF-16: null, a length of 0 or a first byte 0 give the
// empty text; a negative length stops at the terminating zero.
std::u16string Utf8ToWideN(const char* bytes, int32_t length);

}  // namespace Zantor
