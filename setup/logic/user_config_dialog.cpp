#include "setup/logic/user_config_dialog.h"

#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/logic/add_second_user_dialog.h"
#include "setup/logic/new_password_dialog.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setupmodel/edit/user_edit.h"
#include "setupmodel/lock_order.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"
#include "setupmodel/users.h"

namespace {

constexpr char kUserList[] = "UC_LB_UserList";
constexpr char kProfile[] = "UC_E_RightProfile";
constexpr uint32_t kWrongData = 10084;
constexpr int kAdministratorBit = 8;
constexpr int64_t kSysAdminID = 1;

uint32_t Bit(int bit) { return 1u << bit; }

}  // namespace

const TUserConfigDlg::TRightBox TUserConfigDlg::kRightBoxes[13] = {
    {"UC_CB_Setup", 1, "Setup"},
    {"UC_CB_Supervisor", 8, "Administrator"},
    {"UC_CB_MultiLogin", 9, "Multilogin"},
    {"UC_CB_AccessDatabase", 10, "Database access"},
    {"UC_CB_ControlDatabase", 11, "Database control"},
    {"UC_CB_Generic1", 12, nullptr},
    {"UC_CB_Generic2", 13, nullptr},
    {"UC_CB_Generic3", 14, nullptr},
    {"UC_CB_Generic4", 15, nullptr},
    {"UC_CB_Generic5", 16, nullptr},
    {"UC_CB_DirectActions", 17, "Direct actions"},
    {"UC_CB_SpecialActions", 18, "Special actions"},
    {"UC_CB_AlarmActions", 20, "Alarm actions"},
};

TUserConfigDlg::TUserConfigDlg(const TFormRegistry& forms) : TFormPresenter(kUserConfigDialogName), m_forms(forms) {
  TFormState& form = Form();
  form.Caption = "User configuration";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 420;

  AddCaptioned<TGroupBoxState>(form, "UC_GB_Administration", "", "Access authorization");
  form.Add<TPanelState>("UC_P_Rights", "UC_GB_Administration").Layout = TLayout::Columns;
  form.Add<TPanelState>("UC_P_Fixed", "UC_P_Rights");
  AddCaptioned<TGroupBoxState>(form, "GB_GenericRights", "UC_P_Rights", "Generic Rights");
  for (const TRightBox& box : kRightBoxes) {
    const bool generic = box.Caption == nullptr;
    auto& check = AddCaptioned<TCheckBoxState>(form, box.Name, generic ? "GB_GenericRights" : "UC_P_Fixed",
                                               generic ? "" : box.Caption);
    check.Enabled = false;
  }
  AddCaptioned<TLabelState>(form, "UC_L_RightProfile", "UC_GB_Administration", "Right profile:").FocusControl = kProfile;
  form.Add<TEditState>(kProfile, "UC_GB_Administration").ReadOnly = true;
  AddCaptioned<TButtonState>(form, "UC_BT_RightProfile", "UC_GB_Administration", "...");

  AddCaptioned<TGroupBoxState>(form, "UC_GB_SecondUsers", "", "Force presence of a second user");
  AddCaptioned<TLabelState>(form, "UC_L_UserList", "UC_GB_SecondUsers", "List of second users:");
  auto& users = form.Add<TListViewState>(kUserList, "UC_GB_SecondUsers");
  users.Columns = {{"", 200, TAlignment::Left, true}};
  users.ShowColumnHeaders = false;
  users.MultiSelect = true;
  users.ReadOnly = true;
  users.Bounds.Height = 90;
  AddCaptioned<TButtonState>(form, "UC_BT_Add", "UC_GB_SecondUsers", "Add ...");
  AddCaptioned<TButtonState>(form, "UC_BT_Delete", "UC_GB_SecondUsers", "Delete");
  AddCaptioned<TButtonState>(form, "UC_BT_DeleteAll", "UC_GB_SecondUsers", "Delete all");

  AddCaptioned<TButtonState>(form, "UC_BT_Password", "", "&Password");
  AddCaptioned<TButtonState>(form, "UC_BT_Ok", "", "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "UC_BT_Cancel", "", "&Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "UC_BT_Ok";
  form.CancelButton = "UC_BT_Cancel";

  On("UC_BT_RightProfile", TEventKind::Click, [this](TFormEvent&) { ChooseRightProfile(); });
  On("UC_BT_Password", TEventKind::Click, [this](TFormEvent&) { ChangePassword(); });
  On("UC_BT_Add", TEventKind::Click, [this](TFormEvent&) { AddSecondUsers(); });
  On("UC_BT_Delete", TEventKind::Click, [this](TFormEvent&) { RemoveSecondUsers(false); });
  On("UC_BT_DeleteAll", TEventKind::Click, [this](TFormEvent&) { RemoveSecondUsers(true); });
  On("UC_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kUserList, TEventKind::Enter, [this](TFormEvent&) { UpdateDeleteButtons(); });
  On(kUserList, TEventKind::Click, [this](TFormEvent&) { UpdateDeleteButtons(); });
  On(kUserList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateDeleteButtons(); });
  On(kUserList, TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key == VirtualKey::Insert) {
      event.Key = 0;
      if (Form().Get<TButtonState>("UC_BT_Add").Enabled) AddSecondUsers();
    } else if (event.Key == VirtualKey::Delete) {
      event.Key = 0;
      RemoveSecondUsers(false);
    }
  });
}

