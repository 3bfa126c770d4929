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
};

}  // namespace Zantor
