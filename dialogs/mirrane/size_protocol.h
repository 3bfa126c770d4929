// The size protocol of the text conversion exports of both dialog libraries.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace MrvPLC {

// Copies text and its zero into buffer when it is shorter than *size (a null
// buffer has no room) and gives true; else *size = its length + 1, the buffer
// untouched, false.
template <class Char, class Size>
bool CopyOrAskForMore(const std::basic_string<Char>& text, Char* buffer, Size* size) {
  if (text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::length_error("text");
  const int64_t room = buffer != nullptr ? static_cast<int64_t>(*size) : 0;
  if (static_cast<int64_t>(text.size()) < room) {
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
    return true;
  }
  *size = static_cast<Size>(text.size() + 1);
  return false;
}

}  // namespace MrvPLC
