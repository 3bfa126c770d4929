// A time model built in memory for the calendar dialogs' checks: public
// holidays and company vacations whose names sort otherwise than their ids,
// and time ranges in list order.
#pragma once

#include <string>

#include "setupmodel/time_ranges.h"

inline THoliday* AddHoliday(TTimeRanges& model, int64_t id, const std::string& name) {
  auto* holiday = new THoliday;
  holiday->HolidayID = id;
  holiday->Name = name;
  model.Holidays.Insert(holiday);
  return holiday;
}

inline TVacation* AddVacation(TTimeRanges& model, int64_t id, const std::string& name, int fromMonth, int fromDay,
                              int toMonth, int toDay) {
  auto* vacation = new TVacation;
  vacation->VacationID = id;
  vacation->Name = name;
  vacation->FromMonth = static_cast<uint8_t>(fromMonth);
  vacation->FromDay = static_cast<uint8_t>(fromDay);
  vacation->ToMonth = static_cast<uint8_t>(toMonth);
  vacation->ToDay = static_cast<uint8_t>(toDay);
  model.Vacations.Insert(vacation);
  return vacation;
}

// Appended at the end of the list (its Order is the count so far).
inline TTimeRange* AddTimeRange(TTimeRanges& model, int64_t id, const std::string& name) {
  auto* range = new TTimeRange;
  range->TimeRangeID = id;
  range->Order = model.TimeRanges.Count();
  range->Name = name;
  model.TimeRanges.Insert(range);
  return range;
}
