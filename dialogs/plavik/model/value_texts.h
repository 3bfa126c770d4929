// The text forms of date-time values and GUIDs in the platform action dialogs.
// The library's conversion exports wrap these functions; none of them throws.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

// The local time (UTC minus the bias) and the offset from GMT, 33 characters:
// "2018/02/26 14:05:09,123 GMT+01:00" ("+" for a bias of 0 or below). False,
// with no defined text, with fewer than 34 units of room or for a value that
// is no calendar time.
bool DateTimeToText(char16_t* buffer, int32_t size, const Zantor::TZantorDateTime& value) noexcept;

// No text (null or length 0): the present moment with the machine's current
// bias. Else the units up to length or to the zero (a negative length: to the
// zero) as the framework's current date text form reads them: the date with
// "/" or "-", a space or "T" and the time, then the zone ("UTC" or "GMT" may
// come first) and nothing but spaces after it. False, value unchanged, for
// anything else.
bool TextToDateTime(const char16_t* text, int32_t length, Zantor::TZantorDateTime& value) noexcept;

// 36 lower-case characters in groups 8-4-4-4-12, no braces, and the zero; cut
// to size - 1 characters in a smaller buffer, nothing written without room.
// True but for a failure inside.
bool GuidToText(char16_t* buffer, int32_t size, const TPlxGuid& guid) noexcept;

// No text: the null GUID. Else (units as for TextToDateTime) an optional "{",
// the five groups in either case, and "}" when it began with one; what
// follows is not examined. False, value unchanged, otherwise.
bool TextToGuid(const char16_t* text, int32_t length, TPlxGuid& guid) noexcept;

}  // namespace PlxPLC
