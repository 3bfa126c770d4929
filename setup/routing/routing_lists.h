// The two lists of the video routing dialog: remote monitor groups and video
// paths; a row's data is the group or path of the working copy it shows.
#pragma once

#include <string>
#include <string_view>

#include "setup/toolkit/list_view_and_buttons.h"

// "invalid" when not valid, else "inactive" when not active, else "ok".
std::string RoutingStatusText(bool valid, bool active);

// Edit needs one selected row, Remove a selected row.
class CQX_ListView_VR_MGs : public CQX_ListViewAndButtons {
 public:
  CQX_ListView_VR_MGs(TFormPresenter& form, std::string_view listView, std::string_view addButton,
                      std::string_view editButton, std::string_view removeButton);
};

// As the group list, and Add only while the group list has rows: a path
// needs a group to end at.
class CQX_ListView_VR_VPs : public CQX_ListViewAndButtons {
 public:
  CQX_ListView_VR_VPs(TFormPresenter& form, std::string_view listView, std::string_view groupList,
                      std::string_view addButton, std::string_view editButton, std::string_view removeButton);
  void UpdateButtons(bool enable) override;

  TListViewState* GroupList;
};
