#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Small file helpers shared by the platform layer.

namespace compat {

// Whole file into *data. False with a text in *error (errno kept) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* data, std::string* error = nullptr);

// Writes `data` to a temporary file beside `path` (created with `mode`), flushes it
// to disk and renames it over `path`, so readers see either the old or the new file.
bool WriteFileAtomically(const std::string& path, std::string_view data, mode_t mode,
                         std::string* error = nullptr);

// mkdir -p; the last folder gets `mode`, missing parents 0755.
bool MakeFolders(const std::string& path, mode_t mode, std::string* error = nullptr);

// "<what> '<path>': <strerror(err)>"
std::string ErrnoText(std::string_view what, const std::string& path, int err);

}  // namespace compat
