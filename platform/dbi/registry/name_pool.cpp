#include "platform/dbi/registry/name_pool.h"

#include <cstring>

namespace Zantor {

namespace {

// Built when the library loads; never destroyed, so trees that outlive the
// library's other static objects still release their names.
[[maybe_unused]] const bool g_pool_built = (TPlxRegNamePool::Instance(), true);

}  // namespace

TPlxRegNamePool& TPlxRegNamePool::Instance() {
  static TPlxRegNamePool* pool = new TPlxRegNamePool;
  return *pool;
}

bool TPlxRegNamePool::Locate(const char* name, size_t& index) const {
  size_t low = 0;
  size_t high = entries_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (std::strcmp(entries_[middle].text.get(), name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  index = low;
  return low < entries_.size() && std::strcmp(entries_[low].text.get(), name) == 0;
}

const char* TPlxRegNamePool::Intern(const char* name) {
  ScopedLock guard(lock_);
  size_t index = 0;
  if (!Locate(name, index)) {
    const size_t length = std::strlen(name);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), name, length + 1);
    entries_.insert(entries_.begin() + static_cast<ptrdiff_t>(index), Entry{0, std::move(text)});
  }
  Entry& entry = entries_[index];
  ++entry.count;
  return entry.text.get();
}

void TPlxRegNamePool::Release(const char* name) {
  ScopedLock guard(lock_);
  size_t index = 0;
  if (!Locate(name, index)) return;
  if (--entries_[index].count <= 0) entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
}

size_t TPlxRegNamePool::EntryCount() {
  ScopedLock guard(lock_);
  return entries_.size();
}

int32_t TPlxRegNamePool::UseCount(const char* name) {
  ScopedLock guard(lock_);
  size_t index = 0;
  return Locate(name, index) ? entries_[index].count : 0;
}

}  // namespace Zantor
