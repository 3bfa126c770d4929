// Holiday definition files (*.hdf): profile files with the section "Settings"
// ("Description", "Version") and one section per holiday, named by the
// holiday, holding "HolidayType" and the keys of its kind. Every value but the
// description is a decimal number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/profile_file.h"
#include "setupmodel/holidays.h"

inline constexpr int32_t HOLIDAY_FILE_VERSION = 65536;
// A larger file is not read at all.
inline constexpr size_t HOLIDAY_FILE_MAX_BYTES = 1u << 20;
inline constexpr const char* HOLIDAY_FILE_SETTINGS = "Settings";

// The file's profile; a file that cannot be read or is larger than the bound
// gives an empty one (so its version reads as 0).
TProfileFile ReadHolidayFile(const std::string& path);
// Whether the name ends in ".hdf" without regard to case.
bool IsHolidayFileName(const std::string& name);

// A decimal int32 with an optional sign and nothing else; none otherwise.
std::optional<int32_t> ProfileNumber(const std::string& text);

// "Version" of "Settings"; missing or not a number gives 0.
int32_t HolidayFileVersion(const TProfileFile& file);
// "Description" of "Settings"; empty when missing.
std::string HolidayFileDescription(const TProfileFile& file);
// Whether a reader takes a file of that version.
inline bool IsKnownHolidayFileVersion(int32_t version) { return version > 0 && version <= HOLIDAY_FILE_VERSION; }

// The holiday of the section: its name (the section's, cut to the longest
// holiday name), its kind and the kind's values brought into their ranges;
// the id is left 0. None when a value of the section is not a number.
std::optional<THoliday> ReadHolidaySection(const TProfileFile& file, const std::string& section);

// The file's text (CR LF lines): "Settings" with the description and the
// version, then one section per holiday in list order.
std::string HolidayFileText(const std::string& description, const THolidayList& holidays);
// Writes the text through a temporary file in the target's folder renamed over
// the target, so a failed write leaves an existing file as it was. False when
// it could not be written.
bool WriteHolidayFile(const std::string& path, const std::string& text);
