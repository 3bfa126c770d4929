#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace compat {

// Length of the longest prefix of `text` that is at most max_bytes long and
// does not end inside a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t max_bytes);

inline std::string_view Utf8Prefix(std::string_view text, size_t max_bytes) {
  return text.substr(0, Utf8PrefixLength(text, max_bytes));
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);
// Whether the UTF-16 text holds a surrogate without its partner.
bool HasLoneSurrogate(std::u16string_view text);

// Conversions between UTF-8 and UTF-16. Bytes that are not UTF-8 and lone
// surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to `out`.
void AppendUtf8AsUtf16(std::string_view text, std::u16string& out);
void AppendUtf16AsUtf8(std::u16string_view text, std::string& out);

}  // namespace compat
