/*
 * Edits the public holidays on a working copy of the time model's list. The list items point at
 * the copy's entries; selecting a single item sends it through ShowHoliday into the controls, and
 * changes come back through ApplyEditor, which stores what differs and sets m_modified. OK assigns
 * the copy to the model if it was modified, so the model stays as it was until then. While code
 * fills the controls m_updating is above zero, and the radio buttons' handlers store nothing.
 * Import and export work on the same copy.
 */
#include "setup/calendar/holidays_form.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ini_file.h"
#include "compat/file_util.h"
#include "compat/utf8.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "dialogs/common/string_table.h"
#include "setup/calendar/calendar_text.h"
#include "setup/calendar/editor_helpers.h"
#include "setup/calendar/holiday_definitions_form.h"
#include "setup/calendar/holiday_file.h"
#include "setup/calendar/trimmed.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/registry.h"

namespace {

// The position is the kind's number: ApplyEditor takes the index of the ticked button as the
// HolidayType, so the order must follow the HOLIDAY_ constants.
const char* const kKindButtons[4] = {"rbFixedDate", "rbOffsetFromEaster", "rbFixedWeekdayInMonth",
                                     "rbWeekdayBeforeAfterFixedDate"};
// The position is the FixedWeekdayMode, from 0 for rbFirst to 4 for rbLast.
const char* const kOccurrences[5] = {"rbFirst", "rbSecond", "rbThird", "rbFourth", "rbLast"};
const char* const kMonthLists[3] = {"cboFixedDateMonth", "cboInMonth", "cboMonth"};
const char* const kWeekdayLists[2] = {"cboFixedWeekday", "cboWeekday"};

// The number fields with their up-down controls and ranges (the day fields'
// maximum follows the month) and whether a minus sign may be typed.
struct TNumberField {
  const char* Edit;
  const char* UpDown;
  int Min;
  int Max;
  bool Minus;
  // The most characters that can be typed; "-80" and "250" both need three.
  int MaxLength;
};
constexpr TNumberField kNumbers[] = {
    {"edtFixedDateDay", "udFixedDateDay", 1, 31, false, 2}, {"edtOffsetInDays", "udOffsetInDays", -80, 250, true, 3},
    {"edtWeekday", "udWeekday", 1, 9, false, 1},             {"edtDay", "udDay", 1, 31, false, 2},
    {"edtDayOffset", "udDayOffset", -80, 250, true, 4},
};

// Falls back on the first row for a name it doesn't find, so a caller has to pass an edit listed
// in kNumbers to get the right control and range.
const TNumberField& NumberField(const std::string& edit) {
  for (const TNumberField& field : kNumbers)
    if (edit == field.Edit) return field;
  return kNumbers[0];
}

// The controls of each kind, disabled and emptied together.
const char* const kKindControls[] = {
    "edtFixedDateDay", "udFixedDateDay", "cboFixedDateMonth", "lblFixedDateSeparator", "lblOffsetInDays",
    "edtOffsetInDays", "udOffsetInDays", "rbFirst",           "rbSecond",              "rbThird",
    "rbFourth",        "rbLast",         "cboFixedWeekday",   "lblIn",                 "cboInMonth",
    "edtWeekday",      "udWeekday",      "cboWeekday",        "rbBefore",              "rbAfter",
    "edtDay",          "udDay",          "lblDaySeparator",   "cboMonth",              "lblDayOffset",
    "edtDayOffset",    "udDayOffset"};

// Kinds other than 1, 2 and 3 are fixed dates.
int32_t EffectiveKind(int32_t type) {
  return type == HOLIDAY_EASTER || type == HOLIDAY_FIXED_WEEKDAY || type == HOLIDAY_RELATIVE_WEEKDAY
             ? type
             : HOLIDAY_FIXED_DATE;
}

// Sets the fields of the new kind and leaves those of the others as they are. Old values still
// don't return when the user switches back, because that switch sets defaults again.
void SetDefaults(THoliday& holiday, int32_t kind) {
  holiday.HolidayType = kind;
  switch (kind) {
    case HOLIDAY_EASTER: holiday.EasterOffset = 0; break;
    case HOLIDAY_FIXED_WEEKDAY:
      holiday.FixedWeekdayMode = 0;
      holiday.FixedWeekday = 1;
      holiday.FixedWeekdayMonth = 1;
      break;
    case HOLIDAY_RELATIVE_WEEKDAY:
      // Shown as the count 1 with rbBefore ticked, since the sign holds the direction.
      holiday.RelativeWeekdayN = -1;
      holiday.RelativeWeekday = 1;
      holiday.RelativeWeekdayDay = 1;
      holiday.RelativeWeekdayMonth = 1;
      holiday.DayOffset = 0;
      break;
    default:
      holiday.FixedDay = 1;
      holiday.FixedMonth = 1;
      break;
  }
}

}  // namespace

