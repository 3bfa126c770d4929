#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/thread.h"

// The thread that connects a server object: progress as a position within a
// maximum, and the connect result, which is always written by exchange.

class TPlxServer;

// Connect results.
inline constexpr int32_t kConnectOk = 0;
inline constexpr int32_t kConnectWithoutLogin = 50;
inline constexpr int32_t kConnectCancelled = 100;
inline constexpr int32_t kConnectLocal101 = 101;
inline constexpr int32_t kConnectLocal201 = 201;
inline constexpr int32_t kConnectLocal202 = 202;
inline constexpr int32_t kConnectLocal203 = 203;
inline constexpr int32_t kConnectLocal204 = 204;
inline constexpr int32_t kConnectRemoteError = 300;
inline constexpr int32_t kConnectTcpFailed = 301;
inline constexpr int32_t kConnectLogin302 = 302;
inline constexpr int32_t kConnectLogin303 = 303;
inline constexpr int32_t kConnectLogin304 = 304;
inline constexpr int32_t kConnectLogin305 = 305;
inline constexpr int32_t kConnectLogin306 = 306;
inline constexpr int32_t kConnectLogin307 = 307;
inline constexpr int32_t kConnectLogin308 = 308;
inline constexpr int32_t kConnectLogin309 = 309;
inline constexpr int32_t kConnectLogin310 = 310;
inline constexpr int32_t kConnectLogin311 = 311;
inline constexpr int32_t kConnectDialFailed = 350;
inline constexpr int32_t kConnectRunning = 0x7FFFFFFE;
inline constexpr int32_t kConnectIdle = 0x7FFFFFFF;

// One ERROR line of the debug output, source "PlxDBI": the text and "\r\n".
void DBIErrorOut(const std::string& text);

class TConnectThreadInterface : public Zantor::Thread {
 public:
  explicit TConnectThreadInterface(const std::string& name) : Thread(name) {}

  // The connect body.
  virtual void Execute() = 0;
  virtual void OnStateChange(int32_t /*state*/) {}
  virtual std::string GetDescription() { return {}; }
  virtual void SetProgressMax(uint64_t maximum) = 0;
  virtual void SetProgressPosition(uint64_t position) = 0;
  virtual void SetProgressComplete() = 0;
};

class TCustomConnectThread : public TConnectThreadInterface {
 public:
  explicit TCustomConnectThread(const std::string& name) : TConnectThreadInterface(name) {}

  // Asks the body to give up (a stop was requested).
  virtual void Abort() = 0;

  // Waits for a previous run, then owns the server and starts for the
  // calling module (an identity of the caller, 0 for none).
  void Start(TPlxServer* owner, uintptr_t calling_module = 0);
  // -1: no limit. Ignored on the thread itself; once the thread has ended the
  // progress is 0 of 0 and the result idle; a time-out keeps both.
  void Stop(int32_t timeout_ms);

  void SetProgressMax(uint64_t maximum) override;
  // Clamped to the maximum.
  void SetProgressPosition(uint64_t position) override;
  void SetProgressComplete() override;
  // position / maximum x 100, 0 without a maximum.
  double GetProgressPercent();

  // 0 (about to run): progress reset, running; 1 (stop requested): Abort, cancelled.
  void OnStateChange(int32_t state) override;

  int32_t Result() const { return result_.load(); }
  // The body stores its result here.
  int32_t SetResult(int32_t result) { return result_.exchange(result); }
  Zantor::ReferencePointer<TPlxServer> Owner();
  // The calling module of the latest start.
  uintptr_t CallingModule() const { return calling_module_.load(); }

 protected:
  void ThreadMain() final;
  void OnControlEvent(int32_t code) final { OnStateChange(code); }

  Zantor::CriticalSection lock_{1000};

 private:
  uint64_t progress_max_ = 0;
  uint64_t progress_position_ = 0;
  std::atomic<int32_t> result_{kConnectIdle};
  std::atomic<uintptr_t> calling_module_{0};
  Zantor::ReferencePointer<TPlxServer> owner_;
};
