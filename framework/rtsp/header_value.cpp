#include "framework/rtsp/header_value.h"

#include <algorithm>
#include <cstring>

namespace Zantor {

int32_t FindHeaderValue(const Buffer* text, const char* key, const char* terminator, std::string& value,
                        int32_t start) {
  value.clear();
  if (text == nullptr || key == nullptr || terminator == nullptr) return 0;
  const uint32_t size = text->DataSize();
  if (start < 0 || static_cast<uint32_t>(start) >= size) return 0;
  const char* data = reinterpret_cast<const char*>(text->Data());
  const char* end = data + size;
  const char* found = std::search(data + start, end, key, key + std::strlen(key));
  if (found == end) return 0;
  const char* from = found + std::strlen(key);
  const char* to = std::search(from, end, terminator, terminator + std::strlen(terminator));
  if (to == end && from == end) return 0;
  value.assign(from, to);
  return static_cast<int32_t>(from - data);
}

}  // namespace Zantor
