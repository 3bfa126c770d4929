// The CenterPLC and CUA record exports: servers, tours with their positions,
// cycles with their channels, timers with their ticks, filters with their
// actions, the lookups by name, and the CUA node.
#include "framework/base/exception.h"
#include "platform/dbi/registry/client_setup/telecontrol_plc_records.h"
#include "platform/dbi/setup/records_shape.h"

using Zantor::Guid;

namespace {

using NameLookup = bool (CPlxCommonRegistry::*)(const char16_t*, Guid&);
using CenterPLCReader = TPlxSetupResult (*)(CPlxCommonRegistry&, const Guid&, TPlxCenterPLCRecord&);
using TickSetter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, Guid&, const char16_t*, int32_t&);

// The record whose text equals the name: its id and 0, else 1.
bool LookupByName(const char* export_name, uint32_t registry, const char16_t* name, uint8_t* id, int32_t* result,
                  NameLookup lookup) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup) {
    if (name == nullptr) Zantor::ThrowInvalidParameter("name", export_name);
    Guid found;
    if (!(setup.*lookup)(name, found)) return srMissing;
    PutId(id, found);
    return srOk;
  });
}

// A tour, cycle, timer or filter read whole; the texts go out after the
// outputs the caller's writer puts.
template <class Put>
bool ReadCenterPLC(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* id,
                   void* name_user, void* description_user, int32_t* result, CenterPLCReader read, Put put) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    TPlxCenterPLCRecord record;
    const TPlxSetupResult code = read(setup, IdArgument(call, id, "id"), record);
    if (code != srOk) return code;
    put(record);
    DeliverRecordText(callback, name_user, record.name);
    DeliverRecordText(callback, description_user, record.description);
    return srOk;
  });
}

template <class T>
T Required(const ExportCall& call, const T* value, const char* parameter) {
  if (value == nullptr) RaiseInvalidParameter(call.ExportName(), parameter);
  return *value;
}

bool GetTick(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* tick,
             void* action_user, int32_t* order, int32_t* result) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    TPlxTimerTickRecord record;
    const TPlxSetupResult code = ReadTimerTickSettings(setup, IdArgument(call, tick, "tick"), record);
    if (code != srOk) return code;
    PutOutput(order, record.order);
    DeliverRecordText(callback, action_user, record.action);
    return srOk;
  });
}

bool SetTick(const char* export_name, uint32_t registry, const uint8_t* timer, uint8_t* tick, const char16_t* action,
             int32_t* order, int32_t* result, TickSetter set) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
    const Guid parent = IdArgument(call, timer, "timer");
    InOutId id(call, tick, "tick");
    return (setup.*set)(parent, id.Value(), action, *order);
  });
}

}  // namespace

extern "C" {

// Lookups and lists ------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetCenterPLCServer(uint32_t registry, const char16_t* alias, uint8_t* server,
                                               int32_t* result) {
  return LookupByName("PlxRegistry_GetCenterPLCServer", registry, alias, server, result,
                      &CPlxCommonRegistry::GetCenterPLCServer);
}

PLXDBI_API bool PlxRegistry_GetTour(uint32_t registry, const char16_t* name, uint8_t* tour, int32_t* result) {
  return LookupByName("PlxRegistry_GetTour", registry, name, tour, result, &CPlxCommonRegistry::GetTour);
}

PLXDBI_API bool PlxRegistry_GetCycle(uint32_t registry, const char16_t* name, uint8_t* cycle, int32_t* result) {
  return LookupByName("PlxRegistry_GetCycle", registry, name, cycle, result, &CPlxCommonRegistry::GetCycle);
}

PLXDBI_API bool PlxRegistry_GetTimer(uint32_t registry, const char16_t* name, uint8_t* timer, int32_t* result) {
  return LookupByName("PlxRegistry_GetTimer", registry, name, timer, result, &CPlxCommonRegistry::GetTimer);
}

PLXDBI_API bool PlxRegistry_GetFilter(uint32_t registry, const char16_t* name, uint8_t* filter, int32_t* result) {
  return LookupByName("PlxRegistry_GetFilter", registry, name, filter, result, &CPlxCommonRegistry::GetFilter);
}

PLXDBI_API bool PlxRegistry_GetCenterPLCServerList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                   int32_t* result) {
  return FixedListExport("PlxRegistry_GetCenterPLCServerList", registry, callback, user, result,
                         RecordKindListPath(rkCenterPLCServer), nullptr);
}

PLXDBI_API bool PlxRegistry_GetTourList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                        int32_t* result) {
  return FixedListExport("PlxRegistry_GetTourList", registry, callback, user, result,
                         RecordKindListPath(rkTour), nullptr);
}

