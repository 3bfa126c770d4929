#include "base/format_string.h"

#include "base/text_cut.h"

#include <cstdio>
#include <string>

int FormatStringV(char* buffer, int size, const char* format, va_list args) {
  if (buffer == nullptr || size < 1) return -1;
  if (format == nullptr) {
    buffer[0] = '\0';
    return -1;
  }
  va_list again;
  va_copy(again, args);
  const int full = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
  if (full < 0) {
    va_end(again);
    buffer[0] = '\0';
    return -1;
  }
  if (full < size) {
    va_end(again);
    return full;
  }
  // Did not fit: format whole once more so the cut can see where the next
  // UTF-8 sequence begins.
  std::string whole(static_cast<size_t>(full) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), format, again);
  va_end(again);
  return static_cast<int>(
      CopyTextCut(buffer, static_cast<size_t>(size), whole.data(), static_cast<size_t>(full)));
}

int FormatString(char* buffer, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = FormatStringV(buffer, size, format, args);
  va_end(args);
  return result;
}
