#include "tools/tavitext/cp1252_text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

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

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    AppendUtf8(out, code >= 0x80 && code < 0xA0 ? kHighControls[code - 0x80] : code);
  }
  return out;
}

std::string Utf8ToWindows1252(std::string_view text) {
  iconv_t converter = iconv_open("WINDOWS-1252", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no conversion to Windows-1252");
  std::string out;
  out.reserve(text.size());
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    const size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character without a code, or a broken sequence: one "?" for it.
      out += '?';
      const std::u32string rest = Utf8CodePoints(std::string_view(in, inLeft));
      std::string tail;
      for (size_t i = 1; i < rest.size(); ++i) AppendUtf8(tail, rest[i]);
      const size_t skipped = inLeft - tail.size();
      in += skipped;
      inLeft -= skipped;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace tavitext
