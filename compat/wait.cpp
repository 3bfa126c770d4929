#include "compat/wait.h"

#include <cerrno>
#include <chrono>
#include <iterator>
#include <poll.h>
#include <vector>

#include "compat/event.h"
#include "compat/timer.h"

namespace compat {

// The event's side of a wait: its fd without handing it out, and the brackets
// of a poll.
struct EventPolls {
  static int Fd(const Event& event) { return event.fd_; }
  static void Begin(const Event& event) { event.BeginPoll(); }
  static void End(const Event& event) { event.EndPoll(); }
};

Waitable::Waitable(Event& event) : Waitable(Kind::kEvent, &event, EventPolls::Fd(event), POLLIN) {}

Waitable Waitable::Watch(Event& event) {
  return Waitable(Kind::kEventWatch, &event, EventPolls::Fd(event), POLLIN);
}

Waitable::Waitable(Timer& timer) : Waitable(Kind::kTimer, &timer, timer.fd(), POLLIN) {}

Waitable Waitable::Fd(int fd, short poll_events) {
  return Waitable(Kind::kFd, nullptr, fd, poll_events);
}

Waitable Waitable::Readable(int fd) {
  return Fd(fd, POLLIN);
}

Waitable Waitable::Writable(int fd) {
  return Fd(fd, POLLOUT);
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up so that a wait never ends early.
int RemainingMs(SteadyClock::time_point deadline) {
  auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

}  // namespace

int WaitAny(std::span<const Waitable> items, int timeout_ms) {
  if (items.empty()) return kWaitFailed;
  using Kind = Waitable::Kind;
  auto is_event = [](const Waitable& item) { return item.kind_ == Kind::kEvent || item.kind_ == Kind::kEventWatch; };
  // A watched event is only looked at; a waited one is consumed when auto-reset.
  auto take_event = [](const Waitable& item) {
    Event* event = static_cast<Event*>(item.object_);
    return item.kind_ == Kind::kEventWatch ? event->IsSet() : event->TryAcquire();
  };
  // Events at the head of the list that are set already need no poll.
  size_t events = 0;
  for (; events < items.size() && is_event(items[events]); ++events) {
    if (items[events].fd_ < 0) return kWaitFailed;
    if (take_event(items[events])) return static_cast<int>(events);
  }
  // An event's state is its flag: a look at events alone needs no poll.
  if (events == items.size() && timeout_ms == 0) return kWaitTimeout;
  pollfd few[8];
  std::vector<pollfd> many;
  pollfd* fds = few;
  if (items.size() > std::size(few)) {
    many.resize(items.size());
    fds = many.data();
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].fd_ < 0) return kWaitFailed;
    fds[i] = pollfd{items[i].fd_, items[i].events_, 0};
  }
  // While the poll runs, the events' fds show their state.
  struct Brackets {
    std::span<const Waitable> items;
    bool (*is_event)(const Waitable&);
    ~Brackets() {
      for (const Waitable& item : items) {
        if (is_event(item)) EventPolls::End(*static_cast<Event*>(item.object_));
      }
    }
  } brackets{items, is_event};
  for (const Waitable& item : items) {
    if (is_event(item)) EventPolls::Begin(*static_cast<Event*>(item.object_));
  }
  const bool infinite = timeout_ms < 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);
  for (;;) {
    const int wait_ms = infinite ? -1 : RemainingMs(deadline);
    const int r = poll(fds, items.size(), wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kWaitFailed;
    }
    for (size_t i = 0; r > 0 && i < items.size(); ++i) {
      const short revents = fds[i].revents;
      if (revents == 0) continue;
      if (revents & POLLNVAL) return kWaitFailed;
      const Waitable& item = items[i];
      switch (item.kind_) {
        case Kind::kFd:
          return static_cast<int>(i);
        case Kind::kEvent:
        case Kind::kEventWatch:
          // Another waiter may have taken an auto-reset event since poll saw it.
          if (take_event(item)) return static_cast<int>(i);
          break;
        case Kind::kTimer:
          if (static_cast<Timer*>(item.object_)->TryConsume() > 0) return static_cast<int>(i);
          break;
      }
    }
    if (!infinite && wait_ms == 0) return kWaitTimeout;
  }
}

int WaitAny(std::initializer_list<Waitable> items, int timeout_ms) {
  return WaitAny(std::span<const Waitable>(items.begin(), items.size()), timeout_ms);
}

}  // namespace compat
