#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The conversions between the Mrv action text (the recording product's action
// text) and platform actions, through two maps keyed by action name: the
// restore map (Mrv name to the entry that builds the platform action) and the
// description map (platform name to the entry that writes the Mrv text). Keys
// are found without regard to case (the catalogue's key folding). The maps and
// the patterns are built once and only read afterwards, so conversions on any
// number of threads need no lock. Step failures raise out of the conversions.

namespace PlxPLC {

struct IPlavikAction;
struct TMrvEntry;

// Compiles the patterns, then builds the restore map, then the description
// map; later calls do nothing. The library's load sequence calls it first.
void InitializeMrvTextMaps();

// The platform action of an Mrv action text, with one reference for the
// caller; null for a text that does not parse or names no entry.
IPlavikAction* RestoreFromMrvText(std::u16string_view text);

// The Mrv action text of an action: its Mrv name, " (", the items joined by
// ", " and ")"; empty without description entry.
std::u16string DescribeAsMrvText(IPlavikAction& action);

// Whether the description map holds the platform action name.
bool HasMrvDescription(std::u16string_view name);

// Replaces an Mrv action text by the platform text form of its action, or by
// the empty text when there is none.
void ConvertMrvTextInPlace(std::u16string& text);

// The entries under a name, or null.
const TMrvEntry* FindRestoreEntry(std::u16string_view name);
const TMrvEntry* FindDescriptionEntry(std::u16string_view name);
size_t RestoreMapSize();
size_t DescriptionMapSize();

}  // namespace PlxPLC