PLXDBI_API bool PlxRegistry_GetCycleList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result) {
  return FixedListExport("PlxRegistry_GetCycleList", registry, callback, user, result,
                         RecordKindListPath(rkCycle), nullptr);
}

PLXDBI_API bool PlxRegistry_GetTimerList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result) {
  return FixedListExport("PlxRegistry_GetTimerList", registry, callback, user, result,
                         RecordKindListPath(rkTimer), nullptr);
}

PLXDBI_API bool PlxRegistry_GetFilterList(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                          int32_t* result) {
  return FixedListExport("PlxRegistry_GetFilterList", registry, callback, user, result,
                         RecordKindListPath(rkFilter), nullptr);
}

// Servers ----------------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetCenterPLCServerSettings(uint32_t registry, TPlxDBIStringCallbackW wide_callback,
                                                       TPlxDBIStringCallbackA narrow_callback, const uint8_t* server,
                                                       void* alias_user, void* host_name_user, void* login_user,
                                                       void* password_user, bool* is_active, uint8_t* in_filter,
                                                       uint8_t* out_filter, int32_t* result) {
  return RecordExport("PlxRegistry_GetCenterPLCServerSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxCenterPLCServerRecord record;
                        const TPlxSetupResult code =
                            ReadCenterPLCServerSettings(setup, IdArgument(call, server, "server"), record);
                        if (code != srOk) return code;
                        PutOutput(is_active, record.is_active);
                        PutId(in_filter, record.in_filter);
                        PutId(out_filter, record.out_filter);
                        DeliverRecordText(wide_callback, alias_user, record.alias);
                        DeliverRecordText(wide_callback, host_name_user, record.host_name);
                        DeliverRecordText(wide_callback, login_user, record.login);
                        DeliverRecordText(narrow_callback, password_user, record.password);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetCenterPLCServerSettings(uint32_t registry, uint8_t* server, const char16_t* alias,
                                                       const char16_t* host_name, const char16_t* login,
                                                       const char* password, bool is_active,
                                                       const uint8_t* in_filter, const uint8_t* out_filter,
                                                       int32_t* result) {
  return RecordExport("PlxRegistry_SetCenterPLCServerSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid in = IdArgument(call, in_filter, "in filter");
                        const Guid out = IdArgument(call, out_filter, "out filter");
                        InOutId id(call, server, "server");
                        return setup.SetCenterPLCServerSettings(id.Value(), alias, host_name, login, password,
                                                                is_active, in, out);
                      });
}

// Tours and positions ------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetTourSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* tour,
                                            void* name_user, void* description_user, int64_t* tour_id,
                                            int32_t* dwell_time, bool* is_active, int32_t* result) {
  return ReadCenterPLC("PlxRegistry_GetTourSettings", registry, callback, tour, name_user, description_user, result,
                       ReadTourSettings, [&](const TPlxCenterPLCRecord& record) {
                         PutOutput(tour_id, record.number);
                         PutOutput(dwell_time, record.dwell_time);
                         PutOutput(is_active, record.is_active);
                       });
}

PLXDBI_API bool PlxRegistry_SetTourSettings(uint32_t registry, uint8_t* tour, const char16_t* name,
                                            const char16_t* description, const int64_t* tour_id,
                                            const int32_t* dwell_time, bool is_active, int32_t* result) {
  return RecordExport("PlxRegistry_SetTourSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const int32_t dwell = Required(call, dwell_time, "dwell time");
                        InOutId id(call, tour, "tour");
                        return setup.SetTourSettings(id.Value(), name, description, tour_id, dwell, is_active);
                      });
}

PLXDBI_API bool PlxRegistry_GetTourPositionList(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* tour,
                                                void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetTourPositionList", registry, callback, tour, "record", user, result,
                      &CPlxCommonRegistry::GetTourPositionList);
}

