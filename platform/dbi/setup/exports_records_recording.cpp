// The record exports of permanent recording and live stream entries, ring
// buffers in the classic and the thinning form, and the suppression of
// thinning.
#include <cerrno>

#include "compat/win_error.h"
#include "platform/dbi/registry/client_setup/media_setup_records.h"
#include "platform/dbi/setup/records_media_tasks.h"
#include "platform/dbi/setup/records_shape.h"

namespace {

using Zantor::Guid;

// The version the Ex forms of the stage reads take.
constexpr uint32_t kStageReadVersion = 1;

// The caller's flag and number, or the body's own when the caller gave none.
struct EntryOutputs {
  bool active = false;
  int32_t ring_buffer = 0;
};

// The entry of the channel and time range moved to a new time range, or
// deleted.
using EntryMove = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, const Guid&, const Guid&);
using EntryDelete = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, const Guid&);

bool MoveEntry(const char* export_name, uint32_t registry, const uint8_t* channel, const uint8_t* time_range,
               const uint8_t* new_time_range, int32_t* result, EntryMove move) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    return (setup.*move)(IdArgument(call, channel, "media channel"), IdArgument(call, time_range, "time range"),
                         IdArgument(call, new_time_range, "new time range"));
  });
}

bool DeleteEntry(const char* export_name, uint32_t registry, const uint8_t* channel, const uint8_t* time_range,
                 int32_t* result, EntryDelete remove) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    return (setup.*remove)(IdArgument(call, channel, "media channel"), IdArgument(call, time_range, "time range"));
  });
}

// The stage reads. The Ex forms refuse another version or a missing total
// through the thread's system error (87, invalid parameter) and the result
// 1, the export succeeding; the plain forms read with a total of 0.
template <class Stage>
using StageRead = bool (CPlxCommonRegistry::*)(uint32_t, Stage*, uint32_t, uint32_t);

template <class Stage>
bool ReadStages(const char* export_name, uint32_t registry, uint32_t ring, Stage* stages, uint32_t count,
                uint32_t total, int32_t* result, StageRead<Stage> read) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup) {
    return (setup.*read)(ring, stages, count, total) ? srMissing : srOk;
  });
}

template <class Stage>
bool ReadStagesEx(const char* export_name, uint32_t registry, uint32_t ring, Stage* stages, uint32_t count,
                  uint32_t version, const uint32_t* total, int32_t* result, StageRead<Stage> read) {
  bool refused = false;
  const bool done = RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup) {
    if (version != kStageReadVersion || total == nullptr) {
      refused = true;
      return srMissing;
    }
    return (setup.*read)(ring, stages, count, *total) ? srMissing : srOk;
  });
  // Last, so that nothing on the way out changes it.
  if (done && refused) errno = compat::ErrnoFromWinError(compat::kErrorInvalidParameter);
  return done;
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_GetPermanentRecordingSettings(uint32_t registry, const uint8_t* channel,
                                                          const uint8_t* time_range, TPlxMediaTask* task,
                                                          bool* active, int32_t* ring_buffer, int32_t* result) {
  constexpr const char* kExport = "PlxRegistry_GetPermanentRecordingSettings";
  return RecordExport(kExport, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Guid channel_id = IdArgument(call, channel, "media channel");
    const Guid range_id = IdArgument(call, time_range, "time range");
    EntryOutputs own;
    return setup.GetPermanentRecordingSettings(channel_id, range_id, MediaTaskOutput(task, kExport),
                                               active != nullptr ? *active : own.active,
                                               ring_buffer != nullptr ? *ring_buffer : own.ring_buffer);
  });
}

PLXDBI_API bool PlxRegistry_SetPermanentRecordingSettings(uint32_t registry, const uint8_t* channel,
                                                          const uint8_t* time_range, const TPlxMediaTask* task,
                                                          bool active, int32_t ring_buffer, int32_t* result) {
  constexpr const char* kExport = "PlxRegistry_SetPermanentRecordingSettings";
  return RecordExport(kExport, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Guid channel_id = IdArgument(call, channel, "media channel");
    const Guid range_id = IdArgument(call, time_range, "time range");
    return setup.SetPermanentRecordingSettings(channel_id, range_id, MediaTaskArgument(task, kExport), active,
                                               ring_buffer);
  });
}

