#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/buffer.h"

// Number texts of the SQL texts and the buffer made from a byte block.

namespace Zantor::Text {

std::string Int64ToString(int64_t value);
std::string UInt8ToString(uint8_t value);
// 6 significant digits, trailing zeros and a final "." dropped, exponent form
// for very large or small values; "" when the conversion fails.
std::string DoubleToString(double value);
std::u16string IntToWideString(int32_t value);

}  // namespace Zantor::Text

namespace Zantor {

// A pool buffer of at least `length` bytes holding the bytes.
Buffer::PtrType BufferFromBytes(const void* bytes, size_t length);

}  // namespace Zantor
