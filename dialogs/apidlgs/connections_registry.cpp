#include "dialogs/apidlgs/connections_registry.h"

#include <cerrno>
#include <cstdlib>

#include "compat/registry.h"

namespace {

using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;
using compat::RegistryType;

[[noreturn]] void Fail(RegistryStatus status, std::string_view what) {
  throw TRegistryError("Registry: " + std::string(what) + ": " + compat::RegistryStatusText(status) + " (" +
                       compat::RegistryLastError() + ")");
}

void Check(RegistryStatus status, std::string_view what) {
  if (status != RegistryStatus::kOk) Fail(status, what);
}

std::string SectionPath(std::string_view section) {
  std::string path = kConnectionsKey;
  path += '\\';
  path.append(section);
  return path;
}

// The section's key when it exists.
bool OpenSection(std::string_view section, RegistryKey* key) {
  return RegistryKey::Open(RegistryHive::kCurrentUser, SectionPath(section), key) == RegistryStatus::kOk;
}

RegistryKey CreateSection(std::string_view section) {
  RegistryKey key;
  Check(RegistryKey::Create(RegistryHive::kCurrentUser, SectionPath(section), &key), SectionPath(section));
  return key;
}

// Copies the values and subkeys of source into destination; false on any error.
bool CopyTree(const RegistryKey& source, const RegistryKey& destination) {
  std::vector<compat::RegistryValue> values;
  if (source.EnumValues(&values) != RegistryStatus::kOk) return false;
  for (const auto& value : values)
    if (destination.WriteValue(value.name, value) != RegistryStatus::kOk) return false;
  std::vector<std::string> subkeys;
  if (source.EnumSubKeys(&subkeys) != RegistryStatus::kOk) return false;
  for (const auto& name : subkeys) {
    RegistryKey from, to;
    if (source.OpenSubKey(name, &from) != RegistryStatus::kOk ||
        destination.CreateSubKey(name, &to) != RegistryStatus::kOk || !CopyTree(from, to))
      return false;
  }
  return true;
}

}  // namespace

TConnectionsRegistry::TConnectionsRegistry() {
  RegistryKey key;
  RegistryStatus status = RegistryKey::Open(RegistryHive::kCurrentUser, kConnectionsKey, &key);
  if (status == RegistryStatus::kNotFound) status = RegistryKey::Create(RegistryHive::kCurrentUser, kConnectionsKey, &key);
  Check(status, kConnectionsKey);
}

std::vector<std::string> TConnectionsRegistry::ReadSections() const {
  RegistryKey key;
  Check(RegistryKey::Open(RegistryHive::kCurrentUser, kConnectionsKey, &key), kConnectionsKey);
  std::vector<std::string> names;
  Check(key.EnumSubKeys(&names), kConnectionsKey);
  return names;
}

std::string TConnectionsRegistry::ReadString(std::string_view section, std::string_view ident,
                                             const std::string& fallback) const {
  RegistryKey key;
  std::string text;
  if (!OpenSection(section, &key) || key.ReadString(ident, &text) != RegistryStatus::kOk) return fallback;
  return text;
}

int32_t TConnectionsRegistry::ReadInteger(std::string_view section, std::string_view ident, int32_t fallback) const {
  RegistryKey key;
  compat::RegistryValue value;
  if (!OpenSection(section, &key) || key.QueryValue(ident, &value) != RegistryStatus::kOk) return fallback;
  if (value.type == RegistryType::kDword && value.data.size() == 4) {
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
    return static_cast<int32_t>(number);
  }
  if (value.type == RegistryType::kString && !value.data.empty()) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value.data.c_str(), &end, 10);
    if (errno == 0 && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX) return static_cast<int32_t>(number);
  }
  return fallback;
}

void TConnectionsRegistry::WriteString(std::string_view section, std::string_view ident, std::string_view value) const {
  Check(CreateSection(section).WriteString(ident, value), SectionPath(section));
}

void TConnectionsRegistry::WriteInteger(std::string_view section, std::string_view ident, int32_t value) const {
  Check(CreateSection(section).WriteDword(ident, static_cast<uint32_t>(value)), SectionPath(section));
}

void TConnectionsRegistry::DeleteKey(std::string_view section, std::string_view ident) const {
  RegistryKey key;
  if (!OpenSection(section, &key)) return;
  const RegistryStatus status = key.DeleteValue(ident);
  if (status != RegistryStatus::kNotFound) Check(status, SectionPath(section));
}

void TConnectionsRegistry::EraseSection(std::string_view section) const {
  const RegistryStatus status = RegistryKey::DeleteTree(RegistryHive::kCurrentUser, SectionPath(section));
  if (status != RegistryStatus::kNotFound) Check(status, SectionPath(section));
}

void TConnectionsRegistry::MoveOldKey() {
  try {
    RegistryKey old;
    if (RegistryKey::Open(RegistryHive::kCurrentUser, kOldConnectionsKey, &old) != RegistryStatus::kOk) return;
    std::vector<std::string> names;
    if (old.EnumSubKeys(&names) != RegistryStatus::kOk) return;
    bool movedAll = true;
    for (const auto& name : names) {
      RegistryKey source, destination;
      const bool copied =
          old.OpenSubKey(name, &source) == RegistryStatus::kOk &&
          RegistryKey::Create(RegistryHive::kCurrentUser, SectionPath(name), &destination) == RegistryStatus::kOk &&
          CopyTree(source, destination);
      if (!copied || old.DeleteSubKeyTree(name) != RegistryStatus::kOk) movedAll = false;
    }
    if (movedAll) RegistryKey::DeleteTree(RegistryHive::kCurrentUser, kOldConnectionsKey);
  } catch (...) {
  }
}
