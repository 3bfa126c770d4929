// Helpers of the base library's tests: temporary folders, capture of a file
// descriptor's output, a Unix datagram listener and scoped environment values.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// A port held for the test's time: bound on every address with SO_REUSEADDR
// and never listening. The listener (also SO_REUSEADDR, on every address)
// binds it beside the hold, and no other process's connect or bind can take it
// between the choice and that bind. A port found free and closed again can be
// taken by anyone before the test binds it, and one held on the loopback
// address alone may still be in use on another address (a client connection
// in TIME_WAIT there refuses the listener's bind).
class HeldPort {
 public:
  HeldPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  ~HeldPort() { close(fd_); }
  int32_t Port() const { return port_; }

 private:
  int fd_;
  int32_t port_ = 0;
};


class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-base-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) m_path = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// A fresh folder under the temporary folder for the rest of the test process
// (a registry or run folder that static objects use), removed with its
// content when that process exits; a child it forks leaves it alone.
inline std::string ProcessFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  struct Made {
    pid_t owner = getpid();
    std::vector<std::string> folders;
  };
  static Made* made = [] {
    auto* kept = new Made;  // lives to the exit handler
    std::atexit([] {
      if (getpid() != made->owner) return;
      std::error_code ignored;
      for (const std::string& folder : made->folders) std::filesystem::remove_all(folder, ignored);
    });
    return kept;
  }();
  made->folders.push_back(pattern);
  return pattern;
}

// Ends the child process of a death test's statement: status 0 when failed is
// empty, else 1 with "failed: <failed>" on standard error.
[[noreturn]] inline void FinishChild(const std::string& failed) {
  if (!failed.empty()) fprintf(stderr, "failed: %s\n", failed.c_str());
  fflush(stderr);
  _exit(failed.empty() ? 0 : 1);
}

// Sets an environment variable for the scope; restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = getenv(name);
    if (old != nullptr) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// Redirects fd (1 or 2) into a temporary file until Finish, which restores it
// and returns what was written.
class FdCapture {
 public:
  explicit FdCapture(int fd) : m_fd(fd) {
    fflush(stdout);
    fflush(stderr);
    m_saved = dup(fd);
    m_file = m_dir.File("capture");
    int target = open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, fd);
    close(target);
  }
  ~FdCapture() { Finish(); }
  FdCapture(const FdCapture&) = delete;
  FdCapture& operator=(const FdCapture&) = delete;

  // What has been written so far, without stopping the capture.
  std::string Peek() const {
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Finish() {
    if (m_saved >= 0) {
      fflush(stdout);
      fflush(stderr);
      dup2(m_saved, m_fd);
      close(m_saved);
      m_saved = -1;
      std::ifstream in(m_file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      m_text = text.str();
    }
    return m_text;
  }

 private:
  TempDir m_dir;
  int m_fd;
  int m_saved = -1;
  std::string m_file;
  std::string m_text;
};

// A bound Unix datagram socket.
class DatagramListener {
 public:
  explicit DatagramListener(const std::string& path) : m_path(path) {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~DatagramListener() {
    if (m_fd >= 0) close(m_fd);
    unlink(m_path.c_str());
  }
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  bool valid() const { return m_fd >= 0; }

  // The next datagram's bytes, or nothing within timeout_ms.
  std::optional<std::string> Receive(int timeout_ms) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    char buffer[8192];
    ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
  }

 private:
  std::string m_path;
  int m_fd = -1;
};

// Polls condition until it holds or timeout_ms passes.
inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test_support
