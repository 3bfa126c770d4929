#include "dialogs/common/action_selection_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/utf_text.h"

namespace {

constexpr int kMinPaneSize = 50;
constexpr int kDescriptionHeight = 65;

void AddDescriptionBox(TFormState& form, const char* box, const char* label, const std::string& caption) {
  auto& group = form.Add<TGroupBoxState>(box, "Panel3");
  group.Caption = caption;
  group.Bounds.Height = kDescriptionHeight;
  form.Add<TLabelState>(label, box).WordWrap = true;
}

}  // namespace

TStringGridState& AddActionSelectionPanes(TFormState& form, const std::string& panes, const TActionSelectionTexts& texts,
                                          std::vector<int> columnWidths, TCaptionBefore captionBefore) {
  auto& split = form.Add<TSplitterState>(panes, "");
  split.Orientation = TOrientation::Horizontal;
  split.MinPaneSize = kMinPaneSize;
  split.Sizes = {200, form.ClientWidth - 210};  // the left half 200 wide
  form.Add<TPanelState>("Panel2", panes);
  form.Add<TGroupBoxState>("GroupBox1", "Panel2").Caption = texts.Category;
  form.Add<TComboBoxState>("CbCategory", "GroupBox1").Style = TComboStyle::DropDownList;
  form.Add<TGroupBoxState>("GroupBox2", "Panel2").Caption = texts.Action;
  auto& list = form.Add<TListViewState>("LvActions", "GroupBox2");
  list.Columns.push_back({texts.ActionName, 50, TAlignment::Left, true});
  list.ShowColumnHeaders = false;
  list.ReadOnly = true;
  list.Compare = [captionBefore](const TListItem& a, const TListItem& b) {
    return captionBefore(a.Caption, b.Caption) ? -1 : captionBefore(b.Caption, a.Caption) ? 1 : 0;
  };
  form.Add<TPanelState>("Panel3", panes);

  auto& grid = form.Add<TStringGridState>("VlParameters", "Panel3");
  grid.FixedCols = 0;
  grid.FixedRows = 1;
  grid.Editing = true;
  grid.SetSize(2, 2);
  grid.Cell(0, 0) = texts.ParameterTitle;
  grid.Cell(1, 0) = texts.ValueTitle;
  grid.Cell(0, 1) = texts.CommentKey;
  grid.ColWidths = std::move(columnWidths);
  grid.Col = 1;
  grid.Row = 1;
  AddDescriptionBox(form, "GbParameterInfo", "LbParamDescription", texts.ParameterInfo);
  AddDescriptionBox(form, "GbActionDescription", "LbDescription", texts.ActionDescription);
  return grid;
}

void FillCategories(TFormState& form, std::vector<TComboItem> entries, TCaptionBefore captionBefore) {
  std::stable_sort(entries.begin(), entries.end(),
                   [captionBefore](const TComboItem& a, const TComboItem& b) { return captionBefore(a.Text, b.Text); });
  auto& categories = form.Get<TComboBoxState>("CbCategory");
  for (TComboItem& entry : entries) categories.AddItem(std::move(entry.Text), entry.Object);
  categories.Select(0);
}

TListItem* SelectListedAction(TFormState& form, const void* data) {
  auto& list = form.Get<TListViewState>("LvActions");
  TListItem* item = data ? list.FindData(data) : nullptr;
  if (item == nullptr && list.Count() > 0) item = &list.Item(0);
  if (item == nullptr) return nullptr;
  list.SelectOnly(item);
  list.MakeVisible(item);
  return item;
}

void ClearDescriptions(TFormState& form, TStringGridState& grid, const std::u16string& parameterInfoCaption,
                       const std::u16string& actionDescriptionCaption) {
  grid.SetSize(2, 2);
  grid.Row = 1;
  form.Get<TLabelState>("LbParamDescription").Caption.clear();
  form.Get<TLabelState>("LbDescription").Caption.clear();
  form.Get<TGroupBoxState>("GbParameterInfo").Caption = Utf16ToUtf8(parameterInfoCaption + u":");
  form.Get<TGroupBoxState>("GbActionDescription").Caption = Utf16ToUtf8(actionDescriptionCaption + u":");
}

void ShowDescription(TFormState& form, const char* box, const char* label, const std::u16string& caption,
                     const std::u16string& name, const std::u16string& description) {
  form.Get<TGroupBoxState>(box).Caption = Utf16ToUtf8(caption + u" [" + name + u"]:");
  form.Get<TLabelState>(label).Caption = Utf16ToUtf8(description);
}

bool LeavesValueCell(const TStringGridState& grid, int col, int row) {
  return col != 0 && grid.Col != 0 && grid.Row > 0 && (col != grid.Col || row != grid.Row);
}

void FitParameterColumns(TStringGridState& grid) {
  if (grid.ClientWidth <= 0 || grid.ColWidths.size() < 2) return;
  int& first = grid.ColWidths[0];
  int& second = grid.ColWidths[1];
  const double x = static_cast<double>(first + second) / grid.ClientWidth;
  if (x > 0.001) first = static_cast<int>(std::trunc(first / x));
  second = grid.ClientWidth - first - 1;
}

std::string RefusedValueMessage(const TFormState& form, const std::u16string& text, const char* hintLabel,
                                const std::vector<std::u16string>& allowedValues) {
  const auto caption = [&form](const char* label) { return form.Get<TLabelState>(label).Caption; };
  std::string message =
      caption("LbStrValue") + " '" + Utf16ToUtf8(text) + "' " + caption("LbStrIsNotValid") + "\n\n";
  if (hintLabel != nullptr && *hintLabel != '\0') message += caption(hintLabel);
  if (!allowedValues.empty()) {
    message += caption("LbStrAllowedValues") + "\n";
    for (const std::u16string& value : allowedValues) message += "  " + Utf16ToUtf8(value) + "\n";
    message += "\n" + caption("LbStrUseContext");
  }
  return message;
}
