// A user's blocking lists: media channels, alarms and outputs withheld from
// the user. Each list lies in the user's "BlockingList", holds "Active" and
// one auto-named entry per item, linked to the item with pliDeleteNode, so
// deleting the item deletes its entries.
#include <iterator>
#include <string>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_kinds.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kBlockingList = "BlockingList";

struct TPlxBlockingList {
  const char* list_name;
  const char* link_name;
  TPlxRecordKind kind;
  // The answer of a setter for an item that names no node.
  TPlxSetupResult item_absent;
};

constexpr TPlxBlockingList kMediaChannels{"MediaChannels", "MediaChannel", rkMediaChannel, srMediaChannelNotFound};
constexpr TPlxBlockingList kAlarms{"Alarms", "Alarm", rkAlarm, srAlarmNotFound};
constexpr TPlxBlockingList kOutputs{"Outputs", "Output", rkOutput, srMissing};

// The flags of a media channel entry that the getter reports, in table order.
constexpr const char* kReportedFlags[] = {"BlockAudio",       "BlockDatabase",           "BlockLive",
                                          "BlockTelecontrol", "BlockMotionPrivacyZones", "BlockClientPrivacyZones"};

// The recorded-data limits of the extended form, with their defaults.
struct TPlxDatabaseLimit {
  const char* name;
  int32_t TPlxBlockedDatabaseSettings::*member;
  int32_t default_value;
};

constexpr TPlxDatabaseLimit kDatabaseLimits[] = {
    {"BlockedDatabaseMode", &TPlxBlockedDatabaseSettings::BlockedDatabaseMode, 1},
    {"BlockDatabaseOlderThan", &TPlxBlockedDatabaseSettings::BlockDatabaseOlderThan, 0},
    {"BlockDatabaseTimeBefore", &TPlxBlockedDatabaseSettings::BlockDatabaseTimeBefore, 0},
    {"BlockDatabaseDaysBefore", &TPlxBlockedDatabaseSettings::BlockDatabaseDaysBefore, 0},
};

constexpr uint32_t kDatabaseSettingsSize = sizeof(TPlxBlockedDatabaseSettings);

// The item's entry of the list, or a new one, with its link written anew;
// the caller holds the lock.
TPlxSetupResult OpenBlockingEntry(CPlxCommonRegistry& setup, const TPlxBlockingList& list, const Guid& user,
                                  const Guid& item, TPlxRegNode*& entry) {
  TPlxRegNode* record = setup.FindNode(user);
  if (record == nullptr) return srUserNotFound;
  TPlxRegNode* target = setup.FindNode(item);
  if (target == nullptr) return list.item_absent;
  entry = setup.FindBlockingEntry(user, item, list.list_name, list.link_name, list.kind);
  // A node that cannot be made raises the tree's error.
  if (entry == nullptr) {
    entry = record->GetSubNode(kBlockingList, true)->GetSubNode(list.list_name, true)->CreateSubNodeAutoName();
  }
  entry->CreateLink(list.link_name, target, Zantor::pliDeleteNode);
  return srOk;
}

// The user's media channel entry for a getter: srUserNotFound,
// srMediaChannelNotFound, srMissing without one.
TPlxSetupResult FindMediaChannelEntry(CPlxCommonRegistry& setup, const Guid& user, const Guid& channel,
                                      const TPlxRegNode*& entry) {
  if (setup.FindNode(user) == nullptr) return srUserNotFound;
  if (setup.FindNode(channel) == nullptr) return srMediaChannelNotFound;
  entry =
      setup.FindBlockingEntry(user, channel, kMediaChannels.list_name, kMediaChannels.link_name, kMediaChannels.kind);
  return entry != nullptr ? srOk : srMissing;
}

TPlxSetupResult SetListActive(CPlxCommonRegistry& setup, const TPlxBlockingList& list, const Guid& user, bool active) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* record = setup.FindNode(user);
  if (record == nullptr) return srUserNotFound;
  record->GetSubNode(kBlockingList, true)->GetSubNode(list.list_name, true)->WriteBool("Active", active);
  return srOk;
}

TPlxSetupResult DeleteEntry(CPlxCommonRegistry& setup, const TPlxBlockingList& list, const Guid& user,
                            const Guid& item) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* entry = setup.FindBlockingEntry(user, item, list.list_name, list.link_name, list.kind);
  if (entry == nullptr) return srMissing;
  const std::string name = entry->Name();
  return entry->Parent()->DeleteSubNode(name.c_str()) ? srOk : srMissing;
}

}  // namespace

TPlxRegNode* CPlxCommonRegistry::FindBlockingEntry(const Guid& user, const Guid& target, const char* list_name,
                                                   const char* link_name, int32_t kind) {
  const auto guard = LockSetup();
  if (list_name == nullptr || link_name == nullptr) return nullptr;
  const TPlxRegNode* record = FindNode(user);
  const TPlxRegNode* blocking = record != nullptr ? record->FindSubNode(kBlockingList) : nullptr;
  const TPlxRegNode* list = blocking != nullptr ? blocking->FindSubNode(list_name) : nullptr;
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < list->SubNodeCount(); ++i) {
    TPlxRegNode* entry = list->SubNode(i);
    if (entry->FindValue(link_name) == nullptr) continue;
    const TPlxRegNode* linked = entry->ReadLink(link_name);
    if (linked != nullptr && linked->NodeGuid() == target && IsNodeOfKind(target, kind)) return entry;
  }
  return nullptr;
}

