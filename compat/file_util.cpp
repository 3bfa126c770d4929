#include "compat/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace compat {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string PlainFileName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string plain;
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) plain += c;
  if (plain == "." || plain == "..") plain.clear();
  return plain;
}

std::string ErrnoText(std::string_view what, const std::string& path, int err) {
  std::string text(what);
  text += " '";
  text += path;
  text += "': ";
  text += std::strerror(err);
  return text;
}

std::string FileErrorText(const std::string& path, int err) { return path + ": " + std::strerror(err); }

bool ReadWholeFile(const std::string& path, std::string* data, std::string* error) {
  data->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    SetError(error, ErrnoText("cannot open", path, err));
    errno = err;
    return false;
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      SetError(error, ErrnoText("cannot read", path, err));
      errno = err;
      return false;
    }
    if (n == 0) break;
    data->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

namespace {

// The injected fault of the next ReplacingFiles (tests only).
struct ReplaceFault {
  std::mutex lock;
  size_t bytes = 0;
  int err = 0;
  int count = 0;
};

ReplaceFault& Fault() {
  static ReplaceFault fault;
  return fault;
}

// The process's umask, read without changing it (umask(2) would, for a moment,
// for every thread).
mode_t CurrentUmask() {
  std::string status;
  if (ReadWholeFile("/proc/self/status", &status)) {
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
  }
  return 022;
}

// Temporary names are the prefix and six of these, as mkostemp makes them.
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kNameSuffix = 6;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// "<target>.tmp.", or ".tmp." in the folder for a name too long for a suffix.
std::string TemporaryPrefix(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t name_length = path.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (name_length + 5 + kNameSuffix <= NAME_MAX) return path + ".tmp.";
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".tmp.";
}

std::string RandomSuffix() {
  // Names that two processes (a fork, say) pick alike are met by linkat's EEXIST.
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> letter(0, kNameLetters.size() - 1);
  std::string suffix;
  for (size_t i = 0; i < kNameSuffix; ++i) suffix += kNameLetters[letter(random)];
  return suffix;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kNameSuffix || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size()))
    if (kNameLetters.find(c) == std::string_view::npos) return false;
  return true;
}

// Every writer holds an flock on its temporary file from before the file has a
// name until it is renamed or removed, so one that can be locked here belongs
// to a writer that died: it is removed, if its name still names that file.
void RemoveStaleTemporaries(const std::string& prefix) {
  const std::string folder = FolderOf(prefix);
  const std::string name_prefix = prefix.substr(prefix.rfind('/') + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, name_prefix)) continue;
    struct stat named{};
    if (fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened{};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
        fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

void LockWaiting(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

void InjectReplaceFault(size_t bytes, int err, int count) {
  ReplaceFault& fault = Fault();
  std::lock_guard<std::mutex> hold(fault.lock);
  fault.bytes = bytes;
  fault.err = err;
  fault.count = count;
}

ReplacingFile::ReplacingFile(std::string path, mode_t mode, FileModeRule rule) : path_(std::move(path)) {
  struct stat st{};
  if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path_.c_str(), resolved) != nullptr) path_ = resolved;
  }
  // A file that may not be written is not replaced either (as opening it to write would fail).
  if (faccessat(AT_FDCWD, path_.c_str(), F_OK, AT_EACCESS) == 0 &&
      faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    error_ = errno;
    return;
  }
  mode_t final_mode = mode;
  if (rule == FileModeRule::kLikeCreate)
    final_mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (mode & ~CurrentUmask() & 07777);
  // Unnamed in the target's folder until Commit, where the file system allows;
  // else a named one beside the target, locked as soon as it exists.
  const std::string prefix = TemporaryPrefix(path_);
  fd_ = open(FolderOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    LockWaiting(fd_);
  } else {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temp_ = prefix + "XXXXXX";
      fd_ = mkostemp(temp_.data(), O_CLOEXEC);
      if (fd_ < 0) {
        error_ = errno;
        temp_.clear();
        return;
      }
      LockWaiting(fd_);
      // A sweep by another writer may have taken it before the lock.
      if (fstat(fd_, &st) == 0 && st.st_nlink == 0) {
        close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ < 0) {
      error_ = EEXIST;
      temp_.clear();
      return;
    }
  }
  if (fchmod(fd_, final_mode) != 0) {
    Fail(errno);
    return;
  }
  RemoveStaleTemporaries(prefix);
  ReplaceFault& fault = Fault();
  std::lock_guard<std::mutex> hold(fault.lock);
  if (fault.count > 0) {
    --fault.count;
    fault_at_ = fault.bytes;
    fault_error_ = fault.err;
  }
}

