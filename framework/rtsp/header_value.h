#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"

// Cuts a header value out of a received RTSP answer.

namespace Zantor {

// Searches the key from `start` in the buffer's data and gives the bytes from
// its end up to the terminator (or to the end of the data) as the value.
// Returns the value's offset; 0, with an empty value, for a null argument, a
// missing key or an empty value that runs to the end of the data.
int32_t FindHeaderValue(const Buffer* text, const char* key, const char* terminator, std::string& value,
                        int32_t start);

}  // namespace Zantor
