#include "platform/dbi/data/value_text.h"

#include <charconv>
#include <system_error>

#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"

namespace Zantor::Text {

std::string Int64ToString(int64_t value) { return std::to_string(value); }

std::string UInt8ToString(uint8_t value) { return std::to_string(value); }

std::string DoubleToString(double value) {
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  if (written.ec != std::errc()) return {};
  std::string result(text, written.ptr);
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

std::u16string IntToWideString(int32_t value) { return AnsiToWide(std::to_string(value)); }

}  // namespace Zantor::Text

namespace Zantor {

Buffer::PtrType BufferFromBytes(const void* bytes, size_t length) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(static_cast<uint32_t>(length));
  buffer->Append(bytes, length);
  return buffer;
}

}  // namespace Zantor
