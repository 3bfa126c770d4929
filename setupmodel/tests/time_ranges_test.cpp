// The time model: loading and saving against reference streams, and which time
// range, holiday and vacation applies at a moment.
#include <gtest/gtest.h>

#include <string>

#include "setupmodel/tests/fixture_files.h"
#include "setupmodel/time_ranges.h"

namespace {

// The values are not checked, which lets a test ask for hour 24. Noon is the default because it
// stays clear of the day's edges.
TQsmSystemTime At(uint32_t year, uint32_t month, uint32_t day, uint32_t hour = 12, uint32_t minute = 0) {
  TQsmSystemTime t;
  t.Year = year;
  t.Month = month;
  t.Day = day;
  t.Hour = hour;
  t.Minute = minute;
  // Weekday from the day number: 0001-01-01 is day 1 and a Monday.
  t.DayOfWeek = static_cast<uint32_t>(DayNumber(year, month, day) % 7);
  return t;
}

// The model is returned after its tree is gone, so it may hold no pointers into the nodes.
TTimeRanges LoadModel(const std::string& fixture) {
  TRegMemoryStream in(ReadFixture(fixture));
  TQsmRegistry tree(setfile::kSetupRootName, in);
  TTimeRanges model;
  model.Load(tree.Root().OpenKey("Ressources"));
  return model;
}

std::string SaveModel(const TTimeRanges& model) {
  TQsmRegistry tree(setfile::kSetupRootName);
  model.Save(*tree.Root().OpenKey("Ressources", true));
  return StreamOf(tree);
}

TEST(TimeModelStream, LoadsAndSavesTheReferenceByteForByte) {
  const TTimeRanges model = LoadModel("timeranges.set");
  EXPECT_EQ(model.Vacations.Count(), 3);
  EXPECT_EQ(model.Holidays.Count(), 8);
  EXPECT_EQ(model.TimeRanges.Count(), 7);
  // The counters are stored values, each one above the highest id in this fixture: the three
  // vacations go with a next id of 4.
  EXPECT_EQ(model.Vacations.NextID, 4);
  EXPECT_EQ(model.Holidays.NextID, 9);
  EXPECT_EQ(model.TimeRanges.NextTimeRangeID, 8);
  TTimeRange* range = nullptr;
  // The pointer handed out still belongs to the list; the caller must not delete it.
  ASSERT_TRUE(model.TimeRanges.FindByID(4, range));
  EXPECT_EQ(range->Name, "Weekend or holidays");
  // The fixture's eight holidays have the ids 1 to 8, so 99 names none of them. Such an id is kept
  // and written back, not dropped.
  EXPECT_TRUE(range->HolidayIDs.Contains(99));
  // The name is found in capitals, so the look-up ignores case.
  EXPECT_EQ(model.TimeRanges.FindByName("FROM EIGHT TO NINE")->TimeRangeID, 3);
  EXPECT_EQ(model.TimeRanges.FindByName("none"), nullptr);

  EXPECT_EQ(SaveModel(model), ReadFixture("timeranges.set"));
}

// Changes both a plain member and the id set of a copied range, because a copy that shared either
// the range objects or their sets would alter the const model too.
TEST(TimeModelStream, CopiesAreDeep) {
  const TTimeRanges model = LoadModel("timeranges.set");
  TTimeRanges copy = model;
  EXPECT_EQ(SaveModel(copy), SaveModel(model));
  TTimeRange* range = nullptr;
  ASSERT_TRUE(copy.TimeRanges.FindByID(4, range));
  range->HolidayIDs.Insert(77);
  range->Name = "changed";
  ASSERT_TRUE(model.TimeRanges.FindByID(4, range));
  EXPECT_FALSE(range->HolidayIDs.Contains(77));
  EXPECT_EQ(range->Name, "Weekend or holidays");
}

TEST(TimeModelStream, MissingAndMistypedValuesTakeTheirRules) {
  const TTimeRanges model = LoadModel("timeranges_lenient.set");
  ASSERT_EQ(model.TimeRanges.Count(), 1);
  const TTimeRange& r = *model.TimeRanges.At(0);
  EXPECT_EQ(r.TimeRangeID, 3);  // int32 widened
  EXPECT_EQ(r.Order, 9);        // int16 widened
  EXPECT_EQ(r.Name, "");
  for (int day = 0; day < 7; ++day) EXPECT_EQ(r.Weekdays[day], day == 2) << day;  // "Sunday" was no bool
  EXPECT_TRUE(r.WholeDay);
  EXPECT_EQ(r.DaySections, TStaticBitArray<DAY_SECTION_COUNT>());
  ASSERT_EQ(r.HolidayIDs.Count(), 2);  // "5" and "05" are one id, "x" is none
  EXPECT_EQ(r.HolidayIDs.GetAt(0), -2);
  EXPECT_EQ(r.HolidayIDs.GetAt(1), 5);
  // The counter is not derived from the ids that were read: it is 1 although range 3 is in the
  // list.
  EXPECT_EQ(model.TimeRanges.NextTimeRangeID, 1);

  const THoliday* fixed = model.Holidays.FindByID(1);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->HolidayType, HOLIDAY_FIXED_DATE);
  EXPECT_TRUE(fixed->FallsOn(2024, 12, 24));
  const THoliday* weekday = model.Holidays.FindByID(2);
  ASSERT_NE(weekday, nullptr);
  EXPECT_TRUE(weekday->FallsOn(2024, 10, 6));  // first Sunday of October

