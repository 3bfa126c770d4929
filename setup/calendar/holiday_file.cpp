/*
 * Converts between holiday definition text and THoliday values. Reading goes from ReadHolidayFile,
 * which fills a profile, through the version check to ReadHolidaySection for a section at a time;
 * writing builds a profile in HolidayFileText and passes its text to WriteHolidayFile. Reader and
 * writer each have a switch over the kind, and their keys have to stay the same. A number that
 * fails a range check is replaced by a fallback, while a value that is no number rejects its
 * section.
 */
#include "setup/calendar/holiday_file.h"

#include "base/ini_file.h"
#include "compat/file_util.h"
#include "compat/text_file.h"
#include "compat/utf8.h"

namespace {

// The value of the key, or the default when the key is missing; none when it
// is there and no number.
std::optional<int32_t> Number(const TProfileFile& file, const std::string& section, const char* key,
                              int32_t fallback) {
  const std::optional<std::string> value = file.Value(section, key);
  if (!value) return fallback;
  return ProfileNumber(*value);
}

// Replaces and does not clamp: InRange(40, 1, 31, 1) gives 1, not 31.
int32_t InRange(int32_t value, int32_t low, int32_t high, int32_t otherwise) {
  return value >= low && value <= high ? value : otherwise;
}

}  // namespace

std::string ReadHolidayFile(const std::string& path, TProfileFile& file, size_t limit) {
  // Emptied first, so that a refused read leaves no sections of an earlier file behind.
  file = TProfileFile();
  std::string text;
  const compat::TextRefusal refusal = compat::ReadTextFile(path, limit, text, true);
  // A file that does not open reads as an empty one, as the profile functions have it.
  if (refusal == compat::TextRefusal::kUnreadable) return {};
  if (refusal != compat::TextRefusal::kNone) return compat::TextRefusalText(refusal, limit);
  file.Parse(text);
  return {};
}

bool IsHolidayFileName(const std::string& name) {
  // The length test comes first, as size() - 4 would wrap around for a shorter name.
  return name.size() >= 4 && SameNameIgnoringCase(name.substr(name.size() - 4), ".hdf");
}

// Builds the magnitude in 64 bits and applies the sign last, because -2147483648 has a magnitude
// one above INT32_MAX. "2147483648" passes the test in the loop and is refused after it, while
// "-2147483648" is taken.
std::optional<int32_t> ProfileNumber(const std::string& text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // An empty text and a lone sign end here, so neither reads as 0.
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
    // Tested after each digit, so value stays far below the int64 limit however long the text is.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t HolidayFileVersion(const TProfileFile& file) {
  // A missing key and a value that is no number both give 0, which IsKnownHolidayFileVersion
  // refuses because it asks for more than 0.
  return ProfileNumber(file.ReadString(HOLIDAY_FILE_SETTINGS, "Version", "0")).value_or(0);
}

std::string HolidayFileDescription(const TProfileFile& file) {
  return file.ReadString(HOLIDAY_FILE_SETTINGS, "Description", "");
}