ReplacingFile::~ReplacingFile() { Abandon(); }

void ReplacingFile::Fail(int err) {
  if (error_ == 0) error_ = err;
  Abandon();
}

void ReplacingFile::Abandon() {
  // The name goes before the lock does.
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ReplacingFile::Write(std::string_view data) {
  if (fd_ < 0) return false;
  if (fault_at_ != SIZE_MAX && written_ + data.size() > fault_at_) {
    WriteAll(fd_, data.substr(0, fault_at_ - written_));
    Fail(fault_error_);
    return false;
  }
  if (!WriteAll(fd_, data)) {
    Fail(errno);
    return false;
  }
  written_ += data.size();
  return true;
}

bool ReplacingFile::NameTemporary() {
  if (!temp_.empty()) return true;
  const std::string prefix = TemporaryPrefix(path_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomSuffix();
    // AT_EMPTY_PATH needs a privilege; the fd's /proc link does not.
    if (linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        (errno != EEXIST && linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  if (fault_at_ != SIZE_MAX) {
    Fail(fault_error_);
    return false;
  }
  if (fsync(fd_) != 0 || !NameTemporary()) {
    Fail(errno);
    return false;
  }
  // The lock stays on a duplicate until the rename is done.
  const int held = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (held < 0) {
    Fail(errno);
    return false;
  }
  const int fd = fd_;
  fd_ = held;
  if (close(fd) != 0 || rename(temp_.c_str(), path_.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  temp_.clear();
  close(fd_);
  fd_ = -1;
  // The rename itself reaches the disk with its folder.
  const int dir = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::string ReplacingFile::ErrorText() const { return ErrnoText("cannot write", path_, error_); }

namespace {

bool WriteReplacing(const std::string& path, std::string_view data, mode_t mode, FileModeRule rule,
                    std::string* error) {
  ReplacingFile file(path, mode, rule);
  if (file.Write(data) && file.Commit()) return true;
  SetError(error, file.ErrorText());
  errno = file.Error();
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, mode_t mode, std::string* error) {
  return WriteReplacing(path, data, mode, FileModeRule::kExactly, error);
}

bool ReplaceFile(const std::string& path, std::string_view data, mode_t mode, std::string* error) {
  return WriteReplacing(path, data, mode, FileModeRule::kLikeCreate, error);
}

LimitedRead ReadFileLimited(const std::string& path, size_t limit, std::string* data, std::string* error) {
  data->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    SetError(error, ErrnoText("cannot open", path, err));
    errno = err;
    return LimitedRead::kFailed;
  }
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > limit) {
      close(fd);
      return LimitedRead::kTooLarge;
    }
    data->reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      data->clear();
      SetError(error, ErrnoText("cannot read", path, err));
      errno = err;
      return LimitedRead::kFailed;
    }
    if (n == 0) break;
    // A file that grew since fstat, or one of no known size.
    if (data->size() + static_cast<size_t>(n) > limit) {
      close(fd);
      data->clear();
      data->shrink_to_fit();
      return LimitedRead::kTooLarge;
    }
    data->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return LimitedRead::kRead;
}

bool MakeFolders(const std::string& path, mode_t mode, std::string* error) {
  if (path.empty()) {
    SetError(error, "empty folder path");
    return false;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    SetError(error, ErrnoText("not a folder", path, ENOTDIR));
    return false;
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (!MakeFolders(path.substr(0, slash), 0755, error)) return false;
  }
  if (mkdir(path.c_str(), mode) == 0) {
    // The umask may have taken bits away; the mode asked for is the mode wanted.
    chmod(path.c_str(), mode);
    return true;
  }
  if (errno == EEXIST) return true;  // created by someone else meanwhile
  SetError(error, ErrnoText("cannot create folder", path, errno));
  return false;
}

}  // namespace compat
