// The alarm record exports: alarms with their event, media channel entries,
// push targets with their default and alternate connections, and the push
// connections. A connection's password is opaque bytes handed through as
// they are; it is never copied or logged here.
#include "platform/dbi/registry/client_setup/event_setup_records.h"
#include "platform/dbi/setup/records_events.h"
#include "platform/dbi/setup/records_shape.h"

using Zantor::Guid;

namespace {

bool GetPushConnection(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW callback,
                       TPlxDBIBlobCallback password_callback, const uint8_t* connection, void* name, void* address,
                       int32_t* port, void* password, int32_t* bandwidth, uint8_t* user_account,
                       int32_t* disconnect_behaviour, int32_t* timeout, int32_t* crypt_algorithm, int32_t* result) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    int32_t port_value = 0, bandwidth_value = 0, disconnect_value = 0, timeout_value = 0, crypt_value = 0;
    Guid user;
    const TPlxSetupResult code = GetAlarmPushConnectionSettings(
        setup, IdArgument(call, connection, "ConnectionID"), callback, name, address, port_value, password_callback,
        password, bandwidth_value, user, disconnect_value, timeout_value,
        crypt_algorithm != nullptr ? &crypt_value : nullptr);
    if (code == srOk) {
      PutOutput(port, port_value);
      PutOutput(bandwidth, bandwidth_value);
      PutId(user_account, user);
      PutOutput(disconnect_behaviour, disconnect_value);
      PutOutput(timeout, timeout_value);
      PutOutput(crypt_algorithm, crypt_value);
    }
    return code;
  });
}

bool SetPushConnection(const char* export_name, uint32_t registry, uint8_t* connection, const char16_t* name,
                       const char16_t* address, int32_t port, const void* password, int32_t password_length,
                       int32_t bandwidth, const uint8_t* user_account, int32_t disconnect_behaviour, int32_t timeout,
                       int32_t crypt_algorithm, int32_t* result) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const char16_t* text = TextArgument(call, name, "Name");
    const Guid user = IdArgument(call, user_account, "UserAccountID");
    InOutId id(call, connection, "ConnectionID");
    return setup.SetAlarmPushConnectionSettingsEx(id.Value(), text, address, port, password, password_length,
                                                  bandwidth, user, disconnect_behaviour, timeout, crypt_algorithm);
  });
}

}  // namespace

extern "C" {

// ---- Alarms ----

PLXDBI_API bool PlxRegistry_GetAlarms(uint32_t registry, TPlxDBIGuidCallback callback, void* user, int32_t* result) {
  return FixedListExport("PlxRegistry_GetAlarms", registry, callback, user, result,
                         RecordKindListPath(rkAlarm), nullptr);
}

PLXDBI_API bool PlxRegistry_GetAlarmSettings(uint32_t registry, TPlxDBIStringCallbackW callback, const uint8_t* alarm,
                                             uint8_t* active, uint8_t* event, void* name, uint8_t* default_alarm_scene,
                                             void* alarm_scene, int32_t* alarm_priority, void* alarm_message,
                                             int32_t* result) {
  return RecordExport("PlxRegistry_GetAlarmSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool active_value = false, default_scene = false;
                        int32_t priority = 0;
                        Guid raised_by;
                        const TPlxSetupResult code =
                            GetAlarmSettings(setup, IdArgument(call, alarm, "AlarmID"), active_value, raised_by,
                                                   default_scene, priority, callback, name, alarm_scene,
                                                   alarm_message);
                        if (code == srOk) {
                          PutOutput(active, active_value);
                          PutId(event, raised_by);
                          PutOutput(default_alarm_scene, default_scene);
                          PutOutput(alarm_priority, priority);
                        }
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetAlarmSettings(uint32_t registry, uint8_t* alarm, uint8_t active, const uint8_t* event,
                                             const char16_t* name, uint8_t default_alarm_scene,
                                             const char16_t* alarm_scene, uint8_t alarm_priority,
                                             const char16_t* alarm_message, int32_t* result) {
  return RecordExport("PlxRegistry_SetAlarmSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid raised_by = IdArgument(call, event, "EventID");
                        const char16_t* texts[] = {TextArgument(call, name, "Name"),
                                                   TextArgument(call, alarm_scene, "AlarmScene"),
                                                   TextArgument(call, alarm_message, "AlarmMessage")};
                        InOutId id(call, alarm, "AlarmID");
                        return setup.SetAlarmSettings(id.Value(), active != 0, raised_by, texts[0],
                                                      default_alarm_scene != 0, texts[1], alarm_priority, texts[2]);
                      });
}

// ---- Media channel entries ----

PLXDBI_API bool PlxRegistry_GetAlarmMediaChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                  const uint8_t* alarm, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetAlarmMediaChannels", registry, callback, alarm, "ParentID", user, result,
                      &CPlxClientSetup::GetAlarmMediaChannels);
}

