#pragma once

#include <cstdint>

#include "platform/dbi/media/media_processor_calls.h"

namespace plxmedia {

// The file of a check through the caller's callbacks from its start:
// Progress is asked before the first byte and after every further MiB; a
// false answer stops the check.
class CheckReader {
 public:
  static constexpr uint64_t kProgressStep = 1 << 20;

  explicit CheckReader(const TM4AStreamCallbacks& callbacks) : callbacks_(callbacks) {}
  // False when the file cannot be positioned at its start.
  bool Rewind() {
    callbacks_.Seek(callbacks_.Context, 0, 0);
    return callbacks_.Tell == nullptr || callbacks_.Tell(callbacks_.Context) == 0;
  }
  // Exactly `length` bytes, false at the end of the file or once stopped.
  bool ReadExactly(void* buffer, uint32_t length) {
    auto* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < length) {
      const uint32_t n = ReadSome(bytes + done, length - done);
      if (n == 0) return false;
      done += n;
    }
    return true;
  }
  // What one read gives, 1 to `length` bytes; 0 at the end of the file, after
  // a failed read or once stopped.
  uint32_t ReadSome(void* buffer, uint32_t length) {
    if (!GoOn()) return 0;
    const uint32_t n = callbacks_.Read(callbacks_.Context, buffer, length);
    if (n > length) return 0;
    read_ += n;
    return n;
  }
  bool AtEnd() {
    char byte;
    return GoOn() && callbacks_.Read(callbacks_.Context, &byte, 1) == 0;
  }
  bool Stopped() const { return stopped_; }

 private:
  bool GoOn() {
    if (!stopped_ && read_ >= next_progress_) {
      next_progress_ = read_ + kProgressStep;
      stopped_ = callbacks_.Progress != nullptr && !callbacks_.Progress(callbacks_.Context);
    }
    return !stopped_;
  }

  const TM4AStreamCallbacks& callbacks_;
  uint64_t read_ = 0;
  uint64_t next_progress_ = 0;
  bool stopped_ = false;
};

}  // namespace plxmedia
