// The record exports of user accounts: the account by name, its settings,
// its second users, its blockings of media channels, alarms and outputs, and
// the rights a connected server gives a user name.
#include <string>

#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/setup/records_shape.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using Zantor::Guid;

constexpr const char* kUser = "user";
constexpr const char* kSecondUser = "second user";
constexpr const char* kMediaChannel = "media channel";
constexpr const char* kAlarm = "alarm";
constexpr const char* kOutput = "output";

bool GetSettings(const char* export_name, uint32_t registry, TPlxDBIStringCallbackW name_callback,
                 TPlxDBIStringCallbackA password_callback, const uint8_t* user, void* name_user, void* password_user,
                 int32_t* rights, int32_t* location, int32_t* result) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    std::u16string name;
    std::string password;
    int32_t stored_rights = 0;
    int32_t stored_location = 0;
    const TPlxSetupResult code =
        setup.GetUserAccountSettings(IdArgument(call, user, kUser), name, password, stored_rights, stored_location);
    if (code != srOk) return code;
    PutOutput(rights, stored_rights);
    PutOutput(location, stored_location);
    DeliverRecordText(name_callback, name_user, name);
    DeliverRecordText(password_callback, password_user, password);
    return srOk;
  });
}

bool SetSettings(const char* export_name, uint32_t registry, uint8_t* user, const char16_t* name,
                 const char* password, int32_t rights, const int32_t* location, int32_t* result) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    InOutId id(call, user, kUser);
    return setup.SetUserAccountSettings(id.Value(), name, password, rights, location);
  });
}

// The getters of "Active" answer 1 for a user without the list, also for an
// unknown user.
bool GetListActive(const char* export_name, uint32_t registry, const uint8_t* user, bool* active,
                   int32_t* result, const char* list_name) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    bool stored = false;
    const TPlxSetupResult code = setup.GetBlockedListActive(IdArgument(call, user, kUser), stored, list_name);
    if (code == srOk) PutOutput(active, stored);
    return code;
  });
}

// The exports that take a user and one other id and give the operation's code.
using UserItemOperation = TPlxSetupResult (CPlxClientSetup::*)(const Guid&, const Guid&);

bool UserItemExport(const char* export_name, uint32_t registry, const uint8_t* user, const uint8_t* item,
                    const char* item_parameter, int32_t* result, UserItemOperation operation) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    return (setup.*operation)(IdArgument(call, user, kUser), IdArgument(call, item, item_parameter));
  });
}

using SetActiveOperation = TPlxSetupResult (CPlxClientSetup::*)(const Guid&, bool);

bool SetListActive(const char* export_name, uint32_t registry, const uint8_t* user, bool active, int32_t* result,
                   SetActiveOperation operation) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    return (setup.*operation)(IdArgument(call, user, kUser), active);
  });
}

}  // namespace

