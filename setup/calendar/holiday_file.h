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

// Reads the file of at most `limit` bytes (UTF-8, or UTF-16 with its mark)
// into *file. Empty when it was read or does not open (then *file is empty, so
// its version reads as 0), else the sentence that says why not ("The file is
// larger than 1 MB.", text of no known encoding; *file empty).
std::string ReadHolidayFile(const std::string& path, TProfileFile& file, size_t limit = HOLIDAY_FILE_MAX_BYTES);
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
// the id is left 0. None when a value of the section is not a number, or when
// its name or a value holds a NUL.
std::optional<THoliday> ReadHolidaySection(const TProfileFile& file, const std::string& section);

// The file's text (CR LF lines): "Settings" with the description and the
// version, then one section per holiday in list order.
std::string HolidayFileText(const std::string& description, const THolidayList& holidays);
// Writes the text whole or not at all, so a failed write leaves an existing
// file as it was. False, with errno telling why, when it could not be written.
bool WriteHolidayFile(const std::string& path, const std::string& text);