TPlxSetupResult CPlxCommonRegistry::GetBlockedMediaChannelSettings(
    const Guid& user, const Guid& channel, bool& block_video, bool& block_audio, bool& block_database, bool& block_live,
    bool* block_telecontrol, bool* block_motion_privacy_zones, bool* block_client_privacy_zones) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = nullptr;
  const TPlxSetupResult result = FindMediaChannelEntry(*this, user, channel, entry);
  if (result != srOk) return result;
  bool* const outputs[] = {&block_audio,
                           &block_database,
                           &block_live,
                           block_telecontrol,
                           block_motion_privacy_zones,
                           block_client_privacy_zones};
  static_assert(std::size(outputs) == std::size(kReportedFlags));
  // Everything is read before any output is written.
  bool flags[std::size(kReportedFlags)] = {};
  const bool no = false;
  for (size_t i = 0; i < std::size(kReportedFlags); ++i) {
    if (outputs[i] != nullptr) flags[i] = entry->ReadBool(kReportedFlags[i], &no);
  }
  // "BlockVideo" is stored by the setter but reported as false.
  block_video = false;
  for (size_t i = 0; i < std::size(kReportedFlags); ++i) {
    if (outputs[i] != nullptr) *outputs[i] = flags[i];
  }
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetBlockedMediaChannelSettingsEx(const Guid& user, const Guid& channel,
                                                                     bool& block_export,
                                                                     TPlxBlockedDatabaseSettings& settings) {
  if (settings.Size < kDatabaseSettingsSize) return srMissing;
  const auto guard = LockSetup();
  const TPlxRegNode* entry = nullptr;
  const TPlxSetupResult result = FindMediaChannelEntry(*this, user, channel, entry);
  if (result != srOk) return result;
  const bool yes = true;
  const bool export_flag = entry->ReadBool("BlockExport", &yes);
  TPlxBlockedDatabaseSettings read = settings;
  for (const TPlxDatabaseLimit& limit : kDatabaseLimits) {
    read.*limit.member = entry->ReadInt32(limit.name, &limit.default_value);
  }
  block_export = export_flag;
  settings = read;
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedMediaChannelSettings(
    const Guid& user, const Guid& channel, bool block_video, bool block_audio, bool block_database, bool block_live,
    const bool* block_telecontrol, const bool* block_motion_privacy_zones, const bool* block_client_privacy_zones) {
  const auto guard = LockSetup();
  TPlxRegNode* entry = nullptr;
  const TPlxSetupResult result = OpenBlockingEntry(*this, kMediaChannels, user, channel, entry);
  if (result != srOk) return result;
  const struct {
    const char* name;
    const bool* value;
  } flags[] = {{"BlockVideo", &block_video},
               {"BlockAudio", &block_audio},
               {"BlockDatabase", &block_database},
               {"BlockLive", &block_live},
               {"BlockTelecontrol", block_telecontrol},
               {"BlockMotionPrivacyZones", block_motion_privacy_zones},
               {"BlockClientPrivacyZones", block_client_privacy_zones}};
  for (const auto& flag : flags) {
    if (flag.value != nullptr) entry->WriteBool(flag.name, *flag.value);
  }
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedMediaChannelSettingsEx(const Guid& user, const Guid& channel,
                                                                     bool block_export,
                                                                     const TPlxBlockedDatabaseSettings& settings) {
  if (settings.Size < kDatabaseSettingsSize) return srMissing;
  const auto guard = LockSetup();
  TPlxRegNode* entry = nullptr;
  const TPlxSetupResult result = OpenBlockingEntry(*this, kMediaChannels, user, channel, entry);
  if (result != srOk) return result;
  entry->WriteBool("BlockExport", block_export);
  for (const TPlxDatabaseLimit& limit : kDatabaseLimits) entry->WriteInt32(limit.name, settings.*limit.member);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedAlarmSettings(const Guid& user, const Guid& alarm) {
  const auto guard = LockSetup();
  TPlxRegNode* entry = nullptr;
  return OpenBlockingEntry(*this, kAlarms, user, alarm, entry);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedOutputSettings(const Guid& user, const Guid& output) {
  const auto guard = LockSetup();
  TPlxRegNode* entry = nullptr;
  return OpenBlockingEntry(*this, kOutputs, user, output, entry);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedMediaChannelsActive(const Guid& user, bool active) {
  return SetListActive(*this, kMediaChannels, user, active);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedAlarmsActive(const Guid& user, bool active) {
  return SetListActive(*this, kAlarms, user, active);
}

TPlxSetupResult CPlxCommonRegistry::SetBlockedOutputsActive(const Guid& user, bool active) {
  return SetListActive(*this, kOutputs, user, active);
}

TPlxSetupResult CPlxCommonRegistry::GetBlockedListActive(const Guid& user, bool& active, const char* list_name) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(user);
  const TPlxRegNode* blocking = record != nullptr ? record->FindSubNode(kBlockingList) : nullptr;
  const TPlxRegNode* list = blocking != nullptr && list_name != nullptr ? blocking->FindSubNode(list_name) : nullptr;
  if (list == nullptr || list->FindValue("Active") == nullptr) return srMissing;
  active = list->ReadBool("Active");
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::DeleteBlockedMediaChannel(const Guid& user, const Guid& channel) {
  return DeleteEntry(*this, kMediaChannels, user, channel);
}

TPlxSetupResult CPlxCommonRegistry::DeleteBlockedAlarm(const Guid& user, const Guid& alarm) {
  return DeleteEntry(*this, kAlarms, user, alarm);
}

TPlxSetupResult CPlxCommonRegistry::DeleteBlockedOutput(const Guid& user, const Guid& output) {
  return DeleteEntry(*this, kOutputs, user, output);
}
