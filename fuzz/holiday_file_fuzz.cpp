// A holiday definition file, read from disk as the import reads it: within
// its size limit, as UTF-8 or marked UTF-16; its version and description, and
// every holiday section by the import rules. The values read lie in their
// ranges, no name holds a NUL, and writing the holidays read and reading that
// text back gives them again. The same file with a limit one byte short is
// refused unread.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/ini_file.h"
#include "base/profile_file.h"
#include "setup/calendar/holiday_file.h"

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

void CheckRanges(const THoliday& h) {
  bool sound = true;
  switch (h.HolidayType) {
    case HOLIDAY_EASTER: sound = InRange(h.EasterOffset, -80, 250); break;
    case HOLIDAY_FIXED_WEEKDAY: sound = InRange(h.FixedWeekday, 0, 6) && InRange(h.FixedWeekdayMonth, 1, 12); break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      sound = InRange(h.RelativeWeekdayN, -9, 9) && InRange(h.RelativeWeekday, 0, 6) &&
              InRange(h.RelativeWeekdayDay, 1, 31) && InRange(h.RelativeWeekdayMonth, 1, 12) &&
              InRange(h.DayOffset, -80, 250);
      break;
    default: sound = InRange(h.FixedDay, 1, 31) && InRange(h.FixedMonth, 1, 12); break;
  }
  if (!sound || h.Name.size() > HOLIDAY_NAME_MAX || h.Name.find('\0') != std::string::npos) abort();
  (void)h.FallsOn(2024, 2, 29);
}

bool SameRule(const THoliday& a, const THoliday& b) {
  return a.HolidayType == b.HolidayType && a.FixedDay == b.FixedDay && a.FixedMonth == b.FixedMonth &&
         a.EasterOffset == b.EasterOffset && a.FixedWeekdayMode == b.FixedWeekdayMode &&
         a.FixedWeekday == b.FixedWeekday && a.FixedWeekdayMonth == b.FixedWeekdayMonth &&
         a.RelativeWeekdayN == b.RelativeWeekdayN && a.RelativeWeekday == b.RelativeWeekday &&
         a.RelativeWeekdayDay == b.RelativeWeekdayDay && a.RelativeWeekdayMonth == b.RelativeWeekdayMonth &&
         a.DayOffset == b.DayOffset;
}

const std::string& InputPath() {
  static const std::string path = "/tmp/halcyra-holidayfile-" + std::to_string(getpid()) + ".hdf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(InputPath().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  TProfileFile file;
  const std::string refusal = ReadHolidayFile(InputPath(), file);
  if (!refusal.empty() && !file.SectionNames().empty()) abort();
  if (size > 0) {
    TProfileFile shorter;
    if (ReadHolidayFile(InputPath(), shorter, size - 1) != "The file is larger than 0 MB.") abort();
    if (!shorter.SectionNames().empty()) abort();
  }
  (void)IsKnownHolidayFileVersion(HolidayFileVersion(file));
  (void)HolidayFileDescription(file);
  THolidayList holidays;
  for (const std::string& section : file.SectionNames()) {
    if (section.empty() || SameNameIgnoringCase(section, HOLIDAY_FILE_SETTINGS)) continue;
    const std::optional<THoliday> holiday = ReadHolidaySection(file, section);
    if (!holiday) continue;
    CheckRanges(*holiday);
    // Only whole names that a section header gives back as they are.
    if (holiday->Name != section || holiday->Name.find_first_of("[]\r\n") != std::string::npos) continue;
    bool taken = false;
    for (int32_t i = 0; i < holidays.Count(); ++i) taken = taken || SameNameIgnoringCase(holidays.At(i)->Name, section);
    if (taken) continue;
    auto* copy = new THoliday(*holiday);
    copy->HolidayID = holidays.NextID++;
    holidays.Insert(copy);
  }
  TProfileFile written;
  written.Parse(HolidayFileText("fuzz", holidays));
  if (HolidayFileVersion(written) != HOLIDAY_FILE_VERSION) abort();
  for (int32_t i = 0; i < holidays.Count(); ++i) {
    const THoliday& original = *holidays.At(i);
    const std::optional<THoliday> again = ReadHolidaySection(written, original.Name);
    if (!again || !SameRule(*again, original)) abort();
  }
  return 0;
}
