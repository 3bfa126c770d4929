// The three texts of an entry of a foreign action catalogue, copied at once
// from a record of the product's library (a null text is empty).
#pragma once

#include <string>

struct TCatalogueNames {
  std::u16string Name;  // the library's internal name
  std::u16string DisplayName;
  std::u16string Description;
};

inline std::u16string CopyText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// From a record with the wide name, display name and description.
template <class Record>
TCatalogueNames NamesOf(const Record& record) {
  return {CopyText(record.NameW), CopyText(record.DisplayNameW), CopyText(record.DescriptionW)};
}
