#include "server/bridges/virtual_ptz.h"

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

#include "compat/utf8.h"
#include "messages/actions/actions.h"
#include "messages/foreign_action_library.h"
#include "messages/foreign_actions.h"
#include "server/bridges/camera_control_table.h"
#include "server/bridges/plx_bridge_calls.h"

using namespace TaviAPI_Namespace;

// The native action of each foreign camera control action: the class of the
// same name, except where an alias below names another.
namespace native_ptz {
using namespace TaviAPI_Namespace;
using CActFastSpeedOn = CActFastetModeOn;
using CActFastSpeedOff = CActNormalModeOn;
using CActCameraWashOn = CActCameraSmearAndWashOn;
using CActCameraWashOff = CActCameraSmearAndWashOff;
using CActCameraSpecFuncUOn = CActCameraSpecUFuncOn;
using CActCameraSpecFuncUOff = CActCameraSpecUFuncOff;
using CActCameraSpecFuncVOn = CActCameraSpecVFuncOn;
using CActCameraSpecFuncVOff = CActCameraSpecVFuncOff;
using CActCameraSpecFuncXOn = CActCameraSpec1FuncOn;
using CActCameraSpecFuncXOff = CActCameraSpec1FuncOff;
using CActCameraSpecFuncYOn = CActCameraStopAll;
using CActCameraSpecFuncYOff = CActCameraVerOff;
using CActSetCameraText = CActCameraSetCameraText;
using CActCameraVersionOn = CActCameraStopAll;
using CActCameraVersionOff = CActCameraVerOff;
using CActAutoFocusOn = CActCameraAutoFocusOn;
using CActAutoFocusOff = CActCameraAutoFocusOff;
}  // namespace native_ptz

namespace {

constexpr int32_t kCameraControlClass = MRVACT_CLASS_CAMERA_CONTROL;
constexpr int32_t kMrvTypeFirst = 4096;
constexpr int32_t kPlxTypeFirst = 8192;

using TBuild = CAction* (*)(int32_t camera, const MrvCameraControlValues& values);

// Shape of the foreign action's values: 0 none, 1 an int32, 2 a text, 3 both.
template <class T, int Shape>
CAction* Build(int32_t camera, const MrvCameraControlValues& values) {
  const std::string text = values.text != nullptr ? compat::Utf16ToUtf8(values.text) : std::string();
  if constexpr (Shape == 3) {
    return new T(camera, values.value, text.c_str());
  } else if constexpr (Shape == 2) {
    return new T(camera, text.c_str());
  } else if constexpr (Shape == 1) {
    return new T(camera, values.value);
  } else {
    static_assert(Shape == 0);
    return new T(camera);
  }
}

#define HALCYRA_NATIVE_PTZ_BUILD(code, name, shape) &Build<native_ptz::CAct##name, shape>,
constexpr TBuild kBuilders[] = {MRVACT_CAMERA_CONTROL_ACTIONS(HALCYRA_NATIVE_PTZ_BUILD)};
#undef HALCYRA_NATIVE_PTZ_BUILD
static_assert(sizeof(kBuilders) / sizeof(kBuilders[0]) == kCameraControlCount);

CAction* Decoded(TCameraControlDecode decode, TForeignActionHandle handle, int32_t index, int32_t camera) {
  MrvActionHeader header{};
  MrvCameraControlValues values{};
  if (decode == nullptr || !decode(handle, &header, &values)) return nullptr;
  return kBuilders[index](camera, values);
}

// The library's calls that the translation needs.
struct TProductCalls {
  bool (*GetActionClass)(TForeignActionHandle, int32_t*);
  bool (*GetVideoInput)(TForeignActionHandle, void**);
  int32_t (*RecordNumber)(const void* record);
};

// The camera behind the action's channel; 0 when it is none.
int32_t ChannelCamera(const TProductCalls& calls, TForeignActionHandle handle,
                      const std::map<int32_t, int32_t>& channels, const TMonitorCamera& camera_on) {
  int32_t action_class = 0;
  if (!calls.GetActionClass(handle, &action_class) || action_class != kCameraControlClass) return 0;
  void* record = nullptr;
  if (!calls.GetVideoInput(handle, &record) || record == nullptr) return 0;
  auto it = channels.find(calls.RecordNumber(record));
  if (it == channels.end()) return 0;
  return camera_on ? camera_on(it->second) : 0;
}

}  // namespace

CAction* MrvPTZActionToAction(TForeignActionHandle handle, int32_t camera) {
  int32_t code = INT32_MAX;
  if (!MrvActionLibrary()->GetActionCode(handle, &code)) code = INT32_MAX;
  const int32_t index = CameraControlIndex(code);
  if (index < 0) return nullptr;
  return Decoded(kCameraControlEntries[index].MrvDecode, handle, index, camera);
}

CAction* PlxPTZActionToAction(TForeignActionHandle handle, int32_t camera) {
  const TPlxBridgeCalls* calls = PlxBridgeCalls();
  if (calls == nullptr) return nullptr;
  int32_t code = INT32_MAX;
  if (!calls->GetActionCode(handle, &code) || code < kPlatformCodeOffset) return nullptr;
  const int32_t index = CameraControlIndex(code - kPlatformCodeOffset);
  if (index < 0) return nullptr;
  return Decoded(calls->Decode[index], handle, index, camera);
}

CAction* TranslateVirtualPTZAction(CTaviMessage* message, const std::map<int32_t, int32_t>* channels,
                                   const TMonitorCamera& camera_on) {
  if (channels == nullptr || channels->empty() || message == nullptr) return nullptr;
  auto* foreign = dynamic_cast<CActForeignAction*>(message);
  if (foreign == nullptr || foreign->GetHandle() == nullptr) return nullptr;
  const int32_t type = foreign->GetTypeId();
  TForeignActionHandle handle = foreign->GetHandle();
  if (type >= kMrvTypeFirst && type < kPlxTypeFirst) {
    const TForeignActionLibrary* library = MrvActionLibrary();
    const int32_t camera =
        ChannelCamera({library->GetActionClass, library->GetVideoInput, MrvRecordNumber}, handle, *channels, camera_on);
    if (camera != 0) return MrvPTZActionToAction(handle, camera);
    return nullptr;
  }
  if (type >= kPlxTypeFirst) {
    const TPlxBridgeCalls* calls = PlxBridgeCalls();
    if (calls == nullptr) return nullptr;
    const int32_t camera =
        ChannelCamera({calls->GetActionClass, calls->GetVideoInput, PlxRecordNumber}, handle, *channels, camera_on);
    if (camera != 0) return PlxPTZActionToAction(handle, camera);
  }
  return nullptr;
}
