// TConnectionsRegistry: the ini-style accessor of the saved connections, open
// on the current user's key "Software\Quandrel\Halcyra\Connections" (created
// when absent): sections are its subkeys, one per connection, and keys their
// values. Reads never fail: a missing value, or one of a type that does not
// fit, gives the default (a string holding a decimal number reads as that
// number). Writes, deletions and listing throw TRegistryError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TRegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kConnectionsKey[] = "Software\\Quandrel\\Halcyra\\Connections";
// The same key under the maker's older name (stored as UTF-8).
inline constexpr char kOldConnectionsKey[] = "Software\\Qu\xc3\xa4ndrel\\Halcyra\\Connections";

class TConnectionsRegistry {
 public:
  // Opens the key, creating it when absent.
  TConnectionsRegistry();

  // The subkeys' names in the registry's order.
  std::vector<std::string> ReadSections() const;
  std::string ReadString(std::string_view section, std::string_view ident, const std::string& fallback) const;
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t fallback) const;
  // Write into the section, creating it when absent.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value) const;
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value) const;
  // Removes a value; one that is not there is no error.
  void DeleteKey(std::string_view section, std::string_view ident) const;
  // Removes the section with all its values and subkeys; a missing one is no error.
  void EraseSection(std::string_view section) const;

  // Moves every connection of the old key (values and subkeys) to the current
  // key and deletes the old key. Every error is ignored; a connection that
  // could not be copied whole stays under the old key, which then stays too.
  static void MoveOldKey();
};
