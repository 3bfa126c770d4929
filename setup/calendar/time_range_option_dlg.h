// TTimeRangeOptionItemDlg: the dialog "Time range option settings" that edits
// the two options the setup keeps per time range and for "rest of time". Made
// once at program start; the options dialog sets the item before each showing.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"

struct CTimeRangeOptionItem;
class TTimeRanges;

class TTimeRangeOptionItemDlg : public TFormPresenter {
 public:
  // The time model whose time ranges name the items, asked at each showing;
  // none: every item shows as "rest of time".
  using TTimeModelSource = std::function<const TTimeRanges*()>;
  explicit TTimeRangeOptionItemDlg(TTimeModelSource timeModel);

  // The item (not owned) that the next showing edits.
  void SetItem(CTimeRangeOptionItem* item) { m_item = item; }

 protected:
  void FormActivate() override;

 private:
  void FollowUnconditionalChange();

  TTimeModelSource m_timeModel;
  CTimeRangeOptionItem* m_item = nullptr;
};

// Shows the dialog for the item; true when OK wrote the check boxes into it.
bool EditTimeRangeOption(TTimeRangeOptionItemDlg& dialog, CTimeRangeOptionItem& item);
