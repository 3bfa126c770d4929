#include "compat/run_dir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "compat/file_util.h"

namespace compat {

namespace {

constexpr const char* kDefaultRunDir = "/run/halcyra";

}  // namespace

std::string RunDirPath() {
  const char* env = std::getenv("HALCYRA_RUN_DIR");
  return env && *env ? env : kDefaultRunDir;
}

bool EnsureRunDir(std::string* error) {
  return MakeFolders(RunDirPath(), 0700, error);
}

std::string RunPath(std::string_view file_name) {
  EnsureRunDir();
  std::string path = RunDirPath();
  if (path.back() != '/') path += '/';
  // A name never leaves the folder.
  for (char c : file_name) path += c == '/' ? '_' : c;
  return path;
}

std::string PipePath(std::string_view pipe_name) {
  return RunPath(pipe_name);
}

std::string PidFilePath(std::string_view program) {
  return RunPath(std::string(program) + ".pid");
}

std::string LockFilePath(std::string_view name) {
  return RunPath(std::string(name) + ".lock");
}

bool WritePidFile(const std::string& path, pid_t pid, std::string* error) {
  return WriteFileAtomically(path, std::to_string(pid) + "\n", 0644, error);
}

pid_t ReadPidFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || value <= 0 || value > 0x7fffffffL) return 0;
  while (*end == '\n' || *end == '\r' || *end == ' ') ++end;
  return *end == '\0' ? static_cast<pid_t>(value) : 0;
}

InstanceLock::InstanceLock(std::string name) : name_(std::move(name)) {}

InstanceLock::~InstanceLock() {
  Release();
}

bool InstanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  path_ = LockFilePath(name_);
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = ErrnoText("cannot open lock file", path_, errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    error_ = err == EWOULDBLOCK ? "another instance holds '" + path_ + "'"
                                : ErrnoText("cannot lock", path_, err);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a second process lock a fresh file
  // while a third still waits on the old one.
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace compat
