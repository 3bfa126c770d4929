#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

#include "framework/base/network_state.h"
#include "framework/base/reference.h"
#include "framework/comm/network_state_broadcast.h"
#include "platform/dbi/exports/device_info.h"

// The library's view of the platform components on the network: callers
// register callbacks, and every announcement of the network state broadcast
// reaches each of them. While there is a registration the library takes part
// in the broadcast itself, as "PlxDBI".
//
// Delivery runs on the broadcast thread and holds the registration lock
// shared; adding and removing hold it exclusively, so a removal that has
// returned sees no later call of its pair. A callback must not add or remove
// registrations: that deadlocks (a debug build asserts).
class TPlxDeviceBrowserInterface : public Zantor::ReferenceBaseClass<Zantor::NetworkStateCallback> {
 public:
  using Registration = DeviceCall::Registration;

  TPlxDeviceBrowserInterface();

  // The first registration joins the broadcast; a pair not registered before
  // gets every known device with flag 1 on the calling thread.
  void Add(uintptr_t function, uintptr_t user, bool wide);
  // An unknown pair changes nothing; the last one leaves the broadcast.
  void Remove(uintptr_t function, uintptr_t user);
  // Asks every component to announce itself; nothing without a registration.
  void Update();
  // At unload: leaves the broadcast when registrations remain.
  void Leave();

  void OnDeviceState(const Zantor::NetworkStateInfo& device, int32_t code) override;

 private:
  struct Order {
    bool operator()(const Registration& a, const Registration& b) const {
      return a.function != b.function ? a.function < b.function : a.user < b.user;
    }
  };

  void Join();
  void StopBroadcast();

  // Serialises Add, Remove, Update and Leave; never taken by delivery.
  std::mutex change_lock_;
  std::shared_mutex registrations_lock_;
  std::set<Registration, Order> registrations_;
  // Held from load, so that the broadcast outlives this object at unload.
  Zantor::ReferencePointer<Zantor::NetworkStateBroadcast> broadcast_;
};

// The library's device browser, made at load and released at unload.
struct DeviceBrowserHolder {
  DeviceBrowserHolder();
  ~DeviceBrowserHolder();
  DeviceBrowserHolder(const DeviceBrowserHolder&) = delete;
  DeviceBrowserHolder& operator=(const DeviceBrowserHolder&) = delete;
};

// Null outside the library's life.
Zantor::ReferencePointer<TPlxDeviceBrowserInterface> DeviceBrowser();
