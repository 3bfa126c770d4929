#include "setup/logic/named_action_list_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "server/match/named_actions.h"
#include "setup/logic/list_fill.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr char kList[] = "NA_LV_Actions";
constexpr uint32_t kRemoveQuestion = 10294;

const char* Mark(bool flag) { return flag ? "X" : " "; }

void ShowRow(TListItem& row, TNamedAction& action) {
  bool log = false, user = false, taviCom = false;
  action.GetSwitches(log, user, taviCom);
  row.Caption = action.GetName();
  row.SubItems = {Mark(log), Mark(user), Mark(taviCom)};
  row.Data = &action;
}

}  // namespace

TNamedActionListDlg::TNamedActionListDlg(const TFormRegistry& forms, TNamedActionSource actions)
    : TFormPresenter(kNamedActionListDialogName), m_forms(forms), m_actions(std::move(actions)) {
  TFormState& form = Form();
  form.Caption = "Named actions";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 480;
  form.ClientHeight = 300;
  form.CancelButton = "NA_BT_Cancel";
  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"Name", 190}, {"Log into database", 100}, {"Notify user", 80}, {"Notify TaviCom", 90}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "NA_PU_Actions";
  form.Add<TPanelState>("NA_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "NA_BT_Add", "NA_P_Buttons", "Add ...");
  AddCaptioned<TButtonState>(form, "NA_BT_Edit", "NA_P_Buttons", "Edit ...");
  AddCaptioned<TButtonState>(form, "NA_BT_Remove", "NA_P_Buttons", "Remove");
  AddCaptioned<TButtonState>(form, "NA_BT_Ok", "NA_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "NA_BT_Cancel", "NA_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>("NA_PU_Actions");
  AddCaptioned<TMenuItemState>(form, "NA_PU_Edit", "NA_PU_Actions", "&Edit ...");
  AddCaptioned<TMenuItemState>(form, "NA_PU_Remove", "NA_PU_Actions", "&Remove");

  On("NA_BT_Add", TEventKind::Click, [this](TFormEvent&) { Add(); });
  On("NA_BT_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("NA_BT_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("NA_PU_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("NA_PU_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("NA_PU_Actions", TEventKind::Popup, [this](TFormEvent&) {
    SelectFocusedRow(List());
    const bool selected = List().Selected() != nullptr;
    Form().Get<TMenuItemState>("NA_PU_Edit").Enabled = selected;
    Form().Get<TMenuItemState>("NA_PU_Remove").Enabled = selected;
  });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  BindListCommands(*this, kList, [this] { Add(); }, [this] { Edit(); }, [this] { Remove(); });
}

TListViewState& TNamedActionListDlg::List() { return Form().Get<TListViewState>(kList); }

TNamedActionDlg* TNamedActionListDlg::Dialog() const { return m_forms.FindAs<TNamedActionDlg>(kNamedActionDialogName); }

void TNamedActionListDlg::FormActivate() { FillList(); }

void TNamedActionListDlg::FillList(const TNamedAction* select) {
  FillLockedList(List(), m_actions ? m_actions() : nullptr, select, ShowRow);
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TNamedActionListDlg::UpdateButtons() {
  const bool enabled = List().Selected() != nullptr && Form().ActiveControl == kList;
  Form().Get<TButtonState>("NA_BT_Edit").Enabled = enabled;
  Form().Get<TButtonState>("NA_BT_Remove").Enabled = enabled;
}

void TNamedActionListDlg::Add() {
  RunAddDialog(*this, kList, Dialog(), [this](const TNamedAction* made) { FillList(made); });
}

void TNamedActionListDlg::Edit() {
  RunEditDialog(*this, kList, Dialog(),
                [](TListItem& row) { ShowRow(row, *TNamedActionDlg::NamedActionOf(row)); });
}

void TNamedActionListDlg::Remove() {
  if (List().Selected() == nullptr) return;
  TNamedActionList* actions = m_actions ? m_actions() : nullptr;
  ConfirmedRemove(
      *this, kList,
      [](const TListItem& row) { return FormatText(TaviSetString(kRemoveQuestion), {row.Caption}); },
      [actions](TListItem& row) {
        TNamedAction* action = TNamedActionDlg::NamedActionOf(row);
        row.Data = nullptr;
        if (actions == nullptr || action == nullptr) return;
        CAutoLock<TNamedActionList> lock(*actions);
        if (actions->RemoveElement(action)) delete action;
      },
      [this] { UpdateButtons(); });
}
