#pragma once

#include <cstdint>

// Cooperative aborts: a long operation asks at its abort points whether it is
// to stop; another thread requests the stop.

namespace Zantor {

class IAbortInterface {
 public:
  virtual ~IAbortInterface() = default;
  // Requests an abort at `level`; returns the level requested before.
  virtual int32_t SetAbortLevel(int32_t level) = 0;
  // True when an abort at `level` or above is requested.
  virtual bool Aborted(int32_t level) = 0;
  // Stops a running operation for good (its cursor is closed); by default a
  // request at the highest level.
  virtual void Cancel() { SetAbortLevel(kCancelLevel); }

  static constexpr int32_t kCancelLevel = 2147483647;
};

}  // namespace Zantor
