#include "dialogs/mirrane/dialog/mrv_actions_dlg.h"

#include <algorithm>
#include <utility>

#include "dialogs/common/action_selection_controls.h"
#include "dialogs/common/basic_controls.h"
#include "dialogs/common/command_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/resource_language.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/utf_text.h"
#include "dialogs/mirrane/model/conversion_exception.h"
#include "dialogs/mirrane/model/text_case.h"
#include "dialogs/mirrane/value_conversions.h"
#include "framework/base/module.h"

namespace MrvPLC {
namespace {

enum TextId : uint32_t {
  kCaption = 49001,
  kCategory,
  kAllActions,
  kAction,
  kActionName,
  kParameterTitle,
  kValueTitle,
  kCommentKey,
  kParameterInfo,
  kActionDescription,
  kValue,
  kIsNotValid,
  kDateTimeFormat,
  kString,
  kAllowedValues,
  kUseContext,
  kOk,
  kCancel,
  kNotImplemented,
  kSorry,
};

constexpr int32_t kPickListTypes[] = {5,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 24, 28, 29, 30, 31, 32,
                                      33, 34, 35, 36, 37, 38, 39, 40, 43, 45, 47, 48, 49, 50, 52, 54, 56, 58,
                                      59, 60, 61, 62, 63, 64, 65, 66, 68, 70, 72, 73, 74, 75, 77, 78, 79, 80,
                                      81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99};
static_assert(std::size(kPickListTypes) == 72);

// A class entry of the category box stands for every action with this number.
constexpr int32_t kAllClassesNumber = 2147483647;
constexpr char16_t kNullGuidText[] = u"00000000-0000-0000-0000-000000000000";

// Captions compare as the sorted controls order them: without regard to case.
bool CaptionBefore(const std::string& a, const std::string& b) {
  return UpperCaseText(Utf8ToUtf16(a)) < UpperCaseText(Utf8ToUtf16(b));
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

TLabelState& AddLabel(TFormState& form, const char* name, const char* parent, uint32_t id) {
  auto& label = form.Add<TLabelState>(name, parent);
  if (id != 0) label.Caption = DialogText(id);
  return label;
}

}  // namespace

std::span<const int32_t> PickListTypes() { return kPickListTypes; }

bool IsPickListType(int32_t type) {
  return std::binary_search(std::begin(kPickListTypes), std::end(kPickListTypes), type);
}

std::string DialogText(uint32_t id) {
  return Utf16ToUtf8(Zantor::LoadResourceString(Zantor::GetCurrentModuleHandle(), id));
}

TMrvActionsDlgModel::TMrvActionsDlgModel(TFormState& form) : form_(form) {
  form.Caption = DialogText(kCaption);
  form.Border = TBorderStyle::Sizeable;
  form.ClientWidth = 592;
  form.ClientHeight = 466;
  form.MinClientWidth = 300;
  form.MinClientHeight = 300;
  form.DefaultButton = "BtnOK";
  form.CancelButton = "BtnCancel";

  grid_ = &AddActionSelectionPanes(
      form, "Panel1",
      {DialogText(kCategory), DialogText(kAction), DialogText(kActionName), DialogText(kParameterTitle),
       DialogText(kValueTitle), DialogText(kCommentKey), DialogText(kParameterInfo), DialogText(kActionDescription)},
      {150, 233}, CaptionBefore);

  form.Add<TPanelState>("TntPanel1", "").Visible = false;
  AddLabel(form, "LbStrValue", "TntPanel1", kValue);
  AddLabel(form, "LbStrIsNotValid", "TntPanel1", kIsNotValid);
  AddLabel(form, "LbStrTZantorDateTime", "TntPanel1", kDateTimeFormat);
  AddLabel(form, "LbStrString", "TntPanel1", kString);
  AddLabel(form, "LbStrAllowedValues", "TntPanel1", kAllowedValues);
  AddLabel(form, "LbStrUseContext", "TntPanel1", kUseContext);

  auto& ok = form.Add<TButtonState>("BtnOK", "");
  ok.Caption = DialogText(kOk);
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = form.Add<TButtonState>("BtnCancel", "");
  cancel.Caption = DialogText(kCancel);
  cancel.ModalResult = ModalResult::Cancel;

  // The categories: "All actions" without object and one entry per class,
  // sorted together; entry 0 selected.
  std::vector<TComboItem> entries{{DialogText(kAllActions), 0}};
  for (TPlcActionClassInfo& entry : classList.classes)
    entries.push_back({Utf8(entry.names.displayName), reinterpret_cast<int64_t>(&entry)});
  FillCategories(form, std::move(entries), CaptionBefore);
}

void TMrvActionsDlgModel::FormCreate() {
  parameterInfoCaption = Utf8ToUtf16(form_.Get<TGroupBoxState>("GbParameterInfo").Caption);
  actionDescriptionCaption = Utf8ToUtf16(form_.Get<TGroupBoxState>("GbActionDescription").Caption);
}

void TMrvActionsDlgModel::FormActivate() {
  Panel3Resize();
  CbCategorySelect();
  grid_->Cell(0, 1) = Utf8(actionList.descriptionInfo.names.displayName);
  grid_->Cell(1, 1) = Utf8(comment);
  grid_->Col = 1;
}

void TMrvActionsDlgModel::CbCategorySelect() {
  auto& list = form_.Get<TListViewState>("LvActions");
  auto& categories = form_.Get<TComboBoxState>("CbCategory");
  list.BeginUpdate();
  list.Clear();
  if (categories.ItemIndex < 0 && !categories.Items.empty()) categories.Select(0);
  const TPlcActionClassInfo* category = nullptr;
  if (categories.ItemIndex >= 0)
    category = reinterpret_cast<const TPlcActionClassInfo*>(categories.Items[categories.ItemIndex].Object);
  const bool all = category == nullptr || category->number == kAllClassesNumber;
  for (TPlcActionInfo& action : actionList.actions) {
    if (!all && action.classNumber != category->number) continue;
    TListItem& item = list.Add();
    item.Caption = Utf8(action.names.displayName);
    item.Data = &action;
  }
  list.AlphaSort();
  form_.ActiveControl = "LvActions";
  list.EndUpdate();
  SelectCurrentAction();
}

void TMrvActionsDlgModel::SelectCurrentAction() {
  ClearParameterRows();
  const TListItem* item = SelectListedAction(form_, selectedAction);
  if (item == nullptr) {
    selectedAction = nullptr;
    return;
  }
  LvActionsSelectItem(form_.Get<TListViewState>("LvActions").IndexOf(item), true);
}

void TMrvActionsDlgModel::ClearParameterRows() {
  if (closing) return;
  ClearDescriptions(form_, *grid_, parameterInfoCaption, actionDescriptionCaption);
}

void TMrvActionsDlgModel::ShowActionParameters() {
  if (closing) return;
  ClearParameterRows();
  if (selectedAction == nullptr) return;
  int row = 2;
  grid_->SetSize(2, 2 + static_cast<int>(selectedAction->parameters.size()));
  for (const TPlcParameterInfo& parameter : selectedAction->parameters) {
    grid_->Cell(0, row) = Utf8(parameter.names.displayName);
    grid_->Cell(1, row) = parameter.set ? Utf8(parameter.value.ToText(enumValues)) : std::string();
    grid_->SetRowEditor(row, IsPickListType(parameter.value.type) ? TGridEditor::PickList : TGridEditor::Edit);
    ++row;
  }
  ShowDescription(form_, "GbActionDescription", "LbDescription", actionDescriptionCaption, selectedAction->names.name,
                  selectedAction->names.description);
  VlParametersSelectCell(1, 1);
}

void TMrvActionsDlgModel::LvActionsSelectItem(int index, bool selected) {
  if (closing) return;
  auto& list = form_.Get<TListViewState>("LvActions");
  if (index < 0 || index >= list.Count()) return;
  selectedAction = selected ? static_cast<TPlcActionInfo*>(list.Item(index).Data) : nullptr;
  ShowActionParameters();
}

std::vector<std::u16string> TMrvActionsDlgModel::VlParametersGetPickList(int row) const {
  if (selectedAction == nullptr || row < 2 || row - 2 >= static_cast<int>(selectedAction->parameters.size()))
    return {};
  const TPlcParameterVariant& value = selectedAction->parameters[static_cast<size_t>(row - 2)].value;
  switch (value.type) {
    case MRVPARAM_DATE_TIME: {
      Zantor::TZantorDateTime now;
      now.SetNow();
      return {DateTimeText(now)};
    }
    case MRVPARAM_STRING:
    case MRVPARAM_WIDE_STRING:
      if (value.hint == 1) return {u"Sysadmin"};
      return {};
    case MRVPARAM_GUID: return {kNullGuidText};
    default: return IsPickListType(value.type) ? enumValues.DisplayNames(value.type) : std::vector<std::u16string>{};
  }
}

bool TMrvActionsDlgModel::VlParametersSelectCell(int col, int row) {
  if (closing) return true;
  if (selectedAction != nullptr && LeavesValueCell(*grid_, col, row)) CommitRow(grid_->Row, false);
  if (col == 0) return false;
  const TPlcParameterInfo* parameter = &actionList.descriptionInfo;
  if (row >= 2 && selectedAction != nullptr && row - 2 < static_cast<int>(selectedAction->parameters.size()))
    parameter = &selectedAction->parameters[static_cast<size_t>(row - 2)];
  ShowDescription(form_, "GbParameterInfo", "LbParamDescription", parameterInfoCaption, parameter->names.name,
                  parameter->names.description);
  return true;
}

void TMrvActionsDlgModel::CommitRow(int row, bool keepCellText) {
  if (row < 1 || row >= grid_->RowCount()) return;
  const std::u16string text = Utf8ToUtf16(grid_->Cell(1, row));
  try {
    if (row == 1) {
      if (text.find(u'"') != std::u16string::npos) throw TPlcConversionException(MRVPARAM_WIDE_STRING, text);
      comment = text;
      return;
    }
    if (selectedAction == nullptr || row - 2 >= static_cast<int>(selectedAction->parameters.size())) return;
    TPlcParameterInfo& parameter = selectedAction->parameters[static_cast<size_t>(row - 2)];
    if (text.empty()) {
      parameter.set = false;
      return;
    }
    // A refused text leaves the value as it was.
    TPlcParameterVariant value = parameter.value;
    value.FromText(text, enumValues);
    parameter.value = std::move(value);
    if (!keepCellText) grid_->Cell(1, row) = Utf8(parameter.value.ToText(enumValues));
    parameter.set = true;
  } catch (const TPlcConversionException& error) {
    throw EMrvRefusedValue(RefusalMessage(error));
  }
}

std::string TMrvActionsDlgModel::RefusalMessage(const TPlcConversionException& error) const {
  const char* hint = error.type == MRVPARAM_DATE_TIME                                      ? "LbStrTZantorDateTime"
                     : error.type == MRVPARAM_STRING || error.type == MRVPARAM_WIDE_STRING ? "LbStrString"
                                                                                          : nullptr;
  return RefusedValueMessage(form_, error.text, hint, error.allowedTexts);
}

void TMrvActionsDlgModel::VlParametersValidate(int col, int row) {
  if (selectedAction == nullptr || col == 0 || row <= 0) return;
  try {
    CommitRow(row, true);
  } catch (const EMrvRefusedValue&) {
    form_.ActiveControl = "VlParameters";
    throw;
  }
}

bool TMrvActionsDlgModel::BtnOKClick() const { return selectedAction != nullptr; }

void TMrvActionsDlgModel::Panel3Resize() {
  if (skipFirstResize) {
    skipFirstResize = false;
    return;
  }
  FitParameterColumns(*grid_);
}

void TMrvActionsDlgModel::VlParametersEditButtonClick() {
  DialogServices().MessageDialog({TMessageType::None, DialogText(kSorry), DialogText(kNotImplemented), ButtonOk, 0});
}

TMrvActionsDlg::TMrvActionsDlg() : TFormPresenter("TMrvActionsDlg"), model_(Form()) {
  BindActionSelectionEvents(*this, model_, "Panel1");
}

}  // namespace MrvPLC