// Builds the controls and ties the handlers to them; the holidays and the month and weekday names
// come later, in FormCreate. The time model is held by reference and has to outlive the form.
THolidaysModel::THolidaysModel(TTimeRanges& timeModel) : TFormPresenter("THolidaysForm"), m_timeModel(timeModel) {
  TFormState& form = Form();
  form.Caption = "Public holidays";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "btnOK";
  form.CancelButton = "btnCancel";
  // Lets the form's own KeyDown handler below see a key while one of the controls has the focus.
  form.KeyPreview = true;
  form.ClientWidth = 760;
  form.ClientHeight = 480;

  // BindAddRemoveKeys runs these two actions by name, so renaming one here would cut off its key.
  AddCaptioned<TActionState>(form, "AddAction", "", "&Add").ShortCut = "Ins";
  AddCaptioned<TActionState>(form, "RemoveAction", "", "&Remove").Enabled = false;

  form.Add<TPanelState>("pnlMain").Layout = TLayout::Columns;
  form.Add<TPanelState>("pnlList", "pnlMain");
  auto& list = form.Add<TListViewState>("lvHolidays", "pnlList");
  list.Columns = {{"Name", 180, TAlignment::Left, true}};
  list.MultiSelect = true;
  list.Compare = CompareCaptions;
  list.Bounds.Width = 200;
  form.Add<TPanelState>("pnlListButtons", "pnlList").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "btnAdd", "pnlListButtons", "&Add").Action = "AddAction";
  AddCaptioned<TButtonState>(form, "btnRemove", "pnlListButtons", "&Remove").Action = "RemoveAction";

  AddCaptioned<TGroupBoxState>(form, "gbHolidaySettings", "pnlMain", " Holiday &settings ");
  const char* group = "gbHolidaySettings";
  form.Add<TPanelState>("pnlName", group).Layout = TLayout::Columns;
  AddCaptioned<TLabelState>(form, "lblName", "pnlName", "Name:").FocusControl = "edtName";
  form.Add<TEditState>("edtName", "pnlName").MaxLength = static_cast<int>(HOLIDAY_NAME_MAX);
  form.Add<TPanelState>("pnlKinds", group);
  // Hands back the name it was given, so a row can be made inside the very call that names it as
  // the parent: the argument is evaluated before the radio button is added.
  const auto row = [&form](const char* name, TLayout layout = TLayout::Columns) {
    form.Add<TPanelState>(name, "pnlKinds").Layout = layout;
    return name;
  };
  AddCaptioned<TRadioButtonState>(form, "rbFixedDate", row("pnlFixedDate"), "&Fixed date");
  form.Add<TEditState>("edtFixedDateDay", "pnlFixedDate");
  form.Add<TUpDownState>("udFixedDateDay", "pnlFixedDate");
  form.Add<TLabelState>("lblFixedDateSeparator", "pnlFixedDate");
  form.Add<TComboBoxState>("cboFixedDateMonth", "pnlFixedDate");
  form.Add<TPanelState>("pnlFixedDateRest", "pnlFixedDate");  // takes the rest of the row
  AddCaptioned<TRadioButtonState>(form, "rbOffsetFromEaster", row("pnlEaster"), "Offset from &Easter");
  AddCaptioned<TLabelState>(form, "lblOffsetInDays", "pnlEaster", "Offset in days before/after Easter:")
      .FocusControl = "edtOffsetInDays";
  form.Add<TEditState>("edtOffsetInDays", "pnlEaster");
  form.Add<TUpDownState>("udOffsetInDays", "pnlEaster");
  form.Add<TPanelState>("pnlEasterRest", "pnlEaster");
  AddCaptioned<TRadioButtonState>(form, "rbFixedWeekdayInMonth", row("pnlWeekdayInMonth", TLayout::Rows), "Fixed &weekday in month");
  // A panel of their own keeps these five buttons a group apart from the kind button above them;
  // otherwise ticking one could clear the kind.
  form.Add<TPanelState>("pnlOccurrence", "pnlWeekdayInMonth").Layout = TLayout::Columns;
  const char* const occurrenceCaptions[5] = {"&First", "&Second", "&Third", "F&ourth", "&Last"};
  for (int i = 0; i < 5; ++i)
    AddCaptioned<TRadioButtonState>(form, kOccurrences[i], "pnlOccurrence", occurrenceCaptions[i]);
  form.Add<TPanelState>("pnlWeekdayMonth", "pnlWeekdayInMonth").Layout = TLayout::Columns;
  form.Add<TComboBoxState>("cboFixedWeekday", "pnlWeekdayMonth");
  AddCaptioned<TLabelState>(form, "lblIn", "pnlWeekdayMonth", "in");
  form.Add<TComboBoxState>("cboInMonth", "pnlWeekdayMonth");
  form.Add<TPanelState>("pnlWeekdayMonthRest", "pnlWeekdayMonth");
  AddCaptioned<TRadioButtonState>(form, "rbWeekdayBeforeAfterFixedDate", row("pnlRelative", TLayout::Rows),
                                  "Weekday &before/after fixed date (with offset)");
  form.Add<TPanelState>("pnlRelativeWeekday", "pnlRelative").Layout = TLayout::Columns;
  form.Add<TEditState>("edtWeekday", "pnlRelativeWeekday");
  form.Add<TUpDownState>("udWeekday", "pnlRelativeWeekday");
  form.Add<TComboBoxState>("cboWeekday", "pnlRelativeWeekday");
  AddCaptioned<TRadioButtonState>(form, "rbBefore", "pnlRelativeWeekday", "&Before");
  AddCaptioned<TRadioButtonState>(form, "rbAfter", "pnlRelativeWeekday", "&After");
  form.Add<TPanelState>("pnlRelativeWeekdayRest", "pnlRelativeWeekday");
  form.Add<TPanelState>("pnlRelativeDate", "pnlRelative").Layout = TLayout::Columns;
  form.Add<TEditState>("edtDay", "pnlRelativeDate");
  form.Add<TUpDownState>("udDay", "pnlRelativeDate");
  form.Add<TLabelState>("lblDaySeparator", "pnlRelativeDate");
  form.Add<TComboBoxState>("cboMonth", "pnlRelativeDate");
  AddCaptioned<TLabelState>(form, "lblDayOffset", "pnlRelativeDate", "Offset in days:").FocusControl = "edtDayOffset";
  form.Add<TEditState>("edtDayOffset", "pnlRelativeDate");
  form.Add<TUpDownState>("udDayOffset", "pnlRelativeDate");
  form.Add<TPanelState>("pnlRelativeDateRest", "pnlRelativeDate");
  // The day fields start with a maximum of 31 here; FollowMonth narrows it once a month is
  // selected.
  for (const TNumberField& field : kNumbers) {
    auto& edit = form.Get<TEditState>(field.Edit);
    edit.MaxLength = field.MaxLength;
    edit.Bounds.Width = 40;
    auto& upDown = form.Get<TUpDownState>(field.UpDown);
    upDown.Associate = field.Edit;
    upDown.Min = field.Min;
    upDown.Max = field.Max;
  }

  form.Add<TPanelState>("pnlButtons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "btnAddStandardHolidays", "pnlButtons", "Add &standard holidays");
  // Stays hidden until Ctrl+Alt+E is pressed; see the form's KeyDown handler.
  AddCaptioned<TButtonState>(form, "btnExportToHDF", "pnlButtons", "Export to HDF").Visible = false;
  AddCaptioned<TButtonState>(form, "btnOK", "pnlButtons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "btnCancel", "pnlButtons", "Cancel").ModalResult = ModalResult::Cancel;

  On("AddAction", TEventKind::Execute, [this](TFormEvent&) { AddHoliday(); });
  On("RemoveAction", TEventKind::Execute, [this](TFormEvent&) { RemoveHolidays(); });
  On("lvHolidays", TEventKind::SelectItem, [this](TFormEvent&) { SelectionChanged(); });
  BindAddRemoveKeys(*this, "lvHolidays");
  On("", TEventKind::KeyDown, [this](TFormEvent& event) {
    // The code of the E key, counted four letters on from A. The modifiers have to be exactly Ctrl
    // and Alt, so holding Shift as well does nothing.
    if (event.Key == VirtualKey::LetterA + ('E' - 'A') && event.Shift == (ShiftCtrl | ShiftAlt)) {
      Form().Get<TButtonState>("btnExportToHDF").Visible = true;
      event.Key = 0;
    }
  });
  // The name is taken on leaving the field and not at each key, since a half-typed name may be
  // empty or match another holiday and would bring up the error box.
  On("edtName", TEventKind::Exit, [this](TFormEvent&) { ApplyEditor(); });
  for (const TNumberField& field : kNumbers) {
    // Copied out of the row for the handlers, which run long after this loop; the pointer leads to
    // a string literal and stays valid.
    const char* edit = field.Edit;
    const bool minus = field.Minus;
    On(edit, TEventKind::KeyPress, [minus](TFormEvent& event) {
      const bool digit = event.Key >= '0' && event.Key <= '9';
      // Judges single characters only, so "5-" can be typed where a minus is allowed. The text as
      // a whole is checked on leaving the field, by ClampNumber.
      if (!digit && event.Key != KeyChar::Back && !(minus && event.Key == '-')) event.Key = 0;
    });
    On(edit, TEventKind::Exit, [this, edit](TFormEvent&) { ClampNumber(edit); });
    On(field.UpDown, TEventKind::Click, [this](TFormEvent&) { ApplyEditor(); });
  }
  // The kind buttons stand in rows of their own: one click clears the others.
  for (const char* radio : kKindButtons)
    On(radio, TEventKind::Click, [this, radio](TFormEvent&) {
      // Names are compared as text, not by address, so the clicked button is recognised wherever
      // its name is stored.
      for (const char* other : kKindButtons)
        if (std::string_view(other) != radio) Form().Get<TRadioButtonState>(other).Checked = false;
      // A click raised while ShowHoliday or ClearEditor is at work must not store anything, as the
      // controls are then only partly filled.
      if (m_updating == 0) ApplyEditor();
    });
  for (const char* radio : {"rbFirst", "rbSecond", "rbThird", "rbFourth", "rbLast", "rbBefore", "rbAfter"})
    On(radio, TEventKind::Click, [this](TFormEvent&) {
      if (m_updating == 0) ApplyEditor();
    });
  // The two month lists beside a day field go through MonthChanged, which first cuts the day to
  // the new month; the lists tied to no day store straight away.
  On("cboFixedDateMonth", TEventKind::Change, [this](TFormEvent&) { MonthChanged("cboFixedDateMonth", "edtFixedDateDay"); });
  On("cboMonth", TEventKind::Change, [this](TFormEvent&) { MonthChanged("cboMonth", "edtDay"); });
  for (const char* combo : {"cboInMonth", "cboFixedWeekday", "cboWeekday"})
    On(combo, TEventKind::Change, [this](TFormEvent&) { ApplyEditor(); });
  On("btnOK", TEventKind::Click, [this](TFormEvent&) {
    // Without a change the model isn't touched, which agrees with ShowHolidaysForm answering false
    // in that case.
    if (m_modified) m_timeModel.Holidays = m_working;
  });
  On("btnAddStandardHolidays", TEventKind::Click, [this](TFormEvent&) {
    std::string path;
    if (SelectHolidayDefinitionFile(path)) ImportHolidayDefinitions(path);
  });
  On("btnExportToHDF", TEventKind::Click, [this](TFormEvent&) { ExportHolidayDefinitions(); });
}

void THolidaysModel::FormCreate() {
  TFormState& form = Form();
  const IRegionalSettings& regional = RegionalSettings();
  for (const char* label : {"lblFixedDateSeparator", "lblDaySeparator"})
    form.Get<TLabelState>(label).Caption = regional.DateSeparator();
  for (const char* name : kMonthLists) {
    auto& combo = form.Get<TComboBoxState>(name);
    // Added in calendar order, so list index + 1 is the month number; ShowHoliday and ApplyEditor
    // convert on that basis.
    for (int month = 1; month <= 12; ++month) combo.AddItem(regional.LongMonthName(month));
  }
  for (const char* name : kWeekdayLists) {
    auto& combo = form.Get<TComboBoxState>(name);
    // Here the list index is itself the stored weekday, 0 to 6, with no shift as for months.
    for (int weekday = 0; weekday < 7; ++weekday) combo.AddItem(regional.LongDayName(weekday));
  }
  // Copied before the items are made, because they keep pointers to the entries of m_working.
  // Assigning to m_working later would leave those pointers dangling.
  m_working = m_timeModel.Holidays;
  auto& list = form.Get<TListViewState>("lvHolidays");
  list.BeginUpdate();
  for (int32_t i = 0; i < m_working.Count(); ++i) AddItem(m_working.At(i));
  list.AlphaSort();
  list.EndUpdate();
  ClearEditor();
}

// Starts from empty controls and then lets the selection fill them. The first item is selected if
// none is, and SelectionChanged is called outright so that the editor also matches an empty list
// or a selection that was already there.
void THolidaysModel::FormShow() {
  ++m_updating;
  TFormState& form = Form();
  for (const char* radio : kKindButtons) form.Get<TRadioButtonState>(radio).Checked = false;
  for (const char* radio : kOccurrences) form.Get<TRadioButtonState>(radio).Checked = false;
  form.Get<TRadioButtonState>("rbBefore").Checked = false;
  form.Get<TRadioButtonState>("rbAfter").Checked = false;
  for (const TNumberField& field : kNumbers) form.Get<TEditState>(field.Edit).Text.clear();
  --m_updating;
  auto& list = form.Get<TListViewState>("lvHolidays");
  if (list.Selected() == nullptr && list.Count() > 0) list.SelectOnly(&list.Item(0));
  SelectionChanged();
}

// Answers whether the form may close. OK and an unmodified list pass without a question; otherwise
// Yes gives the changes up and any other answer keeps the form open.
bool THolidaysModel::FormCloseQuery() {
  if (ModalResult() == ModalResult::Ok || !m_modified) return true;
  return ShowMessageDialog(TMessageType::Warning, TaviSetString(TaviSetText::Caption),
                           TaviSetString(CalendarText::ChangesGetLost), "", ButtonsYesNo, 0) == ModalResult::Yes;
}

// The item only borrows the holiday, which belongs to m_working. Sorting is left to the caller, so
// that an import can add many items and sort once.
TListItem& THolidaysModel::AddItem(THoliday* holiday) {
  TListItem& item = Form().Get<TListViewState>("lvHolidays").Add();
  item.Caption = holiday->Name;
  item.Data = holiday;
  return item;
}

// Null unless exactly one item is selected. With two or more selected the editor is therefore
// empty and ApplyEditor has nothing to write to.
THoliday* THolidaysModel::SelectedHoliday() const {
  const auto& list = Form().Get<TListViewState>("lvHolidays");
  if (list.SelCount() != 1) return nullptr;
  return static_cast<THoliday*>(list.Selected()->Data);
}

void THolidaysModel::Error(const std::string& text) { ShowCalendarError(text); }

void THolidaysModel::SelectionChanged() {
  const auto& list = Form().Get<TListViewState>("lvHolidays");
  // Removing works on several items at once, so this asks for at least one, while the editor below
  // needs exactly one.
  Form().Get<TActionState>("RemoveAction").Enabled = list.SelCount() > 0;
  if (THoliday* holiday = SelectedHoliday())
    ShowHoliday(*holiday);
  else
    ClearEditor();
}

// Disables and empties the controls of every kind, so ShowHoliday has only to enable those of one.
// Each name in kKindControls has to be a control the constructor adds, because the result of
// FindControl is used at once.
void THolidaysModel::ClearKindControls() {
  TFormState& form = Form();
  for (const char* name : kKindControls) {
    TControlState* control = form.FindControl(name);
    control->Enabled = false;
    // Find gives null for a control of another class, so a name is handled by the branch that fits
    // it, and labels and up-downs are merely disabled.
    if (auto* edit = form.Find<TEditState>(name)) edit->Text.clear();
    if (auto* radio = form.Find<TRadioButtonState>(name)) radio->Checked = false;
    if (auto* combo = form.Find<TComboBoxState>(name)) {
      combo->Select(-1);
      combo->Text.clear();
    }
  }
}

void THolidaysModel::ClearEditor() {
  ++m_updating;
  TFormState& form = Form();
  auto& name = form.Get<TEditState>("edtName");
  name.Text.clear();
  name.Enabled = false;
  form.Get<TLabelState>("lblName").Enabled = false;
  // The kind buttons are not in kKindControls, since they must stay usable while a holiday is
  // shown; here, with no holiday to edit, they are switched off as well.
  for (const char* radio : kKindButtons) {
    form.Get<TRadioButtonState>(radio).Checked = false;
    form.Get<TRadioButtonState>(radio).Enabled = false;
  }
  ClearKindControls();
  --m_updating;
}

// Fills the controls from a holiday: everything is cleared and disabled first, then the controls
// of its kind are enabled and set. The order matters, as ClearKindControls would wipe values set
// before it.
void THolidaysModel::ShowHoliday(const THoliday& holiday) {
  ++m_updating;
  TFormState& form = Form();
  form.Get<TLabelState>("lblName").Enabled = true;
  form.Get<TEditState>("edtName").Enabled = true;
  for (const char* radio : kKindButtons) form.Get<TRadioButtonState>(radio).Enabled = true;
  form.Get<TEditState>("edtName").Text = holiday.Name;
  ClearKindControls();
  const auto enable = [&form](std::initializer_list<const char*> names) {
    for (const char* name : names) form.FindControl(name)->Enabled = true;
  };
  const auto show = [&form](const char* edit, int value) { form.Get<TEditState>(edit).Text = std::to_string(value); };
  const auto select = [&form](const char* combo, int index) {
    auto& box = form.Get<TComboBoxState>(combo);
    // An index outside the list selects nothing. A FixedMonth of 0 arrives as -1 and shows no
    // month, and ApplyEditor then leaves the stored month alone, because it stores positions from
    // 0 up.
    box.Select(index >= 0 && index < static_cast<int>(box.Items.size()) ? index : -1);
  };
  const auto checkKind = [&form](const char* kind) {
    for (const char* radio : kKindButtons) form.Get<TRadioButtonState>(radio).Checked = radio == std::string_view(kind);
  };
  switch (holiday.HolidayType) {
    case HOLIDAY_EASTER:
      checkKind("rbOffsetFromEaster");
      enable({"lblOffsetInDays", "edtOffsetInDays", "udOffsetInDays"});
      show("edtOffsetInDays", holiday.EasterOffset);
      break;
    case HOLIDAY_FIXED_WEEKDAY: {
      checkKind("rbFixedWeekdayInMonth");
      enable({"rbFirst", "rbSecond", "rbThird", "rbFourth", "rbLast", "cboFixedWeekday", "lblIn", "cboInMonth"});
      // A mode outside 1 to 4 is shown as the first occurrence, so there is always an index that
      // fits kOccurrences.
      const int mode = holiday.FixedWeekdayMode >= 1 && holiday.FixedWeekdayMode <= 4 ? holiday.FixedWeekdayMode : 0;
      form.CheckRadio(kOccurrences[mode]);
      select("cboFixedWeekday", holiday.FixedWeekday);
      select("cboInMonth", holiday.FixedWeekdayMonth - 1);
      break;
    }
    case HOLIDAY_RELATIVE_WEEKDAY:
      checkKind("rbWeekdayBeforeAfterFixedDate");
      enable({"edtWeekday", "udWeekday", "cboWeekday", "rbBefore", "rbAfter", "edtDay", "udDay", "lblDaySeparator",
              "cboMonth", "lblDayOffset", "edtDayOffset", "udDayOffset"});
      // The stored number is split into direction and count: -2 ticks rbBefore and shows "2".
      // ApplyEditor puts the two together again.
      form.CheckRadio(holiday.RelativeWeekdayN < 0 ? "rbBefore" : "rbAfter");
      show("edtWeekday", holiday.RelativeWeekdayN < 0 ? -holiday.RelativeWeekdayN : holiday.RelativeWeekdayN);
      select("cboWeekday", holiday.RelativeWeekday);
      select("cboMonth", holiday.RelativeWeekdayMonth - 1);
      show("edtDay", holiday.RelativeWeekdayDay);
      show("edtDayOffset", holiday.DayOffset);
      break;
    default:
      checkKind("rbFixedDate");
      enable({"edtFixedDateDay", "udFixedDateDay", "lblFixedDateSeparator", "cboFixedDateMonth"});
      show("edtFixedDateDay", holiday.FixedDay);
      select("cboFixedDateMonth", holiday.FixedMonth - 1);
      break;
  }
  // Done after the month lists are set, since the limits come from their selection. Both run for
  // every kind: a list that was cleared has no month, which puts its day field back to 31.
  FollowMonth("edtFixedDateDay");
  FollowMonth("edtDay");
  --m_updating;
}

// The month is taken from the list that stands beside the day field. Index 1 is February and gives
// 29, index 3 is April and gives 30; with no month selected any day up to 31 is allowed.
int THolidaysModel::DayMaximum(const char* edit) const {
  const char* month = std::string(edit) == "edtDay" ? "cboMonth" : "cboFixedDateMonth";
  const int index = Form().Get<TComboBoxState>(month).ItemIndex;
  return index >= 0 ? DaysInMonth(index + 1) : 31;
}

// Reads the limits from the up-down control and not from kNumbers, because the day's maximum
// follows the month: "31" gives 30 while April is selected. Text that is no number gives the
// minimum, so an empty day counts as 1.
int THolidaysModel::NumberValue(const char* edit) const {
  const auto& upDown = Form().Get<TUpDownState>(NumberField(edit).UpDown);
  const std::optional<int32_t> value = ProfileNumber(Form().Get<TEditState>(edit).Text);
  if (!value) return upDown.Min;
  return std::clamp<int>(*value, upDown.Min, upDown.Max);
}

void THolidaysModel::FollowMonth(const char* day) {
  Form().Get<TUpDownState>(NumberField(day).UpDown).Max = DayMaximum(day);
}

void THolidaysModel::ClampNumber(const char* edit) {
  // A disabled field belongs to another kind or to no holiday; leaving it must not put a number
  // into the emptied edit.
  if (!Form().Get<TEditState>(edit).Enabled) return;
  // The corrected number is written back first, so the field shows the value that gets stored:
  // "40" in a day field becomes "31", or less in a shorter month.
  Form().Get<TEditState>(edit).Text = std::to_string(NumberValue(edit));
  ApplyEditor();
}

void THolidaysModel::MonthChanged(const char* month, const char* day) {
  // No month is selected, so there is nothing to store and no day to cut.
  if (Form().Get<TComboBoxState>(month).ItemIndex < 0) return;
  auto& edit = Form().Get<TEditState>(day);
  const std::optional<int32_t> value = ProfileNumber(edit.Text);
  // With day 31 and a change from March to April, the edit turns to "30" here, the up-down's
  // maximum follows to 30, and ApplyEditor then stores both day and month. Text that is no number
  // is left for NumberValue to settle.
  if (value && *value > DayMaximum(day)) edit.Text = std::to_string(DayMaximum(day));
  FollowMonth(day);
  ApplyEditor();
}

// The one way from the controls into the selected holiday: first the name, then the kind, then the
// values of that kind. A refused name ends it before anything is stored. Calling it with nothing
// changed has no effect on the holiday or on m_modified.
void THolidaysModel::ApplyEditor() {
  THoliday* holiday = SelectedHoliday();
  if (holiday == nullptr) return;
  TFormState& form = Form();
  auto& list = form.Get<TListViewState>("lvHolidays");
  bool changed = false;
  if (!TakeEditedName(form.Get<TEditState>("edtName"), holiday->Name, list, HOLIDAY_NAME_MAX,
                      {CalendarText::HolidayNameEmpty, CalendarText::HolidayExists}, changed))
    return;

  // The loop starts at 1, so a ticked rbFixedDate and no ticked button at all both leave the fixed
  // date.
  int32_t kind = HOLIDAY_FIXED_DATE;
  for (int32_t k = 1; k < 4; ++k)
    if (form.Get<TRadioButtonState>(kKindButtons[k]).Checked) kind = k;
  const auto position = [&form](const char* combo) { return form.Get<TComboBoxState>(combo).ItemIndex; };
  // After a change of kind the controls still hold the old kind's state, and those of the new kind
  // are empty. Defaults are stored and shown instead of being read from them. EffectiveKind keeps
  // an unknown stored type from looking like a change while rbFixedDate is ticked.
  if (kind != EffectiveKind(holiday->HolidayType)) {
    SetDefaults(*holiday, kind);
    changed = true;
    ShowHoliday(*holiday);
  } else if (kind == HOLIDAY_EASTER) {
    StoreChanged(holiday->EasterOffset, NumberValue("edtOffsetInDays"), changed);
  } else if (kind == HOLIDAY_FIXED_WEEKDAY) {
    for (int mode = 0; mode < 5; ++mode)
      if (form.Get<TRadioButtonState>(kOccurrences[mode]).Checked) StoreChanged(holiday->FixedWeekdayMode, mode, changed);
    // A position of -1 means that nothing is selected; storing it would turn into 255 in an
    // unsigned byte field.
    if (position("cboFixedWeekday") >= 0) StoreChanged(holiday->FixedWeekday, position("cboFixedWeekday"), changed);
    if (position("cboInMonth") >= 0) StoreChanged(holiday->FixedWeekdayMonth, position("cboInMonth") + 1, changed);
  } else if (kind == HOLIDAY_RELATIVE_WEEKDAY) {
    const int count = NumberValue("edtWeekday");
    // Count and direction become one signed number: 3 with rbBefore is stored as -3, with rbAfter
    // as 3. NumberValue gives at least 1 here, so the sign is not lost on a zero.
    StoreChanged(holiday->RelativeWeekdayN, form.Get<TRadioButtonState>("rbBefore").Checked ? -count : count, changed);
    if (position("cboWeekday") >= 0) StoreChanged(holiday->RelativeWeekday, position("cboWeekday"), changed);
    StoreChanged(holiday->RelativeWeekdayDay, NumberValue("edtDay"), changed);
    if (position("cboMonth") >= 0) StoreChanged(holiday->RelativeWeekdayMonth, position("cboMonth") + 1, changed);
    StoreChanged(holiday->DayOffset, NumberValue("edtDayOffset"), changed);
  } else {
    StoreChanged(holiday->FixedDay, NumberValue("edtFixedDateDay"), changed);
    if (position("cboFixedDateMonth") >= 0) StoreChanged(holiday->FixedMonth, position("cboFixedDateMonth") + 1, changed);
  }
  if (!changed) return;
  m_modified = true;
  // Selected() can't be null here, because SelectedHoliday found exactly one item. The caption has
  // to change before the sort, which compares captions.
  list.Selected()->Caption = holiday->Name;
  list.AlphaSort();
}

std::string THolidaysModel::NewHolidayName() const {
  return NewEntryName(Form().Get<TListViewState>("lvHolidays"), "New holiday");
}

// Passes ownership to m_working and returns the bare pointer for the list item. The id comes from
// the working copy's own counter, so Cancel leaves the model's counter as it was.
THoliday* THolidaysModel::TakeIntoList(std::unique_ptr<THoliday> holiday) {
  // Numbered before Insert, as RemoveSelectedEntries later finds the entry by this id.
  holiday->HolidayID = m_working.NextID++;
  THoliday* added = holiday.release();
  m_working.Insert(added);
  m_modified = true;
  return added;
}

void THolidaysModel::AddHoliday() {
  auto holiday = std::make_unique<THoliday>();
  // The name is chosen before the item exists, since it would otherwise collide with itself. With
  // "New holiday" already listed the result is "New holiday (1)".
  holiday->Name = NewHolidayName();
  THoliday* added = TakeIntoList(std::move(holiday));
  auto& list = Form().Get<TListViewState>("lvHolidays");
  // Kept as a pointer and not as a row number, because the sort moves the item to another row.
  TListItem* item = &AddItem(added);
  list.AlphaSort();
  list.SelectOnly(item);
  // Shows the new holiday in the editor before the focus goes to its name field, which ClearEditor
  // may have left disabled.
  SelectionChanged();
  Form().ActiveControl = "edtName";
}

void THolidaysModel::RemoveHolidays() {
  const std::function<bool(const THoliday&)> inUse = [this](const THoliday& holiday) {
    // Use is looked up in the model and not in the working copy. A holiday added since the form
    // opened is not yet in the model's list and can be removed without that question.
    return m_timeModel.Holidays.FindByID(holiday.HolidayID) != nullptr && m_timeModel.IsHolidayInUse(holiday.HolidayID);
  };
  if (RemoveSelectedEntries(Form().Get<TListViewState>("lvHolidays"), m_working, inUse, CalendarText::HolidayInUse))
    m_modified = true;
  // Runs even if nothing was removed: entries in use were deselected, and a removed holiday must
  // no longer stand in the editor.
  SelectionChanged();
}

namespace {

// At most this many problems of an import get a box each; more share one.
constexpr size_t kProblemBoxes = 5;

// A section name as a message shows it: a NUL as the symbol for one.
std::string Shown(const std::string& name) {
  // Works byte by byte and changes nothing but NULs, so names in UTF-8 come through whole. Such
  // names do reach a message, because ReadHolidaySection refuses them.
  std::string shown;
  for (const char c : name) {
    if (c == '\0')
      shown += "\xE2\x90\x80";
    else
      shown += c;
  }
  return shown;
}

}  // namespace

// Adds the file's holidays to the working list. A refused file or version ends the import with one
// box and no change; a problem with a single section is only noted, and the remaining sections are
// still taken.
void THolidaysModel::ImportHolidayDefinitions(const std::string& path) {
  TProfileFile file;
  const std::string refusal = ReadHolidayFile(path, file);
  if (!refusal.empty()) {
    Error(FormatText(TaviSetString(CalendarText::HolidayFileNotRead), {refusal}));
    return;
  }
  const int32_t version = HolidayFileVersion(file);
  // A file that could not be opened arrives as an empty profile with version 0, so it is reported
  // here and not by the test above.
  if (!IsKnownHolidayFileVersion(version)) {
    Error(FormatText(TaviSetString(CalendarText::HolidayFileVersion),
                     {std::to_string(version), std::to_string(HOLIDAY_FILE_VERSION)}));
    return;
  }
  // The names listed and imported so far, so each section is checked at once;
  // the list is sorted once at the end.
  auto& list = Form().Get<TListViewState>("lvHolidays");
  std::unordered_set<std::string> listed;
  // Folded names make the lookup ignore case, as the name check in the editor does.
  for (int i = 0; i < list.Count(); ++i) listed.insert(FoldedName(list.Item(i).Caption));
  std::vector<std::string> problems;
  bool added = false;
  list.BeginUpdate();
  for (const std::string& section : file.SectionNames()) {
    if (section == HOLIDAY_FILE_SETTINGS || section.empty()) continue;
    // Cut to the same length as in ReadHolidaySection, so that two long section names that differ
    // only beyond the cut are found to be the same holiday.
    const std::string name = FoldedName(std::string(compat::Utf8Prefix(section, HOLIDAY_NAME_MAX)));
    // The holiday already listed wins; the file never overwrites it.
    if (listed.count(name) != 0) {
      problems.push_back(FormatText(TaviSetString(CalendarText::HolidayAlreadyListed), {Shown(section)}));
      continue;
    }
    const std::optional<THoliday> read = ReadHolidaySection(file, section);
    if (!read) {
      problems.push_back(FormatText(TaviSetString(CalendarText::HolidayWrongFormat), {Shown(section)}));
      continue;
    }
    // Noted after the section was read, so a malformed section doesn't block a later one whose
    // name folds to the same text.
    listed.insert(name);
    // TakeIntoList comes first, as the item needs the address of the copy that the working list
    // owns.
    AddItem(TakeIntoList(std::make_unique<THoliday>(*read)));
    added = true;
  }
  if (added) list.AlphaSort();
  // Ended before the boxes open, so that the list can show the imported names while they are read.
  list.EndUpdate();
  // Five problems give five boxes. With six there is a single box: the count 6, the first five
  // texts and a last line of dots.
  if (problems.size() <= kProblemBoxes) {
    for (const std::string& problem : problems) Error(problem);
    return;
  }
  std::string text = FormatText(TaviSetString(CalendarText::HolidaysNotImported), {std::to_string(problems.size())});
  for (size_t i = 0; i < kProblemBoxes; ++i) text += "\n" + problems[i];
  Error(text + "\n...");
}

// Writes the working list, including changes not yet confirmed with OK. Cancelling either the
// description or the file dialog ends it before anything is written.
void THolidaysModel::ExportHolidayDefinitions() {
  if (m_working.Count() == 0) {
    Error(TaviSetString(CalendarText::NoHolidaysToExport));
    return;
  }
  std::string description;
  if (!DialogServices().InputQuery("Description of holiday definitions", "Description:", description)) return;
  TFileDialogRequest request;
  request.Filter = "Holiday definition files (*.hdf)|*.hdf";
  request.DefaultExt = "hdf";
  request.Options = FileOverwritePrompt | FileHideReadOnly | FilePathMustExist;
  if (!DialogServices().SaveFileDialog(request)) return;
  if (!WriteHolidayFile(request.FileName, HolidayFileText(description, m_working)))
    Error(TaviSetString(CalendarText::HolidayFileNotWritten) + "\n" + compat::FileErrorText(request.FileName, errno));
}

// Runs the form and answers true only when OK was pressed and something had changed, so the caller
// can tell whether the model's holidays were replaced.
bool ShowHolidaysForm(TTimeRanges& timeModel) {
  THolidaysModel form(timeModel);
  form.Create();
  return DialogServices().ShowModal(form) == ModalResult::Ok && form.Modified();
}
