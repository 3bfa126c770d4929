#include "setup/toolkit/browse/browse_list.h"

#include <strings.h>

#include <chrono>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/list_view_state.h"
#include "setup/toolkit/taviset_string.h"

namespace {
const std::string kNoText;
}

TDlgBrowseList::TDlgBrowseList() : TFormPresenter("TDlgBrowseList") {
  TFormState& form = Form();
  form.Caption = "Browser";
  form.ClientWidth = 365;
  form.ClientHeight = 150;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "BT_Ok";
  form.CancelButton = "BT_Cancel";

  auto& caption = form.Add<TLabelState>("Category_Caption");
  caption.Alignment = TAlignment::Right;
  caption.FocusControl = "Category_ChooseBox";
  auto& box = form.Add<TComboBoxState>("Category_ChooseBox");
  box.AddItem("All");
  box.Select(0);
  auto& image = form.Add<TImageState>("Category_Image");
  image.Icon = TStandardIcon::Apply;
  image.Size = 16;
  image.Visible = false;

  auto& list = form.Add<TListViewState>("ListView");
  // "Name" takes the list's width that "Global ID" leaves, or its texts' width.
  list.Columns = {{"Global ID", 100}, {"Name", 200, TAlignment::Left, true}};
  list.Compare = [this](const TListItem& a, const TListItem& b) { return Compare(a, b); };

  auto& panel = form.Add<TPanelState>("DTPanel");
  panel.Visible = false;
  form.Add<TLabelState>("DTLabel", "DTPanel").Caption = "Search time range:";
  form.Add<TDateTimePickerState>("DTDate", "DTPanel").Mode = TPickerKind::Date;
  form.Add<TDateTimePickerState>("DTTime", "DTPanel").Mode = TPickerKind::Time;
  auto& search = form.Add<TButtonState>("DTButton", "DTPanel");
  search.Caption = "Search";
  search.Hint = "Find the time range handling the selected time";

  auto& ok = form.Add<TButtonState>("BT_Ok");
  ok.Caption = "OK";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = form.Add<TButtonState>("BT_Cancel");
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  auto& none = form.Add<TButtonState>("BT_None");
  none.Caption = "None";
  none.ModalResult = ModalResult::Ok;

  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On("BT_None", TEventKind::Click, [this](TFormEvent&) { NoneClick(); });
  On("ListView", TEventKind::DoubleClick, [this](TFormEvent&) { ListDoubleClick(); });
  On("ListView", TEventKind::ColumnClick, [this](TFormEvent& event) { ColumnClicked(event.Index); });
  On("Category_ChooseBox", TEventKind::Change, [this](TFormEvent&) { CategoryChange(); });
  On("DTButton", TEventKind::Click, [this](TFormEvent&) { SearchClick(); });
}

TDlgBrowseList::~TDlgBrowseList() = default;

TListViewState& TDlgBrowseList::List() { return Form().Get<TListViewState>("ListView"); }
TComboBoxState& TDlgBrowseList::Categories() { return Form().Get<TComboBoxState>("Category_ChooseBox"); }

void TDlgBrowseList::Init(uint32_t titleId, bool twoColumns, bool multiSelect, bool showNone,
                          uint32_t categoryCaptionId) {
  TFormState& form = Form();
  form.Caption = TaviSetString(titleId);
  m_twoColumns = twoColumns;
  TListViewState& list = List();
  list.MultiSelect = multiSelect;
  if (!twoColumns) list.Columns = {{"Name", 0, TAlignment::Left, true}};
  form.Get<TButtonState>("BT_None").Visible = showNone;
  const bool category = categoryCaptionId != 0;
  form.Get<TLabelState>("Category_Caption").Caption = category ? TaviSetString(categoryCaptionId) : std::string();
  form.Get<TLabelState>("Category_Caption").Visible = category;
  form.Get<TComboBoxState>("Category_ChooseBox").Visible = category;
  if (!category) form.Get<TImageState>("Category_Image").Visible = false;
}

