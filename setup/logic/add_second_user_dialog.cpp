/*
 * Offers the operators of the setup that can still be added as second users of one user.
 * FormActivate rebuilds the list from the setup, and SelectedNames reads the chosen captions back.
 * Nothing is written to the user here; the caller acts on the returned names.
 */
#include "setup/logic/add_second_user_dialog.h"

#include "setup/toolkit/form_building.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"
#include "setupmodel/users.h"

namespace {

constexpr char kList[] = "US_LB_User";

}  // namespace

TAddSecondUserDlg::TAddSecondUserDlg(CServerSetupObject& setup, CUser& user)
    : TFormPresenter("TAddSecondUserDlg"), m_setup(setup), m_user(user) {
  TFormState& form = Form();
  form.Caption = "User selection";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 260;
  form.ClientHeight = 300;
  AddCaptioned<TGroupBoxState>(form, "US_GB_Users", "", "System users");
  auto& list = form.Add<TListViewState>(kList, "US_GB_Users");
  list.Columns = {{"", 200, TAlignment::Left, true}};
  list.ShowColumnHeaders = false;
  list.MultiSelect = true;
  list.ReadOnly = true;
  // The buttons carry their modal results, so no click handlers are needed.
  AddCaptioned<TButtonState>(form, "US_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "US_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "US_BT_Ok";
  form.CancelButton = "US_BT_Cancel";
}

void TAddSecondUserDlg::FormActivate() {
  auto& list = Form().Get<TListViewState>(kList);
  list.Clear();
  CUserList& users = m_setup.Users();
  // Held until the method ends, so the user list stays locked during the whole walk.
  CAutoLock<CUserList> lock(users);
  users.ForEachUser([&](CGeneralUser& candidate) {
    // The address test skips the user itself, and the name test also skips a separate object that
    // bears the same name.
    if (&candidate == &m_user || UserNamesEqual(candidate.GetName(), m_user.GetName())) return;
    if (candidate.GetKind() != USER_KIND_OPERATOR) return;
    if (m_user.SecondUsers().FindByID(candidate.GetUserID()) != nullptr) return;
    list.Add().Caption = candidate.GetName();
  });
  Form().ActiveControl = kList;
}

std::vector<std::string> TAddSecondUserDlg::SelectedNames() {
  auto& list = Form().Get<TListViewState>(kList);
  std::vector<std::string> names;
  // Captions are the candidates' names, set in FormActivate.
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row)) names.push_back(row->Caption);
  return names;
}
