// Conversions between UTF-8, UTF-16 and code points. A malformed sequence or a
// lone surrogate becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::u32string Utf8CodePoints(std::string_view text);
void AppendUtf8(std::string& out, char32_t code);
// The text cut to at most maximum bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t maximum);
