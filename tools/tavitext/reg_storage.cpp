#include "tools/tavitext/reg_storage.h"

#include <cerrno>

#include "tools/tavitext/rk4_types.h"

namespace tavitext {

using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;

int RegistryErrorCode(RegistryStatus status) {
  switch (status) {
    case RegistryStatus::kOk:
      return 0;
    case RegistryStatus::kNotFound:
      return 2;
    case RegistryStatus::kWrongType:
    case RegistryStatus::kBadFile:
      return kErrorInvalidData;
    case RegistryStatus::kBadArgument:
      return 87;
    case RegistryStatus::kIoError:
      break;
  }
  return TransferErrorCode(errno);
}

std::string SectionKeyPath(const std::string& section) {
  std::string path(kRegistryKey);
  path += '\\';
  path += section;
  return path;
}

int TRegStorage::BeginWriteSection(const std::string& section) {
  m_key = RegistryKey();
  const std::string path = SectionKeyPath(section);
  RegistryKey existing;
  RegistryStatus status = RegistryKey::Open(RegistryHive::kLocalMachine, path, &existing);
  if (status == RegistryStatus::kOk) {
    status = RegistryKey::DeleteTree(RegistryHive::kLocalMachine, path);
    if (status != RegistryStatus::kOk) return RegistryErrorCode(status);
  } else if (status != RegistryStatus::kNotFound) {
    return RegistryErrorCode(status);
  }
  status = RegistryKey::Create(RegistryHive::kLocalMachine, path, &m_key);
  if (status != RegistryStatus::kOk) {
    m_key = RegistryKey();
    return RegistryErrorCode(status);
  }
  return 0;
}

int TRegStorage::EndSection() {
  int result = 0;
  if (m_key.valid() && !m_pending.empty()) result = RegistryErrorCode(m_key.WriteValues(m_pending));
  m_pending.clear();
  m_key = RegistryKey();
  m_values.clear();
  return result;
}

int TRegStorage::WriteKey(const std::string& key, const std::string& value) {
  if (!m_key.valid()) return 6;  // no section open
  m_pending.push_back({key, compat::RegistryType::kString, value});
  return 0;
}

int TRegStorage::BeginReadSection(const std::string& section) {
  ReadIndex = 0;
  Names.clear();
  m_values.clear();
  m_key = RegistryKey();
  RegistryStatus status = RegistryKey::Open(RegistryHive::kLocalMachine, SectionKeyPath(section), &m_key);
  if (status == RegistryStatus::kOk) status = m_key.EnumValues(&m_values);
  if (status != RegistryStatus::kOk) {
    m_key = RegistryKey();
    m_values.clear();
    return RegistryErrorCode(status);
  }
  for (const compat::RegistryValue& value : m_values) Names.push_back(value.name);
  return 0;
}

int TRegStorage::ReadNextKey(std::string& key, std::string& value) {
  if (ReadIndex >= Names.size()) return -1;
  const compat::RegistryValue& stored = m_values[ReadIndex];
  if (stored.type != compat::RegistryType::kString && stored.type != compat::RegistryType::kExpandString)
    return kErrorInvalidData;
  key = Names[ReadIndex];
  value = stored.data;
  ++ReadIndex;
  return 0;
}

}  // namespace tavitext
