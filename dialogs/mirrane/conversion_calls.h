// The six conversions as the library's own functions, with the arguments and
// results of their exports (mrv_actions_dlgs.h says what each does): the
// exports and the library's value texts both call these, never the exported
// names, which another library of the process may also export. None throws.
#pragma once

#include <cstdint>

#include "dialogs/mirrane/mrv_actions_dlgs.h"
#include "framework/base/date_time.h"
#include "framework/base/guid.h"

namespace MrvPLC {

bool ConvertStringToTZantorDateTime(const char16_t* text, int32_t length, TZantorDateTimeRecord* value) noexcept;
bool ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size, const TZantorDateTimeRecord* value) noexcept;
bool ConvertStringToGuid(const char16_t* text, int32_t length, MrvGuid* value) noexcept;
int32_t ConvertGuidToString(char16_t* buffer, int32_t size, const MrvGuid* value) noexcept;
int32_t ConvertWideToAnsiString(char* buffer, int32_t* size, const char16_t* text) noexcept;
int32_t ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text) noexcept;

// The records that cross the exports and the framework's values.
TZantorDateTimeRecord ToRecord(const Zantor::TZantorDateTime& value);
Zantor::TZantorDateTime FromRecord(const TZantorDateTimeRecord& record);
MrvGuid ToRecord(const Zantor::Guid& guid);
Zantor::Guid FromRecord(const MrvGuid& record);

}  // namespace MrvPLC
