/*
 * Sets and reads the calling thread's own name, cut to the kernel's limit.
 */
#include "compat/thread_name.h"

#include <pthread.h>

#include "compat/utf8.h"

namespace compat {

bool SetCurrentThreadName(std::string_view name) {
  // The copy supplies the terminating NUL that a string_view lacks.
  std::string cut(Utf8Prefix(name, kMaxThreadNameBytes));
  return pthread_setname_np(pthread_self(), cut.c_str()) == 0;
}

std::string CurrentThreadName() {
  char buffer[kMaxThreadNameBytes + 1] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace compat
