// The event record exports: an event's settings record with its texts, its
// time range membership, recording tasks and channels with transcoding, and
// the start-by, stop-by, on-start and on-stop action lists.
#include <type_traits>

#include "platform/dbi/exports/last_error.h"
#include "platform/dbi/registry/client_setup/event_setup_records.h"
#include "platform/dbi/setup/records_events.h"
#include "platform/dbi/setup/records_media_tasks.h"
#include "platform/dbi/setup/records_shape.h"

using Zantor::Guid;

namespace {

// The size field comes first, before the handle is looked up: a record below
// sizeof fails directly (class 0, "Zantor::GenericException") with the text,
// the result untouched.
bool SettingsSizeAccepted(const TPlxEventSettings* settings) {
  return settings != nullptr && settings->Size >= sizeof(TPlxEventSettings);
}

using ActionReader = TPlxSetupResult (*)(CPlxCommonRegistry&, const Guid&, TPlxDBIStringCallbackW, void*);
using OrderedActionReader = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, int32_t*, TPlxDBIStringCallbackW,
                                                                    void*);
using OrderedActionWriter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, Guid&, int32_t&, const char16_t*);

bool GetAction(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* entry,
               void* user, int32_t* result, ActionReader read) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    return read(setup, IdArgument(call, entry, "EntryID"), callback, user);
  });
}

bool GetOrderedAction(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW callback,
                      const uint8_t* entry, int32_t* order, void* user, int32_t* result, OrderedActionReader read) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    // The order is always asked for; a null output is not written.
    int32_t number = 0;
    const TPlxSetupResult code =
        (setup.*read)(IdArgument(call, entry, "EntryID"), &number, CallbackFor(callback, user), user);
    if (code == srOk) PutOutput(order, number);
    return code;
  });
}

// An entry of the event's list; the writers of the ordered lists take the
// in/out order.
template <class Writer>
bool SetAction(const char* export_name, uint32_t registry, const uint8_t* event, uint8_t* entry, int32_t* order,
               const char16_t* action, int32_t* result, Writer write) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Guid parent = IdArgument(call, event, "EventID");
    const char16_t* text = TextArgument(call, action, "Action");
    if constexpr (std::is_same_v<Writer, OrderedActionWriter>) {
      int32_t& number = ValueArgument(call, order, "Order");
      InOutId id(call, entry, "EntryID");
      return (setup.*write)(parent, id.Value(), number, text);
    } else {
      InOutId id(call, entry, "EntryID");
      return (setup.*write)(parent, id.Value(), text);
    }
  });
}

}  // namespace

extern "C" {

// ---- Event settings ----

PLXDBI_API bool PlxRegistry_GetEventSettings(uint32_t registry, const uint8_t* event, TPlxEventSettings* settings,
                                             TPlxDBIStringCallbackW callback, void* name, void* description,
                                             void* backup_to_sub_folder, void* event_group, int32_t* result) {
  if (!SettingsSizeAccepted(settings)) {
    return SetLastErrorFromText("PlxRegistry_GetEventSettings: Invalid structure size of TPlxEventSettings.");
  }
  return RecordExport("PlxRegistry_GetEventSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return GetEventSettings(setup, IdArgument(call, event, "EventID"), *settings, callback, name,
                                                description, backup_to_sub_folder, event_group);
                      });
}

PLXDBI_API bool PlxRegistry_SetEventSettings(uint32_t registry, uint8_t* event, TPlxEventSettings* settings,
                                             const char16_t* name, const char16_t* description,
                                             const char16_t* backup_to_sub_folder, const char16_t* event_group,
                                             int32_t* result) {
  if (!SettingsSizeAccepted(settings)) {
    return SetLastErrorFromText("PlxRegistry_SetEventSettings: Invalid structure size of TPlxEventSettings.");
  }
  return RecordExport("PlxRegistry_SetEventSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const char16_t* texts[] = {TextArgument(call, name, "Name"),
                                                   TextArgument(call, description, "Description"),
                                                   TextArgument(call, backup_to_sub_folder, "BackupToSubFolder"),
                                                   TextArgument(call, event_group, "EventGroup")};
                        InOutId id(call, event, "EventID");
                        return setup.SetEventSettings(id.Value(), *settings, texts[0], texts[1], texts[2], texts[3]);
                      });
}

