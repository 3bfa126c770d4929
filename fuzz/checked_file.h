#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dbi/media/media_processor_calls.h"

// Bytes in memory as the file a media check reads through its callbacks.
class CheckedFile {
 public:
  CheckedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The four callbacks over this file (Progress always answers true).
  TM4AStreamCallbacks Callbacks() {
    TM4AStreamCallbacks callbacks{};
    callbacks.Size = sizeof callbacks;
    callbacks.Progress = [](void*) { return true; };
    callbacks.Read = [](void* context, void* buffer, uint32_t length) {
      auto& file = *static_cast<CheckedFile*>(context);
      const size_t n = file.position_ < file.size_ ? std::min<size_t>(length, file.size_ - file.position_) : 0;
      std::memcpy(buffer, file.data_ + file.position_, n);
      file.position_ += n;
      return static_cast<uint32_t>(n);
    };
    callbacks.Seek = [](void* context, uint32_t low, uint32_t high) {
      static_cast<CheckedFile*>(context)->position_ = static_cast<size_t>(uint64_t{high} << 32 | low);
    };
    callbacks.Tell = [](void* context) { return static_cast<int64_t>(static_cast<CheckedFile*>(context)->position_); };
    callbacks.Context = this;
    return callbacks;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};
