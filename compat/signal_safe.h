#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compat/clock.h"

// Pieces a fatal-signal handler may use: only async-signal-safe calls, no
// allocation, no locks.

namespace compat {

// Text built in a fixed buffer; what does not fit is cut.
class SafeText {
 public:
  SafeText(char* buffer, size_t size) : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = '\0';
  }

  SafeText& Add(std::string_view text);
  SafeText& Add(char c);
  SafeText& Decimal(int64_t value);
  SafeText& Unsigned(uint64_t value);
  // Upper-case hexadecimal, at least `digits` digits.
  SafeText& Hex(uint64_t value, int digits);
  // Two-digit or blank-padded numbers of a time stamp.
  SafeText& Padded(unsigned value, int width, char fill);

  const char* data() const { return buffer_; }
  size_t size() const { return length_; }
  std::string_view view() const { return {buffer_, length_}; }
  void Clear() { Truncate(0); }
  void Truncate(size_t length);

 private:
  char* buffer_;
  size_t size_;
  size_t length_ = 0;
};

// Writes everything (EINTR retried); false on an error.
bool SafeWriteAll(int fd, const void* data, size_t length);
bool SafeWriteAll(int fd, std::string_view text);
// mkdir of every missing folder of `path` (a copy up to 4095 bytes is made).
bool SafeMakeDirectories(const char* path, mode_t mode);

// Broken-down time of seconds since 1970 (UTC arithmetic; add the zone offset first).
void SafeCalendarTime(int64_t seconds, CalendarTime& out);

}  // namespace compat
