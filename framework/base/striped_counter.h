#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zantor {

// A process-wide count that many threads change often and few read: each
// thread adds to a stripe of its own cache line, a read sums the stripes.
// A thread owns its stripe while it runs and changes it with a plain load and
// store; threads beyond the stripes, and a thread whose stripe went back at
// its end, share one stripe changed atomically. Unsigned arithmetic wraps, so
// a stripe may go "below zero" while the sum stays right.
class StripedCounter {
 public:
  constexpr StripedCounter() = default;

  void Add(uint64_t delta) { Change(delta); }
  void Subtract(uint64_t delta) { Change(uint64_t(0) - delta); }
  uint64_t Sum() const {
    uint64_t sum = 0;
    for (const Stripe& stripe : stripes_) sum += stripe.value.load(std::memory_order_relaxed);
    return sum;
  }

 private:
  static constexpr size_t kStripes = 64;
  static constexpr size_t kShared = 0;
  static constexpr size_t kUnassigned = ~size_t(0);
  struct alignas(64) Stripe {
    std::atomic<uint64_t> value{0};
  };

  void Change(uint64_t delta) {
    const size_t index = ThreadStripe();
    std::atomic<uint64_t>& value = stripes_[index].value;
    if (index == kShared) {
      value.fetch_add(delta, std::memory_order_relaxed);
    } else {
      value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
  }

  // The same index in every counter: a thread owns it in all of them.
  struct Owner {
    size_t index = kShared;
    Owner() {
      uint64_t taken = s_taken.load(std::memory_order_relaxed);
      for (;;) {
        const uint64_t free = ~taken & ~uint64_t(1);
        if (free == 0) return;
        const uint64_t bit = free & (uint64_t(0) - free);
        if (s_taken.compare_exchange_weak(taken, taken | bit, std::memory_order_acquire)) {
          index = size_t(__builtin_ctzll(bit));
          return;
        }
      }
    }
    ~Owner() {
      t_stripe = kShared;  // changes after this thread's end go to the shared stripe
      if (index != kShared) s_taken.fetch_and(~(uint64_t(1) << index), std::memory_order_release);
    }
  };

  static size_t ThreadStripe() {
    if (t_stripe == kUnassigned) t_stripe = NewOwner();
    return t_stripe;
  }
  static size_t NewOwner() {
    t_stripe = kShared;  // while the owner is made
    static thread_local Owner owner;
    return owner.index;
  }

  static constinit inline thread_local size_t t_stripe = kUnassigned;
  static constinit inline std::atomic<uint64_t> s_taken{0};

  Stripe stripes_[kStripes];
};

}  // namespace Zantor
