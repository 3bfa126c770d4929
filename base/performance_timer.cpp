#include "base/performance_timer.h"

#include "base/time_stamp.h"
#include "compat/clock.h"

namespace {

// The local time in ms on the day-number scale and the counter at the same moment,
// taken once when the program starts.
struct TCounterBase {
  int64_t localMs;
  int64_t counter;
  TCounterBase() {
    const TQsmNativeDateTime now = GetCurrentTimeStamp();
    localMs = static_cast<int64_t>(now.Date) * kMillisecondsPerDay + now.Time;
    counter = compat::PerformanceCounter();
  }
};

const TCounterBase& CounterBase() {
  static const TCounterBase base;
  return base;
}

int64_t CounterToMicroseconds(int64_t ticks) {
  const int64_t frequency = compat::PerformanceFrequency();
  return frequency > 0 ? ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency : 0;
}

const TCounterBase& g_startBase = CounterBase();

}  // namespace

void TPerformanceTimer::Start() { m_start = compat::PerformanceCounter(); }

int64_t TPerformanceTimer::StartTimeMs() const {
  const TCounterBase& base = g_startBase;
  return base.localMs + CounterToMicroseconds(m_start - base.counter) / 1000;
}

int64_t TPerformanceTimer::Stop() {
  const int64_t elapsed = CounterToMicroseconds(compat::PerformanceCounter() - m_start);
  std::lock_guard<std::mutex> guard(m_lock);
  if (elapsed > m_largest) m_largest = elapsed;
  m_ring[m_next] = elapsed;
  m_next = (m_next + 1) % kRingSize;
  if (m_count < kRingSize) ++m_count;
  return elapsed;
}

int64_t TPerformanceTimer::Largest() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_largest;
}

int TPerformanceTimer::Last(int64_t* out, int capacity) const {
  std::lock_guard<std::mutex> guard(m_lock);
  int n = 0;
  for (int i = 0; i < m_count && n < capacity; ++i) out[n++] = m_ring[(m_next - m_count + i + kRingSize) % kRingSize];
  return n;
}
