#include "framework/base/date_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <langinfo.h>
#include <locale.h>

#include "compat/win_error.h"
#include "framework/base/calendar.h"
#include "framework/base/date_time.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

[[noreturn]] void Raise(const std::string& message, int32_t code) {
  throw EZantorDateTime(message, code);
}

// Reads the grammar of date, time and bias texts.
class Scanner {
 public:
  Scanner(std::u16string_view text, DateTextForm form) : text_(text), older_(form == DateTextForm::kOlder) {}

  bool older() const { return older_; }
  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : text_[pos_]; }
  bool PeekDigit() const { return Peek() >= u'0' && Peek() <= u'9'; }
  void Skip() { ++pos_; }
  void SkipSpaces() {
    while (Peek() == u' ') ++pos_;
  }
  bool Accept(char16_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Skips a word of ASCII letters in any case.
  bool AcceptWordNoCase(const char* word) {
    const size_t n = std::strlen(word);
    if (text_.size() - pos_ < n) return false;
    for (size_t i = 0; i < n; ++i) {
      char16_t c = text_[pos_ + i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      if (c != static_cast<char16_t>(word[i])) return false;
    }
    pos_ += n;
    return true;
  }
  void Expect(char c) {
    if (!Accept(static_cast<char16_t>(c))) Raise(Printf("'%c' expected.", c), 10);
  }

  // At most `digits` decimal digits, at least one, within [low, high].
  int Number(int digits, const char* part, int low, int high, int32_t code) {
    int value = 0;
    int count = 0;
    while (count < digits && PeekDigit()) {
      value = value * 10 + (Peek() - u'0');
      ++pos_;
      ++count;
    }
    if (count == 0 || value < low || value > high) {
      Raise(older_ ? Printf("Invalid %s part in date/time string. Expected a number from %d to %d.", part, low, high)
                   : Printf("Invalid %s part in date/time string. Expected a number from %u to %u.", part,
                            unsigned(low), unsigned(high)),
            code);
    }
    return value;
  }

 private:
  std::u16string_view text_;
  bool older_;
  size_t pos_ = 0;
};

void RaiseEndExpected(const char* hint) {
  Raise(Printf("End of date/time string or \"%s\" expected.", hint), 12);
}

}  // namespace

void ParseDateTimeString(std::u16string_view text, SystemTime* out, int* consumed, int* precision,
                         DateTextForm form) {
  *out = SystemTime{};
  Scanner s(text, form);
  s.SkipSpaces();
  out->year = static_cast<uint16_t>(s.Number(4, "year", 1601, 9999, 3));
  char separator;
  if (s.older()) {
    s.Expect('/');
    separator = '/';
  } else if (s.Accept(u'/')) {
    separator = '/';
  } else if (s.Accept(u'-')) {
    separator = '-';
  } else {
    Raise(Printf("'%c' or '%c' expected.", '/', '-'), 10);
  }
  out->month = static_cast<uint16_t>(s.Number(2, "month", 1, 12, 4));
  s.Expect(separator);
  out->day = static_cast<uint16_t>(s.Number(2, "day", 1, DaysInMonth(out->month, out->year), 5));
  int got = kPrecisionDate;
  const char* hint = "Hour";
  if (!s.AtEnd()) {
    bool after_t = false;
    if (s.older()) {
      s.Expect(' ');
      s.SkipSpaces();
    } else if (s.Accept(u' ')) {
      s.SkipSpaces();
    } else if (s.Accept(u'T')) {
      after_t = true;
    } else {
      Raise(Printf("'%c' or '%c' expected.", ' ', 'T'), 10);
    }
    if (!s.PeekDigit()) {
      if (after_t) Raise(std::string("Time expected after T separator."), 14);
    } else {
      out->hour = static_cast<uint16_t>(s.Number(2, "hour", 0, 23, 6));
      s.Expect(':');
      out->minute = static_cast<uint16_t>(s.Number(2, "minute", 0, 59, 7));
      got = kPrecisionMinutes;
      hint = ":Seconds";
      if (s.Accept(u':')) {
        out->second = static_cast<uint16_t>(s.Number(2, "second", 0, 59, 8));
        got = kPrecisionSeconds;
        hint = s.older() ? ",Milliseconds" : ",Milliseconds or .Milliseconds";
        if (s.Accept(u',') || (!s.older() && s.Accept(u'.'))) {
          out->milliseconds = static_cast<uint16_t>(s.Number(3, "millisecond", 0, 999, 9));
          got = kPrecisionMilliseconds;
        }
      }
    }
  }
  if (precision) *precision = got;
  if (consumed) {
    *consumed = static_cast<int>(s.pos());
    return;
  }
  s.SkipSpaces();
  if (!s.AtEnd()) RaiseEndExpected(hint);
}

