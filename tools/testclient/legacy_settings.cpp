#include "tools/testclient/legacy_settings.h"

#include "compat/registry.h"
#include "tools/testclient/config_name.h"

using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;

void MoveLegacySettings() {
  const std::string legacyPath = std::string(kLegacySettingsRoot) + std::string(kDefaultSubKeyName);
  const std::string currentPath = std::string(kSettingsRoot) + std::string(kDefaultSubKeyName);
  RegistryKey legacy;
  if (RegistryKey::Open(RegistryHive::kCurrentUser, legacyPath, &legacy) != RegistryStatus::kOk) return;
  RegistryKey current;
  RegistryStatus status = RegistryKey::Open(RegistryHive::kCurrentUser, currentPath, &current);
  if (status == RegistryStatus::kNotFound) {
    if (RegistryKey::Create(RegistryHive::kCurrentUser, currentPath, &current) != RegistryStatus::kOk) return;
    if (legacy.CopyTreeTo(current) != RegistryStatus::kOk) {
      RegistryKey::DeleteTree(RegistryHive::kCurrentUser, currentPath);  // so the next start copies it whole
      return;
    }
  } else if (status != RegistryStatus::kOk) {
    return;
  }
  for (std::string_view name : kMovedSettingsSubKeys) {
    RegistryKey from, to;
    status = legacy.OpenSubKey(name, &from);
    if (status == RegistryStatus::kNotFound) continue;
    if (status != RegistryStatus::kOk) return;
    status = current.OpenSubKey(name, &to);
    if (status == RegistryStatus::kOk) continue;  // the current one stays
    if (status != RegistryStatus::kNotFound || current.CreateSubKey(name, &to) != RegistryStatus::kOk ||
        from.CopyTreeTo(to) != RegistryStatus::kOk)
      return;
  }
  RegistryKey::DeleteTree(RegistryHive::kCurrentUser, legacyPath);
}
