#include "platform/dbi/sql/sql_type_names.h"

#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

struct TSqlTypeName {
  const char* name;
  int32_t type;
  bool sized;
  uint32_t low;
  uint32_t high;
  const char* keyword;
};

constexpr TSqlTypeName kTypeNames[] = {
    {"char", kTypeString, true, 1, 8000, nullptr},
    {"varchar", kTypeString, true, 1, 8000, "MAX"},
    {"nchar", kTypeString, true, 1, 4000, nullptr},
    {"nvarchar", kTypeString, true, 1, 4000, "MAX"},
    {"text", kTypeString, false, 0, 0, nullptr},
    {"ntext", kTypeString, false, 0, 0, nullptr},
    {"bigint", kTypeInt64, false, 0, 0, nullptr},
    {"int", kTypeInt64, false, 0, 0, nullptr},
    {"smallint", kTypeInt64, false, 0, 0, nullptr},
    {"tinyint", kTypeInt64, false, 0, 0, nullptr},
    {"bit", kTypeInt64, false, 0, 0, nullptr},
    {"numeric", kTypeInt64, true, 1, 38, nullptr},
    {"decimal", kTypeInt64, true, 1, 38, nullptr},
    {"float", kTypeDouble, true, 1, 53, nullptr},
    {"real", kTypeDouble, false, 0, 0, nullptr},
    {"double", kTypeDouble, false, 0, 0, nullptr},
    {"money", kTypeDouble, false, 0, 0, nullptr},
    {"smallmoney", kTypeDouble, false, 0, 0, nullptr},
    {"smalldatetime", kTypeDateTime, false, 0, 0, nullptr},
    {"datetime", kTypeDateTime, false, 0, 0, nullptr},
    {"date", kTypeDateTime, false, 0, 0, nullptr},
    {"time", kTypeDateTime, true, 0, 7, nullptr},
    {"datetime2", kTypeDateTime, true, 0, 7, nullptr},
    {"datetimeoffset", kTypeDateTime, true, 0, 7, nullptr},
};

bool IsBlank(char16_t c) {
  return c >= 1 && c <= 32;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t Fold(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(std::u16string_view text, const char* name, bool fold) {
  size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    const char16_t a = fold ? Fold(text[i]) : text[i];
    const char16_t b = fold ? Fold(static_cast<char16_t>(name[i])) : static_cast<char16_t>(name[i]);
    if (a != b) return false;
  }
  return i == text.size();
}

}  // namespace

int32_t TypeOfSqlTypeName(std::u16string_view text) {
  text = Trim(text);
  std::u16string_view name = text;
  std::u16string_view size;
  bool has_size = false;
  if (const size_t open = text.find(u'('); open != std::u16string_view::npos) {
    if (text.back() != u')') return 0;
    has_size = true;
    size = Trim(text.substr(open + 1, text.size() - open - 2));
    name = Trim(text.substr(0, open));
  }
  for (const TSqlTypeName& entry : kTypeNames) {
    if (!SameName(name, entry.name, true)) continue;
    if (!has_size) return entry.type;
    if (!entry.sized) return 0;
    if (entry.keyword != nullptr && SameName(size, entry.keyword, false)) return entry.type;
    if (size.empty()) return 0;
    uint32_t value = 0;
    for (const char16_t c : size) {
      if (c < u'0' || c > u'9') return 0;
      if (value < 100000) value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    return value >= entry.low && value <= entry.high ? entry.type : 0;
  }
  return 0;
}

}  // namespace Zantor::Sql
