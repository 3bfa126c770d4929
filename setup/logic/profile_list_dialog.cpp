#include "setup/logic/profile_list_dialog.h"

#include "dialogs/common/string_table.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/server_setup.h"

TProfileListDlg::TProfileListDlg(TLook look, TSetupSource setup)
    : TFormPresenter(look.FormName), m_look(std::move(look)), m_setup(std::move(setup)), m_list(Name("_LV_ProfileList")) {
  TFormState& form = Form();
  form.Caption = m_look.Caption;
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = m_look.ClientWidth;
  form.ClientHeight = 320;
  form.CancelButton = Name("_BT_Cancel");
  const std::string popup = Name("_PU_Profiles");
  const std::string buttons = Name("_P_Buttons");
  auto& list = form.Add<TListViewState>(m_list);
  list.Columns = m_look.Columns;
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = popup;
  form.Add<TPanelState>(buttons).Layout = TLayout::Columns;
  const std::pair<const char*, const char*> commands[] = {
      {"_BT_Add", "&Add ..."}, {"_BT_Edit", "&Edit ..."}, {"_BT_Remove", "&Remove"}, {"_BT_Ok", "&OK"},
      {"_BT_Cancel", "&Cancel"}};
  for (auto [suffix, caption] : commands)
    AddCaptioned<TButtonState>(form, Name(suffix).c_str(), buttons.c_str(), caption);
  form.Get<TButtonState>(Name("_BT_Ok")).ModalResult = ModalResult::Ok;
  form.Get<TButtonState>(Name("_BT_Cancel")).ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>(popup);
  const std::pair<std::string, const char*> items[] = {{Name("_PU_Edit"), "&Edit ..."},
                                                       {Name("_PU_Remove"), "&Remove"},
                                                       {"N1", "-"},
                                                       {Name("_PU_Activate"), "&Activate"},
                                                       {Name("_PU_Deactivate"), "&Deactivate"}};
  for (const auto& [name, caption] : items) AddCaptioned<TMenuItemState>(form, name.c_str(), popup.c_str(), caption);

  On(Name("_BT_Add"), TEventKind::Click, [this](TFormEvent&) { Add(); });
  On(Name("_BT_Edit"), TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On(Name("_BT_Remove"), TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On(Name("_PU_Edit"), TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On(Name("_PU_Remove"), TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On(Name("_PU_Activate"), TEventKind::Click, [this](TFormEvent&) { SetActive(true); });
  On(Name("_PU_Deactivate"), TEventKind::Click, [this](TFormEvent&) { SetActive(false); });
  On(popup, TEventKind::Popup, [this](TFormEvent&) {
    SelectFocusedRow(List());
    const bool selected = List().Selected() != nullptr;
    for (const char* item : {"_PU_Edit", "_PU_Remove", "_PU_Activate", "_PU_Deactivate"})
      Form().Get<TMenuItemState>(Name(item)).Enabled = selected;
  });
  On(m_list, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  On(m_list, TEventKind::Click, [this](TFormEvent&) { SelectFocusedRow(List()); });
  BindListCommands(*this, m_list, [this] { Add(); }, [this] { Edit(); }, [this] { Remove(); });
}

TListViewState& TProfileListDlg::List() { return Form().Get<TListViewState>(m_list); }

void TProfileListDlg::FormActivate() { FillList(); }

void TProfileListDlg::ShowRow(TListItem& row) {
  auto& profile = *static_cast<TRessource*>(row.Data);
  row.Caption = std::to_string(profile.GetGlobalID());
  row.SubItems = {profile.GetName(), profile.GetDescription()};
  for (int32_t count : Counts(profile)) AddNumberSubItem(row, count);
  row.Checked = profile.IsEnabled();
  row.StateIndex = profile.IsEnabled() ? 0 : -1;
}

void TProfileListDlg::FillList(const TRessource* select) {
  TListViewState& list = List();
  list.BeginUpdate();
  list.Clear();
  if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr) {
    TRessourceList& profiles = Profiles(*setup);
    TRessourceListLock lock(profiles);
    // The list's order is its ids' order.
    for (int32_t i = profiles.First(); i >= 0; i = profiles.Next(i)) {
      TListItem& row = list.Add();
      row.Data = profiles.At(i);
      ShowRow(row);
    }
  }
  TListItem* target = select != nullptr ? list.FindData(select) : list.Count() > 0 ? &list.Item(0) : nullptr;
  list.SelectOnly(target);
  list.EndUpdate();
  if (target != nullptr) list.MakeVisible(target);
  Form().ActiveControl = m_list;
  UpdateButtons();
}

void TProfileListDlg::UpdateButtons() {
  const bool enabled = List().Selected() != nullptr && (!m_look.EditNeedsFocus || Form().ActiveControl == m_list);
  Form().Get<TButtonState>(Name("_BT_Edit")).Enabled = enabled;
  Form().Get<TButtonState>(Name("_BT_Remove")).Enabled = enabled;
  Form().Get<TButtonState>(Name("_BT_Ok")).Enabled = true;
}

void TProfileListDlg::Remove() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (List().Selected() == nullptr || setup == nullptr) return;
  auto profileOf = [](const TListItem& row) { return static_cast<TRessource*>(row.Data); };
  ConfirmedRemove(
      *this, m_list,
      [this, profileOf](const TListItem& row) {
        const TRessource* profile = profileOf(row);
        return FormatText(TaviSetString(m_look.RemoveQuestion),
                          {profile != nullptr ? profile->GetName() : row.Caption,
                           profile != nullptr ? std::to_string(profile->GetGlobalID()) : std::string()});
      },
      [this, setup, profileOf](TListItem& row) {
        TRessource* profile = profileOf(row);
        row.Data = nullptr;
        if (profile != nullptr) Profiles(*setup).Remove(profile);
      },
      [this] { UpdateButtons(); },
      [this, setup, profileOf](TListItem& row, int) { return CheckAfterYes(*setup, profileOf(row)); });
}

void TProfileListDlg::SetActive(bool active) {
  TListViewState& list = List();
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row))
    if (auto* profile = static_cast<TRessource*>(row->Data)) {
      profile->SetEnabled(active);
      ShowRow(*row);
    }
  SelectFocusedRow(list);
  Form().ActiveControl = m_list;
  UpdateButtons();
}