void TDlgBrowseList::ShowSearchPanel() { Form().Get<TPanelState>("DTPanel").Visible = true; }

const std::string& TDlgBrowseList::ColumnText(const TListItem& item, int column) {
  if (column == 0) return item.Caption;
  const auto index = static_cast<size_t>(column - 1);
  return index < item.SubItems.size() ? item.SubItems[index] : kNoText;
}

int TDlgBrowseList::CompareTexts(const std::string& a, const std::string& b) {
  const int result = strcasecmp(a.c_str(), b.c_str());
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int TDlgBrowseList::CompareItems(const TListItem& /*item1*/, const TListItem& /*item2*/) { return 0; }

int TDlgBrowseList::Compare(const TListItem& a, const TListItem& b) {
  int result;
  if (m_sortColumn == 1) {
    result = CompareTexts(ColumnText(a, 1), ColumnText(b, 1));
  } else if (m_twoColumns) {
    result = CompareItems(a, b);
  } else {
    result = CompareTexts(a.Caption, b.Caption);
  }
  return m_descending[m_sortColumn] ? -result : result;
}

void TDlgBrowseList::Sort() {
  TListViewState& list = List();
  list.AlphaSort();
  list.MakeVisible(list.Selected());
}

void TDlgBrowseList::FormShow() {
  TFormState& form = Form();
  TComboBoxState& box = Categories();
  FillCategories(box);
  form.Get<TImageState>("Category_Image").Visible = box.Visible && CategoryImageShown(box);
  Refill(true);
}

void TDlgBrowseList::Refill(bool first) {
  TListViewState& list = List();
  m_rememberedNames.clear();
  for (TListItem* item = list.Selected(); item != nullptr; item = list.NextSelected(item))
    m_rememberedNames.insert(ColumnText(*item, m_twoColumns ? 1 : 0));
  list.BeginUpdate();
  list.Clear();
  FillList(list, first);
  list.AlphaSort();
  list.EndUpdate();
  const bool any = list.Count() > 0;
  Form().Get<TButtonState>("BT_Ok").Enabled = any;
  list.Enabled = any;
  if (any) {
    Form().ActiveControl = "ListView";
    list.MakeVisible(list.Selected());
  }
}

void TDlgBrowseList::OkClick() {
  TListViewState& list = List();
  if (list.Selected() == nullptr) {
    DialogServices().Beep();
    KeepOpen();
    return;
  }
  TakeSelection(list);
}

void TDlgBrowseList::NoneClick() { ClearSelection(); }

void TDlgBrowseList::ListDoubleClick() {
  TListViewState& list = List();
  if (list.SelCount() != 1 || !Form().Get<TButtonState>("BT_Ok").Enabled) return;
  TakeSelection(list);
  Close(ModalResult::Ok);
}

void TDlgBrowseList::CategoryChange() {
  TComboBoxState& box = Categories();
  Form().Get<TImageState>("Category_Image").Visible = CategoryImageShown(box);
  Refill(false);
}

void TDlgBrowseList::ColumnClicked(int column) {
  if (column < 0 || column > 1) return;
  m_sortColumn = column;
  m_descending[column] = !m_descending[column];
  Sort();
}

void TDlgBrowseList::SearchClick() {
  const TDateValue date = Form().Get<TDateTimePickerState>("DTDate").Date;
  const TTimeValue time = Form().Get<TDateTimePickerState>("DTTime").Time;
  using namespace std::chrono;
  const year_month_day day{year{date.Year}, month{static_cast<unsigned>(date.Month)},
                           std::chrono::day{static_cast<unsigned>(date.Day)}};
  const int weekday = day.ok() ? static_cast<int>(std::chrono::weekday{sys_days{day}}.c_encoding()) : 0;
  SearchTime(List(), date.Year, date.Month, date.Day, weekday, time.Hour, time.Minute, time.Second,
             time.Millisecond);
}
