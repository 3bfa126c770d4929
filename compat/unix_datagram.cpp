/*
 * Carries datagrams between Unix sockets named by a path. Sending and binding both build their
 * address with FillAddress, and BindUnixSocket also serves socket types other than datagrams. The
 * descriptors are non-blocking, so a send returns at once and waiting happens only in Receive,
 * through WaitAny.
 */
#include "compat/unix_datagram.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "compat/file_util.h"
#include "compat/wait.h"

namespace compat {

namespace {

// Refuses empty paths and paths with a NUL under the same errno as overlong ones. A NUL inside
// would end the name early, and one at the front would select Linux's abstract namespace instead
// of a file.
bool FillAddress(const std::string& path, sockaddr_un* addr, socklen_t* length) {
  if (path.empty() || path.size() > kMaxUnixSocketPath || path.find('\0') != std::string::npos) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The zeroed structure supplies the terminating NUL, and the length counts it: "/run/a" copies 6
  // bytes and adds 7 to the offset.
  std::memcpy(addr->sun_path, path.data(), path.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int OpenSocket() {
  return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

}  // namespace

UnixDatagramSender::UnixDatagramSender() : fd_(OpenSocket()) {}

UnixDatagramSender::~UnixDatagramSender() {
  if (fd_ >= 0) close(fd_);
}

bool UnixDatagramSender::Send(const std::string& path, std::string_view data) {
  if (fd_ < 0) return false;
  sockaddr_un addr;
  socklen_t length;
  if (!FillAddress(path, &addr, &length)) return false;
  ssize_t n;
  do {
    n = sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), length);
  } while (n < 0 && errno == EINTR);
  // An empty datagram succeeds with n equal to 0.
  return n == static_cast<ssize_t>(data.size());
}

int BindUnixSocket(const std::string& path, int type, std::string* error) {
  sockaddr_un addr;
  socklen_t length;
  if (!FillAddress(path, &addr, &length)) {
    if (error != nullptr) *error = "socket path too long or empty: '" + path + "'";
    return -1;
  }
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error != nullptr) *error = ErrnoText("cannot create socket for", path, errno);
    return -1;
  }
  // Only a socket file is replaced; anything else at the path is an error.
  struct stat st{};
  // bind fails if the path exists, even when no process uses the old socket. lstat does not follow
  // a symbolic link, so a link stays in place and bind reports the error.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  // The umask is process-wide and stays untouched; the run folder is 0700, so the
  // moment between bind and chmod exposes nothing.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    // ErrnoText and close may change errno, so it is saved here and restored for the caller.
    const int err = errno;
    if (error != nullptr) *error = ErrnoText("cannot bind socket", path, err);
    close(fd);
    errno = err;
    return -1;
  }
  chmod(path.c_str(), 0600);
  return fd;
}

UnixDatagramReceiver::UnixDatagramReceiver(std::string path) : path_(std::move(path)) {
  fd_ = BindUnixSocket(path_, SOCK_DGRAM, &error_);
}

UnixDatagramReceiver::~UnixDatagramReceiver() {
  // Without a bound socket the file at the path is not this object's, so it must not be removed.
  if (fd_ < 0) return;
  close(fd_);
  unlink(path_.c_str());
}

std::optional<std::string> UnixDatagramReceiver::Receive(int timeout_ms) {
  if (fd_ < 0) return std::nullopt;
  const auto deadline_wait = [&]() { return WaitAny({Waitable::Readable(fd_)}, timeout_ms) == 0; };
  for (;;) {
    // Peek the size first so that no datagram is ever cut.
    ssize_t size = recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0 && errno == EINTR) continue;
    if (size < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
      // The wait comes only after the queue was found empty, so a datagram already there is
      // returned even with a timeout of 0.
      if (!deadline_wait()) return std::nullopt;
      continue;
    }
    // An empty datagram gives an empty string, which is distinct from nullopt.
    std::string data(static_cast<size_t>(size), '\0');
    ssize_t n = recv(fd_, data.data(), data.size(), MSG_DONTWAIT);
    if (n < 0) {
      // Another reader of the socket may have taken the datagram since the peek, so the loop
      // starts again with a new size.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return std::nullopt;
    }
    data.resize(static_cast<size_t>(n));
    return data;
  }
}

}  // namespace compat
