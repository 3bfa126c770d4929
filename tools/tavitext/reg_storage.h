// TRegStorage: the working copy of the settings in the registry of the local
// machine, under "Software\Quandrel\TaviText": one subkey per section, one
// string value per pair. A written section replaces the former one whole.
#pragma once

#include <string>
#include <vector>

#include "compat/registry.h"
#include "tools/tavitext/io_storage.h"

namespace tavitext {

// The code of a failed registry call: 2 for a missing key or value, 13 for a
// value of another type or a hive file that does not parse, 87 for a bad name,
// the errno's code for a failed file access.
int RegistryErrorCode(compat::RegistryStatus status);

class TRegStorage : public TIOStorage {
 public:
  explicit TRegStorage(bool readMode, std::string name = {}) : TIOStorage(readMode, std::move(name)) {}

  int BeginWriteSection(const std::string& section) override;
  // Writes the section's pairs and closes its key.
  int EndSection() override;
  int WriteKey(const std::string& key, const std::string& value) override;
  // Reads the section's value names in the registry's order.
  int BeginReadSection(const std::string& section) override;
  int ReadNextKey(std::string& key, std::string& value) override;
  int Close() override { return EndSection(); }

 private:
  compat::RegistryKey m_key;  // the open section
  // The section as it was read: its values in order.
  std::vector<compat::RegistryValue> m_values;
  // The pairs written into the open section: they go into the registry in one
  // change when the section ends, since each change rewrites the hive file.
  std::vector<compat::RegistryValue> m_pending;
};

// The path of the section's key under HKEY_LOCAL_MACHINE.
std::string SectionKeyPath(const std::string& section);

}  // namespace tavitext
