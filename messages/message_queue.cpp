#include "messages/message_queue.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "compat/wait.h"
#include "messages/queue_report.h"

using TaviAPI_Namespace::CTaviMessage;

namespace {

constexpr int32_t kUpThreshold[] = {200, 500, 1000, 3000};    // by level 0..3
constexpr int32_t kDownThreshold[] = {0, 50, 300, 700, 2000};  // by level 1..4

// ReportQueueLevel for a queue's own level, called only when it has something
// to report (the adds and takes of a busy queue rarely do).
inline void ReportLevel(int32_t count, const std::string& name, int32_t* level) {
  if ((*level < 4 && count >= kUpThreshold[*level]) || (*level > 0 && count < kDownThreshold[*level]))
    ReportQueueLevel(count, name.c_str(), level);
}

// The overflow rule, with the vector's lock held: empties the vector when it
// holds QUEUE_TRASH_LIMIT or more and reports it with the number thrown away.
template <class Vector>
void TrashWhenFull(Vector& vector, const std::string& name, int32_t* level, std::atomic<int64_t>& dropped) {
  if (vector.Count() < QUEUE_TRASH_LIMIT) return;
  const int32_t trashed = vector.Clear();
  const int64_t total = dropped.fetch_add(trashed) + trashed;
  QueueLine(EQueueLine::kTrashed, name.c_str(), trashed, total);
  *level = 0;
}

// The event or the extra handle (-1: none) for at most timeout ms; what WaitAny returned.
int WaitForSignal(compat::Event& event, int32_t timeout, int extra_fd) {
  if (extra_fd == -1) return compat::WaitAny({event}, timeout);
  return compat::WaitAny({event, compat::Waitable::Readable(extra_fd)}, timeout);
}

// WaitForSignal until it is worth looking at the queue: the time-out passed, the
// extra handle is readable, or worth_looking (called after each wake-up by the
// event) says so. Producers set the event after they let go of the queue's
// lock, so a wake-up can come for messages already taken; the wait then goes
// on for the rest of the time-out.
template <class Check>
void WaitUntilWorthLooking(compat::Event& event, int32_t timeout, int extra_fd, Check worth_looking) {
  const auto start = std::chrono::steady_clock::now();
  int32_t left = timeout;
  for (;;) {
    if (WaitForSignal(event, left, extra_fd) != 0 || worth_looking()) return;
    if (extra_fd != -1 && compat::WaitAny({compat::Waitable::Readable(extra_fd)}, 0) == 0) return;
    if (timeout == compat::kInfinite) continue;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (spent.count() >= timeout) return;
    left = timeout - static_cast<int32_t>(spent.count());
  }
}

// After a wake-up of a block queue's consumer: true when messages are queued
// or the time-out changed; otherwise the wake-up came for messages already
// taken, and the signal is reset (reset: the queue's reset, with its lock held).
template <class Queue, class Entries>
bool WorthLooking(Queue& queue, const std::atomic<int32_t>& count, const std::atomic<bool>& timeout_changed,
                  const Entries& entries, void (Queue::*reset)()) {
  if (count.load() != 0 || timeout_changed.load()) return true;
  CAutoLock<Queue> lock(queue);
  if (!entries.Empty()) return true;
  (queue.*reset)();
  return false;
}

// Unlinks the head slot; false when the list did not shrink by one.
template <class Vector>
bool RemoveHead(Vector& vector, int32_t head) {
  const int32_t before = vector.Count();
  vector.Remove(head);
  return vector.Count() == before - 1;
}

}  // namespace

void ReportQueueLevel(int32_t count, const char* name, int32_t* level) {
  if (level == nullptr) return;
  // The level changes here; the line is written by the report thread when one runs.
  if (*level < 4 && count >= kUpThreshold[*level]) {
    ++*level;
    QueueLine(EQueueLine::kOver, name, count);
  } else if (*level > 0 && count < kDownThreshold[*level]) {
    const int32_t threshold = kDownThreshold[*level];
    --*level;
    QueueLine(EQueueLine::kBelow, name, threshold);
  }
}

void ReportQueueLevels(int32_t count, const char* name, int32_t* level) {
  if (level == nullptr) return;
  for (int32_t before = -1; before != *level;) {
    before = *level;
    ReportQueueLevel(count, name, level);
  }
}

