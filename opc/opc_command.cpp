#include "opc/opc_command.h"

#include <string>

#include "opc/opc_driver_data.h"
#include "opc/opc_helpers.h"
#include "opc/opc_interfaces.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

struct WritableCode {
  uint32_t code;
  const char* trace;
};
constexpr WritableCode kWritable[] = {
    {kCodeCameraSensor, "SendCommand: SetCamVS("},     {kCodeCameraPosition, "SendCommand: SetCamPos("},
    {kCodeCameraTour, "SendCommand: SetCamTour("},     {kCodeMonitorCamera, "SendCommand: SetMonCam("},
    {kCodeMonitorCycle, "SendCommand: SetMonCycle("}, {kCodeInputState, "SendCommand: SetInput("},
    {kCodeOutputState, "SendCommand: SetOutput("},
};

// Converts in place; false when the value does not end up as `type`.
bool ConvertTo(VARIANT* value, VARTYPE type) {
  if (value->vt == type) return true;
  return Succeeded(VariantChangeType(value, value, 0, type)) && value->vt == type;
}

}  // namespace

void SetServerCallbacks(const OPCServerCallbacks& callbacks) { TTaviOPCDriverData::SetServerCallbacks(callbacks); }

HRESULT SendCommand(const OPCUserId& user, const TTaviOPCServerMatchMask& key, VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (key.Code == kCodeCommand) {
    if (!ConvertTo(value, VT_BSTR)) return OPC_E_BADTYPE;
    const std::string text = WideToAnsi(value->bstrVal != nullptr ? value->bstrVal : u"");
    if (TraceCalls()) Trace("CMD", "SendCommand: " + text);
    return TTaviOPCDriverData::CallActionText(&user, text.c_str()) ? S_OK : OPC_E_NOTSUPPORTED;
  }
  if (!ConvertTo(value, VT_I4)) return OPC_E_BADTYPE;
  const int32_t number = value->lVal;
  const WritableCode* row = nullptr;
  for (const WritableCode& writable : kWritable) {
    if (writable.code == key.Code) row = &writable;
  }
  if (row == nullptr) {
    TraceError("CMD", "UNSUPPORTED CMD" + CodeSuffix(static_cast<HRESULT>(key.Code)));
    return OPC_E_NOTSUPPORTED;
  }
  if (TraceCalls()) {
    Trace("CMD", row->trace + std::to_string(key.ResourceNumber) + ", " +
                     std::to_string(static_cast<uint32_t>(number)) + ")");
  }
  const uint32_t key_pair[2] = {key.ResourceNumber, key.Code};
  const int32_t value_pair[2] = {number, 0};
  return TTaviOPCDriverData::CallItemWrite(&user, key_pair, value_pair) ? S_OK : OPC_E_NOTSUPPORTED;
}

}  // namespace opc
