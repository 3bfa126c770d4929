#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compat/registry.h"

// Registry access for the framework's settings. Reads are tolerant: a value
// stored as text reads as a number and the reverse; nothing here raises, a
// failure gives the caller's default (or an empty text) and result 0. Writes
// keep the representation an existing value has. The 32- and 64-bit views are
// one view; access masks are kept as given.

namespace Zantor {

using RegistryRoot = compat::RegistryHive;
inline constexpr RegistryRoot kLocalMachine = compat::RegistryHive::kLocalMachine;
inline constexpr RegistryRoot kCurrentUser = compat::RegistryHive::kCurrentUser;
inline constexpr RegistryRoot kClassesRoot = compat::RegistryHive::kClassesRoot;

// Access bits.
inline constexpr uint32_t kKeyQueryValue = 0x0001;
inline constexpr uint32_t kKeySetValue = 0x0002;
inline constexpr uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr uint32_t kKeyWow64_32Key = 0x0200;
inline constexpr uint32_t kKeyViewMask = kKeyWow64_64Key | kKeyWow64_32Key;
inline constexpr uint32_t kKeyRead = 0x20019;
inline constexpr uint32_t kKeyWrite = 0x20006;

// Value types (0 also means "failed" in results).
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegDwordBigEndian = 5;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

// The view bits stay as asked; without either the 64-bit view is added.
uint32_t ApplyRegistryView(uint32_t access);

// An open key: the hive's root (predefined, never closed), a key, or none.
struct RegistryHandle {
  compat::RegistryKey key;  // invalid: none
  bool predefined = false;

  explicit operator bool() const { return key.valid(); }
  static RegistryHandle Root(RegistryRoot root);
};

// Opens (or with `create` creates) `sub_key` below `parent`; none on failure.
RegistryHandle OpenOrCreateKey(const RegistryHandle& parent, std::u16string_view sub_key, uint32_t access,
                               bool create);
RegistryHandle OpenOrCreateKey(const RegistryHandle& parent, std::string_view sub_key, uint32_t access,
                               bool create);

// %NAME% is taken from the environment; unknown names stay as written.
std::string ExpandEnvironmentString(std::string_view text);
std::u16string ExpandEnvironmentString(std::u16string_view text);

// Leading characters 1..32 skipped, then an optional sign and decimal digits
// up to the end; false for an empty rest, other characters or a number
// outside 32 bits.
bool ParseDecimal(std::string_view text, int32_t& out);
bool ParseDecimal(std::u16string_view text, int32_t& out);

// One sub-key for one operation. An empty sub-key borrows the parent's handle
// when the parent already has the access.
class TRegKey {
 public:
  // Reading (`write` false) or writing (creates the sub-key when missing).
  TRegKey(const RegistryHandle& parent, std::string_view sub_key, uint32_t parent_access, bool write);
  TRegKey(const RegistryHandle& parent, std::u16string_view sub_key, uint32_t parent_access, bool write);
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;

  bool IsOpen() const { return static_cast<bool>(key_); }
  uint32_t Access() const { return access_; }
  bool Borrowed() const { return borrowed_; }
  const RegistryHandle& Handle() const { return key_; }

  // The value's type (0 on failure) and its data shaped by type: strings
  // without a terminating zero, multi-strings ending in exactly one zero,
  // other types their raw bytes.
  uint32_t Query(std::string_view name, std::string& data) const;

  bool SetDword(std::string_view name, uint32_t value) const;
  bool SetQword(std::string_view name, uint64_t value) const;
  bool SetBinary(std::string_view name, uint32_t value) const;  // 4 bytes
  bool SetString(std::string_view name, std::string_view text) const;

  // The names of the key's values; false on a failure (with the names so far).
  bool EnumValueNames(std::vector<std::string>& names) const;

 private:
  void Open(const RegistryHandle& parent, std::string_view sub_key, uint32_t parent_access, bool write);

