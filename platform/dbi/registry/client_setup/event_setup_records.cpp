// Readers of the event and alarm records: an event's settings with its
// default task and backup target, recording tasks, the start-by and stop-by
// actions, alarms, push targets and push connections. Every reader looks its
// required values up first and answers srMissing before writing anything.
#include "platform/dbi/registry/client_setup/event_setup_records.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/var_size_value.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr bool kNo = false;
constexpr bool kYes = true;
constexpr int32_t kZero = 0;
const std::u16string kEmptyText;

bool HasAll(const TPlxRegNode& node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (node.FindValue(name) == nullptr) return false;
  }
  return true;
}

// The wide text of a value, empty when absent.
std::u16string Text(const TPlxRegNode& node, const char* name) { return node.ReadWideStringValue(name, &kEmptyText); }

// To the callback when it and the user value are given.
void HandOut(const std::u16string& text, TPlxDBIStringCallbackW callback, void* user) {
  if (callback != nullptr && user != nullptr) callback(user, text.c_str(), static_cast<int32_t>(text.size()));
}

void HandOut(const TPlxRegNode& node, const char* name, TPlxDBIStringCallbackW callback, void* user) {
  HandOut(Text(node, name), callback, user);
}

// The target of a link value that may be absent: NoneGuid when absent or
// leading to no node; a value that is no link raises the cast error.
Guid LinkTarget(const TPlxRegNode& node, const char* name) {
  if (node.FindValue(name) == nullptr) return NoneGuid;
  const TPlxRegNode* target = node.ReadLink(name);
  return target != nullptr ? target->NodeGuid() : NoneGuid;
}

void PutGuid(uint8_t (&field)[16], const Guid& guid) {
  static_assert(sizeof field == sizeof guid);
  std::memcpy(field, &guid, sizeof guid);
}

uint8_t Flag(const TPlxRegNode& node, const char* name, const bool& def) { return node.ReadBool(name, &def) ? 1 : 0; }

int32_t Int32(const TPlxRegNode& node, const char* name, int32_t def) { return node.ReadInt32(name, &def); }

int64_t Int64(const TPlxRegNode& node, const char* name, int64_t def) { return node.ReadInt64(name, &def); }

}  // namespace

TPlxSetupResult GetEventSettings(CPlxCommonRegistry& setup, const Guid& event, TPlxEventSettings& settings,
                                 TPlxDBIStringCallbackW callback, void* name_user, void* description_user,
                                 void* backup_to_sub_folder_user, void* event_group_user) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* record = setup.FindNode(event);
  if (record == nullptr) return srEventNotFound;
  if (!HasAll(*record, {"EventTypeID", "Order", "Name"})) return srMissing;
  settings.EventTypeID = record->ReadInt64("EventTypeID");
  settings.Order = record->ReadInt32("Order");
  HandOut(*record, "Name", callback, name_user);
  HandOut(*record, "Description", callback, description_user);
  HandOut(*record, "BackupToSubFolder", callback, backup_to_sub_folder_user);
  HandOut(*record, "EventGroup", callback, event_group_user);
  settings.Active = Flag(*record, "Active", kYes);
  settings.RingBuffer = Int32(*record, "RingBuffer", 0);
  settings.ArchiveLevel = Int32(*record, "ArchiveLevel", 0);
  settings.RetriggerMode = Int32(*record, "RetriggerMode", 2);
  settings.EventRunTimeActive = Flag(*record, "EventRunTimeActive", kNo);
  settings.EventRunTime = Int64(*record, "EventRunTime", 10000);
  settings.EventPrehistory = Int32(*record, "EventPrehistory", 0);
  settings.LinkEventPrehistory = Flag(*record, "LinkEventPrehistory", kNo);
  settings.OnStopBackupToActive = Flag(*record, "OnStopBackupToActive", kNo);
  PutGuid(settings.OnStopBackupTo, LinkTarget(*record, "OnStopBackupTo"));
  settings.DontStoreEventToDatabase = Flag(*record, "DontStoreEventToDatabase", kNo);
  settings.PersistentEvent = Flag(*record, "PersistentEvent", kNo);
  settings.StoreEventStartedNotification = Flag(*record, "StoreEventStartedNotification", kYes);
  settings.StoreEventRetriggeredNotification = Flag(*record, "StoreEventRetriggeredNotification", kNo);
  settings.StoreEventStoppedNotification = Flag(*record, "StoreEventStoppedNotification", kYes);
  settings.StoreEventAdditionalDataNotification = Flag(*record, "StoreEventAdditionalDataNotification", kNo);
  settings.SendEventStartedNotification = Flag(*record, "SendEventStartedNotification", kYes);
  settings.SendEventRetriggeredNotification = Flag(*record, "SendEventRetriggeredNotification", kNo);
  settings.SendEventStoppedNotification = Flag(*record, "SendEventStoppedNotification", kYes);
  settings.SendEventAdditionalDataNotification = Flag(*record, "SendEventAdditionalDataNotification", kNo);
  // Reading may add the node: an event always has its default task.
  const TPlxRegNode* default_task = record->GetSubNode("DefaultTask", true);
  PutGuid(settings.DefaultTask, default_task->NodeGuid());
  settings.OverrideEventRunTime = Int64(*default_task, "OverrideEventRunTime", 0);
  settings.OverrideEventRunTimeMode = Int32(*default_task, "OverrideEventRunTimeMode", 2);
  return srOk;
}

