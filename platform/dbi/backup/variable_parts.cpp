#include "platform/dbi/backup/variable_parts.h"

#include <cstring>

#include "framework/base/exception.h"
#include "framework/base/processor_dispatch.h"

namespace {

[[noreturn]] void OutOfReach() { throw Zantor::ZantorException("Internal error: Variable part out of reach!", 0, 0); }

}  // namespace

uint32_t EncodeShortReference(uint32_t offset, uint32_t count) {
  if (offset >= (1u << 20) || count >= (1u << 12)) OutOfReach();
  return offset << 12 | count;
}

TVariablePart DecodeShortReference(uint32_t reference) { return {reference >> 12, reference & 0xFFF}; }

TLongReference EncodeLongReference(uint32_t offset, uint32_t length) {
  if (offset >= (1u << 20) || length >= (1u << 20)) OutOfReach();
  TLongReference reference;
  reference.W = (offset & 0xFFF) << 20 | length;
  reference.H = uint8_t(offset >> 12);
  return reference;
}

TVariablePart DecodeLongReference(const TLongReference& reference) {
  const uint32_t w = reference.W;
  return {(w >> 20) + uint32_t(reference.H) * 4096, w & 0xFFFFF};
}

MirraneCompatibility::TCompatReference EncodeCompatReference(uint32_t offset, uint32_t count) {
  if (offset % 4 != 0 || offset / 4 > 0xFFFF || count > 0xFFFF) OutOfReach();
  MirraneCompatibility::TCompatReference reference;
  reference.Count = uint16_t(count);
  reference.Offset = uint16_t(offset / 4);
  return reference;
}

TVariablePart DecodeCompatReference(const MirraneCompatibility::TCompatReference& reference) {
  return {uint32_t(reference.Offset) * 4, reference.Count};
}

std::optional<TVariablePart> UsablePart(TVariablePart part, uint32_t element_size, uint32_t max_count,
                                        uint32_t records_end, uint32_t data_size) {
  if (element_size == 0 || part.Offset < records_end || part.Offset >= data_size) return std::nullopt;
  uint32_t count = part.Count < max_count ? part.Count : max_count;
  const uint32_t fits = (data_size - part.Offset) / element_size;
  if (count > fits) count = fits;
  return TVariablePart{part.Offset, count};
}

SlotVariableArea::SlotVariableArea(uint8_t* area, uint32_t record_size, uint32_t size)
    : area_(area), record_size_(record_size), size_(size) {}

bool SlotVariableArea::Fits(uint32_t part_length) const {
  const uint64_t needed = uint64_t(count_) * record_size_ + record_size_ + used_ + part_length;
  return needed <= size_;
}

std::optional<uint32_t> SlotVariableArea::Append(const void* bytes, uint32_t length) {
  if (length == 0) return 0u;
  const uint32_t start = size_ - used_;
  if (const uint8_t* found = Zantor::FindPattern(area_ + start, used_, bytes, length)) {
    return uint32_t(found - area_);
  }
  if (!Fits(length)) return std::nullopt;
  used_ += length;
  std::memcpy(area_ + size_ - used_, bytes, length);
  return size_ - used_;
}
