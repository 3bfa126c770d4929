#pragma once

#include <cstdint>

#include "framework/base/guid.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/setup/setup_result.h"

class CPlxCommonRegistry;
class TPlxGuidListReceiver;

// The setup operations of the event and alarm record exports that the setup
// object does not have among its members: readers of the records beside the
// tree model's own. Each holds the setup lock for its whole run and looks its
// required values up before it writes anything. Texts go to the callback
// only when it and the text's user value are given.

// srEventNotFound; srMissing, nothing written, without "EventTypeID",
// "Order" or "Name". Then the type number and the order, the four texts
// handed out, the settings with their defaults and the backup target
// (NoneGuid when absent or leading to nothing); "DefaultTask" is made when
// absent, its GUID and values go into the record. Only the fields from
// offset 8 on are written, the size field and the padding are not.
TPlxSetupResult GetEventSettings(CPlxCommonRegistry& setup, const Zantor::Guid& event, TPlxEventSettings& settings,
                                 TPlxDBIStringCallbackW callback, void* name_user, void* description_user,
                                 void* backup_to_sub_folder_user, void* event_group_user);
// srRecordingTaskNotFound; srMissing without "Order" or "Name"; the
// numbers, then the name.
TPlxSetupResult GetRecordingTaskSettings(CPlxCommonRegistry& setup, const Zantor::Guid& task, int32_t& order,
                                         int32_t& override_event_run_time_mode, int64_t& override_event_run_time,
                                         TPlxDBIStringCallbackW callback, void* name_user);

// The entries of a task's "Channels", of an event's "StartBy" and "StopBy"
// and of an alarm's "AlarmPushTargets" in child order: the parent's code
// (srMissing for an alarm), srMissing without the list.
TPlxSetupResult GetRecordingChannels(CPlxCommonRegistry& setup, const Zantor::Guid& task,
                                     TPlxGuidListReceiver& receiver);
TPlxSetupResult GetEventStartByActions(CPlxCommonRegistry& setup, const Zantor::Guid& event,
                                       TPlxGuidListReceiver& receiver);
TPlxSetupResult GetEventStopByActions(CPlxCommonRegistry& setup, const Zantor::Guid& event,
                                      TPlxGuidListReceiver& receiver);
TPlxSetupResult GetAlarmPushTargets(CPlxCommonRegistry& setup, const Zantor::Guid& alarm,
                                    TPlxGuidListReceiver& receiver);

// "Value" of a start-by (srStartByNotFound) or stop-by (srStopByNotFound)
// entry; srMissing without it.
TPlxSetupResult GetEventStartByActionSettings(CPlxCommonRegistry& setup, const Zantor::Guid& entry,
                                              TPlxDBIStringCallbackW callback, void* user);
TPlxSetupResult GetEventStopByActionSettings(CPlxCommonRegistry& setup, const Zantor::Guid& entry,
                                             TPlxDBIStringCallbackW callback, void* user);

// srAlarmNotFound; srMissing without "Name". The event (NoneGuid when
// absent or leading to nothing), the flags and the priority, then "Name",
// "AlarmScene" and "AlarmMessage" handed out.
TPlxSetupResult GetAlarmSettings(CPlxCommonRegistry& setup, const Zantor::Guid& alarm, bool& active,
                                 Zantor::Guid& event, bool& default_alarm_scene, int32_t& alarm_priority,
                                 TPlxDBIStringCallbackW callback, void* name_user, void* alarm_scene_user,
                                 void* alarm_message_user);
// srMissing for an unknown target or without "Name"; "Active" (true when
// absent), then the name.
TPlxSetupResult GetAlarmPushTargetSettings(CPlxCommonRegistry& setup, const Zantor::Guid& target, bool& active,
                                           TPlxDBIStringCallbackW callback, void* name_user);
// srMissing for an unknown connection or without "Name". The stored
// "Password" goes to the byte callback only when present (a value that
// holds no bytes: the callback with two nulls, then the cast error);
// "CryptAlgorithm" is read only when its output is given; "Name" and
// "Address" are handed out last.
TPlxSetupResult GetAlarmPushConnectionSettings(CPlxCommonRegistry& setup, const Zantor::Guid& connection,
                                               TPlxDBIStringCallbackW callback, void* name_user, void* address_user,
                                               int32_t& port, TPlxDBIBlobCallback password_callback,
                                               void* password_user, int32_t& bandwidth, Zantor::Guid& user_account,
                                               int32_t& disconnect_behaviour, int32_t& timeout,
                                               int32_t* crypt_algorithm);
