#pragma once

// A server class and a connect thread whose body the tests steer through events.
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/server/plx_server.h"

class TestConnectThread : public TCustomConnectThread {
 public:
  TestConnectThread() : TCustomConnectThread("TTestConnectThread") {}

  void Execute() override {
    if (body) body(*this);
  }
  void Abort() override { ++aborts; }

  // Waits for `release` or a stop request; true when released.
  bool WaitReleaseOrStop() {
    const compat::Waitable items[] = {release, StopEvent()};
    return compat::WaitAny(items, compat::kInfinite) == 0;
  }

  std::function<void(TestConnectThread&)> body;
  compat::Event reached{compat::EventReset::kManual, false};
  compat::Event release{compat::EventReset::kManual, false};
  std::atomic<int> aborts{0};
};

class TestServer : public TPlxServer {
 public:
  // "disconnect <time-out>" and "destroyed" of every test server, in order.
  static inline std::mutex log_lock;
  static inline std::vector<std::string> log;
  static void Log(const std::string& line) {
    std::lock_guard<std::mutex> guard(log_lock);
    log.push_back(line);
  }

  explicit TestServer(const std::u16string& alias = u"Alias") : TPlxServer(alias), thread(new TestConnectThread) {
    SetConnectThread(thread.Get());
  }
  ~TestServer() override { Log("destroyed"); }

  void RaiseNotConnected() override {
    throw EDBINotConnected(AliasName(), u"host");
  }
  bool Connected(int32_t* reason) override {
    if (reason != nullptr) *reason = 0;
    return connected;
  }
  void Disconnect(int32_t timeout_ms) override {
    {
      std::lock_guard<std::mutex> guard(lock);
      disconnects.push_back(timeout_ms);
    }
    Log("disconnect " + std::to_string(timeout_ms));
    ConnectThread()->Stop(timeout_ms);
    connected = false;
  }
  int32_t GetServerCommandVersion() override { return command_version; }
  TPlxServer* GetRemoteServer(int32_t minimum) override { return RemoteServerOfVersion(minimum); }

  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override {
    RequireConnected();
    throw std::logic_error("created");
  }
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override {
    RequireConnected();
    throw std::logic_error("created");
  }
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char*) override {
    RequireConnected();
    throw std::logic_error("created");
  }
  void GetServerInfo(TPlxServerInfo*) override {}
  void GetDateTimeInfo(TPlxDateTimeInfo*) override {}
  bool GetMainUserID(Zantor::Guid& out) override {
    out = Zantor::Guid{};
    return false;
  }
  bool IsLocalConnection() override { return true; }
  bool IsLocalServer() override { return true; }

  std::vector<int32_t> Disconnects() {
    std::lock_guard<std::mutex> guard(lock);
    return disconnects;
  }

  Zantor::ReferencePointer<TestConnectThread> thread;
  std::atomic<bool> connected{false};
  int32_t command_version = 0;
  std::mutex lock;
  std::vector<int32_t> disconnects;
};
