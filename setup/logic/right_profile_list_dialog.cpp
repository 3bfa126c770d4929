#include "setup/logic/right_profile_list_dialog.h"

#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "setup/shell/reference_checks.h"
#include "setup/shell/toolkit/form_building.h"
#include "setup/shell/toolkit/key_helpers.h"
#include "setup/shell/toolkit/taviset_string.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kList[] = "RP_LV_ProfileList";
constexpr uint32_t kRemoveQuestion = 10470;

void ShowRow(TListItem& row, CRightProfile& profile) {
  row.Caption = std::to_string(profile.GetGlobalID());
  row.SubItems = {profile.GetName(), profile.GetDescription()};
  for (int32_t count : {profile.VideoInputs().Count(), profile.VideoOutputs().Count(),
                        profile.OutputContacts().Count(), profile.PTZHeads().Count(), profile.VideoSensors().Count()})
    AddNumberSubItem(row, count);
  row.Checked = profile.IsEnabled();
  row.StateIndex = profile.IsEnabled() ? 0 : -1;
  row.Data = &profile;
}

}  // namespace

TRightProfileListDlg::TRightProfileListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TFormPresenter(kRightProfileListDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Right profiles";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 620;
  form.ClientHeight = 320;
  form.CancelButton = "RP_BT_Cancel";
  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"ID", 60},          {"Name", 100},    {"Description", 70}, {"Video inputs", 70},
                  {"Video outputs", 80}, {"Outputs", 60}, {"PTZ heads", 70},   {"Video sensors", 90}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "RP_PU_Profiles";
  form.Add<TPanelState>("RP_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "RP_BT_Add", "RP_P_Buttons", "&Add ...");
  AddCaptioned<TButtonState>(form, "RP_BT_Edit", "RP_P_Buttons", "&Edit ...");
  AddCaptioned<TButtonState>(form, "RP_BT_Remove", "RP_P_Buttons", "&Remove");
  AddCaptioned<TButtonState>(form, "RP_BT_Ok", "RP_P_Buttons", "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "RP_BT_Cancel", "RP_P_Buttons", "&Cancel").ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>("RP_PU_Profiles");
  AddCaptioned<TMenuItemState>(form, "RP_PU_Edit", "RP_PU_Profiles", "&Edit ...");
  AddCaptioned<TMenuItemState>(form, "RP_PU_Remove", "RP_PU_Profiles", "&Remove");
  AddCaptioned<TMenuItemState>(form, "N1", "RP_PU_Profiles", "-");
  AddCaptioned<TMenuItemState>(form, "RP_PU_Activate", "RP_PU_Profiles", "&Activate");
  AddCaptioned<TMenuItemState>(form, "RP_PU_Deactivate", "RP_PU_Profiles", "&Deactivate");

  On("RP_BT_Add", TEventKind::Click, [this](TFormEvent&) { Add(); });
  On("RP_BT_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("RP_BT_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("RP_PU_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("RP_PU_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("RP_PU_Activate", TEventKind::Click, [this](TFormEvent&) { SetActive(true); });
  On("RP_PU_Deactivate", TEventKind::Click, [this](TFormEvent&) { SetActive(false); });
  On("RP_PU_Profiles", TEventKind::Popup, [this](TFormEvent&) {
    SelectFocusedRow(List());
    const bool selected = List().Selected() != nullptr;
    for (const char* item : {"RP_PU_Edit", "RP_PU_Remove", "RP_PU_Activate", "RP_PU_Deactivate"})
      Form().Get<TMenuItemState>(item).Enabled = selected;
  });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  On(kList, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(List()); });
  BindListCommands(*this, kList, [this] { Add(); }, [this] { Edit(); }, [this] { Remove(); });
}

TListViewState& TRightProfileListDlg::List() { return Form().Get<TListViewState>(kList); }

TRightProfileDlg* TRightProfileListDlg::Dialog() const {
  return m_forms.FindAs<TRightProfileDlg>(kRightProfileDialogName);
}

CRightProfile* TRightProfileListDlg::ProfileOf(const TListItem& row) { return static_cast<CRightProfile*>(row.Data); }

void TRightProfileListDlg::FormActivate() { FillList(); }

void TRightProfileListDlg::FillList(const CRightProfile* select) {
  TListViewState& list = List();
  list.BeginUpdate();
  list.Clear();
  if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr) {
    CRightProfileList& profiles = setup->RightProfiles();
    TRessourceListLock lock(profiles);
    // The list's order is its ids' order.
    profiles.ForEach([&list](CRightProfile& profile) { ShowRow(list.Add(), profile); });
  }
  TListItem* target = select != nullptr ? list.FindData(select) : list.Count() > 0 ? &list.Item(0) : nullptr;
  list.SelectOnly(target);
  list.EndUpdate();
  if (target != nullptr) list.MakeVisible(target);
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TRightProfileListDlg::UpdateButtons() {
  const bool enabled = List().Selected() != nullptr && Form().ActiveControl == kList;
  Form().Get<TButtonState>("RP_BT_Edit").Enabled = enabled;
  Form().Get<TButtonState>("RP_BT_Remove").Enabled = enabled;
  Form().Get<TButtonState>("RP_BT_Ok").Enabled = true;
}

void TRightProfileListDlg::Add() {
  RunAddDialog(*this, kList, Dialog(), [this](const CRightProfile* made) { FillList(made); });
}

void TRightProfileListDlg::Edit() {
  RunEditDialog(*this, kList, Dialog(), [](TListItem& row) { ShowRow(row, *ProfileOf(row)); });
}

void TRightProfileListDlg::Remove() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (List().Selected() == nullptr || setup == nullptr) return;
  ConfirmedRemove(
      *this, kList,
      [](const TListItem& row) {
        const CRightProfile* profile = ProfileOf(row);
        return FormatText(TaviSetString(kRemoveQuestion),
                          {profile != nullptr ? profile->GetName() : row.Caption,
                           profile != nullptr ? std::to_string(profile->GetGlobalID()) : std::string()});
      },
      [setup](TListItem& row) {
        CRightProfile* profile = ProfileOf(row);
        row.Data = nullptr;
        if (profile != nullptr) setup->RightProfiles().Remove(profile);
      },
      [this] { UpdateButtons(); },
      [setup](TListItem& row) { return CheckRightProfileInUsers(*setup, ProfileOf(row)); });
}

void TRightProfileListDlg::SetActive(bool active) {
  TListViewState& list = List();
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (CRightProfile* profile = ProfileOf(*row)) {
      profile->SetEnabled(active);
      ShowRow(*row, *profile);
    }
  SelectFocusedRow(list);
  Form().ActiveControl = kList;
  UpdateButtons();
}
