#include "platform/dbi/data/buffer_list.h"

#include <map>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/exception.h"

namespace {

struct Entry {
  TDBIBufferList::Owner owner;
  uint32_t count = 0;
};

struct BufferMap {
  Zantor::CriticalSection lock;
  std::map<const void*, Entry> entries;
};

// Never destroyed: callers may give addresses back while the process ends.
BufferMap& Map() {
  static BufferMap* map = new BufferMap;
  return *map;
}

[[noreturn]] void Raise(const char* text) {
  throw Zantor::ZantorException(std::string(text), 0, 0);
}

}  // namespace

void TDBIBufferList::AddRef(const void* address, const Zantor::Buffer::PtrType& buffer) {
  if (!buffer) Raise("TDBIBufferList::AddRef(): Bad buffer pointer.");
  AddRef(address, Owner(buffer), buffer->Data(), buffer->DataSize());
}

const void* TDBIBufferList::HandOutUnread(const Zantor::Buffer::PtrType& buffer, uint32_t& size) {
  size = buffer->Remaining();
  if (size == 0) return nullptr;
  const void* bytes = buffer->Data() + buffer->ReadOffset();
  AddRef(bytes, buffer);
  return bytes;
}

void TDBIBufferList::AddRef(const void* address, const Owner& owner, const void* start, size_t size) {
  const auto* byte = static_cast<const uint8_t*>(address);
  const auto* first = static_cast<const uint8_t*>(start);
  if (!owner || byte == nullptr || first == nullptr || byte < first || byte >= first + size) {
    Raise("TDBIBufferList::AddRef(): Bad buffer pointer.");
  }
  BufferMap& map = Map();
  Zantor::ScopedLock guard(map.lock);
  Entry& entry = map.entries[address];
  if (entry.count == 0) {
    entry.owner = owner;
  } else if (entry.owner.Get() != owner.Get()) {
    Raise("TDBIBufferList::AddRef(): Buffers not equal.");
  }
  ++entry.count;
}

bool TDBIBufferList::Contains(const void* address) {
  return Count(address) != 0;
}

bool TDBIBufferList::Release(const void* address) {
  if (address == nullptr) return true;
  Owner released;
  {
    BufferMap& map = Map();
    Zantor::ScopedLock guard(map.lock);
    const auto found = map.entries.find(address);
    if (found == map.entries.end()) return false;
    if (--found->second.count == 0) {
      released.MoveAssign(found->second.owner);
      map.entries.erase(found);
    }
  }
  // The owner goes, if this was its last holder, outside the list's lock.
  return true;
}

uint32_t TDBIBufferList::Count(const void* address) {
  BufferMap& map = Map();
  Zantor::ScopedLock guard(map.lock);
  const auto found = map.entries.find(address);
  return found == map.entries.end() ? 0 : found->second.count;
}
