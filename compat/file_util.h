#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

// Small file helpers shared by the platform layer.

namespace compat {

// Whole file into *data. False with a text in *error (errno kept) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* data, std::string* error = nullptr);

// What ReadFileLimited found.
enum class LimitedRead : uint8_t { kRead, kTooLarge, kFailed };

// The whole file into *data when it holds at most `limit` bytes. A larger file
// is refused by its size before any of it is read (one whose size is not known
// beforehand, a pipe say, once more than `limit` bytes came); *data is then
// empty. kFailed keeps errno and puts a text in *error.
LimitedRead ReadFileLimited(const std::string& path, size_t limit, std::string* data,
                            std::string* error = nullptr);

// How a replaced file gets its permissions.
enum class FileModeRule : uint8_t {
  kExactly,     // the mode given, whatever the target had
  kLikeCreate,  // an existing target keeps its own; a new one gets the mode less the umask
};

// A file written whole or not at all. The bytes go to a temporary file in the
// target's folder, which Commit syncs and renames over the target (the file a
// symbolic link names, when the target is one). Until then, and whenever
// something fails, the target is as it was; the temporary file is removed on
// any failure and when the object goes without a Commit. It outlives no
// process: it has no name until Commit where the file system allows
// (O_TMPFILE), and a writer removes the temporary files of the target left by
// writers that died (each holds an flock on its own). A target this process may
// not write is refused (EACCES), as opening it to write would be.
class ReplacingFile {
 public:
  ReplacingFile(std::string path, mode_t mode, FileModeRule rule = FileModeRule::kLikeCreate);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False once anything failed (the temporary file could not be made, a write).
  bool Good() const { return fd_ >= 0; }
  bool Write(std::string_view data);
  // Syncs, closes and renames; false (and the target untouched) on any failure.
  bool Commit();
  // Drops what was written; the target stays as it was.
  void Abandon();
  // The errno of the first failure, and its text naming the target.
  int Error() const { return error_; }
  std::string ErrorText() const;

 private:
  void Fail(int err);
  // Gives an unnamed temporary file its name beside the target.
  bool NameTemporary();

  std::string path_;  // the file replaced
  std::string temp_;  // the temporary file's name, empty while it has none
  int fd_ = -1;
  int error_ = 0;
  size_t written_ = 0;
  size_t fault_at_ = SIZE_MAX;  // an injected fault strikes at this many bytes, or at the sync
  int fault_error_ = 0;
};

// ReplacingFile for bytes at hand, with the mode exactly; false with errno set.
bool WriteFileAtomically(const std::string& path, std::string_view data, mode_t mode,
                         std::string* error = nullptr);
// The same with FileModeRule::kLikeCreate (the exports to a file the user chose).
bool ReplaceFile(const std::string& path, std::string_view data, mode_t mode = 0666,
                 std::string* error = nullptr);

// For tests: the next `count` ReplacingFiles of the process fail with `err` once
// `bytes` bytes have been written to them, or at their sync when fewer come (a
// full disk: ENOSPC). count 0 disarms.
void InjectReplaceFault(size_t bytes, int err, int count = 1);

// mkdir -p; the last folder gets `mode`, missing parents 0755.
bool MakeFolders(const std::string& path, mode_t mode, std::string* error = nullptr);

// A name taken from a file's contents as a plain file name: what follows its
// last "/" or "\\", without control characters; "." and ".." give "".
std::string PlainFileName(std::string_view name);

// "<what> '<path>': <strerror(err)>"
std::string ErrnoText(std::string_view what, const std::string& path, int err);
// "<path>: <strerror(err)>", the line that tells a user which file failed and why.
std::string FileErrorText(const std::string& path, int err);

}  // namespace compat
