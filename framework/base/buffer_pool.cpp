#include "framework/base/buffer_pool.h"

#include <mutex>
#include <utility>
#include <vector>

#include "framework/base/library_state.h"
#include "framework/base/striped_counter.h"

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

namespace {

// Buffer objects made and not yet deleted, here where the pool makes, spares
// and deletes them. The threads' spare objects are among them.
constinit StripedCounter g_live_buffers;

}  // namespace

Buffer::Buffer() {
  g_live_buffers.Add(1);
}

Buffer::~Buffer() {
  g_live_buffers.Subtract(1);
}

void Buffer::ToSpare() {
  Clear();
  memory_.Release();
  reuse_count_.store(0, std::memory_order_relaxed);
}

namespace {

// Set when the stored instance is released; read without the lock.
constinit std::atomic<bool> g_pool_released{false};

}  // namespace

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
      g_pool_released.store(true, std::memory_order_release);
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

namespace {

constexpr uint64_t kOnePlace = uint64_t(1) << 32;

uint64_t PlaceWord(uint64_t capacity) {
  return kOnePlace + capacity;
}

}  // namespace

// One thread's cache: per class a free buffer, or the place of the buffer it
// handed out last. Registered, so that the counts can leave out the places
// whose buffer is out.
struct ThreadCache {
  struct Entry {
    Buffer* buffer = nullptr;
    std::atomic<bool> lent{false};
    std::atomic<uint32_t> lent_bytes{0};
  };

  ReferencePointer<BufferPool> pool;  // the stored pool whose places these are
  Entry entries[3];
  // The object of a buffer the class had no room for, without its memory:
  // the thread's next new buffer, so a discard costs only the memory's free.
  // Not a live buffer; read by LiveCount from other threads.
  std::atomic<Buffer*> spare{nullptr};

  ThreadCache();
  ~ThreadCache();
  // The stored pool when this thread may use its cache with it.
  BufferPool* Usable() {
    if (pool && !g_pool_released.load(std::memory_order_acquire)) return pool.Get();
    return Attach();
  }
  BufferPool* Attach();
  // Hands everything back to the pool and lets it go.
  void Flush();
  void KeepSpare(Buffer* buffer);
  // The buffer, its memory freed, as the spare (which is empty).
  __attribute__((noinline)) void MakeSpare(Buffer* buffer);
  Buffer* TakeSpare();
  void GiveUpLent(BufferPool::Class& size_class, Entry& entry);

  struct Registry {
    std::mutex lock;
    std::vector<ThreadCache*> caches;
  };
  static Registry& Caches() {
    static Registry* registry = new Registry;  // stays for threads that end late
    return *registry;
  }
};

namespace {

// The thread's cache while it lives; ended once it has gone.
constinit thread_local ThreadCache* t_cache = nullptr;
constinit thread_local bool t_cache_ended = false;

__attribute__((noinline)) ThreadCache* NewCache() {
  thread_local ThreadCache cache;
  return &cache;
}

inline ThreadCache* CurrentCache() {
  if (t_cache != nullptr || t_cache_ended) return t_cache;
  return NewCache();
}

}  // namespace

ThreadCache::ThreadCache() {
  Registry& registry = Caches();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.caches.push_back(this);
  t_cache = this;
}

ThreadCache::~ThreadCache() {
  Flush();
  Registry& registry = Caches();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase(registry.caches, this);
  }
  t_cache = nullptr;
  t_cache_ended = true;
}

BufferPool* ThreadCache::Attach() {
  if (g_pool_released.load(std::memory_order_acquire)) {
    if (pool) Flush();
    return nullptr;
  }
  if (!pool) {
    PoolSlot& slot = PoolSlot::Get();
    ReferencePointer<BufferPool> stored;
    {
      ScopedLock lock(slot.lock);
      if (slot.released || slot.pool == nullptr) return nullptr;
      stored = ReferencePointer<BufferPool>(slot.pool);
    }
    std::lock_guard<std::mutex> guard(Caches().lock);
    pool = stored;
  }
  return pool.Get();
}

