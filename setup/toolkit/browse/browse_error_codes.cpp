#include "setup/toolkit/browse/browse_error_codes.h"

#include <charconv>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/taviset_string.h"

namespace {
void* CodeData(int32_t code) { return reinterpret_cast<void*>(static_cast<intptr_t>(code)); }
int32_t CodeOf(const TListItem& item) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(item.Data)); }
int Order(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

void SetColumns(TListViewState& list, uint32_t firstId) {
  list.Columns[0].Caption = TaviSetString(firstId);
  list.Columns[1].Caption = TaviSetString(BrowseText::Text);
}

void Choose(TListItem& item) {
  item.Selected = true;
  item.Focused = true;
}
}  // namespace

// Codes.

TDlgBrowseErrorCodes::TDlgBrowseErrorCodes(TFormPresenter* /*owner*/, bool errors, int32_t code)
    : m_errors(errors), m_preselected(code) {
  Init(errors ? BrowseText::SystemErrorCodes : BrowseText::SystemWarningCodes, true, false, true, 0);
  SetColumns(List(), errors ? BrowseText::ErrorCode : BrowseText::WarningCode);
}

void TDlgBrowseErrorCodes::CCodeIterator::Visit(int32_t code, const char* groupName) {
  TListItem& item = m_list.Add();
  item.Caption = std::to_string(code);
  item.SubItems = {groupName};
  item.Data = CodeData(code);
  if (code == m_selected && m_selected != 0) Choose(item);
}

void TDlgBrowseErrorCodes::FillList(TListViewState& listView, bool first) {
  CCodeIterator visitor(listView, first ? m_preselected : 0);
  if (m_errors)
    ForEachErrorGroup(visitor);
  else
    ForEachWarningGroup(visitor);
}

void TDlgBrowseErrorCodes::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  m_code = item != nullptr ? CodeOf(*item) : 0;
}

int TDlgBrowseErrorCodes::CompareItems(const TListItem& item1, const TListItem& item2) {
  return Order(CodeOf(item1), CodeOf(item2));
}

// Sub-codes.

TDlgBrowseErrorSubCodes::TDlgBrowseErrorSubCodes(TFormPresenter* /*owner*/, bool errors, int32_t code,
                                                 int32_t subCode)
    : m_errors(errors), m_preselectedCode(code), m_preselectedSubCode(subCode) {
  Init(errors ? BrowseText::SystemErrorSubCodes : BrowseText::SystemWarningSubCodes, true, false, true,
       errors ? BrowseText::ErrorCode : BrowseText::WarningCode);
  SetColumns(List(), BrowseText::SubCode);
  Categories().TabbedItems = true;
}

void TDlgBrowseErrorSubCodes::CCodeIterator::Visit(int32_t code, const char* groupName) {
  m_box.AddItem(std::to_string(code) + "\t" + groupName, code);
}

void TDlgBrowseErrorSubCodes::CSubCodeIterator::Visit(int32_t code, const char* groupName, int32_t subCode,
                                                      const char* text) {
  TListItem& item = m_list.Add();
  if (m_all) {
    item.Caption = std::to_string(code) + ":" + std::to_string(subCode);
    item.SubItems = {std::string(groupName) + ": " + text};
  } else {
    item.Caption = std::to_string(subCode);
    item.SubItems = {text};
  }
  item.Data = CodeData(code);
  if (m_code != 0 && code == m_code && subCode == m_subCode && m_list.Selected() == nullptr) Choose(item);
}

void TDlgBrowseErrorSubCodes::FillCategories(TComboBoxState& comboBox) {
  comboBox.Clear();
  comboBox.AddItem(TaviSetString(BrowseText::All), 0);
  CCodeIterator visitor(comboBox);
  if (m_errors)
    ForEachErrorGroup(visitor);
  else
    ForEachWarningGroup(visitor);
  int chosen = 0;
  for (size_t i = 1; i < comboBox.Items.size(); ++i)
    if (comboBox.Items[i].Object == m_preselectedCode) chosen = static_cast<int>(i);
  comboBox.Select(chosen);
}

void TDlgBrowseErrorSubCodes::FillList(TListViewState& listView, bool first) {
  TComboBoxState& box = Categories();
  const int32_t group = box.ItemIndex > 0 ? static_cast<int32_t>(box.Items[static_cast<size_t>(box.ItemIndex)].Object) : 0;
  CSubCodeIterator visitor(listView, group == 0, first ? m_preselectedCode : 0, first ? m_preselectedSubCode : 0);
  if (m_errors)
    ForEachErrorSubCode(group, visitor);
  else
    ForEachWarningSubCode(group, visitor);
}

int32_t TDlgBrowseErrorSubCodes::SubCodeOf(const std::string& caption) {
  const size_t colon = caption.find(':');
  const std::string_view text = colon == std::string::npos ? std::string_view(caption)
                                                           : std::string_view(caption).substr(colon + 1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void TDlgBrowseErrorSubCodes::TakeSelection(TListViewState& listView) {
  TListItem* item = listView.Selected();
  m_code = item != nullptr ? CodeOf(*item) : 0;
  m_subCode = item != nullptr ? SubCodeOf(item->Caption) : 0;
}

void TDlgBrowseErrorSubCodes::ClearSelection() {
  m_code = 0;
  m_subCode = 0;
}

int TDlgBrowseErrorSubCodes::CompareItems(const TListItem& item1, const TListItem& item2) {
  const int byCode = Order(CodeOf(item1), CodeOf(item2));
  return byCode != 0 ? byCode : Order(SubCodeOf(item1.Caption), SubCodeOf(item2.Caption));
}

// The functions.

bool BrowseErrorCode(TFormPresenter* owner, bool errors, int32_t& code) {
  TDlgBrowseErrorCodes form(owner, errors, code);
  if (DialogServices().ShowModal(form) != ModalResult::Ok) return false;
  code = form.Code();
  return true;
}
bool BrowseSystemErrorCode(TFormPresenter* owner, int32_t& code) { return BrowseErrorCode(owner, true, code); }
bool BrowseSystemWarningCode(TFormPresenter* owner, int32_t& code) { return BrowseErrorCode(owner, false, code); }

bool BrowseErrorSubCode(TFormPresenter* owner, bool errors, int32_t& code, int32_t& subCode) {
  TDlgBrowseErrorSubCodes form(owner, errors, code, subCode);
  if (DialogServices().ShowModal(form) != ModalResult::Ok) return false;
  code = form.Code();
  subCode = form.SubCode();
  return true;
}
bool BrowseSystemErrorSubCode(TFormPresenter* owner, int32_t& code, int32_t& subCode) {
  return BrowseErrorSubCode(owner, true, code, subCode);
}
bool BrowseSystemWarningSubCode(TFormPresenter* owner, int32_t& code, int32_t& subCode) {
  return BrowseErrorSubCode(owner, false, code, subCode);
}
