// Hardware modules with their channels, the fish-eye and privacy masking
// settings of camera channels, and media channel records.
#include <string>
#include <vector>

#include "platform/dbi/data/media_channel_lookup.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr int32_t kPrivacyMaskingKind = 6;
constexpr const char* kNotAssigned = "not assigned";

// The first media channel by "GlobalNumber" whose "HardwareChannel" links to
// the node; null when none does.
const Guid* ChannelOnHardware(CPlxClientSetup& setup, const std::vector<Guid>& channels, const TPlxRegNode* node) {
  TPlxRegNode* const none = nullptr;
  for (const Guid& channel : channels) {
    if (setup.FindNode(channel)->ReadLink("HardwareChannel", &none) == node) return &channel;
  }
  return nullptr;
}

// The privacy masking template of order 0 of the media channel. A channel on
// an edge recording channel takes that of the media channel on its partner,
// when there is one; the partner's channel is read without a further hop, so
// partners that name each other cannot recurse without end.
TPlxSetupResult ChannelPrivacyMask(CPlxClientSetup& setup, const Guid& media_channel, bool follow_partner,
                                   std::string& xml) {
  const TPlxRegNode* channel = setup.FindNode(media_channel);
  if (channel == nullptr) return srMediaChannelNotFound;
  TPlxRegNode* const none = nullptr;
  const TPlxRegNode* hardware = channel->ReadLink("HardwareChannel", &none);
  if (follow_partner && hardware != nullptr) {
    const Zantor::TPlxNodeLookup partner = Zantor::ReadEdgeRecordingChannelNode(*hardware);
    if (partner.code == Zantor::kLookupFound) {
      std::vector<Guid> channels;
      if (setup.CollectMediaChannelGuids(channels)) return srMissing;
      if (const Guid* on_partner = ChannelOnHardware(setup, channels, partner.node)) {
        return ChannelPrivacyMask(setup, *on_partner, false, xml);
      }
    }
  }
  std::vector<Guid> templates;
  const TPlxSetupResult listed = setup.CollectTemplateIdsByKind(media_channel, kPrivacyMaskingKind, templates);
  if (listed != srOk) return listed;
  for (const Guid& template_id : templates) {
    std::u16string name;
    int32_t order = 0;
    setup.GetIASTemplateCommonSettings(template_id, name, order);
    if (order == 0) {
      xml = setup.FindNode(template_id)->AsMrvXML();
      return srOk;
    }
  }
  return srTemplateNotFound;
}

}  // namespace

TPlxSetupResult CPlxClientSetup::GetHardwareDSPs(const Guid& module, TPlxGuidListReceiver& receiver) {
  return ListRecordEntries(srModuleNotFound, module, "modulechannels", receiver, nullptr, false);
}

TPlxSetupResult CPlxClientSetup::GetHardwareInputs(const Guid& module, TPlxGuidListReceiver& receiver) {
  return ListRecordEntries(srModuleNotFound, module, "Inputs", receiver, nullptr, false);
}

TPlxSetupResult CPlxClientSetup::GetHardwareOutputs(const Guid& module, TPlxGuidListReceiver& receiver) {
  return ListRecordEntries(srModuleNotFound, module, "Outputs", receiver, nullptr, false);
}

TPlxSetupResult CPlxClientSetup::GetHardwareDSPSettings(const Guid& channel, int32_t& id,
                                                        std::string& function_package) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(channel);
  if (entry == nullptr) return srHardwareChannelNotFound;
  if (entry->FindValue("id") == nullptr) return srMissing;
  const int32_t read_id = entry->ReadInt32("id");
  const std::string not_assigned = kNotAssigned;
  std::string package;
  entry->ReadString("functionpackage", package, &not_assigned);
  id = read_id;
  function_package = std::move(package);
  return srOk;
}

TPlxSetupResult CPlxClientSetup::GetIPCameraAddress(const Guid& module, std::u16string& address) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(module);
  if (record == nullptr) return srModuleNotFound;
  if (record->FindValue("Address") == nullptr) return srMissing;
  address = record->ReadWideStringValue("Address");
  return srOk;
}

TPlxSetupResult CPlxClientSetup::GetFishEyeDewarpingSettings(const Guid& media_channel, std::string& xml) {
  const auto guard = LockSetup();
  const Zantor::TPlxNodeLookup hardware = Zantor::ReadHardwareChannelNode(*this, media_channel);
  if (hardware.code == Zantor::kLookupNoMediaChannel) return srMediaChannelNotFound;
  if (hardware.node == nullptr) return srMissing;
  const bool no = false;
  if (!hardware.node->ReadBool("FishEyeCam", &no)) return srNoFishEyeCamera;
  const TPlxRegNode* settings = hardware.node->FindSubNode("FishEyeSettings");
  if (settings == nullptr) return srNoDewarpingSettings;
  xml = settings->AsMrvXML();
  return srOk;
}

TPlxSetupResult CPlxClientSetup::GetPrivacyMaskingSettings(const Guid& media_channel, const Guid& template_id,
                                                           std::string& xml) {
  const auto guard = LockSetup();
  if (template_id != Guid{}) {
    const TPlxRegNode* node = FindNode(template_id);
    if (node == nullptr) return srTemplateNotFound;
    xml = node->AsMrvXML();
    return srOk;
  }
  return ChannelPrivacyMask(*this, media_channel, true, xml);
}

TPlxSetupResult CPlxClientSetup::GetMediaChannelSettings(const Guid& channel, int64_t& mapped_id,
                                                         int32_t& global_number, bool& active, std::u16string& name,
                                                         std::u16string& description) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  for (const char* required : {"MappedID", "GlobalNumber", "Name"}) {
    if (record->FindValue(required) == nullptr) return srMissing;
  }
  const int64_t read_mapped_id = record->ReadInt64("MappedID");
  const int32_t read_global_number = record->ReadInt32("GlobalNumber");
  const bool yes = true;
  const bool read_active = record->ReadBool("Active", &yes);
  std::u16string read_name = record->ReadWideStringValue("Name");
  const std::u16string empty;
  std::u16string read_description = record->ReadWideStringValue("Description", &empty);
  mapped_id = read_mapped_id;
  global_number = read_global_number;
  active = read_active;
  name = std::move(read_name);
  description = std::move(read_description);
  return srOk;
}
