#pragma once

#include "platform/dbi/media/media_processor_calls.h"

// The media processor's calls, bound together once.
struct MediaProcessorCalls {
  VidEncCreateCall VidEncCreate;
  VidEncEncodeFrameExCall VidEncEncodeFrameEx;
  VidEncFlushCall VidEncFlush;
  VidEncDestroyCall VidEncDestroy;
  M4ACreateCall M4ACreate;
  M4AAuthenticateCall M4AAuthenticate;
  M4AAuthenticateExCall M4AAuthenticateEx;
  M4ADestroyCall M4ADestroy;
};

// Loads libPlxMediaProcessor.so with the project's loader at the first call
// and binds its eight calls under a lock; the library then stays loaded.
// Without the library, or with a call missing, raises the framework exception
// (class 0, code 0) "PlxMediaProcessor library not available: " + the
// loader's text; a later call tries again.
const MediaProcessorCalls& MediaProcessor();
