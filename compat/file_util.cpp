#include "compat/file_util.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
  // Beside the target; a name too long for a suffix gets a short hidden one in its folder.
  const size_t slash = path_.rfind('/');
  const size_t name_length = path_.size() - (slash == std::string::npos ? 0 : slash + 1);
  temp_ = name_length + 11 <= NAME_MAX ? path_ + ".tmp.XXXXXX"
                                       : (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) +
                                             ".tmp.XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    temp_.clear();
    return;
  }
  if (fchmod(fd_, final_mode) != 0) {
    Fail(errno);
    return;
  }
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
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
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

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  if (fault_at_ != SIZE_MAX) {
    Fail(fault_error_);
    return false;
  }
  if (fsync(fd_) != 0) {
    Fail(errno);
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 || rename(temp_.c_str(), path_.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with its folder.
  const size_t slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
