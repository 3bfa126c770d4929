// A text-table file of TaviText: the file's bytes are read into new settings
// as an import does (within the limit, marked UTF-16 converted, a NUL,
// broken UTF-16 or broken UTF-8 refused). A refused file changes nothing of
// the settings; a load that is whole or nothing gives the settings of the
// plain load when it succeeds and changes nothing when it fails. The same
// bytes under a limit one byte short are refused as too large.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/tavitext_fuzz_checks.h"
#include "tools/tavitext/file_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tavitext::TTextTableDocument document;
  document.New();
  tavitext::TIOModule module(document);
  const auto storage = tavitext::TFileStorage::FromBytes(bytes);
  const int result = module.Load(*storage);
  tavitext_fuzz::CheckDocument(document, result);
  if (storage->OpenResult() != 0) {
    if (!module.StorageRefused || storage->OpenRefusal().empty()) std::abort();
    if (document.InputSize != 32 || document.OutputSize != 32) std::abort();
  }
  tavitext::TTextTableDocument whole;
  whole.New();
  tavitext::TIOModule wholeModule(whole);
  wholeModule.WholeOrNothing = true;
  const int wholeResult = wholeModule.Load(*tavitext::TFileStorage::FromBytes(bytes));
  tavitext::TTextTableDocument fresh;
  fresh.New();
  if (wholeResult != result || !tavitext_fuzz::SameSettings(whole, result == 0 ? document : fresh)) std::abort();
  if (size > 0) {
    const auto shorter = tavitext::TFileStorage::FromBytes(bytes, size - 1);
    if (shorter->OpenResult() != tavitext::kErrorFileTooLarge || !shorter->Names.empty()) std::abort();
  }
  return 0;
}
