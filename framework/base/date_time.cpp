#include "framework/base/date_time.h"

#include "compat/win_error.h"
#include "framework/base/calendar.h"
#include "framework/base/date_text.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

constexpr int64_t kLimit = int64_t(1) << 48;
constexpr int64_t kMsPerMinute = 60000;

// The system time as a file time (100-ns units since 1601).
int64_t NowFileTime() {
  return static_cast<int64_t>(GetSystemTimeAsFileTime().Value());
}

}  // namespace

void TZantorDateTime::SetUTCMilliseconds(int64_t utc_milliseconds, int16_t bias) {
  if (utc_milliseconds < 0) {
    throw EZantorDateTime(
        std::string("SetUTCMilliseconds(): Internal milliseconds underflow. A year below 1601 is not supported."), 13);
  }
  if (utc_milliseconds >= kLimit) {
    throw EZantorDateTime(std::string("SetUTCMilliseconds(): Internal milliseconds overflow."), 13);
  }
  low_ = static_cast<uint32_t>(utc_milliseconds);
  high_ = static_cast<uint16_t>(utc_milliseconds >> 32);
  bias_ = bias;
}

void TZantorDateTime::SetNow() {
  const int64_t milliseconds = (NowFileTime() + 5000) / 10000;
  // Zones change their bias on whole minutes: one look-up per minute and thread.
  struct BiasOfMinute {
    int64_t minute = -1;
    int16_t bias = 0;
  };
  static thread_local BiasOfMinute cache;
  const int64_t minute = milliseconds / kMsPerMinute;
  if (cache.minute != minute) {
    cache.bias = GetTimeZoneBias(kBiasOfUtcMoment, nullptr, milliseconds);
    cache.minute = minute;
  }
  SetUTCMilliseconds(milliseconds, cache.bias);
}

SystemTime TZantorDateTime::ToLocalSystemTime() const {
  const int64_t local = static_cast<int64_t>(UTCMilliseconds()) - kMsPerMinute * bias_;
  SystemTime time;
  if (local < 0 || !FileTimeToSystemTime(FileTime::From(static_cast<uint64_t>(local) * 10000u), &time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::FileTimeToSystemTime");
  }
  return time;
}

std::string TZantorDateTime::ToText() const {
  return FormatTime(ToLocalSystemTime(), 0) + BiasToStr(bias_, " GMT");
}

void TZantorDateTime::SetFromString(const char* text) {
  SetFromString(std::string(text ? text : ""));
}

void TZantorDateTime::SetFromString(const std::string& text) {
  const std::u16string wide = AnsiToWide(text);
  int consumed = 0;
  const SystemTime local = ParseDateTimeString(wide, &consumed, nullptr);
  const int16_t bias = StrToBias(std::u16string_view(wide).substr(static_cast<size_t>(consumed)));
  FileTime file_time;
  if (!SystemTimeToFileTime(local, &file_time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::SystemTimeToFileTime");
  }
  const int64_t local_ms = static_cast<int64_t>((file_time.Value() + 5000) / 10000);
  SetUTCMilliseconds(local_ms + kMsPerMinute * bias, bias);
}

void TZantorDateTime::SetFromLocalSystemTime(const SystemTime& local, int16_t bias) {
  SetUTCMilliseconds(SystemTimeToMilliseconds(local) + kMsPerMinute * bias, bias);
}

void TZantorDateTime::SetFromLocalSystemTime(const SystemTime& local) {
  const int64_t local_ms = SystemTimeToMilliseconds(local);
  const int16_t bias = GetTimeZoneBias(0, nullptr, local_ms);
  SetUTCMilliseconds(local_ms + kMsPerMinute * bias, bias);
}

int64_t TZantorDateTime::Subtract100ns(const TZantorDateTime& other) const {
  return (static_cast<int64_t>(UTCMilliseconds()) - static_cast<int64_t>(other.UTCMilliseconds())) * 10000;
}

}  // namespace Zantor
