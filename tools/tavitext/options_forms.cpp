/*
 * Builds the two option dialogs and handles their input. The size dialog changes its values in
 * fixed steps between limits. In the special texts dialog the four edits share one popup menu;
 * m_popupEdit remembers which edit opened it, and cut, paste and the macro items all go through
 * ReplaceSelection on that edit. Typed and pasted characters are checked on separate paths, but
 * both keep to the same maximum length.
 */
#include "tools/tavitext/options_forms.h"

#include <algorithm>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/utf_text.h"
#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

namespace {

constexpr int kSizeStep = 32;

// Counts code points, not bytes: a letter stored in two UTF-8 bytes counts as one. The length
// limit is measured this way, while selections in this file are byte offsets.
size_t CharacterCount(const std::string& text) { return Utf8CodePoints(text).size(); }

// The first count characters of the text.
std::string FirstCharacters(const std::string& text, size_t count) {
  // The count is tested before each character is added, so 0 gives an empty result and a shorter
  // text is not cut.
  std::string result;
  for (const char32_t c : Utf8CodePoints(text)) {
    if (count-- == 0) break;
    AppendUtf8(result, c);
  }
  return result;
}

// Takes top before left. Cancel starts 83 to the right of OK, the width of 75 plus a gap of 8.
// With left 84 it ends at 84 + 83 + 75 = 242, flush with the group box of the size dialog.
void DialogButtons(TFormState& f, int top, int left) {
  auto& ok = f.Add<TButtonState>("OKBtn");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {left, top, 75, 25};
  auto& cancel = f.Add<TButtonState>("CancelBtn");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {left + 83, top, 75, 25};
  f.DefaultButton = "OKBtn";
  f.CancelButton = "CancelBtn";
}

}  // namespace

TSizeForm::TSizeForm() : TFormPresenter("TSizeForm") {
  TFormState& f = Form();
  f.Caption = "Change size";
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 250;
  f.ClientHeight = 130;
  auto& group = f.Add<TGroupBoxState>("GroupBox1");
  group.Caption = "Size of entries";
  group.Layout = TLayout::Absolute;
  group.Bounds = {8, 8, 234, 80};
  const struct {
    const char* Label;
    const char* Caption;
    const char* Edit;
    int Max;
    int Top;
  } kRows[] = {{"Label1", "Inputs:", "InputEdit", kMaxInputSize, 20},
               {"Label2", "Outputs:", "OutputEdit", kMaxOutputSize, 48}};
  for (const auto& row : kRows) {
    auto& label = f.Add<TLabelState>(row.Label, "GroupBox1");
    label.Caption = row.Caption;
    label.FocusControl = row.Edit;
    label.Bounds = {12, row.Top + 4, 80, 16};
    // Read-only: the value changes through the up-down buttons only.
    auto& edit = f.Add<TSpinEditState>(row.Edit, "GroupBox1");
    edit.TextReadOnly = true;
    // The default size is also the lower limit, so the buttons can't take a list below it.
    edit.MinValue = kDefaultListSize;
    edit.MaxValue = row.Max;
    edit.Increment = kSizeStep;
    edit.SetValue(kDefaultListSize);
    edit.Bounds = {100, row.Top, 80, 22};
    // The handler keeps this pointer after kRows is gone. That holds because it points to a string
    // literal; a name built at run time would have to be copied.
    const char* name = row.Edit;
    // Index 1 means the up button; any other index steps down.
    On(row.Edit, TEventKind::Click, [this, name](TFormEvent& event) { Step(name, event.Index == 1); });
  }
  DialogButtons(f, 98, 84);
}

int TSizeForm::Inputs() const { return Form().Get<TSpinEditState>("InputEdit").Value; }
int TSizeForm::Outputs() const { return Form().Get<TSpinEditState>("OutputEdit").Value; }

void TSizeForm::SetSizes(int inputs, int outputs) {
  // A size from a file need not lie on the steps; it is shown as it is.
  for (auto [name, value] : {std::pair{"InputEdit", inputs}, std::pair{"OutputEdit", outputs}}) {
    // Value and Text are both set directly, without SetValue, and must be kept equal by hand.
    auto& edit = Form().Get<TSpinEditState>(name);
    edit.Value = value;
    edit.Text = std::to_string(value);
  }
}

void TSizeForm::FormShow() { Form().ActiveControl = "InputEdit"; }

// Steps from the present value without rounding to a multiple: 100 goes to 132 or 68 if the limits
// allow. A step past a limit stops at the limit. The edit also takes the focus.
void TSizeForm::Step(const char* name, bool up) {
  auto& edit = Form().Get<TSpinEditState>(name);
  edit.SetValue(std::clamp(edit.Value + (up ? edit.Increment : -edit.Increment), edit.MinValue, edit.MaxValue));
  Form().ActiveControl = name;
}

