#include "server/scheduler/tavi_timer.h"

#include <thread>

#include "base/time_stamp.h"
#include "compat/clock.h"

namespace {

struct TClockBase {
  int64_t ticks_per_ms;
  int64_t frequency;
  int64_t base;
  bool whole_ms;  // frequency is ticks_per_ms * 1000
};

// The wall-clock reading placed at the middle of two counter readings.
TClockBase Calibrate() {
  TClockBase clock{};
  clock.frequency = compat::PerformanceFrequency();
  clock.ticks_per_ms = clock.frequency / 1000 > 0 ? clock.frequency / 1000 : 1;
  clock.whole_ms = clock.frequency == clock.ticks_per_ms * 1000;
  const int64_t t0 = compat::PerformanceCounter();
  const TQsmNativeDateTime stamp = GetCurrentTimeStamp();
  const int64_t t1 = compat::PerformanceCounter();
  const int64_t half = (t1 - t0) >> 1;
  const int64_t counter_ms = static_cast<int64_t>(static_cast<__int128>(t0 + half) * 1000 / clock.frequency);
  clock.base = (static_cast<int64_t>(stamp.Date) - 1) * kMillisecondsPerDay + stamp.Time - counter_ms;
  return clock;
}

const TClockBase& Clock() {
  static const TClockBase clock = Calibrate();
  return clock;
}

}  // namespace

void TaviTimerInitialize() { (void)Clock(); }

int64_t TaviTimerTicksPerMs() { return Clock().ticks_per_ms; }

int64_t TaviTimerCounter() { return compat::PerformanceCounter(); }

int64_t TaviTimerAbsolute(int64_t counter) {
  const TClockBase& clock = Clock();
  // counter * 1000 / frequency, truncated alike, without the wide product.
  if (clock.whole_ms) return counter / clock.ticks_per_ms + clock.base;
  return static_cast<int64_t>(static_cast<__int128>(counter) * 1000 / clock.frequency) + clock.base;
}

int64_t TaviTimerNow() { return TaviTimerAbsolute(TaviTimerCounter()); }

int64_t TaviTimerMsToTicks(int64_t ms) { return ms * TaviTimerTicksPerMs(); }

int64_t TaviTimerTicksToMs(int64_t ticks) { return ticks / TaviTimerTicksPerMs(); }

template <typename Store>
void TTaviTimerStatistics::Write(Store store) {
  const uint32_t version = m_version.load(std::memory_order_relaxed);
  m_version.store(version + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  store();
  m_version.store(version + 2, std::memory_order_release);
}

void TTaviTimerStatistics::Init() {
  Write([this] {
    for (std::atomic<int32_t>& slot : m_durations) slot.store(0, std::memory_order_relaxed);
    m_maximum.store(0, std::memory_order_relaxed);
    m_position.store(0, std::memory_order_relaxed);
    m_filled.store(0, std::memory_order_relaxed);
  });
  m_start = 0;
}

int64_t TTaviTimerStatistics::Begin() {
  m_start = TaviTimerCounter();
  return TaviTimerAbsolute(m_start);
}

int64_t TTaviTimerStatistics::End(int32_t n) {
  const int64_t end = TaviTimerCounter();
  // The low 32 bits of the difference, as a signed value.
  const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(end - m_start)));
  const int32_t d = elapsed / (n > 0 ? n : 1);
  Write([this, d] {
    if (d > m_maximum.load(std::memory_order_relaxed)) m_maximum.store(d, std::memory_order_relaxed);
    const int32_t position = m_position.load(std::memory_order_relaxed);
    m_durations[position].store(d, std::memory_order_relaxed);
    m_position.store((position + 1) % kSize, std::memory_order_relaxed);
    const int32_t filled = m_filled.load(std::memory_order_relaxed);
    if (filled < kSize) m_filled.store(filled + 1, std::memory_order_relaxed);
  });
  return end;
}

void TTaviTimerStatistics::Get(int32_t& average_ms, int32_t& maximum_ms) const {
  const int64_t per_ms = TaviTimerTicksPerMs();
  int64_t sum = 0;
  int32_t filled = 0;
  int32_t maximum = 0;
  for (;;) {
    const uint32_t version = m_version.load(std::memory_order_acquire);
    if ((version & 1) == 0) {
      sum = 0;
      for (const std::atomic<int32_t>& slot : m_durations) sum += slot.load(std::memory_order_relaxed);
      filled = m_filled.load(std::memory_order_relaxed);
      maximum = m_maximum.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (m_version.load(std::memory_order_relaxed) == version) break;
    }
    std::this_thread::yield();
  }
  average_ms = filled == 0 ? 0 : static_cast<int32_t>(sum / per_ms / filled);
  maximum_ms = static_cast<int32_t>(maximum / per_ms);
}
