// Ids of the texts of the calendar dialogs in the setup program's string table.
#pragma once

#include <cstdint>

namespace CalendarText {
inline constexpr uint32_t VacationExists = 40601;
inline constexpr uint32_t VacationNameEmpty = 40602;
inline constexpr uint32_t VacationInUse = 40604;
inline constexpr uint32_t HolidayExists = 40701;
inline constexpr uint32_t HolidayNameEmpty = 40702;
inline constexpr uint32_t HolidayInUse = 40704;
inline constexpr uint32_t NoHolidaysToExport = 40705;
// Filled with the section's name; the import gathers these texts and goes on with the next
// section.
inline constexpr uint32_t HolidayWrongFormat = 40706;
inline constexpr uint32_t HolidayAlreadyListed = 40707;
// Takes two values in this order: the version found in the file, then the highest version the
// reader accepts.
inline constexpr uint32_t HolidayFileVersion = 40708;
inline constexpr uint32_t HolidayFileNotWritten = 40709;
// Takes the number of sections left out; used when an import meets more than five problems.
inline constexpr uint32_t HolidaysNotImported = 40710;
// Takes the sentence that ReadHolidayFile returned.
inline constexpr uint32_t HolidayFileNotRead = 40711;
inline constexpr uint32_t ChangesGetLost = 40808;
inline constexpr uint32_t RestOfTime = 40803;  // the setup shell's text
inline constexpr uint32_t NameExists = 40810;
inline constexpr uint32_t NoActiveDaysOrTimes = 40811;
inline constexpr uint32_t NotAllowed = 40812;
inline constexpr uint32_t InvalidDate = 40820;
inline constexpr uint32_t InvalidTime = 40821;
}  // namespace CalendarText
