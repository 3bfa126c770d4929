#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/base/huge_stream.h"
#include "platform/dbi/backup/backup_format.h"

struct TPlxFactory;
struct TMrvFactory;
template <class Factory>
class TZBKBackupReader;

// One cluster of a backup file as the reader's walk reads it: the cluster
// header, then its slot headers in one read, each decrypted with its own
// position.
template <class Factory>
class TSlotHeaderBuffer {
 public:
  using ClusterHeader = typename Factory::ClusterHeader;
  using SlotHeader = typename Factory::SlotHeader;

  TSlotHeaderBuffer() = default;
  TSlotHeaderBuffer(const TSlotHeaderBuffer&) = delete;
  TSlotHeaderBuffer& operator=(const TSlotHeaderBuffer&) = delete;
  ~TSlotHeaderBuffer();

  // False when the cluster header cannot be read whole or is not valid, or
  // when its slot headers would pass the end of the file.
  bool Read(TZBKBackupReader<Factory>& reader, Zantor::THugeHandleStream& stream, uint64_t position);

  const ClusterHeader& Header() const { return header_; }
  uint32_t SlotCount() const { return count_; }
  const SlotHeader& Slot(uint32_t i) const { return reinterpret_cast<const SlotHeader*>(area_.get())[i]; }

 private:
  struct TFree {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  Zantor::TOverlappedStruct read_;
  ClusterHeader header_{};
  std::unique_ptr<uint8_t, TFree> area_;
  size_t capacity_ = 0;
  uint32_t count_ = 0;
};
