/*
 * Lets the user edit one time range through controls and a working copy of its sections, and
 * writes back only after checks. FormCreate loads the values and runs the same rule methods that
 * the click handlers use, so the enabled states fit from the start. OkClick trims and checks the
 * name, then requires an active time and an active day, and only then calls Store. Store compares
 * field by field and raises m_changed on a difference, which EditTimeRange combines with the modal
 * result.
 */
#include "setup/calendar/time_range_settings.h"

#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/utf_text.h"
#include "setup/calendar/calendar_text.h"
#include "setup/calendar/trimmed.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/registry.h"

namespace {

// The weekday boxes by weekday, 0 Sunday to 6 Saturday.
const char* const kWeekdayBoxes[7] = {"cbSun", "cbMon", "cbTue", "cbWed", "cbThu", "cbFri", "cbSat"};
// Their captions, and the order they show in: Monday first.
const char* const kWeekdayCaptions[7] = {"Su&n", "&Mon", "Tu&e", "&Wed", "Th&u", "&Fri", "&Sat"};
// The values are indices into the two arrays above, so 0 at the end puts Sunday last while the
// storage index of each weekday stays the same.
constexpr int kShownWeekdays[7] = {1, 2, 3, 4, 5, 6, 0};

TListViewState& AddCheckList(TFormState& form, const char* name, const char* parent) {
  auto& list = form.Add<TListViewState>(name, parent);
  list.Columns = {{"", 120, TAlignment::Left, true}};
  list.CheckBoxes = true;
  list.ShowColumnHeaders = false;
  list.Bounds.Height = 120;
  return list;
}

// One item per holiday or vacation of the list, in model order, checked when
// the time range holds its id; then sorted by text.
template <class List>
void FillCheckList(TListViewState& checkList, const List& items, const TQsmSetupIDList& ids) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    const TQsmSetupListItem* item = items.At(i);
    TListItem& row = checkList.Add();
    row.Caption = items.At(i)->Name;
    // The row carries the model's own item, and StoreIds reads the id from it later. The cast only
    // fits the pointer into Data; the item is not written through it. The model's items must
    // therefore outlive the dialog.
    row.Data = const_cast<TQsmSetupListItem*>(item);
    row.Checked = ids.Contains(item->GetID());
  }
  // Sorting is harmless to the link between row and item, because the pointer moves with its row
  // and nothing looks a row up by its model index.
  checkList.CustomSort([](const TListItem& a, const TListItem& b) { return CompareRegNames(a.Caption, b.Caption); });
}

}  // namespace

