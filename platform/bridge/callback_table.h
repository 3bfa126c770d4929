#pragma once

#include <atomic>

#include "platform/bridge/TaviPlavik.h"

namespace Plx {

// One callback and its user value. Written by the set calls and read by the
// connection and notification threads without a lock: a reader that sees a
// function sees the user value stored with it (or a later one).
template <class Function>
class CallbackSlot {
 public:
  void Set(void* user, Function function) {
    user_.store(user, std::memory_order_relaxed);
    function_.store(function, std::memory_order_release);
  }
  // Null when the callback is off.
  Function Get(void*& user) const {
    const Function function = function_.load(std::memory_order_acquire);
    user = user_.load(std::memory_order_relaxed);
    return function;
  }

 private:
  std::atomic<void*> user_{nullptr};
  std::atomic<Function> function_{nullptr};
};

// The five pairs the server registers.
struct CallbackTable {
  CallbackSlot<TaviPlavikActionCallback> action;
  CallbackSlot<TaviPlavikConnectionCallback> connection;
  CallbackSlot<TaviPlavikEventStateCallback> event_state;
  CallbackSlot<TaviPlavikWarningCallback> warning;
  CallbackSlot<TaviPlavikErrorCallback> error;

  // Every callback off.
  void Clear() {
    action.Set(nullptr, nullptr);
    connection.Set(nullptr, nullptr);
    event_state.Set(nullptr, nullptr);
    warning.Set(nullptr, nullptr);
    error.Set(nullptr, nullptr);
  }
};

}  // namespace Plx
