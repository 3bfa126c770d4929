#include "dialogs/plavik/form/plx_actions_dlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

constexpr int kMinPaneSize = 50;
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

  auto& panes = form.Add<TSplitterState>("PanelMain", "");
  panes.Orientation = TOrientation::Horizontal;
  panes.MinPaneSize = kMinPaneSize;
  panes.Sizes = {200, 382};  // the left half 200 wide
  form.Add<TPanelState>("Panel2", "PanelMain");
  form.Add<TGroupBoxState>("GroupBox1", "Panel2").Caption = PlxDialogText(kCategory);
  form.Add<TComboBoxState>("CbCategory", "GroupBox1").Style = TComboStyle::DropDownList;
  form.Add<TGroupBoxState>("GroupBox2", "Panel2").Caption = PlxDialogText(kAction);
  auto& list = form.Add<TListViewState>("LvActions", "GroupBox2");
  list.Columns.push_back({PlxDialogText(kActionName), 50, TAlignment::Left, true});
  list.ShowColumnHeaders = false;
  list.ReadOnly = true;
  list.Compare = [](const TListItem& a, const TListItem& b) {
    return CaptionBefore(a.Caption, b.Caption) ? -1 : CaptionBefore(b.Caption, a.Caption) ? 1 : 0;
  };
  form.Add<TPanelState>("Panel3", "PanelMain");

  grid_ = &form.Add<TStringGridState>("VlParameters", "Panel3");
  grid_->FixedCols = 0;
  grid_->FixedRows = 1;
  grid_->Editing = true;
  grid_->SetSize(2, 2);
  grid_->Cell(0, 0) = PlxDialogText(kParameterTitle);
  grid_->Cell(1, 0) = PlxDialogText(kValueTitle);
  grid_->Cell(0, 1) = PlxDialogText(kCommentKey);
  grid_->ColWidths = {150, 217};
  grid_->Col = 1;
  grid_->Row = 1;

  auto& info = form.Add<TGroupBoxState>("GbParameterInfo", "Panel3");
  info.Caption = PlxDialogText(kParameterInfo);
  info.Bounds.Height = 65;
  AddLabel(form, "LbParamDescription", "GbParameterInfo", 0).WordWrap = true;
  auto& description = form.Add<TGroupBoxState>("GbActionDescription", "Panel3");
  description.Caption = PlxDialogText(kActionDescription);
  description.Bounds.Height = 65;
  AddLabel(form, "LbDescription", "GbActionDescription", 0).WordWrap = true;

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
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TComboItem& a, const TComboItem& b) { return CaptionBefore(a.Text, b.Text); });
  auto& categories = form.Get<TComboBoxState>("CbCategory");
  for (TComboItem& entry : entries) categories.AddItem(std::move(entry.Text), entry.Object);
  categories.Select(0);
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
  auto& list = form_.Get<TListViewState>("LvActions");
  TListItem* item = selectedAction ? list.FindData(selectedAction) : nullptr;
  if (item == nullptr && list.Count() > 0) item = &list.Item(0);
  if (item == nullptr) {
    selectedAction = nullptr;
    return;
  }
  list.SelectOnly(item);
  list.MakeVisible(item);
  LvActionsSelectItem(list.IndexOf(item), true);
}

