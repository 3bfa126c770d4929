#pragma once

#include <cstdint>
#include <string>

// Path helpers (POSIX separators) and small file functions.

namespace Zantor {

// A non-empty text gets a "/" appended unless it ends with one; null and empty give "".
std::u16string IncludeTrailingBackslash(const char16_t* text);
// The path without its last component, with a "/" at the end; unchanged when
// there is no separator.
std::u16string ExtractFileDir(const std::u16string& path);
// "libPlxVCA.so" where the library loader looks; the system error
// "GetModuleFileNameW" when that folder is unknown.
std::u16string PlxVcaLibraryPath();

// An operation on an open file. File reads here are synchronous, so finishing
// waits for nothing: it only marks the operation closed.
class OverlappedOperation {
 public:
  void Open() { open_ = true; }
  bool IsOpen() const { return open_; }
  void Finish() { open_ = false; }

 private:
  bool open_ = false;
};

// True for the backup writer's entry kinds 4, 9 and 11.
bool IsMarkedBackupEntryKind(uint8_t kind);

}  // namespace Zantor
