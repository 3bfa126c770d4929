// IRegionalSettings: the date and time conventions of the user's locale, and
// formatting and parsing of dates and times in them.
//
// Formats use these letters: d, dd (day), ddd, dddd (short and long day name),
// M, MM (month), MMM, MMMM (short and long month name), yy, yyyy (year; two
// digits read as 2000 to 2099), h, hh (hour, 1 to 12 with AP, else 0 to 23),
// H, HH (hour 0 to 23), m, mm, s, ss, z, zzz (milliseconds), AP or ap (AM/PM);
// text in single quotes and every other character stand for themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/common/form_types.h"

enum class TTimeFormat : uint8_t { Long, Short };

class IRegionalSettings {
 public:
  virtual ~IRegionalSettings() = default;

  virtual std::string ShortDateFormat() const = 0;
  virtual std::string ShortTimeFormat() const = 0;
  virtual std::string LongTimeFormat() const = 0;
  virtual std::string DateSeparator() const = 0;
  virtual std::string TimeSeparator() const = 0;
  // Month 1 to 12; weekday 0 Sunday to 6 Saturday.
  virtual std::string LongMonthName(int month) const = 0;
  virtual std::string ShortMonthName(int month) const = 0;
  virtual std::string LongDayName(int weekday) const = 0;
  virtual std::string ShortDayName(int weekday) const = 0;

  // In the short date format.
  std::string FormatDate(const TDateValue& date) const { return FormatDate(date, ShortDateFormat()); }
  std::optional<TDateValue> ParseDate(std::string_view text) const { return ParseDate(text, ShortDateFormat()); }
  // In the long or the short time format.
  std::string FormatTime(const TTimeValue& time, TTimeFormat format = TTimeFormat::Long) const;
  std::optional<TTimeValue> ParseTime(std::string_view text, TTimeFormat format = TTimeFormat::Long) const;

  // In any format of the letters above. Parsing refuses dates that do not
  // exist (31.02.) and times outside the day, and skips blanks around the text.
  std::string FormatDate(const TDateValue& date, std::string_view format) const;
  std::optional<TDateValue> ParseDate(std::string_view text, std::string_view format) const;
  std::string FormatTime(const TTimeValue& time, std::string_view format) const;
  std::optional<TTimeValue> ParseTime(std::string_view text, std::string_view format) const;
};

// Fixed settings for tests: "de_DE" ("dd.MM.yyyy", "HH:mm", "HH:mm:ss", ".",
// ":", "Januar" ...) or "en_US" ("M/d/yyyy", "h:mm AP", "h:mm:ss AP", "/",
// ":", "January" ...). Another name throws std::invalid_argument.
class TFixedRegionalSettings : public IRegionalSettings {
 public:
  explicit TFixedRegionalSettings(std::string_view locale);

  std::string ShortDateFormat() const override;
  std::string ShortTimeFormat() const override;
  std::string LongTimeFormat() const override;
  std::string DateSeparator() const override;
  std::string TimeSeparator() const override;
  std::string LongMonthName(int month) const override;
  std::string ShortMonthName(int month) const override;
  std::string LongDayName(int weekday) const override;
  std::string ShortDayName(int weekday) const override;

 private:
  bool m_german;
};

// Whether the date exists (Gregorian calendar, years 1 to 9999), and its weekday (0 Sunday).
bool IsValidDate(const TDateValue& date);
int DayOfWeek(const TDateValue& date);

// The settings of the process: what the program installed, else en_US.
const IRegionalSettings& RegionalSettings();
// Installs settings (none goes back to en_US) and answers the former ones.
const IRegionalSettings* SetRegionalSettings(const IRegionalSettings* settings);
