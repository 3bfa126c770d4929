#include "setup/calendar/vacations_form.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "setup/calendar/calendar_text.h"
#include "setup/calendar/editor_helpers.h"
#include "setup/calendar/holiday_file.h"
#include "setup/calendar/trimmed.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr const char* kList = "lvVacations";
// The editor's controls, enabled and disabled together.
const char* const kEditor[] = {"lblFrom", "edtFromDay", "udFromDay", "lblFromSeparator", "cboFromMonth", "lblTo",
                               "edtToDay", "udToDay", "lblToSeparator", "cboToMonth", "lblName", "edtName"};

// The up-down control of a day field.
std::string UpDownOf(const char* day) { return std::string("ud") + (day + 3); }

// The month of a list position, 0 for none.
int MonthOf(const TComboBoxState& combo) { return combo.ItemIndex >= 0 ? combo.ItemIndex + 1 : 0; }

}  // namespace

TVacationsModel::TVacationsModel(TTimeRanges& timeModel) : TFormPresenter("TVacationsForm"), m_timeModel(timeModel) {
  TFormState& form = Form();
  form.Caption = "Company vacations";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "btnOK";
  form.CancelButton = "btnCancel";
  form.ClientWidth = 640;
  form.ClientHeight = 300;

  AddCaptioned<TActionState>(form, "AddAction", "", "&Add");
  AddCaptioned<TActionState>(form, "RemoveAction", "", "&Remove").Enabled = false;

  form.Add<TPanelState>("pnlMain").Layout = TLayout::Columns;
  form.Add<TPanelState>("pnlList", "pnlMain");
  auto& list = form.Add<TListViewState>(kList, "pnlList");
  list.Columns = {{"Name", 130, TAlignment::Left, true}, {"From", 110}, {"To", 110}};
  list.MultiSelect = true;
  list.Compare = CompareCaptions;
  list.PopupMenu = "pmVacationsListView";
  list.Bounds.Width = 390;
  auto& menu = form.Add<TPopupMenuState>("pmVacationsListView");
  for (const char* action : {"AddAction", "RemoveAction"})
    form.Add<TMenuItemState>(std::string("pm") + action, menu.Name).Action = action;
  form.Add<TPanelState>("pnlListButtons", "pnlList").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "btnAdd", "pnlListButtons", "&Add").Action = "AddAction";
  AddCaptioned<TButtonState>(form, "btnRemove", "pnlListButtons", "&Remove").Action = "RemoveAction";

  const char* group = "gbVacationSettings";
  AddCaptioned<TGroupBoxState>(form, group, "pnlMain", " Vacation &settings ");
  const auto dateRow = [&](const char* panel, const char* label, const char* caption, const char* day,
                           const char* separator, const char* month) {
    form.Add<TPanelState>(panel, group).Layout = TLayout::Columns;
    AddCaptioned<TLabelState>(form, label, panel, caption).FocusControl = day;
    auto& edit = form.Add<TEditState>(day, panel);
    edit.MaxLength = 2;
    edit.Bounds.Width = 40;
    auto& upDown = form.Add<TUpDownState>(UpDownOf(day), panel);
    upDown.Associate = day;
    upDown.Min = 1;
    upDown.Max = 31;
    form.Add<TLabelState>(separator, panel);
    form.Add<TComboBoxState>(month, panel);
  };
  dateRow("pnlFrom", "lblFrom", "From:", "edtFromDay", "lblFromSeparator", "cboFromMonth");
  dateRow("pnlTo", "lblTo", "To:", "edtToDay", "lblToSeparator", "cboToMonth");
  form.Add<TPanelState>("pnlName", group).Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "lblName", "pnlName", "Name:").FocusControl = "edtName";
  form.Add<TEditState>("edtName", "pnlName").MaxLength = static_cast<int>(VACATION_NAME_MAX);
  for (const char* name : kEditor) form.FindControl(name)->Enabled = false;

  form.Add<TPanelState>("pnlButtons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "btnOK", "pnlButtons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "btnCancel", "pnlButtons", "Cancel").ModalResult = ModalResult::Cancel;

  On("AddAction", TEventKind::Execute, [this](TFormEvent&) { AddVacation(); });
  On("RemoveAction", TEventKind::Execute, [this](TFormEvent&) { RemoveVacations(); });
  On(kList, TEventKind::SelectItem, [this](TFormEvent&) { SelectionChanged(); });
  BindAddRemoveKeys(*this, kList);
  On("edtName", TEventKind::Exit, [this](TFormEvent&) { ApplyEditor(); });
  for (const auto& [day, month] : {std::pair{"edtFromDay", "cboFromMonth"}, std::pair{"edtToDay", "cboToMonth"}}) {
    On(day, TEventKind::KeyPress, [](TFormEvent& event) {
      if (!(event.Key >= '0' && event.Key <= '9') && event.Key != KeyChar::Back) event.Key = 0;
    });
    On(day, TEventKind::Exit, [this, day](TFormEvent&) { ClampDay(day); });
    On(UpDownOf(day), TEventKind::Click, [this](TFormEvent&) { ApplyEditor(); });
    On(month, TEventKind::Change, [this, day, month](TFormEvent&) { MonthChanged(month, day); });
  }
  On("btnOK", TEventKind::Click, [this](TFormEvent&) {
    if (m_modified) m_timeModel.Vacations = m_working;
  });
}

