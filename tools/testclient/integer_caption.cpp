#include "tools/testclient/integer_caption.h"

#include <charconv>
#include <stdexcept>

int32_t IntegerOfCaption(const std::string& text) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || stop != end)
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  return value;
}
