// Message queues between the server's threads.
//
// CMessageQueue feeds one worker thread; CBlockMessageQueue feeds the back
// channel of one client connection, each entry remembering the recipient the
// message had when it was added. Both signal a manual-reset event on the step
// from empty to one message and reset it only under the lock when found empty,
// so a consumer that takes until empty never misses a message. A queue that
// already holds QUEUE_TRASH_LIMIT messages is emptied before the next is added;
// what was thrown away is counted. Fill levels are reported on the way up and
// down (ReportQueueLevel).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ptr_vector.h"
#include "base/release_batch.h"
#include "base/ring_queue.h"
#include "compat/event.h"
#include "messages/tavi_message.h"

constexpr int32_t QUEUE_TRASH_LIMIT = 5000;

// Level reports: level 0..4 in *level. Rises (and reports "queue '%s' is over
// %d" with the count as a warning) when count reaches 200, 500, 1000, 3000;
// falls (and reports "queue '%s' is below %d" with the threshold as
// information) when count drops below 50, 300, 700, 2000.
void ReportQueueLevel(int32_t count, const char* name, int32_t* level);
// The same after a change by many at once: every level passed is reported.
void ReportQueueLevels(int32_t count, const char* name, int32_t* level);

// While one lives on a thread, a queue that takes part (see Defer) and turns
// non-empty by an add from that thread sets its event at Flush or when the
// outermost one ends, once for all adds, instead of at once. The queues must
// outlive the scope, and the thread must not wait for an answer to what it
// added before it flushed.
class CWakeDeferral {
 public:
  CWakeDeferral();
  ~CWakeDeferral();
  CWakeDeferral(const CWakeDeferral&) = delete;
  CWakeDeferral& operator=(const CWakeDeferral&) = delete;
  void Flush();
  // Keeps the event for the flush when a deferral lives on this thread; false
  // when none does (the caller sets it now).
  static bool Defer(compat::Event& event);
  // The same for a call of its own (once per flush however often deferred),
  // made before the events are set.
  static bool DeferCall(void (*call)(void*), void* argument);
  // Whether this thread keeps the event for its flush.
  static bool IsDeferred(const compat::Event& event);
  // Drops the event from this thread's flush (its consumer is served another
  // way); false when it was not kept.
  static bool Withdraw(const compat::Event& event);

 private:
  CWakeDeferral* m_outer;
};

// A worker thread that has just carried out work keeps looking for more for a
// short while (kPollMs per look) instead of sleeping until woken, so that adds
// of work nobody waits for need no wake-up while it does. The worker calls
// Start after a round that found work and Stop after a look that found none,
// then looks at its queue once more before it sleeps without end; an adder of
// such work wakes the worker only when NeedsWake. (Both sides use sequentially
// consistent order: either the adder sees the worker stopped, or the worker's
// last look sees the add.)
class CWorkerPoll {
 public:
  static constexpr int kPollMs = 1;
  bool NeedsWake() const { return !m_polling.load(std::memory_order_seq_cst); }
  bool Polling() const { return m_polling.load(std::memory_order_seq_cst); }
  void Start() { m_polling.store(true, std::memory_order_seq_cst); }
  void Stop() { m_polling.store(false, std::memory_order_seq_cst); }

 private:
  std::atomic<bool> m_polling{false};
};

// The queue of a worker thread. Each queued message holds one reference, which
// passes to whoever takes it out.
class CMessageQueue : public CTRefPtrVector<TaviAPI_Namespace::CTaviMessage, 256, 256> {
 public:
  explicit CMessageQueue(const char* name = nullptr);
  ~CMessageQueue() override;

  // Takes over the caller's reference; a null message is ignored.
  void AddMessage(TaviAPI_Namespace::CTaviMessage* message);
  // The oldest message (its reference passes to the caller); false and null when empty.
  bool GetFirstMessage(TaviAPI_Namespace::CTaviMessage*& message);
  // Up to max of the oldest messages in one step, appended to messages in
  // queue order (their references pass to the caller); how many were taken.
  int32_t TakeMessages(std::vector<TaviAPI_Namespace::CTaviMessage*>& messages, int32_t max);
  // Releases every message and resets the event; returns how many there were.
  int32_t Clear() override;

