#include "platform/dbi/registry/var_size_value.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/exception.h"

namespace Zantor {

TPlxRegVarSizeData::~TPlxRegVarSizeData() {
  std::free(data_);
}

bool TPlxRegVarSizeData::Write(const void* data, uint32_t size) {
  if (size == 0) {
    const bool changed = size_ != 0;
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    return changed;
  }
  if (size == size_ && std::memcmp(data_, data, size) == 0) return false;
  if (size != size_) {
    void* grown = std::realloc(data_, size);
    if (grown == nullptr) {
      const std::string context = "Zantor::TPlxRegVarSizeValue<" + std::to_string(Type()) + ">::Write";
      ThrowOutOfMemory(size, context.c_str());
    }
    data_ = static_cast<uint8_t*>(grown);
    size_ = size;
  }
  std::memmove(data_, data, size);
  return true;
}

}  // namespace Zantor
