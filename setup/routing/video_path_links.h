// The link list of the video path dialog: each row owns a heap copy of one
// video link as its data; Up and Down move the one selected row.
#pragma once

#include <string>
#include <string_view>

#include "setup/toolkit/list_view_and_buttons.h"

struct CVR_VideoLink;

inline CVR_VideoLink* RowLink(const TListItem& row) { return static_cast<CVR_VideoLink*>(row.Data); }

// Edit needs one selected row, Remove a selected row; Up and Down need more
// than one row and exactly one selected, Up not on the first row and Down
// not on the last.
class CQX_ListView_VRVP_VLs : public CQX_ListViewAndButtons {
 public:
  CQX_ListView_VRVP_VLs(TFormPresenter& form, std::string_view listView, std::string_view addButton,
                        std::string_view editButton, std::string_view removeButton, std::string_view upButton,
                        std::string_view downButton);
  void UpdateButtons(bool enable) override;
  // "IDVO ---> IDVI"; empty for a row without a link.
  std::string GetItemText(const TListItem& item) override;

  TButtonState* UpButton;
  TButtonState* DownButton;
};
