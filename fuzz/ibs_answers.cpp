// The field-bus library of the interbus target: every call's result code and
// record come from the fuzz executable (FuzzIbsAnswer, exported by it). The
// library keeps what the real one keeps: the status block of IBS_HLI_Init,
// kept current by IBS_HLI_Process, and the value words of the registered
// points, written by IBS_HLI_PD_In and read by IBS_HLI_PD_Out, until
// IBS_HLI_Exit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ibs_answers.h"
#include "g4hliw32.h"

#define IBS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Binding {
  uint16_t* Value;
  uint16_t* Change;
};

TIbsStatusBlock* g_status = nullptr;
std::vector<Binding> g_inputs;
std::vector<uint16_t*> g_outputs;

uint16_t Answer(IbsCall call, void* record = nullptr, size_t size = 0, uint16_t argument = 0) {
  return FuzzIbsAnswer(call, argument, record, size);
}

}  // namespace

IBS_EXPORT uint16_t IBS_HLI_Init(uint16_t, TIbsStatusBlock* status, uint16_t) {
  const uint16_t code = Answer(IbsCall::Init, status, sizeof *status);
  if (code == 0) g_status = status;
  return code;
}

IBS_EXPORT uint16_t IBS_HLI_GetControllerInfo(uint16_t, TIbsControllerInfo* info) {
  return Answer(IbsCall::ControllerInfo, info, sizeof *info);
}

IBS_EXPORT uint16_t IBS_HLI_GetBusInfo(uint16_t, TIbsBusInfo* info) {
  return Answer(IbsCall::BusInfo, info, sizeof *info);
}

IBS_EXPORT uint16_t IBS_HLI_GetDeviceInfo(uint16_t, uint16_t device, TIbsDeviceInfo* info) {
  return Answer(IbsCall::DeviceInfo, info, sizeof *info, device);
}

IBS_EXPORT uint16_t IBS_HLI_RegisterPDO_BOOL(uint16_t, uint16_t direction, uint16_t, uint16_t, uint16_t, uint16_t,
                                             uint16_t* value, uint16_t* change) {
  const uint16_t code = Answer(IbsCall::Register);
  if (code != 0) return code;
  if (direction == 0)
    g_inputs.push_back({value, change});
  else
    g_outputs.push_back(value);
  return 0;
}

IBS_EXPORT uint16_t IBS_HLI_StartBus(uint16_t) { return Answer(IbsCall::StartBus); }

// One byte per input point: bit 0 its value, bit 1 a change.
IBS_EXPORT uint16_t IBS_HLI_PD_In(uint16_t) {
  std::vector<uint8_t> points(g_inputs.size());
  const uint16_t code = Answer(IbsCall::ProcessDataIn, points.data(), points.size());
  if (code != 0) return code;
  for (size_t n = 0; n < g_inputs.size(); ++n) {
    const uint16_t value = points[n] & 1;
    if (g_inputs[n].Change != nullptr && (*g_inputs[n].Value != value || (points[n] & 2) != 0))
      *g_inputs[n].Change = 1;
    *g_inputs[n].Value = value;
  }
  return 0;
}

// The output words are read as the bus sends them.
IBS_EXPORT uint16_t IBS_HLI_PD_Out(uint16_t) {
  std::vector<uint16_t> sent;
  for (const uint16_t* value : g_outputs) sent.push_back(*value);
  return Answer(IbsCall::ProcessDataOut);
}

IBS_EXPORT uint16_t IBS_HLI_Process(uint16_t) {
  TIbsStatusBlock status{};
  const uint16_t code = Answer(IbsCall::Process, &status, sizeof status);
  if (code == 0 && g_status != nullptr) *g_status = status;
  return code;
}

IBS_EXPORT uint16_t IBS_HLI_Exit(uint16_t) {
  g_status = nullptr;
  g_inputs.clear();
  g_outputs.clear();
  return Answer(IbsCall::Exit);
}
