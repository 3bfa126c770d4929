#include "setup/toolkit/taviset_string.h"

#include "dialogs/common/string_table.h"

// Generated from the strings.tsv files under setup/ (halcyra_string_table).
extern const TStringTable taviset_toolkit_string_table;

std::string TaviSetString(uint32_t id) { return Utf16ToUtf8(LookUpString(taviset_toolkit_string_table, id)); }