void TPlxActionsDlgModel::ClearParameterRows() {
  if (updating) return;
  shownParameters.clear();
  grid_->SetSize(2, 2);
  grid_->Row = 1;
  form_.Get<TLabelState>("LbParamDescription").Caption.clear();
  form_.Get<TLabelState>("LbDescription").Caption.clear();
  form_.Get<TGroupBoxState>("GbParameterInfo").Caption = Utf8(parameterInfoCaption + u":");
  form_.Get<TGroupBoxState>("GbActionDescription").Caption = Utf8(actionDescriptionCaption + u":");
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
  form_.Get<TGroupBoxState>("GbActionDescription").Caption =
      Utf8(actionDescriptionCaption + u" [" + selectedAction->Names.Name + u"]:");
  form_.Get<TLabelState>("LbDescription").Caption = Utf8(selectedAction->Names.Description);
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
  if (col != 0 && grid_->Col != 0 && selectedAction != nullptr && grid_->Row > 0 &&
      (col != grid_->Col || row != grid_->Row))
    CommitRow(grid_->Row, false);
  if (col == 0) return false;
  const TPlavikPlcParameterInfo* parameter = ShownParameter(row);
  if (parameter == nullptr) parameter = &actionList.DescriptionInfo;
  form_.Get<TLabelState>("LbParamDescription").Caption = Utf8(parameter->Names.Description);
  form_.Get<TGroupBoxState>("GbParameterInfo").Caption =
      Utf8(parameterInfoCaption + u" [" + parameter->Names.Name + u"]:");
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
  const auto caption = [this](const char* label) { return form_.Get<TLabelState>(label).Caption; };
  std::string message =
      caption("LbStrValue") + " '" + Utf8(error.Text) + "' " + caption("LbStrIsNotValid") + "\n\n";
  if (error.ValueType == pvtWideString) message += caption("LbStrString");
  if (error.ValueType == pvtDateTime) message += caption("LbStrTZantorDateTime");
  if (!error.AllowedValues.empty()) {
    message += caption("LbStrAllowedValues") + "\n";
    for (const std::u16string& value : error.AllowedValues) message += "  " + Utf8(value) + "\n";
    message += "\n" + caption("LbStrUseContext");
  }
  return message;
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
  // Not shown yet: nothing to fit the columns to.
  if (grid_->ClientWidth <= 0 || grid_->ColWidths.size() < 2) return;
  int& first = grid_->ColWidths[0];
  int& second = grid_->ColWidths[1];
  const double x = static_cast<double>(first + second) / grid_->ClientWidth;
  if (x > 0.001) first = static_cast<int>(std::trunc(first / x));
  second = grid_->ClientWidth - first - 1;
}

void TPlxActionsDlgModel::VlParametersEditButtonClick() {
  DialogServices().MessageDialog(
      {TMessageType::None, PlxDialogText(kSorry), PlxDialogText(kNotImplemented), ButtonOk, 0});
}

TPlxActionsDlg::TPlxActionsDlg() : TFormPresenter("TPlxActionsDlg"), model_(Form()) {
  On("CbCategory", TEventKind::Click, [this](TFormEvent&) { model_.CbCategorySelect(); });
  On("LvActions", TEventKind::SelectItem,
     [this](TFormEvent& event) { model_.LvActionsSelectItem(event.Index, event.Selected); });
  On("VlParameters", TEventKind::SelectCell,
     [this](TFormEvent& event) { event.Allow = model_.VlParametersSelectCell(event.Col, event.Row); });
  On("VlParameters", TEventKind::LeaveCell,
     [this](TFormEvent& event) { model_.VlParametersValidate(event.Col, event.Row); });
  On("VlParameters", TEventKind::Exit, [this](TFormEvent& event) { model_.VlParametersValidate(event.Col, event.Row); });
  On("VlParameters", TEventKind::PickList, [this](TFormEvent& event) {
    auto& grid = Form().Get<TStringGridState>("VlParameters");
    for (const std::u16string& entry : model_.VlParametersGetPickList(event.Row))
      grid.PickList.push_back(Utf16ToUtf8(entry));
  });
  On("BtnOK", TEventKind::Click, [this](TFormEvent&) {
    if (!model_.BtnOKClick()) KeepOpen();
  });
  On("PanelMain", TEventKind::Change, [this](TFormEvent&) { model_.Panel3Resize(); });
  On("TbPriority", TEventKind::Change, [this](TFormEvent&) { model_.PriorityChanged(); });
  On("CbGenericAudit", TEventKind::Click, [this](TFormEvent&) { model_.GenericClick(); });
  On("CbGenericCenterPLC", TEventKind::Click, [this](TFormEvent&) { model_.GenericClick(); });
  On("ActAdvancedOptions", TEventKind::Execute, [this](TFormEvent&) { model_.ActAdvancedOptionsExecute(); });
}

}  // namespace PlxPLC
