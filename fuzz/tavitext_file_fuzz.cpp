// A text-table file of TaviText: the file's bytes are read into new settings
// as an import does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/tavitext_fuzz_checks.h"
#include "tools/tavitext/file_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavitext::TTextTableDocument document;
  document.New();
  tavitext::TIOModule module(document);
  const auto storage =
      tavitext::TFileStorage::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const int result = module.Load(*storage);
  tavitext_fuzz::CheckDocument(document, result);
  return 0;
}
