#pragma once

#include "framework/base/huge_stream.h"

// Sharing of export files between handles: an export holds its file with an
// exclusive flock (no sharing), a reader with a shared one (read sharing).
// A lock held by another handle closes the stream and raises
// "THugeFileStream::CheckedOpen: file create/open error!" with
// ERROR_SHARING_VIOLATION (32).
inline constexpr const char* kFileOpenErrorText = "THugeFileStream::CheckedOpen: file create/open error!";

void HoldFileOrRefuse(Zantor::THugeHandleStream& stream, bool exclusive);
// Holds the file exclusively, then cuts a regular file to 0 bytes: opened
// without truncating first, a file another handle holds keeps its bytes.
void HoldEmptiedOrRefuse(Zantor::THugeHandleStream& stream);