PLXDBI_API bool PlxRegistry_GetAlarmMediaChannelSettings(uint32_t registry, const uint8_t* entry,
                                                         uint8_t* media_channel, int32_t* order, uint8_t* play_audio,
                                                         uint8_t* include_pre_history, int32_t* play_mode,
                                                         int32_t* result) {
  return RecordExport("PlxRegistry_GetAlarmMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid shown;
                        int32_t number = 0, mode = 0;
                        bool audio = false, pre_history = false;
                        const TPlxSetupResult code = setup.GetAlarmMediaChannelSettings(
                            IdArgument(call, entry, "EntryID"), shown, number, audio, pre_history, mode);
                        // A target that is no media channel still has its outputs written.
                        if (code == srOk || code == srMediaChannelNotFound) {
                          PutId(media_channel, shown);
                          PutOutput(order, number);
                          PutOutput(play_audio, audio);
                          PutOutput(include_pre_history, pre_history);
                          PutOutput(play_mode, mode);
                        }
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetAlarmMediaChannelSettings(uint32_t registry, const uint8_t* alarm, uint8_t* entry,
                                                         const uint8_t* media_channel, int32_t* order,
                                                         uint8_t play_audio, uint8_t include_pre_history,
                                                         int32_t play_mode, int32_t* result) {
  return RecordExport("PlxRegistry_SetAlarmMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, alarm, "AlarmID");
                        const Guid shown = IdArgument(call, media_channel, "MediaChannelID");
                        int32_t& number = ValueArgument(call, order, "Order");
                        InOutId id(call, entry, "EntryID");
                        return setup.SetAlarmMediaChannelSettings(parent, id.Value(), shown, number, play_audio != 0,
                                                                  include_pre_history != 0, play_mode);
                      });
}

// ---- Push targets and their connections ----

PLXDBI_API bool PlxRegistry_GetAlarmPushTargets(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* alarm,
                                                void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetAlarmPushTargets", registry, callback, alarm, "ParentID", user, result,
                      &GetAlarmPushTargets);
}

PLXDBI_API bool PlxRegistry_GetAlarmPushTargetSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* target, uint8_t* active, void* name,
                                                       int32_t* result) {
  return RecordExport("PlxRegistry_GetAlarmPushTargetSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxSetupResult code = GetAlarmPushTargetSettings(
                            setup, IdArgument(call, target, "PushTargetID"), flag, callback, name);
                        if (code == srOk) PutOutput(active, flag);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetAlarmPushTargetSettings(uint32_t registry, const uint8_t* alarm, uint8_t* target,
                                                       uint8_t active, const char16_t* name, int32_t* result) {
  return RecordExport("PlxRegistry_SetAlarmPushTargetSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, alarm, "AlarmID");
                        InOutId id(call, target, "PushTargetID");
                        // A null name is not written.
                        return setup.SetAlarmPushTargetSettings(parent, id.Value(), active != 0, name);
                      });
}

PLXDBI_API bool PlxRegistry_GetAlarmPushDefaultConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                  uint8_t* connection, int32_t* retries,
                                                                  int32_t* result) {
  return RecordExport("PlxRegistry_GetAlarmPushDefaultConnectionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid pushed_to;
                        int32_t count = 0;
                        if (setup.GetAlarmPushDefaultConnectionSettings(IdArgument(call, target, "PushTargetID"),
                                                                        pushed_to, count)) {
                          return srMissing;
                        }
                        PutId(connection, pushed_to);
                        PutOutput(retries, count);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetAlarmPushDefaultConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                  const uint8_t* connection, int32_t retries,
                                                                  int32_t* result) {
  return RecordExport("PlxRegistry_SetAlarmPushDefaultConnectionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetAlarmPushDefaultConnectionSettings(IdArgument(call, target, "PushTargetID"),
                                                                           IdArgument(call, connection, "ConnectionID"),
                                                                           retries);
                      });
}

PLXDBI_API bool PlxRegistry_GetAlarmPushAlternateConnections(uint32_t registry, TPlxDBIGuidCallback callback,
                                                             const uint8_t* target, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetAlarmPushAlternateConnections", registry, callback, target, "ParentID",
                      user, result, &CPlxClientSetup::GetAlarmPushAlternateConnections);
}