PLXDBI_API bool PlxRegistry_GetTourPositionSettings(uint32_t registry, const uint8_t* position_id, int32_t* order,
                                                    int32_t* position, int32_t* result) {
  return RecordExport("PlxRegistry_GetTourPositionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read_order = 0;
                        int32_t read_position = 0;
                        const TPlxQueryResult code = setup.GetTourPositionSettings(
                            IdArgument(call, position_id, "position"), read_order, read_position);
                        if (code != qrOk) return static_cast<TPlxSetupResult>(code);
                        PutOutput(order, read_order);
                        PutOutput(position, read_position);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetTourPositionSettings(uint32_t registry, const uint8_t* tour, uint8_t* position_id,
                                                    int32_t* order, const int32_t* position, int32_t* result) {
  return RecordExport("PlxRegistry_SetTourPositionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        const int32_t value = Required(call, position, "position");
                        const Guid parent = IdArgument(call, tour, "tour");
                        InOutId id(call, position_id, "position id");
                        return setup.SetTourPositionSettings(parent, id.Value(), *order, value);
                      });
}

// Cycles and channels ------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetCycleSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* cycle,
                                             void* name_user, void* description_user, int64_t* cycle_id,
                                             int32_t* cycle_time, bool* is_active, int32_t* result) {
  return ReadCenterPLC("PlxRegistry_GetCycleSettings", registry, callback, cycle, name_user, description_user,
                       result, ReadCycleSettings, [&](const TPlxCenterPLCRecord& record) {
                         PutOutput(cycle_id, record.number);
                         PutOutput(cycle_time, record.cycle_time);
                         PutOutput(is_active, record.is_active);
                       });
}

PLXDBI_API bool PlxRegistry_SetCycleSettings(uint32_t registry, uint8_t* cycle, const char16_t* name,
                                             const char16_t* description, const int64_t* cycle_id,
                                             const int32_t* cycle_time, bool is_active, int32_t* result) {
  return RecordExport("PlxRegistry_SetCycleSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const int32_t time = Required(call, cycle_time, "cycle time");
                        InOutId id(call, cycle, "cycle");
                        return setup.SetCycleSettings(id.Value(), name, description, cycle_id, time, is_active);
                      });
}

PLXDBI_API bool PlxRegistry_GetCycleChannelList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* cycle, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetCycleChannelList", registry, callback, cycle, "record", user, result,
                      &CPlxCommonRegistry::GetCycleChannelList);
}

PLXDBI_API bool PlxRegistry_GetCycleChannelSettings(uint32_t registry, const uint8_t* channel,
                                                    uint8_t* media_channel, int32_t* order, int32_t* result) {
  return RecordExport("PlxRegistry_GetCycleChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid target;
                        int32_t read_order = 0;
                        const TPlxQueryResult code =
                            setup.GetCycleChannelSettings(IdArgument(call, channel, "channel"), target, read_order);
                        if (code != qrOk) return static_cast<TPlxSetupResult>(code);
                        PutId(media_channel, target);
                        PutOutput(order, read_order);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetCycleChannelSettings(uint32_t registry, const uint8_t* cycle, uint8_t* channel,
                                                    const uint8_t* media_channel, int32_t* order, int32_t* result) {
  return RecordExport("PlxRegistry_SetCycleChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        const Guid parent = IdArgument(call, cycle, "cycle");
                        const Guid target = IdArgument(call, media_channel, "media channel");
                        InOutId id(call, channel, "channel");
                        return setup.SetCycleChannelSettings(parent, id.Value(), target, *order);
                      });
}

// Timers and ticks ----------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetTimerSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* timer,
                                             void* name_user, void* description_user, int64_t* timer_id,
                                             int32_t* timer_type, int32_t* main_tick_on, int32_t* embedded_tick_on,
                                             bool* is_active, bool* main_tick_on_start, int32_t* result) {
  return ReadCenterPLC("PlxRegistry_GetTimerSettings", registry, callback, timer, name_user, description_user,
                       result, ReadTimerSettings, [&](const TPlxCenterPLCRecord& record) {
                         PutOutput(timer_id, record.number);
                         PutOutput(timer_type, record.timer_type);
                         PutOutput(main_tick_on, record.main_tick_on);
                         PutOutput(embedded_tick_on, record.embedded_tick_on);
                         PutOutput(is_active, record.is_active);
                         PutOutput(main_tick_on_start, record.main_tick_on_start);
                       });
}

PLXDBI_API bool PlxRegistry_SetTimerSettings(uint32_t registry, uint8_t* timer, const char16_t* name,
                                             const char16_t* description, const int64_t* timer_id,
                                             const int32_t* timer_type, const int32_t* main_tick_on,
                                             const int32_t* embedded_tick_on, bool is_active, bool main_tick_on_start,
                                             int32_t* result) {
  return RecordExport("PlxRegistry_SetTimerSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const int32_t type = Required(call, timer_type, "timer type");
                        const int32_t main = Required(call, main_tick_on, "main tick");
                        const int32_t embedded = Required(call, embedded_tick_on, "embedded tick");
                        InOutId id(call, timer, "timer");
                        return setup.SetTimerSettings(id.Value(), name, description, timer_id, type, main, embedded,
                                                      is_active, main_tick_on_start);
                      });
}