  const TVacation* v = model.Vacations.FindByID(9);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Name, std::string(63, 'n'));
  EXPECT_EQ(v->FromDay, 1);
  EXPECT_EQ(v->FromMonth, 1);
  EXPECT_EQ(v->ToDay, 1);
  EXPECT_EQ(v->ToMonth, 3);
}

// The list runs by ascending Order, not by id: range 10 has order 2 and comes before range 7 with
// order 5.
TEST(TimeModelStream, EqualOrdersKeepTheNodeThatSortsFirst) {
  const TTimeRanges model = LoadModel("timeranges_order.set");
  ASSERT_EQ(model.TimeRanges.Count(), 2);
  EXPECT_EQ(model.TimeRanges.At(0)->TimeRangeID, 10);
  EXPECT_EQ(model.TimeRanges.At(1)->TimeRangeID, 7);
}

// Starts from a filled model to show that Load replaces the old contents. Unlike the plug-in
// settings, which keep their values when a node is missing, a null node or an empty "Ressources"
// leaves the lists empty.
TEST(TimeModelStream, NoTimeRangesNodeLeavesTheListsEmpty) {
  TTimeRanges model = LoadModel("timeranges.set");
  model.Load(nullptr);
  EXPECT_EQ(model.TimeRanges.Count() + model.Holidays.Count() + model.Vacations.Count(), 0);
  TQsmRegistry tree(setfile::kSetupRootName);
  model.Load(tree.Root().OpenKey("Ressources", true));
  EXPECT_EQ(model.TimeRanges.Count(), 0);
}

// One table for the calendar rules: 'H' a holiday falls on the date, 'T' a time
// range is active at the moment, 'A' the time range in force (FindActive).
struct CalendarCase {
  const char* fixture;
  char kind;
  int64_t id;  // holiday or time range id; for 'A' the expected id
  uint32_t year, month, day, hour, minute;
  // Read for 'H' and 'T' only; the rows of kind 'A' compare the id instead.
  bool expected;
  const char* why;
};

