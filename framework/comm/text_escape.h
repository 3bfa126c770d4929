#pragma once

#include <cstdint>
#include <string>

// XML text escaping of 8-bit texts (bytes pass through, so UTF-8 stays UTF-8)
// and the decimal text of unsigned 64-bit numbers.

namespace Zantor {

// The five special characters become &quot; &amp; &apos; &lt; &gt;. The text
// is read up to its first zero byte.
std::string EscapeXmlText(const std::string& text);
void AppendEscapedXmlText(const std::string& text, std::string& destination);
// Replaces references in place; returns the former length, or 0 (text
// unchanged) when it holds no "&". A character reference, decimal or
// hexadecimal ("&#x41;"), becomes the UTF-8 bytes of its character; one to 0,
// to a surrogate or past U+10FFFF is refused: the text stays as it was, and
// `refused` (when given) gets the offset of its "&" (npos otherwise).
size_t UnescapeXmlText(std::string& text, size_t* refused = nullptr);

// Decimal digits, "0" for zero.
std::string UInt64ToString(uint64_t value);

}  // namespace Zantor