PLXDBI_API bool PlxRegistry_GetTimerMainTickList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                 const uint8_t* timer, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetTimerMainTickList", registry, callback, timer, "record", user, result,
                      &CPlxCommonRegistry::GetTimerMainTickList);
}

PLXDBI_API bool PlxRegistry_GetTimerEmbeddedTickList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                     const uint8_t* timer, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetTimerEmbeddedTickList", registry, callback, timer, "record", user, result,
                      &CPlxCommonRegistry::GetTimerEmbeddedTickList);
}

PLXDBI_API bool PlxRegistry_GetTimerMainTickSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                     const uint8_t* tick, void* action_user, int32_t* order,
                                                     int32_t* result) {
  return GetTick("PlxRegistry_GetTimerMainTickSettings", registry, callback, tick, action_user, order, result);
}

PLXDBI_API bool PlxRegistry_GetTimerEmbeddedTickSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const uint8_t* tick, void* action_user, int32_t* order,
                                                         int32_t* result) {
  return GetTick("PlxRegistry_GetTimerEmbeddedTickSettings", registry, callback, tick, action_user, order, result);
}

PLXDBI_API bool PlxRegistry_SetTimerMainTickSettings(uint32_t registry, const uint8_t* timer, uint8_t* tick,
                                                     const char16_t* action, int32_t* order, int32_t* result) {
  return SetTick("PlxRegistry_SetTimerMainTickSettings", registry, timer, tick, action, order, result,
                 &CPlxCommonRegistry::SetTimerMainTickSettings);
}

PLXDBI_API bool PlxRegistry_SetTimerEmbeddedTickSettings(uint32_t registry, const uint8_t* timer, uint8_t* tick,
                                                         const char16_t* action, int32_t* order, int32_t* result) {
  return SetTick("PlxRegistry_SetTimerEmbeddedTickSettings", registry, timer, tick, action, order, result,
                 &CPlxCommonRegistry::SetTimerEmbeddedTickSettings);
}

// Filters and filter actions -------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetFilterSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                              const uint8_t* filter, void* name_user, void* description_user,
                                              int64_t* filter_id, int32_t* result) {
  return ReadCenterPLC("PlxRegistry_GetFilterSettings", registry, callback, filter, name_user, description_user,
                       result, ReadFilterSettings,
                       [&](const TPlxCenterPLCRecord& record) { PutOutput(filter_id, record.number); });
}

PLXDBI_API bool PlxRegistry_SetFilterSettings(uint32_t registry, uint8_t* filter, const char16_t* name,
                                              const char16_t* description, int64_t* filter_id, int32_t* result) {
  return RecordExport("PlxRegistry_SetFilterSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, filter, "filter");
                        return setup.SetFilterSettings(id.Value(), name, description, filter_id);
                      });
}

PLXDBI_API bool PlxRegistry_GetFilterActionList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* filter, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetFilterActionList", registry, callback, filter, "filter", user, result,
                      &ListFilterActions);
}

PLXDBI_API bool PlxRegistry_GetFilterActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                    const uint8_t* action, int64_t* action_id, void* name_user,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_GetFilterActionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxFilterActionRecord record;
                        const TPlxSetupResult code =
                            ReadFilterActionSettings(setup, IdArgument(call, action, "filter action"), record);
                        if (code != srOk) return code;
                        PutOutput(action_id, record.action_id);
                        DeliverRecordText(callback, name_user, record.action_name);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetFilterActionSettings(uint32_t registry, const uint8_t* filter, uint8_t* action,
                                                    int64_t action_id, const char16_t* action_name,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_SetFilterActionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, filter, "filter");
                        InOutId id(call, action, "filter action");
                        return setup.SetFilterActionSettings(parent, id.Value(), action_id, action_name);
                      });
}

// The CUA node -----------------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetCUASettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                           bool* is_managed_by_cua, void* address_user, int32_t* result) {
  return RecordExport("PlxRegistry_GetCUASettings", registry, result, [&](CPlxClientSetup& setup) {
    TPlxCUARecord record;
    const TPlxSetupResult code = ReadCUASettings(setup, record);
    if (code != srOk) return code;
    PutOutput(is_managed_by_cua, record.is_managed_by_cua);
    DeliverRecordText(callback, address_user, record.server_address);
    return srOk;
  });
}

PLXDBI_API bool PlxRegistry_SetCUASettings(uint32_t registry, bool is_managed_by_cua, const char16_t* address,
                                           int32_t* result) {
  return RecordExport("PlxRegistry_SetCUASettings", registry, result, [&](CPlxClientSetup& setup) {
    return WriteCUASettings(setup, is_managed_by_cua, address);
  });
}

}  // extern "C"
