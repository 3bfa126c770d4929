#include "setupmodel/user_settings.h"

#include <cstdint>

#include "compat/registry.h"

std::atomic<bool> AllowPartialSiwtch{false};
std::atomic<bool> AllowUseVideoInputs{false};
std::atomic<bool> AllowUseVideoOutputs{false};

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

namespace {
bool ReadFlag(const compat::RegistryKey& key, const char* name) {
  uint32_t value = 0;
  return key.valid() && key.ReadDword(name, &value) == compat::RegistryStatus::kOk && value != 0;
}
}  // namespace

bool ReadVideoRoutingOptions() {
  compat::RegistryKey key;
  compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, std::string(SERVER_REGISTRY_KEY) + "\\VideoRouting",
                            &key);
  AllowPartialSiwtch = ReadFlag(key, "AllowPartialSiwtch");
  AllowUseVideoInputs = ReadFlag(key, "AllowUseVideoInputs");
  AllowUseVideoOutputs = ReadFlag(key, "AllowUseVideoOutputs");
  return AllowUseVideoOutputs;
}