  int32_t GetCount() const { return m_count.load(); }
  void GetStatistics(int32_t& count, int32_t& highest) const {
    count = m_count.load();
    highest = m_highest.load();
  }
  // Messages thrown away by the overflow rule since construction.
  int64_t GetDroppedCount() const { return m_dropped.load(); }
  const std::string& GetName() const { return m_name; }
  compat::Event& GetEvent() { return m_event; }

  // Adds from a thread with a CWakeDeferral wake the consumer at its flush.
  void SetDeferredWake(bool deferred) { m_deferredWake.store(deferred); }

  // Set while the queue is registered with a distributor.
  void SetRegistered(bool registered) { m_registered.store(registered); }
  bool IsRegistered() const { return m_registered.load(); }

 private:
  friend class CQueueAddBatch;
  // Adds each (taking over its reference) under one hold of the lock.
  void AddNow(TaviAPI_Namespace::CTaviMessage* const* messages, size_t count);

  std::string m_name;
  compat::Event m_event{compat::EventReset::kManual};
  std::atomic<int32_t> m_count{0};
  std::atomic<int32_t> m_highest{0};
  std::atomic<int64_t> m_dropped{0};
  int32_t m_level = 0;
  std::atomic<bool> m_registered{false};
  std::atomic<bool> m_deferredWake{false};
};

// While one lives on a thread, what the thread adds to a queue that defers its
// wake (SetDeferredWake) waits in the batch and goes into the queue with the
// others, under one hold of the queue's lock, when the batch is flushed: by
// Flush, by the flush of a CWakeDeferral, or when the outermost batch ends.
// Adds keep their order. As with CWakeDeferral, the queues must outlive the
// batch, and the thread must not wait for an answer to what it added before
// it flushed.
class CQueueAddBatch {
 public:
  CQueueAddBatch();
  ~CQueueAddBatch();
  CQueueAddBatch(const CQueueAddBatch&) = delete;
  CQueueAddBatch& operator=(const CQueueAddBatch&) = delete;
  // Adds what this thread's batch holds; nothing without a batch.
  static void Flush();
  // Keeps the message (and the reference it came with) for the flush; false
  // when no batch lives on this thread.
  static bool Keep(CMessageQueue& queue, TaviAPI_Namespace::CTaviMessage* message);
};

// One message of a block queue with the recipient it had when added. It holds
// one reference of the message; moving hands it on.
struct BlockMessageEntry {
  BlockMessageEntry() = default;
  BlockMessageEntry(TaviAPI_Namespace::CTaviMessage* message, int64_t recipient)
      : Message(message), Recipient(recipient) {}
  ~BlockMessageEntry() { Drop(); }
  BlockMessageEntry(BlockMessageEntry&& other) noexcept
      : Message(std::exchange(other.Message, nullptr)), Recipient(other.Recipient) {}
  BlockMessageEntry& operator=(BlockMessageEntry&& other) noexcept {
    if (this != &other) {
      Drop();
      Message = std::exchange(other.Message, nullptr);
      Recipient = other.Recipient;
    }
    return *this;
  }

  TaviAPI_Namespace::CTaviMessage* Message = nullptr;
  int64_t Recipient = 0;

 private:
  void Drop() {
    // A thread that gathers its releases changes the count later, once.
    if (Message != nullptr) CReleaseBatch::Release(Message);
    Message = nullptr;
  }
};

// The queue of one client connection's back channel. Its entries live in a
// ring that is used again, so adding allocates nothing once the ring has grown.
class CBlockMessageQueue : public CLockedVector {
 public:
  static constexpr int32_t kMinWaitTimeout = 100;
  static constexpr int32_t kMaxWaitTimeout = 60000;
  static constexpr int32_t kWakeAtOnce = 128;

  explicit CBlockMessageQueue(const char* name = nullptr);
  ~CBlockMessageQueue();

  void SetName(const std::string& name);
  std::string GetName() const;

  // Takes over the caller's reference; a null message is ignored. The entry
  // keeps the message's recipient, or the one given.
  void AddMessage(TaviAPI_Namespace::CTaviMessage* message);
  void AddMessage(TaviAPI_Namespace::CTaviMessage* message, int64_t recipient);
  // The same without waking the consumer: true when it needs Signal() (the
  // queue turned non-empty and was not signalled yet). A queue that reaches
  // kWakeAtOnce messages unsignalled wakes the consumer itself.
  bool AddMessageQuietly(TaviAPI_Namespace::CTaviMessage* message, int64_t recipient);
  // Wakes the consumer when messages wait and it was not woken yet.
  void Signal();

