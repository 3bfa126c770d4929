#include "setup/logic/state_profile_list_dialog.h"

#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "setup/shell/toolkit/form_building.h"
#include "setup/shell/toolkit/key_helpers.h"
#include "setup/shell/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"

namespace {

constexpr char kList[] = "SP_LV_ProfileList";
constexpr uint32_t kRemoveQuestion = 10468;

CStateProfile* ProfileOf(const TListItem& row) { return static_cast<CStateProfile*>(row.Data); }

void ShowRow(TListItem& row, CStateProfile& profile) {
  row.Caption = std::to_string(profile.GetGlobalID());
  row.SubItems = {profile.GetName(), profile.GetDescription()};
  for (int32_t count : {profile.VideoOutputs().Count(), profile.OutputContacts().Count(), profile.PTZHeads().Count(),
                        profile.VideoSensors().Count()})
    AddNumberSubItem(row, count);
  row.Checked = profile.IsEnabled();
  row.StateIndex = profile.IsEnabled() ? 0 : -1;
  row.Data = &profile;
}

}  // namespace

TStateProfileListDlg::TStateProfileListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TFormPresenter(kStateProfileListDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "State profiles";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 680;
  form.ClientHeight = 320;
  form.CancelButton = "SP_BT_Cancel";
  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"ID", 60},           {"Name", 100},      {"Description", 100},  {"Video outputs", 100},
                  {"Digital outputs", 100}, {"PTZ heads", 70}, {"Video sensors", 100}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "SP_PU_Profiles";
  form.Add<TPanelState>("SP_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "SP_BT_Add", "SP_P_Buttons", "&Add ...");
  AddCaptioned<TButtonState>(form, "SP_BT_Edit", "SP_P_Buttons", "&Edit ...");
  AddCaptioned<TButtonState>(form, "SP_BT_Remove", "SP_P_Buttons", "&Remove");
  AddCaptioned<TButtonState>(form, "SP_BT_Ok", "SP_P_Buttons", "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "SP_BT_Cancel", "SP_P_Buttons", "&Cancel").ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>("SP_PU_Profiles");
  AddCaptioned<TMenuItemState>(form, "SP_PU_Edit", "SP_PU_Profiles", "&Edit ...");
  AddCaptioned<TMenuItemState>(form, "SP_PU_Remove", "SP_PU_Profiles", "&Remove");
  AddCaptioned<TMenuItemState>(form, "N1", "SP_PU_Profiles", "-");
  AddCaptioned<TMenuItemState>(form, "SP_PU_Activate", "SP_PU_Profiles", "&Activate");
  AddCaptioned<TMenuItemState>(form, "SP_PU_Deactivate", "SP_PU_Profiles", "&Deactivate");

  On("SP_BT_Add", TEventKind::Click, [this](TFormEvent&) { Add(); });
  On("SP_BT_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("SP_BT_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("SP_PU_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("SP_PU_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("SP_PU_Activate", TEventKind::Click, [this](TFormEvent&) { SetActive(true); });
  On("SP_PU_Deactivate", TEventKind::Click, [this](TFormEvent&) { SetActive(false); });
  On("SP_PU_Profiles", TEventKind::Popup, [this](TFormEvent&) {
    SelectFocusedRow(List());
    const bool selected = List().Selected() != nullptr;
    for (const char* item : {"SP_PU_Edit", "SP_PU_Remove", "SP_PU_Activate", "SP_PU_Deactivate"})
      Form().Get<TMenuItemState>(item).Enabled = selected;
  });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  On(kList, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(List()); });
  BindListCommands(*this, kList, [this] { Add(); }, [this] { Edit(); }, [this] { Remove(); });
}

TListViewState& TStateProfileListDlg::List() { return Form().Get<TListViewState>(kList); }

void TStateProfileListDlg::FormActivate() { FillList(); }

void TStateProfileListDlg::FillList(const CStateProfile* select) {
  TListViewState& list = List();
  list.BeginUpdate();
  list.Clear();
  if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr) {
    CStateProfileList& profiles = setup->StateProfiles();
    TRessourceListLock lock(profiles);
    profiles.ForEach([&list](CStateProfile& profile) { ShowRow(list.Add(), profile); });
  }
  TListItem* target = select != nullptr ? list.FindData(select) : list.Count() > 0 ? &list.Item(0) : nullptr;
  list.SelectOnly(target);
  list.EndUpdate();
  if (target != nullptr) list.MakeVisible(target);
  Form().ActiveControl = kList;
  UpdateButtons();
}

// Unlike the right profiles' list, the focus does not matter here.
void TStateProfileListDlg::UpdateButtons() {
  const bool selected = List().Selected() != nullptr;
  Form().Get<TButtonState>("SP_BT_Edit").Enabled = selected;
  Form().Get<TButtonState>("SP_BT_Remove").Enabled = selected;
  Form().Get<TButtonState>("SP_BT_Ok").Enabled = true;
}

void TStateProfileListDlg::Add() {
  RunAddDialog(*this, kList, m_forms.FindAs<TStateProfileDlg>(kStateProfileDialogName),
               [this](const CStateProfile* made) { FillList(made); });
}

void TStateProfileListDlg::Edit() {
  RunEditDialog(*this, kList, m_forms.FindAs<TStateProfileDlg>(kStateProfileDialogName),
                [](TListItem& row) { ShowRow(row, *ProfileOf(row)); });
}

void TStateProfileListDlg::Remove() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (List().Selected() == nullptr || setup == nullptr) return;
  ConfirmedRemove(
      *this, kList,
      [](const TListItem& row) {
        const CStateProfile* profile = ProfileOf(row);
        return FormatText(TaviSetString(kRemoveQuestion),
                          {profile != nullptr ? profile->GetName() : row.Caption,
                           profile != nullptr ? std::to_string(profile->GetGlobalID()) : std::string()});
      },
      [setup](TListItem& row) {
        CStateProfile* profile = ProfileOf(row);
        row.Data = nullptr;
        if (profile != nullptr) setup->StateProfiles().Remove(profile);
      },
      [this] { UpdateButtons(); });
}

void TStateProfileListDlg::SetActive(bool active) {
  TListViewState& list = List();
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (CStateProfile* profile = ProfileOf(*row)) {
      profile->SetEnabled(active);
      ShowRow(*row, *profile);
    }
  SelectFocusedRow(list);
  Form().ActiveControl = kList;
  UpdateButtons();
}
