#include "base/registry_values.h"

#include <cstring>
#include <string_view>

#include "compat/registry.h"

namespace {

using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;
using compat::RegistryType;
using compat::RegistryValue;

}  // namespace

const char* GetProductRegistryRoot() { return "SOFTWARE\\Quandrel\\Halcyra\\"; }

bool ReadRegistryValue(const char* key_path, const char* name, void* data, uint32_t size, uint32_t* type) {
  if (key_path == nullptr || name == nullptr) return false;
  RegistryKey key;
  if (RegistryKey::Open(RegistryHive::kLocalMachine, key_path, &key) != RegistryStatus::kOk) return false;
  RegistryValue value;
  if (key.QueryValue(name, &value) != RegistryStatus::kOk) return false;
  std::string bytes = value.data;
  if (value.type == RegistryType::kString || value.type == RegistryType::kExpandString) bytes.push_back('\0');
  if (bytes.size() > size || (data == nullptr && !bytes.empty())) return false;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  if (type != nullptr) *type = static_cast<uint32_t>(value.type);
  return true;
}

bool WriteRegistryValue(const char* key_path, const char* name, const void* data, uint32_t size, uint32_t type) {
  if (key_path == nullptr || name == nullptr || (data == nullptr && size > 0)) return false;
  RegistryKey key;
  if (RegistryKey::Create(RegistryHive::kLocalMachine, key_path, &key) != RegistryStatus::kOk) return false;
  RegistryValue value;
  value.name = name;
  value.type = static_cast<RegistryType>(type);
  value.data.assign(static_cast<const char*>(data), size);
  if (type == REGISTRY_TYPE_SZ || type == REGISTRY_TYPE_EXPAND_SZ) {
    // Stored as text: up to the first zero byte.
    value.data.resize(strnlen(value.data.data(), value.data.size()));
  }
  return key.WriteValue(name, value) == RegistryStatus::kOk;
}

bool ReadRegistryDWord(const char* key_path, const char* name, int32_t* value) {
  uint32_t type = 0;
  int32_t data = 0;
  if (!ReadRegistryValue(key_path, name, &data, sizeof data, &type) || type != REGISTRY_TYPE_DWORD) return false;
  if (value != nullptr) *value = data;
  return true;
}

bool ReadRegistryString(const char* key_path, const char* name, char* buffer, uint32_t size) {
  uint32_t type = 0;
  if (buffer == nullptr || size == 0) return false;
  if (!ReadRegistryValue(key_path, name, buffer, size, &type)) return false;
  if (type != REGISTRY_TYPE_SZ && type != REGISTRY_TYPE_EXPAND_SZ) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool WriteRegistryDWord(const char* key_path, const char* name, int32_t value) {
  return WriteRegistryValue(key_path, name, &value, sizeof value, REGISTRY_TYPE_DWORD);
}

bool WriteRegistryString(const char* key_path, const char* name, const char* text) {
  if (text == nullptr) return false;
  return WriteRegistryValue(key_path, name, text, static_cast<uint32_t>(std::strlen(text) + 1), REGISTRY_TYPE_SZ);
}

bool DeleteRegistryValue(const char* key_path, const char* name) {
  if (key_path == nullptr || name == nullptr) return false;
  RegistryKey key;
  if (RegistryKey::Open(RegistryHive::kLocalMachine, key_path, &key) != RegistryStatus::kOk) return false;
  return key.DeleteValue(name) == RegistryStatus::kOk;
}
