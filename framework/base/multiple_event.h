#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/exception.h"

// Waiting for the first of up to 64 events (or, with a WaitableList, of up to
// 64 events, timers and sockets).

namespace Zantor {

namespace InternalMultipleEvents {
using EventList = std::vector<compat::Event*>;
using WaitableList = std::vector<compat::Waitable>;

inline compat::Waitable AsWaitable(compat::Event* event) { return *event; }
}  // namespace InternalMultipleEvents

template <class List>
class MultipleEventTemplate {
 public:
  using Item = typename List::value_type;

  class MultipleEventsException : public ZantorException {
   public:
    explicit MultipleEventsException(const std::string& message) : ZantorException(message, 0, 0) {}
  };

  static constexpr size_t kMaxEvents = 64;
  static constexpr int32_t kAlreadyPresent = -2;
  static constexpr int32_t kFull = -3;

  // The new index; -2 when the event is in the list already, -3 when it holds 64.
  int32_t Add(const Item& event) {
    if (std::find(events_.begin(), events_.end(), event) != events_.end()) return kAlreadyPresent;
    if (events_.size() >= kMaxEvents) return kFull;
    events_.push_back(event);
    return static_cast<int32_t>(events_.size() - 1);
  }
  // The former index of the first entry holding the event, or -1.
  int32_t Remove(const Item& event) {
    auto at = std::find(events_.begin(), events_.end(), event);
    if (at == events_.end()) return -1;
    const auto index = static_cast<int32_t>(at - events_.begin());
    events_.erase(at);
    return index;
  }
  void Clear() { events_.clear(); }
  size_t Count() const { return events_.size(); }
  // The event at the index, null outside the list.
  compat::Event* At(int32_t index) const
    requires std::is_same_v<Item, compat::Event*>
  {
    return index >= 0 && static_cast<size_t>(index) < events_.size() ? events_[index] : nullptr;
  }
  const List& Items() const { return events_; }

  // Index of a signalled event (the lowest when several are), or -1 on
  // time-out and failure; compat::kInfinite waits without end.
  int32_t Wait(int timeout_ms) {
    if (events_.empty()) throw MultipleEventsException("event count == 0");
    int result;
    if constexpr (std::is_same_v<Item, compat::Waitable>) {
      result = compat::WaitAny(events_, timeout_ms);
    } else {
      std::vector<compat::Waitable> items;
      items.reserve(events_.size());
      for (const Item& event : events_) items.push_back(InternalMultipleEvents::AsWaitable(event));
      result = compat::WaitAny(items, timeout_ms);
    }
    return result >= 0 && static_cast<size_t>(result) < events_.size() ? result : -1;
  }

 private:
  List events_;
};

using MultipleEvent = MultipleEventTemplate<InternalMultipleEvents::EventList>;
using MultipleWaitable = MultipleEventTemplate<InternalMultipleEvents::WaitableList>;

}  // namespace Zantor
