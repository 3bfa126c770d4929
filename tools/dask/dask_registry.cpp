#include "tools/dask/dask_registry.h"

namespace dask {

std::string DefaultPasswordDigest() {
  std::string digest(kBuiltInDefaultDigest);
  compat::RegistryKey key;
  std::string setting;
  if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kMachineKey, &key) == compat::RegistryStatus::kOk &&
      key.ReadString(kDefaultDigestValue, &setting) == compat::RegistryStatus::kOk && setting.size() == kDigestLength)
    digest = setting;
  return digest;
}

}  // namespace dask

namespace {
constexpr compat::RegistryHive kHive = compat::RegistryHive::kCurrentUser;
}

bool TDaskRegistry::KeyExists(std::string_view path) const {
  compat::RegistryKey key;
  return compat::RegistryKey::Open(kHive, path, &key) == compat::RegistryStatus::kOk;
}

bool TDaskRegistry::OpenKey(std::string_view path, bool create) {
  CloseKey();
  const compat::RegistryStatus status =
      create ? compat::RegistryKey::Create(kHive, path, &m_key) : compat::RegistryKey::Open(kHive, path, &m_key);
  if (status != compat::RegistryStatus::kOk) m_key = {};
  return m_key.valid();
}

void TDaskRegistry::CloseKey() { m_key = {}; }

bool TDaskRegistry::DeleteKey(std::string_view path) {
  return compat::RegistryKey::DeleteTree(kHive, path) == compat::RegistryStatus::kOk;
}

std::optional<std::string> TDaskRegistry::ReadString(std::string_view name) const {
  std::string value;
  if (!m_key.valid() || m_key.ReadString(name, &value) != compat::RegistryStatus::kOk) return std::nullopt;
  return value;
}

bool TDaskRegistry::WriteString(std::string_view name, std::string_view value) {
  return m_key.valid() && m_key.WriteString(name, value) == compat::RegistryStatus::kOk;
}
