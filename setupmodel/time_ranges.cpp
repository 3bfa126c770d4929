/*
 * Decides which time range is in force at a moment and moves the time model to and from the
 * "TIMERANGES" node. A range refers to its holidays and vacations by id only, and the ids are
 * looked up in the lists of TTimeRanges whenever a moment is tested. FindActive walks the ranges
 * in list order and asks IsActiveAt, which settles the date first and then the quarter hour. These
 * checks change nothing, so the lists must be loaded beforehand.
 */
#include "setupmodel/time_ranges.h"

#include "setupmodel/setup_values.h"

namespace {

// These texts are stored value names, indexed like Weekdays from Sunday at 0. If one is changed,
// that day reads as false from trees already written.
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesay",
                                      "Thursday", "Friday", "Saturday"};

}  // namespace

// ---- TTimeRange ----

TTimeRange::TTimeRange() {
  // A new range starts with all weekdays on, while ReadValues starts with them off and takes only
  // the stored ones.
  for (bool& day : Weekdays) day = true;
}

// Self is const when writing and mutable when reading, so one listing serves both directions with
// the same names and limits.
template <typename Visitor, typename Self>
void TTimeRange::VisitValues(Visitor& v, Self& self) {
  v.Int64("TimeRangeID", self.TimeRangeID);
  v.Int64("Order", self.Order);
  v.Text("Name", self.Name, TIME_RANGE_NAME_MAX);
  v.Bool("AutoName", self.AutoName);
  for (int day = 0; day < 7; ++day) v.Bool(kWeekdayNames[day], self.Weekdays[day]);
  v.Bool("ExceptHolidays", self.ExceptHolidays);
  v.Bool("AllHolidays", self.AllHolidays);
  v.Bool("ExceptVacations", self.ExceptVacations);
  v.Bool("AllVacations", self.AllVacations);
  v.Bool("WholeDay", self.WholeDay);
}

void TTimeRange::WriteValues(TQsmRegNode& node) const {
  SaveSetupValues(node, *this);
  HolidayIDs.SaveIds(node, "HolidayIDs");
  VacationIDs.SaveIds(node, "VacationIDs");
  // The 96 section bits are three 32-bit words. Words 0 and 1 form the low and high half of
  // "DaySections1", word 2 goes into "DaySections2". The cast must come before the shift, as
  // shifting a 32-bit value by 32 is undefined.
  const uint64_t low = DaySections.GetWord(0) | (static_cast<uint64_t>(DaySections.GetWord(1)) << 32);
  node.WriteInt64("DaySections1", static_cast<int64_t>(low));
  node.WriteInt64("DaySections2", static_cast<int64_t>(DaySections.GetWord(2)));
}

void TTimeRange::ReadValues(const TQsmRegNode& node) {
  // Missing, the name becomes empty, every flag false (weekdays too) and WholeDay true.
  Name.clear();
  AutoName = ExceptHolidays = AllHolidays = ExceptVacations = AllVacations = false;
  for (bool& day : Weekdays) day = false;
  WholeDay = true;
  LoadSetupValues(&node, *this);

  // Cleared first, so that a missing node leaves an empty list and not the ids of an earlier read.
  HolidayIDs.Clear();
  if (const TQsmRegNode* ids = node.OpenKey("HolidayIDs")) HolidayIDs.LoadIds(*ids);
  VacationIDs.Clear();
  if (const TQsmRegNode* ids = node.OpenKey("VacationIDs")) VacationIDs.LoadIds(*ids);
  int64_t low = 0;
  int64_t high = 0;
  if (!node.ReadInt64("DaySections1", low)) low = 0;
  if (!node.ReadInt64("DaySections2", high)) high = 0;
  DaySections.SetWord(0, static_cast<uint32_t>(low));
  DaySections.SetWord(1, static_cast<uint32_t>(static_cast<uint64_t>(low) >> 32));
  DaySections.SetWord(2, static_cast<uint32_t>(high));
}

bool TTimeRange::IsHoliday(const TQsmSystemTime& moment, const THolidayList& holidays) const {
  const int year = static_cast<int>(moment.Year);
  const int month = static_cast<int>(moment.Month);
  const int day = static_cast<int>(moment.Day);
  // With AllHolidays set, the range's own id list is not consulted.
  if (AllHolidays) {
    for (int32_t i = 0; i < holidays.Count(); ++i) {
      if (holidays.At(i)->FallsOn(year, month, day)) return true;
    }
    return false;
  }
  for (int32_t i = 0; i < HolidayIDs.Count(); ++i) {
    const THoliday* holiday = holidays.FindByID(HolidayIDs.GetAt(i));
    // An id without an entry in the holiday list is skipped and matches no day.
    if (holiday != nullptr && holiday->FallsOn(year, month, day)) return true;
  }
  return false;
}

