#include "setupmodel/holidays.h"

#include "base/calendar.h"
#include "setupmodel/setup_values.h"

// ---- THoliday ----

template <typename Visitor, typename Self>
void THoliday::VisitValues(Visitor& v, Self& self) {
  v.Int64("HolidayID", self.HolidayID);
  v.Text("Name", self.Name, HOLIDAY_NAME_MAX);
  v.Int("HolidayType", self.HolidayType);
  switch (self.HolidayType) {
    case HOLIDAY_EASTER:
      v.Short("EasterOffset", self.EasterOffset);
      break;
    case HOLIDAY_FIXED_WEEKDAY:
      v.Int("FixedWeekdayMode", self.FixedWeekdayMode);
      v.Byte("FixedWeekday", self.FixedWeekday);
      v.Byte("FixedWeekdayMonth", self.FixedWeekdayMonth);
      break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      v.Short("RelativeWeekdayN", self.RelativeWeekdayN);
      v.Byte("RelativeWeekday", self.RelativeWeekday);
      v.Byte("RelativeWeekdayDay", self.RelativeWeekdayDay);
      v.Byte("RelativeWeekdayMonth", self.RelativeWeekdayMonth);
      v.Short("DayOffset", self.DayOffset);
      break;
    default:
      v.Byte("FixedDay", self.FixedDay);
      v.Byte("FixedMonth", self.FixedMonth);
      break;
  }
}

void THoliday::WriteValues(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

void THoliday::ReadValues(const TQsmRegNode& node) {
  // Missing, these become empty and 0; the fields of the type keep their values.
  Name.clear();
  HolidayType = HOLIDAY_FIXED_DATE;
  LoadSetupValues(&node, *this);
}

bool THoliday::FallsOn(int year, int month, int day) const {
  int out_month = 0;
  int out_day = 0;
  switch (HolidayType) {
    case HOLIDAY_EASTER:
      if (!EasterOffsetDate(year, out_month, EasterOffset, out_day)) return false;
      break;
    case HOLIDAY_FIXED_WEEKDAY:
      out_month = FixedWeekdayMonth;
      if (!NthWeekdayOfMonth(year, out_month, FixedWeekdayMode, out_day, FixedWeekday)) return false;
      break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      if (!WeekdayRelativeToDate(year, RelativeWeekdayDay, RelativeWeekdayMonth, out_day, out_month, DayOffset,
                                 RelativeWeekday, RelativeWeekdayN)) {
        return false;
      }
      break;
    default:
      out_month = FixedMonth;
      out_day = FixedDay;
      break;
  }
  return out_month == month && out_day == day;
}

// ---- TVacation ----

template <typename Visitor, typename Self>
void TVacation::VisitValues(Visitor& v, Self& self) {
  v.Int64("VacationID", self.VacationID);
  v.Text("Name", self.Name, HOLIDAY_NAME_MAX);
  v.Byte("FromDay", self.FromDay);
  v.Byte("FromMonth", self.FromMonth);
  v.Byte("ToDay", self.ToDay);
  v.Byte("ToMonth", self.ToMonth);
}

void TVacation::WriteValues(TQsmRegNode& node) const { SaveSetupValues(node, *this); }

void TVacation::ReadValues(const TQsmRegNode& node) {
  // Missing, the name becomes empty and the days and months 1.
  Name.clear();
  FromDay = FromMonth = ToDay = ToMonth = 1;
  LoadSetupValues(&node, *this);
}

bool TVacation::FallsOn(int month, int day) const {
  // Month first, then day: (month, day) as one number with the day in the low byte.
  const int date = month * 256 + day;
  return FromMonth * 256 + FromDay <= date && date <= ToMonth * 256 + ToDay;
}