PLXDBI_API bool PlxRegistry_SetPermanentRecordingTimeRange(uint32_t registry, const uint8_t* channel,
                                                           const uint8_t* time_range,
                                                           const uint8_t* new_time_range, int32_t* result) {
  return MoveEntry("PlxRegistry_SetPermanentRecordingTimeRange", registry, channel, time_range, new_time_range,
                   result, &CPlxCommonRegistry::SetPermanentRecordingTimeRange);
}

PLXDBI_API bool PlxRegistry_DeletePermanentRecording(uint32_t registry, const uint8_t* channel,
                                                     const uint8_t* time_range, int32_t* result) {
  return DeleteEntry("PlxRegistry_DeletePermanentRecording", registry, channel, time_range, result,
                     &CPlxCommonRegistry::DeletePermanentRecording);
}

PLXDBI_API bool PlxRegistry_GetLiveStreamSettings(uint32_t registry, const uint8_t* channel,
                                                  const uint8_t* time_range, TPlxMediaTask* task, bool* active,
                                                  int32_t* result) {
  constexpr const char* kExport = "PlxRegistry_GetLiveStreamSettings";
  return RecordExport(kExport, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Guid channel_id = IdArgument(call, channel, "media channel");
    const Guid range_id = IdArgument(call, time_range, "time range");
    EntryOutputs own;
    return setup.GetLiveStreamSettings(channel_id, range_id, MediaTaskOutput(task, kExport),
                                       active != nullptr ? *active : own.active);
  });
}

PLXDBI_API bool PlxRegistry_SetLiveStreamSettings(uint32_t registry, const uint8_t* channel,
                                                  const uint8_t* time_range, const TPlxMediaTask* task, bool active,
                                                  int32_t* result) {
  constexpr const char* kExport = "PlxRegistry_SetLiveStreamSettings";
  return RecordExport(kExport, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Guid channel_id = IdArgument(call, channel, "media channel");
    const Guid range_id = IdArgument(call, time_range, "time range");
    return setup.SetLiveStreamSettings(channel_id, range_id, MediaTaskArgument(task, kExport), active);
  });
}

PLXDBI_API bool PlxRegistry_SetLiveStreamTimeRange(uint32_t registry, const uint8_t* channel,
                                                   const uint8_t* time_range, const uint8_t* new_time_range,
                                                   int32_t* result) {
  return MoveEntry("PlxRegistry_SetLiveStreamTimeRange", registry, channel, time_range, new_time_range, result,
                   &CPlxCommonRegistry::SetLiveStreamTimeRange);
}

PLXDBI_API bool PlxRegistry_DeleteLiveStream(uint32_t registry, const uint8_t* channel, const uint8_t* time_range,
                                             int32_t* result) {
  return DeleteEntry("PlxRegistry_DeleteLiveStream", registry, channel, time_range, result,
                     &CPlxCommonRegistry::DeleteLiveStream);
}

PLXDBI_API bool PlxRegistry_Get_RingBufferSettings(uint32_t registry, TPlxDBIStringCallbackW callback, uint32_t ring,
                                                   void* user, int32_t* mode, int32_t* result) {
  return RecordExport("PlxRegistry_Get_RingBufferSettings", registry, result, [&](CPlxClientSetup& setup) {
    int32_t read_mode = 0;
    std::u16string pool_name;
    const TPlxSetupResult code = Get_RingBufferSettings(setup, ring, read_mode, pool_name);
    PutOutput(mode, read_mode);
    DeliverRecordText(callback, user, pool_name);
    return code;
  });
}

PLXDBI_API bool PlxRegistry_Set_RingBufferSettings(uint32_t registry, uint32_t ring, const char16_t* pool_name,
                                                   int32_t mode, int32_t* result) {
  return RecordExport("PlxRegistry_Set_RingBufferSettings", registry, result, [&](CPlxClientSetup& setup) {
    return setup.Set_RingBufferSettings(ring, pool_name, mode);
  });
}

PLXDBI_API bool PlxRegistry_GetRingBufferClassicSettings(uint32_t registry, uint32_t ring,
                                                         TPlxRingBufferClassicStage* stages, uint32_t count,
                                                         int32_t* result) {
  return ReadStages("PlxRegistry_GetRingBufferClassicSettings", registry, ring, stages, count, 0, result,
                    &CPlxCommonRegistry::GetRingBufferClassicSettings);
}

