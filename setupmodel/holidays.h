// Holidays (fixed dates, dates relative to Easter, the n-th weekday of a month, a
// weekday relative to a date) and vacations (a span of days in the year).
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/setup_list.h"

// Holiday types.
constexpr int32_t HOLIDAY_FIXED_DATE = 0;
constexpr int32_t HOLIDAY_EASTER = 1;
constexpr int32_t HOLIDAY_FIXED_WEEKDAY = 2;
constexpr int32_t HOLIDAY_RELATIVE_WEEKDAY = 3;

// The longest holiday or vacation name, in bytes.
constexpr size_t HOLIDAY_NAME_MAX = 63;

class THoliday : public TQsmSetupListItem {
 public:
  int64_t GetKey() const override { return HolidayID; }
  int64_t GetID() const override { return HolidayID; }
  void WriteValues(TQsmRegNode& node) const override;
  void ReadValues(const TQsmRegNode& node) override;

  // Whether the holiday falls on the date (month 1..12) in that year.
  bool FallsOn(int year, int month, int day) const;

  // Lists the stored values: the fields of the holiday's type only.
  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  int64_t HolidayID = 0;
  std::string Name;
  int32_t HolidayType = HOLIDAY_FIXED_DATE;
  // Type 0.
  uint8_t FixedDay = 1;
  uint8_t FixedMonth = 1;
  // Type 1: days after Easter Sunday.
  int16_t EasterOffset = 0;
  // Type 2: mode 0 first .. 3 fourth, 4 last; weekday 0 Sunday .. 6 Saturday.
  int32_t FixedWeekdayMode = 0;
  uint8_t FixedWeekday = 0;
  uint8_t FixedWeekdayMonth = 1;
  // Type 3: the N-th weekday after (N > 0) or before (N < 0) a date, plus DayOffset.
  int16_t RelativeWeekdayN = 0;
  uint8_t RelativeWeekday = 0;
  uint8_t RelativeWeekdayDay = 1;
  uint8_t RelativeWeekdayMonth = 1;
  int16_t DayOffset = 0;
};

class TVacation : public TQsmSetupListItem {
 public:
  int64_t GetKey() const override { return VacationID; }
  int64_t GetID() const override { return VacationID; }
  void WriteValues(TQsmRegNode& node) const override;
  void ReadValues(const TQsmRegNode& node) override;

  // Whether (month, day) lies in the span; a span that ends before it starts
  // matches no day.
  bool FallsOn(int month, int day) const;

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  int64_t VacationID = 0;
  std::string Name;
  uint8_t FromDay = 1;
  uint8_t FromMonth = 1;
  uint8_t ToDay = 1;
  uint8_t ToMonth = 1;
};

// Holidays sorted by id; the next id is stored as "NextHolidayID".
class THolidayList : public TQsmSetupIdKeyedList<THoliday> {
 public:
  THolidayList() : TQsmSetupIdKeyedList("NextHolidayID") {}
};

// Vacations sorted by id; the next id is stored as "NextVacationID".
class TVacationList : public TQsmSetupIdKeyedList<TVacation> {
 public:
  TVacationList() : TQsmSetupIdKeyedList("NextVacationID") {}
};
