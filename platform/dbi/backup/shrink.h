#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

// Shrink mode: a channel's pictures thinned out to a target interval (mode 0,
// in the unit of the samples' TimeStamp) or frame count (mode 1) while every
// kept picture stays decodable.

inline constexpr int32_t kShrinkOff = 0x7FFFFFFF;
inline constexpr int32_t kShrinkByTime = 0;
inline constexpr int32_t kShrinkByCount = 1;
inline constexpr uint64_t kNoSample = (uint64_t(1) << 48) - 1;  // 48 bits all ones

// The columns of a sample that the controller looks at.
struct TShrinkSample {
  uint64_t SampleID = 0;
  uint64_t BackLink = 0;
  int64_t TimeStamp = 0;
  uint8_t MediaClass = 0;
  uint8_t MediaSubClass = 0;
  uint8_t DifferentialType = 0;
};

struct TShrinkController {
  int32_t Mode = kShrinkOff;
  int64_t LastTimeStamp = -1;
  uint64_t LastSample = kNoSample;
  int64_t Error = 0;
  int64_t MaxError = 0;
  int32_t Interval = 0;
  int32_t Tolerance = 0;
  int32_t Count = 0;
  int32_t CountClamp = 0;
  int64_t Pending = 0;
  bool Configured = false;
  uint64_t LastKey = 0;

  // Interval 67 .. 10 000 000, Count 2 .. 32 767, Tolerance Interval / 2 in
  // 15 .. 500, MaxError min(Interval / 2, 2000), CountClamp min(Count / 2, 30);
  // Pending stays.
  void ConfigureShrink(int32_t mode, int32_t interval_value, int32_t count_value);
  // Whether the sample is kept; asked only in modes 0 and 1.
  bool ShrinkAccepts(const TShrinkSample& sample);
};

// The writer's shrink settings per ChannelID: modes 0 and 1 enter (mode,
// value), replacing an earlier entry; any other mode removes the channel's.
class TShrinkModeMap {
 public:
  struct Entry {
    int32_t Mode;
    int32_t Value;
  };
  void EnableShrinkMode(int32_t mode, int32_t value, int64_t channel_id);
  std::optional<Entry> Find(int64_t channel_id) const;

 private:
  mutable std::mutex lock_;
  std::map<int64_t, Entry> entries_;
};

// One line "SampleID BackLink TimeStamp MediaClass MediaSubClass
// DifferentialType" of decimal numbers separated by blanks (IDs 0 .. 2^48 - 1,
// classes 0 .. 255); false for any other line.
bool ParseShrinkLine(std::string_view line, TShrinkSample& sample);
