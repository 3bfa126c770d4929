// The camera control actions of the foreign action libraries, from the
// libraries' own table: code, name, the shape of their values and the
// recording product's decode call. The platform's codes are these plus
// kPlatformCodeOffset, with the same names.
#pragma once

#include <cstdint>

#include "mrv_actions.h"

using TCameraControlDecode = bool (*)(void* action, MrvActionHeader* header, MrvCameraControlValues* values);

// The values of an entry: none, a number, a text, or a number and a text.
enum TCameraControlShape : int32_t { kShapeNone = 0, kShapeNumber = 1, kShapeText = 2, kShapeNumberAndText = 3 };

struct TCameraControlEntry {
  int32_t Code;
  const char* Name;
  TCameraControlShape Shape;
  TCameraControlDecode MrvDecode;
};

constexpr int32_t kPlatformCodeOffset = 1000;

#define HALCYRA_CAMERA_CONTROL_ENTRY(code, name, shape) {code, #name, TCameraControlShape(shape), MrvAct_Decode##name},
inline constexpr TCameraControlEntry kCameraControlEntries[] = {
    MRVACT_CAMERA_CONTROL_ACTIONS(HALCYRA_CAMERA_CONTROL_ENTRY)};
#undef HALCYRA_CAMERA_CONTROL_ENTRY

constexpr int32_t kCameraControlCount =
    static_cast<int32_t>(sizeof(kCameraControlEntries) / sizeof(kCameraControlEntries[0]));

// The entry index of a recording-product code; -1 when there is none.
constexpr int32_t CameraControlIndex(int32_t code) {
  for (int32_t i = 0; i < kCameraControlCount; ++i) {
    if (kCameraControlEntries[i].Code == code) return i;
  }
  return -1;
}
