#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The run folder holds sockets for pipes, pid files and instance locks.
// It comes from HALCYRA_RUN_DIR (default /run/halcyra) and is created 0700
// (with missing parents) the first time a path in it is asked for.

namespace compat {

// The folder path, read from the environment on every call.
std::string RunDirPath();
// Creates the folder when missing. False with a text in *error when that fails.
bool EnsureRunDir(std::string* error = nullptr);

// Paths inside the run folder; each call makes sure the folder exists.
// A '/' in a name becomes '_'.
std::string RunPath(std::string_view file_name);
std::string PipePath(std::string_view pipe_name);      // <run>/<pipe_name>
std::string PidFilePath(std::string_view program);     // <run>/<program>.pid
std::string LockFilePath(std::string_view name);       // <run>/<name>.lock

// Pid files: one line with the decimal pid. Written atomically, mode 0644.
bool WritePidFile(const std::string& path, pid_t pid, std::string* error = nullptr);
// 0 when the file is missing or does not hold a pid.
pid_t ReadPidFile(const std::string& path);

// A single-instance lock: flock on <run>/<name>.lock. Held until Release or
// destruction; the kernel drops it when the process ends.
class InstanceLock {
 public:
  explicit InstanceLock(std::string name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Non-blocking. True when this object holds the lock afterwards; false when
  // another holder has it or the file could not be opened (see error()).
  bool TryAcquire();
  void Release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace compat