SystemTime ParseDateTimeString(std::u16string_view text, int* consumed, int* precision, DateTextForm form) {
  SystemTime time;
  ParseDateTimeString(text, &time, consumed, precision, form);
  return time;
}

bool ParseHexDateTime(std::u16string_view text, uint64_t* value, int* consumed) {
  Scanner s(text, DateTextForm::kCurrent);
  if (!s.Accept(u'$')) return false;
  uint64_t result = 0;
  int digits = 0;
  for (;; s.Skip(), ++digits) {
    const char16_t c = s.Peek();
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    result = (result << 4) | static_cast<uint64_t>(digit);
  }
  if (digits == 0 || result == 0) return false;
  if (consumed) {
    *consumed = static_cast<int>(s.pos());
  } else {
    s.SkipSpaces();
    if (!s.AtEnd()) Raise(std::string("End of date/time string expected."), 12);
  }
  *value = result;
  return true;
}

SystemTime StrToSystemTime(const std::string& text, DateTextForm form) {
  return ParseDateTimeString(AnsiToWide(text), nullptr, nullptr, form);
}

FileTime StrToFileTime(const std::string& text, DateTextForm form) {
  const SystemTime time = StrToSystemTime(text, form);
  FileTime file_time;
  if (!SystemTimeToFileTime(time, &file_time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::SystemTimeToFileTime");
  }
  return file_time;
}

int16_t StrToBias(std::u16string_view text, int* consumed, DateTextForm form) {
  Scanner s(text, form);
  s.SkipSpaces();
  if (!s.AcceptWordNoCase("UTC") && !s.AcceptWordNoCase("GMT") && s.older()) {
    Raise(std::string("UTC or GMT in date/time string expected."), 11);
  }
  s.SkipSpaces();
  bool negative = false;
  if (s.Accept(u'-')) {
    negative = true;
  } else {
    s.Accept(u'+');
  }
  s.SkipSpaces();
  const int hours = s.Number(2, "hour", 0, s.older() ? 13 : 14, 6);
  s.Expect(':');
  const int minutes = s.Number(2, "minute", 0, 59, 7);
  if (consumed) {
    *consumed = static_cast<int>(s.pos());
  } else {
    s.SkipSpaces();
    if (!s.AtEnd()) Raise(std::string("End of date/time string expected."), 12);
  }
  const int total = 60 * hours + minutes;
  return static_cast<int16_t>(negative ? total : -total);
}

namespace {

// Sign, hours and minutes of a bias (the older form puts "GMT" before them).
std::string BiasSuffix(int16_t bias, DateTextForm form) {
  const unsigned magnitude = static_cast<unsigned>(bias < 0 ? -bias : bias);
  const char* zone = form == DateTextForm::kOlder ? "GMT" : "";
  const char sign = bias > 0 ? '-' : '+';
  return Printf("%s%c%02u:%02u", zone, sign, magnitude / 60, magnitude % 60);
}

template <typename Char>
size_t CopyBiasText(Char* out, size_t size, const std::basic_string<Char>& text) {
  if (size == 0 || out == nullptr) {
    ThrowSystemError(static_cast<uint32_t>(kHresultInvalidParameter), "Zantor::BiasToStr");
  }
  if (text.size() >= size) ThrowSystemError(static_cast<uint32_t>(kHresultInsufficientBuffer), "Zantor::BiasToStr");
  std::char_traits<Char>::copy(out, text.c_str(), text.size() + 1);
  return text.size();
}

}  // namespace

size_t BiasToStr(char* out, size_t size, int16_t bias, const char* prefix, DateTextForm form) {
  return CopyBiasText(out, size, std::string(prefix ? prefix : "") + BiasSuffix(bias, form));
}

size_t BiasToStr(char16_t* out, size_t size, int16_t bias, const char16_t* prefix, DateTextForm form) {
  return CopyBiasText(out, size, std::u16string(prefix ? prefix : u"") + AnsiToWide(BiasSuffix(bias, form)));
}

std::string BiasToStr(int16_t bias, const char* prefix, DateTextForm form) {
  char text[64];
  const size_t n = BiasToStr(text, sizeof text, bias, prefix, form);
  return std::string(text, n);
}

namespace {

template <typename Char>
int32_t CopyCore(Char* dest, size_t size, const Char* source, Char** end, size_t* remaining) {
  if (size == 0 || dest == nullptr) return kHresultInvalidParameter;
  const std::basic_string_view<Char> text(source ? source : std::basic_string_view<Char>().data(),
                                          source ? std::char_traits<Char>::length(source) : 0);
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::char_traits<Char>::copy(dest, text.data(), n);
  dest[n] = Char(0);
  if (end) *end = dest + n;
  if (remaining) *remaining = size - n;
  return n < text.size() ? kHresultInsufficientBuffer : 0;
}

int32_t Checked(int32_t result, const char* function) {
  if (result < 0) ThrowSystemError(static_cast<uint32_t>(result), function);
  return result;
}

// Appends pieces to a caller buffer through the checked copy.
template <typename Char>
class PieceWriter {
 public:
  PieceWriter(Char* out, size_t size) : start_(out), end_(out), remaining_(size) {}
  // A piece that does not fit raises its HRESULT, or `error` when one is given.
  void Append(const std::string& piece, const char* function, uint32_t error = 0) {
    int32_t result;
    if constexpr (sizeof(Char) == 1) {
      result = CopyCore(end_, remaining_, piece.c_str(), &end_, &remaining_);
    } else {
      const std::u16string wide = AnsiToWide(piece);
      result = CopyCore(end_, remaining_, wide.c_str(), &end_, &remaining_);
    }
    if (result < 0 && error != 0) ThrowSystemError(error, function);
    Checked(result, function);
  }
  size_t Written() const { return static_cast<size_t>(end_ - start_); }

 private:
  Char* start_;
  Char* end_;
  size_t remaining_;
};

constexpr const char* kPrintf = "Zantor::CheckedStringCchPrintfEx";
constexpr const char* kCopy = "Zantor::CheckedStringCchCopyEx";

struct FixedFormat {
  const char* date;
  const char* time_ms;
  const char* time_s;
  const char* time_m;
  const char* quote;
};

constexpr FixedFormat kSlash = {"%04u/%02u/%02u", "%02u:%02u:%02u,%03u", "%02u:%02u:%02u", "%02u:%02u", "\""};
constexpr FixedFormat kDash = {"%04u-%02u-%02u", "%02u:%02u:%02u.%03u", "%02u:%02u:%02u", "%02u:%02u", "'"};

template <typename Char>
size_t FixedText(Char* out, size_t size, const SystemTime& t, uint32_t mode, DateTextForm form) {
  PieceWriter<Char> writer(out, size);
  const uint32_t which = mode & dtsmModeMask;
  if (form == DateTextForm::kOlder) {
    if (which > dtsmTime || (mode & dtsmFormatMask) != dtsmFormatSlash) {
      Raise(std::string("Invalid value of TZantorDateTimeStrMode."), 2);
    }
    if (which != dtsmTime) writer.Append(Printf(kSlash.date, t.year, t.month, t.day), kPrintf);
    if (which == dtsmDateTime) writer.Append(" ", kCopy);
    if (which != dtsmDate) {
      writer.Append(Printf(kSlash.time_ms, t.hour, t.minute, t.second, t.milliseconds), kPrintf);
    }
    return writer.Written();
  }
  if (which > dtsmTime) Raise(std::string("Invalid value of TZantorDateTimeStrMode & dtsmModeMask"), 2);
  const FixedFormat& f = (mode & dtsmFormatMask) == dtsmFormatDash ? kDash : kSlash;
  const bool quoted = (mode & dtsmQuoted) != 0;
  if (quoted) writer.Append(f.quote, kCopy);
  if (which != dtsmTime) writer.Append(Printf(f.date, t.year, t.month, t.day), kPrintf);
  if (which == dtsmDateTime) writer.Append(" ", kCopy);
  if (which != dtsmDate) {
    std::string time;
    if (mode & dtsmNoSeconds) {
      time = Printf(f.time_m, t.hour, t.minute);
    } else if ((mode & dtsmAutoPrecision) && t.milliseconds == 0) {
      time = t.second == 0 ? Printf(f.time_m, t.hour, t.minute) : Printf(f.time_s, t.hour, t.minute, t.second);
    } else if (mode & dtsmNoMilliseconds) {
      time = Printf(f.time_s, t.hour, t.minute, t.second);
    } else {
      time = Printf(f.time_ms, t.hour, t.minute, t.second, t.milliseconds);
    }
    writer.Append(time, kPrintf);
  }
  if (quoted) writer.Append(f.quote, kCopy);
  return writer.Written();
}

locale_t TimeLocale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", locale_t{});
    return l ? l : newlocale(LC_TIME_MASK, "C", locale_t{});
  }();
  return locale;
}

