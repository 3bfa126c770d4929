// Virtual PTZ channels: a camera control action of a foreign product on a
// video input that the setup names as a channel steers the camera that is now
// on the channel's video output, as the native camera control action.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "messages/action.h"
#include "messages/transfer_buffer.h"

// The camera now on a video output (its global id): 0 for none or no such output.
using TMonitorCamera = std::function<int32_t(int32_t video_output)>;

// The native action for a wrapped foreign camera control action on a channel
// (channels: foreign video input -> video output); null otherwise, and always
// null for no channels. The caller owns the result.
TaviAPI_Namespace::CAction* TranslateVirtualPTZAction(TaviAPI_Namespace::CTaviMessage* message,
                                                      const std::map<int32_t, int32_t>* channels,
                                                      const TMonitorCamera& camera_on);
// The native action of a recording-product (platform) camera control action for
// the camera; null for a code without one or an action that does not decode.
TaviAPI_Namespace::CAction* MrvPTZActionToAction(TaviAPI_Namespace::TForeignActionHandle handle, int32_t camera);
TaviAPI_Namespace::CAction* PlxPTZActionToAction(TaviAPI_Namespace::TForeignActionHandle handle, int32_t camera);