// ---- Time ranges ----

PLXDBI_API bool PlxRegistry_GetEventStopOnLeaveActiveTimeRange(uint32_t registry, const uint8_t* event,
                                                               uint8_t* stop_on_leave, int32_t* result) {
  return RecordExport("PlxRegistry_GetEventStopOnLeaveActiveTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxSetupResult code =
                            setup.GetEventStopOnLeaveActiveTimeRange(IdArgument(call, event, "EventID"), flag);
                        if (code == srOk) PutOutput(stop_on_leave, flag);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetEventStopOnLeaveActiveTimeRange(uint32_t registry, const uint8_t* event,
                                                               uint8_t stop_on_leave, int32_t* result) {
  return RecordExport("PlxRegistry_SetEventStopOnLeaveActiveTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetEventStopOnLeaveActiveTimeRange(IdArgument(call, event, "EventID"),
                                                                        stop_on_leave != 0);
                      });
}

PLXDBI_API bool PlxRegistry_GetEventActiveInTimeRange(uint32_t registry, const uint8_t* event,
                                                      const uint8_t* time_range, uint8_t* active, int32_t* result) {
  return RecordExport("PlxRegistry_GetEventActiveInTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxSetupResult code = setup.GetEventActiveInTimeRange(
                            IdArgument(call, event, "EventID"), IdArgument(call, time_range, "TimeRangeID"), flag);
                        if (code == srOk) PutOutput(active, flag);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetEventActiveInTimeRange(uint32_t registry, const uint8_t* event,
                                                      const uint8_t* time_range, uint8_t active, int32_t* result) {
  return RecordExport("PlxRegistry_SetEventActiveInTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetEventActiveInTimeRange(IdArgument(call, event, "EventID"),
                                                               IdArgument(call, time_range, "TimeRangeID"),
                                                               active != 0);
                      });
}

// ---- Recording tasks and channels ----

PLXDBI_API bool PlxRegistry_GetRecordingTasks(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* event,
                                              void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetRecordingTasks", registry, callback, event, "ParentID", user, result,
                      &CPlxClientSetup::GetRecordingTasks);
}

PLXDBI_API bool PlxRegistry_GetRecordingTaskSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                     const uint8_t* task, int32_t* order,
                                                     int32_t* override_event_run_time_mode,
                                                     int64_t* override_event_run_time, void* name, int32_t* result) {
  return RecordExport("PlxRegistry_GetRecordingTaskSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t number = 0, mode = 0;
                        int64_t run_time = 0;
                        const TPlxSetupResult code = GetRecordingTaskSettings(
                            setup, 
                            IdArgument(call, task, "RecordingTaskID"), number, mode, run_time, callback, name);
                        if (code == srOk) {
                          PutOutput(order, number);
                          PutOutput(override_event_run_time_mode, mode);
                          PutOutput(override_event_run_time, run_time);
                        }
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetRecordingTaskSettings(uint32_t registry, const uint8_t* event, uint8_t* task,
                                                     int32_t* order, int32_t override_event_run_time_mode,
                                                     const int64_t* override_event_run_time, const char16_t* name,
                                                     int32_t* result) {
  return RecordExport("PlxRegistry_SetRecordingTaskSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, event, "EventID");
                        int32_t& number = ValueArgument(call, order, "Order");
                        const int64_t run_time = ValueArgument(call, override_event_run_time, "OverrideEventRunTime");
                        const char16_t* text = TextArgument(call, name, "Name");
                        InOutId id(call, task, "RecordingTaskID");
                        return setup.SetRecordingTaskSettings(parent, id.Value(), number, override_event_run_time_mode,
                                                              run_time, text);
                      });
}

PLXDBI_API bool PlxRegistry_GetRecordingChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                 const uint8_t* task, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetRecordingChannels", registry, callback, task, "ParentID", user, result,
                      &GetRecordingChannels);
}

