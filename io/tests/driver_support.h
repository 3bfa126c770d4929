// What the driver tests share: a client link that records what the driver sends
// to the server, and a device on the master side of a real pseudo-terminal
// whose slave the driver opens as COM<n>.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_support.h"
#include "io/client_link.h"
#include "io/interface_thread.h"
#include "messages/tavi_message.h"

namespace io_test {

inline std::string TextOf(TaviAPI_Namespace::CTaviMessage* message) {
  char text[512] = {};
  int32_t error = 0;
  int32_t used = 0;
  if (!TaviAPI_Namespace::CTaviMessage::WriteText(message, text, sizeof text, error, used)) return "?";
  return std::string(text);
}

// Polls the condition until it holds or the deadline has passed.
inline bool Eventually(const std::function<bool()>& condition, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The client side of a driver: records the text form of what is sent, answers queries.
class TRecordingLink : public CTaviIOClientLink {
 public:
  bool SendMessage(TaviAPI_Namespace::CTaviMessage* message) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (refuse) {
      // As a client whose connection is gone: nothing goes out.
      message->Release();
      return false;
    }
    sent.push_back(TextOf(message));
    senders.push_back(message->GetSender());
    message->Release();
    return true;
  }
  TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t timeout_ms) override {
    lastTimeout = timeout_ms;
    TaviAPI_Namespace::CTaviMessage* answer = answerer ? answerer(query) : nullptr;
    query->Release();
    return answer;
  }
  void MarkInterfaceLost(int64_t id) override {
    std::lock_guard<std::mutex> guard(m_lock);
    lost.push_back(id);
  }
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage*, int64_t) override { return false; }
  bool IsInterfaceAttached(int64_t) override { return false; }

  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> guard(m_lock);
    return sent;
  }
  // How many sent messages have this text.
  size_t Count(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const std::string& s : sent) n += s == text ? 1 : 0;
    return n;
  }
  bool WaitFor(const std::string& text, size_t count = 1) {
    return Eventually([&] { return Count(text) >= count; });
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    sent.clear();
    senders.clear();
  }

  std::function<TaviAPI_Namespace::CTaviMessage*(TaviAPI_Namespace::CTaviMessage*)> answerer;
  std::atomic<int32_t> lastTimeout{0};
  std::atomic<bool> refuse{false};  // SendMessage fails
  std::vector<std::string> sent;
  std::vector<int64_t> senders;
  std::vector<int64_t> lost;

 private:
  std::mutex m_lock;
};

// The device: a thread reads the master side into a log; with an answerer every
// line the driver writes (up to LF) is answered with what it returns.
class TPtyDevice {
 public:
  TPtyDevice(const std::string& com_dir, int port) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    close(slave);
    // Non-blocking: a poll that saw the slave side change must not leave the
    // reader blocked in read when the test ends.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    std::filesystem::create_symlink(name, com_dir + "/COM" + std::to_string(port));
    m_reader = std::thread([this] { Read(); });
  }
  ~TPtyDevice() {
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_master >= 0) close(m_master);
  }
  TPtyDevice(const TPtyDevice&) = delete;
  TPtyDevice& operator=(const TPtyDevice&) = delete;

  bool IsOpen() const { return m_master >= 0; }
  void Write(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(m_writeLock);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && (errno == EAGAIN || errno == EINTR) && !m_stop) {
        pollfd item{m_master, POLLOUT, 0};
        poll(&item, 1, 20);
        continue;
      }
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void SetAnswerer(std::function<std::string(const std::string& line)> answerer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answerer = std::move(answerer);
  }
  // Everything read so far.
  std::string Log() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_log;
  }
  // Everything read once wanted is in it, or at the deadline.
  std::string ReadUntil(const std::string& wanted, int seconds = 10) {
    Eventually([&] { return Log().find(wanted) != std::string::npos; }, seconds);
    return Log();
  }
  size_t Count(const std::string& wanted) {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1)) ++n;
    return n;
  }
  bool WaitForCount(const std::string& wanted, size_t count, int seconds = 10) {
    return Eventually([&] { return Count(wanted) >= count; }, seconds);
  }

 private:
  void Read() {
    std::string line;
    while (!m_stop) {
      pollfd item{m_master, POLLIN, 0};
      if (poll(&item, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n <= 0) {
        // No slave side open yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      std::function<std::string(const std::string&)> answerer;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log.append(buffer, static_cast<size_t>(n));
        answerer = m_answerer;
      }
      for (ssize_t i = 0; i < n; ++i) {
        line.push_back(buffer[i]);
        if (buffer[i] != '\n') continue;
        if (answerer) {
          const std::string answer = answerer(line);
          if (!answer.empty()) Write(answer);
        }
        line.clear();
      }
    }
  }

  int m_master = -1;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::mutex m_writeLock;
  std::string m_log;
  std::function<std::string(const std::string&)> m_answerer;
  std::thread m_reader;
};

inline TaviAPI_Namespace::CTaviMessage* MessageFromText(const std::string& text) {
  int32_t error = 0;
  int32_t used = 0;
  return TaviAPI_Namespace::CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error,
                                                         used);
}

// A driver of setup class SetupClass on COM<port>, its device and its client link.
template <class SetupClass>
class TDriverFixture : public ::testing::Test {
 protected:
  void Open(int port, int64_t interface_id) {
    m_device = std::make_unique<TPtyDevice>(m_dir.path(), port);
    ASSERT_TRUE(m_device->IsOpen());
    m_setup = new SetupClass(nullptr, interface_id, "Driver", "", "");
    m_setup->Port().PortNr = static_cast<uint8_t>(port);
  }
  void TearDown() override {
    if (m_driver != nullptr) {
      m_driver->StopSendThread(500);
      m_driver->StopInterface(500);
    }
    // Its entries hold the setup: as a setup tree does when it goes, the
    // references are released once the driver stopped.
    if (m_setup != nullptr) {
      m_setup->ReleaseReferences();
      m_setup->Release();
    }
    m_device.reset();
  }
  void Start(TInterfaceThread* driver) {
    m_driver = driver;
    ASSERT_NE(m_driver, nullptr);
    m_driver->StartInterface();
    m_driver->StartSendThread();
  }
  // Queues the message of the text form for the driver's send thread.
  void Post(const std::string& text) {
    TaviAPI_Namespace::CTaviMessage* message = MessageFromText(text);
    ASSERT_NE(message, nullptr) << text;
    m_driver->PostServerMessage(message);
    message->Release();
  }

  test_support::TempDir m_dir;
  test_support::ScopedEnv m_comDir{"HALCYRA_COM_DIR", m_dir.path()};
  std::unique_ptr<TPtyDevice> m_device;
  SetupClass* m_setup = nullptr;
  TInterfaceThread* m_driver = nullptr;
  TRecordingLink m_link;
};

}  // namespace io_test