// Both grids work on m_sections, the copy taken here, so m_sections has to stay declared before
// them in the class. The first grid starts at section 0 and the second at section
// TSectionGrid::kColumns.
TTimeRangeSettingsModel::TTimeRangeSettingsModel(const TTimeRanges& timeModel, TTimeRange& timeRange, bool existing)
    : TFormPresenter("TTimeRangeSettingsForm"),
      m_timeModel(timeModel),
      m_timeRange(timeRange),
      m_existing(existing),
      m_sections(timeRange.DaySections),
      m_grid1(*this, "dgSections1", 0, m_sections),
      m_grid2(*this, "dgSections2", TSectionGrid::kColumns, m_sections) {
  TFormState& form = Form();
  form.Caption = "Time range settings";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "btnOK";
  form.CancelButton = "btnCancel";

  AddCaptioned<TLabelState>(form, "lblName", "", "&Name:").FocusControl = "edtName";
  form.Add<TEditState>("edtName").MaxLength = static_cast<int>(TIME_RANGE_NAME_MAX);
  // Although hidden, this box still takes part: FormCreate loads AutoName into it, AutoNameClick
  // locks the name field when it is ticked, and Store writes it back.
  AddCaptioned<TCheckBoxState>(form, "cbCreateNameAutomatically", "", "&Create name automatically").Visible = false;

  form.Add<TPanelState>("pnlDays").Layout = TLayout::Columns;
  AddCaptioned<TGroupBoxState>(form, "gbDays", "pnlDays", " Active &day(s) ");
  for (int weekday : kShownWeekdays)
    AddCaptioned<TCheckBoxState>(form, kWeekdayBoxes[weekday], "gbDays", kWeekdayCaptions[weekday]);
  AddCaptioned<TGroupBoxState>(form, "gbHolidays", "pnlDays", " Public &holidays ").Bounds.Width = 190;
  form.Add<TPanelState>("pnlHolidayRules", "gbHolidays").Layout = TLayout::Columns;
  AddCaptioned<TRadioButtonState>(form, "rbAndHolidays", "pnlHolidayRules", "And");
  AddCaptioned<TRadioButtonState>(form, "rbExceptHolidays", "pnlHolidayRules", "Except");
  AddCaptioned<TCheckBoxState>(form, "cbAllHolidays", "gbHolidays", "All");
  AddCheckList(form, "clbHolidays", "gbHolidays");
  AddCaptioned<TGroupBoxState>(form, "gbVacations", "pnlDays", " Company &vacations ").Bounds.Width = 190;
  form.Add<TPanelState>("pnlVacationRules", "gbVacations").Layout = TLayout::Columns;
  AddCaptioned<TRadioButtonState>(form, "rbAndVacations", "pnlVacationRules", "And");
  AddCaptioned<TRadioButtonState>(form, "rbExceptVacations", "pnlVacationRules", "Except");
  AddCaptioned<TCheckBoxState>(form, "cbAllVacations", "gbVacations", "All");
  AddCheckList(form, "clbVacations", "gbVacations");

  AddCaptioned<TGroupBoxState>(form, "gbTimes", "", " Active &time(s) ");
  m_grid1.Add("gbTimes");
  m_grid2.Add("gbTimes");
  AddCaptioned<TCheckBoxState>(form, "cbTheWholeDay", "gbTimes", "&All day");

  form.Add<TPanelState>("pnlButtons");
  auto& ok = AddCaptioned<TButtonState>(form, "btnOK", "pnlButtons", "OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Enabled = false;
  AddCaptioned<TButtonState>(form, "btnCancel", "pnlButtons", "Cancel").ModalResult = ModalResult::Cancel;
  // The radio buttons start disabled and are released by WeekdayClick. The two "All" boxes start
  // disabled as well and are released in FormCreate when the model has entries of their kind.
  for (const char* radio : {"rbAndHolidays", "rbExceptHolidays", "rbAndVacations", "rbExceptVacations"})
    form.Get<TRadioButtonState>(radio).Enabled = false;
  form.Get<TCheckBoxState>("cbAllHolidays").Enabled = false;
  form.Get<TCheckBoxState>("cbAllVacations").Enabled = false;

  On("edtName", TEventKind::Change, [this](TFormEvent&) { NameChange(); });
  On("cbCreateNameAutomatically", TEventKind::Click, [this](TFormEvent&) { AutoNameClick(); });
  for (const char* box : kWeekdayBoxes) On(box, TEventKind::Click, [this](TFormEvent&) { WeekdayClick(); });
  On("cbAllVacations", TEventKind::Click, [this](TFormEvent&) { AllVacationsClick(); });
  On("cbAllHolidays", TEventKind::Click, [this](TFormEvent&) { AllHolidaysClick(); });
  On("cbTheWholeDay", TEventKind::Click, [this](TFormEvent&) { WholeDayClick(); });
  On("btnOK", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

// The check lists have to be filled before WeekdayClick runs, because it decides from their row
// counts whether "And" and "Except" can be chosen.
void TTimeRangeSettingsModel::FormCreate() {
  TFormState& form = Form();
  FillCheckList(form.Get<TListViewState>("clbVacations"), m_timeModel.Vacations, m_timeRange.VacationIDs);
  if (m_timeModel.Vacations.Count() > 0) form.Get<TCheckBoxState>("cbAllVacations").Enabled = true;
  FillCheckList(form.Get<TListViewState>("clbHolidays"), m_timeModel.Holidays, m_timeRange.HolidayIDs);
  if (m_timeModel.Holidays.Count() > 0) form.Get<TCheckBoxState>("cbAllHolidays").Enabled = true;

  // Each value loaded runs its rule, so the enabled states follow the values.
  form.Get<TEditState>("edtName").Text = m_timeRange.Name;
  NameChange();
  form.Get<TCheckBoxState>("cbCreateNameAutomatically").SetChecked(m_timeRange.AutoName);
  AutoNameClick();
  for (int weekday = 0; weekday < 7; ++weekday)
    form.Get<TCheckBoxState>(kWeekdayBoxes[weekday]).SetChecked(m_timeRange.Weekdays[weekday]);
  WeekdayClick();
  form.Get<TCheckBoxState>("cbAllVacations").SetChecked(m_timeRange.AllVacations);
  AllVacationsClick();
  form.CheckRadio(m_timeRange.ExceptVacations ? "rbExceptVacations" : "rbAndVacations");
  form.Get<TCheckBoxState>("cbAllHolidays").SetChecked(m_timeRange.AllHolidays);
  AllHolidaysClick();
  form.CheckRadio(m_timeRange.ExceptHolidays ? "rbExceptHolidays" : "rbAndHolidays");
  form.Get<TCheckBoxState>("cbTheWholeDay").SetChecked(m_timeRange.WholeDay);
  WholeDayClick();
}

// Blanks count as text here and enable OK; OkClick trims them and calls this again.
void TTimeRangeSettingsModel::NameChange() {
  Form().Get<TButtonState>("btnOK").Enabled = !Form().Get<TEditState>("edtName").Text.empty();
}

void TTimeRangeSettingsModel::AutoNameClick() {
  Form().Get<TEditState>("edtName").Enabled = !Form().Get<TCheckBoxState>("cbCreateNameAutomatically").Checked();
}

// "And" and "Except" join the weekdays with days off, so they need at least one ticked weekday and
// at least one entry in the list. With Monday ticked, two vacations and no holidays, the vacation
// pair is enabled and the holiday pair is not. Disabling leaves the chosen radio button as it is,
// and Store still reads it.
void TTimeRangeSettingsModel::WeekdayClick() {
  TFormState& form = Form();
  bool any = false;
  for (const char* box : kWeekdayBoxes) any = any || form.Get<TCheckBoxState>(box).Checked();
  const bool vacations = any && form.Get<TListViewState>("clbVacations").Count() > 0;
  const bool holidays = any && form.Get<TListViewState>("clbHolidays").Count() > 0;
  form.Get<TRadioButtonState>("rbAndVacations").Enabled = vacations;
  form.Get<TRadioButtonState>("rbExceptVacations").Enabled = vacations;
  form.Get<TRadioButtonState>("rbAndHolidays").Enabled = holidays;
  form.Get<TRadioButtonState>("rbExceptHolidays").Enabled = holidays;
}

void TTimeRangeSettingsModel::AllVacationsClick() {
  Form().Get<TListViewState>("clbVacations").Enabled = !Form().Get<TCheckBoxState>("cbAllVacations").Checked();
}

void TTimeRangeSettingsModel::AllHolidaysClick() {
  Form().Get<TListViewState>("clbHolidays").Enabled = !Form().Get<TCheckBoxState>("cbAllHolidays").Checked();
}

// Ticking the whole day only locks the grids. The sections in m_sections stay, so they are there
// again when the box is unticked, and Store writes them in either case.
void TTimeRangeSettingsModel::WholeDayClick() {
  const bool enabled = !Form().Get<TCheckBoxState>("cbTheWholeDay").Checked();
  for (const TSectionGrid* grid : {&m_grid1, &m_grid2}) grid->Grid().Enabled = enabled;
  m_grid1.Paint();
  m_grid2.Paint();
}

bool TTimeRangeSettingsModel::HasActiveTimes() {
  if (Form().Get<TCheckBoxState>("cbTheWholeDay").Checked()) return true;
  for (int section = 0; section < DAY_SECTION_COUNT; ++section)
    if (m_sections.Test(section)) return true;
  return false;
}

// One ticked weekday, "All" box or list row is enough. Rows count even while their list is
// disabled by its "All" box.
bool TTimeRangeSettingsModel::HasActiveDays() {
  TFormState& form = Form();
  for (const char* box : kWeekdayBoxes)
    if (form.Get<TCheckBoxState>(box).Checked()) return true;
  for (const char* box : {"cbAllHolidays", "cbAllVacations"})
    if (form.Get<TCheckBoxState>(box).Checked()) return true;
  for (const char* name : {"clbHolidays", "clbVacations"}) {
    const auto& list = form.Get<TListViewState>(name);
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Checked) return true;
  }
  return false;
}

void TTimeRangeSettingsModel::Refuse(uint32_t textId, const char* focus, bool secondLine) {
  std::string text = TaviSetString(textId);
  if (secondLine) text += "\n" + TaviSetString(CalendarText::NotAllowed);
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption), text, "", ButtonsOK, 0);
  // The OK button carries ModalResult::Ok, so without this the dialog would close in spite of the
  // error.
  KeepOpen();
  Form().ActiveControl = focus;
}