PLXDBI_API bool PlxRegistry_GetRecordingChannelSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t* media_channel, int32_t* recording_mode,
                                                        uint8_t* recording_time_active,
                                                        int64_t* recording_time_in_milliseconds,
                                                        TPlxMediaTask* media_task, int32_t* result) {
  return RecordExport(
      "PlxRegistry_GetRecordingChannelSettings", registry, result,
      [&](CPlxClientSetup& setup, const ExportCall& call) {
        TPlxMediaTask& task = MediaTaskOutput(media_task, call.ExportName());
        Guid target;
        int32_t mode = 0;
        bool active = false;
        int64_t time = 0;
        // The setup object fills the media task first and the rest only with srOk.
        const TPlxSetupResult code =
            setup.GetRecordingChannelSettings(IdArgument(call, channel, "RecordingChannelID"), target, mode, active,
                                              time, task);
        if (code == srOk) {
          PutId(media_channel, target);
          PutOutput(recording_mode, mode);
          PutOutput(recording_time_active, active);
          PutOutput(recording_time_in_milliseconds, time);
        }
        return code;
      });
}

PLXDBI_API bool PlxRegistry_SetRecordingChannelSettings(uint32_t registry, const uint8_t* task, uint8_t* channel,
                                                        const uint8_t* media_channel, int32_t recording_mode,
                                                        uint8_t recording_time_active,
                                                        const int64_t* recording_time_in_milliseconds,
                                                        const TPlxMediaTask* media_task, int32_t* result) {
  return RecordExport(
      "PlxRegistry_SetRecordingChannelSettings", registry, result,
      [&](CPlxClientSetup& setup, const ExportCall& call) {
        const TPlxMediaTask& record = MediaTaskArgument(media_task, call.ExportName());
        const Guid parent = IdArgument(call, task, "RecordingTaskID");
        const Guid recorded = IdArgument(call, media_channel, "MediaChannelID");
        const int64_t time = ValueArgument(call, recording_time_in_milliseconds, "RecordingTimeInMilliseconds");
        InOutId id(call, channel, "RecordingChannelID");
        return setup.SetRecordingChannelSettings(parent, id.Value(), recorded, recording_mode,
                                                 recording_time_active != 0, time, record);
      });
}

PLXDBI_API bool PlxRegistry_GetEventTranscodingSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t* override_transcoding, uint8_t* transcoding_active,
                                                        int32_t* transcode_quality,
                                                        uint8_t* transcode_fixed_resolution,
                                                        int32_t* transcode_fixed_width,
                                                        int32_t* transcode_fixed_height, int32_t* result) {
  return RecordExport("PlxRegistry_GetEventTranscodingSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool override_flag = false, active = false, fixed = false;
                        int32_t quality = 0, width = 0, height = 0;
                        const TPlxSetupResult code = setup.GetEventTranscodingSettings(
                            IdArgument(call, channel, "RecordingChannelID"), override_flag, active, quality, fixed,
                            width, height);
                        if (code == srOk) {
                          PutOutput(override_transcoding, override_flag);
                          PutOutput(transcoding_active, active);
                          PutOutput(transcode_quality, quality);
                          PutOutput(transcode_fixed_resolution, fixed);
                          PutOutput(transcode_fixed_width, width);
                          PutOutput(transcode_fixed_height, height);
                        }
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetEventTranscodingSettings(uint32_t registry, const uint8_t* channel,
                                                        uint8_t override_transcoding, uint8_t transcoding_active,
                                                        int32_t transcode_quality, uint8_t transcode_fixed_resolution,
                                                        int32_t transcode_fixed_width,
                                                        int32_t transcode_fixed_height, int32_t* result) {
  return RecordExport("PlxRegistry_SetEventTranscodingSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetEventTranscodingSettings(
                            IdArgument(call, channel, "RecordingChannelID"), override_transcoding != 0,
                            transcoding_active != 0, transcode_quality, transcode_fixed_resolution != 0,
                            transcode_fixed_width, transcode_fixed_height);
                      });
}

