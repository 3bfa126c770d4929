// The time model of the setup: time ranges with weekdays, quarter-hour sections of
// the day and holiday and vacation rules, and the holidays and vacations they use.
// At a moment the first matching time range in ascending "Order" is in force; when
// none matches, the rest of time (id 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bit_array.h"
#include "base/time_stamp.h"
#include "setupmodel/holidays.h"
#include "setupmodel/setup_list.h"

// The longest time range name, in bytes.
constexpr size_t TIME_RANGE_NAME_MAX = 255;
// Quarter hours of a day: bit s covers minutes 15*s .. 15*s+14.
constexpr int DAY_SECTION_COUNT = 96;

// The time range in force when no other is.
constexpr int64_t REST_OF_TIME_ID = 0;

class TTimeRange : public TQsmSetupListItem {
 public:
  TTimeRange();

  int64_t GetKey() const override { return Order; }
  int64_t GetID() const override { return TimeRangeID; }
  void WriteValues(TQsmRegNode& node) const override;
  void ReadValues(const TQsmRegNode& node) override;

  // Active on the moment's date and, unless WholeDay, in its quarter hour.
  bool IsActiveAt(const TQsmSystemTime& moment, const THolidayList& holidays, const TVacationList& vacations) const;
  bool IsActiveOnDay(const TQsmSystemTime& moment, const THolidayList& holidays,
                     const TVacationList& vacations) const;

  // Lists the plain stored values (not the id lists and day sections).
  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& self);

  int64_t Order = 0;
  int64_t TimeRangeID = 0;
  std::string Name;
  bool AutoName = false;
  bool Weekdays[7];  // 0 Sunday .. 6 Saturday
  bool ExceptHolidays = false;
  bool AllHolidays = false;
  THolidayIDList HolidayIDs;
  bool ExceptVacations = false;
  bool AllVacations = false;
  TVacationIDList VacationIDs;
  TStaticBitArray<DAY_SECTION_COUNT> DaySections;
  bool WholeDay = true;

 private:
  bool IsHoliday(const TQsmSystemTime& moment, const THolidayList& holidays) const;
  bool IsVacation(const TQsmSystemTime& moment, const TVacationList& vacations) const;
};

// Time ranges sorted by "Order", with the next id the setup program hands out.
class TTimeRangeList : public TQsmSetupList<TTimeRange> {
 public:
  void WriteListValues(TQsmRegNode& node) const override;
  void ReadListValues(const TQsmRegNode& node) override;

  bool FindByID(int64_t id, TTimeRange*& out) const;
  // Without regard to case; none when absent.
  TTimeRange* FindByName(std::string_view name) const;
  // The id of the first time range active at the moment; REST_OF_TIME_ID when none is.
  int64_t FindActive(const TQsmSystemTime& moment, const THolidayList& holidays,
                     const TVacationList& vacations) const;

  int64_t NextTimeRangeID = 1;
};

class TTimeRanges {
 public:
  // Reads "TIMERANGES" from the "Ressources" node (none: the lists stay empty).
  void Load(const TQsmRegNode* ressources);
  // Replaces "Vacations", "Holidays" and "Timeranges" in "TIMERANGES".
  void Save(TQsmRegNode& ressources) const;
  // The time range in force at the current local time.
  int64_t CurrentTimeRange() const;
  // Whether a time range lists the holiday by its id (AllHolidays alone does
  // not count).
  bool IsHolidayInUse(int64_t id) const;
  // The same for a vacation (AllVacations alone does not count).
  bool IsVacationInUse(int64_t id) const;

  TTimeRangeList TimeRanges;
  THolidayList Holidays;
  TVacationList Vacations;
};
