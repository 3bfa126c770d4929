#pragma once

#include <cstdint>
#include <functional>

#include "framework/base/huge_stream.h"
#include "platform/dbi/support/virtual_buffer.h"

class TDBIEncrypter;

// Blob bytes staged in 16-byte units for one write.
class TDbiBlobWriteBuffer {
 public:
  // size: a multiple of 4096 (SystemException "TVirtualBuffer::TVirtualBuffer").
  explicit TDbiBlobWriteBuffer(uint32_t size);
  ~TDbiBlobWriteBuffer();
  TDbiBlobWriteBuffer(const TDbiBlobWriteBuffer&) = delete;
  TDbiBlobWriteBuffer& operator=(const TDbiBlobWriteBuffer&) = delete;

  // Whole units while there is room, then one zero-padded unit for the rest;
  // the new units encrypted with the cipher state the caller set. Returns
  // the units taken; fewer than (length + 15) / 16 means the buffer is full.
  uint32_t Append(TDBIEncrypter* encrypter, const void* source, uint32_t length);
  // The used units rounded up to a page, the padding zeroed.
  uint32_t PaddedBytes();
  uint32_t FreeUnits() const { return CapacityUnits - UsedUnits; }

  Zantor::TOverlappedStruct Io;
  TVirtualBuffer Buffer;
  uint32_t CapacityUnits = 0;
  uint32_t UsedUnits = 0;

  // Test hook: runs first in the destructor.
  static std::function<void()> OnDestroyForTest;
};
