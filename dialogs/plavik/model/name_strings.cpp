#include "dialogs/plavik/model/name_strings.h"

namespace PlxPLC {

namespace {

template <class Record>
void CopyTexts(const Record& record, TPlcNameStrings& names) {
  names.Name = CopyText(record.NameW);
  names.PlainName = CopyText(record.DisplayNameW);
  names.Description = CopyText(record.DescriptionW);
}

}  // namespace

std::u16string CopyText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

TPlcNameStrings::TPlcNameStrings(const TPlavikActionClassPlainInfo& record) { CopyTexts(record, *this); }
TPlcNameStrings::TPlcNameStrings(const TPlavikEnumPlainInfo& record) { CopyTexts(record, *this); }
TPlcNameStrings::TPlcNameStrings(const TPlavikActionPlainInfo& record) { CopyTexts(record, *this); }
TPlcNameStrings::TPlcNameStrings(const TPlavikParameterPlainInfo& record) { CopyTexts(record, *this); }

}  // namespace PlxPLC
