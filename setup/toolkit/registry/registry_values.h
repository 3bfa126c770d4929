// What the registry tree editor shows and copies of a tree's entries: the
// grid text of a value and the deep copy of a key's contents, which widens
// BYTE and WORD values to DWORD and cuts texts and blocks.
#pragma once

#include <cstddef>
#include <string>

class IRegionalSettings;
class TQsmRegBase;
class TQsmRegNode;

namespace RegistryLimits {
// The longest text the editor shows, edits and copies, in bytes.
inline constexpr size_t TextBytes = 1023;
// The most bytes of a block the grid shows and a copy keeps.
inline constexpr size_t ShownBytes = 1024;
// The most bytes of a block the byte-block editor holds.
inline constexpr size_t EditedBytes = 4096;
}  // namespace RegistryLimits

// The grid text of a value: integers signed in decimal with their stored bits
// in hexadecimal, "True"/"False", the date and time in the regional formats,
// a quoted text, or the byte count with the first bytes; empty for a key.
std::string ValueText(const TQsmRegBase& entry, const IRegionalSettings& regional);

// Copies every subkey of source (opened or made in target) recursively, then
// every value by type: BYTE, WORD and DWORD as a sign-extended DWORD, texts at
// most RegistryLimits::TextBytes, blocks at most RegistryLimits::ShownBytes;
// a value replaces one of its name. Entries whose name the target holds with
// the other kind are skipped.
void CopyKeyContents(const TQsmRegNode& source, TQsmRegNode& target);

// Whether copying source into target would meet, at any depth, a key where
// the target holds a value of its name or a value where it holds a key.
bool MergeMeetsOtherKind(const TQsmRegNode& source, const TQsmRegNode& target);
