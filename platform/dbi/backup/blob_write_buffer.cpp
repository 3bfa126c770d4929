/*
 * Collects blob bytes in fixed-size units until the owner writes them out. Append copies, pads and
 * encrypts in place, and PaddedBytes rounds the used part up to whole pages just before a write.
 * The owner resets UsedUnits itself once the write is issued.
 */
#include "platform/dbi/backup/blob_write_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/encrypter.h"

std::function<void()> TDbiBlobWriteBuffer::OnDestroyForTest;

TDbiBlobWriteBuffer::TDbiBlobWriteBuffer(uint32_t size)
    : Buffer(size / kBlobUnitSize * kBlobUnitSize, nullptr), CapacityUnits(size / kBlobUnitSize) {}

TDbiBlobWriteBuffer::~TDbiBlobWriteBuffer() {
  // An exception leaving a destructor would end the process, so it is only logged and Buffer is
  // freed on either path.
  try {
    if (OnDestroyForTest) OnDestroyForTest();
    // The pending operation on Io may still use Buffer, so its result is collected before the
    // memory goes.
    Io.GetOverlappedResult();
  } catch (const std::exception& error) {
    BWErrorOut(error, "TDbiBlobWriteBuffer::~TDbiBlobWriteBuffer");
  } catch (...) {
    BWErrorOut("TDbiBlobWriteBuffer::~TDbiBlobWriteBuffer");
  }
  Buffer.Free();
}

uint32_t TDbiBlobWriteBuffer::Append(TDBIEncrypter* encrypter, const void* source, uint32_t length) {
  const uint32_t first = UsedUnits;
  uint8_t* at = Buffer.data + size_t(first) * kBlobUnitSize;
  const uint32_t whole = std::min(FreeUnits(), length / kBlobUnitSize);
  std::memcpy(at, source, size_t(whole) * kBlobUnitSize);
  uint32_t taken = whole;
  const uint32_t rest = length % kBlobUnitSize;
  // The partial unit goes in only after every whole one fitted. With 40 bytes and 2 free units,
  // the last 8 bytes stay out and the result is 2 instead of 3.
  if (rest != 0 && whole == length / kBlobUnitSize && FreeUnits() > whole) {
    uint8_t* last = at + size_t(whole) * kBlobUnitSize;
    std::memset(last, 0, kBlobUnitSize);
    std::memcpy(last, static_cast<const uint8_t*>(source) + size_t(whole) * kBlobUnitSize, rest);
    ++taken;
  }
  UsedUnits += taken;
  // Runs after the zero fill, so the padding of the last unit is encrypted with the data.
  if (taken > 0 && encrypter != nullptr) encrypter->Encrypt(at, taken * kBlobUnitSize);
  return taken;
}

uint32_t TDbiBlobWriteBuffer::PaddedBytes() {
  const uint32_t used = UsedUnits * kBlobUnitSize;
  const uint32_t padded = (used + kBackupPageSize - 1) / kBackupPageSize * kBackupPageSize;
  std::memset(Buffer.data + used, 0, padded - used);
  return padded;
}
