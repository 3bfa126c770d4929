// TAddSecondUserDlg ("User selection"): the operators that may become second
// users of one user: not that user, not yet chosen, of kind 1. Made for one use.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"

class CServerSetupObject;
class CUser;

class TAddSecondUserDlg : public TFormPresenter {
 public:
  TAddSecondUserDlg(CServerSetupObject& setup, CUser& user);
  // The names of the selected lines in list order.
  std::vector<std::string> SelectedNames();

 protected:
  void FormActivate() override;

 private:
  CServerSetupObject& m_setup;
  CUser& m_user;
};
