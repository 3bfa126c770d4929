// Number and byte-block texts of the registry tree editor: bytes as
// hexadecimal pairs and back, integers read in base 10 or 16 with wrapping,
// and 64-bit integers in decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Two upper-case hexadecimal digits per byte, no separators; buffer holds at
// least 2 * count + 1 characters and ends with a zero.
void BytesToHexText(const void* bytes, char* buffer, size_t count);
std::string BytesToHexText(std::string_view bytes);

// Skips leading blanks, then turns each pair of hexadecimal digits into one
// byte up to the first character that is no digit (an odd last digit is
// dropped); buffer holds at least text.size() / 2 + 1 bytes and ends with a
// zero. Answers the number of bytes.
size_t HexTextToBytes(std::string_view text, unsigned char* buffer);
std::string HexTextToBytes(std::string_view text);
// Whether every character is a hexadecimal digit.
bool IsHexText(std::string_view text);

// Skips leading blanks, a "-" negates, then digits of the base (10 or 16, both
// cases of A-F) up to the first other character; empty text is 0; the
// arithmetic wraps modulo 2^64.
uint64_t TextToInt64(std::string_view text, int base);

std::string Int64ToText(int64_t value);
std::string UInt64ToText(uint64_t value);
