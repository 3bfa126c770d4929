#include "framework/base/system_time.h"

#include <chrono>

#include "compat/clock.h"

namespace Zantor {

bool operator==(const SystemTime& a, const SystemTime& b) {
  return a.year == b.year && a.month == b.month && a.day_of_week == b.day_of_week && a.day == b.day &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Civil-date arithmetic on days since 0000-03-01, shifted to 1601-01-01.
namespace {
constexpr int64_t kDaysTo1601 = 584694;  // 0000-03-01 .. 1601-01-01
}

int64_t DaysFromCivil(int year, int month, int day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - kDaysTo1601;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  const int64_t z = days + kDaysTo1601;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = m;
  *day = d;
}

bool SystemTimeToFileTime(const SystemTime& t, FileTime* out) {
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.month, t.year) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.milliseconds > 999) {
    return false;
  }
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  const int64_t ms = days * kMillisecondsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.milliseconds;
  *out = FileTime::From(static_cast<uint64_t>(ms) * 10000u);
  return true;
}

bool FileTimeToSystemTime(const FileTime& time, SystemTime* out) {
  const uint64_t value = time.Value();
  if (value >= 0x8000000000000000ull) return false;
  const int64_t ms = static_cast<int64_t>(value / 10000u);
  const int64_t days = ms / kMillisecondsPerDay;
  int64_t rest = ms % kMillisecondsPerDay;
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  out->year = static_cast<uint16_t>(year);
  out->month = static_cast<uint16_t>(month);
  out->day = static_cast<uint16_t>(day);
  out->day_of_week = static_cast<uint16_t>((days + 1) % 7);
  out->milliseconds = static_cast<uint16_t>(rest % 1000);
  rest /= 1000;
  out->second = static_cast<uint16_t>(rest % 60);
  rest /= 60;
  out->minute = static_cast<uint16_t>(rest % 60);
  out->hour = static_cast<uint16_t>(rest / 60);
  return true;
}

FileTime GetSystemTimeAsFileTime() {
  using FileTimeUnits = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  const int64_t units = std::chrono::duration_cast<FileTimeUnits>(compat::Now().time_since_epoch()).count();
  return FileTime::From(static_cast<uint64_t>(units + kUnixEpochMilliseconds * 10000));
}

}  // namespace Zantor