void TTimeRangeSettingsModel::OkClick() {
  // Cleared at each attempt, so Changed speaks only of the last OK and a refused one reports
  // nothing.
  m_changed = false;
  auto& name = Form().Get<TEditState>("edtName");
  name.Text = Trimmed(name.Text);
  name.SelStart = static_cast<int>(name.Text.size());
  // The trimmed text may be empty now, so the state of OK is worked out again.
  NameChange();
  if (name.Text.empty()) {
    // Blanks alone are no name: OK is disabled again, nothing is stored.
    KeepOpen();
    Form().ActiveControl = "edtName";
    return;
  }
  // A new time range's name is always checked; an existing one's only when it is another name.
  const bool renamed = !m_existing || CompareRegNames(name.Text, m_timeRange.Name) != 0;
  // An existing range keeps its own entry in the model, so a lookup with its unchanged name would
  // find the range itself. That is why the lookup depends on renamed.
  if (renamed && m_timeModel.TimeRanges.FindByName(name.Text)) {
    Refuse(CalendarText::NameExists, "edtName");
    return;
  }
  // This text is the caption of the fixed last row in the list of time ranges, so a range of that
  // name could not be told from it. The check also applies to an existing range whose name was
  // left alone.
  if (name.Text == TaviSetString(CalendarText::RestOfTime)) {
    Refuse(CalendarText::NameExists, "edtName");
    return;
  }
  // Both are needed: ticked weekdays without a single section are refused, and so are sections
  // without any day.
  if (!HasActiveTimes() || !HasActiveDays()) {
    Refuse(CalendarText::NoActiveDaysOrTimes, "cbMon", true);
    return;
  }
  Store();
}

