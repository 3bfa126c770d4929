/*
 * Lists the setup's action mapping rules and starts adding, editing and removing them. FillList
 * rebuilds the rows from the rule source, and each row keeps a plain pointer to its rule in Data.
 * Add and Edit run TMappingDlg, which changes the rule itself, after which the affected rows are
 * redrawn. Remove asks first, then takes the rule out of the list and deletes it. Buttons, popup
 * menu and list keys lead to the same three methods.
 */
#include "setup/logic/mapping_list_dialog.h"

#include <string>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "server/match/mapping_rules.h"
#include "setup/logic/list_fill.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr char kList[] = "MR_LV_Mapping";
constexpr uint32_t kRemoveQuestion = 10494;
// Sets both the number of column headings and the limit in ShowRow, so the two stay in step.
constexpr int kOutputColumns = 5;

std::string InputText(const TMappingRule& rule) {
  const CMatchAction* input = rule.GetTrigger();
  return input != nullptr ? input->GetName() : std::string();
}

// Fills the row in column order: input name as the caption, then the number of outputs, then their
// names. The row borrows the rule and does not own it.
void ShowRow(TListItem& row, TMappingRule& rule) {
  row.Caption = InputText(rule);
  CMatchActionList& outputs = rule.GetActions();
  std::vector<std::string> values;
  {
    // One lock covers both counting and naming, so the number and the names belong to the same
    // state.
    CAutoLock<CMatchActionList> lock(outputs);
    values.push_back(std::to_string(outputs.Count()));
    outputs.ForEach([&values](CMatchAction* output) {
      // values already holds the count, so "at most five" lets it grow to six texts. A rule with
      // seven outputs shows "7" and its first five names; the walk goes on but adds nothing more.
      if (static_cast<int>(values.size()) <= kOutputColumns) values.push_back(output->GetName());
    });
  }
  row.SubItems = std::move(values);
  row.Data = &rule;
}

}  // namespace

