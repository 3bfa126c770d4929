#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"

// Addresses inside internal buffers that were handed to callers of the
// library. Each registered address keeps its buffer's owner alive until the
// caller gives the address back as often as it was registered. One
// process-wide map, guarded by one lock that is held only for the look-up and
// the count change.

class TDBIBufferList {
 public:
  using Owner = Zantor::ReferencePointer<Zantor::VirtualReferenceCountBaseClass>;

  // The address must lie inside the buffer's data (start <= address < start +
  // size), else "TDBIBufferList::AddRef(): Bad buffer pointer."; an address
  // registered for another owner raises "TDBIBufferList::AddRef(): Buffers
  // not equal."; for the same owner its count goes up.
  static void AddRef(const void* address, const Zantor::Buffer::PtrType& buffer);
  // The same for bytes [start, start + size) that `owner` keeps alive.
  static void AddRef(const void* address, const Owner& owner, const void* start, size_t size);
  // The buffer's unread bytes handed out in place, registered as above, and
  // their count; null and 0 when none are left.
  static const void* HandOutUnread(const Zantor::Buffer::PtrType& buffer, uint32_t& size);
  static bool Contains(const void* address);
  // Drops one count; the last one drops the list's hold on the owner. True
  // for a registered address and for null, false for any other.
  static bool Release(const void* address);
  // The address's count, 0 when it is not registered.
  static uint32_t Count(const void* address);
};