  // What an add leaves to its caller.
  enum class EWake {
    kNone,   // the consumer has been woken or finds the message anyway
    kLater,  // the queue turned non-empty unsignalled: Signal() wakes it
    kNow,    // the wake-up is claimed: the caller calls Wake()
  };
  // Adds (taking over the caller's reference) and sets no event, so that a
  // caller holding locks of its own wakes after letting go of them. kNow comes
  // when kWakeAtOnce messages wait unsignalled, or with signal_now for the
  // first message.
  EWake AddMessageForWake(TaviAPI_Namespace::CTaviMessage* message, int64_t recipient, bool signal_now);
  // Adds the entries in their order under one hold of the lock, each as an
  // add of its own (the overflow rule and the level reports apply per entry),
  // taking over their references; entries is left empty. True when the
  // wake-up was claimed for the caller, who calls Wake().
  bool AddEntriesForWake(std::vector<BlockMessageEntry>& entries);
  // Claims the wake-up when messages wait unsignalled; true: call Wake().
  bool ClaimSignal();
  // Wakes the consumer of a claimed wake-up: its wake object when it has one,
  // else the event.
  void Wake();
  // A consumer that is woken by a call instead of the event (a task that a
  // thread serves among others). Set and cleared under the queue's lock;
  // WakeConsumer is called under it and must not block. Once cleared, no
  // call is running or starts.
  class CConsumerWake {
   public:
    virtual ~CConsumerWake() = default;
    virtual void WakeConsumer() = 0;
  };
  void SetConsumerWake(CConsumerWake* wake);
  // For a consumer woken by its wake object: true once after SetWaitTimeout
  // changed the time-out.
  bool TakeTimeoutChange() { return m_timeoutChanged.exchange(false); }
  bool TimeoutChangePending() const { return m_timeoutChanged.load(); }
  // A producer that wakes the queue after letting go of the distributor's lock
  // pins it there first; unregistering waits until it is unpinned.
  void Pin() { m_pins.fetch_add(1, std::memory_order_relaxed); }
  void Unpin() { m_pins.fetch_sub(1, std::memory_order_release); }
  void WaitUnpinned() const;
  // Waits with the queue's time-out for a message, or for extra_fd to become
  // readable (-1: no extra handle). True with the oldest message (its reference
  // passes to the caller) and its recipient; false with null when the wait ended
  // by time-out, by the extra handle or on an empty queue.
  bool WaitForMessage(TaviAPI_Namespace::CTaviMessage*& message, int64_t& recipient, int extra_fd = -1);
  // The same for everything queued: without waiting when the queue holds
  // messages, else waits as WaitForMessage does. Appends every entry, oldest
  // first, to entries (the caller owns them) and empties the queue in one step;
  // false when nothing was taken. The event stays set after a take, so adds
  // that follow while the caller works cost no signal.
  bool WaitForMessages(std::vector<BlockMessageEntry>& entries, int extra_fd = -1);
  // The consumer's wait of WaitForMessages without the take: returns when
  // messages may wait, on time-out, or when extra_fd becomes readable.
  void WaitReady(int extra_fd = -1);
  // The take of WaitForMessages without the wait. An empty entries exchanges
  // rings with the queue, so the lock is held for no longer than one add
  // however many are taken; otherwise the queued entries are appended.
  bool TakeMessages(CRingQueue<BlockMessageEntry>& entries);

