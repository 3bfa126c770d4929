#include "tools/tavitext/cp1252_text.h"

#include "dialogs/common/utf_text.h"

namespace tavitext {

namespace {

// The characters of 80..9F.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsUtf8(std::string_view bytes) {
  std::string again;
  again.reserve(bytes.size());
  for (const char32_t c : Utf8CodePoints(bytes)) AppendUtf8(again, c);
  return again == bytes;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    AppendUtf8(out, code >= 0x80 && code < 0xA0 ? kHighControls[code - 0x80] : code);
  }
  return out;
}

}  // namespace tavitext