std::string LocalePiece(const SystemTime& t, const char* picture) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  if (t.year >= 1601 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.month, t.year)) {
    tm.tm_wday = DayOfWeek(t.year, t.month, t.day);
    tm.tm_yday = static_cast<int>(DaysFromCivil(t.year, t.month, t.day) - DaysFromCivil(t.year, 1, 1));
  }
  char text[256];
  const size_t n = strftime_l(text, sizeof text, picture, &tm, TimeLocale());
  return std::string(text, n);
}

// Date with the locale's short or long form (or the weekday), time with its time form.
template <typename Char>
size_t LocaleText(Char* out, size_t size, const SystemTime& t, uint32_t mode) {
  constexpr const char* kDateContext = "TZantorDateTime::SystemTimeToStr::GetDateFormat";
  constexpr const char* kTimeContext = "TZantorDateTime::SystemTimeToStr::GetTimeFormat";
  const uint32_t which = mode & dtsmModeMask;
  if (which > dtsmTime) {
    if (size != 0) out[0] = Char(0);
    return 0;
  }
  if (size == 0) {
    ThrowSystemError(compat::kErrorInsufficientBuffer, which == dtsmTime ? kTimeContext : kDateContext);
  }
  PieceWriter<Char> writer(out, size);
  if (which != dtsmTime) {
    const char* picture = (mode & dtsmWeekday)    ? "%a"
                          : (mode & dtsmLongDate) ? "%A, %e %B %Y"
                                                  : nl_langinfo_l(D_FMT, TimeLocale());
    writer.Append(LocalePiece(t, picture), kDateContext, compat::kErrorInsufficientBuffer);
  }
  if (which == dtsmDateTime) {
    writer.Append(" ", "TZantorDateTime::SystemTimeToStr", compat::kErrorInsufficientBuffer);
  }
  if (which != dtsmDate) {
    const char* picture = (mode & dtsmNoSeconds) ? "%H:%M" : nl_langinfo_l(T_FMT, TimeLocale());
    writer.Append(LocalePiece(t, picture), kTimeContext, compat::kErrorInsufficientBuffer);
  }
  return writer.Written();
}

