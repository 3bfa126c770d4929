/*
 * Implements the forms in which a single registry value is entered or changed. The base class
 * builds the name edit and the two buttons, and each derived class adds its value controls and
 * converts between them and the stored type. A caller starts with BeginNew or BeginExisting, sets
 * the value, calls Run and reads the value when Run returns true. On showing, FormShow lets the
 * derived class prepare its controls, then sets the state of OK and the focus. Confirm has the
 * last word on closing with OK. The forms are reused, so text, base and picker contents persist
 * until something resets them.
 */
#include "setup/toolkit/registry/value_editors.h"

#include <cstring>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/toolkit/hex_text.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/registry_text.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr int kMargin = 8;
constexpr int kWidth = 360;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Accepts both cases of the letters, since a typed character is tested before the edit turns it
// into upper case.
bool IsDigitOf(int c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

// Typed characters: control characters and the digits of the base pass; the
// rest is dropped with a beep.
void FilterDigitKey(int& key, bool hex) {
  // Backspace (8) and Ctrl+V (22) fall in this range and must reach the edit. Pasted text
  // therefore never passes this filter one character at a time and is checked in the Change
  // handlers instead.
  if (key >= 0 && key < 32) return;
  if (!IsDigitOf(key, hex)) {
    // A key of 0 tells the edit to insert nothing, so no Change follows and the text needs no
    // repair.
    key = 0;
    DialogServices().Beep();
  }
}

// Valid only for the forms that add "EditValue": integer, text and byte block. The bool and date
// editors have no such control.
TEditState& ValueEdit(TFormPresenter& form) { return form.Form().Get<TEditState>("EditValue"); }

}  // namespace

// --- common ---

