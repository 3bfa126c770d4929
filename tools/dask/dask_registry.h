// TDaskRegistry: the panel's registry accessor on the current user's hive.
// Like the form keeps it, it has one current key at a time, opened (or made)
// by path; values are read and written there.
//
// The settings' keys and the default password digest, which is a setting of
// the local machine, are here as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compat/registry.h"

namespace dask {

// HKCU: the settings of the last successful connect, and where older
// versions kept them (the maker word with its "Ä").
inline constexpr std::string_view kSettingsKey = "\\Software\\Quandrel\\Halcyra\\DASK\\";
inline constexpr std::string_view kOldSettingsKey = "\\Software\\Qu\xC3\xA4ndrel\\Halcyra\\DASK";
inline constexpr std::string_view kServerValue = "TaviServer";
inline constexpr std::string_view kUserValue = "Username";
inline constexpr std::string_view kPasswordValue = "Password";

// HKLM: the REG_SZ "DefaultPasswordDigest", used when no valid digest is stored.
inline constexpr std::string_view kMachineKey = "SOFTWARE\\Quandrel\\Halcyra\\DASK";
inline constexpr std::string_view kDefaultDigestValue = "DefaultPasswordDigest";
inline constexpr std::string_view kBuiltInDefaultDigest = "7f31c0e95b2d8a4617c3e0b9d5a28f14";

// A digest text as the server's logon takes it: 32 characters.
inline constexpr size_t kDigestLength = 32;

// The machine's default password digest; the built-in one when the setting
// is missing or not 32 characters long.
std::string DefaultPasswordDigest();

}  // namespace dask

class TDaskRegistry {
 public:
  bool KeyExists(std::string_view path) const;
  // Makes the key the current one; create: made with its parents when missing.
  bool OpenKey(std::string_view path, bool create);
  void CloseKey();
  // Removes the key with its subkeys and values.
  bool DeleteKey(std::string_view path);

  // A string value of the current key; none when it (or the key) is missing.
  std::optional<std::string> ReadString(std::string_view name) const;
  bool WriteString(std::string_view name, std::string_view value);

 private:
  compat::RegistryKey m_key;  // invalid while no key is current
};