// ---- CWakeDeferral

namespace {
thread_local CWakeDeferral* t_wakeScope = nullptr;
thread_local std::vector<compat::Event*> t_deferredEvents;
thread_local std::vector<std::pair<void (*)(void*), void*>> t_deferredCalls;
}  // namespace

CWakeDeferral::CWakeDeferral() : m_outer(t_wakeScope) { t_wakeScope = this; }

CWakeDeferral::~CWakeDeferral() {
  t_wakeScope = m_outer;
  if (m_outer == nullptr) Flush();
}

void CWakeDeferral::Flush() {
  // Adds that wait go in first: they defer the events set below.
  CQueueAddBatch::Flush();
  // The calls first: they wake the threads that write to clients, which should
  // not wait for the wake-ups of workers nobody waits for.
  if (!t_deferredCalls.empty()) {
    // A call may defer again: that waits for the next flush.
    std::vector<std::pair<void (*)(void*), void*>> calls;
    calls.swap(t_deferredCalls);
    for (const auto& [call, argument] : calls) call(argument);
  }
  for (compat::Event* event : t_deferredEvents) event->Set();
  t_deferredEvents.clear();
}

bool CWakeDeferral::DeferCall(void (*call)(void*), void* argument) {
  if (t_wakeScope == nullptr) return false;
  for (const auto& known : t_deferredCalls) {
    if (known.first == call && known.second == argument) return true;
  }
  t_deferredCalls.emplace_back(call, argument);
  return true;
}

bool CWakeDeferral::Defer(compat::Event& event) {
  if (t_wakeScope == nullptr) return false;
  for (compat::Event* known : t_deferredEvents) {
    if (known == &event) return true;
  }
  t_deferredEvents.push_back(&event);
  return true;
}

bool CWakeDeferral::IsDeferred(const compat::Event& event) {
  return std::find(t_deferredEvents.begin(), t_deferredEvents.end(), &event) != t_deferredEvents.end();
}

bool CWakeDeferral::Withdraw(const compat::Event& event) {
  const auto found = std::find(t_deferredEvents.begin(), t_deferredEvents.end(), &event);
  if (found == t_deferredEvents.end()) return false;
  t_deferredEvents.erase(found);
  return true;
}

// ---- CQueueAddBatch

namespace {
thread_local int32_t t_addBatches = 0;
thread_local std::vector<std::pair<CMessageQueue*, CTaviMessage*>> t_batchedAdds;
}  // namespace

CQueueAddBatch::CQueueAddBatch() { ++t_addBatches; }

CQueueAddBatch::~CQueueAddBatch() {
  if (--t_addBatches == 0) Flush();
}

bool CQueueAddBatch::Keep(CMessageQueue& queue, CTaviMessage* message) {
  if (t_addBatches == 0) return false;
  t_batchedAdds.emplace_back(&queue, message);
  return true;
}

void CQueueAddBatch::Flush() {
  if (t_batchedAdds.empty()) return;
  thread_local std::vector<std::pair<CMessageQueue*, CTaviMessage*>> adds;
  thread_local std::vector<CTaviMessage*> run;
  adds.swap(t_batchedAdds);
  // Each run of adds to one queue goes in under one hold of its lock.
  for (size_t i = 0; i < adds.size();) {
    CMessageQueue* queue = adds[i].first;
    run.clear();
    for (; i < adds.size() && adds[i].first == queue; ++i) run.push_back(adds[i].second);
    queue->AddNow(run.data(), run.size());
  }
  adds.clear();
}

// ---- CMessageQueue

CMessageQueue::CMessageQueue(const char* name) : m_name(name != nullptr ? name : "") {}

CMessageQueue::~CMessageQueue() {
  if (m_registered.load()) DebugOutError("%s: forgot to unregister\n", "CMessageQueue::~CMessageQueue");
  CAutoLock<CMessageQueue> lock(*this);
  CMessageQueue::Clear();
}

void CMessageQueue::AddMessage(CTaviMessage* message) {
  if (message == nullptr) return;
  if (m_deferredWake.load(std::memory_order_relaxed) && CQueueAddBatch::Keep(*this, message)) return;
  AddNow(&message, 1);
}

