// C-style escape sequences of raw device data to bytes.
#pragma once

#include <cstddef>

// Decodes the zero-terminated text into out (at most size bytes, no terminating
// zero written); returns the number of bytes written.
int DecodeEscapes(char* out, size_t size, const char* text);
bool IsOctalDigit(char c);
// 0..15 for a hexadecimal digit, -1 otherwise.
int HexDigitValue(char c);
bool IsHexDigit(char c);
