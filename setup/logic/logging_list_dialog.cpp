#include "setup/logic/logging_list_dialog.h"

#include <string>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/utf_text.h"
#include "setup/actioneditor/text_case.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/toolkit/form_building.h"
#include "setupmodel/log_settings.h"

namespace {

constexpr char kList[] = "LG_LV_Logging";
constexpr char kCategory[] = "CbActionCategory";

const char* Mark(bool flag) { return flag ? "X" : " "; }

void ShowFlags(TListItem& row, const CSetupLogInfo& entry) {
  row.SubItems = {Mark(entry.DB), Mark(entry.User), Mark(entry.Com)};
}

// Captions without regard to letter case, then as they are.
int CompareCaptions(const TListItem& a, const TListItem& b) {
  const std::u16string left = UpperCaseText(Utf8ToUtf16(a.Caption));
  const std::u16string right = UpperCaseText(Utf8ToUtf16(b.Caption));
  if (left != right) return left < right ? -1 : 1;
  return a.Caption.compare(b.Caption);
}

}  // namespace

TLoggingListDlg::TLoggingListDlg(const TFormRegistry& forms, const TLoggingCatalogue& catalogue,
                                 TLogSettingsSource settings)
    : TFormPresenter(kLoggingListDialogName), m_forms(forms), m_catalogue(catalogue), m_settings(std::move(settings)) {
  TFormState& form = Form();
  form.Caption = "Logging";
  form.ClientWidth = 640;
  form.ClientHeight = 420;
  form.CancelButton = "LG_BT_Cancel";

  AddCaptioned<TLabelState>(form, "LG_L_ActionCategory", "", "Action category:").FocusControl = kCategory;
  auto& category = form.Add<TComboBoxState>(kCategory);
  category.Style = TComboStyle::DropDownList;
  category.DropDownCount = 11;
  auto& list = form.Add<TListViewState>(kList);
  list.Columns = {{"Action", 240, TAlignment::Left, true},
                  {"Log into database", 130, TAlignment::Center},
                  {"Notify user", 100, TAlignment::Center},
                  {"Notify TaviCom", 120, TAlignment::Center}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.Compare = CompareCaptions;
  list.PopupMenu = "PopupMenu1";
  form.Add<TPanelState>("LG_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "LG_BT_Edit", "LG_P_Buttons", "Edit ...");
  AddCaptioned<TButtonState>(form, "LG_BT_Ok", "LG_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "LG_BT_Cancel", "LG_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  form.Add<TPopupMenuState>("PopupMenu1");
  AddCaptioned<TMenuItemState>(form, "LG_PU_Edit", "PopupMenu1", "Edit ...");
  AddCaptioned<TMenuItemState>(form, "LG_PU_SelectAll", "PopupMenu1", "Select all");
  form.ActiveControl = kList;

  On(kCategory, TEventKind::Change, [this](TFormEvent&) { CategoryChanged(); });
  On("LG_BT_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("LG_PU_Edit", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  On("LG_PU_SelectAll", TEventKind::Click, [this](TFormEvent&) {
    for (int i = 0; i < List().Count(); ++i) List().Item(i).Selected = true;
    UpdateEditButton();
  });
  On("PopupMenu1", TEventKind::Popup, [this](TFormEvent&) {
    SelectFocused();
    Form().Get<TMenuItemState>("LG_PU_Edit").Enabled = List().Selected() != nullptr;
  });
  On(kList, TEventKind::Click, [this](TFormEvent&) { SelectFocused(); });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { UpdateEditButton(); });
  On(kList, TEventKind::DoubleClick, [this](TFormEvent& event) {
    if (event.Index >= 0 && event.Index < List().Count() && List().Item(event.Index).Selected) Edit();
  });
  On(kList, TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key != VirtualKey::Return || List().Selected() == nullptr) return;
    event.Key = 0;
    Edit();
  });
}

