#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dbi/server/password_secrets.h"

// Readers of the caller's connect and login records: nothing of the record
// is kept, texts and secrets are copied.

inline constexpr size_t kEntropyTextLimit = size_t{1} << 20;

// Null is the empty text.
std::u16string TextOrEmpty(const char16_t* text);
// `length` bytes; with length 0 a NUL-terminated text of at most 1 MiB, none
// when it is longer or its memory cannot be read; none without a pointer.
WipedBytes EntropyBytes(const void* key, uint32_t length);
// A NUL-terminated encoded password; none without a pointer.
WipedBytes EncodedPasswordBytes(const char* text);
// As above; a text longer than `limit` is none.
WipedBytes EncodedPasswordBytes(const char* text, size_t limit);
