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
  CDB_LogQueueRec_ActionPur(uint8_t kind, const uint8_t* bytes, int32_t length)
      : CDB_LogQueueRec_0(kind), Bytes(bytes && length > 0 ? bytes : nullptr,
                                       bytes && length > 0 ? bytes + length : nullptr) {}
  std::vector<uint8_t> Bytes;
};

struct CDB_LogQueueRec_Action : CDB_LogQueueRec_ActionPur {
  CDB_LogQueueRec_Action(const uint8_t* bytes, int32_t length, int64_t key, const TQsmNativeDateTime& time,
                         const char* text, int64_t alarm, uint8_t alarm_kind, int64_t reference)
      : CDB_LogQueueRec_ActionPur(kAction, bytes, length), ActionKey(key), Time(time), Text(text ? text : ""),
        AlarmKey(alarm), AlarmKind(alarm_kind), ReferenceKey(reference) {}
  int64_t ActionKey;
  TQsmNativeDateTime Time;
  std::string Text;
  int64_t AlarmKey;
  uint8_t AlarmKind;  // 0 plain, 1 start, 2 during, 3 acknowledge, 4 quit
  int64_t ReferenceKey;
  // Read by the caller from Bytes, so the log thread need not decode the action.
  bool FactsKnown = false;
  TDB_ActionFacts Facts;
};

// Requests pass through two lists: the callers append to the incoming list under
// the queue's lock; the log thread takes the whole incoming list at once into
// its own list and writes from there without the lock. A request counts as
// waiting from Push until the log thread reports it done, so the busy marker and
// Count see what is still unwritten.
class CDB_LogQueue {
 public:
  static constexpr int32_t kBusyOn = 5000;
  static constexpr int32_t kBusyOff = 500;

  CDB_LogQueue();
  ~CDB_LogQueue();
  CDB_LogQueue(const CDB_LogQueue&) = delete;
  CDB_LogQueue& operator=(const CDB_LogQueue&) = delete;

  // Signals the event only when the incoming list turns non-empty.
  void Push(std::unique_ptr<CDB_LogQueueRec_0> record);
  // The oldest request, or null; it counts as done at once.
  std::unique_ptr<CDB_LogQueueRec_0> Pop();
  // The log thread's side (one thread; the caller holds the tables' exclusive
  // lock): the oldest request, taking the whole incoming list when its own is
  // empty. It stays counted until Done reports it.
  std::unique_ptr<CDB_LogQueueRec_0> Next();
  void Done(int32_t count);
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

  mutable CXCriticalSection lock_;
  std::deque<std::unique_ptr<CDB_LogQueueRec_0>> incoming_;
  std::deque<std::unique_ptr<CDB_LogQueueRec_0>> taken_;
  int32_t count_ = 0;
  int32_t* busy_marker_ = nullptr;
  int32_t highest_ = 0;
  compat::Event event_{compat::EventReset::kManual};
};
