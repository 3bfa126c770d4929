#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"

namespace Zantor {
class TOverlappedStruct;
}

// A readable local source (a backup file, a recorder card) that the local
// server queries like a small database. Each implementation serialises the
// six operations with its own lock.

// The open parameters: each implementation derives its own record and checks
// Size against it.
struct TDBILocalDeviceOpenParams {
  uint32_t Size = 0;

 protected:
  explicit TDBILocalDeviceOpenParams(uint32_t size) : Size(size) {}
  ~TDBILocalDeviceOpenParams() = default;
};

class TDBILocalDevice : public virtual Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass> {
 public:
  // 0 or the implementation's result code.
  virtual int32_t Open(const TDBILocalDeviceOpenParams& parameters) = 0;
  // Harmless when not open.
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // Reads count bytes at the position and, with a decrypter, decrypts them in
  // place with the two restart words.
  virtual bool ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low, uint32_t iv_high) = 0;
  // The stored 16-byte identifier and the attached user block (none without
  // one); checksum_ok tells whether the block's checksum matched.
  virtual Zantor::Buffer::PtrType ReadAttachedBlock(uint8_t (&identifier)[16], bool& checksum_ok) = 0;
  // False when not open; else the file identifier and the reported flag.
  virtual bool GetFileIdentity(uint8_t (&guid)[16], bool& flag) = 0;

  // A slot's data area for the tables: count bytes at the position read with
  // the caller's read record and decrypted with the position as restart
  // words; false when not open. By default through ReadBlock.
  virtual bool ReadSlotData(Zantor::TOverlappedStruct& read, void* destination, uint32_t count, uint64_t position);
  // A blob into a block of `rounded` bytes (its size rounded up to 16) with
  // its two restart words; by default ReadBlock of the rounded size.
  virtual bool ReadBlob(void* destination, uint32_t rounded, uint32_t /*size*/, uint64_t position, uint32_t iv_low,
                        uint32_t iv_high) {
    return ReadBlock(destination, rounded, position, iv_low, iv_high);
  }
  // How far the source's data reaches (0 when not open); by default no limit.
  virtual uint64_t ReadableSize() { return UINT64_MAX; }

 protected:
  ~TDBILocalDevice() override = default;
};

// Widens four 64-bit values by each offered quadruple: the first and third
// keep the smaller, the second and fourth the larger; a value still 0 (unset)
// takes the offered one.
struct TDBIRangeAccumulator {
  uint64_t Values[4] = {};

  void Offer(uint64_t first, uint64_t second, uint64_t third, uint64_t fourth);
};