TPlxSetupResult GetRecordingTaskSettings(CPlxCommonRegistry& setup, const Guid& task, int32_t& order,
                                         int32_t& override_event_run_time_mode, int64_t& override_event_run_time,
                                         TPlxDBIStringCallbackW callback, void* name_user) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(task);
  if (record == nullptr) return srRecordingTaskNotFound;
  if (!HasAll(*record, {"Order", "Name"})) return srMissing;
  const int32_t read_order = record->ReadInt32("Order");
  const int32_t mode = Int32(*record, "OverrideEventRunTimeMode", 0);
  const int64_t run_time = Int64(*record, "OverrideEventRunTime", 0);
  order = read_order;
  override_event_run_time_mode = mode;
  override_event_run_time = run_time;
  HandOut(*record, "Name", callback, name_user);
  return srOk;
}

TPlxSetupResult GetRecordingChannels(CPlxCommonRegistry& setup, const Guid& task, TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srRecordingTaskNotFound, task, "Channels", receiver, nullptr, false);
}

TPlxSetupResult GetEventStartByActions(CPlxCommonRegistry& setup, const Guid& event, TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srEventNotFound, event, "StartBy", receiver, nullptr, false);
}

TPlxSetupResult GetEventStopByActions(CPlxCommonRegistry& setup, const Guid& event, TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srEventNotFound, event, "StopBy", receiver, nullptr, false);
}

TPlxSetupResult GetEventStartByActionSettings(CPlxCommonRegistry& setup, const Guid& entry,
                                              TPlxDBIStringCallbackW callback, void* user) {
  return setup.ReadActionEntry(srStartByNotFound, entry, nullptr, nullptr, user != nullptr ? callback : nullptr, user);
}

TPlxSetupResult GetEventStopByActionSettings(CPlxCommonRegistry& setup, const Guid& entry,
                                             TPlxDBIStringCallbackW callback, void* user) {
  return setup.ReadActionEntry(srStopByNotFound, entry, nullptr, nullptr, user != nullptr ? callback : nullptr, user);
}

TPlxSetupResult GetAlarmSettings(CPlxCommonRegistry& setup, const Guid& alarm, bool& active, Guid& event,
                                 bool& default_alarm_scene, int32_t& alarm_priority, TPlxDBIStringCallbackW callback,
                                 void* name_user, void* alarm_scene_user, void* alarm_message_user) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(alarm);
  if (record == nullptr) return srAlarmNotFound;
  if (record->FindValue("Name") == nullptr) return srMissing;
  event = LinkTarget(*record, "Event");
  const std::u16string name = Text(*record, "Name");
  const bool read_active = record->ReadBool("Active", &kNo);
  const bool default_scene = record->ReadBool("DefaultAlarmScene", &kYes);
  const std::u16string scene = Text(*record, "AlarmScene");
  const int32_t priority = record->ReadInt32("AlarmPriority", &kZero);
  const std::u16string message = Text(*record, "AlarmMessage");
  active = read_active;
  default_alarm_scene = default_scene;
  alarm_priority = priority;
  HandOut(name, callback, name_user);
  HandOut(scene, callback, alarm_scene_user);
  HandOut(message, callback, alarm_message_user);
  return srOk;
}

TPlxSetupResult GetAlarmPushTargets(CPlxCommonRegistry& setup, const Guid& alarm, TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srMissing, alarm, "AlarmPushTargets", receiver, nullptr, false);
}

TPlxSetupResult GetAlarmPushTargetSettings(CPlxCommonRegistry& setup, const Guid& target, bool& active,
                                           TPlxDBIStringCallbackW callback, void* name_user) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(target);
  if (record == nullptr || record->FindValue("Name") == nullptr) return srMissing;
  active = record->ReadBool("Active", &kYes);
  HandOut(*record, "Name", callback, name_user);
  return srOk;
}

TPlxSetupResult GetAlarmPushConnectionSettings(CPlxCommonRegistry& setup, const Guid& connection,
                                               TPlxDBIStringCallbackW callback, void* name_user, void* address_user,
                                               int32_t& port, TPlxDBIBlobCallback password_callback,
                                               void* password_user, int32_t& bandwidth, Guid& user_account,
                                               int32_t& disconnect_behaviour, int32_t& timeout,
                                               int32_t* crypt_algorithm) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(connection);
  if (record == nullptr || record->FindValue("Name") == nullptr) return srMissing;
  const std::u16string name = Text(*record, "Name");
  const std::u16string address = Text(*record, "Address");
  port = Int32(*record, "Port", 13020);
  const bool calls = password_callback != nullptr && password_user != nullptr;
  if (const Zantor::TPlxRegBase* password = record->FindValue("Password")) {
    const Zantor::TPlxRegVarSizeData* bytes = Zantor::AsVarSize(password);
    if (bytes == nullptr) {
      if (calls) password_callback(password_user, nullptr, nullptr);
      Zantor::RaiseCastError(Zantor::NodeTypeName(password->Type()), Zantor::NodeTypeName(Zantor::ntBytes));
    }
    // Handed over in place: the secret is never copied here. An empty value
    // holds no buffer; it still goes out as an empty range.
    static constexpr uint8_t kNoBytes = 0;
    const uint8_t* first = bytes->Data() != nullptr ? bytes->Data() : &kNoBytes;
    if (calls) password_callback(password_user, first, first + bytes->Size());
  }
  bandwidth = Int32(*record, "Bandwidth", 0);
  disconnect_behaviour = Int32(*record, "DisconnectBehaviour", 1);
  timeout = Int32(*record, "Timeout", 120);
  if (crypt_algorithm != nullptr) *crypt_algorithm = Int32(*record, "CryptAlgorithm", 0);
  user_account = LinkTarget(*record, "UserAccount");
  HandOut(name, callback, name_user);
  HandOut(address, callback, address_user);
  return srOk;
}
