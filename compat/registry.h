#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The registry: a file-backed tree of keys and typed values.
//
// Each hive is one text file in the registry folder (HALCYRA_REGISTRY, default
// /var/lib/halcyra/registry): HKLM.reg, HKCU.reg, HKCR.reg, in the regedit
// export format (see registry_format.h). Key and value names compare without
// regard to ASCII case and keep the case they were first written with.
//
// Every read sees the latest committed file: the process keeps each hive's
// parse and parses the file again only when it changed (another inode, size or
// time; a stat before each read tells). Every write takes an exclusive flock on
// <hive>.lock in the folder, applies the change to the latest file, writes a
// temporary file (mode 0600) and renames it over the hive file, so concurrent
// writers in any process lose nothing and readers never see half a file. The
// threads of a process share the kept parses.
//
// Texts are UTF-8. Strings, expand strings and multi-strings are stored in the
// file as regedit writes them (expand and multi-strings as UTF-16LE hex).

namespace compat {

enum class RegistryHive { kLocalMachine, kCurrentUser, kClassesRoot };

// Value types, numbered as in the regedit format's hex(N).
enum class RegistryType : uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kDwordBigEndian = 5,
  kLink = 6,
  kMultiString = 7,
  kQword = 11,
};

enum class RegistryStatus {
  kOk,
  kNotFound,      // key or value missing (or the key was deleted meanwhile)
  kWrongType,     // the value exists with another type
  kBadArgument,   // bad key path, name or data
  kBadFile,       // the hive file does not parse; it is left untouched
  kIoError,       // the file or the folder could not be read or written
};

// The largest hive file that is read: 8 MB. A hive holds settings: some
// thousand values of a few dozen bytes each; TaviText's tables of 4096 inputs
// add a few hundred KB, the largest text-table file it reads (4 MB) about as
// much as its size. 8 MB holds that twice and parses in a fraction of a second
// within some tens of MB. A larger file is not read: its
// keys answer kBadFile with a text that names the file and this limit, a write
// to its hive fails the same way and leaves it as it is, and the process
// reports it once (standard error and the system log). A change that would make
// a hive larger is refused (kBadArgument) before anything is written.
inline constexpr size_t kMaxRegistryFileBytes = size_t{8} << 20;

// Whether a hive file over the limit is reported when it is met (default true;
// a program that shows the refusal itself turns it off).
void ReportRefusedRegistryFiles(bool report);
// Whether the hive's file is over the limit now, its keys answering kBadFile
// with the refusal: a program that meets it goes on with its settings' defaults
// (the refusal reported), where a file that does not parse stays an error.
bool RegistryFileTooLarge(RegistryHive hive);
// Hive files parsed by this process so far (benchmarks and tests).
uint64_t RegistryFileParses();

const char* RegistryStatusText(RegistryStatus status);
// The detailed text of the last failure on this thread (file, line, errno text).
const std::string& RegistryLastError();

// One value. `data` holds strings and expand strings as UTF-8 text, multi-strings
// as UTF-8 items each ended by a NUL, dwords and qwords as 4 or 8 little-endian
// bytes, every other type as its raw bytes.
struct RegistryValue {
  std::string name;  // empty: the key's default value ("@")
  RegistryType type = RegistryType::kNone;
  std::string data;
};

// "HKLM", "HKEY_LOCAL_MACHINE", ... (any case). False when unknown.
bool ParseRegistryHive(std::string_view text, RegistryHive* hive);
const char* RegistryHiveRootName(RegistryHive hive);  // "HKEY_LOCAL_MACHINE"
const char* RegistryHiveFileName(RegistryHive hive);  // "HKLM.reg"
std::string RegistryFolder();
std::string RegistryFilePath(RegistryHive hive);

// A key, named by hive and path ("SOFTWARE\\Quandrel\\Halcyra\\TaviServer"; the
// empty path is the hive's root). The object holds no file; each call works on
// the latest file. A key deleted by someone else answers kNotFound.
class RegistryKey {
 public:
  RegistryKey() = default;

  // The key must exist.
  static RegistryStatus Open(RegistryHive hive, std::string_view path, RegistryKey* key);
  // Creates the key and its missing parents; *created tells whether it was new.
  static RegistryStatus Create(RegistryHive hive, std::string_view path, RegistryKey* key,
                               bool* created = nullptr);
  // Removes the key with all its subkeys and values.
  static RegistryStatus DeleteTree(RegistryHive hive, std::string_view path);

  RegistryStatus OpenSubKey(std::string_view sub_path, RegistryKey* key) const;
  RegistryStatus CreateSubKey(std::string_view sub_path, RegistryKey* key,
                              bool* created = nullptr) const;
  RegistryStatus DeleteSubKeyTree(std::string_view sub_path) const;
  // Copies this key's values and subkeys into `destination` (an existing key of
  // the same hive) in one write: values of the same name are replaced, subkeys
  // of the same name merged. A destination at or below this key is refused
  // (kBadArgument), as is a copy that would nest deeper than a key may.
  RegistryStatus CopyTreeTo(const RegistryKey& destination) const;

  bool valid() const { return valid_; }
  RegistryHive hive() const { return hive_; }
  // The path as given when opened ("" for the root).
  const std::string& path() const { return path_; }
  // kOk while the key exists.
  RegistryStatus Exists() const;

  RegistryStatus QueryValue(std::string_view name, RegistryValue* value) const;
  RegistryStatus QueryType(std::string_view name, RegistryType* type) const;
  // kString or kExpandString (returned unexpanded).
  RegistryStatus ReadString(std::string_view name, std::string* value) const;
  RegistryStatus ReadDword(std::string_view name, uint32_t* value) const;
  RegistryStatus ReadQword(std::string_view name, uint64_t* value) const;
  RegistryStatus ReadMultiString(std::string_view name, std::vector<std::string>* value) const;
  // The data of a value of any type (see RegistryValue::data).
  RegistryStatus ReadBinary(std::string_view name, std::string* value) const;

  // Writing replaces a value of the same name, whatever its type, and keeps the
  // name's first-written case.
  RegistryStatus WriteString(std::string_view name, std::string_view value) const;
  RegistryStatus WriteExpandString(std::string_view name, std::string_view value) const;
  RegistryStatus WriteDword(std::string_view name, uint32_t value) const;
  RegistryStatus WriteQword(std::string_view name, uint64_t value) const;
  // Items must not be empty (an empty item would end the list).
  RegistryStatus WriteMultiString(std::string_view name, const std::vector<std::string>& value) const;
  RegistryStatus WriteBinary(std::string_view name, std::string_view bytes) const;
  // Any type; `value.name` is ignored in favour of `name`.
  RegistryStatus WriteValue(std::string_view name, const RegistryValue& value) const;
  // Several values (each named by its `name`) in one change of the hive, in
  // order, as WriteValue writes each; nothing is written when a name is bad.
  RegistryStatus WriteValues(const std::vector<RegistryValue>& values) const;
  RegistryStatus DeleteValue(std::string_view name) const;

  // Direct subkey names, sorted without regard to case; values in stored order.
  RegistryStatus EnumSubKeys(std::vector<std::string>* names) const;
  RegistryStatus EnumValues(std::vector<RegistryValue>* values) const;

  // The key and its subtree in the regedit export format, header included.
  RegistryStatus Export(std::string* text) const;

 private:
  RegistryKey(RegistryHive hive, std::string path) : valid_(true), hive_(hive), path_(std::move(path)) {}

  bool valid_ = false;
  RegistryHive hive_ = RegistryHive::kLocalMachine;
  std::string path_;
};

}  // namespace compat