std::optional<THoliday> ReadHolidaySection(const TProfileFile& file, const std::string& section) {
  if (section.find('\0') != std::string::npos) return std::nullopt;
  THoliday holiday;
  holiday.Name = std::string(compat::Utf8Prefix(section, HOLIDAY_NAME_MAX));
  const std::optional<int32_t> type = Number(file, section, "HolidayType", 0);
  if (!type) return std::nullopt;
  // Kept as read even when the kind is unknown: a type of 7 takes its date from the default branch
  // below, stays 7, and is written back as 7 with the same keys.
  holiday.HolidayType = *type;
  // Leaves out untouched when the value is no number; the callers chain these reads with ||, so
  // the first bad value ends the section.
  const auto read = [&](const char* key, int32_t fallback, int32_t& out) {
    const std::optional<int32_t> value = Number(file, section, key, fallback);
    if (value) out = *value;
    return value.has_value();
  };
  switch (*type) {
    case HOLIDAY_EASTER: {
      int32_t offset = 0;
      if (!read("EasterOffset", 0, offset)) return std::nullopt;
      // These are the limits of the editor's up-down control for this field, so a value accepted
      // here can be edited there without being cut.
      holiday.EasterOffset = static_cast<int16_t>(InRange(offset, -80, 250, 0));
      break;
    }
    case HOLIDAY_FIXED_WEEKDAY: {
      int32_t mode = 0, weekday = 0, month = 1;
      if (!read("FixedWeekdayMode", 0, mode) || !read("FixedWeekday", 0, weekday) ||
          !read("FixedWeekdayMonth", 1, month))
        return std::nullopt;
      holiday.FixedWeekdayMode = mode;
      holiday.FixedWeekday = static_cast<uint8_t>(InRange(weekday, 0, 6, 0));
      holiday.FixedWeekdayMonth = static_cast<uint8_t>(InRange(month, 1, 12, 1));
      break;
    }
    case HOLIDAY_RELATIVE_WEEKDAY: {
      int32_t n = 1, weekday = 0, day = 1, month = 1, offset = 0;
      if (!read("RelativeWeekdayN", 1, n) || !read("RelativeWeekday", 0, weekday) ||
          !read("RelativeWeekdayDay", 1, day) || !read("RelativeWeekdayMonth", 1, month) ||
          !read("DayOffset", 0, offset))
        return std::nullopt;
      // The sign tells before from after, as the editor's rbBefore and rbAfter show it. -12 is out
      // of range and becomes 1, not -9.
      holiday.RelativeWeekdayN = static_cast<int16_t>(InRange(n, -9, 9, 1));
      holiday.RelativeWeekday = static_cast<uint8_t>(InRange(weekday, 0, 6, 0));
      holiday.RelativeWeekdayDay = static_cast<uint8_t>(InRange(day, 1, 31, 1));
      holiday.RelativeWeekdayMonth = static_cast<uint8_t>(InRange(month, 1, 12, 1));
      holiday.DayOffset = static_cast<int16_t>(InRange(offset, -80, 250, 0));
      break;
    }
    default: {
      int32_t day = 1, month = 1;
      if (!read("FixedDay", 1, day) || !read("FixedMonth", 1, month)) return std::nullopt;
      holiday.FixedDay = static_cast<uint8_t>(InRange(day, 1, 31, 1));
      holiday.FixedMonth = static_cast<uint8_t>(InRange(month, 1, 12, 1));
      break;
    }
  }
  return holiday;
}

std::string HolidayFileText(const std::string& description, const THolidayList& holidays) {
  TProfileFile file;
  file.WriteString(HOLIDAY_FILE_SETTINGS, "Description", description);
  // The highest version the reader accepts, so an exported file passes the import's version check.
  file.WriteString(HOLIDAY_FILE_SETTINGS, "Version", std::to_string(HOLIDAY_FILE_VERSION));
  for (int32_t i = 0; i < holidays.Count(); ++i) {
    const THoliday& holiday = *holidays.At(i);
    const auto write = [&](const char* key, int32_t value) {
      // The holiday's name is the section name; its id is not written, and an import gives it a
      // new one.
      file.WriteString(holiday.Name, key, std::to_string(value));
    };
    write("HolidayType", holiday.HolidayType);
    switch (holiday.HolidayType) {
      case HOLIDAY_EASTER:
        write("EasterOffset", holiday.EasterOffset);
        break;
      case HOLIDAY_FIXED_WEEKDAY:
        write("FixedWeekdayMode", holiday.FixedWeekdayMode);
        write("FixedWeekday", holiday.FixedWeekday);
        write("FixedWeekdayMonth", holiday.FixedWeekdayMonth);
        break;
      case HOLIDAY_RELATIVE_WEEKDAY:
        write("RelativeWeekdayN", holiday.RelativeWeekdayN);
        write("RelativeWeekday", holiday.RelativeWeekday);
        write("RelativeWeekdayDay", holiday.RelativeWeekdayDay);
        write("RelativeWeekdayMonth", holiday.RelativeWeekdayMonth);
        write("DayOffset", holiday.DayOffset);
        break;
      default:
        write("FixedDay", holiday.FixedDay);
        write("FixedMonth", holiday.FixedMonth);
        break;
    }
  }
  return file.Text();
}

bool WriteHolidayFile(const std::string& path, const std::string& text) { return compat::ReplaceFile(path, text); }
