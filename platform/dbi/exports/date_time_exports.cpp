// The PlxZantorDateTime_ exports: the framework's calendar and date/time
// texts for programs that link the library, in the current text form.
#include <cstdint>
#include <string>

#include "framework/base/calendar.h"
#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "framework/base/system_time.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

constexpr Zantor::DateTextForm kForm = Zantor::DateTextForm::kCurrent;

Zantor::SystemTime FromRecord(const SYSTEMTIME& record) {
  Zantor::SystemTime time;
  time.year = record.Year;
  time.month = record.Month;
  time.day_of_week = record.DayOfWeek;
  time.day = record.Day;
  time.hour = record.Hour;
  time.minute = record.Minute;
  time.second = record.Second;
  time.milliseconds = record.Milliseconds;
  return time;
}

SYSTEMTIME ToRecord(const Zantor::SystemTime& time) {
  return SYSTEMTIME{time.year, time.month, time.day_of_week, time.day,
                    time.hour, time.minute, time.second, time.milliseconds};
}

Zantor::TimeZoneInfo FromRecord(const TIME_ZONE_INFORMATION& record) {
  Zantor::TimeZoneInfo zone;
  zone.bias = record.Bias;
  std::char_traits<char16_t>::copy(zone.standard_name, record.StandardName, 32);
  zone.standard_date = FromRecord(record.StandardDate);
  zone.standard_bias = record.StandardBias;
  std::char_traits<char16_t>::copy(zone.daylight_name, record.DaylightName, 32);
  zone.daylight_date = FromRecord(record.DaylightDate);
  zone.daylight_bias = record.DaylightBias;
  return zone;
}

// A missing buffer has no room.
size_t Room(const void* buffer, int32_t size) {
  return buffer == nullptr || size < 0 ? 0 : static_cast<size_t>(size);
}

const Zantor::SystemTime& Required(const ExportCall& call, const SYSTEMTIME* record, Zantor::SystemTime& time) {
  if (record == nullptr) Zantor::ThrowInvalidParameter("SystemTime", call.ExportName());
  time = FromRecord(*record);
  return time;
}

// Out values are written only when the whole parse succeeded.
void ParseInto(std::u16string_view text, SYSTEMTIME* time, int32_t* consumed, int32_t* precision) {
  Zantor::SystemTime parsed;
  int used = 0;
  int got = 0;
  Zantor::ParseDateTimeString(text, &parsed, consumed != nullptr ? &used : nullptr, &got, kForm);
  if (time != nullptr) *time = ToRecord(parsed);
  if (consumed != nullptr) *consumed = used;
  if (precision != nullptr) *precision = got;
}

void BiasInto(std::u16string_view text, int16_t* bias, int32_t* consumed) {
  int used = 0;
  const int16_t value = Zantor::StrToBias(text, consumed != nullptr ? &used : nullptr, kForm);
  if (bias != nullptr) *bias = value;
  if (consumed != nullptr) *consumed = used;
}

