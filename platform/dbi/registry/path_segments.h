#pragma once

#include <cstring>

#include "platform/dbi/registry/reg_name.h"

// The segments of a tree path: one leading "/" is skipped, the rest is split
// at "/"; two slashes in a row give an empty segment (the empty name); a
// segment is cut to 255 bytes. A null path is empty.

namespace Zantor {

class PathSegments {
 public:
  explicit PathSegments(const char* path) : rest_(path != nullptr ? path : "") {
    if (*rest_ == '/') ++rest_;
    done_ = *rest_ == '\0';
  }

  // Moves to the next segment; false after the last.
  bool Next() {
    if (done_) return false;
    const char* end = std::strchr(rest_, '/');
    const size_t length = end != nullptr ? static_cast<size_t>(end - rest_) : std::strlen(rest_);
    const size_t kept = length < static_cast<size_t>(kMaxNameLength) ? length : static_cast<size_t>(kMaxNameLength);
    std::memcpy(segment_, rest_, kept);
    segment_[kept] = '\0';
    rest_ += length;
    if (end != nullptr) {
      ++rest_;
    } else {
      done_ = true;
    }
    return true;
  }

  const char* Segment() const { return segment_; }

 private:
  const char* rest_;
  bool done_;
  char segment_[kMaxNameLength + 1] = {};
};

}  // namespace Zantor
