#include "tools/testclient/integer_caption.h"

#include <charconv>
#include <stdexcept>

namespace {

template <typename T>
T NumberOfCaption(const std::string& text) {
  T value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || stop != end)
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

int32_t IntegerOfCaption(const std::string& text) { return NumberOfCaption<int32_t>(text); }

int64_t Integer64OfCaption(const std::string& text) { return NumberOfCaption<int64_t>(text); }
