#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// The process-wide pool of buffers and holders.

namespace Zantor {

struct ThreadCache;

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

// Free buffers are counted per size class in one atomic word (count and
// bytes), so the limits hold without a lock. Each thread keeps the last buffer
// it returned of each class in its own cache: a free buffer like those in the
// shared queues, taken back first by the same thread; the one it held before
// goes to the shared queue. Once taken, the cache keeps its place in the count
// (and the buffer's bytes) until the thread returns a buffer of that class
// again, so a thread that takes and returns touches no shared memory; the
// place is given up when the thread takes again without returning, or ends.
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
  static SizeClass ClassOf(uint64_t capacity) {
    return SizeClass(int(capacity > 0xFFFF) + int(capacity > 0x7FFFF));
  }

  // Free buffers of the class, in the shared queue and the threads' caches.
  size_t FreeBuffers(SizeClass size_class) const;
  uint32_t BytesHeld(SizeClass size_class) const;
  size_t FreeHolders() const;

 private:
  friend class Buffer;
  friend class BufferHolder;
  friend struct PoolSlot;
  friend struct ThreadCache;

  struct Class {
    Class(size_t count, uint64_t single, uint64_t total) : max_count(count), max_single(single), max_total(total) {}
    size_t max_count;
    uint64_t max_single;
    uint64_t max_total;
    // Places in the count (high 32 bits) and their bytes (low 32 bits): the
    // free buffers, and the caches' places whose buffer is out.
    alignas(64) std::atomic<uint64_t> places{0};
    alignas(64) mutable CriticalSection lock{1000};
    // The newest last, and taken from there: the buffer returned last, whose
    // memory is likely still in the processor's cache, is the next one taken.
    std::vector<Buffer*> free;
    // Buffers in the queue, changed under the lock: a take finds an empty
    // queue without the lock.
    std::atomic<size_t> queued{0};
  };

  BufferPool();
  ~BufferPool() override;

  // The final releases of pooled buffers and holders. The steps of the
  // buffers' way are inline, defined in buffer_pool.cpp, the only user.
  static inline void ReturnBuffer(Buffer* buffer);
  // The takes and returns that the thread's cache does not serve.
  __attribute__((noinline)) Buffer::PtrType AllocateUncached(SizeClass index);
  __attribute__((noinline)) static void ReturnUncached(Buffer* buffer);
  static void ReturnHolder(BufferHolder* holder);
  void Keep(Buffer* buffer);
  void Keep(BufferHolder* holder);
  static inline void Discard(Buffer* buffer);
  // Whether the places word leaves room for a buffer of capacity c.
  static inline bool Fits(const Class& size_class, uint64_t places, uint64_t capacity);
  // A place for a buffer of capacity c within the class's limits.
  static inline bool TakePlace(Class& size_class, uint64_t capacity);
  static inline void GivePlace(Class& size_class, uint64_t capacity);
  // Bytes of a cache's place change from one capacity to another, within the limits.
  static inline bool MovePlace(Class& size_class, uint64_t from, uint64_t to);
  // The newest buffer of the shared queue, or a new one.
  // With the thread's cache, its spare object serves as the new one.
  static inline Buffer* TakeShared(Class& size_class, ThreadCache* cache);
  void PushShared(Class& size_class, Buffer* buffer);
  static inline Buffer::PtrType Handed(Buffer* buffer);

  Class classes_[3];
  mutable CriticalSection holder_lock_{1000};
  std::deque<BufferHolder*> holders_;
};

}  // namespace Zantor
