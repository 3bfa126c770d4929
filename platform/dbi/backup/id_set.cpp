#include "platform/dbi/backup/id_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/base/exception.h"

bool (*TIdSet16::RefuseAllocationForTest)(uint64_t bytes) = nullptr;

namespace {

void* Allocate(void* old, uint64_t bytes) {
  if (TIdSet16::RefuseAllocationForTest != nullptr && TIdSet16::RefuseAllocationForTest(bytes)) return nullptr;
  return std::realloc(old, bytes);
}

}  // namespace

TIdSet16::~TIdSet16() { Release(); }

void TIdSet16::Release() {
  switch (Mode()) {
    case kSorted:
      std::free(sorted_);
      break;
    case kBits:
      std::free(bits_);
      break;
    default:
      break;
  }
  sorted_ = nullptr;
  word_ = 0;
}

const uint16_t* TIdSet16::Offsets() const {
  switch (Mode()) {
    case kInline:
      return inline_;
    case kSorted:
      return sorted_;
    default:
      return nullptr;
  }
}

bool TIdSet16::Contains(uint16_t offset) const {
  if (Mode() == kBits) return bits_->Test(offset);
  const uint16_t* offsets = Offsets();
  if (offsets == nullptr) return false;
  return std::binary_search(offsets, offsets + Count(), offset);
}

bool TIdSet16::InsertBit(uint16_t offset) {
  if (bits_->Set(offset)) return false;
  SetWord(Count() + 1, kBits);
  return true;
}

void TIdSet16::InsertSorted(uint16_t* offsets, uint32_t at, uint16_t offset) {
  const uint32_t count = Count();
  std::memmove(offsets + at + 1, offsets + at, size_t(count - at) * sizeof(uint16_t));
  offsets[at] = offset;
  SetWord(count + 1, Mode());
}

bool TIdSet16::Insert(uint16_t offset) {
  const uint8_t mode = Mode();
  if (mode == kBits) return InsertBit(offset);
  if (mode != kInline && mode != kSorted) throw Zantor::ZantorException(kIdSetInvalidMode, 0, 0);

  const uint32_t count = Count();
  uint16_t* offsets = mode == kInline ? inline_ : sorted_;
  const uint32_t at = uint32_t(std::lower_bound(offsets, offsets + count, offset) - offsets);
  if (at < count && offsets[at] == offset) return false;

  if (mode == kInline) {
    if (count < 2) {
      InsertSorted(inline_, at, offset);
      return true;
    }
    constexpr uint64_t kBytes = 3 * sizeof(uint16_t);
    auto* array = static_cast<uint16_t*>(Allocate(nullptr, kBytes));
    if (array == nullptr) Zantor::ThrowOutOfMemory(kBytes, "TIdSet16::Insert");
    array[0] = inline_[0];
    array[1] = inline_[1];
    sorted_ = array;
    SetWord(count, kSorted);
    InsertSorted(sorted_, at, offset);
    return true;
  }

  if (count >= kMaxSorted) {
    constexpr uint64_t kBytes = sizeof(BitArray);
    auto* bits = static_cast<BitArray*>(Allocate(nullptr, kBytes));
    if (bits == nullptr) Zantor::ThrowOutOfMemory(kBytes, "TIdSet16::Insert");
    bits->ClearAll();
    for (uint32_t i = 0; i < count; ++i) bits->Set(sorted_[i]);
    std::free(sorted_);
    bits_ = bits;
    SetWord(count, kBits);
    return InsertBit(offset);
  }

  const uint64_t bytes = uint64_t(count + 1) * sizeof(uint16_t);
  auto* grown = static_cast<uint16_t*>(Allocate(sorted_, bytes));
  if (grown == nullptr) Zantor::ThrowOutOfMemory(bytes, "TIdSet16::Insert");
  sorted_ = grown;
  InsertSorted(sorted_, at, offset);
  return true;
}

bool TIdSet::Insert(int64_t id) {
  const int64_t key = int64_t(uint64_t(id) & ~uint64_t(0xFFFF));
  TIdSet16& block = blocks_.try_emplace(key).first->second;
  if (!block.Insert(uint16_t(uint64_t(id) - uint64_t(key)))) return false;
  ++count_;
  return true;
}
