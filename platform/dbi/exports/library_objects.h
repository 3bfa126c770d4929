#pragma once

#include <cstddef>

#include "framework/base/handle_list.h"
#include "framework/base/reference.h"
#include "framework/base/thread_local.h"
#include "platform/dbi/exports/last_error.h"

// The library's process-wide objects: the thread-local slot of the last
// errors and the handle lists, built at load and destroyed at unload.

// One thread's record, counted while it lives.
struct ThreadLastError {
  ThreadLastError();
  ~ThreadLastError();
  ThreadLastError(const ThreadLastError&) = delete;
  ThreadLastError& operator=(const ThreadLastError&) = delete;

  TLastError record{};
};

Zantor::ThreadLocal<ThreadLastError>& LastErrorSlot();
