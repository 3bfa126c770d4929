#include "dialogs/common/string_table.h"

#include <algorithm>

std::u16string_view LookUpString(const TStringTable& table, uint32_t id) {
  const TStringEntry* end = table.Entries + table.Count;
  const TStringEntry* it =
      std::lower_bound(table.Entries, end, id, [](const TStringEntry& e, uint32_t wanted) { return e.Id < wanted; });
  if (it == end || it->Id != id || !it->Text) return {};
  return it->Text;
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      const char kind = format[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((kind == 's' || kind == 'd') && next != arguments.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
