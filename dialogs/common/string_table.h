// String tables: the texts of a program or library by 32-bit id. Each keeps its
// texts in strings.tsv files beside its code (id, a tab, the text; "\n", "\t"
// and "\\" escapes; lines starting with "#" and empty lines are skipped); the
// CMake function halcyra_string_table(<target> FILES ...) turns them with
// gen_strings.py into one table sorted by id, defined in the target as
//   extern const TStringTable <target>_string_table;
// (characters other than letters, digits and "_" in the target's name become "_").
// With EXPORT the table's entries and their count are also exported by the
// program or shared library under the names below, the form a language
// module carries too; LoadStringW reads the table of any loaded module.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dialogs/common/utf_text.h"

struct TStringEntry {
  uint32_t Id;
  const char16_t* Text;
};

struct TStringTable {
  const TStringEntry* Entries;  // sorted by id, each id once
  uint32_t Count;
};

// The exported names: `const TStringEntry halcyra_string_table[]` and
// `const uint32_t halcyra_string_table_count` (C linkage). A library with a
// version script lists both among its global names.
inline constexpr char kStringTableSymbol[] = "halcyra_string_table";
inline constexpr char kStringTableCountSymbol[] = "halcyra_string_table_count";

// The address of the named symbol when the loaded module itself defines it
// (module: its load base or any address in it, null for the program); null
// when only a library that it uses defines the name, or nobody does.
const void* ModuleOwnSymbol(const void* module, const char* name);

// The exported table of a loaded module: its load base (any address inside it
// will do), null for the program. Only the module's own table counts, never
// one that a library it uses exports; a module without one gives an empty
// table.
TStringTable ModuleStringTable(const void* module);
// The text of the id in the module's exported table; the empty text for a
// missing id or a module without a table.
std::u16string LoadStringW(const void* module, uint32_t id);

// The text of the id; the empty text for an id the table lacks.
std::u16string_view LookUpString(const TStringTable& table, uint32_t id);

// A table text with its arguments: each "%s" or "%d" takes the next argument's
// text, "%%" gives "%"; a marker without argument and any other "%" stay as
// they are. The arguments are never read as formats.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments);