bool TTimeRange::IsVacation(const TQsmSystemTime& moment, const TVacationList& vacations) const {
  const int month = static_cast<int>(moment.Month);
  const int day = static_cast<int>(moment.Day);
  if (AllVacations) {
    for (int32_t i = 0; i < vacations.Count(); ++i) {
      if (vacations.At(i)->FallsOn(month, day)) return true;
    }
    return false;
  }
  for (int32_t i = 0; i < VacationIDs.Count(); ++i) {
    const TVacation* vacation = vacations.FindByID(VacationIDs.GetAt(i));
    if (vacation != nullptr && vacation->FallsOn(month, day)) return true;
  }
  return false;
}

bool TTimeRange::IsActiveOnDay(const TQsmSystemTime& moment, const THolidayList& holidays,
                               const TVacationList& vacations) const {
  // A DayOfWeek above 6 counts as not ticked, and the test keeps the index inside the array.
  const bool today = moment.DayOfWeek < 7 && Weekdays[moment.DayOfWeek];
  bool any_day = false;
  for (bool day : Weekdays) any_day = any_day || day;
  if (today) {
    if (ExceptHolidays) return !IsHoliday(moment, holidays);
    if (ExceptVacations) return !IsVacation(moment, vacations);
    return true;
  }
  // On an unticked weekday a holiday or vacation can add the date. With only Monday ticked and no
  // exceptions set, a Saturday that is a listed holiday is active.
  if (any_day) {
    if (!ExceptHolidays && IsHoliday(moment, holidays)) return true;
    if (ExceptVacations) return false;
    return IsVacation(moment, vacations);
  }
  // Without any ticked weekday, only holidays and vacations make the range active, and the Except
  // flags play no part.
  return IsHoliday(moment, holidays) || IsVacation(moment, vacations);
}

bool TTimeRange::IsActiveAt(const TQsmSystemTime& moment, const THolidayList& holidays,
                            const TVacationList& vacations) const {
  if (!IsActiveOnDay(moment, holidays, vacations)) return false;
  if (WholeDay) return true;
  // 13:50 is minute 830, and 830 / 15 gives section 55, which begins at 13:45. The last minute,
  // 1439, gives section 95.
  return DaySections.Test(static_cast<int>((moment.Hour * 60 + moment.Minute) / 15));
}

// ---- TTimeRangeList ----

void TTimeRangeList::WriteListValues(TQsmRegNode& node) const { node.WriteInt64("NextTimeRangeID", NextTimeRangeID); }
void TTimeRangeList::ReadListValues(const TQsmRegNode& node) { node.ReadInt64("NextTimeRangeID", NextTimeRangeID); }

// When the id is not found, out keeps its former value, so callers must go by the result.
bool TTimeRangeList::FindByID(int64_t id, TTimeRange*& out) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i)->TimeRangeID == id) {
      out = At(i);
      return true;
    }
  }
  return false;
}

TTimeRange* TTimeRangeList::FindByName(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (CompareRegNames(At(i)->Name, name) == 0) return At(i);
  }
  return nullptr;
}

int64_t TTimeRangeList::FindActive(const TQsmSystemTime& moment, const THolidayList& holidays,
                                   const TVacationList& vacations) const {
  // The first match wins, so where two ranges overlap, the one with the lower Order is in force.
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i)->IsActiveAt(moment, holidays, vacations)) return At(i)->TimeRangeID;
  }
  return REST_OF_TIME_ID;
}

// ---- TTimeRanges ----

void TTimeRanges::Load(const TQsmRegNode* ressources) {
  // The lists are emptied before the node is looked for, so a missing node does not leave the
  // previous model behind.
  Vacations.Clear();
  Holidays.Clear();
  TimeRanges.Clear();
  const TQsmRegNode* model = ressources != nullptr ? ressources->OpenKey("TIMERANGES") : nullptr;
  if (model == nullptr) return;
  if (const TQsmRegNode* node = model->OpenKey("Vacations")) Vacations.LoadItems(*node);
  if (const TQsmRegNode* node = model->OpenKey("Holidays")) Holidays.LoadItems(*node);
  if (const TQsmRegNode* node = model->OpenKey("Timeranges")) TimeRanges.LoadItems(*node);
}

void TTimeRanges::Save(TQsmRegNode& ressources) const {
  TQsmRegNode* model = ressources.OpenKey("TIMERANGES", true);
  if (model == nullptr) return;
  Vacations.SaveItems(*model, "Vacations");
  Holidays.SaveItems(*model, "Holidays");
  TimeRanges.SaveItems(*model, "Timeranges");
}

int64_t TTimeRanges::CurrentTimeRange() const {
  return TimeRanges.FindActive(GetLocalSystemTime(), Holidays, Vacations);
}

bool TTimeRanges::IsHolidayInUse(int64_t id) const {
  for (int32_t i = 0; i < TimeRanges.Count(); ++i)
    if (TimeRanges.At(i)->HolidayIDs.Contains(id)) return true;
  return false;
}

bool TTimeRanges::IsVacationInUse(int64_t id) const {
  for (int32_t i = 0; i < TimeRanges.Count(); ++i)
    if (TimeRanges.At(i)->VacationIDs.Contains(id)) return true;
  return false;
}
