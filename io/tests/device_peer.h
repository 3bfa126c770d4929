// Test parts of these drivers on top of the shared driver test parts: a link
// that also records posts and answers the attached question, and a device
// behind COM<n> in its own or a shared temporary HALCYRA_COM_DIR whose log is
// consumed piece by piece.
#pragma once

#include <memory>
#include <string>

#include "io/tests/driver_support.h"

namespace device_peer {

using io_test::TextOf;

inline bool WaitFor(const std::function<bool()>& condition, int seconds = 10) {
  return io_test::Eventually(condition, seconds);
}

class TPostRecordingLink : public io_test::TRecordingLink {
 public:
  // A post reaches onPost (when set) and counts as delivered when it returns true.
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage* message, int64_t id) override {
    {
      std::lock_guard<std::mutex> guard(m_postLock);
      m_posted.push_back(std::to_string(id) + ":" + TextOf(message));
    }
    return onPost ? onPost(message, id) : false;
  }
  bool IsInterfaceAttached(int64_t id) override { return attached && id == attachedId; }

  std::vector<std::string> Posted() {
    std::lock_guard<std::mutex> guard(m_postLock);
    return m_posted;
  }

  std::function<bool(TaviAPI_Namespace::CTaviMessage*, int64_t)> onPost;
  bool attached = false;
  int64_t attachedId = 0;

 private:
  std::mutex m_postLock;
  std::vector<std::string> m_posted;
};

// A temporary HALCYRA_COM_DIR for a test.
class TComDir {
 public:
  std::string Path() const { return m_dir.path(); }

 private:
  test_support::TempDir m_dir;
  test_support::ScopedEnv m_env{"HALCYRA_COM_DIR", m_dir.path()};
};

// Holds the folder of a device that has none given; a base so that it is made first.
struct TOwnComDir {
  explicit TOwnComDir(TComDir* shared) : own(shared == nullptr ? std::make_unique<TComDir>() : nullptr) {}
  std::unique_ptr<TComDir> own;
};

class TPtyDevice : private TOwnComDir, public io_test::TPtyDevice {
 public:
  explicit TPtyDevice(int port) : TOwnComDir(nullptr), io_test::TPtyDevice(own->Path(), port) {}
  TPtyDevice(TComDir& dir, int port) : TOwnComDir(&dir), io_test::TPtyDevice(dir.Path(), port) {}

  bool Write(const std::string& bytes) {
    io_test::TPtyDevice::Write(bytes);
    return IsOpen();
  }
  // Waits for wanted behind what was taken before and takes up to its end.
  bool Take(const std::string& wanted, int seconds = 10) {
    size_t at = std::string::npos;
    io_test::Eventually([&] { return (at = Log().find(wanted, m_taken)) != std::string::npos; }, seconds);
    if (at == std::string::npos) return false;
    m_taken = at + wanted.size();
    return true;
  }

 private:
  size_t m_taken = 0;
};

}  // namespace device_peer
