#pragma once

#include <string>
#include <string_view>

// Names of OS threads as tools (top, gdb, /proc) show them. The kernel keeps
// at most 15 bytes; longer names are cut without splitting a UTF-8 sequence.

namespace compat {

inline constexpr size_t kMaxThreadNameBytes = 15;

// False when the kernel refused the name.
bool SetCurrentThreadName(std::string_view name);
std::string CurrentThreadName();

}  // namespace compat
