#include "platform/dbi/backup/vca_query.h"

#include <utility>
#include <vector>

#include "framework/base/date_text.h"
#include "framework/base/system_time.h"
#include "platform/dbi/data/queries.h"

namespace {

constexpr uint32_t kLiteralMode = 8704;
constexpr const char* kChannelColumn = "VCAData.ChannelID";

using TMinuteRanges = std::vector<std::pair<uint64_t, uint64_t>>;

std::string RangeCondition(uint64_t first, uint64_t end) {
  return "UTC(VCAData.EndTime)>=" + VcaTimeLiteral(first * kTicksPerMinute) + " and UTC(VCAData.StartTime)<" +
         VcaTimeLiteral(end * kTicksPerMinute);
}

std::string ChannelCondition(const std::vector<int64_t>& channels) {
  return ListCondition(kChannelColumn, channels.data(), int32_t(channels.size()));
}

}  // namespace

std::string VcaTimeLiteral(uint64_t ticks) {
  return Zantor::FileTimeToText(Zantor::FileTime::From(ticks), kLiteralMode);
}

void TVcaTimeCollector::Register(uint64_t channel_id, uint64_t ticks) {
  if (!Enabled) return;
  minutes_[channel_id].emplace(ticks / kTicksPerMinute, false);
}

size_t TVcaTimeCollector::MinuteCount(uint64_t channel_id) const {
  const auto found = minutes_.find(channel_id);
  return found == minutes_.end() ? 0 : found->second.size();
}

std::string TVcaTimeCollector::BuildQuery() {
  struct TGroup {
    TMinuteRanges Ranges;
    std::vector<int64_t> Channels;
  };
  std::vector<TGroup> groups;
  std::vector<int64_t> all_channels;
  bool any_minute = false;
  uint64_t smallest = 0;
  uint64_t largest = 0;
  for (auto& [channel, minutes] : minutes_) {
    TMinuteRanges ranges;
    for (auto& [minute, used] : minutes) {
      if (used) continue;
      used = true;
      if (!ranges.empty() && ranges.back().second == minute) {
        ranges.back().second = minute + 1;
      } else {
        ranges.emplace_back(minute, minute + 1);
      }
      if (!any_minute || minute < smallest) smallest = minute;
      if (!any_minute || minute > largest) largest = minute;
      any_minute = true;
    }
    if (ranges.empty()) continue;
    all_channels.push_back(int64_t(channel));
    bool grouped = false;
    for (TGroup& group : groups) {
      if (group.Ranges == ranges) {
        group.Channels.push_back(int64_t(channel));
        grouped = true;
        break;
      }
    }
    if (!grouped) groups.push_back({std::move(ranges), {int64_t(channel)}});
  }
  std::string text;
  if (groups.size() > 1 || (groups.size() == 1 && groups.front().Ranges.size() > 1)) {
    for (const TGroup& group : groups) {
      text += text.empty() ? "where(" : "or(";
      text += ChannelCondition(group.Channels);
      text += " and ";
      const bool several = group.Ranges.size() > 1;
      if (several) text += "(";
      for (size_t i = 0; i < group.Ranges.size(); ++i) {
        if (i > 0) text += " or ";
        text += RangeCondition(group.Ranges[i].first, group.Ranges[i].second);
      }
      if (several) text += ")";
      text += ")";
    }
  }
  if (!all_channels.empty()) {
    text += " with " + ChannelCondition(all_channels);
    if (any_minute) text += " and " + RangeCondition(smallest, largest + 1);
  }
  return text;
}
