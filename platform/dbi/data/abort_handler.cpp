#include "platform/dbi/data/abort_handler.h"

#include "compat/wait.h"

void CSQLAbortHandler::Start(int stop_handle) {
  stop_handle_.store(stop_handle);
  level_.store(kNothingRequested);
  state_.store(kNothingRequested);
}

int32_t CSQLAbortHandler::SetAbortLevel(int32_t level) { return level_.exchange(level); }

bool CSQLAbortHandler::Aborted(int32_t level) {
  if (state_.load() >= level) return true;
  if (level_.load() < level) {
    const int stop = stop_handle_.load();
    if (stop != -1 && compat::WaitAny({compat::Waitable::Readable(stop)}, 0) == 0) Raise(kCancelled);
  } else {
    Raise(level);
  }
  return state_.load() >= level;
}

void CSQLAbortHandler::Raise(int32_t state) {
  int32_t current = state_.load();
  while (current < state && !state_.compare_exchange_weak(current, state)) {
  }
}