void CMessageQueue::AddNow(CTaviMessage* const* messages, size_t n) {
  CAutoLock<CMessageQueue> lock(*this);
  bool rose = false;
  int32_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    TrashWhenFull(*this, m_name, &m_level, m_dropped);
    Add(messages[i]);
    count = Count();
    ReportLevel(count, m_name, &m_level);
    if (count == 1) rose = true;
    if (count > m_highest.load()) m_highest.store(count);
  }
  m_count.store(count);
  if (rose && !(m_deferredWake.load() && CWakeDeferral::Defer(m_event))) m_event.Set();
}

bool CMessageQueue::GetFirstMessage(CTaviMessage*& message) {
  CAutoLock<CMessageQueue> lock(*this);
  message = nullptr;
  const int32_t head = First();
  if (head < 0) {
    m_event.Reset();
    return false;
  }
  message = Get(head);
  if (!RemoveHead(*this, head)) DebugOutError("CMessageQueue::GetFirstMessage: remove failure\n");
  const int32_t count = Count();
  m_count.store(count);
  if (count == 0) m_event.Reset();
  ReportLevel(count, m_name, &m_level);
  return true;
}

int32_t CMessageQueue::TakeMessages(std::vector<CTaviMessage*>& messages, int32_t max) {
  CAutoLock<CMessageQueue> lock(*this);
  int32_t taken = 0;
  while (taken < max) {
    CTaviMessage* message = TakeOne();
    if (message == nullptr) break;
    messages.push_back(message);
    ++taken;
  }
  const int32_t count = Count();
  m_count.store(count);
  if (count == 0) m_event.Reset();
  if (taken > 0) ReportQueueLevels(count, m_name.c_str(), &m_level);
  return taken;
}

int32_t CMessageQueue::Clear() {
  CAutoLock<CMessageQueue> lock(*this);
  const int32_t n = CTRefPtrVector::Clear();
  m_count.store(0);
  m_event.Reset();
  return n;
}

// ---- CBlockMessageQueue

CBlockMessageQueue::CBlockMessageQueue(const char* name) : m_name(name != nullptr ? name : "") {}

CBlockMessageQueue::~CBlockMessageQueue() {
  if (m_registration.load() != nullptr) {
    DebugOutError("%s: forgot to unregister\n", "CBlockMessageQueue::~CBlockMessageQueue");
  }
  WaitUnpinned();
  CAutoLock<CBlockMessageQueue> lock(*this);
  Clear();
}

void CBlockMessageQueue::SetName(const std::string& name) {
  CAutoLock<CBlockMessageQueue> lock(*this);
  m_name = name;
}

std::string CBlockMessageQueue::GetName() const {
  auto& self = const_cast<CBlockMessageQueue&>(*this);
  CAutoLock<CBlockMessageQueue> lock(self);
  return m_name;
}

void CBlockMessageQueue::AddMessage(CTaviMessage* message) {
  if (message == nullptr) return;
  AddMessage(message, message->GetRecipient());
}

void CBlockMessageQueue::AddMessage(CTaviMessage* message, int64_t recipient) {
  if (AddMessageForWake(message, recipient, true) == EWake::kNow) Wake();
}

bool CBlockMessageQueue::AddMessageQuietly(CTaviMessage* message, int64_t recipient) {
  switch (AddMessageForWake(message, recipient, false)) {
    case EWake::kNow:
      Wake();
      return false;
    case EWake::kLater:
      return true;
    case EWake::kNone:
      break;
  }
  return false;
}

CBlockMessageQueue::EWake CBlockMessageQueue::AddMessageForWake(CTaviMessage* message, int64_t recipient,
                                                                bool signal_now) {
  if (message == nullptr) return EWake::kNone;
  CAutoLock<CBlockMessageQueue> lock(*this);
  TrashWhenFull(*this, m_name, &m_level, m_dropped);
  m_entries.PushBack(BlockMessageEntry(message, recipient));
  const int32_t count = Count();
  m_count.store(count);
  ReportLevel(count, m_name, &m_level);
  // A consumer busy with earlier messages finds this one without a wake-up.
  if (m_signalled) return EWake::kNone;
  if (count == 1 && !signal_now) return EWake::kLater;
  // A wake-up left for later waits no longer once this many are queued.
  if (count != 1 && count < kWakeAtOnce) return EWake::kNone;
  // Set by the caller without the lock: the consumer that wakes does not wait for it.
  m_signalled = true;
  return EWake::kNow;
}

