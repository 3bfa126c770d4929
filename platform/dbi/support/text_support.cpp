#include "platform/dbi/support/text_support.h"

#include "framework/base/text_convert.h"

namespace Zantor {

std::u16string Utf8ToWideN(const char* bytes, int32_t length) {
  if (bytes == nullptr || length == 0 || bytes[0] == 0) return {};
  return MultiByteToWide(kCodePageUtf8, 0, bytes, length);
}

}  // namespace Zantor
