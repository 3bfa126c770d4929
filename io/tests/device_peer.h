// Test parts for the drivers: a client link that records what a driver sends
// and posts, and a device on the master side of a pseudo-terminal that stands
// behind COM<n> of a temporary HALCYRA_COM_DIR.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "io/client_link.h"
#include "messages/tavi_message.h"

namespace device_peer {

inline std::string TextOf(TaviAPI_Namespace::CTaviMessage* message) {
  char text[512] = {};
  int32_t error = 0;
  int32_t used = 0;
  if (!TaviAPI_Namespace::CTaviMessage::WriteText(message, text, sizeof text, error, used)) return "?";
  return std::string(text);
}

// Polls cond until it holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

class TRecordingLink : public CTaviIOClientLink {
 public:
  bool SendMessage(TaviAPI_Namespace::CTaviMessage* message) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sent.push_back(TextOf(message));
    message->Release();
    return true;
  }
  TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t) override {
    query->Release();
    return nullptr;
  }
  void MarkInterfaceLost(int64_t) override {}
  // A post reaches onPost (when set) and counts as delivered when it returns true.
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage* message, int64_t id) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_posted.push_back(std::to_string(id) + ":" + TextOf(message));
    return onPost ? onPost(message, id) : false;
  }
  bool IsInterfaceAttached(int64_t id) override { return attached && id == attachedId; }

  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sent;
  }
  std::vector<std::string> Posted() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_posted;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sent.clear();
    m_posted.clear();
  }

  std::function<bool(TaviAPI_Namespace::CTaviMessage*, int64_t)> onPost;
  bool attached = false;
  int64_t attachedId = 0;

 private:
  std::mutex m_lock;
  std::vector<std::string> m_sent;
  std::vector<std::string> m_posted;
};

// A temporary HALCYRA_COM_DIR for a test.
class TComDir {
 public:
  std::string File(const std::string& name) { return m_dir.File(name); }

 private:
  test_support::TempDir m_dir;
  test_support::ScopedEnv m_env{"HALCYRA_COM_DIR", m_dir.path()};
};

// The device behind COM<port>, in its own folder or in a shared one.
class TPtyDevice {
 public:
  explicit TPtyDevice(int port) : m_own(std::make_unique<TComDir>()) { Open(*m_own, port); }
  TPtyDevice(TComDir& dir, int port) { Open(dir, port); }
  ~TPtyDevice() {
    if (m_master >= 0) close(m_master);
  }
  TPtyDevice(const TPtyDevice&) = delete;
  TPtyDevice& operator=(const TPtyDevice&) = delete;

  void Open(TComDir& dir, int port) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    close(slave);
    std::filesystem::create_symlink(name, dir.File("COM" + std::to_string(port)));
  }

  bool Write(const std::string& bytes) { return write(m_master, bytes.data(), bytes.size()) == (ssize_t)bytes.size(); }
  // All bytes read so far, after reading until `wanted` came or the deadline passed.
  std::string ReadUntil(const std::string& wanted, int ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (m_read.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) Pump(20);
    return m_read;
  }
  // Reads what arrives within ms.
  std::string ReadFor(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) Pump(10);
    return m_read;
  }
  void Forget() { m_read.clear(); }
  // Waits for wanted and drops what was read up to its end; false when it did not come.
  bool Take(const std::string& wanted, int ms = 10000) {
    ReadUntil(wanted, ms);
    const size_t at = m_read.find(wanted);
    if (at == std::string::npos) return false;
    m_read.erase(0, at + wanted.size());
    return true;
  }

 private:
  void Pump(int ms) {
    pollfd item{m_master, POLLIN, 0};
    if (poll(&item, 1, ms) <= 0) return;
    char buffer[512];
    const ssize_t n = read(m_master, buffer, sizeof buffer);
    if (n > 0) m_read.append(buffer, static_cast<size_t>(n));
  }

  std::unique_ptr<TComDir> m_own;
  int m_master = -1;
  std::string m_read;
};

}  // namespace device_peer
