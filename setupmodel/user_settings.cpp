#include "setupmodel/user_settings.h"

#include <cstdint>

#include "compat/registry.h"

std::string ReadServerSecretSetting(const char* name, const char* preset) {
  compat::RegistryKey key;
  if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, SERVER_REGISTRY_KEY, &key) !=
      compat::RegistryStatus::kOk) {
    return preset;
  }
  std::string value;
  if (key.ReadString(name, &value) != compat::RegistryStatus::kOk || value.empty()) return preset;
  return value;
}
