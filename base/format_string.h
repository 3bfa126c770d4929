// Bounded printf-style formatting.
#pragma once

#include <cstdarg>

// Formats into buffer (size bytes, NUL included). Returns -1 when buffer is null,
// size is below 1 or the format fails; otherwise the length of the text held.
// A text that does not fit is cut (never inside a UTF-8 sequence) and terminated.
int FormatString(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatStringV(char* buffer, int size, const char* format, va_list args);
