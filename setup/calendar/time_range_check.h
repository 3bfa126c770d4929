// TTimeRangeCheckModel: the dialog "Time range priority check  - highest to
// lowest " (form TTimeRangeCheckForm). The user types a date and a time in the
// regional short formats; Find shows that moment and the time range the
// server would have in force then: the first one of the list active at that
// moment, or "rest of time". It never writes into the time model.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"

class TTimeRanges;

class TTimeRangeCheckModel : public TFormPresenter {
 public:
  // The time model to search, asked at each Find; none searches nothing.
  using TTimeModelSource = std::function<const TTimeRanges*()>;
  explicit TTimeRangeCheckModel(TTimeModelSource timeModel);

 protected:
  void FormShow() override;

 private:
  void FindClick();

  TTimeModelSource m_timeModel;
};

// Shows the check modally for the time model.
void ShowTimeRangeCheck(const TTimeRanges& timeModel);
