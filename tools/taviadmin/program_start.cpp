#include "tools/taviadmin/program_start.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogs/common/dialog_services.h"

extern char** environ;

namespace {

// Runs the program as a grandchild: the child forks it and ends, so the
// program is adopted by init and never waited for here. The exec's failure
// comes back through a pipe that the exec closes. Only async-signal-safe calls
// run between fork and exec.
bool SpawnDetached(const std::string& path) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    const pid_t program = fork();
    if (program == 0) {
      execve(path.c_str(), argv, environ);
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (program < 0) {
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}

}  // namespace

bool StartWithDefaultAction(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0) return SpawnDetached(path);
  return DialogServices().OpenDocument(path);
}
