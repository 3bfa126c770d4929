#include "framework/base/buffer_pool.h"

#include "framework/base/library_state.h"

namespace Zantor {

namespace {

std::atomic<uint64_t> g_content_id{0};

}  // namespace

uint64_t NextContentId() {
  uint64_t current = g_content_id.load(std::memory_order_relaxed);
  while (!g_content_id.compare_exchange_weak(current, current + 1, std::memory_order_relaxed)) {
  }
  return current + 1;
}

// The stored instance. Never destroyed, so releases during static destruction still find it.
struct PoolSlot {
  CriticalSection lock{1000};
  BufferPool* pool = nullptr;  // one reference
  bool released = false;

  static PoolSlot& Get() {
    static PoolSlot* slot = new PoolSlot;
    return *slot;
  }
};

namespace {

// Creates the pool at load and releases it at unload.
struct PoolLifetime {
  PoolLifetime() { BufferPool::Instance(); }
  ~PoolLifetime() {
    PoolSlot& slot = PoolSlot::Get();
    BufferPool* pool = nullptr;
    {
      ScopedLock lock(slot.lock);
      slot.released = true;
      pool = slot.pool;
      slot.pool = nullptr;
    }
    if (pool != nullptr) pool->ReleaseReference();
  }
};

PoolLifetime g_pool_lifetime;

}  // namespace

BufferHolder::BufferHolder() : content_id_(NextContentId()) {}

BufferHolder::~BufferHolder() = default;

void BufferHolder::FinalRelease() {
  if (!pooled_) {
    delete this;
    return;
  }
  BufferPool::ReturnHolder(this);
}

void BufferHolder::SetBuffer(const Buffer::PtrType& buffer) {
  ScopedLock lock(lock_);
  buffer_ = buffer;
  if (buffer) content_id_ = buffer->ContentId();
  state_.store(kAnswered, std::memory_order_release);
}

Buffer::PtrType BufferHolder::GetBuffer() const {
  ScopedLock lock(lock_);
  return buffer_;
}

void BufferHolder::Clear() {
  Buffer::PtrType old;
  {
    ScopedLock lock(lock_);
    old.MoveAssign(buffer_);
    event_.Reset();
  }
}

uint64_t BufferHolder::ContentId() const {
  ScopedLock lock(lock_);
  return content_id_;
}

void BufferHolder::SetContentId(uint64_t id) {
  ScopedLock lock(lock_);
  content_id_ = id;
}

BufferPool::BufferPool()
    : classes_{{256, 0x80000, 0x200000}, {16, 0x80000, 0x600000}, {4, 0x300000, 0x1000000}} {}

BufferPool::~BufferPool() {
  for (Class& size_class : classes_) {
    ScopedLock lock(size_class.lock);
    for (Buffer* buffer : size_class.free) {
      buffer->pooled_ = false;
      delete buffer;
    }
    size_class.free.clear();
  }
  ScopedLock lock(holder_lock_);
  for (BufferHolder* holder : holders_) {
    holder->pooled_ = false;
    delete holder;
  }
  holders_.clear();
}

ReferencePointer<BufferPool> BufferPool::Instance() {
  PoolSlot& slot = PoolSlot::Get();
  if (!IsLibraryUnloading()) {
    ScopedLock lock(slot.lock);
    if (!slot.released) {
      if (slot.pool == nullptr) {
        slot.pool = new BufferPool;
        slot.pool->AddReference();
      }
      return ReferencePointer<BufferPool>(slot.pool);
    }
  }
  return ReferencePointer<BufferPool>(new BufferPool);
}

BufferPool::SizeClass BufferPool::ClassOf(uint64_t capacity) {
  if (capacity <= 0xFFFF) return kSmall;
  if (capacity <= 0x7FFFF) return kMedium;
  return kLarge;
}

Buffer::PtrType BufferPool::Allocate(uint32_t capacity_hint) {
  Class& size_class = classes_[ClassOf(capacity_hint)];
  Buffer* buffer = nullptr;
  {
    ScopedLock lock(size_class.lock);
    if (!size_class.free.empty()) {
      buffer = size_class.free.front();
      size_class.free.pop_front();
    }
  }
  if (buffer == nullptr) {
    buffer = new Buffer;
    buffer->pooled_ = true;
  } else {
    size_class.held.fetch_sub(uint32_t(buffer->Capacity()), std::memory_order_relaxed);
  }
  buffer->reuse_count_.fetch_add(1, std::memory_order_relaxed);
  return Buffer::PtrType(buffer);
}

ReferencePointer<BufferHolder> BufferPool::TakeHolder() {
  BufferHolder* holder = nullptr;
  {
    ScopedLock lock(holder_lock_);
    if (!holders_.empty()) {
      holder = holders_.front();
      holders_.pop_front();
    }
  }
  if (holder == nullptr) holder = new BufferHolder;
  return ReferencePointer<BufferHolder>(holder);
}

void BufferPool::ReturnBuffer(Buffer* buffer) {
  Instance()->Keep(buffer);
}

void BufferPool::ReturnHolder(BufferHolder* holder) {
  Instance()->Keep(holder);
}

void BufferPool::Keep(Buffer* buffer) {
  const uint64_t capacity = buffer->Capacity();
  Class& size_class = classes_[ClassOf(capacity)];
  bool kept = false;
  if (capacity <= size_class.max_single &&
      size_class.held.load(std::memory_order_relaxed) + capacity <= size_class.max_total) {
    buffer->Clear();
    ScopedLock lock(size_class.lock);
    if (size_class.free.size() < size_class.max_count) {
      size_class.free.push_back(buffer);
      size_class.held.fetch_add(uint32_t(capacity), std::memory_order_relaxed);
      kept = true;
    }
  }
  if (!kept) {
    buffer->pooled_ = false;
    delete buffer;
  }
}

void BufferPool::Keep(BufferHolder* holder) {
  holder->Clear();
  {
    ScopedLock lock(holder_lock_);
    if (holders_.size() < kMaxFreeHolders) {
      holders_.push_back(holder);
      return;
    }
  }
  holder->pooled_ = false;
  delete holder;
}

size_t BufferPool::FreeBuffers(SizeClass size_class) const {
  ScopedLock lock(classes_[size_class].lock);
  return classes_[size_class].free.size();
}

uint32_t BufferPool::BytesHeld(SizeClass size_class) const {
  return classes_[size_class].held.load(std::memory_order_relaxed);
}

size_t BufferPool::FreeHolders() const {
  ScopedLock lock(holder_lock_);
  return holders_.size();
}

}  // namespace Zantor
