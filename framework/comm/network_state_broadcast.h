#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/ip_address.h"
#include "framework/base/network_state.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/thread.h"
#include "framework/comm/udp_socket.h"

// Programs announce themselves by UDP broadcast on port 13003, ask the others
// to announce themselves, answer such requests and keep a table of every
// participant heard. One broadcast thread per process; it sends only on
// events (start, BroadcastState, requests, stop).

namespace Zantor {

inline constexpr int32_t kNetworkStatePort = 13003;
inline constexpr int32_t kNetworkStateStarting = 0;
inline constexpr int32_t kNetworkStateRunning = 1;
inline constexpr int32_t kNetworkStateStopping = 3;

// Fills the host name (UTF-8), the version of the module holding this code and the machine's id.
void FillLocalDevice(NetworkStateInfo& info);

// Receivers of the broadcast's messages; they run on the broadcast thread
// under its message lock and must not call the NetworkStateBroadcast.
class NetworkStateCallback : public virtual VirtualReferenceCountBaseClass {
 public:
  // code 0: the participant was new to the table, 1: it was known.
  virtual void OnDeviceState(const NetworkStateInfo& device, int32_t code) = 0;
  // A message of another type than the three of the broadcast.
  virtual void OnMessage(const IPAddress& /*sender*/, const std::string& /*type*/, const ValueList& /*message*/) {}

 protected:
  ~NetworkStateCallback() override = default;
};

class NetworkStateBroadcastThread : public Thread {
 public:
  explicit NetworkStateBroadcastThread(const NetworkStateInfo& local_device);
  ~NetworkStateBroadcastThread() override;

  void ThreadMain() override;

  // Sends the request to every destination; false (nothing sent) when it grew to 512 bytes or more.
  bool RequestAnnouncements();
  // Announces the state 1.
  void BroadcastRunning();
  bool AddCallback(NetworkStateCallback* callback);
  bool RemoveCallback(NetworkStateCallback* callback);
  void GetDevices(std::vector<NetworkStateEntry>& devices) { table_.Snapshot(devices); }
  // Set once the receives are started.
  compat::Event& StartedEvent() { return started_; }

 private:
  class StoppingAnnouncement;

  void SendAnnouncement(int32_t state);
  void SendToAll();
  void Handle(UDPSocketBase& socket);

  ReferencePointer<UDPSocketPublic> listen_socket_;
  ReferencePointer<UDPSocketPublic> send_socket_;
  Buffer::PtrType receive_buffer_;
  Buffer::PtrType send_buffer_;
  int32_t port_ = kNetworkStatePort;
  ValueList message_{"idp"};
  NetworkStateInfo local_device_;
  std::vector<IPAddress> destinations_;
  compat::Event started_{compat::EventReset::kManual};
  NetworkStateTable table_;
  std::set<ReferencePointer<NetworkStateCallback>> callbacks_;
  CriticalSection message_lock_{1000};
};

class NetworkStateBroadcast : public ReferenceBaseClass<> {
 public:
  NetworkStateBroadcast() = default;
  // Stops the thread and waits for its end.
  ~NetworkStateBroadcast() override;

  // The process-wide object, made on first use; released at unload once its
  // other holders let go (at most 20 x 100 ms of waiting).
  static ReferencePointer<NetworkStateBroadcast> Instance();

  // A new thread, not started, that announces this device; it replaces the
  // current one with its table and callbacks.
  void CreateBroadcastThread(const NetworkStateInfo& local_device);
  // The current thread (null without one), for its start, its started event and RequestAnnouncements.
  ReferencePointer<NetworkStateBroadcastThread> CurrentThread();
  bool AddCallback(NetworkStateCallback* callback);
  bool RemoveCallback(NetworkStateCallback* callback);
  // Announces the state 1; false without a thread.
  bool BroadcastState();
  // Appends the table's rows in key order; without a thread the list is emptied.
  void GetDevices(std::vector<NetworkStateEntry>& devices);
  // Stops the thread and waits for its end without time-out.
  virtual void StopThread();
  // Waits for the thread's end without time-out.
  void WaitForThread();

 private:
  CriticalSection lock_{1000};
  ReferencePointer<NetworkStateBroadcastThread> thread_;
};

}  // namespace Zantor
