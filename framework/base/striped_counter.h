#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zantor {

// A process-wide count that many threads change often and few read: each
// thread adds to one stripe of its own cache line, a read sums the stripes.
// Unsigned arithmetic wraps, so a stripe may go "below zero" while the sum
// stays right.
class StripedCounter {
 public:
  constexpr StripedCounter() = default;

  void Add(uint64_t delta) { stripes_[ThreadStripe()].value.fetch_add(delta, std::memory_order_relaxed); }
  void Subtract(uint64_t delta) { stripes_[ThreadStripe()].value.fetch_sub(delta, std::memory_order_relaxed); }
  uint64_t Sum() const {
    uint64_t sum = 0;
    for (const Stripe& stripe : stripes_) sum += stripe.value.load(std::memory_order_relaxed);
    return sum;
  }

 private:
  static constexpr size_t kStripes = 16;
  struct alignas(64) Stripe {
    std::atomic<uint64_t> value{0};
  };

  // The calling thread's stripe, given out in turn at its first use.
  static size_t ThreadStripe() {
    if (t_stripe == kUnassigned) t_stripe = s_next.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return t_stripe;
  }

  static constexpr size_t kUnassigned = ~size_t(0);
  static constinit inline thread_local size_t t_stripe = kUnassigned;
  static constinit inline std::atomic<size_t> s_next{0};

  Stripe stripes_[kStripes];
};

}  // namespace Zantor
