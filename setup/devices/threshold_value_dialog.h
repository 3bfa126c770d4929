// TQLTThresholdValueDlg: "QLT threshold value" of one threshold value of a
// QLT interface, or of the selected rows of the caller's list at once.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

class CThresholdValue;

class TQLTThresholdValueDlg : public TFormPresenter {
 public:
  TQLTThresholdValueDlg();

  // The value of the first selected row; the id of the interface that owns
  // the video inputs the values stand for (the crossbar; 0 for none); whether
  // several rows are edited; the caller's list, whose selected rows OK writes
  // (none: the value alone).
  void Edit(CThresholdValue* value, int64_t ownerId, bool multiMode, TListViewState* list);

 protected:
  void FormActivate() override;

 private:
  void Confirm();

  CThresholdValue* m_value = nullptr;
  int64_t m_ownerId = 0;
  bool m_multi = false;
  TListViewState* m_list = nullptr;
  // The operator changed the threshold in this showing.
  bool m_thresholdChanged = false;
};
