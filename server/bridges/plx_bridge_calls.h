// The calls of the platform's action library that the bridges make, bound
// from "libPlxActions.so" in the program's folder when it is there.
#pragma once

#include <cstdint>

#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "server/bridges/camera_control_table.h"

// The platform's decode call of a camera control action, by the shape of its
// values: the camera's channel record, then the number and the UTF-8 text
// (pointing into the action) where the shape has them. One slot is bound.
struct TPlxCameraControlDecode {
  bool (*None)(void* handle, TMediaChannelID* camera);
  bool (*Number)(void* handle, TMediaChannelID* camera, int32_t* value);
  bool (*Text)(void* handle, TMediaChannelID* camera, const char** text);
  bool (*NumberAndText)(void* handle, TMediaChannelID* camera, int32_t* value, const char** text);
};

struct TPlxBridgeCalls {
  using THandle = void*;
  bool (*GetActionCode)(THandle handle, int32_t* code);
  bool (*GetActionClass)(THandle handle, int32_t* action_class);
  // Out: the action's resource record, a TMediaChannelID inside the action, or null.
  bool (*GetVideoInput)(THandle handle, void** record);
  bool (*GetVideoOutput)(THandle handle, void** record);
  bool (*GetInputContact)(THandle handle, void** record);
  bool (*GetOutputContact)(THandle handle, void** record);
  // Write a changed TMediaChannelID back into the action.
  bool (*SetVideoInput)(THandle handle, void* record);
  bool (*SetVideoOutput)(THandle handle, void* record);
  bool (*SetInputContact)(THandle handle, void* record);
  bool (*SetOutputContact)(THandle handle, void* record);
  // "PlxAct_Decode<name>" of each camera control entry, in table order; null
  // where the library lacks one.
  TPlxCameraControlDecode Decode[kCameraControlCount];
};

// Null when the library is absent or lacks one of the getters or setters.
const TPlxBridgeCalls* PlxBridgeCalls();
