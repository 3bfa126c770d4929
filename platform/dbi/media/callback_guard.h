#pragma once

#include <exception>
#include <utility>

// Errors raised inside the callbacks that the media processor calls: the
// first one is kept while the library's call runs and raised once it has
// returned; until then every later callback fails at once.
class CallbackErrorKeeper {
 public:
  bool CallbackFailed() const { return static_cast<bool>(callback_error_); }
  void KeepCallbackError(std::exception_ptr error) {
    if (!callback_error_) callback_error_ = std::move(error);
  }
  void RaiseCallbackError() {
    if (!callback_error_) return;
    std::exception_ptr error = std::move(callback_error_);
    callback_error_ = nullptr;
    std::rethrow_exception(error);
  }
  void DropCallbackError() { callback_error_ = nullptr; }

 private:
  std::exception_ptr callback_error_;
};

// Runs one callback on its context, an Owner (a CallbackErrorKeeper): after a
// kept error, and when the body raises (the error is then kept), the library
// gets `failed`.
template <class Owner, class Result, class Body>
Result GuardCallback(void* context, Result failed, Body&& body) noexcept {
  auto* owner = static_cast<Owner*>(context);
  if (owner == nullptr || owner->CallbackFailed()) return failed;
  try {
    return body(*owner);
  } catch (...) {
    owner->KeepCallbackError(std::current_exception());
    return failed;
  }
}