// The flag goes first: a count that sees the place gone also sees the flag
// clear, so it never takes the place off twice.
inline void ThreadCache::GiveUpLent(BufferPool::Class& size_class, Entry& entry) {
  entry.lent.store(false, std::memory_order_relaxed);
  size_class.places.fetch_sub(PlaceWord(entry.lent_bytes.load(std::memory_order_relaxed)), std::memory_order_release);
}

inline void ThreadCache::KeepSpare(Buffer* buffer) {
  if (spare.load(std::memory_order_relaxed) != nullptr) {
    BufferPool::Discard(buffer);
    return;
  }
  MakeSpare(buffer);
}

void ThreadCache::MakeSpare(Buffer* buffer) {
  buffer->ToSpare();
  spare.store(buffer, std::memory_order_relaxed);
}

inline Buffer* ThreadCache::TakeSpare() {
  Buffer* buffer = spare.load(std::memory_order_relaxed);
  if (buffer != nullptr) spare.store(nullptr, std::memory_order_relaxed);
  return buffer;
}

void ThreadCache::Flush() {
  if (Buffer* buffer = TakeSpare()) BufferPool::Discard(buffer);
  if (!pool) return;
  for (int i = 0; i < 3; ++i) {
    BufferPool::Class& size_class = pool->classes_[i];
    Entry& entry = entries[i];
    if (entry.lent.load(std::memory_order_relaxed)) GiveUpLent(size_class, entry);
    if (entry.buffer != nullptr) pool->PushShared(size_class, std::exchange(entry.buffer, nullptr));
  }
  ReferencePointer<BufferPool> old;
  {
    std::lock_guard<std::mutex> guard(Caches().lock);
    old.MoveAssign(pool);
  }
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
    size_class.queued.store(0, std::memory_order_relaxed);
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

bool BufferPool::Fits(const Class& size_class, uint64_t places, uint64_t capacity) {
  return capacity <= size_class.max_single && (places >> 32) < size_class.max_count &&
         (places & 0xFFFFFFFFu) + capacity <= size_class.max_total;
}

bool BufferPool::TakePlace(Class& size_class, uint64_t capacity) {
  uint64_t places = size_class.places.load(std::memory_order_relaxed);
  do {
    if (!Fits(size_class, places, capacity)) return false;
  } while (!size_class.places.compare_exchange_weak(places, places + PlaceWord(capacity), std::memory_order_relaxed));
  return true;
}

void BufferPool::GivePlace(Class& size_class, uint64_t capacity) {
  size_class.places.fetch_sub(PlaceWord(capacity), std::memory_order_relaxed);
}

bool BufferPool::MovePlace(Class& size_class, uint64_t from, uint64_t to) {
  if (to > size_class.max_single) return false;
  uint64_t places = size_class.places.load(std::memory_order_relaxed);
  do {
    if ((places & 0xFFFFFFFFu) - from + to > size_class.max_total) return false;
  } while (!size_class.places.compare_exchange_weak(places, places - from + to, std::memory_order_relaxed));
  return true;
}

Buffer* BufferPool::TakeShared(Class& size_class, ThreadCache* cache) {
  Buffer* buffer = nullptr;
  if (size_class.queued.load(std::memory_order_relaxed) != 0) {
    ScopedLock lock(size_class.lock);
    if (!size_class.free.empty()) {
      buffer = size_class.free.back();
      size_class.free.pop_back();
      size_class.queued.store(size_class.free.size(), std::memory_order_relaxed);
    }
  }
  if (buffer != nullptr) {
    GivePlace(size_class, buffer->Capacity());
    return buffer;
  }
  if (cache != nullptr && (buffer = cache->TakeSpare()) != nullptr) return buffer;
  buffer = new Buffer;
  buffer->pooled_ = true;
  return buffer;
}

void BufferPool::PushShared(Class& size_class, Buffer* buffer) {
  ScopedLock lock(size_class.lock);
  size_class.free.push_back(buffer);
  size_class.queued.store(size_class.free.size(), std::memory_order_relaxed);
}

Buffer::PtrType BufferPool::Handed(Buffer* buffer) {
  // Only the taker touches the buffer now.
  buffer->reuse_count_.store(buffer->reuse_count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  buffer->SetFirstReference();
  return Buffer::PtrType::Adopt(buffer);
}

// The cached take: a buffer in the thread's cache for the stored pool.
Buffer::PtrType BufferPool::Allocate(uint32_t capacity_hint) {
  const SizeClass index = ClassOf(capacity_hint);
  ThreadCache* cache = t_cache;
  if (cache != nullptr && cache->pool.Get() == this && !g_pool_released.load(std::memory_order_acquire)) {
    ThreadCache::Entry& entry = cache->entries[index];
    if (Buffer* buffer = entry.buffer) [[likely]] {
      entry.buffer = nullptr;
      entry.lent_bytes.store(uint32_t(buffer->Capacity()), std::memory_order_relaxed);
      entry.lent.store(true, std::memory_order_relaxed);
      return Handed(buffer);
    }
    // Nothing queued: the thread's spare object is the new buffer.
    Buffer* spare = cache->spare.load(std::memory_order_relaxed);
    if (spare != nullptr && !entry.lent.load(std::memory_order_relaxed) &&
        classes_[index].queued.load(std::memory_order_relaxed) == 0) {
      cache->spare.store(nullptr, std::memory_order_relaxed);
      return Handed(spare);
    }
  }
  return AllocateUncached(index);
}

Buffer::PtrType BufferPool::AllocateUncached(SizeClass index) {
  Class& size_class = classes_[index];
  ThreadCache* cache = CurrentCache();
  if (cache != nullptr && cache->Usable() == this) {
    ThreadCache::Entry& entry = cache->entries[index];
    if (Buffer* buffer = std::exchange(entry.buffer, nullptr)) {
      entry.lent_bytes.store(uint32_t(buffer->Capacity()), std::memory_order_relaxed);
      entry.lent.store(true, std::memory_order_relaxed);
      return Handed(buffer);
    }
    if (entry.lent.load(std::memory_order_relaxed)) cache->GiveUpLent(size_class, entry);
  } else {
    cache = nullptr;
  }
  return Handed(TakeShared(size_class, cache));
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

// The returns the thread's cache for the stored pool serves: into the place
// of a buffer of this capacity that it handed out, or, when the class has no
// room, as the thread's spare object.
__attribute__((always_inline)) inline void BufferPool::ReturnBuffer(Buffer* buffer) {
  ThreadCache* cache = t_cache;
  if (cache != nullptr && cache->pool && !g_pool_released.load(std::memory_order_acquire)) {
    const uint64_t capacity = buffer->Capacity();
    const SizeClass index = ClassOf(capacity);
    ThreadCache::Entry& entry = cache->entries[index];
    if (entry.buffer == nullptr) {
      if (entry.lent.load(std::memory_order_relaxed)) {
        if (entry.lent_bytes.load(std::memory_order_relaxed) == capacity) [[likely]] {
          buffer->Clear();
          entry.buffer = buffer;
          entry.lent.store(false, std::memory_order_relaxed);
          return;
        }
      } else if (cache->spare.load(std::memory_order_relaxed) == nullptr) {
        const Class& size_class = cache->pool->classes_[index];
        if (!Fits(size_class, size_class.places.load(std::memory_order_relaxed), capacity)) {
          cache->MakeSpare(buffer);
          return;
        }
      }
    }
  }
  ReturnUncached(buffer);
}

// Here rather than beside the buffer, so that the return is inlined.
void Buffer::FinalRelease() {
  if (pooled_) [[likely]] {
    BufferPool::ReturnBuffer(this);
    return;
  }
  delete this;
}

void BufferPool::ReturnUncached(Buffer* buffer) {
  ThreadCache* cache = CurrentCache();
  BufferPool* pool = cache != nullptr ? cache->Usable() : nullptr;
  if (pool == nullptr) {
    Instance()->Keep(buffer);
    return;
  }
  const uint64_t capacity = buffer->Capacity();
  const SizeClass index = ClassOf(capacity);
  Class& size_class = pool->classes_[index];
  ThreadCache::Entry& entry = cache->entries[index];
  if (entry.buffer != nullptr) {
    // The thread keeps the newer one.
    if (!pool->TakePlace(size_class, capacity)) {
      Discard(buffer);
      return;
    }
    buffer->Clear();
    pool->PushShared(size_class, std::exchange(entry.buffer, buffer));
    return;
  }
  bool placed;
  if (entry.lent.load(std::memory_order_relaxed)) {
    const uint32_t lent = entry.lent_bytes.load(std::memory_order_relaxed);
    placed = lent == capacity || pool->MovePlace(size_class, lent, capacity);
    if (!placed) cache->GiveUpLent(size_class, entry);
  } else {
    placed = pool->TakePlace(size_class, capacity);
  }
  if (!placed) {  // the shared queue has no room either
    cache->KeepSpare(buffer);
    return;
  }
  buffer->Clear();
  entry.buffer = buffer;
  entry.lent.store(false, std::memory_order_relaxed);
}

void BufferPool::ReturnHolder(BufferHolder* holder) {
  Instance()->Keep(holder);
}

void BufferPool::Keep(Buffer* buffer) {
  const uint64_t capacity = buffer->Capacity();
  Class& size_class = classes_[ClassOf(capacity)];
  if (TakePlace(size_class, capacity)) {
    buffer->Clear();
    PushShared(size_class, buffer);
    return;
  }
  Discard(buffer);
}

void BufferPool::Discard(Buffer* buffer) {
  buffer->pooled_ = false;
  delete buffer;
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
  ThreadCache::Registry& registry = ThreadCache::Caches();
  std::lock_guard<std::mutex> guard(registry.lock);
  const size_t places = classes_[size_class].places.load(std::memory_order_acquire) >> 32;
  size_t lent = 0;
  for (const ThreadCache* cache : registry.caches) {
    if (cache->pool.Get() == this && cache->entries[size_class].lent.load(std::memory_order_relaxed)) ++lent;
  }
  return lent < places ? places - lent : 0;
}

uint32_t BufferPool::BytesHeld(SizeClass size_class) const {
  ThreadCache::Registry& registry = ThreadCache::Caches();
  std::lock_guard<std::mutex> guard(registry.lock);
  const uint64_t bytes = uint32_t(classes_[size_class].places.load(std::memory_order_acquire));
  uint64_t lent = 0;
  for (const ThreadCache* cache : registry.caches) {
    const ThreadCache::Entry& entry = cache->entries[size_class];
    if (cache->pool.Get() == this && entry.lent.load(std::memory_order_relaxed)) {
      lent += entry.lent_bytes.load(std::memory_order_relaxed);
    }
  }
  return uint32_t(lent < bytes ? bytes - lent : 0);
}

uint64_t Buffer::LiveCount() {
  ThreadCache::Registry& registry = ThreadCache::Caches();
  std::lock_guard<std::mutex> guard(registry.lock);
  const uint64_t live = g_live_buffers.Sum();
  uint64_t spares = 0;
  for (const ThreadCache* cache : registry.caches) {
    if (cache->spare.load(std::memory_order_relaxed) != nullptr) ++spares;
  }
  return spares < live ? live - spares : 0;
}

size_t BufferPool::FreeHolders() const {
  ScopedLock lock(holder_lock_);
  return holders_.size();
}

}  // namespace Zantor
