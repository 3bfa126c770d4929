// The log queue: alarm and action log requests, first in first out, between the
// log calls (any thread) and the log thread (the only writer of the tables). It
// drives the host's busy marker: 1 above 5000 waiting requests, 0 below 500.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "actiondb/action_facts.h"
#include "base/critical_section.h"
#include "base/time_stamp.h"
#include "compat/event.h"

struct CDB_LogQueueRec_0 {
  enum Kind : uint8_t { kAlarm = 0, kAction = 1 };
  explicit CDB_LogQueueRec_0(uint8_t kind) : RecordKind(kind) {}
  virtual ~CDB_LogQueueRec_0() = default;
  uint8_t RecordKind;
};

struct CDB_LogQueueRec_Alarm : CDB_LogQueueRec_0 {
  CDB_LogQueueRec_Alarm(const TQsmNativeDateTime& time, int64_t key, int32_t type_id, int32_t group_id,
                        const char* text)
      : CDB_LogQueueRec_0(kAlarm), Time(time), AlarmKey(key), TypeId(type_id), GroupId(group_id),
        Text(text ? text : "") {}
  TQsmNativeDateTime Time;
  int64_t AlarmKey;
  int32_t TypeId;
  int32_t GroupId;
  std::string Text;
};

// The binary form of an action, copied.
struct CDB_LogQueueRec_ActionPur : CDB_LogQueueRec_0 {
  CDB_LogQueueRec_ActionPur(uint8_t kind, const uint8_t* bytes, int32_t length) : CDB_LogQueueRec_0(kind) {
    SetBytes(bytes, length);
  }
  void SetBytes(const uint8_t* bytes, int32_t length) {
    if (bytes && length > 0)
      Bytes.assign(bytes, bytes + length);
    else
      Bytes.clear();
  }
  std::vector<uint8_t> Bytes;
};

struct CDB_LogQueueRec_Action : CDB_LogQueueRec_ActionPur {
  CDB_LogQueueRec_Action(const uint8_t* bytes, int32_t length, int64_t key, const TQsmNativeDateTime& time,
                         const char* text, int64_t alarm, uint8_t alarm_kind, int64_t reference)
      : CDB_LogQueueRec_ActionPur(kAction, nullptr, 0) {
    Assign(bytes, length, key, time, text, alarm, alarm_kind, reference);
  }
  // Sets every field anew; a reused request keeps only the room of its buffers.
  void Assign(const uint8_t* bytes, int32_t length, int64_t key, const TQsmNativeDateTime& time, const char* text,
              int64_t alarm, uint8_t alarm_kind, int64_t reference) {
    SetBytes(bytes, length);
    ActionKey = key;
    Time = time;
    Text.assign(text ? text : "");
    AlarmKey = alarm;
    AlarmKind = alarm_kind;
    ReferenceKey = reference;
    FactsKnown = false;
    Facts = TDB_ActionFacts();
  }
  int64_t ActionKey = 0;
  TQsmNativeDateTime Time;
  std::string Text;
  int64_t AlarmKey = 0;
  uint8_t AlarmKind = 0;  // 0 plain, 1 start, 2 during, 3 acknowledge, 4 quit
  int64_t ReferenceKey = 0;
  // Read by the caller from Bytes, so the log thread need not decode the action.
  bool FactsKnown = false;
  TDB_ActionFacts Facts;
};

// Requests pass through two lists: the callers append to the incoming list under
// the queue's lock; the log thread takes the whole incoming list at once into
// its own list and writes from there without the lock. A request counts as
// waiting from Push until the log thread reports it done, so the busy marker and
// Count see what is still unwritten. Action requests the log thread has written
// come back to the callers for reuse, so that logging allocates nothing once the
// queue has run for a while.
class CDB_LogQueue {
 public:
  static constexpr int32_t kBusyOn = 5000;
  static constexpr int32_t kBusyOff = 500;
  // Written requests kept for reuse, and the largest buffers a kept one may hold.
  static constexpr size_t kMaxSpare = 8192;
  static constexpr size_t kMaxSpareBytes = 4096;
  static constexpr size_t kMaxSpareText = 1024;

  CDB_LogQueue();
  ~CDB_LogQueue();
  CDB_LogQueue(const CDB_LogQueue&) = delete;
  CDB_LogQueue& operator=(const CDB_LogQueue&) = delete;

  // Signals the event only when the incoming list turns non-empty.
  void Push(std::unique_ptr<CDB_LogQueueRec_0> record);
  // Sets key (a field of record) to next_key() and queues record, both under
  // the queue's lock, so that the keys of a table reach the log thread in
  // ascending order whichever threads the callers run on. Returns the key.
  // With spare (empty), a written action request for the caller's next call is
  // moved there in the same hold when there is one.
  template <class NextKey>
  int64_t Push(std::unique_ptr<CDB_LogQueueRec_0> record, int64_t& key, NextKey&& next_key,
               std::unique_ptr<CDB_LogQueueRec_Action>* spare = nullptr) {
    CAutoCriticalSection guard(lock_);
    key = next_key();
    PushLocked(std::move(record));
    if (spare && !*spare) *spare = TakeSpareLocked();
    return key;
  }
  // The oldest request, or null; it counts as done at once.
  std::unique_ptr<CDB_LogQueueRec_0> Pop();
  // The log thread's side (one thread; the caller holds the tables' exclusive
  // lock): the oldest request, taking the whole incoming list when its own is
  // empty. It stays counted until Done reports it.
  std::unique_ptr<CDB_LogQueueRec_0> Next();
  void Done(int32_t count);
  // Done when nobody holds the queue's lock right now; false otherwise (the
  // caller reports them later), so that a batch never waits for a caller.
  bool TryDone(int32_t count);
  // The log thread's side: a request it has written, kept for reuse (handed on
  // to the callers by the next Done).
  void Recycle(std::unique_ptr<CDB_LogQueueRec_0> record);
  // An action request to fill with Assign: a written one when there is one.
  std::unique_ptr<CDB_LogQueueRec_Action> NewAction();
  // Deletes every request not yet taken by Next; returns how many there were.
  int32_t Clear();

  // The host's marker (null: none); written under the queue's lock.
  void SetBusyMarker(int32_t* marker);
  int32_t Count() const;
  int32_t HighestCount() const;
  // Set while the incoming list holds requests.
  compat::Event& Event() { return event_; }

 private:
  void UpdateBusyMarker();
  // Done's work; guard holds the queue's lock and is left before the freeing.
  void DoneLocked(int32_t count, CAutoCriticalSection& guard);
  void PushLocked(std::unique_ptr<CDB_LogQueueRec_0> record);
  std::unique_ptr<CDB_LogQueueRec_Action> TakeSpareLocked();

  mutable CXCriticalSection lock_;
  std::deque<std::unique_ptr<CDB_LogQueueRec_0>> incoming_;
  std::vector<std::unique_ptr<CDB_LogQueueRec_Action>> spare_;
  int32_t count_ = 0;
  int32_t* busy_marker_ = nullptr;
  int32_t highest_ = 0;
  compat::Event event_{compat::EventReset::kManual};
  // The log thread's own (no lock), on other cache lines than the callers' side.
  alignas(64) std::deque<std::unique_ptr<CDB_LogQueueRec_0>> taken_;
  // Written by the log thread, not yet handed on.
  std::vector<std::unique_ptr<CDB_LogQueueRec_Action>> spent_;
};