bool CBlockMessageQueue::AddEntriesForWake(std::vector<BlockMessageEntry>& entries) {
  if (entries.empty()) return false;
  CAutoLock<CBlockMessageQueue> lock(*this);
  for (BlockMessageEntry& entry : entries) {
    TrashWhenFull(*this, m_name, &m_level, m_dropped);
    m_entries.PushBack(std::move(entry));
    ReportLevel(Count(), m_name, &m_level);
  }
  entries.clear();
  m_count.store(Count());
  if (m_signalled) return false;
  m_signalled = true;
  return true;
}

bool CBlockMessageQueue::ClaimSignal() {
  CAutoLock<CBlockMessageQueue> lock(*this);
  if (m_signalled || Count() == 0) return false;
  m_signalled = true;
  return true;
}

void CBlockMessageQueue::Wake() {
  if (m_consumerWake.load(std::memory_order_acquire) != nullptr) {
    CAutoLock<CBlockMessageQueue> lock(*this);
    if (CConsumerWake* wake = m_consumerWake.load(std::memory_order_relaxed)) {
      wake->WakeConsumer();
      return;
    }
  }
  m_event.Set();
}

void CBlockMessageQueue::SetConsumerWake(CConsumerWake* wake) {
  CAutoLock<CBlockMessageQueue> lock(*this);
  m_consumerWake.store(wake, std::memory_order_release);
}

void CBlockMessageQueue::Signal() {
  if (ClaimSignal()) Wake();
}

