#include "platform/dbi/backup/plx_vca.h"

#include <atomic>

#include "compat/library_loader.h"

namespace {

std::atomic<TCreateSimplePrivacyTranscoder> factory{nullptr};

// Binds the factory when the library that holds this code is loaded.
const bool bound_at_load = [] {
  BindPlxVca();
  return true;
}();

}  // namespace

std::string PlxVcaLibraryPath() { return compat::LibraryPath(kPlxVcaLibraryFile); }

TCreateSimplePrivacyTranscoder PlxVcaTranscoderFactory() { return factory.load(); }

TCreateSimplePrivacyTranscoder BindPlxVca() {
  (void)bound_at_load;
  TCreateSimplePrivacyTranscoder found = nullptr;
  compat::LoadBoundLibrary(kPlxVcaLibraryFile, [&](void* module) {
    return compat::BindSymbol(module, kCreateSimplePrivacyTranscoderName, found);
  });
  factory.store(found);
  return found;
}
