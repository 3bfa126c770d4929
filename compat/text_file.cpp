/*
 * Turns the raw bytes of a file into UTF-8 text or a reason for refusing them. ReadTextFile loads
 * the bytes under a size limit and passes them to DecodeText, which picks the encoding by the
 * byte-order mark. NULs pass through decoding, so a caller that minds them runs FirstLineWithNul
 * on the result.
 */
#include "compat/text_file.h"

#include <cerrno>
#include <cstring>

#include "compat/file_util.h"
#include "compat/utf8.h"

namespace compat {

namespace {

// The UTF-16 units of bytes in either order.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
  // The division would drop an odd last byte; DecodeText refuses odd lengths before it gets here.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    // The bytes 41 00 give 0x0041 as little-endian and 0x4100 as big-endian.
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

}  // namespace

TextRefusal DecodeText(std::string_view bytes, std::string& text, bool requireUtf8) {
  // A refusal thus leaves text empty. The bytes must not be a view of text itself, which is
  // cleared before they are read.
  text.clear();
  const bool little = bytes.substr(0, 2) == "\xFF\xFE";
  if (little || bytes.substr(0, 2) == "\xFE\xFF") {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return TextRefusal::kBrokenUtf16;
    const std::u16string units = Utf16Units(bytes, !little);
    // Checked before converting, because AppendUtf16AsUtf8 would quietly replace a lone surrogate
    // with U+FFFD.
    if (HasLoneSurrogate(units)) return TextRefusal::kBrokenUtf16;
    AppendUtf16AsUtf8(units, text);
    return TextRefusal::kNone;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (requireUtf8 && !IsUtf8(bytes)) return TextRefusal::kNotUtf8;
  text.assign(bytes);
  return TextRefusal::kNone;
}

TextRefusal ReadTextFile(const std::string& path, size_t limit, std::string& text, bool requireUtf8, int* err) {
  text.clear();
  std::string bytes;
  switch (ReadFileLimited(path, limit, &bytes)) {
    case LimitedRead::kTooLarge: return TextRefusal::kTooLarge;
    case LimitedRead::kFailed:
      if (err) *err = errno;
      return TextRefusal::kUnreadable;
    case LimitedRead::kRead: break;
  }
  return DecodeText(bytes, text, requireUtf8);
}

size_t FirstLineWithNul(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return 0;
  size_t line = 1;
  for (size_t i = 0; i < nul; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::string TextRefusalText(TextRefusal refusal, size_t limit, int err) {
  switch (refusal) {
    case TextRefusal::kNone: return {};
    case TextRefusal::kUnreadable: return std::string("The file cannot be read: ") + std::strerror(err) + ".";
    case TextRefusal::kTooLarge: return "The file is larger than " + std::to_string(Megabytes(limit)) + " MB.";
    case TextRefusal::kBrokenUtf16: return "The file is UTF-16 text with a broken character.";
    case TextRefusal::kNotUtf8: return "The file is neither UTF-8 nor UTF-16 text.";
  }
  return {};
}

std::string NulLineText(size_t line) { return "Line " + std::to_string(line) + " holds a NUL character."; }

}  // namespace compat
