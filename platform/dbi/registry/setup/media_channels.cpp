// Media channels, logical inputs and outputs: their records, the hardware
// assignment and the analysis flags.
#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/analysis_nodes.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kMediaChannelsPath = "/System/MediaChannels";

// The lists a new logical channel goes into, by the marker that asks for it.
struct TPlxChannelList {
  const Guid* marker;
  const char* path;
  int64_t channel_class;
};

constexpr TPlxChannelList kChannelLists[] = {
    {&NewMediaChannelGuid, kMediaChannelsPath, 0},
    {&NewInputGuid, "/System/IO/Inputs", 1},
    {&NewOutputGuid, "/System/IO/Outputs", 2},
};

const TPlxChannelList* ChannelListOf(const Guid& marker) {
  for (const TPlxChannelList& list : kChannelLists) {
    if (*list.marker == marker) return &list;
  }
  return nullptr;
}

// A new auto-named record of the list, its GUID written back, then its
// "MappedID" from the list's counter.
TPlxRegNode* CreateChannel(CPlxCommonRegistry& setup, const TPlxChannelList& list, Guid& channel) {
  TPlxRegNode* parent = setup.GetNode(list.path, true);
  TPlxRegNode* record = parent->CreateSubNodeAutoName();
  channel = record->NodeGuid();
  const int64_t first = 1;
  const int64_t counter = parent->ReadGenerator("Counter", true, &first);
  record->WriteInt64("MappedID", list.channel_class << 32 | static_cast<uint32_t>(counter));
  return record;
}

TPlxSetupResult ReadAnalysisActive(CPlxCommonRegistry& setup, const Guid& channel, int32_t kind,
                                   std::span<const TPlxAnalysisNode> nodes, bool default_active, bool& active) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  const TPlxRegNode* settings = record->FindSubNode("IASSettings");
  if (settings == nullptr) return srAnalysisNodeNotFound;
  const char* name = AnalysisNodeName(nodes, kind);
  if (name == nullptr) return srInvalidKind;
  const TPlxRegNode* analysis = settings->FindSubNode(name);
  if (analysis == nullptr) return srAnalysisNodeNotFound;
  active = analysis->ReadBool("Active", &default_active);
  return srOk;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetMediaChannelSettings(Guid& channel, int32_t global_number, bool active,
                                                            const char16_t* name, const char16_t* description) {
  constexpr const char* kFunction = "CPlxCommonRegistry::SetMediaChannelSettings";
  if (name == nullptr) Zantor::ThrowInvalidParameter("name", kFunction);
  if (description == nullptr) Zantor::ThrowInvalidParameter("description", kFunction);
  const auto guard = LockSetup();
  TPlxRegNode* record = nullptr;
  if (const TPlxChannelList* list = ChannelListOf(channel)) {
    record = CreateChannel(*this, *list, channel);
  } else {
    record = FindNode(channel);
    if (record == nullptr) return srMediaChannelNotFound;
  }
  record->WriteInt32("GlobalNumber", global_number);
  record->WriteBool("Active", active);
  record->WriteWideString("Name", name);
  record->WriteWideString("Description", description);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::FindMediaChannelByGlobalID(int32_t global_number, TPlxRegNode*& node) {
  const auto guard = LockSetup();
  const TPlxRegNode* list = GetNode(kMediaChannelsPath);
  if (list == nullptr) return srMediaChannelNotFound;
  for (int32_t i = 0; i < list->SubNodeCount(); ++i) {
    TPlxRegNode* child = list->SubNode(i);
    if (child->ReadInt32("GlobalNumber") == global_number) {
      node = child;
      return srOk;
    }
  }
  return srMediaChannelNotFound;
}

TPlxSetupResult CPlxCommonRegistry::GetMediaChannelHardwareAssignment(const Guid& channel, Guid& module,
                                                                      Guid& hardware_channel) {
  const auto guard = LockSetup();
  const Guid channel_guid = channel;
  module = NoneGuid;
  const TPlxRegNode* record = FindNode(channel_guid);
  if (record == nullptr) return srMediaChannelNotFound;
  TPlxRegNode* const none = nullptr;
  const TPlxRegNode* linked = record->ReadLink("HardwareChannel", &none);
  if (linked == nullptr) return srHardwareChannelNotFound;
  const TPlxRegNode* list = linked->Parent();
  const TPlxRegNode* owner = list != nullptr ? list->Parent() : nullptr;
  if (owner == nullptr || linked->FindValue("id") == nullptr) return srMissing;
  module = owner->NodeGuid();
  hardware_channel = linked->NodeGuid();
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetMediaChannelHardwareAssignment(const Guid& channel,
                                                                      const Guid& hardware_channel) {
  const auto guard = LockSetup();
  TPlxRegNode* record = FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  if (hardware_channel == NoneGuid) {
    record->DeleteValue("HardwareChannel");
    return srOk;
  }
  TPlxRegNode* target = FindNode(hardware_channel);
  if (target == nullptr) return srHardwareChannelNotFound;
  record->CreateLink("HardwareChannel", target, Zantor::pliDeleteLink);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetAVChannelTestPattern(const Guid& channel, bool& test_pattern) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  if (record->FindValue("TestPattern") == nullptr) return srMissing;
  test_pattern = record->ReadBool("TestPattern");
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetIASChannelActive(const Guid& channel, int32_t kind, bool& active) {
  return ReadAnalysisActive(*this, channel, kind, kIASNodes, true, active);
}

TPlxSetupResult CPlxCommonRegistry::GetTemplateChannelActive(int32_t kind, const Guid& channel, bool& active) {
  return ReadAnalysisActive(*this, channel, kind, kTemplateNodes, false, active);
}
