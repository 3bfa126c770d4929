// Byte-bounded copies of 8-bit (UTF-8) texts that never split a multi-byte sequence.
#pragma once

#include <cstddef>

// Copies text (length bytes) into buffer of size bytes, cut so that no UTF-8
// sequence is split, always NUL-terminated when size > 0. Returns the bytes copied.
size_t CopyTextCut(char* buffer, size_t size, const char* text, size_t length);
