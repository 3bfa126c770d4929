/*
 * Lists the time ranges of a setup with a closing row for the rest of time, and finds the row that
 * is active at a given moment. FillList ties each range's row to its object through Data and
 * leaves the closing row without one. TakeSelection and SearchTime both depend on that: a null
 * Data means REST_OF_TIME_ID in either direction. The rows point into the caller's TTimeRanges,
 * which must therefore outlive the form and stay unchanged while it is open.
 */
#include "setup/toolkit/browse/browse_time_range.h"

#include <time.h>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/time_ranges.h"

TTimeRangeListDlg::TTimeRangeListDlg(TFormPresenter* /*owner*/, TTimeRanges& timeRanges, int64_t preselectedId)
    : m_timeRanges(timeRanges), m_preselectedId(preselectedId) {
  // One column, no None button and no category caption; the closing row already offers the choice
  // that means no range.
  Init(BrowseText::TimeRanges, false, false, false, 0);
  ShowSearchPanel();
}

void TTimeRangeListDlg::FillList(TListViewState& listView, bool /*first*/) {
  // One clock reading feeds both pickers, so date and time cannot fall on different sides of
  // midnight.
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 11 become 2026 and
  // 12.
  Form().Get<TDateTimePickerState>("DTDate").Date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  Form().Get<TDateTimePickerState>("DTTime").Time = {local.tm_hour, local.tm_min, local.tm_sec, 0};

  const TTimeRangeList& ranges = m_timeRanges.TimeRanges;
  for (int32_t i = 0; i < ranges.Count(); ++i) {
    TTimeRange* range = ranges.At(i);
    TListItem& item = listView.Add();
    item.Caption = range->Name;
    item.Data = range;
    // The Selected() test lets the first match win, should an id occur twice.
    if (m_preselectedId != REST_OF_TIME_ID && range->TimeRangeID == m_preselectedId && listView.Selected() == nullptr) {
      item.Selected = true;
      item.Focused = true;
    }
  }
  TListItem& rest = listView.Add();
  rest.Caption = TaviSetString(BrowseText::RestOfTime);
  // Reached for the rest-of-time id and for an id no range has: with ranges 5 and 6, a preselected
  // 9 lands here.
  if (listView.Selected() == nullptr) {
    rest.Selected = true;
    rest.Focused = true;
  }
}

void TTimeRangeListDlg::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  m_selectedId = item != nullptr && item->Data != nullptr ? static_cast<TTimeRange*>(item->Data)->TimeRangeID
                                                          : REST_OF_TIME_ID;
}

// Searches to the minute: 10:15:59.999 is looked up as 10:15.
void TTimeRangeListDlg::SearchTime(TListViewState& listView, int year, int month, int day, int weekday, int hour,
                                   int minute, int /*second*/, int /*millisecond*/) {
  TQsmSystemTime moment;
  moment.Year = static_cast<uint32_t>(year);
  moment.Month = static_cast<uint32_t>(month);
  moment.Day = static_cast<uint32_t>(day);
  moment.DayOfWeek = static_cast<uint32_t>(weekday);
  moment.Hour = static_cast<uint32_t>(hour);
  moment.Minute = static_cast<uint32_t>(minute);
  const int64_t id = m_timeRanges.TimeRanges.FindActive(moment, m_timeRanges.Holidays, m_timeRanges.Vacations);
  // Stays null when no range is active, and FindData(nullptr) then hits the closing row.
  TTimeRange* range = nullptr;
  if (id != REST_OF_TIME_ID) m_timeRanges.TimeRanges.FindByID(id, range);
  listView.SelectOnly(listView.FindData(range));
  listView.MakeVisible(listView.Selected());
  Form().ActiveControl = "ListView";
}
