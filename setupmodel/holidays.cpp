#include "setupmodel/holidays.h"

#include "base/calendar.h"

namespace {

// Reads an unsigned byte value (stored as int8); false when missing.
bool ReadByte(const TQsmRegNode& node, const char* name, uint8_t& out) {
  int8_t value = 0;
  if (!node.ReadChar(name, value)) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

void WriteByte(TQsmRegNode& node, const char* name, uint8_t value) {
  node.WriteChar(name, static_cast<int8_t>(value));
}

template <typename List>
auto FindItemByID(const List& list, int64_t id) -> decltype(list.At(0)) {
  int32_t index = 0;
  return list.Find(id, index) ? list.At(index) : nullptr;
}

}  // namespace

// ---- THoliday ----

void THoliday::WriteValues(TQsmRegNode& node) const {
  node.WriteInt64("HolidayID", HolidayID);
  node.WriteString("Name", Name);
  node.WriteInt("HolidayType", HolidayType);
  switch (HolidayType) {
    case HOLIDAY_EASTER:
      node.WriteShort("EasterOffset", EasterOffset);
      break;
    case HOLIDAY_FIXED_WEEKDAY:
      node.WriteInt("FixedWeekdayMode", FixedWeekdayMode);
      WriteByte(node, "FixedWeekday", FixedWeekday);
      WriteByte(node, "FixedWeekdayMonth", FixedWeekdayMonth);
      break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      node.WriteShort("RelativeWeekdayN", RelativeWeekdayN);
      WriteByte(node, "RelativeWeekday", RelativeWeekday);
      WriteByte(node, "RelativeWeekdayDay", RelativeWeekdayDay);
      WriteByte(node, "RelativeWeekdayMonth", RelativeWeekdayMonth);
      node.WriteShort("DayOffset", DayOffset);
      break;
    default:
      WriteByte(node, "FixedDay", FixedDay);
      WriteByte(node, "FixedMonth", FixedMonth);
      break;
  }
}

void THoliday::ReadValues(const TQsmRegNode& node) {
  node.ReadInt64("HolidayID", HolidayID);
  if (!node.ReadString("Name", Name, HOLIDAY_NAME_MAX)) Name.clear();
  if (!node.ReadInt("HolidayType", HolidayType)) HolidayType = HOLIDAY_FIXED_DATE;
  switch (HolidayType) {
    case HOLIDAY_EASTER:
      node.ReadShort("EasterOffset", EasterOffset);
      break;
    case HOLIDAY_FIXED_WEEKDAY:
      node.ReadInt("FixedWeekdayMode", FixedWeekdayMode);
      ReadByte(node, "FixedWeekday", FixedWeekday);
      ReadByte(node, "FixedWeekdayMonth", FixedWeekdayMonth);
      break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      node.ReadShort("RelativeWeekdayN", RelativeWeekdayN);
      ReadByte(node, "RelativeWeekday", RelativeWeekday);
      ReadByte(node, "RelativeWeekdayDay", RelativeWeekdayDay);
      ReadByte(node, "RelativeWeekdayMonth", RelativeWeekdayMonth);
      node.ReadShort("DayOffset", DayOffset);
      break;
    default:
      ReadByte(node, "FixedDay", FixedDay);
      ReadByte(node, "FixedMonth", FixedMonth);
      break;
  }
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

void TVacation::WriteValues(TQsmRegNode& node) const {
  node.WriteInt64("VacationID", VacationID);
  node.WriteString("Name", Name);
  WriteByte(node, "FromDay", FromDay);
  WriteByte(node, "FromMonth", FromMonth);
  WriteByte(node, "ToDay", ToDay);
  WriteByte(node, "ToMonth", ToMonth);
}

void TVacation::ReadValues(const TQsmRegNode& node) {
  node.ReadInt64("VacationID", VacationID);
  if (!node.ReadString("Name", Name, HOLIDAY_NAME_MAX)) Name.clear();
  if (!ReadByte(node, "FromDay", FromDay)) FromDay = 1;
  if (!ReadByte(node, "FromMonth", FromMonth)) FromMonth = 1;
  if (!ReadByte(node, "ToDay", ToDay)) ToDay = 1;
  if (!ReadByte(node, "ToMonth", ToMonth)) ToMonth = 1;
}

bool TVacation::FallsOn(int month, int day) const {
  // Month first, then day: (month, day) as one number with the day in the low byte.
  const int date = month * 256 + day;
  return FromMonth * 256 + FromDay <= date && date <= ToMonth * 256 + ToDay;
}

// ---- lists ----

void THolidayList::WriteListValues(TQsmRegNode& node) const { node.WriteInt64("NextHolidayID", NextHolidayID); }
void THolidayList::ReadListValues(const TQsmRegNode& node) { node.ReadInt64("NextHolidayID", NextHolidayID); }
THoliday* THolidayList::FindByID(int64_t id) const { return FindItemByID(*this, id); }

void TVacationList::WriteListValues(TQsmRegNode& node) const { node.WriteInt64("NextVacationID", NextVacationID); }
void TVacationList::ReadListValues(const TQsmRegNode& node) { node.ReadInt64("NextVacationID", NextVacationID); }
TVacation* TVacationList::FindByID(int64_t id) const { return FindItemByID(*this, id); }
