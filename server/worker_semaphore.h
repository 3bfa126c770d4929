// The worker semaphore of the server directory: four counts, one held by each
// running worker thread (dispatcher, event, database, alarm). A reset takes all
// four, so it runs while every worker is parked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CWorkerSemaphore {
 public:
  explicit CWorkerSemaphore(int32_t count = 4, int32_t maximum = 4) : m_count(count), m_maximum(maximum) {}
  CWorkerSemaphore(const CWorkerSemaphore&) = delete;
  CWorkerSemaphore& operator=(const CWorkerSemaphore&) = delete;

  // Takes one count; false when none came free within timeout_ms (negative: no end).
  bool Acquire(int32_t timeout_ms = -1) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeout_ms < 0) {
      m_changed.wait(lock, [this] { return m_count > 0; });
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return m_count > 0; })) {
      return false;
    }
    --m_count;
    return true;
  }

  // Gives back counts; never above the maximum. False when that would be exceeded.
  bool Release(int32_t count = 1) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (count < 0 || m_count + count > m_maximum) return false;
    m_count += count;
    m_changed.notify_all();
    return true;
  }

  int32_t Available() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
  }
  int32_t Maximum() const { return m_maximum; }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int32_t m_count;
  const int32_t m_maximum;
};
