// Events: their settings with the default task and the backup target, their
// time ranges, recording tasks with their recording channels and the four
// action lists.
#include <cstring>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/typed_record.h"

using Zantor::Guid;
using Zantor::ntBool;
using Zantor::ntInt32;
using Zantor::ntInt64;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kTimeRanges = "TimeRanges";
constexpr const char* kEntryLists[] = {"RecordingTasks", "StartBy", "StopBy", "OnStart", "OnStop"};

// The settings of the record in the order they are written, before and after
// the backup target. Defaults are not used: the record is only written.
constexpr TPlxRecordField kEventFields[] = {
    IntegerField("Order", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, Order), 0),
    IntegerField("Active", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, Active), 0),
    IntegerField("RingBuffer", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, RingBuffer), 0),
    IntegerField("ArchiveLevel", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, ArchiveLevel), 0),
    IntegerField("EventRunTimeActive", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, EventRunTimeActive), 0),
    IntegerField("EventRunTime", ntInt64, PLX_RECORD_MEMBER(TPlxEventSettings, EventRunTime), 0),
    IntegerField("EventPrehistory", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, EventPrehistory), 0),
    IntegerField("LinkEventPrehistory", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, LinkEventPrehistory), 0),
    IntegerField("OnStopBackupToActive", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, OnStopBackupToActive), 0),
};
constexpr TPlxRecordTable kEvent = RecordTable(kEventFields, sizeof(TPlxEventSettings));
static_assert(IsValidRecordTable(kEvent));

