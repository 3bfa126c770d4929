// Captions of labels read as numbers, as the user reads a refusal.
#pragma once

#include <cstdint>
#include <string>

// The caption as a whole number; throws std::runtime_error "'x' is not a
// valid integer value" when it is none.
int32_t IntegerOfCaption(const std::string& text);
