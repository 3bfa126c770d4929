#pragma once

#include <cstdint>
#include <optional>

#include "platform/dbi/backup/backup_format.h"

// References from a slot's records to their variable parts (ID lists and
// texts at the end of the slot data area), and the variable area itself.
//
//   short reference  uint32: bits 0-11 element count, bits 12-31 byte offset
//   long reference   uint32 w, uint8 h: length in bytes w & 0xFFFFF,
//                    byte offset (w >> 20) + h x 4096
//   older reference  uint16 element count, uint16 offset in 4-byte units
//
// Offsets count from the start of the slot data area.

// A part as a reference names it: byte offset and count (elements, or bytes
// for the long reference).
struct TVariablePart {
  uint32_t Offset = 0;
  uint32_t Count = 0;
  bool operator==(const TVariablePart&) const = default;
};

// The encoders raise "Internal error: Variable part out of reach!" for an
// offset or count that does not fit the form (the older form also for an
// offset that is not a multiple of 4).
uint32_t EncodeShortReference(uint32_t offset, uint32_t count);
TVariablePart DecodeShortReference(uint32_t reference);
TLongReference EncodeLongReference(uint32_t offset, uint32_t length);
TVariablePart DecodeLongReference(const TLongReference& reference);
MirraneCompatibility::TCompatReference EncodeCompatReference(uint32_t offset, uint32_t count);
TVariablePart DecodeCompatReference(const MirraneCompatibility::TCompatReference& reference);

// The part as far as a reader may use it: none unless its first byte lies at
// or after the record area (records_end) and before the end of the data area;
// else the count capped at max_count and then at the whole elements that fit
// before data_size.
std::optional<TVariablePart> UsablePart(TVariablePart part, uint32_t element_size, uint32_t max_count,
                                        uint32_t records_end, uint32_t data_size);

// The variable area of one slot data area during writing: parts grow down
// from the end; records lie from offset 0 at count x record size.
class SlotVariableArea {
 public:
  SlotVariableArea(uint8_t* area, uint32_t record_size, uint32_t size = kSlotDataSize);

  uint32_t Used() const { return used_; }
  uint32_t RecordCount() const { return count_; }
  uint32_t RecordSize() const { return record_size_; }
  uint32_t Size() const { return size_; }
  void SetRecordCount(uint32_t count) { count_ = count; }

  // count x size + size + used + part length <= the area's size.
  bool Fits(uint32_t part_length = 0) const;
  // The offset of the part: the lowest offset at which the used area already
  // holds the same bytes, else a new copy below the used area. None when a
  // new copy does not fit (nothing changes). A part of length 0 is offset 0.
  std::optional<uint32_t> Append(const void* bytes, uint32_t length);

 private:
  uint8_t* area_;
  uint32_t record_size_;
  uint32_t size_;
  uint32_t used_ = 0;
  uint32_t count_ = 0;
};
