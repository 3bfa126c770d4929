#include "compat/signal_safe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace compat {

SafeText& SafeText::Add(std::string_view text) {
  if (size_ == 0) return *this;
  const size_t room = size_ - 1 - length_;
  const size_t count = text.size() < room ? text.size() : room;
  memcpy(buffer_ + length_, text.data(), count);
  length_ += count;
  buffer_[length_] = '\0';
  return *this;
}

SafeText& SafeText::Add(char c) {
  return Add(std::string_view(&c, 1));
}

SafeText& SafeText::Unsigned(uint64_t value) {
  char digits[24];
  int count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return Add(std::string_view(digits + sizeof digits - count, static_cast<size_t>(count)));
}

SafeText& SafeText::Decimal(int64_t value) {
  if (value < 0) {
    Add('-');
    return Unsigned(0 - static_cast<uint64_t>(value));
  }
  return Unsigned(static_cast<uint64_t>(value));
}

SafeText& SafeText::Hex(uint64_t value, int digits) {
  char text[16];
  int count = 0;
  do {
    text[15 - count++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0 && count < 16);
  while (count < digits && count < 16) text[15 - count++] = '0';
  return Add(std::string_view(text + 16 - count, static_cast<size_t>(count)));
}

SafeText& SafeText::Padded(unsigned value, int width, char fill) {
  char text[12];
  int count = 0;
  do {
    text[11 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 12);
  while (count < width && count < 12) text[11 - count++] = fill;
  return Add(std::string_view(text + 12 - count, static_cast<size_t>(count)));
}

void SafeText::Truncate(size_t length) {
  if (length >= length_) return;
  length_ = length;
  buffer_[length_] = '\0';
}

bool SafeWriteAll(int fd, const void* data, size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool SafeWriteAll(int fd, std::string_view text) {
  return SafeWriteAll(fd, text.data(), text.size());
}

bool SafeMakeDirectories(const char* path, mode_t mode) {
  char copy[4096];
  const size_t length = strlen(path);
  if (length == 0 || length >= sizeof copy) return false;
  memcpy(copy, path, length + 1);
  for (size_t i = 1; i <= length; ++i) {
    if (copy[i] != '/' && copy[i] != '\0') continue;
    const char kept = copy[i];
    copy[i] = '\0';
    if (mkdir(copy, mode) != 0 && errno != EEXIST) return false;
    copy[i] = kept;
  }
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void SafeCalendarTime(int64_t seconds, CalendarTime& out) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  out.millisecond = 0;
  out.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Civil date of a day count (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
  const bool leap = (out.year % 4 == 0 && out.year % 100 != 0) || out.year % 400 == 0;
  static const int kStart[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  out.day_of_year = kStart[out.month - 1] + out.day - 1 + (leap && out.month > 2 ? 1 : 0);
}

}  // namespace compat