// Many rows come in pairs on either side of a limit. A day has 96 sections of 15 minutes, numbered
// hour * 4 + minute / 15, so 08:59 is section 35 and 09:00 is 36. Holiday 7 counts Sundays after
// November 23: in 2024 these are November 24 and December 1, and one day more gives December 2.
// Excepted vacations win over both weekdays and holidays. When several ranges are active, the
// lowest order decides.
const CalendarCase kCalendar[] = {
    {"timeranges.set", 'H', 1, 2024, 1, 1, 0, 0, true, "fixed January 1"},
    {"timeranges.set", 'H', 1, 2024, 1, 2, 0, 0, false, "fixed January 1"},
    {"timeranges.set", 'H', 2, 2024, 4, 1, 0, 0, true, "Easter 2024 is March 31: +1"},
    {"timeranges.set", 'H', 2, 2024, 3, 31, 0, 0, false, "Easter Sunday itself"},
    {"timeranges.set", 'H', 3, 2024, 3, 29, 0, 0, true, "Easter -2"},
    {"timeranges.set", 'H', 2, 2025, 4, 21, 0, 0, true, "Easter 2025 is April 20"},
    {"timeranges.set", 'H', 4, 2024, 5, 27, 0, 0, true, "last Monday of May 2024 (no fifth)"},
    {"timeranges.set", 'H', 4, 2024, 5, 20, 0, 0, false, "third Monday of May"},
    {"timeranges.set", 'H', 5, 2024, 2, 29, 0, 0, true, "fifth Thursday of February 2024"},
    {"timeranges.set", 'H', 5, 2023, 2, 23, 0, 0, true, "fourth Thursday of February 2023"},
    {"timeranges.set", 'H', 5, 2024, 2, 22, 0, 0, false, "fourth is not the last in 2024"},
    {"timeranges.set", 'H', 6, 2023, 11, 22, 0, 0, true, "Wednesday before Thursday 23rd"},
    {"timeranges.set", 'H', 6, 2024, 11, 20, 0, 0, true, "Wednesday before Saturday 23rd"},
    {"timeranges.set", 'H', 6, 2024, 11, 27, 0, 0, false, "Wednesday after"},
    {"timeranges.set", 'H', 7, 2024, 12, 2, 0, 0, true, "second Sunday after Sat 23rd, +1 day"},
    {"timeranges.set", 'H', 7, 2023, 12, 4, 0, 0, true, "second Sunday after Thu 23rd, +1 day"},
    {"timeranges.set", 'H', 8, 2024, 3, 17, 0, 0, true, "third Sunday of March 2024"},
    {"timeranges.set", 'T', 1, 2024, 1, 1, 12, 0, false, "all weekdays except holiday January 1"},
    {"timeranges.set", 'T', 1, 2024, 1, 2, 12, 0, true, "the next day"},
    {"timeranges.set", 'T', 2, 2024, 7, 1, 12, 0, true, "no weekday, all vacations: first day"},
    {"timeranges.set", 'T', 2, 2024, 8, 15, 12, 0, true, "last vacation day"},
    {"timeranges.set", 'T', 2, 2024, 8, 16, 12, 0, false, "after the vacation"},
    {"timeranges.set", 'T', 2, 2024, 12, 24, 12, 0, false, "December 20 to January 6 matches no day"},
    {"timeranges.set", 'T', 2, 2024, 1, 3, 12, 0, false, "December 20 to January 6 matches no day"},
    {"timeranges.set", 'T', 3, 2024, 1, 2, 7, 59, false, "sections 32-35: before 08:00"},
    {"timeranges.set", 'T', 3, 2024, 1, 2, 8, 0, true, "sections 32-35: 08:00"},
    {"timeranges.set", 'T', 3, 2024, 1, 2, 8, 59, true, "sections 32-35: 08:59"},
    {"timeranges.set", 'T', 3, 2024, 1, 2, 9, 0, false, "sections 32-35: 09:00"},
    {"timeranges.set", 'T', 7, 2024, 1, 2, 23, 45, true, "section 95"},
    {"timeranges.set", 'T', 7, 2024, 1, 2, 23, 44, false, "section 94"},
    {"timeranges.set", 'T', 7, 2024, 1, 3, 0, 0, false, "section 0"},
    {"timeranges.set", 'T', 4, 2024, 3, 29, 12, 0, true, "weekday, but a listed holiday"},
    {"timeranges.set", 'T', 4, 2024, 4, 1, 12, 0, true, "weekday, but a listed holiday"},
    {"timeranges.set", 'T', 4, 2024, 4, 8, 12, 0, false, "plain Monday"},
    {"timeranges.set", 'T', 4, 2024, 3, 30, 12, 0, true, "Saturday"},
    {"timeranges.set", 'T', 4, 2024, 1, 1, 12, 0, false, "a holiday that is not listed"},
    {"timeranges.set", 'T', 5, 2024, 7, 15, 12, 0, false, "workday in an excepted vacation"},
    {"timeranges.set", 'T', 5, 2024, 8, 16, 12, 0, true, "workday after it"},
    {"timeranges.set", 'T', 5, 2024, 8, 17, 12, 0, false, "Saturday, no holiday, except vacations"},
    {"timeranges.set", 'T', 6, 2024, 11, 3, 12, 0, false, "Sunday in an excepted vacation"},
    {"timeranges.set", 'T', 6, 2024, 11, 10, 12, 0, true, "Sunday"},
    {"timeranges.set", 'T', 6, 2024, 4, 1, 12, 0, true, "Monday, but one of all holidays"},
    {"timeranges.set", 'T', 6, 2024, 11, 1, 12, 0, false, "Friday in a vacation, except vacations"},
    {"timeranges.set", 'A', 5, 2024, 1, 1, 10, 0, true, "New Year: the first active is order 50"},
    {"timeranges.set", 'A', 1, 2024, 1, 2, 8, 30, true, "order 10 comes first"},
    {"timeranges_order.set", 'A', 10, 2024, 1, 2, 10, 0, true, "orders 2 and 5 both active"},
    {"timeranges_order.set", 'A', 7, 2024, 1, 3, 10, 0, true, "only order 5 active"},
    {"timeranges_order.set", 'A', 0, 2024, 1, 1, 10, 0, true, "none active: rest of time"},
};

