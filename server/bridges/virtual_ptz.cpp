#include "server/bridges/virtual_ptz.h"

#include <climits>
#include <cstring>
#include <string>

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

// The decoded values of a camera control action: the number (0 without one)
// and the text as UTF-8 (empty without one).
struct TDecodedValues {
  int32_t value = 0;
  std::string text;
};

using TBuild = CAction* (*)(int32_t camera, const TDecodedValues& values);

// Shape of the foreign action's values: 0 none, 1 an int32, 2 a text, 3 both.
template <class T, int Shape>
CAction* Build(int32_t camera, const TDecodedValues& values) {
  if constexpr (Shape == kShapeNumberAndText) {
    return new T(camera, values.value, values.text.c_str());
  } else if constexpr (Shape == kShapeText) {
    return new T(camera, values.text.c_str());
  } else if constexpr (Shape == kShapeNumber) {
    return new T(camera, values.value);
  } else {
    static_assert(Shape == kShapeNone);
    return new T(camera);
  }
}

#define HALCYRA_NATIVE_PTZ_BUILD(code, name, shape) &Build<native_ptz::CAct##name, shape>,
constexpr TBuild kBuilders[] = {MRVACT_CAMERA_CONTROL_ACTIONS(HALCYRA_NATIVE_PTZ_BUILD)};
#undef HALCYRA_NATIVE_PTZ_BUILD
static_assert(sizeof(kBuilders) / sizeof(kBuilders[0]) == kCameraControlCount);

// The recording product's decode call: a header and the values record (UTF-16 text).
bool DecodeMrv(TCameraControlDecode decode, TForeignActionHandle handle, TDecodedValues& out) {
  MrvActionHeader header{};
  MrvCameraControlValues values{};
  if (decode == nullptr || !decode(handle, &header, &values)) return false;
  out.value = values.value;
  if (values.text != nullptr) out.text = compat::Utf16ToUtf8(values.text);
  return true;
}

// The platform's decode call of the entry's shape: the camera's record, the number, UTF-8 text.
bool DecodePlx(const TPlxCameraControlDecode& decode, TCameraControlShape shape, TForeignActionHandle handle,
               TDecodedValues& out) {
  TMediaChannelID camera{};
  const char* text = nullptr;
  bool decoded = false;
  switch (shape) {
    case kShapeNone:
      decoded = decode.None != nullptr && decode.None(handle, &camera);
      break;
    case kShapeNumber:
      decoded = decode.Number != nullptr && decode.Number(handle, &camera, &out.value);
      break;
    case kShapeText:
      decoded = decode.Text != nullptr && decode.Text(handle, &camera, &text);
      break;
    case kShapeNumberAndText:
      decoded = decode.NumberAndText != nullptr && decode.NumberAndText(handle, &camera, &out.value, &text);
      break;
  }
  if (decoded && text != nullptr) out.text = text;
  return decoded;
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
  TDecodedValues values;
  if (index < 0 || !DecodeMrv(kCameraControlEntries[index].MrvDecode, handle, values)) return nullptr;
  return kBuilders[index](camera, values);
}

CAction* PlxPTZActionToAction(TForeignActionHandle handle, int32_t camera) {
  const TPlxBridgeCalls* calls = PlxBridgeCalls();
  if (calls == nullptr) return nullptr;
  int32_t code = INT32_MAX;
  if (!calls->GetActionCode(handle, &code) || code < kPlatformCodeOffset) return nullptr;
  const int32_t index = CameraControlIndex(code - kPlatformCodeOffset);
  TDecodedValues values;
  if (index < 0 || !DecodePlx(calls->Decode[index], kCameraControlEntries[index].Shape, handle, values)) {
    return nullptr;
  }
  return kBuilders[index](camera, values);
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
