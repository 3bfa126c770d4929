// Captions of labels read as numbers, as the user reads a refusal.
#pragma once

#include <cstdint>
#include <string>

// The caption as a whole number; throws std::runtime_error "'x' is not a
// valid integer value" when it is none.
int32_t IntegerOfCaption(const std::string& text);
// The same for a signed 64-bit number (alarm instance ids).
int64_t Integer64OfCaption(const std::string& text);
