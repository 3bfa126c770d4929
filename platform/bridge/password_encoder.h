#pragma once

#include <cstdint>

namespace Plx {

struct PlatformCalls;

// The stored form of a password, as the platform encodes it (portable mode,
// its own key), with its terminating zero into out. Raises the platform's
// error, or the text "EncodePass: password buffer to small" when the form and
// its zero do not fit; out is then untouched.
void EncodePassword(const PlatformCalls& calls, const char* plain, char* out, int32_t out_size);

}  // namespace Plx
