#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/registry.h"

// The hive file: the regedit export format.
//
//   Windows Registry Editor Version 5.00          <- first line that is not blank or a comment
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quandrel]        <- a key by its full path; [-path] removes one
//   @="default value"                             <- the key's default value
//   "Name"="text with \\ and \" escaped"          <- string
//   "Count"=dword:0000000a                        <- dword, hexadecimal
//   "Big"=hex(b):0a,00,00,00,00,00,00,00          <- qword, little-endian bytes
//   "Path"=hex(2):25,00,41,00,25,00,00,00         <- expand string, UTF-16LE with its NUL
//   "List"=hex(7):61,00,00,00,62,00,00,00,00,00   <- multi-string, UTF-16LE items, extra NUL
//   "Blob"=hex:01,02,\                             <- binary; a trailing \ continues a line
//     03
//   "Old"=-                                       <- removes a value
//   ; a comment
//
// Any hex(N) gives type N with raw bytes; hex(1) is a string in UTF-16LE. Lines
// end in LF or CRLF; a UTF-8 or UTF-16LE byte order mark is allowed. Key paths
// start with the hive's root name (HKEY_LOCAL_MACHINE or HKLM). Keys that appear
// twice are merged; for a value that appears twice the last one holds. A file
// parses in one pass, in time linear in its size (a key's values are found by
// their folded names, whatever their number).
//
// Written files use LF, list every key (subkeys sorted) followed by one blank
// line, and wrap hex data at 80 columns as regedit does.

namespace compat::registry_format {

inline constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
inline constexpr size_t kMaxKeyNameBytes = 255;
// Keys lie at most this many levels below the root.
inline constexpr size_t kMaxKeyDepth = 512;

// ASCII upper case: the key under which names compare.
std::string FoldName(std::string_view name);

struct Node {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;
  std::map<std::string, std::unique_ptr<Node>> subkeys;  // by FoldName

  Node* Find(std::string_view child) const;
  Node* FindOrAdd(std::string_view child, bool* created);
  bool Remove(std::string_view child);

  // The values in stored order.
  const std::list<RegistryValue>& values() const { return values_; }
  const RegistryValue* FindValue(std::string_view value_name) const;
  // Replaces the value of that name (keeping its place and its first-written
  // case) or appends it.
  void SetValue(std::string_view value_name, RegistryType type, std::string data);
  bool RemoveValue(std::string_view value_name);

  // A copy of the node with its subtree.
  std::unique_ptr<Node> Copy() const;

 private:
  using ValueList = std::list<RegistryValue>;
  struct Slot {
    uint64_t hash = 0;  // of the folded name; 0: empty
    ValueList::iterator value;
  };
  // The slot that holds the value of that name, or the empty one where it would go.
  size_t SlotOf(std::string_view value_name, uint64_t hash) const;
  void Grow();

  ValueList values_;
  // The values by their folded names: open addressing, a power of two of
  // slots, at most half of them used.
  std::vector<Slot> slots_;
};

// Splits "A\\B\\C" into its names. One leading and one trailing backslash are
// ignored; the empty path has no names. False on an empty or invalid name.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* names);
// The refusal of a key path deeper than kMaxKeyDepth.
std::string TooDeepText();
// False when a key name holds a line break or NUL or is longer than kMaxKeyNameBytes.
bool ValidKeyName(std::string_view name);
// False when a value name holds a line break or NUL.
bool ValidValueName(std::string_view name);

// Parses a whole hive file into *root (which must be empty). On failure *error
// tells the line and the fault; a key deeper than kMaxKeyDepth is refused.
bool ParseHive(std::string_view file, RegistryHive hive, Node* root, std::string* error);

// The whole hive file.
std::string WriteHive(const Node& root, RegistryHive hive);
// The header and `node` with its subtree; full_path is the node's path from the
// hive root name on ("HKEY_LOCAL_MACHINE\\SOFTWARE").
std::string WriteSubtree(const Node& node, const std::string& full_path);
// One value line (with continuation lines), without the final line feed.
std::string WriteValueLine(const RegistryValue& value);

}  // namespace compat::registry_format
