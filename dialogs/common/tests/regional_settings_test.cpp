#include <gtest/gtest.h>

#include "dialogs/common/regional_settings.h"

namespace {

TEST(RegionalSettings, GermanDatesFormatAndParseBack) {
  const TFixedRegionalSettings de("de_DE");
  const TDateValue christmas{2026, 12, 24};
  EXPECT_EQ(de.FormatDate(christmas), "24.12.2026");
  EXPECT_EQ(de.ParseDate("24.12.2026"), christmas);
  EXPECT_EQ(de.ParseDate(" 4.1.2026 "), (TDateValue{2026, 1, 4}));
  EXPECT_EQ(de.FormatDate({2026, 1, 4}), "04.01.2026");
  EXPECT_EQ(de.ShortDateFormat(), "dd.MM.yyyy");
  EXPECT_EQ(de.ShortTimeFormat(), "HH:mm");
  EXPECT_EQ(de.DateSeparator(), ".");
  EXPECT_EQ(de.TimeSeparator(), ":");
  EXPECT_EQ(de.LongMonthName(1), "Januar");
  EXPECT_EQ(de.LongMonthName(3), "M\xc3\xa4rz");
  EXPECT_EQ(de.ShortDayName(0), "So");
  EXPECT_EQ(de.LongMonthName(13), "");
}

TEST(RegionalSettings, DatesThatDoNotExistOrDoNotMatchAreRefused) {
  const TFixedRegionalSettings de("de_DE");
  for (const char* text : {"31.02.2026", "29.02.2026", "00.01.2026", "24.13.2026", "24.12.", "24.12.2026x",
                           "24-12-2026", "", "24.12.202", "32.01.2026"})
    EXPECT_FALSE(de.ParseDate(text).has_value()) << text;
  EXPECT_EQ(de.ParseDate("29.02.2024"), (TDateValue{2024, 2, 29}));
  EXPECT_FALSE(de.ParseDate("29.02.1900").has_value());
  EXPECT_EQ(de.ParseDate("29.02.2000"), (TDateValue{2000, 2, 29}));
  EXPECT_EQ(de.ParseDate("24.12.26"), (TDateValue{2026, 12, 24}));
}

TEST(RegionalSettings, AmericanDatesAndTwelveHourTimes) {
  const TFixedRegionalSettings us("en_US");
  EXPECT_EQ(us.FormatDate({2026, 12, 4}), "12/4/2026");
  EXPECT_EQ(us.ParseDate("12/24/2026"), (TDateValue{2026, 12, 24}));
  EXPECT_EQ(us.FormatTime({0, 5, 9}), "12:05:09 AM");
  EXPECT_EQ(us.FormatTime({13, 5, 0}, TTimeFormat::Short), "1:05 PM");
  EXPECT_EQ(us.ParseTime("12:30 am", TTimeFormat::Short), (TTimeValue{0, 30, 0}));
  EXPECT_EQ(us.ParseTime("12:30:15 PM"), (TTimeValue{12, 30, 15}));
  EXPECT_FALSE(us.ParseTime("13:30 PM", TTimeFormat::Short).has_value());
  EXPECT_FALSE(us.ParseTime("1:30", TTimeFormat::Short).has_value());
}

TEST(RegionalSettings, TwentyFourHourTimesAndNamedFormats) {
  const TFixedRegionalSettings de("de_DE");
  EXPECT_EQ(de.FormatTime({7, 3, 2}), "07:03:02");
  EXPECT_EQ(de.ParseTime("23:59:59"), (TTimeValue{23, 59, 59}));
  EXPECT_FALSE(de.ParseTime("24:00:00").has_value());
  EXPECT_FALSE(de.ParseTime("12:60", TTimeFormat::Short).has_value());
  EXPECT_EQ(de.FormatDate({2026, 12, 24}, "dddd, d. MMMM yyyy"), "Donnerstag, 24. Dezember 2026");
  EXPECT_EQ(de.ParseDate("Do, 24. Dez 2026", "ddd, d. MMM yyyy"), (TDateValue{2026, 12, 24}));
  EXPECT_EQ(de.ParseDate("24. dezember 2026", "d. MMMM yyyy"), (TDateValue{2026, 12, 24}));
  EXPECT_EQ(de.FormatTime({9, 8, 7, 6}, "HH'h' mm''ss.zzz"), "09h 08'07.006");
}

TEST(RegionalSettings, WeekdaysAndTheProcessSettings) {
  EXPECT_EQ(DayOfWeek({2026, 12, 24}), 4);  // a Thursday
  EXPECT_EQ(DayOfWeek({2000, 1, 1}), 6);
  EXPECT_EQ(DayOfWeek({2024, 3, 3}), 0);
  EXPECT_THROW(TFixedRegionalSettings("fr_FR"), std::invalid_argument);
  EXPECT_EQ(RegionalSettings().ShortDateFormat(), "M/d/yyyy");
  const TFixedRegionalSettings de("de_DE");
  const IRegionalSettings* former = SetRegionalSettings(&de);
  EXPECT_EQ(RegionalSettings().FormatDate({2026, 12, 24}), "24.12.2026");
  SetRegionalSettings(former);
  EXPECT_EQ(RegionalSettings().ShortDateFormat(), "M/d/yyyy");
}

}  // namespace
