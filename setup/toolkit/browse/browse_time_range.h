// TTimeRangeListDlg: the setup's time ranges and "rest of time", with the search
// for the time range that handles a moment.
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_list.h"

class TTimeRanges;

class TTimeRangeListDlg : public TDlgBrowseList {
 public:
  TTimeRangeListDlg(TFormPresenter* owner, TTimeRanges& timeRanges, int64_t preselectedId);

  // After OK the chosen time range's id, 0 for "rest of time".
  int64_t SelectedId() const { return m_selectedId; }

 protected:
  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;
  int CompareTexts(const std::string& /*a*/, const std::string& /*b*/) override { return 0; }
  void SearchTime(TListViewState& listView, int year, int month, int day, int weekday, int hour, int minute,
                  int second, int millisecond) override;

 private:
  TTimeRanges& m_timeRanges;
  int64_t m_preselectedId;
  int64_t m_selectedId = 0;
};
