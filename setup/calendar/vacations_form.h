// TVacationsModel: the dialog "Company vacations" (form TVacationsForm) that
// defines the company vacations of the setup's time model: named periods of
// every year from a day and month to a day and month. It edits a copy of the
// model's vacation list and writes it back only on OK after a change.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/time_ranges.h"

// The longest vacation name, in bytes.
constexpr size_t VACATION_NAME_MAX = 63;

class TVacationsModel : public TFormPresenter {
 public:
  // The time model is not owned.
  explicit TVacationsModel(TTimeRanges& timeModel);

  bool Modified() const { return m_modified; }
  const TVacationList& WorkingList() const { return m_working; }

  // "New vacation", then "New vacation (1)", ... until no item has that caption.
  std::string NewVacationName() const;
  // "24. December": the day, the date separator, a blank and the month's long
  // name; a month outside 1..12 gives the day alone.
  std::string DayText(int day, int month) const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  TVacation* SelectedVacation() const;
  void SelectionChanged();
  void ShowVacation(const TVacation& vacation);
  void ClearEditor();
  void ApplyEditor();
  void UpdateListItem(TListItem& item);
  // The day field's value within its up-down's range (1 to the days of the
  // month beside it).
  int DayValue(const char* day) const;
  void ClampDay(const char* day);
  void MonthChanged(const char* month, const char* day);
  void AddVacation();
  void RemoveVacations();

  TTimeRanges& m_timeModel;
  TVacationList m_working;
  bool m_modified = false;
  int m_updating = 0;
};

// Shows the dialog for the time model; true only when it was left with OK
// after a change (the model's vacation list is then replaced).
bool ShowVacationsForm(TTimeRanges& timeModel);
