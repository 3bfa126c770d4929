#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between 8-bit text and UTF-16. The system code page (ANSI) is
// UTF-8; bytes that are not UTF-8 become U+FFFD. Another code page raises
// SystemException 87 with the name of the conversion.

namespace Zantor {

inline constexpr uint32_t kCodePageAnsi = 0;     // the system code page
inline constexpr uint32_t kCodePageThreadAnsi = 3;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// Flags are accepted for the callers' sake (precomposed, composite check, ...).
// A negative length reads up to the terminating NUL, which is not copied; a
// null text, a length of 0 or a first character 0 gives an empty result.
std::string WideToMultiByte(uint32_t code_page, uint32_t flags, const char16_t* text, int length = -1);
std::string WideToMultiByte(uint32_t code_page, uint32_t flags, std::u16string_view text);
std::u16string MultiByteToWide(uint32_t code_page, uint32_t flags, const char* text, int length = -1);
std::u16string MultiByteToWide(uint32_t code_page, uint32_t flags, std::string_view text);

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
// AnsiToWide and WideToUtf8 appending to `out`.
void AppendAnsiAsWide(std::string_view text, std::u16string& out);
void AppendWideAsUtf8(std::u16string_view text, std::string& out);

}  // namespace Zantor