void TVacationsModel::FormCreate() {
  TFormState& form = Form();
  const IRegionalSettings& regional = RegionalSettings();
  for (const char* label : {"lblFromSeparator", "lblToSeparator"})
    form.Get<TLabelState>(label).Caption = regional.DateSeparator();
  for (const char* name : {"cboFromMonth", "cboToMonth"}) {
    auto& combo = form.Get<TComboBoxState>(name);
    for (int month = 1; month <= 12; ++month) combo.AddItem(regional.LongMonthName(month));
  }
  m_working = m_timeModel.Vacations;
  auto& list = form.Get<TListViewState>(kList);
  list.BeginUpdate();
  for (int32_t i = 0; i < m_working.Count(); ++i) {
    TListItem& item = list.Add();
    item.Data = m_working.At(i);
    UpdateListItem(item);
  }
  list.AlphaSort();
  list.EndUpdate();
  ClearEditor();
}

void TVacationsModel::FormShow() {
  Form().Get<TEditState>("edtFromDay").Text.clear();
  Form().Get<TEditState>("edtToDay").Text.clear();
  auto& list = Form().Get<TListViewState>(kList);
  if (list.Selected() == nullptr && list.Count() > 0) list.SelectOnly(&list.Item(0));
  SelectionChanged();
}

bool TVacationsModel::FormCloseQuery() {
  if (ModalResult() == ModalResult::Ok || !m_modified) return true;
  return ShowMessageDialog(TMessageType::Warning, TaviSetString(TaviSetText::Caption),
                           TaviSetString(CalendarText::ChangesGetLost), "", ButtonsYesNo, 0) == ModalResult::Yes;
}

std::string TVacationsModel::DayText(int day, int month) const {
  std::string text = std::to_string(day);
  if (month < 1 || month > 12) return text;
  const IRegionalSettings& regional = RegionalSettings();
  return text + regional.DateSeparator() + " " + regional.LongMonthName(month);
}

void TVacationsModel::UpdateListItem(TListItem& item) {
  const auto& vacation = *static_cast<const TVacation*>(item.Data);
  item.Caption = vacation.Name;
  item.SubItems = {DayText(vacation.FromDay, vacation.FromMonth), DayText(vacation.ToDay, vacation.ToMonth)};
}

TVacation* TVacationsModel::SelectedVacation() const {
  const auto& list = Form().Get<TListViewState>(kList);
  if (list.SelCount() != 1) return nullptr;
  return static_cast<TVacation*>(list.Selected()->Data);
}

void TVacationsModel::SelectionChanged() {
  const auto& list = Form().Get<TListViewState>(kList);
  Form().Get<TActionState>("RemoveAction").Enabled = list.SelCount() > 0;
  if (const TVacation* vacation = SelectedVacation())
    ShowVacation(*vacation);
  else
    ClearEditor();
}

void TVacationsModel::ClearEditor() {
  ++m_updating;
  TFormState& form = Form();
  for (const char* name : kEditor) {
    form.FindControl(name)->Enabled = false;
    if (auto* edit = form.Find<TEditState>(name)) edit->Text.clear();
    if (auto* combo = form.Find<TComboBoxState>(name)) {
      combo->Select(-1);
      combo->Text.clear();
    }
  }
  --m_updating;
}

