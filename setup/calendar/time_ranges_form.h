// TTimeRangesModel: the dialog "Time ranges" (form TTimeRangesForm), the list
// of the time model's time ranges in priority order with "rest of time" below
// the last. It adds, edits, removes and reorders time ranges in the time model
// itself, keeping their orders dense, and opens the company vacations, public
// holidays and the time range check.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"

class TTimeRange;
class TTimeRanges;

class TTimeRangesModel : public TFormPresenter {
 public:
  // Approves the removal of one time range (none: every removal is approved).
  using TRemovalCheck = std::function<bool(const TTimeRange&)>;
  // The time model is not owned.
  TTimeRangesModel(TTimeRanges& timeModel, TRemovalCheck removalCheck);

  bool Changed() const { return m_changed; }

  // Refills the list, selecting the time range with select's id (none: no selection).
  void FillTimeRangeList(const TTimeRange* select);
  void UpdateTimeRangeButtons();
  // Every time range's order becomes its index in the list.
  void RenumberTimeRanges();

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  // The time range of the selected item; none for "rest of time" or no selection.
  TTimeRange* SelectedTimeRange() const;
  int SelectedIndex() const;
  void SetButtons(int index);
  void AddTimeRange();
  void EditTimeRangeClick();
  void RemoveTimeRange();
  // Swaps the selected time range with its neighbour above (-1) or below (1).
  void MoveTimeRange(int step);
  void ListKeyDown(TFormEvent& event);

  TTimeRanges& m_timeModel;
  TRemovalCheck m_removalCheck;
  bool m_changed = false;
};

// Shows the dialog modally; answers whether the time model changed, whatever
// closed the dialog.
bool ShowTimeRanges(TTimeRanges& timeModel, TTimeRangesModel::TRemovalCheck removalCheck);