const std::array<const char*, 4> TSpecialTextForm::kEdits = {"DateEdit", "TimeEdit", "VideoLossEdit",
                                                             "SyncTestEdit"};

// Case matters in the codes: %M is the month and %m the minute. The last two time entries insert
// several codes at once, and the percent sign is inserted with a backslash before it. The
// constructor starts new menu groups at certain names, so renaming an item can lose a separator.
const std::array<TSpecialTextForm::TMacroItem, 11> TSpecialTextForm::kMacros = {{
    {"MacroInput", "%I - Current input", "%I"},
    {"MacroOutput", "%O - Current output", "%O"},
    {"MacroYear", "%Y - Current year", "%Y"},
    {"MacroMonth", "%M - Current month", "%M"},
    {"MacroDay", "%D - Current day", "%D"},
    {"MacroHour", "%h - Current hour", "%h"},
    {"MacroMinute", "%m - Current minute", "%m"},
    {"MacroSecond", "%s - Current second", "%s"},
    {"MacroDate", "Current date", "%D.%M.%Y"},
    {"MacroTime", "Current time", "%h.%m.%s"},
    {"MacroPercent", "% - Sign", "\\%"},
}};

TSpecialTextForm::TSpecialTextForm() : TFormPresenter("TSpecialTextForm") {
  TFormState& f = Form();
  f.Caption = "Special texts";
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 400;
  f.ClientHeight = 178;
  constexpr const char* kLabels[] = {"Date:", "Time:", "Video loss text:", "Sync test channel text:"};
  for (size_t index = 0; index < kEdits.size(); ++index) {
    // Rows are 32 apart: the edits start at 12, 44, 76 and 108, and each label sits 4 lower.
    const int top = 12 + static_cast<int>(index) * 32;
    auto& label = f.Add<TLabelState>("Label" + std::to_string(index + 1));
    label.Caption = kLabels[index];
    label.FocusControl = kEdits[index];
    label.Bounds = {12, top + 4, 140, 16};
    auto& edit = f.Add<TEditState>(kEdits[index]);
    edit.PopupMenu = "EditPopup";
    edit.Bounds = {156, top, 232, 22};
    // Copied into a string of its own because the handler below outlives the loop.
    const std::string name = kEdits[index];
    On(name, TEventKind::KeyPress, [this](TFormEvent& event) { KeyPress(event); });
    // Runs when an edit asks for its popup and records the target, which the menu commands could
    // not otherwise tell, as all four edits share the menu.
    On(name, TEventKind::ContextPopup, [this, name](TFormEvent&) { m_popupEdit = name; });
  }
  DialogButtons(f, 144, 230);

  f.Add<TPopupMenuState>("EditPopup");
  f.Add<TMenuItemState>("PopupCut", "EditPopup").Caption = "Cut";
  f.Add<TMenuItemState>("PopupCopy", "EditPopup").Caption = "Copy";
  f.Add<TMenuItemState>("PopupPaste", "EditPopup").Caption = "Paste";
  f.Add<TMenuItemState>("PopupSeparator", "EditPopup").Caption = "-";
  f.Add<TMenuItemState>("PopupMacros", "EditPopup").Caption = "Macros";
  // Numbers the separators so that each gets its own control name, MacroSeparator1 to
  // MacroSeparator3.
  int separator = 0;
  for (const TMacroItem& item : kMacros) {
    const std::string name = item.Name;
    // The groups: input and output, the parts of date and time, whole date and time, the sign.
    if (name == "MacroYear" || name == "MacroDate" || name == "MacroPercent")
      f.Add<TMenuItemState>("MacroSeparator" + std::to_string(++separator), "PopupMacros").Caption = "-";
    f.Add<TMenuItemState>(name, "PopupMacros").Caption = item.Caption;
    const std::string code = item.Code;
    On(name, TEventKind::Click, [this, code](TFormEvent&) { ReplaceSelection(code); });
  }
  On("EditPopup", TEventKind::Popup, [this](TFormEvent&) { UpdatePopup(); });
  On("PopupCut", TEventKind::Click, [this](TFormEvent&) {
    const TEditState& edit = Edit(m_popupEdit);
    // The text must reach the clipboard before ReplaceSelection, since edit refers to the live
    // state that the removal changes.
    DialogServices().SetClipboardText(edit.Text.substr(static_cast<size_t>(edit.SelStart),
                                                       static_cast<size_t>(edit.SelLength)));
    ReplaceSelection("");
  });
  On("PopupCopy", TEventKind::Click, [this](TFormEvent&) {
    const TEditState& edit = Edit(m_popupEdit);
    DialogServices().SetClipboardText(edit.Text.substr(static_cast<size_t>(edit.SelStart),
                                                       static_cast<size_t>(edit.SelLength)));
  });
  On("PopupPaste", TEventKind::Click, [this](TFormEvent&) {
    std::string text = DialogServices().ClipboardText();
    // Pasted text does not pass through KeyPress, so its characters are dealt with here;
    // ReplaceSelection then sees to the length.
    ReplaceInvalidChars(text);
    ReplaceSelection(text);
  });
}

