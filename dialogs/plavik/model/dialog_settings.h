// The three process-wide settings of the platform action dialogs: the
// priority level up to which actions and parameters are offered, and the
// switches of the generic Audit and Center PLC parameters. The library's
// exports and the selection form's track bar and check boxes write them; they
// keep the user's last choice from one dialog to the next.
#pragma once

#include <atomic>
#include <cstdint>

namespace PlxPLC {

class TPlxDialogSettings {
 public:
  static constexpr int32_t kInitialPriorityLevel = 5;

  int32_t PriorityLevel() const { return priority_level_.load(std::memory_order_relaxed); }
  void SetPriorityLevel(int32_t level) { priority_level_.store(level, std::memory_order_relaxed); }
  bool Audit() const { return audit_.load(std::memory_order_relaxed); }
  void SetAudit(bool on) { audit_.store(on, std::memory_order_relaxed); }
  bool CenterPlc() const { return center_plc_.load(std::memory_order_relaxed); }
  void SetCenterPlc(bool on) { center_plc_.store(on, std::memory_order_relaxed); }

  // The values at load: level 5, both switches off.
  void Reset() {
    SetPriorityLevel(kInitialPriorityLevel);
    SetAudit(false);
    SetCenterPlc(false);
  }

 private:
  std::atomic<int32_t> priority_level_{kInitialPriorityLevel};
  std::atomic<bool> audit_{false};
  std::atomic<bool> center_plc_{false};
};

// The library's one settings object.
TPlxDialogSettings& DialogSettings();

}  // namespace PlxPLC
