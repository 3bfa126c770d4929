#pragma once

#include <initializer_list>
#include <span>

// Wait-any over events, timers and raw file descriptors (sockets, pipes) with poll.
//
// The result is the index of the lowest ready item. An auto-reset event or a
// timer is consumed only when it is the item returned; manual-reset events,
// watched events and raw descriptors are left as they are. A thread's end is
// waited on through the manual-reset Event that the thread sets as its last
// act. Every event in the list must outlive the wait.

namespace compat {

class Event;
class Timer;

inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

class Waitable {
 public:
  // Implicit on purpose, so that {event, timer, Waitable::Readable(fd)} lists read well.
  Waitable(Event& event);
  Waitable(Timer& timer);
  // A raw descriptor, ready when poll reports any of `poll_events` (or an error/hang-up).
  static Waitable Fd(int fd, short poll_events);
  static Waitable Readable(int fd);
  static Waitable Writable(int fd);
  // An event that is ready while set and is never consumed by the wait.
  static Waitable Watch(Event& event);

  // The same object, or the same descriptor with the same events.
  friend bool operator==(const Waitable& a, const Waitable& b) {
    return a.kind_ == b.kind_ && a.object_ == b.object_ && a.fd_ == b.fd_ && a.events_ == b.events_;
  }

 private:
  friend int WaitAny(std::span<const Waitable>, int);
  enum class Kind { kEvent, kEventWatch, kTimer, kFd };
  Waitable(Kind kind, void* object, int fd, short events)
      : kind_(kind), object_(object), fd_(fd), events_(events) {}
  Kind kind_;
  void* object_;
  int fd_;
  short events_;
};

// Index of the lowest ready item, kWaitTimeout when nothing became ready within
// timeout_ms (kInfinite: no end, 0: only look), kWaitFailed on an empty list,
// an invalid item or a poll error.
int WaitAny(std::span<const Waitable> items, int timeout_ms);
int WaitAny(std::initializer_list<Waitable> items, int timeout_ms);

}  // namespace compat