  uint32_t access_ = 0;
  bool borrowed_ = false;
  RegistryHandle key_;
};

// A value read as a 32-bit integer or as text (the tables of the registry
// reader); the result is the stored type, 0 when it does not convert.
uint32_t RegistryValueToInteger(uint32_t type, const std::string& data, int32_t& out);
uint32_t RegistryValueToString(uint32_t type, const std::string& data, std::string& out);

class TWindowsRegistry {
 public:
  // HKEY_LOCAL_MACHINE + path, read access in the 64-bit view; never creates.
  explicit TWindowsRegistry(std::u16string_view sub_key);
  TWindowsRegistry(RegistryRoot root, std::u16string_view sub_key, uint32_t access, bool create = false);
  TWindowsRegistry(RegistryRoot root, std::string_view sub_key, uint32_t access, bool create = false);
  // The hive's root key itself.
  explicit TWindowsRegistry(RegistryRoot root, uint32_t access = kKeyRead);

  bool IsOpen() const { return static_cast<bool>(key_); }
  uint32_t Access() const { return access_; }
  const RegistryHandle& Handle() const { return key_; }
  void Close() { key_ = RegistryHandle(); }

  bool KeyExists(std::u16string_view sub_key) const;

  uint32_t ReadInteger(std::string_view sub_key, std::string_view name, int32_t& out, int32_t def) const;
  uint32_t ReadInteger(std::u16string_view sub_key, std::u16string_view name, int32_t& out, int32_t def) const;
  uint32_t ReadBool(std::string_view sub_key, std::string_view name, bool& out, bool def) const;
  uint32_t ReadBool(std::u16string_view sub_key, std::u16string_view name, bool& out, bool def) const;
  // Narrow: empty on failure. Wide: the default on failure.
  uint32_t ReadString(std::string_view sub_key, std::string_view name, std::string& out) const;
  uint32_t ReadString(std::u16string_view sub_key, std::u16string_view name, std::u16string& out,
                      std::u16string_view def) const;
  uint32_t ReadString(std::u16string_view name, std::u16string& out, std::u16string_view def) const;

  bool WriteInteger(std::u16string_view sub_key, std::u16string_view name, int32_t value) const;
  bool WriteInteger(std::string_view sub_key, std::string_view name, int32_t value) const;
  bool WriteString(std::string_view sub_key, std::string_view name, std::string_view text) const;
  bool WriteWideString(std::u16string_view sub_key, std::u16string_view name, std::u16string_view text) const;
  // Opens an existing sub-key (an empty one is the key itself) and deletes the value.
  bool DeleteValue(std::string_view sub_key, std::string_view name) const;
  // Mode 1: only a key without sub-keys; mode 2: only a key without values
  // and sub-keys; any other mode: the key with everything below it.
  bool DeleteKey(std::string_view sub_key, int32_t mode) const;

 private:
  uint32_t access_ = 0;
  RegistryHandle key_;
};

// A key below HKEY_LOCAL_MACHINE opened for reading (the 64-bit view unless
// the access names a view); when opening fails every read gives the default.
class RegistryKey {
 public:
  explicit RegistryKey(std::string_view path, uint32_t access = kKeyRead);
  RegistryKey(RegistryRoot root, std::string_view path, uint32_t access = kKeyRead);

  bool IsOpen() const { return registry_.IsOpen(); }
  void Close();

  // True when the value was read as an integer; else out = default.
  bool ReadInteger(const char* sub_key, const char* name, int32_t& out, int32_t def) const;
  bool ReadNumber(const char* sub_key, const char* name, int32_t& out, int32_t def) const;
  bool ReadBool(const char* sub_key, const char* name, bool& out, bool def) const;
  bool WriteInteger(const char* sub_key, const char* name, int32_t value) const;

 private:
  RegistryRoot root_;
  std::string path_;
  TWindowsRegistry registry_;
};

// Opens the key, reads the value as an integer; the default when anything fails.
int32_t ReadRegistryInteger(RegistryRoot root, std::string_view path, uint32_t access, std::string_view name,
                            int32_t def);

}  // namespace Zantor