void TUserConfigDlg::SetUser(CQX_SetupObjectManager* manager, CGeneralUser* user) {
  Manager = manager;
  Current = user;
  ChosenProfileID = user != nullptr && user->GetConfiguredRightProfile() != nullptr ? user->GetRightProfileID() : 0;
}

void TUserConfigDlg::ShowRightProfile() {
  CServerSetupObject* setup = Current != nullptr ? Current->GetSetup() : nullptr;
  CRightProfile* profile = ChosenProfileID != 0 && setup != nullptr ? setup->RightProfiles().Find(ChosenProfileID) : nullptr;
  Form().Get<TEditState>(kProfile).Text = profile != nullptr ? profile->GetName() : std::string();
}

void TUserConfigDlg::SetEditable(bool on) {
  TFormState& form = Form();
  for (const TRightBox& box : kRightBoxes) form.Get<TCheckBoxState>(box.Name).Enabled = on;
  form.Control(kUserList).Enabled = on;
  for (const char* name : {"UC_BT_Add", "UC_BT_Delete", "UC_BT_DeleteAll", kProfile, "UC_BT_RightProfile"})
    form.Control(name).Enabled = on;
  Editable = on;
  UpdateDeleteButtons();
}

void TUserConfigDlg::UpdateDeleteButtons() {
  if (Manager == nullptr || !Editable) return;
  const bool selected = Form().Get<TListViewState>(kUserList).Selected() != nullptr;
  Form().Get<TButtonState>("UC_BT_Delete").Enabled = selected;
  Form().Get<TButtonState>("UC_BT_DeleteAll").Enabled = selected;
}

void TUserConfigDlg::FormActivate() {
  if (Manager == nullptr || Current == nullptr) return;
  TFormState& form = Form();
  // "User configuration (<name>)", also when shown before for another user.
  std::string& caption = form.Caption;
  const size_t open = caption.find('(');
  if (open != std::string::npos) caption.resize(open > 0 && caption[open - 1] == ' ' ? open - 1 : open);
  caption += " (" + Current->GetName() + ")";

  CServerSetupObject* setup = Current->GetSetup();
  for (int i = 0; i < 5; ++i)
    form.Get<TCheckBoxState>(kRightBoxes[5 + i].Name).Caption = setup != nullptr ? setup->GenericRights.Names[i] : "";

  uint32_t rights = static_cast<uint32_t>(Current->GetAccessProfile());
  if (Current->GetKind() == USER_KIND_SYSADMIN) rights |= ~kKeptBits;
  for (const TRightBox& box : kRightBoxes) form.Get<TCheckBoxState>(box.Name).SetChecked((rights & Bit(box.Bit)) != 0);
  ShowRightProfile();

  auto& names = form.Get<TListViewState>(kUserList);
  names.BeginUpdate();
  names.Clear();
  bool repaired = false;
  auto* user = dynamic_cast<CUser*>(Current);
  if (user != nullptr && Current->GetUserID() != kSysAdminID && Current->GetKind() == USER_KIND_OPERATOR) {
    CSecondUserList& seconds = user->SecondUsers();
    TSecondUserListLock lock(setup, seconds);
    seconds.ForEach([&](CSecondUser* entry) {
      // An entry whose user left the setup is repaired away.
      CGeneralUser* second = entry->GetUser();
      if (second != nullptr && setup != nullptr && setup->Users().FindByID(second->GetUserID()) == second) {
        names.Add().Caption = second->GetName();
        return;
      }
      TUserEdit::DropSecondUser(*entry);
      TUserEdit::RemoveSecondUserEntry(seconds, entry);
      repaired = true;
    });
  }
  names.EndUpdate();
  if (repaired) WarningDialogById(0, kWrongData, 0, ButtonsOK, 0);

  form.ActiveControl = "UC_BT_Ok";
  SetEditable(false);
  if (Current->GetUserID() == Manager->LoginUserID) return;
  if (Manager->LoginUserID == kSysAdminID)
    SetEditable(true);
  else if (Manager->LoginMayAdministerUsers() && (rights & Bit(kAdministratorBit)) == 0)
    SetEditable(true);
  UpdateDeleteButtons();
}

