#include "server/bridges/plx_bridge_calls.h"

#include <string>

#include "compat/library_loader.h"
#include "messages/foreign_action_library.h"

namespace {

using compat::BindSymbol;

const TPlxBridgeCalls* LoadCalls() {
  static TPlxBridgeCalls calls{};
  const auto bind = [](void* module) {
    return BindSymbol(module, "PlxAct_GetActionCode", calls.GetActionCode) &&
           BindSymbol(module, "PlxAct_GetActionClass", calls.GetActionClass) &&
           BindSymbol(module, "PlxAct_GetVideoInput", calls.GetVideoInput) &&
           BindSymbol(module, "PlxAct_GetVideoOutput", calls.GetVideoOutput) &&
           BindSymbol(module, "PlxAct_GetInputContact", calls.GetInputContact) &&
           BindSymbol(module, "PlxAct_GetOutputContact", calls.GetOutputContact) &&
           BindSymbol(module, "PlxAct_SetVideoInput", calls.SetVideoInput) &&
           BindSymbol(module, "PlxAct_SetVideoOutput", calls.SetVideoOutput) &&
           BindSymbol(module, "PlxAct_SetInputContact", calls.SetInputContact) &&
           BindSymbol(module, "PlxAct_SetOutputContact", calls.SetOutputContact);
  };
  // Stays loaded for the life of the process, as the message model's binding.
  void* module = compat::LoadBoundLibrary(TaviAPI_Namespace::kPlxActionsFile, bind);
  if (module == nullptr) return nullptr;
  for (int32_t i = 0; i < kCameraControlCount; ++i) {
    const std::string name = "PlxAct_Decode" + std::string(kCameraControlEntries[i].Name);
    TPlxCameraControlDecode& decode = calls.Decode[i];
    switch (kCameraControlEntries[i].Shape) {
      case kShapeNone:
        BindSymbol(module, name.c_str(), decode.None);
        break;
      case kShapeNumber:
        BindSymbol(module, name.c_str(), decode.Number);
        break;
      case kShapeText:
        BindSymbol(module, name.c_str(), decode.Text);
        break;
      case kShapeNumberAndText:
        BindSymbol(module, name.c_str(), decode.NumberAndText);
        break;
    }
  }
  return &calls;
}

}  // namespace

const TPlxBridgeCalls* PlxBridgeCalls() {
  static const TPlxBridgeCalls* calls = LoadCalls();
  return calls;
}