TEST(TimeModelCalendar, HolidaysTimeRangesAndTheActiveOne) {
  for (const CalendarCase& c : kCalendar) {
    // Every row loads its own model, so no row can depend on an earlier one.
    const TTimeRanges model = LoadModel(c.fixture);
    const TQsmSystemTime moment = At(c.year, c.month, c.day, c.hour, c.minute);
    const std::string where = std::string(c.why) + " (" + std::to_string(c.year) + "-" + std::to_string(c.month) +
                              "-" + std::to_string(c.day) + ")";
    switch (c.kind) {
      case 'H': {
        const THoliday* holiday = model.Holidays.FindByID(c.id);
        // A failed ASSERT leaves the whole test, so an id missing from the fixture also skips the
        // remaining rows; a failed EXPECT only reports its row.
        ASSERT_NE(holiday, nullptr) << where;
        EXPECT_EQ(holiday->FallsOn(c.year, c.month, c.day), c.expected) << where;
        break;
      }
      case 'T': {
        TTimeRange* range = nullptr;
        ASSERT_TRUE(model.TimeRanges.FindByID(c.id, range)) << where;
        EXPECT_EQ(range->IsActiveAt(moment, model.Holidays, model.Vacations), c.expected) << where;
        break;
      }
      // Takes 'A' and any other letter, so a mistyped kind would be tested as a look-up of the
      // active range.
      default:
        // FindActive returns an id, with 0 for the rest of the time. A range with id 0 could not
        // be told apart from that.
        EXPECT_EQ(model.TimeRanges.FindActive(moment, model.Holidays, model.Vacations), c.id) << where;
        break;
    }
  }
}

// One holiday object is reused for all rules. Fields set for an earlier rule stay filled in, so
// the test also shows that the type alone selects which fields count.
TEST(TimeModelCalendar, HolidayRulesWithoutADate) {
  THoliday h;
  h.HolidayType = HOLIDAY_FIXED_WEEKDAY;
  h.FixedWeekdayMonth = 5;
  h.FixedWeekday = 1;
  h.FixedWeekdayMode = 5;  // no such mode
  for (int day = 1; day <= 31; ++day) EXPECT_FALSE(h.FallsOn(2024, 5, day)) << day;
  h.HolidayType = HOLIDAY_RELATIVE_WEEKDAY;
  // Day and month are valid, so N alone leaves the rule without a date.
  h.RelativeWeekdayN = 0;  // N = 0 gives no date
  h.RelativeWeekdayDay = 23;
  h.RelativeWeekdayMonth = 11;
  for (int day = 1; day <= 30; ++day) EXPECT_FALSE(h.FallsOn(2024, 11, day)) << day;
  h.HolidayType = HOLIDAY_EASTER;
  // Easter 2024 is March 31, day 91 of the year. Day 391 lies beyond the 366 days of 2024, and the
  // rule does not carry over into the next year.
  h.EasterOffset = 300;  // leaves the year
  for (int month = 1; month <= 12; ++month) {
    // Goes up to 31 in every month, so dates that do not exist, such as February 30, must give
    // false as well.
    for (int day = 1; day <= 31; ++day) EXPECT_FALSE(h.FallsOn(2024, month, day));
  }
  h.HolidayType = 17;  // unknown types are fixed dates
  h.FixedDay = 3;
  h.FixedMonth = 10;
  EXPECT_TRUE(h.FallsOn(2024, 10, 3));
}

TEST(TimeModelCalendar, DaySectionsAreStoredInTwoWords) {
  TTimeRange r;
  r.TimeRangeID = 1;
  r.WholeDay = false;
  // These are the first and last bits of each 32-bit group. The first stored word takes sections 0
  // to 63 and the second takes 64 to 95, so bit 64 becomes bit 0 and bit 95 becomes bit 31 of
  // "DaySections2".
  for (int bit : {0, 31, 32, 63, 64, 95}) r.DaySections.Set(bit);
  TQsmRegistry tree(setfile::kSetupRootName);
  r.WriteValues(tree.Root());
  int64_t low = 0, high = 0;
  ASSERT_TRUE(tree.Root().ReadInt64("DaySections1", low));
  ASSERT_TRUE(tree.Root().ReadInt64("DaySections2", high));
  // Section 63 occupies the sign bit, so the stored int64 is negative and is compared as unsigned.
  EXPECT_EQ(static_cast<uint64_t>(low), 0x8000000180000001ULL);
  EXPECT_EQ(high, 0x80000001LL);
  TTimeRange back;
  back.ReadValues(tree.Root());
  EXPECT_EQ(back.DaySections, r.DaySections);
  EXPECT_FALSE(back.WholeDay);
  // Outside the 96 sections the bit array refuses.
  TQsmSystemTime bad = At(2024, 1, 2, 24, 0);
  THolidayList holidays;
  TVacationList vacations;
  EXPECT_THROW(back.IsActiveAt(bad, holidays, vacations), TBitArrayException);
}

