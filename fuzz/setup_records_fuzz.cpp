// A setup that arrives as the configuration tree's binary form from any bytes,
// held by a setup object without a server: the hardware, media channel and
// analytics template records of the setup object run on every node (channel
// lists, DSP and camera address reads, the fish-eye and privacy masking XML
// texts with edge recording partners followed, media channel records,
// template lists and common settings, motion detection templates read from
// every node and written into a few); each fails only with the tree's or the
// framework's error, never recurses without end, and leaves the tree's node
// index whole. The input's last byte picks the family of records that runs
// (one per input keeps an input short), the tree read from the bytes before it.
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

// A longer setup only makes a bigger tree to load and free.
constexpr size_t kMostInputBytes = 4096;
constexpr int32_t kMostNodes = 12;
// Each write makes a template of 130 nodes; one reaches every path.
constexpr size_t kMostWrites = 1;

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

// Family 0: the hardware records; 1: the channel records with their XML
// texts; 2: the templates, motion detection and telecontrol.
void RunOn(CPlxClientSetup& setup, const Guid& guid, const Guid& other, uint8_t family) {
  Counter counter;
  int32_t number = 0;
  std::string narrow;
  std::u16string wide, description;
  if (family == 0) {
    Run([&] { setup.GetHardwareDSPs(guid, counter); });
    Run([&] { setup.GetHardwareInputs(guid, counter); });
    Run([&] { setup.GetHardwareOutputs(guid, counter); });
    Run([&] { setup.GetHardwareDSPSettings(guid, number, narrow); });
    Run([&] { setup.GetIPCameraAddress(guid, wide); });
  } else if (family == 1) {
    Run([&] { setup.GetFishEyeDewarpingSettings(guid, narrow); });
    Run([&] { setup.GetPrivacyMaskingSettings(guid, Guid{}, narrow); });
    Run([&] { setup.GetPrivacyMaskingSettings(other, guid, narrow); });
    int64_t mapped_id = 0;
    bool active = false;
    Run([&] { setup.GetMediaChannelSettings(guid, mapped_id, number, active, wide, description); });
  } else {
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
}

// A motion detection template written as a new one, or into another node.
void WriteOn(CPlxClientSetup& setup, const Guid& guid, const Guid& other, bool into_other) {
  TVMDParams params;
  std::memset(&params, 0x11, sizeof params);
  Run([&] {
    Guid template_id = into_other ? other : NewRecordGuid;
    int32_t order = -1;
    setup.SetVMDTemplateSettings(guid, template_id, order, params, into_other ? u"u" : u"t");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t family = data[size - 1] % 5;
  Zantor::ReferencePointer<CPlxClientSetup> setup{new CPlxClientSetup(nullptr)};
  setup_input::LoadSetupInput(*setup, data, size - 1, kMostInputBytes);
  std::vector<Guid> guids;
  setup_input::AddNodeGuids(*setup, kMostNodes, guids);
  for (size_t i = 0; i < guids.size(); ++i) {
    const Guid& other = guids[(i + 1) % guids.size()];
    if (family < 3) {
      RunOn(*setup, guids[i], other, family);
    } else if (i < kMostWrites) {
      WriteOn(*setup, guids[i], other, family == 4);
    }
  }
  // Every node still in the index is found by its GUID.
  for (int32_t i = 0; i < setup->NodeIndex().Count(); ++i) {
    const auto* node = static_cast<Zantor::TPlxRegNode*>(setup->NodeIndex().Get(i));
    if (setup->FindNode(node->NodeGuid()) != node) std::abort();
  }
  // The records raise on most nodes of a hostile tree, and the process's list
  // of the latest exceptions, full after a few inputs, frees what its oldest
  // held for each one it takes: emptied here, an input frees what it allocated.
  Zantor::ClearGlobalExceptionList();
  return 0;
}
