// Writing a registry tree as a .set file.
#pragma once

#include <string>

class TQsmRegistry;

// Writes the tree as a .set stream into the file, whole or not at all: a
// failure leaves an existing file as it was and answers false with errno
// telling why. A new file is made for its owner only (setups hold password
// digests); an existing one keeps its permissions.
bool WriteSetFile(const TQsmRegistry& tree, const std::string& path);
