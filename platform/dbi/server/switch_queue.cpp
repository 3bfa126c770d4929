#include "platform/dbi/server/switch_queue.h"

bool SwitchNotificationQueue::Push(const SwitchNotification& notification) {
  bool kept = true;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (entries_.size() >= limit_ && notification.kind != PLXDBI_SWITCH_LOST) {
      entries_.pop_front();
      kept = false;
    }
    entries_.push_back(notification);
  }
  ready_.Set();
  return kept;
}

bool SwitchNotificationQueue::Pop(SwitchNotification& out) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (entries_.empty()) return false;
  out = entries_.front();
  entries_.pop_front();
  if (entries_.empty()) ready_.Reset();
  return true;
}

size_t SwitchNotificationQueue::Size() {
  const std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}
