#include "base/text_cut.h"

#include "compat/utf8.h"

#include <cstring>

size_t CopyTextCut(char* buffer, size_t size, const char* text, size_t length) {
  if (buffer == nullptr || size == 0) return 0;
  const size_t n = text == nullptr ? 0 : compat::Utf8PrefixLength(std::string_view(text, length), size - 1);
  if (n > 0) std::memmove(buffer, text, n);
  buffer[n] = '\0';
  return n;
}
