/*
 * Joins or detaches a heap-allocated std::thread before deleting it, since destroying a joinable
 * one terminates the process.
 */
#include "compat/thread_end.h"

namespace compat {

void EndThread(std::thread* thread) {
  if (thread == nullptr) return;
  if (thread->get_id() != std::this_thread::get_id()) {
    thread->join();
  } else {
    thread->detach();
  }
  delete thread;
}

}  // namespace compat
