// The entry lists of the setup's records handed out by GUID, action entries,
// the records of a list by "Order", and the steps every record setter takes.
#include "platform/dbi/registry/setup/record_lists.h"

#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

// The lists of the record exports; those of tours, cycles and timers are
// shared with the enumerations (record_lists.h).
constexpr TPlxEntryListing kSecondUsers{"SecondUserList", nullptr, true, srUserNotFound};
constexpr TPlxEntryListing kReactions{"Reactions", "Order", false, srRuleNotFound};
constexpr TPlxEntryListing kRecordingTaskList{"RecordingTasks", "Order", false, srEventNotFound};
constexpr TPlxEntryListing kOnStartActions{"OnStart", "Order", false, srEventNotFound};
constexpr TPlxEntryListing kOnStopActions{"OnStop", "Order", false, srEventNotFound};
constexpr TPlxEntryListing kAlarmMediaChannels{"Channels", "Order", false, srAlarmNotFound};
constexpr TPlxEntryListing kAlternateConnections{"Alternates", "Order", false, srMissing};
constexpr TPlxEntryListing kCOMPorts{"Ports", "SerPortNumber", false, srMissing};
constexpr TPlxEntryListing kCOMPortChannels{"Cameras", "LocalID", false, srMissing};
constexpr TPlxEntryListing kActivateBy{"ActivateBy", "Order", false, srBlockingFilterNotFound};
constexpr TPlxEntryListing kDeactivateBy{"DeactivateBy", "Order", false, srBlockingFilterNotFound};
constexpr TPlxEntryListing kFilterActionList{"FilterActions", "Order", false, srBlockingFilterNotFound};

// The template lists of a channel's "IASSettings" by kind; kind 5 has none.
struct TPlxTemplateList {
  int32_t kind;
  const char* name;
};

constexpr TPlxTemplateList kTemplateLists[] = {{0, "AD"}, {1, "VMD"},       {2, "SourcePrivacyMasking"},
                                               {3, "SV"}, {4, "ObsilaVMX"}, {6, "PrivacyMasking"}};

// An action entry that a settings export reads, and the values it asks for.
struct TPlxActionEntry {
  TPlxSetupResult not_found;
  bool type;
  bool order;
};

constexpr TPlxActionEntry kReaction{srReactionNotFound, true, true};
constexpr TPlxActionEntry kTrigger{srTriggerNotFound, true, false};
constexpr TPlxActionEntry kOnStartAction{srOnStartNotFound, false, true};
constexpr TPlxActionEntry kOnStopAction{srOnStopNotFound, false, true};
constexpr TPlxActionEntry kFilterEntry{srBlockingFilterEntryNotFound, true, true};

TPlxSetupResult List(CPlxCommonRegistry& setup, const TPlxEntryListing& listing, const Guid& parent,
                     TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(listing.not_found, parent, listing.list_name, receiver, listing.order_name,
                                 listing.links);
}

TPlxSetupResult Read(CPlxCommonRegistry& setup, const TPlxActionEntry& entry_kind, const Guid& entry, int32_t* type,
                     int32_t* order, TPlxDBIStringCallbackW callback, void* user) {
  return setup.ReadActionEntry(entry_kind.not_found, entry, entry_kind.type ? type : nullptr,
                               entry_kind.order ? order : nullptr, callback, user);
}

// The link targets of the node in value order; links leading to no node
// are left out.
std::vector<Guid> LinkTargets(const TPlxRegNode& node) {
  std::vector<Guid> guids;
  for (int32_t i = 0; i < node.ValueCount(); ++i) {
    const Zantor::TPlxRegBase* value = node.Value(i);
    if (!Zantor::IsLinkType(value->Type())) continue;
    const TPlxRegNode* target = node.ResolveLinkByGuid(static_cast<const Zantor::TPlxRegLink*>(value));
    if (target != nullptr) guids.push_back(target->NodeGuid());
  }
  return guids;
}

}  // namespace

void RefuseNullTexts(std::span<const TPlxSetting> settings, const char* function) {
  for (const TPlxSetting& setting : settings) {
    if (setting.type == TPlxSettingType::kWideText && setting.data == nullptr) {
      Zantor::ThrowInvalidParameter(setting.name, function);
    }
  }
}

