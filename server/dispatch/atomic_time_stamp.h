// A time stamp (millisecond of the day, day number) that one thread writes and
// others read whole, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/time_stamp.h"

class TAtomicTimeStamp {
 public:
  TQsmNativeDateTime Load() const {
    const uint64_t packed = m_packed.load(std::memory_order_acquire);
    TQsmNativeDateTime stamp;
    stamp.Time = static_cast<int32_t>(static_cast<uint32_t>(packed));
    stamp.Date = static_cast<int32_t>(static_cast<uint32_t>(packed >> 32));
    return stamp;
  }
  void Store(TQsmNativeDateTime stamp) {
    m_packed.store(static_cast<uint64_t>(static_cast<uint32_t>(stamp.Time)) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(stamp.Date)) << 32),
                   std::memory_order_release);
  }
  void Store(int32_t ms, int32_t day) { Store(TQsmNativeDateTime{ms, day}); }

 private:
  std::atomic<uint64_t> m_packed{0};
};
