#include "platform/dbi/media/media_processor_binding.h"

#include <mutex>
#include <string>

#include "compat/library_loader.h"
#include "framework/base/exception.h"

namespace {

constexpr const char* kLibraryFile = "libPlxMediaProcessor.so";

// The name of the first call the library lacks, or null when all are bound.
const char* BindCalls(void* module, MediaProcessorCalls& calls) {
  if (!compat::BindSymbol(module, "VidEncCreate", calls.VidEncCreate)) return "VidEncCreate";
  if (!compat::BindSymbol(module, "VidEncEncodeFrameEx", calls.VidEncEncodeFrameEx)) return "VidEncEncodeFrameEx";
  if (!compat::BindSymbol(module, "VidEncFlush", calls.VidEncFlush)) return "VidEncFlush";
  if (!compat::BindSymbol(module, "VidEncDestroy", calls.VidEncDestroy)) return "VidEncDestroy";
  if (!compat::BindSymbol(module, "M4ACreate", calls.M4ACreate)) return "M4ACreate";
  if (!compat::BindSymbol(module, "M4AAuthenticate", calls.M4AAuthenticate)) return "M4AAuthenticate";
  if (!compat::BindSymbol(module, "M4AAuthenticateEx", calls.M4AAuthenticateEx)) return "M4AAuthenticateEx";
  if (!compat::BindSymbol(module, "M4ADestroy", calls.M4ADestroy)) return "M4ADestroy";
  return nullptr;
}

[[noreturn]] void RaiseNotAvailable(const std::string& text) {
  throw Zantor::ZantorException("PlxMediaProcessor library not available: " + text, 0, 0);
}

}  // namespace

const MediaProcessorCalls& MediaProcessor() {
  static std::mutex lock;
  static MediaProcessorCalls calls{};
  static bool bound = false;
  const std::lock_guard<std::mutex> guard(lock);
  if (bound) return calls;
  std::string error;
  void* module = compat::LoadLibrary(kLibraryFile, &error);
  if (module == nullptr) RaiseNotAvailable(error);
  MediaProcessorCalls found{};
  if (const char* missing = BindCalls(module, found)) {
    compat::UnloadLibrary(module);
    RaiseNotAvailable(compat::LibraryPath(kLibraryFile) + ": undefined symbol: " + missing);
  }
  calls = found;
  bound = true;
  return calls;
}
