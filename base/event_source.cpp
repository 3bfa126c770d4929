#include "base/event_source.h"

#include <unistd.h>

#include <string>

#include "base/debug_out.h"
#include "compat/registry.h"

namespace {

std::string ProgramPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool RegisterEventSourceName(std::string_view name) {
  using compat::RegistryHive;
  using compat::RegistryKey;
  using compat::RegistryStatus;
  if (name.empty()) return false;
  std::string path = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
  path += name;
  RegistryKey key;
  if (RegistryKey::Create(RegistryHive::kLocalMachine, path, &key) != RegistryStatus::kOk) return false;
  if (key.WriteExpandString("EventMessageFile", ProgramPath()) != RegistryStatus::kOk) return false;
  if (key.WriteDword("TypesSupported", 7) != RegistryStatus::kOk) return false;
  SetDebugOutputEventSourceName(std::string(name).c_str());
  return true;
}
