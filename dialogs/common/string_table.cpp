#include "dialogs/common/string_table.h"

#include <algorithm>

std::u16string_view LookUpString(const TStringTable& table, uint32_t id) {
  const TStringEntry* end = table.Entries + table.Count;
  const TStringEntry* it =
      std::lower_bound(table.Entries, end, id, [](const TStringEntry& e, uint32_t wanted) { return e.Id < wanted; });
  if (it == end || it->Id != id || !it->Text) return {};
  return it->Text;
}