TValueEditorDlg::TValueEditorDlg(std::string formName, std::string caption, std::string nameLabel,
                                 std::string valueLabel)
    : TFormPresenter(std::move(formName)), m_nameLabel(std::move(nameLabel)), m_valueLabel(std::move(valueLabel)) {
  // The buttons are added here, before a derived class adds its own controls, so they come first
  // in the tab order. Shift+Tab from the name can reach Cancel for this reason.
  TFormState& f = Form();
  f.Caption = std::move(caption);
  f.Layout = TLayout::Absolute;
  f.BorderIcons = BorderIconSystemMenu;
  auto& ok = f.Add<TButtonState>("OKBtn");
  ok.Caption = "OK";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = f.Add<TButtonState>("CancelBtn");
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  f.DefaultButton = "OKBtn";
  f.CancelButton = "CancelBtn";
  On("OKBtn", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  // Reaching OK with Tab confirms as a click does.
  On("OKBtn", TEventKind::Enter, [this](TFormEvent& e) {
    // Focus can also arrive before the form is showing, by the mouse or from code. None of these
    // may confirm.
    if (!IsShowing() || e.Key != VirtualKey::Tab) return;
    // Unlike a click, gaining the focus sets no result. Confirm returns at once unless the result
    // is Ok, so it has to be set first.
    Form().ModalResult = ModalResult::Ok;
    Confirm();
  });
  // Handlers are bound by control name, so this works although "EditName" is added only later, by
  // AddName in the derived constructor.
  On("EditName", TEventKind::Change, [this](TFormEvent&) { UpdateOk(); });
}

// Every derived constructor has to call this once, since BeginNew, BeginExisting, ValueName and
// UpdateOk all look up "EditName".
void TValueEditorDlg::AddName() {
  TFormState& f = Form();
  auto& label = f.Add<TLabelState>("LabelName");
  label.Caption = m_nameLabel;
  label.FocusControl = "EditName";
  label.Bounds = {kMargin, kMargin, 200, 16};
  auto& name = f.Add<TEditState>("EditName");
  name.MaxLength = 255;
  name.Bounds = {kMargin, kMargin + 18, kWidth - 2 * kMargin, 22};
}

void TValueEditorDlg::AddValueLabel(const std::string& focusControl) {
  auto& label = Form().Add<TLabelState>("LabelValue");
  label.Caption = m_valueLabel;
  label.FocusControl = focusControl;
  label.Bounds = {kMargin, 56, 200, 16};
}

// With top at 112, as in the text editor, OK spans 198 to 273 and Cancel 277 to 352, and the form
// becomes 145 high.
void TValueEditorDlg::PlaceButtons(int top) {
  TFormState& f = Form();
  f.Get<TButtonState>("OKBtn").Bounds = {kWidth - 2 * (kButtonWidth + 6), top, kButtonWidth, kButtonHeight};
  f.Get<TButtonState>("CancelBtn").Bounds = {kWidth - kButtonWidth - kMargin, top, kButtonWidth, kButtonHeight};
  f.ClientWidth = kWidth;
  f.ClientHeight = top + kButtonHeight + kMargin;
}

// Touches the name only. The value controls keep what the last use left in them, so the caller
// sets the value separately. OK is brought up to date later, in FormShow.
void TValueEditorDlg::BeginNew() {
  m_new = true;
  auto& name = Form().Get<TEditState>("EditName");
  name.Text.clear();
  name.SelStart = 0;
  name.Enabled = true;
}

void TValueEditorDlg::BeginExisting(const std::string& valueName) {
  m_new = false;
  auto& name = Form().Get<TEditState>("EditName");
  name.Text = valueName;
  // A disabled name can't be changed, which is why Confirm needs no name check for an existing
  // value and FormShow sends the focus elsewhere.
  name.Enabled = false;
}

std::string TValueEditorDlg::ValueName() const { return Form().Get<TEditState>("EditName").Text; }

// Cancel and the text editor's Abort both count as false, so callers needn't tell them apart.
bool TValueEditorDlg::Run() { return DialogServices().ShowModal(*this) == ModalResult::Ok; }

// Must run after every change that can affect the name or ValueComplete. The base calls it on
// showing and on name changes; an editor that overrides ValueComplete has to call it when its
// value changes, as the byte block editor does.
void TValueEditorDlg::UpdateOk() {
  Form().Get<TButtonState>("OKBtn").Enabled = !ValueName().empty() && ValueComplete();
}

void TValueEditorDlg::FormShow() {
  // Comes first because it may replace the value, and both the state of OK and the control to
  // focus can depend on that value.
  PrepareShow();
  UpdateOk();
  Form().ActiveControl = m_new ? "EditName" : ValueControl();
}

void TValueEditorDlg::Confirm() {
  // Runs for a click on OK and for Tab onto it.
  if (Form().ModalResult != ModalResult::Ok) return;
  // The Tab path sets the result without regard to the button's state, so an empty name or an
  // incomplete value has to be stopped here.
  if (!Form().Get<TButtonState>("OKBtn").Enabled) {
    KeepOpen();
    return;
  }
  if (!m_new) return;
  TRegistryEditorDlg* editor = TRegistryEditorDlg::OpenEditor();
  // With no tree editor open there is nothing to check against and the name is accepted. Otherwise
  // a true result means the name can be used. After a refusal the code below keeps the form open,
  // with the caret behind the name ready for correction.
  if (editor == nullptr || editor->CheckNewValueName(ValueName())) return;
  KeepOpen();
  auto& name = Form().Get<TEditState>("EditName");
  name.SelStart = static_cast<int>(name.Text.size());
  Form().ActiveControl = "EditName";
}

// --- integers ---

TEditValueDlg::TEditValueDlg()
    : TValueEditorDlg("TEditValueDlg", TaviSetString(RegistryText::EditByte), "Value &name:", "&Value data:") {
  TFormState& f = Form();
  f.ClientWidth = kWidth;
  f.ClientHeight = 120;
  auto& group = f.Add<TGroupBoxState>("RadioGroup1");
  group.Caption = "Base";
  group.Bounds = {190, 52, 162, 60};
  auto& hex = f.Add<TRadioButtonState>("Hexadecimal", "RadioGroup1");
  hex.Caption = "Hexadecimal";
  auto& dec = f.Add<TRadioButtonState>("Decimal", "RadioGroup1");
  dec.Caption = "Decimal";
  dec.Checked = true;
  AddName();
  AddValueLabel("EditValue");
  auto& value = f.Add<TEditState>("EditValue");
  value.UpperCase = true;
  value.Bounds = {kMargin, 74, 170, 22};
  f.Get<TLabelState>("LabelValue").Bounds.Width = 170;  // beside the base's group
  // The group box takes the right half down to 112, so the buttons stand at the left below the
  // value edit, from 96 to 121, and PlaceButtons isn't used.
  f.Get<TButtonState>("OKBtn").Bounds = {kMargin, 88 + kMargin, kButtonWidth, kButtonHeight};
  f.Get<TButtonState>("CancelBtn").Bounds = {kMargin + kButtonWidth + 6, 88 + kMargin, kButtonWidth, kButtonHeight};
  f.ClientHeight = 88 + 2 * kMargin + kButtonHeight;
  On("EditValue", TEventKind::KeyPress, [this](TFormEvent& e) { KeyPress(e.Key); });
  On("EditValue", TEventKind::Change, [this](TFormEvent&) { ValueChanged(); });
  On("Hexadecimal", TEventKind::Click, [this](TFormEvent&) { SwitchBase(true); });
  On("Decimal", TEventKind::Click, [this](TFormEvent&) { SwitchBase(false); });
}

// Sets limits and caption but leaves value and text alone. The text is rebuilt on the next
// SetValue or when the form is shown.
void TEditValueDlg::SetType(uint8_t type) {
  static const struct {
    uint32_t caption;
    uint64_t max;
    int digits;
  } kTypes[] = {{RegistryText::EditByte, 0xFF, 2},
                {RegistryText::EditWord, 0xFFFF, 4},
                {RegistryText::EditDword, 0xFFFFFFFF, 8},
                {RegistryText::EditQword, UINT64_MAX, 16}};
  // Types 2 to 5 map to rows 0 to 3. The subtraction is done in int, so type 0 gives -2 and is
  // raised to the BYTE row, and anything above 5 ends at the QWORD row.
  const auto& t = kTypes[std::min<int>(3, std::max<int>(0, type - 2))];
  Form().Caption = TaviSetString(t.caption);
  SetMaxValue(t.max);
  SetHexDigits(t.digits);
}

// Hexadecimal text is padded to the type's width and then stripped of leading zeros: for a WORD,
// 0xAB becomes "00AB" and then "AB". The 24-character buffer has room for the 16 digits of a QWORD
// and the terminator.
std::string TEditValueDlg::TextOf(uint64_t value) const {
  if (!m_hex) return UInt64ToText(value);
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", m_hexDigits, static_cast<unsigned long long>(value));
  // The loop below stops at the terminator at the latest, so the value 0 yields an empty text.
  const char* p = text;
  while (*p == '0') ++p;
  return p;
}

// Doesn't compare the value with the maximum; the caller passes one that fits the type. m_accepted
// is set along with the text, so that a first refused key returns to what is shown now.
void TEditValueDlg::SetValue(uint64_t value) {
  m_value = value;
  auto& edit = ValueEdit(*this);
  edit.Text = TextOf(value);
  edit.SelStart = static_cast<int>(edit.Text.size());
  m_accepted = edit.Text;
}

void TEditValueDlg::PrepareShow() {
  // Whatever base was last chosen, the editor opens in decimal.
  m_hex = false;
  // The button has to be set along with m_hex, or the group would show another base than the one
  // in which the digits are read.
  Form().CheckRadio("Decimal");
  SetValue(m_value);
}

void TEditValueDlg::KeyPress(int& key) { FilterDigitKey(key, m_hex); }

// Judges the complete text after typing or pasting. An accepted text updates m_value and
// m_accepted together; a refused one changes neither, so GetValue always matches the last accepted
// text.
void TEditValueDlg::ValueChanged() {
  auto& edit = ValueEdit(*this);
  // Pasted text keeps the digits of the base up to the first other character.
  size_t digits = 0;
  while (digits < edit.Text.size() && IsDigitOf(static_cast<unsigned char>(edit.Text[digits]), m_hex)) ++digits;
  // Cutting gives no beep by itself, and the remaining digits still have to pass the checks below.
  // In decimal "123abc45" becomes "123"; in hexadecimal all of it would stay.
  if (digits < edit.Text.size()) {
    edit.Text.resize(digits);
    edit.SelStart = std::min(edit.SelStart, static_cast<int>(digits));
  }
  const uint64_t value = TextToInt64(edit.Text, m_hex ? 16 : 10);
  // Enough for BYTE, WORD and DWORD in the usual range, but never true for a QWORD, whose maximum
  // is the largest uint64_t. The two text checks below cover that case.
  bool refused = value > m_maxValue;
  // Sixteen hexadecimal digits fill 64 bits. Leading zeros count towards the length as well.
  if (m_hex && edit.Text.size() > 16) refused = true;
  // For two texts of 20 digits the order of characters is the order of the numbers, so ...616 is
  // recognised as larger than ...615 without being parsed.
  if (!m_hex && edit.Text.size() >= 20 && std::strcmp(edit.Text.c_str(), "18446744073709551615") > 0) refused = true;
  if (refused) {
    edit.Text = m_accepted;
    // Puts the caret back before the refused character. In "25" with a 6 typed between the digits,
    // the caret is at 2 after the insertion and returns to 1. The lower bound of 0 covers a caret
    // already at the start.
    edit.SelStart = std::max(0, std::min(edit.SelStart, static_cast<int>(edit.Text.size()) + 1) - 1);
    DialogServices().Beep();
    return;
  }
  m_value = value;
  m_accepted = edit.Text;
}

// m_hex has to change before SetValue, which formats the stored number in the new base. The typed
// text isn't converted, so its leading zeros are lost. The focus then returns to the edit for
// further typing.
void TEditValueDlg::SwitchBase(bool hex) {
  m_hex = hex;
  Form().CheckRadio(hex ? "Hexadecimal" : "Decimal");
  SetValue(m_value);
  Form().ActiveControl = "EditValue";
}

// --- bool ---

TEditBoolDlg::TEditBoolDlg() : TValueEditorDlg("TEditBoolDlg", "Edit Bool Value", "Value &name:", "&Value data:") {
  TFormState& f = Form();
  auto& frame = f.Add<TGroupBoxState>("GroupBoxValue");
  frame.Bounds = {kMargin, 74, kWidth - 2 * kMargin, 48};
  frame.Layout = TLayout::Columns;
  auto& yes = f.Add<TRadioButtonState>("RadioButtonTrue", "GroupBoxValue");
  yes.Caption = "True";
  yes.Checked = true;
  f.Add<TRadioButtonState>("RadioButtonFalse", "GroupBoxValue").Caption = "False";
  AddName();
  AddValueLabel("RadioButtonTrue");
  // The group box ends at 122, so the buttons start at 130.
  const int top = 74 + 48 + kMargin;
  PlaceButtons(top);
}

void TEditBoolDlg::SetValue(bool value) { Form().CheckRadio(value ? "RadioButtonTrue" : "RadioButtonFalse"); }

bool TEditBoolDlg::GetValue() const { return Form().Get<TRadioButtonState>("RadioButtonTrue").Checked; }

// An existing value opens with the focus on the button that is checked, not on a fixed one.
std::string TEditBoolDlg::ValueControl() const { return GetValue() ? "RadioButtonTrue" : "RadioButtonFalse"; }

// --- date and time ---

TEditDateTimeDlg::TEditDateTimeDlg()
    : TValueEditorDlg("TEditDateTimeDlg", "Edit DateTime Value", "Value &name:", "&Value data:") {
  TFormState& f = Form();
  AddName();
  AddValueLabel("DatePicker");
  auto& date = f.Add<TDateTimePickerState>("DatePicker");
  date.Mode = TPickerKind::Date;
  date.Bounds = {kMargin, 74, 170, 22};
  auto& time = f.Add<TDateTimePickerState>("TimePicker");
  time.Mode = TPickerKind::Time;
  time.Bounds = {kMargin + 178, 74, 158, 22};
  const int top = 74 + 22 + 2 * kMargin;
  PlaceButtons(top);
}

void TEditDateTimeDlg::SetValue(const TQsmNativeDateTime& value) {
  const TQsmSystemTime t = TimeStampToBrokenDown(value);
  auto& date = Form().Get<TDateTimePickerState>("DatePicker");
  // A year of 0 leaves the date picker as it is, while the time below is taken over in any case.
  if (t.Year != 0) date.Date = {static_cast<int>(t.Year), static_cast<int>(t.Month), static_cast<int>(t.Day)};
  Form().Get<TDateTimePickerState>("TimePicker").Time = {static_cast<int>(t.Hour), static_cast<int>(t.Minute),
                                                         static_cast<int>(t.Second), static_cast<int>(t.Millisecond)};
}

// Joins the two pickers into one moment, down to the millisecond: 2022-02-28 with 13:14:15 and 16
// ms gives a single stamp that SetValue can split again.
TQsmNativeDateTime TEditDateTimeDlg::GetValue() const {
  const TDateValue& d = Form().Get<TDateTimePickerState>("DatePicker").Date;
  const TTimeValue& t = Form().Get<TDateTimePickerState>("TimePicker").Time;
  TQsmSystemTime moment;
  moment.Year = static_cast<uint32_t>(d.Year);
  moment.Month = static_cast<uint32_t>(d.Month);
  moment.Day = static_cast<uint32_t>(d.Day);
  moment.Hour = static_cast<uint32_t>(t.Hour);
  moment.Minute = static_cast<uint32_t>(t.Minute);
  moment.Second = static_cast<uint32_t>(t.Second);
  moment.Millisecond = static_cast<uint32_t>(t.Millisecond);
  TQsmNativeDateTime stamp;
  BrokenDownToTimeStamp(moment, stamp);
  return stamp;
}

void TEditDateTimeDlg::PrepareShow() {
  // An existing value keeps the time that SetValue put there. For a new one this runs after
  // SetValue, so a time passed in beforehand doesn't survive.
  if (!IsNew()) return;
  // A new value takes the current time of day; the date stays as it was.
  const TQsmSystemTime now = GetLocalSystemTime();
  Form().Get<TDateTimePickerState>("TimePicker").Time = {static_cast<int>(now.Hour), static_cast<int>(now.Minute),
                                                         static_cast<int>(now.Second),
                                                         static_cast<int>(now.Millisecond)};
}

// --- text ---

TEditStringDlg::TEditStringDlg() : TValueEditorDlg("TEditStringDlg", "Edit String", "Value Name:", "Value Data:") {
  TFormState& f = Form();
  // Replaces the Cancel result from the base constructor. The button still reacts to Escape, since
  // it remains the form's CancelButton.
  f.Get<TButtonState>("CancelBtn").ModalResult = ModalResult::Abort;
  AddName();
  AddValueLabel("EditValue");
  auto& value = f.Add<TEditState>("EditValue");
  value.Bounds = {kMargin, 74, kWidth - 2 * kMargin, 22};
  const int top = 74 + 22 + 2 * kMargin;
  PlaceButtons(top);
  // Reaching Cancel (Shift+Tab from the name) closes the editor as cancelled.
  On("CancelBtn", TEventKind::Enter, [this](TFormEvent& e) {
    if (IsShowing() && e.Key == VirtualKey::Tab) Close(ModalResult::Abort);
  });
}

// Sets no limit on the length; a caller that wants one cuts the text beforehand.
void TEditStringDlg::SetValue(const std::string& text) {
  auto& edit = ValueEdit(*this);
  edit.Text = text;
  edit.SelStart = static_cast<int>(text.size());
}

std::string TEditStringDlg::GetValue() const { return Form().Get<TEditState>("EditValue").Text; }

void TEditStringDlg::PrepareShow() {
  auto& edit = ValueEdit(*this);
  edit.SelStart = static_cast<int>(edit.Text.size());
}

// --- byte block ---

TEditBinaryDlg::TEditBinaryDlg()
    : TValueEditorDlg("TEditBinaryDlg", "Edit Binary Value", "Value Name:", "Value Data:") {
  TFormState& f = Form();
  AddName();
  AddValueLabel("EditValue");
  auto& value = f.Add<TEditState>("EditValue");
  value.UpperCase = true;
  value.Bounds = {kMargin, 74, kWidth - 2 * kMargin, 22};
  const int top = 74 + 22 + 2 * kMargin;
  PlaceButtons(top);
  // The digits here are hexadecimal in every case, so the filter needs no state of the form.
  On("EditValue", TEventKind::KeyPress, [](TFormEvent& e) { FilterDigitKey(e.Key, true); });
  On("EditValue", TEventKind::Change, [this](TFormEvent&) { ValueChanged(); });
}

void TEditBinaryDlg::SetValue(const std::string& bytes) {
  auto& edit = ValueEdit(*this);
  edit.Text = BytesToHexText(bytes);
  edit.SelStart = static_cast<int>(edit.Text.size());
  m_accepted = edit.Text;
}

std::string TEditBinaryDlg::GetText() const { return Form().Get<TEditState>("EditValue").Text; }

// Call this when the digit count is even, which OK guarantees through ValueComplete.
std::string TEditBinaryDlg::GetValue() const { return HexTextToBytes(GetText()); }

// An empty text has zero digits and counts as complete, so a value without bytes can be stored.
bool TEditBinaryDlg::ValueComplete() const { return GetText().size() % 2 == 0; }

// Without this, a refused first change could bring back text from an earlier use of the form.
void TEditBinaryDlg::PrepareShow() { m_accepted = GetText(); }

void TEditBinaryDlg::ValueChanged() {
  auto& edit = ValueEdit(*this);
  // Pasted text with anything but hexadecimal digits is refused whole.
  if (!IsHexText(edit.Text)) {
    // "0A1" with " 2" pasted behind it becomes "0A1" again. The lines after this block then run
    // for the restored text too and leave m_accepted and OK consistent with it.
    edit.Text = m_accepted;
    edit.SelStart = static_cast<int>(edit.Text.size());
    DialogServices().Beep();
  }
  m_accepted = edit.Text;
  UpdateOk();
}

// Each name equals the form name that the constructor passes to its base, so a form is found under
// the name it carries.
void RegisterValueEditorForms(TFormRegistry& registry) {
  registry.Register("TEditValueDlg", [] { return std::make_unique<TEditValueDlg>(); });
  registry.Register("TEditBoolDlg", [] { return std::make_unique<TEditBoolDlg>(); });
  registry.Register("TEditDateTimeDlg", [] { return std::make_unique<TEditDateTimeDlg>(); });
  registry.Register("TEditStringDlg", [] { return std::make_unique<TEditStringDlg>(); });
  registry.Register("TEditBinaryDlg", [] { return std::make_unique<TEditBinaryDlg>(); });
}