PLXDBI_API bool PlxRegistry_GetAlarmPushAlternateConnectionSettings(uint32_t registry, const uint8_t* alternate,
                                                                    uint8_t* connection, int32_t* retries,
                                                                    int32_t* order, int32_t* result) {
  return RecordExport("PlxRegistry_GetAlarmPushAlternateConnectionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid pushed_to;
                        int32_t count = 0, number = 0;
                        if (setup.GetAlarmPushAlternateConnectionSettings(IdArgument(call, alternate, "AlternateID"),
                                                                          pushed_to, count, number)) {
                          return srMissing;
                        }
                        PutId(connection, pushed_to);
                        PutOutput(retries, count);
                        PutOutput(order, number);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetAlarmPushAlternateConnectionSettings(uint32_t registry, const uint8_t* target,
                                                                    uint8_t* alternate, const uint8_t* connection,
                                                                    int32_t retries, int32_t* order,
                                                                    int32_t* result) {
  return RecordExport("PlxRegistry_SetAlarmPushAlternateConnectionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, target, "PushTargetID");
                        const Guid pushed_to = IdArgument(call, connection, "ConnectionID");
                        int32_t& number = ValueArgument(call, order, "Order");
                        InOutId id(call, alternate, "AlternateID");
                        return setup.SetAlarmPushAlternateConnectionSettings(parent, id.Value(), pushed_to, retries,
                                                                             number);
                      });
}

// ---- Push connections ----

PLXDBI_API bool PlxRegistry_GetAlarmPushConnections(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result) {
  return FixedListExport("PlxRegistry_GetAlarmPushConnections", registry, callback, user, result,
                         RecordKindListPath(rkAlarmPushConnection), nullptr);
}

PLXDBI_API bool PlxRegistry_GetAlarmPushConnectionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                           TPlxDBIBlobCallback password_callback,
                                                           const uint8_t* connection, void* name, void* address,
                                                           int32_t* port, void* password, int32_t* bandwidth,
                                                           uint8_t* user_account, int32_t* disconnect_behaviour,
                                                           int32_t* timeout, int32_t* result) {
  return GetPushConnection("PlxRegistry_GetAlarmPushConnectionSettings", registry, callback, password_callback,
                           connection, name, address, port, password, bandwidth, user_account, disconnect_behaviour,
                           timeout, nullptr, result);
}

PLXDBI_API bool PlxRegistry_GetAlarmPushConnectionSettingsEx(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                             TPlxDBIBlobCallback password_callback,
                                                             const uint8_t* connection, void* name, void* address,
                                                             int32_t* port, void* password, int32_t* bandwidth,
                                                             uint8_t* user_account, int32_t* disconnect_behaviour,
                                                             int32_t* timeout, int32_t* crypt_algorithm,
                                                             int32_t* result) {
  return GetPushConnection("PlxRegistry_GetAlarmPushConnectionSettingsEx", registry, callback, password_callback,
                           connection, name, address, port, password, bandwidth, user_account, disconnect_behaviour,
                           timeout, crypt_algorithm, result);
}

PLXDBI_API bool PlxRegistry_SetAlarmPushConnectionSettings(uint32_t registry, uint8_t* connection,
                                                           const char16_t* name, const char16_t* address,
                                                           int32_t port, const void* password,
                                                           int32_t password_length, int32_t bandwidth,
                                                           const uint8_t* user_account, int32_t disconnect_behaviour,
                                                           int32_t timeout, int32_t* result) {
  // The plain form stores the crypt algorithm as 0.
  return SetPushConnection("PlxRegistry_SetAlarmPushConnectionSettings", registry, connection, name, address, port,
                           password, password_length, bandwidth, user_account, disconnect_behaviour, timeout, 0,
                           result);
}

PLXDBI_API bool PlxRegistry_SetAlarmPushConnectionSettingsEx(uint32_t registry, uint8_t* connection,
                                                             const char16_t* name, const char16_t* address,
                                                             int32_t port, const void* password,
                                                             int32_t password_length, int32_t bandwidth,
                                                             const uint8_t* user_account,
                                                             int32_t disconnect_behaviour, int32_t timeout,
                                                             int32_t crypt_algorithm, int32_t* result) {
  return SetPushConnection("PlxRegistry_SetAlarmPushConnectionSettingsEx", registry, connection, name, address, port,
                           password, password_length, bandwidth, user_account, disconnect_behaviour, timeout,
                           crypt_algorithm, result);
}

}  // extern "C"
