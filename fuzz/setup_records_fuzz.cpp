// A setup that arrives as the configuration tree's binary form from any bytes,
// held by a setup object without a server: the hardware, media channel and
// analytics template records of the setup object run on every node (channel
// lists, DSP and camera address reads, the fish-eye and privacy masking XML
// texts with edge recording partners followed, media channel records,
// template lists and common settings, motion detection templates read from
// every node and written into a few); each fails only with the tree's or the
// framework's error, never recurses without end, and leaves the tree's node
// index whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "fuzz/setup_input.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/vmd_template.h"

namespace {

using Zantor::Guid;

constexpr int32_t kMostNodes = 200;
// Each write makes a template of 130 nodes; a few reach every path.
constexpr size_t kMostWrites = 2;

class Counter : public TPlxGuidListReceiver {
 public:
  void BeginList() override { ++resets; }
  void AddGuid(const Guid&) override { ++guids; }
  int resets = 0;
  int guids = 0;
};

void Run(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Zantor::ZantorException&) {
  }
}

void RunOn(CPlxClientSetup& setup, const Guid& guid, const Guid& other) {
  Counter counter;
  Run([&] { setup.GetHardwareDSPs(guid, counter); });
  Run([&] { setup.GetHardwareInputs(guid, counter); });
  Run([&] { setup.GetHardwareOutputs(guid, counter); });
  int32_t number = 0;
  std::string narrow;
  std::u16string wide, description;
  Run([&] { setup.GetHardwareDSPSettings(guid, number, narrow); });
  Run([&] { setup.GetIPCameraAddress(guid, wide); });
  Run([&] { setup.GetFishEyeDewarpingSettings(guid, narrow); });
  Run([&] { setup.GetPrivacyMaskingSettings(guid, Guid{}, narrow); });
  Run([&] { setup.GetPrivacyMaskingSettings(other, guid, narrow); });
  int64_t mapped_id = 0;
  bool active = false;
  Run([&] { setup.GetMediaChannelSettings(guid, mapped_id, number, active, wide, description); });
  Run([&] { setup.GetIASTemplateCommonSettings(guid, wide, number); });
  std::vector<Guid> templates;
  for (int32_t kind = 0; kind <= 6; ++kind) Run([&] { setup.CollectTemplateIdsByKind(guid, kind, templates); });
  TVMDParams params;
  std::memset(&params, 0, sizeof params);
  Run([&] { setup.GetVMDTemplateSettings(guid, number, wide, params); });
  Guid client, port, camera;
  Run([&] { setup.GetMediaChannelTelecontrolAssignment(guid, client, port, camera); });
  Run([&] { setup.IsTelecontrolCamera(guid); });
}

void WriteOn(CPlxClientSetup& setup, const Guid& guid, const Guid& other) {
  TVMDParams params;
  std::memset(&params, 0x11, sizeof params);
  Run([&] {
    Guid template_id = NewRecordGuid;
    int32_t order = -1;
    setup.SetVMDTemplateSettings(guid, template_id, order, params, u"t");
  });
  Run([&] {
    Guid template_id = other;
    int32_t order = -1;
    setup.SetVMDTemplateSettings(guid, template_id, order, params, u"u");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::ReferencePointer<CPlxClientSetup> setup{new CPlxClientSetup(nullptr)};
  setup_input::LoadSetupInput(*setup, data, size);
  std::vector<Guid> guids;
  setup_input::AddNodeGuids(*setup, kMostNodes, guids);
  for (size_t i = 0; i < guids.size(); ++i) RunOn(*setup, guids[i], guids[(i + 1) % guids.size()]);
  for (size_t i = 0; i < guids.size() && i < kMostWrites; ++i) WriteOn(*setup, guids[i], guids[(i + 1) % guids.size()]);
  // Every node still in the index is found by its GUID.
  for (int32_t i = 0; i < setup->NodeIndex().Count(); ++i) {
    const auto* node = static_cast<Zantor::TPlxRegNode*>(setup->NodeIndex().Get(i));
    if (setup->FindNode(node->NodeGuid()) != node) std::abort();
  }
  return 0;
}