constexpr TPlxRecordField kEventFlagFields[] = {
    IntegerField("RetriggerMode", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, RetriggerMode), 0),
    IntegerField("DontStoreEventToDatabase", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, DontStoreEventToDatabase),
                 0),
    IntegerField("PersistentEvent", ntBool, PLX_RECORD_MEMBER(TPlxEventSettings, PersistentEvent), 0),
    IntegerField("StoreEventStartedNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, StoreEventStartedNotification), 0),
    IntegerField("StoreEventRetriggeredNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, StoreEventRetriggeredNotification), 0),
    IntegerField("StoreEventStoppedNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, StoreEventStoppedNotification), 0),
    IntegerField("StoreEventAdditionalDataNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, StoreEventAdditionalDataNotification), 0),
    IntegerField("SendEventStartedNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, SendEventStartedNotification), 0),
    IntegerField("SendEventRetriggeredNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, SendEventRetriggeredNotification), 0),
    IntegerField("SendEventStoppedNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, SendEventStoppedNotification), 0),
    IntegerField("SendEventAdditionalDataNotification", ntBool,
                 PLX_RECORD_MEMBER(TPlxEventSettings, SendEventAdditionalDataNotification), 0),
};
constexpr TPlxRecordTable kEventFlags = RecordTable(kEventFlagFields, sizeof(TPlxEventSettings));
static_assert(IsValidRecordTable(kEventFlags));

// Written on the "DefaultTask" node.
constexpr TPlxRecordField kDefaultTaskFields[] = {
    IntegerField("OverrideEventRunTimeMode", ntInt32, PLX_RECORD_MEMBER(TPlxEventSettings, OverrideEventRunTimeMode),
                 0),
    IntegerField("OverrideEventRunTime", ntInt64, PLX_RECORD_MEMBER(TPlxEventSettings, OverrideEventRunTime), 0),
};
constexpr TPlxRecordTable kDefaultTask = RecordTable(kDefaultTaskFields, sizeof(TPlxEventSettings));
static_assert(IsValidRecordTable(kDefaultTask));

// Any node: the transcoding values sit on a recording channel entry.
constexpr TPlxRecordList kTranscodingNode{nullptr, nullptr, srRecordingChannelNotFound, srRecordingChannelNotFound,
                                          false};

static_assert(sizeof(TPlxEventSettings::DefaultTask) == sizeof(Guid));

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetEventSettings(Guid& event, TPlxEventSettings& settings, const char16_t* name,
                                                     const char16_t* description,
                                                     const char16_t* backup_to_sub_folder,
                                                     const char16_t* event_group) {
  const TPlxSetting texts[] = {WideSetting("Name", name), WideSetting("Description", description),
                               WideSetting("EventGroup", event_group),
                               WideSetting("BackupToSubFolder", backup_to_sub_folder)};
  RefuseNullTexts(texts, "CPlxCommonRegistry::SetEventSettings");
  const auto guard = LockSetup();
  const bool create = event == NewRecordGuid;
  TPlxSetupResult result = srOk;
  TPlxRegNode* record = LocateRecord(kEvents, kNoParent, event, result);
  if (record == nullptr) return result;
  if (create) {
    const int64_t first = 1;
    const int64_t type_id = record->Parent()->ReadGenerator("Counter", true, &first);
    record->WriteInt64("EventTypeID", type_id);
    settings.EventTypeID = type_id;
  }
  ReplaceFreeOrder(kEvents, kNoParent, settings.Order);
  TPlxRegNode* default_task = record->GetSubNode("DefaultTask", true);
  std::memcpy(settings.DefaultTask, &default_task->NodeGuid(), sizeof settings.DefaultTask);
  TPlxRecordWriter(default_task).WriteFields(kDefaultTask, &settings);
  for (const char* list : kEntryLists) record->GetSubNode(list, true);
  WriteSettings(*record, texts);
  TPlxRecordWriter writer(record);
  writer.WriteFields(kEvent, &settings);
  // A GUID naming no node (NoneGuid among them) stores a link to nothing.
  Guid backup_to;
  std::memcpy(&backup_to, settings.OnStopBackupTo, sizeof backup_to);
  record->CreateLink("OnStopBackupTo", FindNode(backup_to), Zantor::pliDeleteLink);
  writer.WriteFields(kEventFlags, &settings);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetEventStopOnLeaveActiveTimeRange(const Guid& event, bool stop_on_leave) {
  const auto guard = LockSetup();
  TPlxRegNode* record = FindNode(event);
  if (record == nullptr) return srEventNotFound;
  record->GetSubNode(kTimeRanges, true)->WriteBool("StopOnLeave", stop_on_leave);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetEventActiveInTimeRange(const Guid& event, const Guid& time_range,
                                                              bool active) {
  const auto guard = LockSetup();
  TPlxRegNode* record = FindNode(event);
  if (record == nullptr) return srEventNotFound;
  // Made before the time range is looked for, and kept when it is unknown.
  return SetHolderCoversTimeRange(*record->GetSubNode(kTimeRanges, true), time_range, active);
}

TPlxSetupResult CPlxCommonRegistry::SetHolderCoversTimeRange(TPlxRegNode& holder, const Guid& time_range,
                                                             bool covered) {
  const auto guard = LockSetup();
  if (time_range == RestOfTimeGuid) {
    holder.WriteBool("RestOfTime", covered);
    return srOk;
  }
  TPlxRegNode* range = FindNode(time_range);
  if (range == nullptr) return srTimeRangeNotFound;
  if (covered) {
    holder.CreateLink(range->Name(), range, Zantor::pliDeleteLink);
  } else {
    RemoveLinksTo(range, &holder);
  }
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetRecordingTaskSettings(const Guid& event, Guid& task, int32_t& order,
                                                             int32_t override_event_run_time_mode,
                                                             int64_t override_event_run_time, const char16_t* name) {
  const TPlxSetting settings[] = {OrderSetting(order),
                                  Int32Setting("OverrideEventRunTimeMode", override_event_run_time_mode),
                                  Int64Setting("OverrideEventRunTime", override_event_run_time),
                                  WideSetting("Name", name)};
  return SetRecordSettings(kRecordingTasks, event, task, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetRecordingChannelSettings(const Guid& task, Guid& channel,
                                                                const Guid& media_channel, int32_t recording_mode,
                                                                bool recording_time_active,
                                                                int64_t recording_time_in_milliseconds,
                                                                const TPlxMediaTask& media_task) {
  const auto guard = LockSetup();
  TPlxRegNode* recorded = nullptr;
  if (!(media_channel == NoneGuid)) {
    recorded = FindNode(media_channel);
    if (recorded == nullptr) return srMediaChannelNotFound;
  }
  const TPlxSetting settings[] = {MediaTaskSetting(media_task),
                                  LinkSetting("MediaChannel", recorded, Zantor::pliDeleteNode),
                                  Int32Setting("RecordingMode", recording_mode),
                                  BoolSetting("RecordingTimeActive", recording_time_active),
                                  Int64Setting("RecordingTimeInMilliseconds", recording_time_in_milliseconds)};
  return SetRecordSettings(kRecordingChannels, task, channel, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetEventStartByActionSettings(const Guid& event, Guid& entry,
                                                                  const char16_t* value) {
  const TPlxSetting settings[] = {WideSetting("Value", value)};
  return SetRecordSettings(kEventStartBy, event, entry, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetEventStopByActionSettings(const Guid& event, Guid& entry,
                                                                 const char16_t* value) {
  const TPlxSetting settings[] = {WideSetting("Value", value)};
  return SetRecordSettings(kEventStopBy, event, entry, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetEventOnStartActionSettings(const Guid& event, Guid& entry, int32_t& order,
                                                                  const char16_t* value) {
  const TPlxSetting settings[] = {OrderSetting(order), WideSetting("Value", value)};
  return SetRecordSettings(kEventOnStart, event, entry, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetEventOnStopActionSettings(const Guid& event, Guid& entry, int32_t& order,
                                                                 const char16_t* value) {
  const TPlxSetting settings[] = {OrderSetting(order), WideSetting("Value", value)};
  return SetRecordSettings(kEventOnStop, event, entry, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetEventTranscodingSettings(const Guid& recording_channel,
                                                                bool override_transcoding, bool transcoding_active,
                                                                int32_t transcode_quality,
                                                                bool transcode_fixed_resolution,
                                                                int32_t transcode_fixed_width,
                                                                int32_t transcode_fixed_height) {
  const TPlxSetting settings[] = {BoolSetting("OverrideTranscoding", override_transcoding),
                                  BoolSetting("TranscodingActive", transcoding_active),
                                  Int32Setting("TranscodeQuality", transcode_quality),
                                  BoolSetting("TranscodeFixedResolution", transcode_fixed_resolution),
                                  Int32Setting("TranscodeFixedWidth", transcode_fixed_width),
                                  Int64Setting("TranscodeFixedHeight", transcode_fixed_height)};
  Guid node = recording_channel;
  return SetRecordSettings(kTranscodingNode, kNoParent, node, nullptr, settings);
}