// Assigns only on a difference, so pressing OK on untouched values leaves m_changed false.
template <class T>
void TTimeRangeSettingsModel::StoreValue(T& field, const T& value) {
  if (field == value) return;
  field = value;
  m_changed = true;
}

// Brings the id list in line with the ticks by single insertions and removals. Ids without a row
// in the check list are not touched.
void TTimeRangeSettingsModel::StoreIds(const char* list, TQsmSetupIDList& ids) {
  const auto& checkList = Form().Get<TListViewState>(list);
  for (int i = 0; i < checkList.Count(); ++i) {
    const TListItem& row = checkList.Item(i);
    const int64_t id = static_cast<const TQsmSetupListItem*>(row.Data)->GetID();
    int32_t index = 0;
    // Find also yields a position: that of the id when present, else the place to insert it. With
    // the ids 3 and 9 in ascending order and 5 newly ticked, index becomes 1 and the list 3, 5, 9.
    const bool present = ids.Find(id, index);
    if (row.Checked && !present) {
      ids.InsertAt(index, id);
      m_changed = true;
    } else if (!row.Checked && present) {
      ids.RemoveAt(index);
      m_changed = true;
    }
  }
}

// Runs only after all checks in OkClick have passed, since it writes straight into the caller's
// time range and has no way back.
void TTimeRangeSettingsModel::Store() {
  TFormState& form = Form();
  const std::string& name = form.Get<TEditState>("edtName").Text;
  // The uncut text is compared first, so a stored name longer than the limit is not shortened by
  // an OK that left it alone. A new name is cut to TIME_RANGE_NAME_MAX.
  if (name != m_timeRange.Name) StoreValue(m_timeRange.Name, CutUtf8(name, TIME_RANGE_NAME_MAX));
  const auto checked = [&form](const char* box) { return form.Get<TCheckBoxState>(box).Checked(); };
  StoreValue(m_timeRange.AutoName, checked("cbCreateNameAutomatically"));
  for (int weekday = 0; weekday < 7; ++weekday)
    StoreValue(m_timeRange.Weekdays[weekday], checked(kWeekdayBoxes[weekday]));
  // Only "Except" is stored; "And" is the false value, just as FormCreate reads it.
  StoreValue(m_timeRange.ExceptVacations, form.Get<TRadioButtonState>("rbExceptVacations").Checked);
  StoreValue(m_timeRange.ExceptHolidays, form.Get<TRadioButtonState>("rbExceptHolidays").Checked);
  StoreValue(m_timeRange.AllVacations, checked("cbAllVacations"));
  StoreValue(m_timeRange.AllHolidays, checked("cbAllHolidays"));
  StoreValue(m_timeRange.WholeDay, checked("cbTheWholeDay"));
  StoreIds("clbHolidays", m_timeRange.HolidayIDs);
  StoreIds("clbVacations", m_timeRange.VacationIDs);
  for (int section = 0; section < DAY_SECTION_COUNT; ++section) {
    // Compared one by one so that m_changed is raised only when a quarter hour really differs.
    if (m_timeRange.DaySections.Test(section) == m_sections.Test(section)) continue;
    m_timeRange.DaySections.Assign(section, m_sections.Test(section));
    m_changed = true;
  }
}

bool EditTimeRange(const TTimeRanges& timeModel, TTimeRange& timeRange, bool existing) {
  TTimeRangeSettingsModel form(timeModel, timeRange, existing);
  // Create has to come before the showing, as FormCreate loads the values. An OK that altered
  // nothing returns false, so the caller does not count it as a change.
  form.Create();
  return DialogServices().ShowModal(form) == ModalResult::Ok && form.Changed();
}
