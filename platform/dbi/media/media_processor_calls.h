#pragma once

#include <cstdint>

#include "platform/dbi/include/PlxDBI.h"

// The calls of the media processor library libPlxMediaProcessor.so as the
// database interface makes them. Results: 0 success, anything else the
// library's own code.
extern "C" {

// The encoder writes through the settings' callbacks from within its calls.
using VidEncCreateCall = int32_t (*)(void** encoder, const TVideoEncoderSettings* settings);
using VidEncEncodeFrameExCall = int32_t (*)(void* encoder, const TVideoEncoderFrame* frame, int64_t* counter,
                                            double* frameDuration);
using VidEncFlushCall = int32_t (*)(void* encoder);
using VidEncDestroyCall = int32_t (*)(void* encoder);

// The checker reads a file through the callbacks, as often as it likes.
using M4ACreateCall = int32_t (*)(void** checker, const TM4AStreamCallbacks* callbacks);
using M4AAuthenticateCall = int32_t (*)(void* checker);
// The text is UTF-8, owned by the checker until M4ADestroy.
using M4AAuthenticateExCall = int32_t (*)(void* checker, int32_t mode, int32_t* textLength, const char** text);
using M4ADestroyCall = int32_t (*)(void* checker);

}  // extern "C"
