#include "platform/dbi/registry/patchers/action_library.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "compat/library_loader.h"
#include "framework/base/exception.h"

namespace {

constexpr const char* kLibraryFile = "libPlxActions.so";

// The name of the first call the library lacks, or null when all are bound.
const char* BindCalls(void* module, TPlxActionLibraryCalls& calls) {
  if (!compat::BindSymbol(module, "Plavik_Action_CreateIPlxMatchActionFromTextBuffer",
                          calls.CreateIPlxMatchActionFromTextBuffer)) {
    return "Plavik_Action_CreateIPlxMatchActionFromTextBuffer";
  }
  if (!compat::BindSymbol(module, "Plavik_Action_GetNumberOfActionParameters", calls.GetNumberOfActionParameters)) {
    return "Plavik_Action_GetNumberOfActionParameters";
  }
  if (!compat::BindSymbol(module, "Plavik_Action_GetActionParameterInfo", calls.GetActionParameterInfo)) {
    return "Plavik_Action_GetActionParameterInfo";
  }
  return nullptr;
}

[[noreturn]] void RaiseNotAvailable(const std::string& text) {
  throw Zantor::ZantorException("PlxActions library not available: " + text, 0, 0);
}

bool LibraryFolderIsSet() {
  const char* folder = std::getenv("HALCYRA_LIB_DIR");
  return folder != nullptr && *folder != '\0';
}

}  // namespace

const TPlxActionLibraryCalls& PlxActionLibrary() {
  static std::mutex lock;
  static TPlxActionLibraryCalls calls{};
  static bool bound = false;
  const std::lock_guard<std::mutex> guard(lock);
  if (bound) return calls;
  std::string error;
  void* module = LibraryFolderIsSet()
                     ? compat::LoadLibrary(kLibraryFile, &error)
                     : compat::LoadLibraryBeside(reinterpret_cast<const void*>(&PlxActionLibrary), kLibraryFile, &error);
  if (module == nullptr) RaiseNotAvailable(error);
  TPlxActionLibraryCalls found{};
  if (const char* missing = BindCalls(module, found)) {
    compat::UnloadLibrary(module);
    RaiseNotAvailable(std::string(kLibraryFile) + ": undefined symbol: " + missing);
  }
  calls = found;
  bound = true;
  return calls;
}
