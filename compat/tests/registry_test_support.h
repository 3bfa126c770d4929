// Keys of the current user's hive as tests write and read them (the hive of
// the folder that HALCYRA_REGISTRY names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"

namespace compat::testing {

// The key below HKCU, created with its parents.
inline RegistryKey CurrentUserKey(const std::string& path) {
  RegistryKey key;
  EXPECT_EQ(RegistryKey::Create(RegistryHive::kCurrentUser, path, &key), RegistryStatus::kOk)
      << path << ": " << RegistryLastError();
  return key;
}

inline bool CurrentUserKeyExists(const std::string& path) {
  RegistryKey key;
  return RegistryKey::Open(RegistryHive::kCurrentUser, path, &key) == RegistryStatus::kOk;
}

// The values of a key as "name=type:data" lines in stored order (dwords as
// decimal numbers); "(no key)" when the key is missing.
inline std::string CurrentUserValues(const std::string& path) {
  RegistryKey key;
  if (RegistryKey::Open(RegistryHive::kCurrentUser, path, &key) != RegistryStatus::kOk) return "(no key)";
  std::vector<RegistryValue> values;
  key.EnumValues(&values);
  std::string text;
  for (const auto& v : values) {
    std::string data = v.data;
    if (v.type == RegistryType::kDword && v.data.size() == 4) {
      uint32_t number = 0;
      for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
      data = std::to_string(static_cast<int32_t>(number));
    }
    text += v.name + "=" + std::to_string(static_cast<int>(v.type)) + ":" + data + "\n";
  }
  return text;
}

// The names of a key's sub-keys, sorted without regard to case; none when the key is missing.
inline std::vector<std::string> CurrentUserSubKeys(const std::string& path) {
  RegistryKey key;
  std::vector<std::string> names;
  if (RegistryKey::Open(RegistryHive::kCurrentUser, path, &key) == RegistryStatus::kOk) key.EnumSubKeys(&names);
  return names;
}

}  // namespace compat::testing
