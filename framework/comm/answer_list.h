#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <span>
#include <string>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// Requests waiting for their answers: a request registers an answer record
// under its request identifier; the answer that arrives with that identifier
// is stored in the record and wakes the waiter; termination wakes every waiter
// with the terminated state. Identifiers come from the process-wide counter
// that also numbers new answer records (NextContentId).

namespace Zantor {

class BufferAnswer;

// Lets a thread that waits for an answer, or a packet handler thread that
// waits for packets, read the connection itself while the connection's
// thread has nothing else to do, so what it waits for needs no hand-over
// between threads.
class IWaitingReader {
 public:
  // Reads until one of the events is set, the time-out (kInfinite: none)
  // passes or reading here has to stop; the caller then waits on the events.
  // An idle reader gives way to a thread that waits for an answer.
  virtual void ReadWhileWaiting(std::span<compat::Event* const> events, int timeout_ms, bool idle) = 0;

 protected:
  ~IWaitingReader() = default;
};

// The reader of one connection, shared by its channels' answer lists.
class WaitingReaderSlot : public ReferenceBaseClass<> {
 public:
  void Read(std::span<compat::Event* const> events, int timeout_ms, bool idle);
  // Null ends the reading; a read in progress has ended when this returns.
  void Set(IWaitingReader* reader);

 private:
  std::atomic<IWaitingReader*> reader_{nullptr};
  std::shared_mutex lock_;  // shared while threads read
};

class IAnswerBufferList : public virtual VirtualReferenceCountBaseClass {
 public:
  // Registers a new request; its identifier keeps only the low 32 bits while
  // the channel's compression is off.
  virtual void Insert(ReferencePointer<BufferAnswer>& answer, uint64_t& request_id, uint8_t command_group,
                      uint32_t command, bool compression_active) = 0;
  // Ends the record's registration.
  virtual void Remove(BufferHolder& record) = 0;
};

// The holder a request returns to its sender; its last release ends the registration.
class BufferAnswer : public ReferenceBaseClass<> {
 public:
  BufferAnswer(uint8_t command_group, uint32_t command) : command_group_(command_group), command_(command) {}
  ~BufferAnswer() override;

  // Null until registered.
  BufferHolder* Record() const { return record_.Get(); }
  // 1 pending, 2 answered, 3 terminated; 0 without a record.
  int32_t State() const;
  // Waits for the answer or the termination; true when the event came.
  bool Wait(int timeout_ms) const;
  // The answer once the state is 2; null without a record.
  Buffer::PtrType GetAnswerBuffer() const;
  uint8_t CommandGroup() const { return command_group_; }
  uint32_t Command() const { return command_; }

 private:
  friend class AnswerList;
  ReferencePointer<IAnswerBufferList> list_;
  ReferencePointer<WaitingReaderSlot> reader_;
  ReferencePointer<BufferHolder> record_;
  uint8_t command_group_;
  uint32_t command_;
};

class AnswerList : public ReferenceBaseClass<>, public IAnswerBufferList {
 public:
  // With a reader slot, a thread that waits for its answer may read the connection.
  explicit AnswerList(const ReferencePointer<WaitingReaderSlot>& reader = nullptr);

  void Insert(ReferencePointer<BufferAnswer>& answer, uint64_t& request_id, uint8_t command_group, uint32_t command,
              bool compression_active) override;
  // As Insert, under the caller's identifier kept whole.
  void Register(ReferencePointer<BufferAnswer>& answer, uint64_t request_id, uint8_t command_group,
                uint32_t command);
  void Remove(BufferHolder& record) override;
  // True when a request waits under that identifier; the registration stays.
  bool Deliver(const Buffer::PtrType& buffer, uint64_t request_id);
  // Wakes and drops every waiter with state 3; returns their number.
  uint32_t Terminate();
  // <answerlist answerlistsize="…" terminationflag="…" inserted="…" removed="…" answered="…"/>
  std::string GetStatistics();

  size_t Size();

 private:
  void Add(ReferencePointer<BufferAnswer>& answer, uint64_t request_id, uint8_t command_group, uint32_t command);

  CriticalSection lock_{1000};
  std::map<uint64_t, ReferencePointer<BufferHolder>> answers_;
  ReferencePointer<BufferPool> pool_;
  ReferencePointer<WaitingReaderSlot> reader_;
  int32_t terminated_ = 0;
  int32_t inserted_ = 0;
  int32_t removed_ = 0;
  int32_t answered_ = 0;
};

}  // namespace Zantor
