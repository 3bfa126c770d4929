#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "compat/event.h"
#include "platform/dbi/server/switch_notification.h"

// The notifications of a switch client between the thread that takes them off
// the channel and the one that calls the caller back, oldest first. The end
// of the channel is a last entry of kind PLXDBI_SWITCH_LOST. A full queue
// drops its oldest notification to take a new one.
class SwitchNotificationQueue {
 public:
  static constexpr size_t kLimit = 65536;

  explicit SwitchNotificationQueue(size_t limit = kLimit) : limit_(limit) {}

  // False when the oldest waiting notification was dropped for it.
  bool Push(const SwitchNotification& notification);
  // False when none waits.
  bool Pop(SwitchNotification& out);
  // Set while notifications wait.
  compat::Event& Ready() { return ready_; }
  size_t Size();

 private:
  std::mutex lock_;
  std::deque<SwitchNotification> entries_;
  compat::Event ready_{compat::EventReset::kManual, false};
  const size_t limit_;
};
