// TaviServerService: the server's service. Its Execute is the whole life of a
// running server: create and start the server object, announce SystemStarted,
// wait for the stop request, announce SystemStopped, stop and destroy.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/thread.h"
#include "server/tavi_server.h"
#include "base/windows_service.h"

class CKeyboardThread;

// Makes the named-pipe thread of a started server (it starts itself), or null.
using TPipeThreadFactory = std::function<CThread*(CTaviServer& server)>;

class TaviServerService final : public TWindowsService {
 public:
  explicit TaviServerService(TServerObjectFactory factory = DefaultServerObjectFactory(),
                             TPipeThreadFactory pipe_factory = nullptr);
  ~TaviServerService() override;

  // The server object while Execute runs, or null.
  CTaviServer* GetServer() const { return m_server.load(); }

  // Waits for the handles (at most 63 used) or the stop event; returns the
  // index of the ready handle, count for the stop event, or compat::kWaitTimeout.
  int WaitForObjects(int count, compat::Event** handles, int timeout_ms);
  void StartKeyboardHandler();
  void StopKeyboardHandler();

  // The stop event published by Execute, or null.
  static compat::Event* ProcessStopEvent();

 protected:
  void Execute() override;

 private:
  // Lets go of the keyboard thread once it has ended; true while it still runs
  // (for example inside a database command), after waiting up to kKeyboardStopWait.
  bool KeyboardStillRuns();

  TServerObjectFactory m_factory;
  TPipeThreadFactory m_pipeFactory;
  std::atomic<CTaviServer*> m_server{nullptr};
  CKeyboardThread* m_keyboard = nullptr;
};