// ---- Action lists ----

PLXDBI_API bool PlxRegistry_GetEventStartByActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                   const uint8_t* event, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetEventStartByActions", registry, callback, event, "ParentID", user, result,
                      &GetEventStartByActions);
}

PLXDBI_API bool PlxRegistry_GetEventStopByActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* event, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetEventStopByActions", registry, callback, event, "ParentID", user, result,
                      &GetEventStopByActions);
}

PLXDBI_API bool PlxRegistry_GetEventOnStartActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                   const uint8_t* event, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetEventOnStartActions", registry, callback, event, "ParentID", user, result,
                      &CPlxClientSetup::GetEventOnStartActions);
}

PLXDBI_API bool PlxRegistry_GetEventOnStopActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* event, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetEventOnStopActions", registry, callback, event, "ParentID", user, result,
                      &CPlxClientSetup::GetEventOnStopActions);
}

PLXDBI_API bool PlxRegistry_GetEventStartByActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                          const uint8_t* entry, void* user, int32_t* result) {
  return GetAction("PlxRegistry_GetEventStartByActionSettings", registry, callback, entry, user, result,
                   &GetEventStartByActionSettings);
}

PLXDBI_API bool PlxRegistry_GetEventStopByActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* entry, void* user, int32_t* result) {
  return GetAction("PlxRegistry_GetEventStopByActionSettings", registry, callback, entry, user, result,
                   &GetEventStopByActionSettings);
}

PLXDBI_API bool PlxRegistry_GetEventOnStartActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                          const uint8_t* entry, int32_t* order, void* user,
                                                          int32_t* result) {
  return GetOrderedAction("PlxRegistry_GetEventOnStartActionSettings", registry, callback, entry, order, user, result,
                          &CPlxClientSetup::GetEventOnStartActionSettings);
}

PLXDBI_API bool PlxRegistry_GetEventOnStopActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* entry, int32_t* order, void* user,
                                                         int32_t* result) {
  return GetOrderedAction("PlxRegistry_GetEventOnStopActionSettings", registry, callback, entry, order, user, result,
                          &CPlxClientSetup::GetEventOnStopActionSettings);
}

PLXDBI_API bool PlxRegistry_SetEventStartByActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                          const char16_t* action, int32_t* result) {
  return SetAction("PlxRegistry_SetEventStartByActionSettings", registry, event, entry, nullptr, action, result,
                   &CPlxClientSetup::SetEventStartByActionSettings);
}

PLXDBI_API bool PlxRegistry_SetEventStopByActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                         const char16_t* action, int32_t* result) {
  return SetAction("PlxRegistry_SetEventStopByActionSettings", registry, event, entry, nullptr, action, result,
                   &CPlxClientSetup::SetEventStopByActionSettings);
}

PLXDBI_API bool PlxRegistry_SetEventOnStartActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                          int32_t* order, const char16_t* action, int32_t* result) {
  return SetAction("PlxRegistry_SetEventOnStartActionSettings", registry, event, entry, order, action, result,
                   &CPlxClientSetup::SetEventOnStartActionSettings);
}

PLXDBI_API bool PlxRegistry_SetEventOnStopActionSettings(uint32_t registry, const uint8_t* event, uint8_t* entry,
                                                         int32_t* order, const char16_t* action, int32_t* result) {
  return SetAction("PlxRegistry_SetEventOnStopActionSettings", registry, event, entry, order, action, result,
                   &CPlxClientSetup::SetEventOnStopActionSettings);
}

}  // extern "C"
