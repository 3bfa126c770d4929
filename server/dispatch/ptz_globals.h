// The PTZ settings of the setup in force as camera control reads them; set
// when a setup is applied.
#pragma once

#include <atomic>
#include <cstdint>

struct TServerInternals;

struct TPTZGlobals {
  std::atomic<bool> Exclusive{false};
  std::atomic<int32_t> ExclusiveIntervalMs{5000};
  std::atomic<bool> AlarmRestrictions{false};
  std::atomic<bool> MovementOnlyRestrictions{true};
};
extern TPTZGlobals g_PTZGlobals;

// Publishes the internal options: the exclusive interval in milliseconds.
void PublishInternals(const TServerInternals& internals);