int16_t LowWord(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int LowByte(int32_t value) {
  return value & 0xFF;
}

template <class Char>
bool TimeToText(const char* export_name, Char* buffer, int32_t size, int32_t* written, const SYSTEMTIME* record,
                uint32_t mode) {
  if (written != nullptr) *written = 0;
  return ExportGuard(export_name, [&](const ExportCall& call) {
    Zantor::SystemTime time;
    size_t count;
    if constexpr (sizeof(Char) == 1) {
      count = Zantor::DateTimeToStrA(buffer, Room(buffer, size), Required(call, record, time), mode, kForm);
    } else {
      count = Zantor::DateTimeToStrW(buffer, Room(buffer, size), Required(call, record, time), mode, kForm);
    }
    if (written != nullptr) *written = static_cast<int32_t>(count);
  });
}

template <class Char>
bool BiasToText(const char* export_name, Char* buffer, int32_t size, int32_t* written, int32_t bias,
                const Char* prefix) {
  if (written != nullptr) *written = 0;
  return ExportGuard(export_name, [&] {
    const size_t count = Zantor::BiasToStr(buffer, Room(buffer, size), LowWord(bias), prefix, kForm);
    if (written != nullptr) *written = static_cast<int32_t>(count);
  });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxZantorDateTime_CalcTzBias(int16_t* bias, int32_t mode, uint64_t time,
                                             const TIME_ZONE_INFORMATION* zone) {
  return ExportGuard("PlxZantorDateTime_CalcTzBias", [&] {
    int16_t value;
    if (zone != nullptr) {
      const Zantor::TimeZoneInfo info = FromRecord(*zone);
      value = Zantor::GetTimeZoneBias(mode, &info, time);
    } else {
      value = Zantor::GetTimeZoneBias(mode, nullptr, time);
    }
    if (bias != nullptr) *bias = value;
  });
}

PLXDBI_API bool PlxZantorDateTime_SQLStrToSystemTimeA(SYSTEMTIME* time, const char* text, int32_t* consumed,
                                                      int32_t* precision) {
  return ExportGuard("PlxZantorDateTime_SQLStrToSystemTimeA", [&] {
    ParseInto(Zantor::AnsiToWide(CallerText(text, -1)), time, consumed, precision);
  });
}

PLXDBI_API bool PlxZantorDateTime_SQLStrToSystemTimeW(SYSTEMTIME* time, const char16_t* text, int32_t* consumed,
                                                      int32_t* precision) {
  return ExportGuard("PlxZantorDateTime_SQLStrToSystemTimeW",
                     [&] { ParseInto(CallerText(text, -1), time, consumed, precision); });
}

PLXDBI_API bool PlxZantorDateTime_SystemTimeToStrA(char* buffer, int32_t size, int32_t* written,
                                                   const SYSTEMTIME* time, TZantorDateTimeStrMode mode) {
  return TimeToText("PlxZantorDateTime_SystemTimeToStrA", buffer, size, written, time, mode);
}

PLXDBI_API bool PlxZantorDateTime_SystemTimeToStrW(char16_t* buffer, int32_t size, int32_t* written,
                                                   const SYSTEMTIME* time, TZantorDateTimeStrMode mode) {
  return TimeToText("PlxZantorDateTime_SystemTimeToStrW", buffer, size, written, time, mode);
}

PLXDBI_API bool PlxZantorDateTime_BiasToStrA(char* buffer, int32_t size, int32_t* written, int32_t bias,
                                             const char* prefix) {
  return BiasToText("PlxZantorDateTime_BiasToStrA", buffer, size, written, bias, prefix);
}

PLXDBI_API bool PlxZantorDateTime_BiasToStrW(char16_t* buffer, int32_t size, int32_t* written, int32_t bias,
                                             const char16_t* prefix) {
  return BiasToText("PlxZantorDateTime_BiasToStrW", buffer, size, written, bias, prefix);
}

PLXDBI_API bool PlxZantorDateTime_StrToBiasA(int16_t* bias, const char* text, int32_t* consumed) {
  return ExportGuard("PlxZantorDateTime_StrToBiasA",
                     [&] { BiasInto(Zantor::AnsiToWide(CallerText(text, -1)), bias, consumed); });
}

PLXDBI_API bool PlxZantorDateTime_StrToBiasW(int16_t* bias, const char16_t* text, int32_t* consumed) {
  return ExportGuard("PlxZantorDateTime_StrToBiasW", [&] { BiasInto(CallerText(text, -1), bias, consumed); });
}

PLXDBI_API bool PlxZantorDateTime_EasterSunday(uint32_t year, int32_t* month, int32_t* day) {
  return ExportGuard("PlxZantorDateTime_EasterSunday", [&] {
    const Zantor::MonthDay date = Zantor::EasterSunday(year);
    if (month != nullptr) *month = date.month;
    if (day != nullptr) *day = date.day;
  });
}

PLXDBI_API bool PlxZantorDateTime_DateFromDateOffset(int32_t year, int32_t month, int32_t day, int32_t offset,
                                                     int32_t* new_year, int32_t* new_month, int32_t* new_day,
                                                     bool* result) {
  return ExportGuard("PlxZantorDateTime_DateFromDateOffset", [&] {
    int y = year, m = month, d = day;
    const bool done = Zantor::DateFromDateOffset(&y, &m, &d, offset);
    if (new_year != nullptr) *new_year = y;
    if (new_month != nullptr) *new_month = m;
    if (new_day != nullptr) *new_day = d;
    if (result != nullptr) *result = done;
  });
}

PLXDBI_API bool PlxZantorDateTime_WeekdayNInMonth(int32_t year, int32_t month, int32_t n, int32_t weekday,
                                                  int32_t* day, bool* result) {
  return ExportGuard("PlxZantorDateTime_WeekdayNInMonth", [&] {
    int found = 0;
    const bool valid = Zantor::WeekdayNInMonth(year, month, n, LowByte(weekday), &found);
    if (valid && day != nullptr) *day = found;
    if (result != nullptr) *result = valid;
  });
}

PLXDBI_API bool PlxZantorDateTime_WeekdayNBeforeAfterDate(int32_t year, int32_t month, int32_t day, int32_t n,
                                                          int32_t weekday, int32_t offset, int32_t* new_year,
                                                          int32_t* new_month, int32_t* new_day, bool* result) {
  return ExportGuard("PlxZantorDateTime_WeekdayNBeforeAfterDate", [&] {
    int y = year, m = month, d = day;
    const bool valid = Zantor::WeekdayNBeforeAfterDate(&y, &m, &d, n, LowByte(weekday), offset);
    if (valid) {
      if (new_year != nullptr) *new_year = y;
      if (new_month != nullptr) *new_month = m;
      if (new_day != nullptr) *new_day = d;
    }
    if (result != nullptr) *result = valid;
  });
}

}  // extern "C"
