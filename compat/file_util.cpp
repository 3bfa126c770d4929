#include "compat/file_util.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string ErrnoText(std::string_view what, const std::string& path, int err) {
  std::string text(what);
  text += " '";
  text += path;
  text += "': ";
  text += std::strerror(err);
  return text;
}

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

bool WriteFileAtomically(const std::string& path, std::string_view data, mode_t mode,
                         std::string* error) {
  std::string temp = path + ".tmp.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, ErrnoText("cannot create a temporary file for", path, errno));
    return false;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    SetError(error, ErrnoText("cannot write", path, err));
    errno = err;
  }
  return ok;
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
