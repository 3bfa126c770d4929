#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// The process-wide pool of buffers and holders.

namespace Zantor {

// The next value of the process-wide content-id counter.
uint64_t NextContentId();

// The slot in which the communication layer hands an answer buffer to a waiting thread.
class BufferHolder : public ReferenceBaseClass<> {
 public:
  enum HolderState : int32_t { kPending = 1, kAnswered = 2, kTerminated = 3 };

  void FinalRelease() override;

  // Holds the buffer, copies its content id and sets the state to 2.
  void SetBuffer(const Buffer::PtrType& buffer);
  Buffer::PtrType GetBuffer() const;
  // Releases the held buffer and resets the event.
  void Clear();

  // Manual-reset; set by the communication layer when the answer is there.
  compat::Event& AnswerEvent() { return event_; }
  int32_t State() const { return state_.load(std::memory_order_acquire); }
  int32_t ExchangeState(int32_t state) { return state_.exchange(state, std::memory_order_acq_rel); }
  uint64_t ContentId() const;
  void SetContentId(uint64_t id);

 private:
  friend class BufferPool;
  BufferHolder();
  ~BufferHolder() override;

  std::atomic<int32_t> state_{0};
  Buffer::PtrType buffer_;
  compat::Event event_{compat::EventReset::kManual, false};
  mutable CriticalSection lock_{1000};
  uint64_t content_id_;
  bool pooled_ = true;
};

class BufferPool : public ReferenceBaseClass<> {
 public:
  enum SizeClass { kSmall, kMedium, kLarge };
  static constexpr size_t kMaxFreeHolders = 64;

  // The process-wide pool; after unload a new, unstored pool for each call.
  static ReferencePointer<BufferPool> Instance();

  // An empty buffer from the size class of the hint (which only selects the class).
  Buffer::PtrType Allocate(uint32_t capacity_hint);
  ReferencePointer<BufferHolder> TakeHolder();

  // Small up to 0xFFFF, medium up to 0x7FFFF, else large.
  static SizeClass ClassOf(uint64_t capacity);

  size_t FreeBuffers(SizeClass size_class) const;
  uint32_t BytesHeld(SizeClass size_class) const;
  size_t FreeHolders() const;

 private:
  friend class Buffer;
  friend class BufferHolder;
  friend struct PoolSlot;

  struct Class {
    Class(size_t count, uint64_t single, uint64_t total) : max_count(count), max_single(single), max_total(total) {}
    size_t max_count;
    uint64_t max_single;
    uint64_t max_total;
    mutable CriticalSection lock{1000};
    std::deque<Buffer*> free;
    std::atomic<uint32_t> held{0};
  };

  BufferPool();
  ~BufferPool() override;

  // The final releases of pooled buffers and holders.
  static void ReturnBuffer(Buffer* buffer);
  static void ReturnHolder(BufferHolder* holder);
  void Keep(Buffer* buffer);
  void Keep(BufferHolder* holder);

  Class classes_[3];
  mutable CriticalSection holder_lock_{1000};
  std::deque<BufferHolder*> holders_;
};

}  // namespace Zantor
