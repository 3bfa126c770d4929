// THolidaysModel: the dialog "Public holidays" (form THolidaysForm) that
// defines the public holidays of the setup's time model. It edits a copy of
// the model's holiday list and writes it back only on OK after a change; it
// imports and exports holiday definition files (holiday_file.h).
#pragma once

#include <memory>
#include <string>

#include "base/profile_file.h"
#include "dialogs/common/form_presenter.h"
#include "setupmodel/time_ranges.h"

class THolidaysModel : public TFormPresenter {
 public:
  // The time model is not owned.
  explicit THolidaysModel(TTimeRanges& timeModel);

  bool Modified() const { return m_modified; }
  const THolidayList& WorkingList() const { return m_working; }

  // "New holiday", then "New holiday (1)", ... until no item has that caption.
  std::string NewHolidayName() const;
  void ImportHolidayDefinitions(const std::string& path);
  void ExportHolidayDefinitions();

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  void SelectionChanged();
  void ShowHoliday(const THoliday& holiday);
  void ClearEditor();
  void ClearKindControls();
  void ApplyEditor();
  // A number field's value: its text brought into its up-down's range (text
  // that is no number gives the minimum).
  int NumberValue(const char* edit) const;
  // The day field's maximum: the days of the month shown beside it.
  int DayMaximum(const char* edit) const;
  // The day field's up-down takes that maximum.
  void FollowMonth(const char* day);
  void ClampNumber(const char* edit);
  void MonthChanged(const char* month, const char* day);
  void AddHoliday();
  void RemoveHolidays();
  // Gives the holiday the next id and inserts it into the working list.
  THoliday* TakeIntoList(std::unique_ptr<THoliday> holiday);
  THoliday* SelectedHoliday() const;
  TListItem& AddItem(THoliday* holiday);
  void Error(const std::string& text);

  TTimeRanges& m_timeModel;
  THolidayList m_working;
  bool m_modified = false;
  int m_updating = 0;
};

// Shows the dialog for the time model; true only when it was left with OK
// after a change (the model's holiday list is then replaced).
bool ShowHolidaysForm(TTimeRanges& timeModel);