PLXDBI_API bool PlxRegistry_GetRingBufferClassicSettingsEx(uint32_t registry, uint32_t ring,
                                                           TPlxRingBufferClassicStage* stages, uint32_t count,
                                                           uint32_t version, const uint32_t* total_depth_in_minutes,
                                                           int32_t* result) {
  return ReadStagesEx("PlxRegistry_GetRingBufferClassicSettingsEx", registry, ring, stages, count, version,
                      total_depth_in_minutes, result, &CPlxCommonRegistry::GetRingBufferClassicSettings);
}

PLXDBI_API bool PlxRegistry_SetRingBufferClassicSettings(uint32_t registry, uint32_t ring,
                                                         const TPlxRingBufferClassicStage* stages, uint32_t count,
                                                         int32_t* result) {
  return RecordExport("PlxRegistry_SetRingBufferClassicSettings", registry, result, [&](CPlxClientSetup& setup) {
    return setup.SetRingBufferClassicSettings(ring, stages, count);
  });
}

PLXDBI_API bool PlxRegistry_GetRingBufferFLTMSettings(uint32_t registry, uint32_t ring,
                                                      TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                      int32_t* result) {
  return ReadStages("PlxRegistry_GetRingBufferFLTMSettings", registry, ring, stages, count, 0, result,
                    &CPlxCommonRegistry::GetRingBufferFLTMSettings);
}

PLXDBI_API bool PlxRegistry_GetRingBufferFLTMSettingsEx(uint32_t registry, uint32_t ring,
                                                        TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                        uint32_t version, const uint32_t* total_depth_in_minutes,
                                                        int32_t* result) {
  return ReadStagesEx("PlxRegistry_GetRingBufferFLTMSettingsEx", registry, ring, stages, count, version,
                      total_depth_in_minutes, result, &CPlxCommonRegistry::GetRingBufferFLTMSettings);
}

PLXDBI_API bool PlxRegistry_SetRingBufferFLTMSettings(uint32_t registry, uint32_t ring,
                                                      const TPlxRingBufferFLTMStage* stages, uint32_t count,
                                                      int32_t* result) {
  return RecordExport("PlxRegistry_SetRingBufferFLTMSettings", registry, result, [&](CPlxClientSetup& setup) {
    return setup.SetRingBufferFLTMSettings(ring, stages, count);
  });
}

PLXDBI_API bool PlxRegistry_GetFLTMSuppressingSettings(uint32_t registry, bool* suppress_during_review,
                                                       int32_t* review_active_suppress_percent,
                                                       int32_t* time_range_suppress_percent, int32_t* result) {
  return RecordExport("PlxRegistry_GetFLTMSuppressingSettings", registry, result, [&](CPlxClientSetup& setup) {
    bool during_review = true;
    int32_t review = 0;
    int32_t range = 0;
    const TPlxSetupResult code = setup.GetFLTMSuppressingSettings(during_review, review, range);
    PutOutput(suppress_during_review, during_review);
    PutOutput(review_active_suppress_percent, review);
    PutOutput(time_range_suppress_percent, range);
    return code;
  });
}

PLXDBI_API bool PlxRegistry_SetFLTMSuppressingSettings(uint32_t registry, bool suppress_during_review,
                                                       int32_t review_active_suppress_percent,
                                                       int32_t time_range_suppress_percent, int32_t* result) {
  return RecordExport("PlxRegistry_SetFLTMSuppressingSettings", registry, result, [&](CPlxClientSetup& setup) {
    return setup.SetFLTMSuppressingSettings(suppress_during_review, review_active_suppress_percent,
                                            time_range_suppress_percent);
  });
}

PLXDBI_API bool PlxRegistry_GetSuppressedFLTMTimeRange(uint32_t registry, const uint8_t* time_range,
                                                       bool* suppressed, int32_t* result) {
  return RecordExport("PlxRegistry_GetSuppressedFLTMTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid id = IdArgument(call, time_range, "time range");
                        // False first: a read that fails leaves it so.
                        PutOutput(suppressed, false);
                        bool read = false;
                        const TPlxSetupResult code = setup.GetSuppressedFLTMTimeRange(id, read);
                        PutOutput(suppressed, read);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetSuppressedFLTMTimeRange(uint32_t registry, const uint8_t* time_range,
                                                       bool suppressed, int32_t* result) {
  return RecordExport("PlxRegistry_SetSuppressedFLTMTimeRange", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetSuppressedFLTMTimeRange(IdArgument(call, time_range, "time range"),
                                                                suppressed);
                      });
}

}  // extern "C"