template <typename Char>
size_t DateTimeText(Char* out, size_t size, const SystemTime& time, uint32_t mode, DateTextForm form) {
  const uint32_t format = mode & dtsmFormatMask;
  if (format == dtsmFormatLocale) return LocaleText(out, size, time, mode);
  if (format != dtsmFormatSlash && format != dtsmFormatDash) {
    Raise(std::string(form == DateTextForm::kOlder ? "Invalid value of TZantorDateTimeStrMode."
                                                   : "Invalid value of TZantorDateTimeStrMode & dtsmFormatMask"),
          2);
  }
  return FixedText(out, size, time, mode, form);
}

}  // namespace

size_t DateTimeToStrA(char* out, size_t size, const SystemTime& time, uint32_t mode, DateTextForm form) {
  return DateTimeText(out, size, time, mode, form);
}

size_t DateTimeToStrW(char16_t* out, size_t size, const SystemTime& time, uint32_t mode, DateTextForm form) {
  return DateTimeText(out, size, time, mode, form);
}

size_t TZantorDateTime::SystemTimeToStr(char* out, size_t size, const SystemTime& time, uint32_t mode) {
  return LocaleText(out, size, time, mode);
}

size_t TZantorDateTime::SystemTimeToStr(char16_t* out, size_t size, const SystemTime& time, uint32_t mode) {
  return LocaleText(out, size, time, mode);
}

size_t SystemTimeToSQLStr(char* out, size_t size, const SystemTime& time, uint32_t mode, DateTextForm form) {
  return FixedText(out, size, time, mode, form);
}

std::string FormatTime(const SystemTime& time, uint32_t mode) {
  char text[64];
  const size_t n = DateTimeToStrA(text, sizeof text, time, (mode & 0xFF01FFFFu) | dtsmFormatSlash);
  return std::string(text, n);
}

std::string FileTimeToText(const FileTime& time, uint32_t mode) {
  SystemTime system_time;
  if (!FileTimeToSystemTime(time, &system_time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::FileTimeToSystemTime");
  }
  return FormatTime(system_time, mode);
}

int32_t CheckedStringCchCopyEx(char* dest, size_t size, const char* source, char** end, size_t* remaining,
                               uint32_t /*flags*/) {
  return Checked(CopyCore(dest, size, source, end, remaining), kCopy);
}

int32_t CheckedStringCchCopyEx(char16_t* dest, size_t size, const char16_t* source, char16_t** end,
                               size_t* remaining, uint32_t /*flags*/) {
  return Checked(CopyCore(dest, size, source, end, remaining), kCopy);
}

int32_t CheckedStringCchPrintfEx(char* dest, size_t size, char** end, size_t* remaining, uint32_t /*flags*/,
                                 const char* format, ...) {
  if (size == 0 || dest == nullptr) Checked(kHresultInvalidParameter, kPrintf);
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(dest, size, format, args);
  va_end(args);
  if (n < 0) Checked(kHresultInvalidParameter, kPrintf);
  const size_t written = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
  if (end) *end = dest + written;
  if (remaining) *remaining = size - written;
  return Checked(static_cast<size_t>(n) < size ? 0 : kHresultInsufficientBuffer, kPrintf);
}

}  // namespace Zantor