TMappingListDlg::TMappingListDlg(const TFormRegistry& forms, TMappingRuleSource rules)
    : TFormPresenter(kMappingListDialogName), m_forms(forms), m_rules(std::move(rules)) {
  TFormState& form = Form();
  form.Caption = "Action mapping";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 600;
  form.ClientHeight = 320;
  form.CancelButton = "MR_BT_Cancel";
  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"Input action", 100}, {"Actions", 70, TAlignment::Right}};
  for (int i = 1; i <= kOutputColumns; ++i) list.Columns.push_back({"Output action " + std::to_string(i), 100});
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "MR_PU_List";
  form.Add<TPanelState>("MR_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "MR_BT_Add", "MR_P_Buttons", "&Add ...");
  AddCaptioned<TButtonState>(form, "MR_BT_Edit", "MR_P_Buttons", "&Edit ...");
  AddCaptioned<TButtonState>(form, "MR_BT_Remove", "MR_P_Buttons", "&Remove");
  AddCaptioned<TButtonState>(form, "MR_BT_Ok", "MR_P_Buttons", "&OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "MR_BT_Cancel", "MR_P_Buttons", "&Cancel").ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>("MR_PU_List");
  AddCaptioned<TMenuItemState>(form, "MR_PU_Edit", "MR_PU_List", "&Edit ...");
  AddCaptioned<TMenuItemState>(form, "MR_PU_Remove", "MR_PU_List", "&Remove");

  On("MR_BT_Add", TEventKind::Click, [this](TFormEvent&) { Add(); });
  On("MR_BT_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("MR_BT_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("MR_PU_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("MR_PU_Remove", TEventKind::Click, [this](TFormEvent&) { Remove(); });
  On("MR_PU_List", TEventKind::Popup, [this](TFormEvent&) {
    // The menu acts on the selection, so the focused row is selected before the items are enabled.
    // Edit needs exactly one row, Remove at least one.
    SelectFocusedRow(List());
    const TListItem* selected = List().Selected();
    Form().Get<TMenuItemState>("MR_PU_Edit").Enabled = selected != nullptr && List().SelCount() == 1;
    Form().Get<TMenuItemState>("MR_PU_Remove").Enabled = selected != nullptr;
  });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateButtons(); });
  On(kList, TEventKind::Click, [this](TFormEvent&) {
    SelectFocusedRow(List());
    UpdateButtons();
  });
  On(kList, TEventKind::Enter, [this](TFormEvent&) {
    TListViewState& list = List();
    // When the list is entered and no row has the focus, the first row receives focus and
    // selection, so that keyboard commands have a target. An empty list is left alone.
    bool focused = false;
    for (int i = 0; i < list.Count(); ++i) focused = focused || list.Item(i).Focused;
    if (!focused && list.Count() > 0) {
      list.Item(0).Focused = true;
      list.Item(0).Selected = true;
    }
    UpdateButtons();
  });
  BindListCommands(*this, kList, [this] { Add(); }, [this] { Edit(); }, [this] { Remove(); });
}

TListViewState& TMappingListDlg::List() { return Form().Get<TListViewState>(kList); }

TMappingDlg* TMappingListDlg::Dialog() const { return m_forms.FindAs<TMappingDlg>(kMappingDialogName); }

// Null for a row whose rule has been removed, so callers check the result.
TMappingRule* TMappingListDlg::RuleOf(const TListItem& row) { return static_cast<TMappingRule*>(row.Data); }

void TMappingListDlg::FormActivate() { FillList(); }

void TMappingListDlg::FillList(const TMappingRule* select) {
  FillLockedList(List(), m_rules ? m_rules() : nullptr, select, ShowRow);
  // The list must be the active control before UpdateButtons runs, since that method disables Edit
  // and Remove otherwise.
  Form().ActiveControl = kList;
  UpdateButtons();
}

void TMappingListDlg::UpdateButtons() {
  TListViewState& list = List();
  // A selection counts only while the list is the active control.
  const bool selected = list.Selected() != nullptr && Form().ActiveControl == kList;
  Form().Get<TButtonState>("MR_BT_Remove").Enabled = selected && list.Count() > 0;
  Form().Get<TButtonState>("MR_BT_Edit").Enabled = selected && list.SelCount() == 1;
}

void TMappingListDlg::Add() {
  RunAddDialog(*this, kList, Dialog(), [this](const TMappingRule* made) { FillList(made); });
}

void TMappingListDlg::Edit() {
  TListViewState& list = List();
  TMappingDlg* dialog = Dialog();
  TListItem* row = list.Selected();
  // Tested again here, because the list commands and the menu reach this method without going
  // through the Edit button.
  if (dialog == nullptr || row == nullptr || list.SelCount() != 1) return;
  dialog->AddMode = false;
  dialog->Current = RuleOf(*row);
  // The dialog has changed the rule in place, so redrawing this one row is enough; any other
  // result leaves its texts alone.
  if (DialogServices().ShowModal(*dialog) == ModalResult::Ok && RuleOf(*row) != nullptr) ShowRow(*row, *RuleOf(*row));
  list.SelectOnly(row);
  Form().ActiveControl = kList;
}

void TMappingListDlg::Remove() {
  if (List().Selected() == nullptr) return;
  TMappingRuleList* rules = m_rules ? m_rules() : nullptr;
  // The row forgets its rule before the rule is deleted, so no row is left pointing at freed
  // memory. The rule is deleted only if RemoveElement really took it out of the list.
  auto remove = [rules](TListItem& row) {
    TMappingRule* rule = RuleOf(row);
    row.Data = nullptr;
    if (rules != nullptr && rule != nullptr && rules->RemoveElement(rule)) delete rule;
  };
  auto question = [](const TListItem& row) {
    // A row without a rule is named by its caption.
    return FormatText(TaviSetString(kRemoveQuestion), {RuleOf(row) != nullptr ? InputText(*RuleOf(row)) : row.Caption});
  };
  // Without a setup there is no list to lock. The confirmed removal still runs, but no rule is
  // deleted.
  if (rules == nullptr) {
    ConfirmedRemove(*this, kList, question, remove, [this] { UpdateButtons(); });
    return;
  }
  // The rule list stays locked from the first question to the last removal.
  CAutoLock<TMappingRuleList> lock(*rules);
  ConfirmedRemove(*this, kList, question, remove, [this] { UpdateButtons(); });
}
