#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/network_state.h"

// One announced device for the device browser's callbacks: the record of
// PlxDBI.h built for a registration, its texts pointing into `device` and
// `address` (narrow) or into UTF-16 copies made once for the first wide call.
class DeviceCall {
 public:
  // A callback as its address; a wide one takes the UTF-16 record.
  struct Registration {
    uintptr_t function;
    uintptr_t user;
    bool wide;
  };

  DeviceCall(const Zantor::NetworkStateInfo& device, const std::string& address, int32_t flag)
      : device_(device), address_(address), flag_(flag) {}

  void To(const Registration& registration);

 private:
  const Zantor::NetworkStateInfo& device_;
  const std::string& address_;
  const int32_t flag_;
  std::vector<std::u16string> wide_;
};
