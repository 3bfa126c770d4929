#include "platform/dbi/backup/shrink.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <type_traits>

namespace {

bool IsKeyPicture(uint8_t sub_class, uint8_t differential) {
  return (sub_class == 4 || sub_class == 9 || sub_class == 11) && (differential == 0 || differential == 4);
}

bool IsValidId(uint64_t id) { return id >= 1 && id <= kNoSample; }

}  // namespace

void TShrinkController::ConfigureShrink(int32_t mode, int32_t interval_value, int32_t count_value) {
  Mode = mode;
  Configured = true;
  Interval = std::clamp<int32_t>(interval_value, 67, 10000000);
  Count = std::clamp<int32_t>(count_value, 2, 32767);
  Tolerance = std::clamp<int32_t>(Interval / 2, 15, 500);
  MaxError = std::min<int64_t>(Interval / 2, 2000);
  CountClamp = std::min<int32_t>(Count / 2, 30);
}

bool TShrinkController::ShrinkAccepts(const TShrinkSample& s) {
  if (s.SampleID == LastSample && IsValidId(s.SampleID)) return true;
  if (s.MediaClass == 1) {
    LastSample = s.SampleID;
    return true;
  }
  if (s.MediaClass != 0) return false;
  if (s.MediaSubClass >= 12 || s.DifferentialType == 3) {
    Pending = 0;
    LastTimeStamp = 0;
    LastSample = s.SampleID;
    return true;
  }
  const bool key = IsKeyPicture(s.MediaSubClass, s.DifferentialType);
  int64_t delta;
  if (LastTimeStamp < 0 || s.TimeStamp < LastTimeStamp) {
    Error = 0;
    delta = Interval;
  } else {
    delta = s.TimeStamp - LastTimeStamp;
    if (Mode == kShrinkByTime && Error + delta < int64_t(Interval) - (key ? Tolerance : 15)) return false;
  }
  Pending += 1;
  if (Mode == kShrinkByCount && Pending < Count) {
    if (!key || LastSample == LastKey) return false;
  }
  const uint8_t sub = s.MediaSubClass;
  const uint8_t differential = s.DifferentialType;
  if ((sub == 7 || sub == 8 || sub == 10) && differential != 0 && differential != 4) return false;
  if (differential == 0 || differential == 4) {
    LastKey = s.SampleID;
  } else if (differential == 1 || differential == 2) {
    if (s.BackLink != LastKey) return false;
  } else {
    return false;
  }
  Error = std::clamp<int64_t>(Error + delta - Interval, -MaxError, MaxError);
  Pending = std::clamp<int64_t>(Pending - Count, -int64_t(CountClamp), int64_t(CountClamp));
  LastTimeStamp = s.TimeStamp;
  LastSample = s.SampleID;
  return true;
}

void TShrinkModeMap::EnableShrinkMode(int32_t mode, int32_t value, int64_t channel_id) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (mode == kShrinkByTime || mode == kShrinkByCount) {
    entries_[channel_id] = Entry{mode, value};
  } else {
    entries_.erase(channel_id);
  }
}

std::optional<TShrinkModeMap::Entry> TShrinkModeMap::Find(int64_t channel_id) const {
  const std::lock_guard<std::mutex> guard(lock_);
  const auto found = entries_.find(channel_id);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

namespace {

// The next blank-separated decimal number of at most `limit`.
template <class T>
bool NextNumber(std::string_view& rest, T& out, uint64_t limit) {
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  rest.remove_prefix(start);
  bool negative = false;
  if (!rest.empty() && rest.front() == '-' && std::is_signed_v<T>) {
    negative = true;
    rest.remove_prefix(1);
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data() || value > limit) return false;
  if (end != rest.data() + rest.size() && *end != ' ' && *end != '\t') return false;
  rest.remove_prefix(size_t(end - rest.data()));
  out = negative ? T(-int64_t(value)) : T(value);
  return true;
}

}  // namespace

bool ParseShrinkLine(std::string_view line, TShrinkSample& sample) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  TShrinkSample read;
  const uint64_t time_limit = uint64_t(INT64_MAX);
  if (!NextNumber(line, read.SampleID, kNoSample) || !NextNumber(line, read.BackLink, kNoSample) ||
      !NextNumber(line, read.TimeStamp, time_limit) || !NextNumber(line, read.MediaClass, 255) ||
      !NextNumber(line, read.MediaSubClass, 255) || !NextNumber(line, read.DifferentialType, 255)) {
    return false;
  }
  if (line.find_first_not_of(" \t") != std::string_view::npos) return false;
  sample = read;
  return true;
}
