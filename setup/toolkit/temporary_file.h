// Temporary files of the setup transfers: made in $TMPDIR (the system's
// temporary folder when unset) with mode 0600, since setups hold password
// digests.
#pragma once

#include <string>

// A new, empty file open for reading and writing; its path in path. -1 (errno
// set) when it cannot be made.
int CreateTemporaryFile(std::string& path);