// An index outside 0..3 throws std::out_of_range, as it does in SetText.
std::string TSpecialTextForm::Text(int edit) const {
  return Form().Get<TEditState>(kEdits.at(static_cast<size_t>(edit))).Text;
}

// Stores the text unchecked, with neither the character test nor the length limit that user input
// meets. The selection is reset because the old offsets may not fit the new text.
void TSpecialTextForm::SetText(int edit, const std::string& text) {
  TEditState& state = Edit(kEdits.at(static_cast<size_t>(edit)));
  state.Text = text;
  state.SelStart = 0;
  state.SelLength = 0;
}

// Selects the whole date text, so that typing replaces it, and makes that edit the popup target
// until another one opens the menu.
void TSpecialTextForm::FormShow() {
  TEditState& date = Edit(kEdits[0]);
  date.SelStart = 0;
  date.SelLength = static_cast<int>(date.Text.size());
  Form().ActiveControl = kEdits[0];
  m_popupEdit = kEdits[0];
}

void TSpecialTextForm::KeyPress(TFormEvent& event) {
  const int character = event.Key;
  // Backspace has to pass even when the text is full, or the user could not shorten it with that
  // key.
  if (character == 0 || character == KeyChar::Back) return;
  const TEditState& edit = Edit(event.Control);
  // With a selection the new character replaces something, so a full text still accepts it.
  const bool full = edit.SelLength == 0 && CharacterCount(edit.Text) >= static_cast<size_t>(kMaxTextLength);
  if (!IsMatrixChar(static_cast<char32_t>(character)) || full) {
    // Clearing the key is what discards the character; the beep only tells the user.
    event.Key = 0;
    DialogServices().Beep();
  }
}

void TSpecialTextForm::UpdatePopup() {
  TFormState& f = Form();
  if (m_popupEdit.empty()) m_popupEdit = f.ActiveControl;
  // The input and output codes are offered for the video loss and sync test texts only, not for
  // date and time.
  const bool codesAllowed = m_popupEdit == kEdits[2] || m_popupEdit == kEdits[3];
  f.Get<TMenuItemState>("MacroInput").Enabled = codesAllowed;
  f.Get<TMenuItemState>("MacroOutput").Enabled = codesAllowed;
  // Find gives null when no edit of that name exists; Cut and Copy are then disabled.
  const TEditState* edit = f.Find<TEditState>(m_popupEdit);
  const bool selection = edit && edit->SelLength > 0;
  f.Get<TMenuItemState>("PopupCut").Enabled = selection;
  f.Get<TMenuItemState>("PopupCopy").Enabled = selection;
  f.Get<TMenuItemState>("PopupPaste").Enabled = !DialogServices().ClipboardText().empty();
}

// Replaces the marked bytes, or inserts at the caret when none are marked. With "AB CD", start 3
// and length 2, the code %D gives "AB %D" and the caret goes to 3 + 2 = 5. An unknown target edit
// makes the call do nothing.
void TSpecialTextForm::ReplaceSelection(const std::string& text) {
  TEditState* edit = Form().Find<TEditState>(m_popupEdit);
  if (!edit) return;
  // Start and length are forced into the text first, as std::string::replace throws for a start
  // past the end.
  const size_t start = std::min(static_cast<size_t>(std::max(edit->SelStart, 0)), edit->Text.size());
  const size_t length = std::min(static_cast<size_t>(std::max(edit->SelLength, 0)), edit->Text.size() - start);
  std::string result = edit->Text;
  result.replace(start, length, text);
  // At most 63 characters, cut at a whole character.
  if (CharacterCount(result) > static_cast<size_t>(kMaxTextLength)) result = FirstCharacters(result, kMaxTextLength);
  edit->UserEdit(result, static_cast<int>(std::min(start + text.size(), result.size())));
  edit->SelStart = static_cast<int>(std::min(start + text.size(), result.size()));
  edit->SelLength = 0;
}

}  // namespace tavitext
