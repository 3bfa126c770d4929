// Passwords of the recording product's connections in the stored form of its
// bridge library (libTaviMrv.so, bound at run time from the library folder).
#pragma once

#include <optional>
#include <string>

// The stored form (at most 63 bytes); none when the library is absent or
// cannot encode the password.
std::optional<std::string> EncodeMrvPassword(const std::string& password);
