#include "platform/dbi/registry/auto_name_format.h"

#include <cstdio>
#include <cstring>

#include "framework/base/exception.h"

namespace Zantor {

namespace {

// STRSAFE_E_INSUFFICIENT_BUFFER.
constexpr uint32_t kInsufficientBuffer = 0x8007007A;

}  // namespace

bool IsAutoNameFormat(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ 0#", *p) != nullptr) ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      ++p;
      ++digits;
    }
    if (digits > 3 || *p == '\0' || std::strchr("diuxXo", *p) == nullptr) return false;
    if (++conversions > 1) return false;
  }
  return true;
}

void FormatAutoName(char* out, size_t size, const char* format, int counter) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::snprintf(out, size, format, counter);
#pragma GCC diagnostic pop
  if (length < 0 || static_cast<size_t>(length) >= size) {
    ThrowSystemError(kInsufficientBuffer, "Zantor::TPlxRegNode::CreateSubNodeAutoName");
  }
}

}  // namespace Zantor