  // A consumer that a producer may serve on its own thread while it is idle,
  // which spares the wake-up and the thread switch of the consumer.
  class CDirectConsumer {
   public:
    virtual ~CDirectConsumer() = default;
    // Called with the queue's lock held; must not block. True: the consumer
    // is idle and reserved for the caller, who calls Serve next.
    virtual bool TryReserve() = 0;
    // Ends the reservation. Takes (TakeFew) and delivers what the queue
    // holds; true when everything went out, false when the consumer's own
    // thread must still be woken.
    virtual bool Serve(CBlockMessageQueue& queue) = 0;
    // Called with the queue's lock held: the thread that serves the consumer
    // otherwise sleeps now, so that a wake-up would cost a thread switch.
    virtual bool ThreadAsleep() const { return false; }
  };
  // Set by the consumer while it may be served (null to stop). Clearing takes
  // the queue's lock; a serve reserved before goes on until Serve returns.
  void SetDirectConsumer(CDirectConsumer* consumer);
  // At most this many queued messages are served on a producer's thread at
  // once; kAnyCount: a serve whatever waits, of the oldest kServeAtMost.
  static constexpr int32_t kServeAtMost = 16;
  static constexpr int32_t kAnyCount = INT32_MAX;
  // What a serve on the producer's thread came to.
  enum class EDirect {
    kServed,      // everything went out; the claim is dropped
    kEmpty,       // the consumer had taken everything; the claim is dropped
    kNoConsumer,  // none is set
    kTooMany,     // more than `most` wait
    kRefused,     // the consumer is not idle
    kLeft,        // the serve left work to the consumer's thread
    kMoreCame,    // messages came during the serve
  };
  // For a claimed wake-up: serves the consumer on this thread when it is set,
  // idle and at most `most` messages wait; the serve takes the oldest, at most
  // kServeAtMost, and what it leaves queued comes back as kMoreCame. kServed
  // and kEmpty need no wake-up any more; otherwise the caller calls Wake().
  EDirect TryServeDirect(int32_t most = kServeAtMost);
  // The same for a producer that serves the consumer only instead of waking
  // its sleeping thread: refused while that thread is awake.
  EDirect TryServeAsleep(int32_t most);
  // TryServeDirect: true when no wake-up is needed any more.
  bool ServeDirect(int32_t most = kServeAtMost) {
    const EDirect served = TryServeDirect(most);
    return served == EDirect::kServed || served == EDirect::kEmpty;
  }
  // The serve's take: the oldest queued, at most `most` messages, when none of
  // them is a command (commands may wait for the client's answer); false and
  // nothing taken otherwise.
  bool TakeFew(CRingQueue<BlockMessageEntry>& entries, int32_t most);

  // Releases every message; returns how many there were (the event is left as it is).
  int32_t Clear();
  // 0: infinite; otherwise clamped to 100..60000 ms. A changed value wakes the waiter.
  void SetWaitTimeout(int32_t milliseconds);
  // compat::kInfinite or milliseconds.
  int32_t GetWaitTimeout() const { return m_wait_timeout.load(); }

  int32_t GetCount() const { return m_count.load(); }
  // With the lock held: what the queue holds.
  int32_t Count() const { return static_cast<int32_t>(m_entries.Size()); }
  int64_t GetDroppedCount() const { return m_dropped.load(); }
  compat::Event& GetEvent() { return m_event; }

  // The distributor's registration entry and the id it is registered under
  // while registered, else null and 0; set by the distributor under its lock.
  void SetRegistration(void* entry, uint32_t id = 0) {
    m_registeredId.store(entry != nullptr ? id : 0);
    m_registration.store(entry);
  }
  void* GetRegistration() const { return m_registration.load(); }
  uint32_t GetRegisteredId() const { return m_registeredId.load(); }

 private:
  std::string m_name;  // guarded by the lock
  CRingQueue<BlockMessageEntry> m_entries;  // guarded by the lock
  compat::Event m_event{compat::EventReset::kManual};
  std::atomic<int32_t> m_count{0};
  std::atomic<int64_t> m_dropped{0};
  std::atomic<int32_t> m_wait_timeout{compat::kInfinite};
  // Set by SetWaitTimeout: the next wait starts over with the new time-out.
  std::atomic<bool> m_timeoutChanged{false};
  // The event was set by AddMessage and not reset since (guarded by the lock).
  bool m_signalled = false;
  // With the lock held: the queue was found empty.
  void ResetSignal();
  // Under the lock: take(m_entries) when messages wait, else the signal is reset.
  template <class Take>
  bool TakeAll(Take take);
  EDirect ServeHere(int32_t most, bool asleep_only);
  int32_t m_level = 0;
  std::atomic<void*> m_registration{nullptr};
  std::atomic<uint32_t> m_registeredId{0};
  std::atomic<int32_t> m_pins{0};
  std::atomic<CDirectConsumer*> m_direct{nullptr};  // changed under the lock
  std::atomic<CConsumerWake*> m_consumerWake{nullptr};  // changed under the lock
  // A serve left work to the consumer's thread: its wait ends even when empty.
  std::atomic<bool> m_lookAgain{false};
};
