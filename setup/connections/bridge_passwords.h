// Passwords of the connections to other products' servers in the stored form
// of the products' bridge libraries (bound at run time from the library
// folder): libTaviMrv.so for the recording product, libTaviPlavik.so for the
// newer platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

inline constexpr size_t kMrvPasswordBuffer = 64;
inline constexpr size_t kPlavikPasswordBuffer = 1024;

// The stored forms (shorter than their buffers); none when the library is
// absent or cannot encode the password into the buffer.
std::optional<std::string> EncodeMrvPassword(const std::string& password);
std::optional<std::string> EncodePlavikPassword(const std::string& password,
                                                size_t bufferSize = kPlavikPasswordBuffer);