TPlxSetupResult CPlxCommonRegistry::ListRecordEntries(TPlxSetupResult not_found, const Guid& parent,
                                                      const char* list_name, TPlxGuidListReceiver& receiver,
                                                      const char* order_name, bool links) {
  // Held from the parent's lookup on: the GUID index is the tree's, which
  // has no lock of its own.
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(parent);
  if (record == nullptr) return not_found;
  const TPlxRegNode* list = record->FindSubNode(list_name);
  if (list == nullptr) return srMissing;
  if (links) {
    const std::vector<Guid> guids = LinkTargets(*list);
    receiver.BeginList();
    for (const Guid& guid : guids) receiver.AddGuid(guid);
    return srOk;
  }
  const std::string path = list->PathName();
  const int32_t count =
      order_name != nullptr ? HandOutSubNodeGuidsByValue(receiver, path.c_str(), order_name) : HandOutSubNodeGuids(receiver, path.c_str());
  return count < 0 ? srMissing : srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetSecondUsers(const Guid& user, TPlxGuidListReceiver& receiver) {
  return List(*this, kSecondUsers, user, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetBehaviouralRuleReactions(const Guid& rule, TPlxGuidListReceiver& receiver) {
  return List(*this, kReactions, rule, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetRecordingTasks(const Guid& event, TPlxGuidListReceiver& receiver) {
  return List(*this, kRecordingTaskList, event, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetEventOnStartActions(const Guid& event, TPlxGuidListReceiver& receiver) {
  return List(*this, kOnStartActions, event, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetEventOnStopActions(const Guid& event, TPlxGuidListReceiver& receiver) {
  return List(*this, kOnStopActions, event, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetAlarmMediaChannels(const Guid& alarm, TPlxGuidListReceiver& receiver) {
  return List(*this, kAlarmMediaChannels, alarm, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetAlarmPushAlternateConnections(const Guid& push_target,
                                                                     TPlxGuidListReceiver& receiver) {
  return List(*this, kAlternateConnections, push_target, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetTCClientCOMPorts(const Guid& client, TPlxGuidListReceiver& receiver) {
  return List(*this, kCOMPorts, client, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetTCClientCOMPortChannels(const Guid& port, TPlxGuidListReceiver& receiver) {
  return List(*this, kCOMPortChannels, port, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetBlockingFilterActivateByList(const Guid& filter,
                                                                    TPlxGuidListReceiver& receiver) {
  return List(*this, kActivateBy, filter, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetBlockingFilterDeactivateByList(const Guid& filter,
                                                                      TPlxGuidListReceiver& receiver) {
  return List(*this, kDeactivateBy, filter, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetBlockingFilterFilterActions(const Guid& filter,
                                                                   TPlxGuidListReceiver& receiver) {
  return List(*this, kFilterActionList, filter, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetTourPositionList(const Guid& tour, TPlxGuidListReceiver& receiver) {
  return List(*this, kTourPositionListing, tour, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetCycleChannelList(const Guid& cycle, TPlxGuidListReceiver& receiver) {
  return List(*this, kCycleChannelListing, cycle, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetTimerMainTickList(const Guid& timer, TPlxGuidListReceiver& receiver) {
  return List(*this, kMainTickListing, timer, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetTimerEmbeddedTickList(const Guid& timer, TPlxGuidListReceiver& receiver) {
  return List(*this, kEmbeddedTickListing, timer, receiver);
}

TPlxSetupResult CPlxCommonRegistry::GetIASTemplates(const Guid& channel, int32_t kind,
                                                    TPlxGuidListReceiver& receiver) {
  const char* list_name = nullptr;
  for (const TPlxTemplateList& list : kTemplateLists) {
    if (list.kind == kind) list_name = list.name;
  }
  if (list_name == nullptr) return srInvalidKind;
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  const TPlxRegNode* settings = record->FindSubNode("IASSettings");
  if (settings == nullptr) return srAnalysisNodeNotFound;
  return ListRecordEntries(srAnalysisNodeNotFound, settings->NodeGuid(), list_name, receiver, "Order", false);
}

TPlxSetupResult CPlxCommonRegistry::ReadActionEntry(TPlxSetupResult not_found, const Guid& entry_guid, int32_t* type,
                                                    int32_t* order, TPlxDBIStringCallbackW callback, void* user) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr) return not_found;
  if (entry->FindValue("Value") == nullptr) return srMissing;
  if (type != nullptr && entry->FindValue("Type") == nullptr) return srMissing;
  if (order != nullptr && entry->FindValue("Order") == nullptr) return srMissing;
  const int32_t read_type = type != nullptr ? entry->ReadInt32("Type") : 0;
  const int32_t read_order = order != nullptr ? entry->ReadInt32("Order") : 0;
  const std::u16string value = entry->ReadWideStringValue("Value");
  if (type != nullptr) *type = read_type;
  if (order != nullptr) *order = read_order;
  if (callback != nullptr) callback(user, value.c_str(), static_cast<int32_t>(value.size()));
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetBehaviouralRuleReactionSettings(const Guid& reaction, int32_t* type,
                                                                       int32_t* order,
                                                                       TPlxDBIStringCallbackW callback, void* user) {
  return Read(*this, kReaction, reaction, type, order, callback, user);
}

TPlxSetupResult CPlxCommonRegistry::GetBehaviouralRuleTriggerSettings(const Guid& trigger, int32_t* type,
                                                                      TPlxDBIStringCallbackW callback, void* user) {
  return Read(*this, kTrigger, trigger, type, nullptr, callback, user);
}

TPlxSetupResult CPlxCommonRegistry::GetEventOnStartActionSettings(const Guid& entry, int32_t* order,
                                                                  TPlxDBIStringCallbackW callback, void* user) {
  return Read(*this, kOnStartAction, entry, nullptr, order, callback, user);
}

TPlxSetupResult CPlxCommonRegistry::GetEventOnStopActionSettings(const Guid& entry, int32_t* order,
                                                                 TPlxDBIStringCallbackW callback, void* user) {
  return Read(*this, kOnStopAction, entry, nullptr, order, callback, user);
}

TPlxSetupResult CPlxCommonRegistry::GetBlockingFilterActionSettings(const Guid& entry, int32_t* type,
                                                                    int32_t* order, TPlxDBIStringCallbackW callback,
                                                                    void* user) {
  return Read(*this, kFilterEntry, entry, type, order, callback, user);
}

TPlxSetupResult CPlxCommonRegistry::ListProfilesByOrder(TPlxGuidListReceiver& receiver, const char* path) {
  const auto guard = LockSetup();
  return HandOutSubNodeGuidsByValue(receiver, path, "Order") < 0 ? srMissing : srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetVideoQualityProfiles(TPlxGuidListReceiver& receiver) {
  return ListProfilesByOrder(receiver, "/System/QualityProfiles/Video");
}

TPlxSetupResult CPlxCommonRegistry::GetAudioQualityProfiles(TPlxGuidListReceiver& receiver) {
  return ListProfilesByOrder(receiver, "/System/QualityProfiles/Audio");
}

TPlxSetupResult CPlxCommonRegistry::CollectRecordsByOrder(const TPlxRecordList& list, const Guid& parent,
                                                          std::vector<Guid>& guids) {
  const auto guard = LockSetup();
  const char* order_name = list.ordered ? "Order" : nullptr;
  if (list.entry_list != nullptr) {
    return CollectListEntryGuids(list.parent_not_found, parent, list.entry_list, guids, order_name);
  }
  const int32_t count = order_name != nullptr ? CollectSubNodeGuidsByOrder(guids, list.path, order_name)
                                              : CollectSubNodeGuids(guids, list.path);
  return count < 0 ? srMissing : srOk;
}

TPlxRegNode* CPlxCommonRegistry::LocateRecord(const TPlxRecordList& list, const Guid& parent, Guid& guid,
                                              TPlxSetupResult& result) {
  const auto guard = LockSetup();
  TPlxRegNode* record = nullptr;
  bool parent_found = true;
  if (list.path != nullptr) {
    record = OpenRecord(guid, list.path);
  } else if (list.entry_list != nullptr) {
    record = OpenListEntry(parent, guid, list.entry_list, parent_found);
  } else {
    record = FindNode(guid);
  }
  result = record != nullptr ? srOk : parent_found ? list.not_found : list.parent_not_found;
  return record;
}

void CPlxCommonRegistry::ReplaceFreeOrder(const TPlxRecordList& list, const Guid& parent, int32_t& order) {
  if (order != -1) return;
  const auto guard = LockSetup();
  std::vector<Guid> guids;
  // Without the list nothing is taken.
  CollectRecordsByOrder(list, parent, guids);
  order = FirstFreeOrder(guids, "Order", 0);
}

void CPlxCommonRegistry::WriteSettings(TPlxRegNode& record, std::span<const TPlxSetting> settings) {
  const auto guard = LockSetup();
  for (const TPlxSetting& setting : settings) {
    switch (setting.type) {
      case TPlxSettingType::kBool:
        record.WriteBool(setting.name, setting.number != 0);
        break;
      case TPlxSettingType::kInt32:
        record.WriteInt32(setting.name, static_cast<int32_t>(setting.number));
        break;
      case TPlxSettingType::kInt64:
        record.WriteInt64(setting.name, setting.number);
        break;
      case TPlxSettingType::kWideText:
        record.WriteWideString(setting.name, static_cast<const char16_t*>(setting.data));
        break;
      case TPlxSettingType::kBytes:
        record.WriteBytes(setting.name, setting.data, static_cast<uint32_t>(setting.number));
        break;
      case TPlxSettingType::kLink:
        record.CreateLink(setting.name, static_cast<TPlxRegNode*>(const_cast<void*>(setting.data)),
                          static_cast<int32_t>(setting.number));
        break;
      case TPlxSettingType::kMediaTask:
        WriteMediaTask(&record, *static_cast<const TPlxMediaTask*>(setting.data));
        break;
      case TPlxSettingType::kOrder:
        record.WriteInt32(setting.name, *static_cast<const int32_t*>(setting.data));
        break;
    }
  }
}

TPlxSetupResult CPlxCommonRegistry::SetRecordSettings(const TPlxRecordList& list, const Guid& parent, Guid& guid,
                                                      int32_t* order, std::span<const TPlxSetting> settings) {
  RefuseNullTexts(settings, "CPlxCommonRegistry::SetRecordSettings");
  const auto guard = LockSetup();
  TPlxSetupResult result = srOk;
  TPlxRegNode* record = LocateRecord(list, parent, guid, result);
  if (record == nullptr) return result;
  if (order != nullptr) ReplaceFreeOrder(list, parent, *order);
  WriteSettings(*record, settings);
  return srOk;
}