extern "C" {

// ---- Accounts ----

PLXDBI_API bool PlxRegistry_GetUserAccount(uint32_t registry, const char16_t* name, uint8_t* user,
                                           int32_t* result) {
  return RecordExport("PlxRegistry_GetUserAccount", registry, result, [&](CPlxClientSetup& setup) {
    Guid found;
    if (!setup.GetUserAccount(name, found)) return srMissing;
    PutId(user, found);
    return srOk;
  });
}

PLXDBI_API bool PlxRegistry_GetUserAccountSettings(uint32_t registry, TPlxDBIStringCallbackW name_callback,
                                                   TPlxDBIStringCallbackA password_callback, const uint8_t* user,
                                                   void* name_user, void* password_user, int32_t* rights,
                                                   int32_t* result) {
  return GetSettings("PlxRegistry_GetUserAccountSettings", registry, name_callback, password_callback, user,
                     name_user, password_user, rights, nullptr, result);
}

PLXDBI_API bool PlxRegistry_GetUserAccountSettingsEx(uint32_t registry, TPlxDBIStringCallbackW name_callback,
                                                     TPlxDBIStringCallbackA password_callback, const uint8_t* user,
                                                     void* name_user, void* password_user, int32_t* rights,
                                                     int32_t* location, int32_t* result) {
  return GetSettings("PlxRegistry_GetUserAccountSettingsEx", registry, name_callback, password_callback, user,
                     name_user, password_user, rights, location, result);
}

PLXDBI_API bool PlxRegistry_SetUserAccountSettings(uint32_t registry, uint8_t* user, const char16_t* name,
                                                   const char* password, int32_t rights, int32_t* result) {
  return SetSettings("PlxRegistry_SetUserAccountSettings", registry, user, name, password, rights, nullptr, result);
}

PLXDBI_API bool PlxRegistry_SetUserAccountSettingsEx(uint32_t registry, uint8_t* user, const char16_t* name,
                                                     const char* password, int32_t rights, int32_t location,
                                                     int32_t* result) {
  return SetSettings("PlxRegistry_SetUserAccountSettingsEx", registry, user, name, password, rights, &location,
                     result);
}

// ---- Second users ----

PLXDBI_API bool PlxRegistry_GetSecondUsers(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* user,
                                           void* user_value, int32_t* result) {
  return IdListExport("PlxRegistry_GetSecondUsers", registry, callback, user, kUser, user_value, result,
                      &CPlxClientSetup::GetSecondUsers);
}

PLXDBI_API bool PlxRegistry_SetSecondUser(uint32_t registry, const uint8_t* user, const uint8_t* second_user,
                                          int32_t* result) {
  return UserItemExport("PlxRegistry_SetSecondUser", registry, user, second_user, kSecondUser, result,
                        &CPlxClientSetup::SetSecondUser);
}

PLXDBI_API bool PlxRegistry_DeleteSecondUser(uint32_t registry, const uint8_t* user, const uint8_t* second_user,
                                             int32_t* result) {
  return UserItemExport("PlxRegistry_DeleteSecondUser", registry, user, second_user, kSecondUser, result,
                        &CPlxClientSetup::DeleteSecondUser);
}

// ---- Media channel blockings ----

PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelSettings(uint32_t registry, const uint8_t* user,
                                                           const uint8_t* media_channel, bool* video, bool* audio,
                                                           bool* database, bool* live, bool* telecontrol,
                                                           bool* motion_privacy_zones, bool* client_privacy_zones,
                                                           int32_t* result) {
  return RecordExport("PlxRegistry_GetBlockedMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flags[4] = {};
                        const TPlxSetupResult code = setup.GetBlockedMediaChannelSettings(
                            IdArgument(call, user, kUser), IdArgument(call, media_channel, kMediaChannel), flags[0],
                            flags[1], flags[2], flags[3], telecontrol, motion_privacy_zones, client_privacy_zones);
                        if (code != srOk) return code;
                        PutOutput(video, flags[0]);
                        PutOutput(audio, flags[1]);
                        PutOutput(database, flags[2]);
                        PutOutput(live, flags[3]);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelSettings(uint32_t registry, const uint8_t* user,
                                                           const uint8_t* media_channel, bool video, bool audio,
                                                           bool database, bool live, const bool* telecontrol,
                                                           const bool* motion_privacy_zones,
                                                           const bool* client_privacy_zones, int32_t* result) {
  return RecordExport("PlxRegistry_SetBlockedMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetBlockedMediaChannelSettings(
                            IdArgument(call, user, kUser), IdArgument(call, media_channel, kMediaChannel), video,
                            audio, database, live, telecontrol, motion_privacy_zones, client_privacy_zones);
                      });
}

// No record, or a record whose Size is below 20, gives 1 before anything else
// is looked at.
PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelSettingsEx(uint32_t registry, const uint8_t* user,
                                                             const uint8_t* media_channel, bool* export_flag,
                                                             TPlxBlockedDatabaseSettings* settings, int32_t* result) {
  return RecordExport("PlxRegistry_GetBlockedMediaChannelSettingsEx", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        if (settings == nullptr) return srMissing;
                        bool stored = false;
                        const TPlxSetupResult code = setup.GetBlockedMediaChannelSettingsEx(
                            IdArgument(call, user, kUser), IdArgument(call, media_channel, kMediaChannel), stored,
                            *settings);
                        if (code == srOk) PutOutput(export_flag, stored);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelSettingsEx(uint32_t registry, const uint8_t* user,
                                                             const uint8_t* media_channel, bool export_flag,
                                                             const TPlxBlockedDatabaseSettings* settings,
                                                             int32_t* result) {
  return RecordExport("PlxRegistry_SetBlockedMediaChannelSettingsEx", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        if (settings == nullptr) return srMissing;
                        return setup.SetBlockedMediaChannelSettingsEx(IdArgument(call, user, kUser),
                                                                      IdArgument(call, media_channel, kMediaChannel),
                                                                      export_flag, *settings);
                      });
}

PLXDBI_API bool PlxRegistry_GetBlockedMediaChannelsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                          int32_t* result) {
  return GetListActive("PlxRegistry_GetBlockedMediaChannelsActive", registry, user, active, result, "MediaChannels");
}

PLXDBI_API bool PlxRegistry_SetBlockedMediaChannelsActive(uint32_t registry, const uint8_t* user, bool active,
                                                          int32_t* result) {
  return SetListActive("PlxRegistry_SetBlockedMediaChannelsActive", registry, user, active, result,
                       &CPlxClientSetup::SetBlockedMediaChannelsActive);
}

PLXDBI_API bool PlxRegistry_DeleteBlockedMediaChannel(uint32_t registry, const uint8_t* user,
                                                      const uint8_t* media_channel, int32_t* result) {
  return UserItemExport("PlxRegistry_DeleteBlockedMediaChannel", registry, user, media_channel, kMediaChannel, result,
                        &CPlxClientSetup::DeleteBlockedMediaChannel);
}

// ---- Alarm blockings ----

PLXDBI_API bool PlxRegistry_GetBlockedAlarmSettings(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                                    int32_t* result) {
  return UserItemExport("PlxRegistry_GetBlockedAlarmSettings", registry, user, alarm, kAlarm, result,
                        &CPlxClientSetup::GetBlockedAlarmSettings);
}

PLXDBI_API bool PlxRegistry_SetBlockedAlarmSettings(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                                    int32_t* result) {
  return UserItemExport("PlxRegistry_SetBlockedAlarmSettings", registry, user, alarm, kAlarm, result,
                        &CPlxClientSetup::SetBlockedAlarmSettings);
}

PLXDBI_API bool PlxRegistry_GetBlockedAlarmsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                   int32_t* result) {
  return GetListActive("PlxRegistry_GetBlockedAlarmsActive", registry, user, active, result, "Alarms");
}