// A range that covers all holidays or all vacations names no single id, so it does not count as
// using any of them. Only an id in the range's own sets does.
TEST(TimeModelCalendar, HolidaysAndVacationsAreInUseOnlyThroughTheirIds) {
  TTimeRanges model;
  auto* all = new TTimeRange;
  all->TimeRangeID = 1;
  all->AllHolidays = true;
  all->AllVacations = true;
  // The list takes ownership of the range, so the test does not delete it.
  model.TimeRanges.Insert(all);
  EXPECT_FALSE(model.IsHolidayInUse(5));
  EXPECT_FALSE(model.IsVacationInUse(5));
  auto* listing = new TTimeRange;
  listing->TimeRangeID = 2;
  // A different order keeps the two ranges apart, since of several ranges with equal orders only
  // one stays when a model is loaded.
  listing->Order = 1;
  listing->HolidayIDs.Insert(5);
  listing->VacationIDs.Insert(7);
  model.TimeRanges.Insert(listing);
  EXPECT_TRUE(model.IsHolidayInUse(5));
  EXPECT_FALSE(model.IsHolidayInUse(6));
  // Holiday and vacation ids are separate number spaces: 7 is listed as a vacation, which must not
  // mark holiday 7 as used.
  EXPECT_FALSE(model.IsHolidayInUse(7));
  EXPECT_TRUE(model.IsVacationInUse(7));
  EXPECT_FALSE(model.IsVacationInUse(5));
}

TEST(TimeModelCalendar, HolidayListAssignmentIsDeepAndTakesTheCounter) {
  THolidayList source;
  auto* holiday = new THoliday;
  holiday->HolidayID = 3;
  holiday->Name = "Easter Monday";
  holiday->HolidayType = HOLIDAY_EASTER;
  holiday->EasterOffset = 1;
  source.Insert(holiday);
  // The highest id is 3, so a counter worked out from the entries would be 4. A value of 9 in the
  // target proves that it was copied.
  source.NextID = 9;
  THolidayList target;
  auto* old = new THoliday;
  old->HolidayID = 1;
  // An entry already in the target must disappear on assignment; with a merge the count would be
  // 2.
  target.Insert(old);
  target = source;
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.NextID, 9);
  // Each list owns its objects, so the target needs new ones. With shared pointers, the later
  // rename in the source would show through.
  EXPECT_NE(target.At(0), source.At(0));
  EXPECT_EQ(target.At(0)->Name, "Easter Monday");
  EXPECT_EQ(target.At(0)->EasterOffset, 1);
  source.At(0)->Name = "changed";
  EXPECT_EQ(target.At(0)->Name, "Easter Monday");
}

// Repeats the holiday check for vacations, which are a list type of their own: old entries go, the
// objects are cloned and the counter comes from the source.
TEST(TimeModelCalendar, VacationListAssignmentIsDeepAndTakesTheCounter) {
  TVacationList source;
  auto* vacation = new TVacation;
  vacation->VacationID = 4;
  vacation->Name = "Summer";
  vacation->FromMonth = 7;
  vacation->ToMonth = 8;
  vacation->ToDay = 15;
  source.Insert(vacation);
  source.NextID = 12;
  TVacationList target;
  // A vacation with default values is enough here, as it only has to be gone after the assignment.
  target.Insert(new TVacation);
  target = source;
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.NextID, 12);
  EXPECT_NE(target.At(0), source.At(0));
  EXPECT_EQ(target.At(0)->VacationID, 4);
  EXPECT_EQ(target.At(0)->ToDay, 15);
  source.At(0)->Name = "changed";
  EXPECT_EQ(target.At(0)->Name, "Summer");
  // The counter keeps its stored name.
  TQsmRegNode node("Vacations");
  // The member is called NextID, but the value in the node is "NextVacationID". Renaming that key
  // would make the counter of existing setups unreadable.
  target.WriteListValues(node);
  int64_t next = 0;
  EXPECT_TRUE(node.ReadInt64("NextVacationID", next));
  EXPECT_EQ(next, 12);
}

}  // namespace
