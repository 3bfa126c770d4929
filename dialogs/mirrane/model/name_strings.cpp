#include "dialogs/mirrane/model/name_strings.h"

#include <utility>

namespace MrvPLC {

std::u16string CopyText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

TPlcNameStrings::TPlcNameStrings(std::u16string name, std::u16string displayName, std::u16string description)
    : name(std::move(name)), displayName(std::move(displayName)), description(std::move(description)) {}

TPlcNameStrings::TPlcNameStrings(const TMrvActionClassPlainInfo& record)
    : TPlcNameStrings(CopyText(record.NameW), CopyText(record.DisplayNameW), CopyText(record.DescriptionW)) {}

TPlcNameStrings::TPlcNameStrings(const TMrvActionPlainInfo& record)
    : TPlcNameStrings(CopyText(record.NameW), CopyText(record.DisplayNameW), CopyText(record.DescriptionW)) {}

TPlcNameStrings::TPlcNameStrings(const TMrvParameterPlainInfo& record)
    : TPlcNameStrings(CopyText(record.NameW), CopyText(record.DisplayNameW), CopyText(record.DescriptionW)) {}

TPlcNameStrings::TPlcNameStrings(const TMrvEnumPlainInfo& record)
    : TPlcNameStrings(CopyText(record.NameW), CopyText(record.DisplayNameW), CopyText(record.DisplayNameW)) {}

}  // namespace MrvPLC
