#pragma once

#include <atomic>
#include <cstdint>

#include "compat/timer.h"
#include "framework/base/date_time.h"
#include "framework/base/reference.h"
#include "framework/comm/thread.h"
#include "opc/opc_group.h"

// A group's update thread: the only place its client callbacks are made.

namespace opc {

// The update and keep-alive timers with their revised periods (0: off, the
// timer disarmed).
class TTaviOPCTimeController {
 public:
  // Revise and arm: a request equal to the current value changes nothing,
  // 100 ms and more is kept, less becomes 0.
  uint32_t SetUpdateRate(uint32_t requested) { return Set(update_timer_, update_rate_, requested); }
  uint32_t SetKeepAlive(uint32_t requested) { return Set(keep_alive_timer_, keep_alive_, requested); }
  uint32_t UpdateRate() const { return update_rate_.load(); }
  uint32_t KeepAlive() const { return keep_alive_.load(); }
  bool Valid() const { return update_timer_.valid() && keep_alive_timer_.valid(); }
  compat::Timer& UpdateTimer() { return update_timer_; }
  compat::Timer& KeepAliveTimer() { return keep_alive_timer_; }

 private:
  static uint32_t Set(compat::Timer& timer, std::atomic<uint32_t>& stored, uint32_t requested);

  compat::Timer update_timer_;
  compat::Timer keep_alive_timer_;
  std::atomic<uint32_t> keep_alive_{0};
  std::atomic<uint32_t> update_rate_{0};
};

class TTaviOPCGroupThread final : public Zantor::Thread {
 public:
  explicit TTaviOPCGroupThread(Zantor::ReferencePointer<TTaviOPCGroupCore> core);
  ~TTaviOPCGroupThread() override;

  void ThreadMain() override;

  TTaviOPCTimeController& Timers() { return timers_; }
  int32_t Enable() const { return enable_.load(); }
  void SetEnable(int32_t enable) { enable_ = enable; }

 private:
  void UpdatePass();
  void OnNewItem();
  void OnNewMessage();
  void OnNewJob();
  void OnKeepAliveTimer();
  void ReadAllItemsFromDevice();
  void Refresh(uint32_t transaction);
  // Now, and the same moment as a FILETIME.
  static Zantor::TZantorDateTime Now(FILETIME& time);

  Zantor::ReferencePointer<TTaviOPCGroupCore> core_;
  TTaviOPCTimeController timers_;
  std::atomic<int32_t> enable_{1};
};

}  // namespace opc
