#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/deliverable.h"
#include "framework/base/system_time.h"

// Date and time texts: the one grammar the framework reads, the modes it
// writes, and time-zone bias texts. Functions whose older form differs take
// the form as their last argument (default: the deliverable's).

namespace Zantor {

// TZantorDateTimeStrMode bits.
inline constexpr uint32_t dtsmModeMask = 0xFF;
inline constexpr uint32_t dtsmDateTime = 0;
inline constexpr uint32_t dtsmDate = 1;
inline constexpr uint32_t dtsmTime = 2;
inline constexpr uint32_t dtsmLongDate = 0x100;
inline constexpr uint32_t dtsmNoSeconds = 0x200;
inline constexpr uint32_t dtsmWeekday = 0x400;
inline constexpr uint32_t dtsmNoMilliseconds = 0x800;
inline constexpr uint32_t dtsmAutoPrecision = 0x1000;
inline constexpr uint32_t dtsmQuoted = 0x2000;
inline constexpr uint32_t dtsmFormatMask = 0xFF0000;
inline constexpr uint32_t dtsmFormatLocale = 0;
inline constexpr uint32_t dtsmFormatSlash = 0x10000;
inline constexpr uint32_t dtsmFormatDash = 0x20000;

// Precision reported by ParseDateTimeString.
inline constexpr int kPrecisionMilliseconds = 0;
inline constexpr int kPrecisionSeconds = 1;
inline constexpr int kPrecisionMinutes = 2;
inline constexpr int kPrecisionDate = 3;

inline DateTextForm DefaultDateTextForm() {
  return CurrentDeliverable().date_text;
}

// Parses into `out` (day of week 0); a failure leaves the parts read so far in
// `out`. With `consumed` the text may go on after the date and time.
void ParseDateTimeString(std::u16string_view text, SystemTime* out, int* consumed, int* precision,
                         DateTextForm form = DefaultDateTextForm());
SystemTime ParseDateTimeString(std::u16string_view text, int* consumed = nullptr, int* precision = nullptr,
                               DateTextForm form = DefaultDateTextForm());
// "$" and hexadecimal digits: a raw file time value; false without "$", digits or for 0.
bool ParseHexDateTime(std::u16string_view text, uint64_t* value, int* consumed = nullptr);
// The whole text must be a date and time.
SystemTime StrToSystemTime(const std::string& text, DateTextForm form = DefaultDateTextForm());
FileTime StrToFileTime(const std::string& text, DateTextForm form = DefaultDateTextForm());

// Bias in minutes (UTC = local + bias) from "+05:30", "GMT -03:30", ...
int16_t StrToBias(std::u16string_view text, int* consumed = nullptr, DateTextForm form = DefaultDateTextForm());
// Writes prefix, sign, hours and minutes; returns the characters written.
size_t BiasToStr(char* out, size_t size, int16_t bias, const char* prefix, DateTextForm form = DefaultDateTextForm());
size_t BiasToStr(char16_t* out, size_t size, int16_t bias, const char16_t* prefix,
                 DateTextForm form = DefaultDateTextForm());
std::string BiasToStr(int16_t bias, const char* prefix, DateTextForm form = DefaultDateTextForm());

// Characters written without the terminating zero; a too small buffer raises SystemException.
size_t DateTimeToStrA(char* out, size_t size, const SystemTime& time, uint32_t mode,
                      DateTextForm form = DefaultDateTextForm());
size_t DateTimeToStrW(char16_t* out, size_t size, const SystemTime& time, uint32_t mode,
                      DateTextForm form = DefaultDateTextForm());
// The fixed formats only.
size_t SystemTimeToSQLStr(char* out, size_t size, const SystemTime& time, uint32_t mode,
                          DateTextForm form = DefaultDateTextForm());
// The locale format is TZantorDateTime::SystemTimeToStr (date_time.h).

// The slash format of a date and time with the mode's other bits (64 characters at most).
std::string FormatTime(const SystemTime& time, uint32_t mode);
std::string FileTimeToText(const FileTime& time, uint32_t mode);

// Safe string calls: the result is the HRESULT (0); a negative one raises
// SystemException with it and the function's name. A too small buffer is
// 0x8007007A, a zero size 0x80070057.
inline constexpr int32_t kHresultInsufficientBuffer = static_cast<int32_t>(0x8007007A);
inline constexpr int32_t kHresultInvalidParameter = static_cast<int32_t>(0x80070057);
int32_t CheckedStringCchCopyEx(char* dest, size_t size, const char* source, char** end, size_t* remaining,
                               uint32_t flags);
int32_t CheckedStringCchCopyEx(char16_t* dest, size_t size, const char16_t* source, char16_t** end,
                               size_t* remaining, uint32_t flags);
int32_t CheckedStringCchPrintfEx(char* dest, size_t size, char** end, size_t* remaining, uint32_t flags,
                                 const char* format, ...) __attribute__((format(printf, 6, 7)));

}  // namespace Zantor