void TVacationsModel::ShowVacation(const TVacation& vacation) {
  ++m_updating;
  TFormState& form = Form();
  for (const char* name : kEditor) form.FindControl(name)->Enabled = true;
  form.Get<TEditState>("edtName").Text = vacation.Name;
  const auto show = [&form](const char* day, int value, const char* combo, int month) {
    form.Get<TEditState>(day).Text = std::to_string(value);
    auto& box = form.Get<TComboBoxState>(combo);
    box.Select(month >= 1 && month <= 12 ? month - 1 : -1);
    if (box.ItemIndex < 0) box.Text.clear();
    auto& upDown = form.Get<TUpDownState>(UpDownOf(day));
    upDown.Position = value;
    upDown.Max = DaysInMonth(month >= 1 && month <= 12 ? month : 1);
  };
  show("edtFromDay", vacation.FromDay, "cboFromMonth", vacation.FromMonth);
  show("edtToDay", vacation.ToDay, "cboToMonth", vacation.ToMonth);
  --m_updating;
}

int TVacationsModel::DayValue(const char* day) const {
  const auto& upDown = Form().Get<TUpDownState>(UpDownOf(day));
  const std::optional<int32_t> value = ProfileNumber(Form().Get<TEditState>(day).Text);
  return value ? std::clamp<int>(*value, upDown.Min, upDown.Max) : upDown.Min;
}

void TVacationsModel::ClampDay(const char* day) {
  auto& edit = Form().Get<TEditState>(day);
  if (!edit.Enabled) return;
  edit.Text = std::to_string(DayValue(day));
  ApplyEditor();
}

void TVacationsModel::MonthChanged(const char* month, const char* day) {
  const int m = MonthOf(Form().Get<TComboBoxState>(month));
  if (m == 0 || m_updating > 0) return;
  auto& edit = Form().Get<TEditState>(day);
  const std::optional<int32_t> value = ProfileNumber(edit.Text);
  if (value && *value > DaysInMonth(m)) edit.Text = std::to_string(DaysInMonth(m));
  ApplyEditor();
  Form().Get<TUpDownState>(UpDownOf(day)).Max = DaysInMonth(m);
}

void TVacationsModel::ApplyEditor() {
  TVacation* vacation = SelectedVacation();
  if (vacation == nullptr || m_updating > 0) return;
  TFormState& form = Form();
  auto& list = form.Get<TListViewState>(kList);
  bool changed = false;
  if (!TakeEditedName(form.Get<TEditState>("edtName"), vacation->Name, list, VACATION_NAME_MAX,
                      {CalendarText::VacationNameEmpty, CalendarText::VacationExists}, changed))
    return;
  // A day field left empty and a month shown as none keep what is stored.
  const auto storeDay = [&](uint8_t& field, const char* day) {
    if (!Trimmed(form.Get<TEditState>(day).Text).empty()) StoreChanged(field, DayValue(day), changed);
  };
  const auto storeMonth = [&](uint8_t& field, const char* month) {
    if (const int m = MonthOf(form.Get<TComboBoxState>(month)); m > 0) StoreChanged(field, m, changed);
  };
  storeDay(vacation->FromDay, "edtFromDay");
  storeDay(vacation->ToDay, "edtToDay");
  storeMonth(vacation->FromMonth, "cboFromMonth");
  storeMonth(vacation->ToMonth, "cboToMonth");
  if (!changed) return;
  m_modified = true;
  UpdateListItem(*list.Selected());
}

std::string TVacationsModel::NewVacationName() const {
  return NewEntryName(Form().Get<TListViewState>(kList), "New vacation");
}

void TVacationsModel::AddVacation() {
  auto* vacation = new TVacation;
  vacation->Name = NewVacationName();
  vacation->VacationID = m_working.NextID++;
  m_working.Insert(vacation);
  m_modified = true;
  auto& list = Form().Get<TListViewState>(kList);
  TListItem& item = list.Add();
  item.Data = vacation;
  UpdateListItem(item);
  list.AlphaSort();
  list.SelectOnly(&item);
  SelectionChanged();
  Form().ActiveControl = "edtName";
}

void TVacationsModel::RemoveVacations() {
  const std::function<bool(const TVacation&)> inUse = [this](const TVacation& vacation) {
    return m_timeModel.Vacations.FindByID(vacation.VacationID) != nullptr &&
           m_timeModel.IsVacationInUse(vacation.VacationID);
  };
  if (RemoveSelectedEntries(Form().Get<TListViewState>(kList), m_working, inUse, CalendarText::VacationInUse))
    m_modified = true;
  SelectionChanged();
}

bool ShowVacationsForm(TTimeRanges& timeModel) {
  TVacationsModel form(timeModel);
  form.Create();
  return DialogServices().ShowModal(form) == ModalResult::Ok && form.Modified();
}