TListViewState& TLoggingListDlg::List() { return Form().Get<TListViewState>(kList); }

CSetupLogInfo* TLoggingListDlg::EntryOf(const TListItem& row) { return static_cast<CSetupLogInfo*>(row.Data); }

void TLoggingListDlg::FormCreate() {
  auto& category = Form().Get<TComboBoxState>(kCategory);
  category.Clear();
  for (TComboItem& row : m_catalogue.CategoryRows()) category.AddItem(std::move(row.Text), row.Object);
  category.Select(0);
}

void TLoggingListDlg::FormShow() {
  Form().Get<TComboBoxState>(kCategory).Select(0);
  Fill();
}

void TLoggingListDlg::Fill(const CSetupLogInfo* preselect) {
  TListViewState& list = List();
  const auto& category = Form().Get<TComboBoxState>(kCategory);
  const bool chosen = category.ItemIndex >= 0 && category.ItemIndex < static_cast<int>(category.Items.size());
  const auto k = chosen ? static_cast<int32_t>(category.Items[static_cast<size_t>(category.ItemIndex)].Object) : -1;
  list.BeginUpdate();
  list.Clear();
  const CSetupLogInfo* target = preselect;
  if (CSetupLogInfoList* settings = chosen && m_settings ? m_settings() : nullptr) {
    CAutoLock<CSetupLogInfoList> lock(*settings);
    settings->ForEach([&](CSetupLogInfo* entry) {
      if (!m_catalogue.Shows(k, entry->TypeID)) return;
      TListItem& row = list.Add();
      row.Caption = m_catalogue.ActionName(entry->TypeID);
      ShowFlags(row, *entry);
      row.Data = entry;
      if (target == nullptr) target = entry;
    });
  }
  list.AlphaSort();
  TListItem* row = target != nullptr ? list.FindData(target) : nullptr;
  list.SelectOnly(row);
  if (row != nullptr) list.MakeVisible(row);
  list.EndUpdate();
  Form().ActiveControl = kList;
  UpdateEditButton();
}

void TLoggingListDlg::CategoryChanged() {
  TListViewState& list = List();
  const TListItem* before = list.Selected();
  const bool had = before != nullptr;
  const std::string caption = had ? before->Caption : std::string();
  Fill();
  TListItem* row = nullptr;
  for (int i = 0; had && row == nullptr && i < list.Count(); ++i)
    if (list.Item(i).Caption == caption) row = &list.Item(i);
  if (row == nullptr && list.Count() > 0) row = &list.Item(0);
  list.SelectOnly(row);
  if (row != nullptr) list.MakeVisible(row);
  UpdateEditButton();
}

void TLoggingListDlg::Edit() {
  TListViewState& list = List();
  std::vector<TListItem*> rows;
  for (TListItem* row = list.Selected(); row != nullptr; row = list.NextSelected(row)) rows.push_back(row);
  auto* dialog = m_forms.FindAs<TLoggingDlg>(kLoggingDialogName);
  if (rows.empty() || dialog == nullptr) return;
  if (rows.size() == 1) {
    dialog->EditOne(*EntryOf(*rows.front()), rows.front()->Caption);
  } else {
    std::vector<CSetupLogInfo*> entries;
    for (const TListItem* row : rows) entries.push_back(EntryOf(*row));
    dialog->EditSeveral(std::move(entries));
  }
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  for (TListItem* row : rows) ShowFlags(*row, *EntryOf(*row));
  SelectFocused();
  Form().ActiveControl = kList;
}

void TLoggingListDlg::SelectFocused() {
  TListViewState& list = List();
  for (int i = 0; i < list.Count(); ++i)
    if (list.Item(i).Focused) list.Item(i).Selected = true;
}

void TLoggingListDlg::UpdateEditButton() {
  Form().Get<TButtonState>("LG_BT_Edit").Enabled = List().Selected() != nullptr && Form().ActiveControl == kList;
}
