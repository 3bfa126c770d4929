// Single switches of media channels and camera channels: the IP camera's
// address, its pan/tilt/zoom flag, the test pattern and the analysis
// functions below "IASSettings".
#include "platform/dbi/registry/setup/analysis_nodes.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

// Any node of the GUID, with the answer when none has it.
constexpr TPlxRecordList kCameraModule{nullptr, nullptr, srMissing, srMissing, false};
constexpr TPlxRecordList kCameraChannel{nullptr, nullptr, srHardwareChannelNotFound, srHardwareChannelNotFound, false};
constexpr TPlxRecordList kMediaChannel{nullptr, nullptr, srMediaChannelNotFound, srMediaChannelNotFound, false};

TPlxSetupResult SetSwitch(CPlxCommonRegistry& setup, const TPlxRecordList& list, const Guid& node,
                          const TPlxSetting& setting) {
  Guid guid = node;
  return setup.SetRecordSettings(list, kNoParent, guid, nullptr, {&setting, 1});
}

TPlxSetupResult SetAnalysisActive(CPlxCommonRegistry& setup, const Guid& channel, int32_t kind,
                                  std::span<const TPlxAnalysisNode> nodes, bool active) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* record = setup.FindNode(channel);
  if (record == nullptr) return srMediaChannelNotFound;
  // Made before the kind is looked at, and kept for a kind outside the table.
  TPlxRegNode* settings = record->GetSubNode("IASSettings", true);
  const char* name = AnalysisNodeName(nodes, kind);
  if (name == nullptr) return srInvalidKind;
  settings->GetSubNode(name, true)->WriteBool("Active", active);
  return srOk;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetIPCameraAddress(const Guid& node, const char16_t* address) {
  return SetSwitch(*this, kCameraModule, node, WideSetting("Address", address));
}

TPlxSetupResult CPlxCommonRegistry::SetIPCameraChannelPTZ(const Guid& channel, bool ptz) {
  return SetSwitch(*this, kCameraChannel, channel, BoolSetting("PTZCam", ptz));
}

TPlxSetupResult CPlxCommonRegistry::SetAVChannelTestPattern(const Guid& channel, bool test_pattern) {
  return SetSwitch(*this, kMediaChannel, channel, BoolSetting("TestPattern", test_pattern));
}

TPlxSetupResult CPlxCommonRegistry::SetIASChannelActive(const Guid& channel, int32_t kind, bool active) {
  return SetAnalysisActive(*this, channel, kind, kIASNodes, active);
}

TPlxSetupResult CPlxCommonRegistry::SetTemplateChannelActive(int32_t kind, const Guid& channel, bool active) {
  return SetAnalysisActive(*this, channel, kind, kTemplateNodes, active);
}
