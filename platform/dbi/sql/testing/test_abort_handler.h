#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/abort_interface.h"

// The abort interface of the tests and the probe, with the data packets'
// rule: a requested level at or above the asked one turns into the state,
// which stays. Counts the tests it answered.

namespace Zantor::Sql {

class CTestAbortHandler : public IAbortInterface {
 public:
  int32_t SetAbortLevel(int32_t level) override { return requested_.exchange(level); }
  bool Aborted(int32_t level) override {
    tests_.fetch_add(1);
    if (state_.load() >= level) return true;
    if (requested_.load() >= level) state_.exchange(level);
    return state_.load() >= level;
  }

  int64_t Tests() const { return tests_.load(); }
  int32_t Requested() const { return requested_.load(); }

 private:
  std::atomic<int32_t> requested_{-1};
  std::atomic<int32_t> state_{-1};
  std::atomic<int64_t> tests_{0};
};

}  // namespace Zantor::Sql
