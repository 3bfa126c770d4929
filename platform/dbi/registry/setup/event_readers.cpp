// Readers of event and alarm settings: an event's time ranges, its recording
// channels with their transcoding, an alarm's media channel entries and the
// connections of an alarm push target.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kTimeRanges = "TimeRanges";
constexpr int32_t kDefaultRetries = 3;
constexpr bool kNo = false;
constexpr int32_t kZero = 0;

// The target of a link value that may be absent: NoneGuid when absent or
// leading to nothing; a value that is no link raises the cast error.
Guid ConnectionTarget(const TPlxRegNode& node) {
  if (node.FindValue("Connection") == nullptr) return NoneGuid;
  const TPlxRegNode* target = node.ReadLink("Connection");
  return target != nullptr ? target->NodeGuid() : NoneGuid;
}

}  // namespace

bool CPlxCommonRegistry::HolderCoversTimeRange(const TPlxRegNode& holder, const Guid& time_range) {
  const auto guard = LockSetup();
  if (time_range == RestOfTimeGuid) return holder.ReadBool("RestOfTime", &kNo);
  for (int32_t i = 0; i < holder.ValueCount(); ++i) {
    const Zantor::TPlxRegBase* value = holder.Value(i);
    if (!Zantor::IsLinkType(value->Type())) continue;
    const TPlxRegNode* target = holder.ResolveLinkByGuid(static_cast<const Zantor::TPlxRegLink*>(value));
    if (target != nullptr && target->NodeGuid() == time_range) return true;
  }
  return false;
}

TPlxSetupResult CPlxCommonRegistry::GetEventStopOnLeaveActiveTimeRange(const Guid& event, bool& stop_on_leave) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(event);
  if (record == nullptr) return srEventNotFound;
  const TPlxRegNode* ranges = record->FindSubNode(kTimeRanges);
  if (ranges == nullptr || ranges->FindValue("StopOnLeave") == nullptr) return srMissing;
  stop_on_leave = ranges->ReadBool("StopOnLeave");
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetEventActiveInTimeRange(const Guid& event, const Guid& time_range,
                                                              bool& active) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(event);
  if (record == nullptr) return srEventNotFound;
  const TPlxRegNode* ranges = record->FindSubNode(kTimeRanges);
  if (ranges == nullptr) return srMissing;
  // Cleared first: a failing read leaves it false.
  active = false;
  active = HolderCoversTimeRange(*ranges, time_range);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetRecordingChannelSettings(const Guid& recording_channel, Guid& media_channel,
                                                                int32_t& recording_mode, bool& recording_time_active,
                                                                int64_t& recording_time_in_milliseconds,
                                                                TPlxMediaTask& task) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(recording_channel);
  if (entry == nullptr) return srRecordingChannelNotFound;
  for (const char* name :
       {"MediaChannel", "RecordingMode", "RecordingTimeActive", "RecordingTimeInMilliseconds"}) {
    if (entry->FindValue(name) == nullptr) return srMissing;
  }
  ReadMediaTask(entry, task);
  const TPlxRegNode* channel = entry->ReadLink("MediaChannel");
  if (channel == nullptr) return srMediaChannelNotFound;
  const int32_t mode = entry->ReadInt32("RecordingMode");
  const bool time_active = entry->ReadBool("RecordingTimeActive");
  const int64_t time = entry->ReadInt64("RecordingTimeInMilliseconds");
  media_channel = channel->NodeGuid();
  recording_mode = mode;
  recording_time_active = time_active;
  recording_time_in_milliseconds = time;
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetEventTranscodingSettings(const Guid& recording_channel,
                                                                bool& override_transcoding, bool& transcoding_active,
                                                                int32_t& transcode_quality,
                                                                bool& transcode_fixed_resolution,
                                                                int32_t& transcode_fixed_width,
                                                                int32_t& transcode_fixed_height) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(recording_channel);
  if (entry == nullptr) return srRecordingChannelNotFound;
  if (entry->FindValue("OverrideTranscoding") == nullptr) return srMissing;
  const bool override_flag = entry->ReadBool("OverrideTranscoding");
  const bool active = entry->ReadBool("TranscodingActive", &kNo);
  const int32_t quality = entry->ReadInt32("TranscodeQuality", &kZero);
  const bool fixed = entry->ReadBool("TranscodeFixedResolution", &kNo);
  const int32_t width = entry->ReadInt32("TranscodeFixedWidth", &kZero);
  const int32_t height = entry->ReadInt32("TranscodeFixedHeight", &kZero);
  override_transcoding = override_flag;
  transcoding_active = active;
  transcode_quality = quality;
  transcode_fixed_resolution = fixed;
  transcode_fixed_width = width;
  transcode_fixed_height = height;
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetAlarmMediaChannelSettings(const Guid& entry_guid, Guid& media_channel,
                                                                 int32_t& order, bool& play_audio,
                                                                 bool& include_pre_history, int32_t& play_mode) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr) return srAlarmMediaChannelNotFound;
  if (entry->FindValue("MediaChannel") == nullptr || entry->FindValue("Order") == nullptr) return srMissing;
  const TPlxRegNode* target = entry->ReadLink("MediaChannel");
  if (target == nullptr) return srMissing;
  const bool is_channel = IsNodeOfKind(target->NodeGuid(), rkMediaChannel);
  const int32_t default_mode = is_channel ? 1 : 0;
  const int32_t read_order = entry->ReadInt32("Order");
  const bool audio = entry->ReadBool("PlayAudio", &kNo);
  const bool pre_history = entry->ReadBool("IncludePreHistory", &kNo);
  const int32_t mode = entry->ReadInt32("PlayMode", &default_mode);
  media_channel = target->NodeGuid();
  order = read_order;
  play_audio = audio;
  include_pre_history = pre_history;
  play_mode = mode;
  return is_channel ? srOk : srMediaChannelNotFound;
}

bool CPlxCommonRegistry::GetAlarmPushDefaultConnectionSettings(const Guid& push_target, Guid& connection,
                                                               int32_t& retries) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(push_target);
  const TPlxRegNode* settings = entry != nullptr ? entry->FindSubNode("Default") : nullptr;
  if (settings == nullptr) return true;
  const Guid target = ConnectionTarget(*settings);
  const int32_t read_retries = settings->ReadInt32("Retries", &kDefaultRetries);
  connection = target;
  retries = read_retries;
  return false;
}

bool CPlxCommonRegistry::GetAlarmPushAlternateConnectionSettings(const Guid& entry_guid, Guid& connection,
                                                                 int32_t& retries, int32_t& order) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr || entry->FindValue("Order") == nullptr) return true;
  // Required here: its absence raises the tree's missing-value error.
  entry->FindValue("Connection", false);
  const Guid target = ConnectionTarget(*entry);
  const int32_t read_retries = entry->ReadInt32("Retries", &kDefaultRetries);
  const int32_t read_order = entry->ReadInt32("Order");
  connection = target;
  retries = read_retries;
  order = read_order;
  return false;
}
