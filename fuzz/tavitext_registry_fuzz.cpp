// The registry copy of TaviText's settings: the input is the machine hive's
// file (a registry folder of the harness's own), read into new settings as
// Open does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/tests/test_support.h"
#include "compat/registry.h"
#include "fuzz/tavitext_fuzz_checks.h"
#include "tools/tavitext/reg_storage.h"

namespace {

const std::string& HiveFile() {
  static const std::string path = [] {
    const std::string folder = test_support::ProcessFolder("tavitext-registry-fuzz");
    if (folder.empty()) std::abort();
    setenv("HALCYRA_REGISTRY", folder.c_str(), 1);
    return compat::RegistryFilePath(compat::RegistryHive::kLocalMachine);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(HiveFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tavitext::TTextTableDocument document;
  document.New();
  tavitext::TIOModule module(document);
  tavitext::TRegStorage storage(true);
  const int result = module.Load(storage);
  tavitext_fuzz::CheckDocument(document, result);
  return 0;
}
