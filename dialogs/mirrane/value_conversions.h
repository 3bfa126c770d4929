// The text forms of date and time values and GUIDs, and UTF-16 to and from the
// system code page (UTF-8). Failures raise the framework's exceptions.
#pragma once

#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "framework/base/guid.h"

namespace MrvPLC {

// Date and time, wall-clock time in the zone that follows ("UTC" or "GMT", an
// optional sign, hh:mm): "2018/2/3 4:05 GMT-01:30".
Zantor::TZantorDateTime ParseDateTimeText(std::u16string_view text);
// The local time and the zone: "2018/02/26 14:05:09,123 GMT+01:00".
std::u16string DateTimeText(const Zantor::TZantorDateTime& value);

// With or without braces, digits of either case; what follows is not examined.
Zantor::Guid ParseGuidText(std::u16string_view text);
// 36 lower-case characters, no braces.
std::u16string GuidText(const Zantor::Guid& guid);

// A surrogate without its partner becomes "?".
std::string WideToSystemText(std::u16string_view text);
// Every byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
std::u16string SystemTextToWide(std::string_view text);

}  // namespace MrvPLC
