// CTaviIOClient: the I/O program's one connection to the server as a device
// client. It reads its client setup, hands the interfaces to the interface
// list, routes the server's messages to them or to itself, sends the
// interfaces' messages and keeps the ping and the time synchronisation.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/time_stamp.h"
#include "base/waitable_timer.h"
#include "compat/event.h"
#include "io/client_link.h"
#include "io/interface_list.h"
#include "io/message_queue.h"

class CTIO_SO_Client;

class CTaviIOClient : public CTaviIOClientLink {
 public:
  static constexpr int32_t kMessageBufferSize = 1000;

  // Empty names take the registry defaults. The events belong to the caller.
  CTaviIOClient(compat::Event* setup_modified, compat::Event* disconnect_request, const std::string& server,
                const std::string& client);
  ~CTaviIOClient() override;
  CTaviIOClient(const CTaviIOClient&) = delete;
  CTaviIOClient& operator=(const CTaviIOClient&) = delete;

  const char* ClassName() const { return "CTaviIOClient"; }

  bool Connect();
  bool Disconnect();
  // The client setup (one reference) or null, after a report to the server.
  CTIO_SO_Client* ReadSetup();
  bool LoadSetupAndStartInterfaces();
  bool StopAllInterfaces();
  void ReattachLostInterfaces() { m_interfaces.StartInterfaces(true); }
  void RequestTimeSync();
  void ProcessQueuedMessage();

  bool SendMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  TaviAPI_Namespace::CTaviMessage* SendQuery(TaviAPI_Namespace::CTaviMessage* query, int32_t timeout_ms) override;
  void MarkInterfaceLost(int64_t interface_id) override { m_interfaces.MarkInterfaceLost(interface_id); }
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage* message, int64_t interface_id) override {
    return m_interfaces.PostToInterface(message, interface_id);
  }
  bool IsInterfaceAttached(int64_t interface_id) override { return m_interfaces.IsInterfaceAttached(interface_id); }
  bool PostToInterfaces(TaviAPI_Namespace::CTaviMessage* message) { return m_interfaces.PostToInterfaces(message); }

  // The notification callback of the library (its own thread; also the console).
  static void Notify(void* user_data, int32_t code, intptr_t data);

  bool IsConnected() const { return m_connected.load(); }
  bool IsPingActive() const { return m_pingActive.load(); }
  int32_t TimeSyncIntervalHours() const { return m_interval; }
  int32_t Handle() const { return m_handle; }
  int64_t OwnId() const { return m_ownId.load(); }
  const std::string& ServerName() const { return m_serverName; }
  const std::string& ClientName() const { return m_clientName; }
  TTaviIOInterfaceInfoList& Interfaces() { return m_interfaces; }
  CTaviIOMessageQueue& ReceivedQueue() { return m_queue; }
  TTaviWaitableTimer& PingTimer() { return m_pingTimer; }
  TTaviWaitableTimer& ReattachTimer() { return m_reattachTimer; }

 private:
  void HandleNotification(int32_t code, intptr_t data);
  void HandleOwnMessage(TaviAPI_Namespace::CTaviMessage* message);
  void Route(TaviAPI_Namespace::CTaviMessage* message);

  std::atomic<bool> m_connected{false};
  int32_t m_interval = 0;
  std::string m_serverName;
  std::string m_clientName;
  int32_t m_handle = 0;
  TTaviIOInterfaceInfoList m_interfaces;
  compat::Event* m_setupModified;
  compat::Event* m_disconnectRequest;
  std::atomic<int64_t> m_ownId{0};
  CTaviIOMessageQueue m_queue;
  std::atomic<bool> m_pingActive{false};
  TTaviWaitableTimer m_pingTimer;
  TTaviWaitableTimer m_reattachTimer;
};

// Synchronises with the server; with pass_on (and a list) posts the local time
// as a SyncTimeSetTime activity to every interface.
void SyncTimeWithServerThread(int32_t handle, bool flag, TTaviIOInterfaceInfoList* list, bool pass_on);
// Sets the clock from a local date-time (through compat's clock layer).
void SetLocalTime(const TQsmNativeDateTime& local);
