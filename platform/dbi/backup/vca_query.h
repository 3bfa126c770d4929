#pragma once

#include <cstdint>
#include <map>
#include <string>

// Which video analysis rows a session copies: the minutes in which samples of
// a channel were written, collected per channel and turned into the VCAData
// statement at each cluster's end.

inline constexpr uint64_t kTicksPerMinute = 600000000ULL;

// The query form of a time in 100-ns units (FileTimeToText with 8704).
std::string VcaTimeLiteral(uint64_t ticks);

class TVcaTimeCollector {
 public:
  // Collects only while enabled (the server's VCAData table can be queried by time).
  bool Enabled = false;

  // The minute of `ticks` for the channel.
  void Register(uint64_t channel_id, uint64_t ticks);
  // The statement over the minutes not used yet, which are marked used; ""
  // when there are none.
  std::string BuildQuery();
  // Minutes of the channel (used or not), for tests.
  size_t MinuteCount(uint64_t channel_id) const;

 private:
  // Per channel: minute -> already queried.
  std::map<uint64_t, std::map<uint64_t, bool>> minutes_;
};
