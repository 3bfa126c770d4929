// CTaviIO: the I/O program's main object on the service host. Its Execute is
// the whole life of the client: the event loop over the connection, setup,
// time-synchronisation, ping and reattach handles, and the console menu.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/waitable_timer.h"
#include "base/windows_service.h"
#include "compat/event.h"
#include "compat/run_dir.h"

class CTaviIOClient;

// "Global\$@$@$@$#<name>#RunOnce#Semaphore#$@$@$@$".
std::string RunOnceSemaphoreName(const char* name);

class CTaviIO : public TWindowsService {
 public:
  CTaviIO(const std::string& server, const std::string& client);
  ~CTaviIO() override;

  const char* ClassName() const { return "CTaviIO"; }
  // The time-synchronisation interval in ms of a client interval in hours.
  static int64_t TimeSyncIntervalMs(int32_t hours);

  // The console menu's work on one input stream (tests drive it with a pipe).
  void RunConsoleMenu(int input_fd);

 protected:
  bool ServiceInit() override;
  void Execute() override;

 private:
  void TryConnect();
  void OnSetupModified();
  void OnDisconnect();
  void OnTimeSyncTimer();
  void OnPingTimer();
  void Terminate();
  void ArmTimeSync();
  void CloseConnectionLock();
  void InjectMessage(int64_t recipient, const std::string& text);

  std::mutex m_clientLock;
  CTaviIOClient* m_client = nullptr;
  std::string m_serverName;
  std::string m_clientName;
  compat::InstanceLock m_connectionLock;
  std::thread m_menuThread;
  bool m_menuStarted = false;
  compat::Event m_setupModified{compat::EventReset::kAuto};
  compat::Event m_disconnectRequest{compat::EventReset::kAuto};
  int64_t m_timeSyncInterval = 0;
  TTaviWaitableTimer m_timeSyncTimer;
  TTaviWaitableTimer m_connectTimer;
};
