// A registry hive file: parsed; a parsed hive written out reads back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compat/registry_format.h"

namespace rf = compat::registry_format;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  rf::Node root;
  std::string error;
  if (!rf::ParseHive(file, compat::RegistryHive::kLocalMachine, &root, &error)) return 0;
  const std::string written = rf::WriteHive(root, compat::RegistryHive::kLocalMachine);
  rf::Node again;
  if (!rf::ParseHive(written, compat::RegistryHive::kLocalMachine, &again, &error)) abort();
  if (rf::WriteHive(again, compat::RegistryHive::kLocalMachine) != written) abort();
  return 0;
}