void TUserConfigDlg::ChooseRightProfile() {
  int32_t id = ChosenProfileID;
  if (!BrowseRightProfile(this, id)) return;
  ChosenProfileID = id;
  ShowRightProfile();
}

void TUserConfigDlg::ChangePassword() {
  auto* dialog = m_forms.FindAs<TNewPasswordDlg>(kNewPasswordDialogName);
  if (dialog == nullptr || Current == nullptr) return;
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  TUserEdit::SetPassword(*Current, dialog->Password());
}

void TUserConfigDlg::AddSecondUsers() {
  auto* user = dynamic_cast<CUser*>(Current);
  CServerSetupObject* setup = Current != nullptr ? Current->GetSetup() : nullptr;
  if (user == nullptr || setup == nullptr) return;
  TAddSecondUserDlg selection(*setup, *user);
  if (DialogServices().ShowModal(selection) == ModalResult::Ok) {
    auto& names = Form().Get<TListViewState>(kUserList);
    CUserList& users = setup->Users();
    CAutoLock<CUserList> lock(users);
    for (const std::string& name : selection.SelectedNames()) {
      CGeneralUser* second = users.FindByName(name);
      if (second == nullptr || second->GetKind() != USER_KIND_OPERATOR) continue;
      names.Add().Caption = name;
      TUserEdit::AddSecondUser(user->SecondUsers(), *second);
    }
  }
  UpdateDeleteButtons();
}

void TUserConfigDlg::RemoveSecondUsers(bool all) {
  auto& button = Form().Get<TButtonState>(all ? "UC_BT_DeleteAll" : "UC_BT_Delete");
  auto* user = dynamic_cast<CUser*>(Current);
  CServerSetupObject* setup = Current != nullptr ? Current->GetSetup() : nullptr;
  if (!button.Enabled || !Form().IsUsable(button.Name) || user == nullptr || setup == nullptr) return;
  auto& names = Form().Get<TListViewState>(kUserList);
  names.BeginUpdate();
  for (int i = names.Count() - 1; i >= 0; --i) {
    TListItem& line = names.Item(i);
    if (!all && !line.Selected) continue;
    CGeneralUser* second = setup->Users().FindByName(line.Caption);
    if (second == nullptr || second->GetKind() != USER_KIND_OPERATOR) continue;
    TUserEdit::RemoveSecondUser(user->SecondUsers(), *second);
    names.Delete(line);
  }
  names.EndUpdate();
  UpdateDeleteButtons();
}

void TUserConfigDlg::OkClick() {
  if (Current == nullptr) return;
  TUserValues values = Current->Values();
  if (Current->GetKind() != USER_KIND_SYSADMIN) {
    TUserEdit::SetRightProfile(*Current, ChosenProfileID);
    values = Current->Values();
    uint32_t rights = static_cast<uint32_t>(values.AccessProfile) & kKeptBits;
    for (const TRightBox& box : kRightBoxes)
      if (Form().Get<TCheckBoxState>(box.Name).Checked()) rights |= Bit(box.Bit);
    values.AccessProfile = static_cast<int32_t>(rights);
  }
  values.Modified = true;
  values.Configured = true;
  Current->TakeValues(values);
  Current->ComputeChecksum();
}
