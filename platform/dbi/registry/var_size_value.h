#pragma once

#include <cstdint>

#include "platform/dbi/registry/reg_base.h"
#include "platform/dbi/registry/reg_stream.h"

// Values of the types 12, 13, 18 and 19: a buffer of exactly the stored byte
// count, none while the value is empty (as every new one is).

namespace Zantor {

class TPlxRegNode;

class TPlxRegVarSizeData : public TPlxRegBase {
 public:
  ~TPlxRegVarSizeData() override;

  const uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }

  // Stores the bytes; true when the content changed. Size 0 frees the buffer.
  // A failed allocation raises the out-of-memory error with the size and
  // "Zantor::TPlxRegVarSizeValue<N>::Write", N the type.
  bool Write(const void* data, uint32_t size);
  // Reads a payload (count, bytes) that replaces the stored one; marks the
  // node (unless marked) when it differs. A count beyond what the stream can
  // still deliver raises its end-of-data error before anything is allocated.
  void LoadValue(TPlxRegInStream& stream, TPlxRegNode* node);

 protected:
  TPlxRegVarSizeData(TPlxRegNodeType type, const char* name) : TPlxRegBase(type, name) {}

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

template <int N>
class TPlxRegVarSizeValue : public TPlxRegVarSizeData {
  static_assert(N == ntString || N == ntBytes || N == ntWideString || N == ntWords);

 public:
  explicit TPlxRegVarSizeValue(const char* name) : TPlxRegVarSizeData(static_cast<TPlxRegNodeType>(N), name) {}
};

// The var-size part of a value of type 12, 13, 18 or 19; null for other types.
inline TPlxRegVarSizeData* AsVarSize(TPlxRegBase* value) {
  return IsVarSizeType(value->Type()) ? static_cast<TPlxRegVarSizeData*>(value) : nullptr;
}
inline const TPlxRegVarSizeData* AsVarSize(const TPlxRegBase* value) {
  return IsVarSizeType(value->Type()) ? static_cast<const TPlxRegVarSizeData*>(value) : nullptr;
}

}  // namespace Zantor
