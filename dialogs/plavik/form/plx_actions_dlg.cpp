#include "dialogs/plavik/form/plx_actions_dlg.h"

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
#include "dialogs/plavik/model/conversion_exception.h"
#include "dialogs/plavik/model/dialog_settings.h"
#include "dialogs/plavik/model/parameter_row_aids.h"
#include "dialogs/plavik/model/parameter_texts.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/module.h"
#include "framework/base/string_icless.h"

namespace PlxPLC {
namespace {

enum TextId : uint32_t {
  kCaption = 60001,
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
  kString,
  kDateTimeFormat,
  kAllowedValues,
  kUseContext,
  kParameterLabel,
  kDefaultValueLabel,
  kCurrentTime,
  kNullGuid,
  kOk,
  kCancel,
  kCenterPlc,
  kAudit,
  kAdvancedOptions,
  kNotImplemented,
  kSorry,
};

constexpr const char* kAdvancedControls[] = {"CbGenericAudit", "CbGenericCenterPLC", "TbPriority"};

// Captions compare as the sorted controls order them: without regard to case.
bool CaptionBefore(const std::string& a, const std::string& b) {
  return Zantor::CompareTextICase(Utf8ToUtf16(a), Utf8ToUtf16(b)) < 0;
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

TLabelState& AddLabel(TFormState& form, const char* name, const char* parent, uint32_t id) {
  auto& label = form.Add<TLabelState>(name, parent);
  if (id != 0) label.Caption = PlxDialogText(id);
  return label;
}

TCheckBoxState& AddCheckBox(TFormState& form, const char* name, uint32_t id) {
  auto& box = form.Add<TCheckBoxState>(name, "PanelAdvanced");
  box.Caption = PlxDialogText(id);
  box.Visible = false;
  return box;
}

}  // namespace

std::string PlxDialogText(uint32_t id) {
  return Utf16ToUtf8(Zantor::LoadResourceString(Zantor::GetCurrentModuleHandle(), id));
}

TPlxActionsDlgModel::TPlxActionsDlgModel(TFormState& form) : form_(form) {
  form.Caption = PlxDialogText(kCaption);
  form.Border = TBorderStyle::Sizeable;
  form.ClientWidth = 592;
  form.ClientHeight = 466;
  form.MinClientWidth = 300;
  form.MinClientHeight = 300;
  form.DefaultButton = "BtnOK";
  form.CancelButton = "BtnCancel";

  auto& advanced = form.Add<TActionState>("ActAdvancedOptions", "");
  advanced.Caption = PlxDialogText(kAdvancedOptions);
  advanced.ShortCut = "Ctrl+Alt+E";

  grid_ = &AddActionSelectionPanes(
      form, "PanelMain",
      {PlxDialogText(kCategory), PlxDialogText(kAction), PlxDialogText(kActionName), PlxDialogText(kParameterTitle),
       PlxDialogText(kValueTitle), PlxDialogText(kCommentKey), PlxDialogText(kParameterInfo),
       PlxDialogText(kActionDescription)},
      {150, 217}, CaptionBefore);

  form.Add<TPanelState>("TntPanel1", "").Visible = false;
  AddLabel(form, "LbStrValue", "TntPanel1", kValue);
  AddLabel(form, "LbStrIsNotValid", "TntPanel1", kIsNotValid);
  AddLabel(form, "LbStrString", "TntPanel1", kString);
  AddLabel(form, "LbStrTZantorDateTime", "TntPanel1", kDateTimeFormat);
  AddLabel(form, "LbStrAllowedValues", "TntPanel1", kAllowedValues);
  AddLabel(form, "LbStrUseContext", "TntPanel1", kUseContext);
  AddLabel(form, "LbStrParameter", "TntPanel1", kParameterLabel);
  AddLabel(form, "LbStrDefaultValue", "TntPanel1", kDefaultValueLabel);
  AddLabel(form, "LbStrCurrentTime", "TntPanel1", kCurrentTime);
  AddLabel(form, "LbStrNullGuid", "TntPanel1", kNullGuid);

  // The bottom line: the advanced controls on the left, the buttons on the right.
  form.Add<TPanelState>("PanelBottom", "").Layout = TLayout::Columns;
  form.Add<TPanelState>("PanelAdvanced", "PanelBottom");
  auto& priority = form.Add<TTrackBarState>("TbPriority", "PanelAdvanced");
  priority.Min = 0;
  priority.Max = 10;
  priority.Position = 10;
  priority.Hint = std::to_string(priority.Position);
  priority.Bounds.Width = 150;
  priority.Visible = false;
  AddCheckBox(form, "CbGenericCenterPLC", kCenterPlc);
  AddCheckBox(form, "CbGenericAudit", kAudit);
  form.Add<TPanelState>("PanelButtons", "PanelBottom");
  auto& ok = form.Add<TButtonState>("BtnOK", "PanelButtons");
  ok.Caption = PlxDialogText(kOk);
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = form.Add<TButtonState>("BtnCancel", "PanelButtons");
  cancel.Caption = PlxDialogText(kCancel);
  cancel.ModalResult = ModalResult::Cancel;

  // The categories: "All actions" without object and one entry per class,
  // sorted together; entry 0 selected.
  std::vector<TComboItem> entries{{PlxDialogText(kAllActions), 0}};
  for (const TPlavikPlcActionClassInfo& entry : classList)
    entries.push_back({Utf8(entry.Names.PlainName), reinterpret_cast<int64_t>(&entry)});
  FillCategories(form, std::move(entries), CaptionBefore);
}

void TPlxActionsDlgModel::FormCreate() {
  parameterInfoCaption = Utf8ToUtf16(form_.Get<TGroupBoxState>("GbParameterInfo").Caption);
  actionDescriptionCaption = Utf8ToUtf16(form_.Get<TGroupBoxState>("GbActionDescription").Caption);
}

void TPlxActionsDlgModel::FormActivate() {
  const TPlxDialogSettings& settings = DialogSettings();
  updating = true;
  form_.Get<TCheckBoxState>("CbGenericAudit").SetChecked(settings.Audit());
  form_.Get<TCheckBoxState>("CbGenericCenterPLC").SetChecked(settings.CenterPlc());
  auto& priority = form_.Get<TTrackBarState>("TbPriority");
  priority.Position = settings.PriorityLevel();
  priority.Hint = std::to_string(priority.Position);
  const bool advanced = form_.Get<TActionState>("ActAdvancedOptions").Checked;
  for (const char* name : kAdvancedControls) form_.Control(name).Visible = advanced;
  updating = false;
  Panel3Resize();
  CbCategorySelect();
  grid_->Cell(0, 1) = Utf8(actionList.DescriptionInfo.Names.PlainName);
  grid_->Cell(1, 1) = Utf8(comment);
  grid_->Col = 1;
}

void TPlxActionsDlgModel::CbCategorySelect() {
  if (updating) return;
  auto& list = form_.Get<TListViewState>("LvActions");
  auto& categories = form_.Get<TComboBoxState>("CbCategory");
  list.BeginUpdate();
  list.Clear();
  if (categories.ItemIndex < 0 && !categories.Items.empty()) categories.Select(0);
  const TPlavikPlcActionClassInfo* category = nullptr;
  if (categories.ItemIndex >= 0)
    category =
        reinterpret_cast<const TPlavikPlcActionClassInfo*>(categories.Items[categories.ItemIndex].Object);
  const int32_t level = DialogSettings().PriorityLevel();
  for (TPlavikPlcActionInfo& action : actionList) {
    if (category != nullptr && action.ClassCode != category->ClassCode) continue;
    if (action.Priority > level) continue;
    TListItem& item = list.Add();
    item.Caption = Utf8(action.Names.PlainName);
    item.Data = &action;
  }
  list.AlphaSort();
  form_.ActiveControl = "LvActions";
  list.EndUpdate();
  SelectCurrentAction();
}

void TPlxActionsDlgModel::SelectCurrentAction() {
  if (updating) return;
  ClearParameterRows();
  const TListItem* item = SelectListedAction(form_, selectedAction);
  if (item == nullptr) {
    selectedAction = nullptr;
    return;
  }
  LvActionsSelectItem(form_.Get<TListViewState>("LvActions").IndexOf(item), true);
}

void TPlxActionsDlgModel::ClearParameterRows() {
  if (updating) return;
  shownParameters.clear();
  ClearDescriptions(form_, *grid_, parameterInfoCaption, actionDescriptionCaption);
}

void TPlxActionsDlgModel::ShowActionParameters() {
  if (updating) return;
  ClearParameterRows();
  if (selectedAction == nullptr) return;
  const int32_t level = DialogSettings().PriorityLevel();
  for (TPlavikPlcParameterInfo& parameter : genericParameters.Parameters) {
    if (parameter.Value.Priority <= level &&
        (IsGenericAuditParameter(parameter.Names.Name) || IsGenericCenterPlcParameter(parameter.Names.Name)))
      shownParameters.push_back(&parameter);
  }
  for (TPlavikPlcParameterInfo& parameter : selectedAction->Parameters) {
    if (parameter.Value.Priority <= level) shownParameters.push_back(&parameter);
  }
  grid_->SetSize(2, 2 + static_cast<int>(shownParameters.size()));
  int row = 2;
  for (const TPlavikPlcParameterInfo* parameter : shownParameters) {
    grid_->Cell(0, row) = Utf8(parameter->Names.PlainName);
    grid_->Cell(1, row) =
        parameter->Assigned ? Utf8(ParameterValueToText(parameter->Value, &enumValues)) : std::string();
    TParameterItemProp style;
    SetParameterEditStyle(parameter->Value, style);
    grid_->SetRowEditor(row, style.EditStyle == TParameterEditStyle::esPickList ? TGridEditor::PickList
                                                                                : TGridEditor::Edit);
    ++row;
  }
  ShowDescription(form_, "GbActionDescription", "LbDescription", actionDescriptionCaption, selectedAction->Names.Name,
                  selectedAction->Names.Description);
  VlParametersSelectCell(1, 1);
}

void TPlxActionsDlgModel::LvActionsSelectItem(int index, bool selected) {
  if (updating) return;
  auto& list = form_.Get<TListViewState>("LvActions");
  if (index < 0 || index >= list.Count()) return;
  selectedAction = selected ? static_cast<TPlavikPlcActionInfo*>(list.Item(index).Data) : nullptr;
  ShowActionParameters();
}

void TPlxActionsDlgModel::GenericClick() {
  if (updating) return;
  DialogSettings().SetAudit(form_.Get<TCheckBoxState>("CbGenericAudit").Checked());
  DialogSettings().SetCenterPlc(form_.Get<TCheckBoxState>("CbGenericCenterPLC").Checked());
  ShowActionParameters();
}

void TPlxActionsDlgModel::PriorityChanged() {
  if (updating) return;
  auto& priority = form_.Get<TTrackBarState>("TbPriority");
  priority.Hint = std::to_string(priority.Position);
  DialogSettings().SetPriorityLevel(priority.Position);
  CbCategorySelect();
}

void TPlxActionsDlgModel::ActAdvancedOptionsExecute() {
  auto& action = form_.Get<TActionState>("ActAdvancedOptions");
  action.Checked = !action.Checked;
  for (const char* name : kAdvancedControls) form_.Control(name).Visible = action.Checked;
}

TPlavikPlcParameterInfo* TPlxActionsDlgModel::ShownParameter(int row) const {
  if (selectedAction == nullptr || row < 2 || row - 2 >= static_cast<int>(shownParameters.size())) return nullptr;
  return shownParameters[static_cast<size_t>(row - 2)];
}

std::vector<std::u16string> TPlxActionsDlgModel::VlParametersGetPickList(int row) const {
  std::vector<std::u16string> list;
  if (const TPlavikPlcParameterInfo* parameter = ShownParameter(row))
    FillParameterPickList(enumValues, parameter->Value, list);
  return list;
}

bool TPlxActionsDlgModel::VlParametersSelectCell(int col, int row) {
  if (updating) return true;
  if (selectedAction != nullptr && LeavesValueCell(*grid_, col, row)) CommitRow(grid_->Row, false);
  if (col == 0) return false;
  const TPlavikPlcParameterInfo* parameter = ShownParameter(row);
  if (parameter == nullptr) parameter = &actionList.DescriptionInfo;
  ShowDescription(form_, "GbParameterInfo", "LbParamDescription", parameterInfoCaption, parameter->Names.Name,
                  parameter->Names.Description);
  return true;
}

void TPlxActionsDlgModel::CommitRow(int row, bool keepCellText) {
  if (row < 1 || row >= grid_->RowCount()) return;
  try {
    if (commitProbe) commitProbe(row);
    const std::u16string text = Utf8ToUtf16(grid_->Cell(1, row));
    if (row == 1) {
      if (text.find(u'"') != std::u16string::npos) throw TPlavikPlcConversionException{pvtWideString, 0, text, {}};
      comment = text;
      return;
    }
    TPlavikPlcParameterInfo* parameter = ShownParameter(row);
    if (parameter == nullptr) return;
    if (text.empty()) {
      parameter->Assigned = false;
      return;
    }
    ParameterTextToValue(parameter->Value, text, &enumValues);  // a refusal leaves the value as it was
    if (!keepCellText) grid_->Cell(1, row) = Utf8(ParameterValueToText(parameter->Value, &enumValues));
    parameter->Assigned = true;
  } catch (const TPlavikPlcConversionException& error) {
    throw EPlxRefusedValue(RefusalMessage(error));
  } catch (const std::exception& error) {
    Zantor::OutputDebugText(std::string("EXCEPTION: ") + error.what());
  } catch (...) {
    Zantor::OutputDebugText("EXCEPTION: ...");
  }
}

std::string TPlxActionsDlgModel::RefusalMessage(const TPlavikPlcConversionException& error) const {
  const char* hint = error.ValueType == pvtWideString ? "LbStrString"
                     : error.ValueType == pvtDateTime  ? "LbStrTZantorDateTime"
                                                       : nullptr;
  return RefusedValueMessage(form_, error.Text, hint, error.AllowedValues);
}

void TPlxActionsDlgModel::VlParametersValidate(int col, int row) {
  if (selectedAction == nullptr || col == 0 || row <= 0) return;
  try {
    CommitRow(row, true);
  } catch (const EPlxRefusedValue&) {
    form_.ActiveControl = "VlParameters";
    throw;
  }
}

bool TPlxActionsDlgModel::BtnOKClick() const { return selectedAction != nullptr; }

void TPlxActionsDlgModel::Panel3Resize() {
  if (skipFirstResize) {
    skipFirstResize = false;
    return;
  }
  FitParameterColumns(*grid_);
}

void TPlxActionsDlgModel::VlParametersEditButtonClick() {
  DialogServices().MessageDialog(
      {TMessageType::None, PlxDialogText(kSorry), PlxDialogText(kNotImplemented), ButtonOk, 0});
}

TPlxActionsDlg::TPlxActionsDlg() : TFormPresenter("TPlxActionsDlg"), model_(Form()) {
  BindActionSelectionEvents(*this, model_, "PanelMain");
  On("TbPriority", TEventKind::Change, [this](TFormEvent&) { model_.PriorityChanged(); });
  On("CbGenericAudit", TEventKind::Click, [this](TFormEvent&) { model_.GenericClick(); });
  On("CbGenericCenterPLC", TEventKind::Click, [this](TFormEvent&) { model_.GenericClick(); });
  On("ActAdvancedOptions", TEventKind::Execute, [this](TFormEvent&) { model_.ActAdvancedOptionsExecute(); });
}

}  // namespace PlxPLC