PLXDBI_API bool PlxRegistry_SetBlockedAlarmsActive(uint32_t registry, const uint8_t* user, bool active,
                                                   int32_t* result) {
  return SetListActive("PlxRegistry_SetBlockedAlarmsActive", registry, user, active, result,
                       &CPlxClientSetup::SetBlockedAlarmsActive);
}

PLXDBI_API bool PlxRegistry_DeleteBlockedAlarm(uint32_t registry, const uint8_t* user, const uint8_t* alarm,
                                               int32_t* result) {
  return UserItemExport("PlxRegistry_DeleteBlockedAlarm", registry, user, alarm, kAlarm, result,
                        &CPlxClientSetup::DeleteBlockedAlarm);
}

// ---- Output blockings ----

PLXDBI_API bool PlxRegistry_GetBlockedOutputSettings(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                     int32_t* result) {
  return UserItemExport("PlxRegistry_GetBlockedOutputSettings", registry, user, output, kOutput, result,
                        &CPlxClientSetup::GetBlockedOutputSettings);
}

PLXDBI_API bool PlxRegistry_SetBlockedOutputSettings(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                     int32_t* result) {
  return UserItemExport("PlxRegistry_SetBlockedOutputSettings", registry, user, output, kOutput, result,
                        &CPlxClientSetup::SetBlockedOutputSettings);
}

PLXDBI_API bool PlxRegistry_GetBlockedOutputsActive(uint32_t registry, const uint8_t* user, bool* active,
                                                    int32_t* result) {
  return GetListActive("PlxRegistry_GetBlockedOutputsActive", registry, user, active, result, "Outputs");
}

PLXDBI_API bool PlxRegistry_SetBlockedOutputsActive(uint32_t registry, const uint8_t* user, bool active,
                                                    int32_t* result) {
  return SetListActive("PlxRegistry_SetBlockedOutputsActive", registry, user, active, result,
                       &CPlxClientSetup::SetBlockedOutputsActive);
}

PLXDBI_API bool PlxRegistry_DeleteBlockedOutput(uint32_t registry, const uint8_t* user, const uint8_t* output,
                                                int32_t* result) {
  return UserItemExport("PlxRegistry_DeleteBlockedOutput", registry, user, output, kOutput, result,
                        &CPlxClientSetup::DeleteBlockedOutput);
}

// ---- The server's rights of a user name ----

PLXDBI_API bool PlxServer_GetUserRights(uint32_t server, const char16_t* user_name, int32_t* rights,
                                        int32_t* result) {
  return ServerRecordExport("PlxServer_GetUserRights", server, result, [&](TPlxServer& remote) {
    int32_t answered = 0;
    const int32_t code = QueryUserRights(&remote, user_name, &answered);
    PutOutput(rights, answered);
    return code;
  });
}

}  // extern "C"
