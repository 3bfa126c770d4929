// TTimeRangeSettingsModel: the dialog "Time range settings" (form
// TTimeRangeSettingsForm) that edits one time range of the setup's time
// model: its name, weekdays, public holidays and company vacations joined by
// "And" or "Except", and its quarter hours in two section grids (or the whole
// day). It writes into the time range only on an accepted OK, and only the
// fields that differ.
#pragma once

#include "base/bit_array.h"
#include "dialogs/common/form_presenter.h"
#include "setup/calendar/section_grid.h"
#include "setupmodel/time_ranges.h"

class TTimeRangeSettingsModel : public TFormPresenter {
 public:
  // Neither the time model nor the time range is owned; existing is false for
  // a time range that the caller just made.
  TTimeRangeSettingsModel(const TTimeRanges& timeModel, TTimeRange& timeRange, bool existing);

  // Set by the last OK when it wrote anything into the time range.
  bool Changed() const { return m_changed; }
  // The sections the grids edit, a copy of the time range's until OK.
  const TStaticBitArray<DAY_SECTION_COUNT>& WorkingSections() const { return m_sections; }
  const TSectionGrid& FirstGrid() const { return m_grid1; }
  const TSectionGrid& SecondGrid() const { return m_grid2; }

 protected:
  void FormCreate() override;

 private:
  void NameChange();
  void AutoNameClick();
  void WeekdayClick();
  void AllVacationsClick();
  void AllHolidaysClick();
  void WholeDayClick();
  void OkClick();
  // Refuses OK with an error and the focus on the control.
  void Refuse(uint32_t textId, const char* focus, bool secondLine = false);
  bool HasActiveTimes();
  bool HasActiveDays();
  void Store();
  void StoreIds(const char* list, TQsmSetupIDList& ids);
  template <class T>
  void StoreValue(T& field, const T& value);

  const TTimeRanges& m_timeModel;
  TTimeRange& m_timeRange;
  const bool m_existing;
  TStaticBitArray<DAY_SECTION_COUNT> m_sections;
  TSectionGrid m_grid1;
  TSectionGrid m_grid2;
  bool m_changed = false;
};

// Shows the dialog modally for the time range; true only when the user left
// it with OK and OK changed the time range.
bool EditTimeRange(const TTimeRanges& timeModel, TTimeRange& timeRange, bool existing);