void CBlockMessageQueue::WaitUnpinned() const {
  // A pin lasts one event set.
  while (m_pins.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

bool CBlockMessageQueue::WaitForMessage(CTaviMessage*& message, int64_t& recipient, int extra_fd) {
  message = nullptr;
  WaitUntilWorthLooking(m_event, m_wait_timeout.load(), extra_fd, [this] {
    return WorthLooking(*this, m_count, m_timeoutChanged, m_entries, &CBlockMessageQueue::ResetSignal);
  });
  CAutoLock<CBlockMessageQueue> lock(*this);
  m_timeoutChanged.store(false);  // the next wait takes the time-out in force
  if (m_entries.Empty()) {
    ResetSignal();
    return false;
  }
  BlockMessageEntry entry = m_entries.PopFront();
  message = std::exchange(entry.Message, nullptr);
  recipient = entry.Recipient;
  const int32_t count = Count();
  m_count.store(count);
  if (count == 0) ResetSignal();
  ReportLevel(count, m_name, &m_level);
  return true;
}

void CBlockMessageQueue::ResetSignal() {
  m_signalled = false;
  // A changed time-out keeps the event set until the consumer takes it in: a
  // serve that empties the queue meanwhile must not swallow the wake-up of a
  // consumer still waiting with the old (perhaps infinite) time-out.
  if (!m_timeoutChanged.load()) m_event.Reset();
}

int32_t CBlockMessageQueue::Clear() {
  CAutoLock<CBlockMessageQueue> lock(*this);
  const auto n = static_cast<int32_t>(m_entries.Clear());
  m_count.store(0);
  return n;
}

bool CBlockMessageQueue::WaitForMessages(std::vector<BlockMessageEntry>& entries, int extra_fd) {
  WaitReady(extra_fd);
  return TakeAll([&entries](CRingQueue<BlockMessageEntry>& queued) { queued.TakeAll(entries); });
}

bool CBlockMessageQueue::TakeMessages(CRingQueue<BlockMessageEntry>& entries) {
  return TakeAll([&entries](CRingQueue<BlockMessageEntry>& queued) {
    if (entries.Empty()) {
      queued.Swap(entries);
    } else {
      while (!queued.Empty()) entries.PushBack(queued.PopFront());
    }
  });
}

template <class Take>
bool CBlockMessageQueue::TakeAll(Take take) {
  CAutoLock<CBlockMessageQueue> lock(*this);
  if (m_entries.Empty()) {
    ResetSignal();
    return false;
  }
  take(m_entries);
  m_count.store(0);
  ReportQueueLevels(0, m_name.c_str(), &m_level);
  return true;
}

void CBlockMessageQueue::WaitReady(int extra_fd) {
  if (m_lookAgain.exchange(false)) return;
  // Messages already queued are taken at once. The event is reset only right
  // before a wait, so producers do not signal a consumer that is still busy.
  // A changed time-out still wakes the caller empty-handed, to act on it.
  bool wait = m_timeoutChanged.exchange(false);
  // Only the consumer empties the queue: a count above 0 means messages wait.
  if (!wait && m_count.load() == 0) {
    CAutoLock<CBlockMessageQueue> lock(*this);
    if (m_entries.Empty()) {
      ResetSignal();
      wait = true;
    }
  }
  if (wait) {
    WaitUntilWorthLooking(m_event, m_wait_timeout.load(), extra_fd, [this] {
      return m_lookAgain.exchange(false) ||
             WorthLooking(*this, m_count, m_timeoutChanged, m_entries, &CBlockMessageQueue::ResetSignal);
    });
  }
}

void CBlockMessageQueue::SetDirectConsumer(CDirectConsumer* consumer) {
  CAutoLock<CBlockMessageQueue> lock(*this);
  m_direct.store(consumer);
}

CBlockMessageQueue::EDirect CBlockMessageQueue::TryServeDirect(int32_t most) {
  return ServeHere(most, false);
}

CBlockMessageQueue::EDirect CBlockMessageQueue::TryServeAsleep(int32_t most) {
  return ServeHere(most, true);
}

CBlockMessageQueue::EDirect CBlockMessageQueue::ServeHere(int32_t most, bool asleep_only) {
  if (m_direct.load(std::memory_order_relaxed) == nullptr) return EDirect::kNoConsumer;
  CDirectConsumer* consumer = nullptr;
  {
    // Reserved under the lock: the consumer cannot be cleared and go away meanwhile.
    CAutoLock<CBlockMessageQueue> lock(*this);
    consumer = m_direct.load();
    if (consumer == nullptr) return EDirect::kNoConsumer;
    // The consumer's thread took everything after the wake-up was claimed.
    if (m_entries.Empty()) {
      ResetSignal();
      return EDirect::kEmpty;
    }
    if (Count() > most) return EDirect::kTooMany;
    if (asleep_only && !consumer->ThreadAsleep()) return EDirect::kRefused;
    if (!consumer->TryReserve()) return EDirect::kRefused;
  }
  if (!consumer->Serve(*this)) {
    // What the serve left must be finished by the consumer's thread, whose
    // wait would not end for an empty queue.
    CAutoLock<CBlockMessageQueue> lock(*this);
    if (m_entries.Empty()) m_lookAgain.store(true);
    return EDirect::kLeft;
  }
  // Messages that came during the serve found the wake-up claimed.
  CAutoLock<CBlockMessageQueue> lock(*this);
  if (!m_entries.Empty()) return EDirect::kMoreCame;
  ResetSignal();
  return EDirect::kServed;
}

bool CBlockMessageQueue::TakeFew(CRingQueue<BlockMessageEntry>& entries, int32_t most) {
  CAutoLock<CBlockMessageQueue> lock(*this);
  const int32_t count = Count();
  const int32_t take = std::min(count, most);
  if (take <= 0) return false;
  for (size_t i = 0; i < static_cast<size_t>(take); ++i) {
    if (m_entries[i].Message->GetKind() == TaviAPI_Namespace::TAVI_KIND_COMMAND) return false;
  }
  if (take == count) {
    m_entries.Swap(entries);
  } else {
    for (int32_t i = 0; i < take; ++i) entries.PushBack(m_entries.PopFront());
  }
  m_count.store(count - take);
  ReportQueueLevels(count - take, m_name.c_str(), &m_level);
  return true;
}

void CBlockMessageQueue::SetWaitTimeout(int32_t milliseconds) {
  int32_t timeout = compat::kInfinite;
  if (milliseconds != 0) {
    timeout = milliseconds < kMinWaitTimeout ? kMinWaitTimeout
              : milliseconds > kMaxWaitTimeout ? kMaxWaitTimeout
                                               : milliseconds;
  }
  if (m_wait_timeout.exchange(timeout) != timeout) {
    // Under the lock, which every reset of the event holds.
    CAutoLock<CBlockMessageQueue> lock(*this);
    m_timeoutChanged.store(true);
    if (CConsumerWake* wake = m_consumerWake.load(std::memory_order_relaxed)) {
      wake->WakeConsumer();
    } else {
      m_event.Set();
    }
  }
}
