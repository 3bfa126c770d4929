#include "tools/tavitext/edit_text_form.h"

#include <algorithm>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/utf_text.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/makro_list.h"
#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/tavitext_context.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

namespace {

constexpr int kMacroPage = 3;
constexpr int kReferenceLength = 5;  // "%nnn%"

struct TCodeItem {
  const char* Name;
  const char* Caption;
  const char* Code;  // empty: a separator or the macro chooser
};
constexpr TCodeItem kCodeItems[] = {
    {"MacroInput", "%I - Current input", "%I"},
    {"MacroOutput", "%O - Current output", "%O"},
    {"MacroSeparator1", "-", ""},
    {"MacroYear", "%Y - Current year", "%Y"},
    {"MacroMonth", "%M - Current month", "%M"},
    {"MacroDay", "%D - Current day", "%D"},
    {"MacroHour", "%h - Current hour", "%h"},
    {"MacroMinute", "%m - Current minute", "%m"},
    {"MacroSecond", "%s - Current second", "%s"},
    {"MacroSeparator2", "-", ""},
    {"MacroDate", "Current date", "%D.%M.%Y"},
    {"MacroTime", "Current time", "%h.%m.%s"},
    {"MacroSeparator3", "-", ""},
    {"MacroTexts", "Macrotexts ...", ""},
    {"MacroSeparator4", "-", ""},
    {"MacroPercent", "% - Sign", "\\%"},
};

// Byte offsets of UTF-8 text by characters.
int ByteOffset(const std::string& text, int characters) {
  size_t at = 0;
  for (int n = 0; n < characters && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return static_cast<int>(at);
}

int CharacterIndex(const std::string& text, int byteOffset) {
  const int end = std::clamp(byteOffset, 0, static_cast<int>(text.size()));
  return TextLength(std::string_view(text).substr(0, static_cast<size_t>(end)));
}

// The first characters of the text, at most count of them.
std::string FirstCharacters(const std::string& text, int count) {
  return text.substr(0, static_cast<size_t>(ByteOffset(text, count)));
}

}  // namespace

TEditTextForm::TEditTextForm(TTaviTextContext& context) : TFormPresenter("TEditTextForm"), m_context(context) {
  BuildControls();
  BuildPopup();
  On(kEdit, TEventKind::KeyDown, [this](TFormEvent& e) { EditKeyDown(e); });
  On(kEdit, TEventKind::KeyPress, [this](TFormEvent& e) { EditKeyPress(e); });
  On(kEdit, TEventKind::KeyUp, [this](TFormEvent&) { EditKeyUp(); });
  On(kPopup, TEventKind::Popup, [this](TFormEvent&) { PopupOpening(); });
  On("PopupCut", TEventKind::Click, [this](TFormEvent&) { Cut(); });
  On("PopupCopy", TEventKind::Click, [this](TFormEvent&) { Copy(); });
  On("PopupPaste", TEventKind::Click, [this](TFormEvent&) { Paste(); });
  On("PopupSelectAll", TEventKind::Click, [this](TFormEvent&) { SelectAll(); });
  for (const TCodeItem& item : kCodeItems) {
    if (*item.Code == '\0') continue;
    const std::string code = item.Code;
    On(item.Name, TEventKind::Click, [this, code](TFormEvent&) {
      ReplaceSelection(code);
      UpdatePreview();
    });
  }
  On("MacroTexts", TEventKind::Click, [this](TFormEvent&) { ChooseMacro(); });
  On("ButtonOk", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TEditTextForm::BuildControls() {
  TFormState& f = Form();
  f.Caption = "Edit text";
  f.Position = TFormPosition::ScreenCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = 402;
  f.ClientHeight = 158;
  auto label = [&f](const char* name, const char* caption, TBounds bounds, const char* parent = "") -> TLabelState& {
    auto& l = f.Add<TLabelState>(name, parent);
    l.Caption = caption;
    l.Bounds = bounds;
    return l;
  };
  label("LabelNoTitle", "Input No:", {16, 16, 80, 18});
  label("LabelNo", "", {104, 16, 120, 18});
  label("LabelText", "Text:", {16, 46, 80, 18}).FocusControl = kEdit;
  auto& edit = f.Add<TEditState>(kEdit);
  edit.Bounds = {104, 42, 282, 24};
  edit.PopupMenu = kPopup;
  label("LabelPreview", "Preview:", {16, 80, 80, 18});
  auto& panel = f.Add<TPanelState>("PreviewPanel");
  panel.Layout = TLayout::Absolute;
  panel.Bevel = true;
  panel.Colour = TColour::AppWorkSpace;
  panel.TabStop = false;
  panel.Bounds = {104, 74, 282, 26};
  label("PreviewText", "", {6, 4, 270, 18}, "PreviewPanel");
  label("LabelStatus", "", {104, 104, 282, 18}).Alignment = TAlignment::Right;
  auto& ok = f.Add<TButtonState>("ButtonOk");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {216, 126, 82, 26};
  auto& cancel = f.Add<TButtonState>("ButtonCancel");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {304, 126, 82, 26};
  f.DefaultButton = "ButtonOk";
  f.CancelButton = "ButtonCancel";
  f.ActiveControl = kEdit;
}

void TEditTextForm::BuildPopup() {
  TFormState& f = Form();
  f.Add<TPopupMenuState>(kPopup);
  const struct {
    const char* Name;
    const char* Caption;
    const char* ShortCut;
  } items[] = {{"PopupCut", "Cu&t", "Ctrl+X"},
               {"PopupCopy", "&Copy", "Ctrl+C"},
               {"PopupPaste", "&Paste", "Ctrl+V"},
               {"PopupSelectAll", "Select &All", "Ctrl+A"},
               {"PopupSeparator", "-", ""},
               {"PopupMacros", "Macros", ""}};
  for (const auto& entry : items) {
    auto& item = f.Add<TMenuItemState>(entry.Name, kPopup);
    item.Caption = entry.Caption;
    item.ShortCut = entry.ShortCut;
  }
  for (const TCodeItem& code : kCodeItems) f.Add<TMenuItemState>(code.Name, "PopupMacros").Caption = code.Caption;
}

void TEditTextForm::Prepare(const std::string& caption, const std::string& numberTitle, const std::string& number) {
  Form().Caption = caption;
  Form().Get<TLabelState>("LabelNoTitle").Caption = numberTitle;
  Form().Get<TLabelState>("LabelNo").Caption = number;
}

void TEditTextForm::SetText(const std::string& text) {
  TEditState& edit = Edit();
  edit.Text = text;
  edit.SelStart = static_cast<int>(text.size());
  edit.SelLength = 0;
  edit.Modified = false;
  edit.ClearUndo();
}

const std::string& TEditTextForm::Text() const { return Form().Get<TEditState>(kEdit).Text; }
const std::string& TEditTextForm::NumberLabel() const { return Form().Get<TLabelState>("LabelNo").Caption; }
TEditState& TEditTextForm::Edit() { return Form().Get<TEditState>(kEdit); }

bool TEditTextForm::OnMacroPage() const {
  return m_context.MainForm && m_context.MainForm->CurrentPage() == kMacroPage &&
         NumberLabel() != TaviTextString(TaviTextText::Multiselect);
}

void TEditTextForm::Message(uint32_t id) {
  DialogServices().MessageDialog({TMessageType::None, "", TaviTextString(id), ButtonOk, 0});
}

void TEditTextForm::FormShow() {
  Form().ActiveControl = kEdit;
  PreviousText = Text();
  UpdatePreview();
}

void TEditTextForm::FormActivate() { ApplySelectionRule(); }

void TEditTextForm::ApplySelectionRule() {
  TEditState& edit = Edit();
  if (SelectAllOnShow) {
    edit.SelStart = 0;
    edit.SelLength = static_cast<int>(edit.Text.size());
  } else {
    edit.SelStart = ByteOffset(edit.Text, 1);
    edit.SelLength = 0;
  }
}

TTextExpansion TEditTextForm::ExpandText(const std::string& text) {
  const TTableList& macros = m_context.Document.List(TableMacroText);
  const compat::CalendarTime now = m_context.TextClock();
  TTextExpansion expansion = tavitext::ExpandText(text, now, macros);
  if (!expansion.MacroWithCodes) return expansion;
  Message(TaviTextText::MacroHasCodes);
  RestorePrevious();
  expansion = tavitext::ExpandText(Text(), now, macros);
  expansion.MacroWithCodes = true;
  return expansion;
}

bool TEditTextForm::RefersToMacroWithCodes(const std::string& text) const {
  return tavitext::RefersToMacroWithCodes(text, m_context.Document.List(TableMacroText));
}

void TEditTextForm::UpdatePreview() {
  Form().Get<TLabelState>("PreviewText").Caption = ExpandText(Text()).Expanded;
  UpdateStatus();
}

void TEditTextForm::UpdateStatus() {
  std::string status = TaviTextString(TaviTextText::CharacterCount);
  const size_t at = status.find("%d");
  const std::string count = std::to_string(TextLength(Form().Get<TLabelState>("PreviewText").Caption));
  if (at != std::string::npos) status.replace(at, 2, count);
  Form().Get<TLabelState>("LabelStatus").Caption = status;
}

void TEditTextForm::RestorePrevious() {
  TEditState& edit = Edit();
  const int caret = std::max(0, CharacterIndex(edit.Text, edit.SelStart) - 1);
  edit.Text = PreviousText;
  edit.SelStart = ByteOffset(edit.Text, caret);
  edit.SelLength = 0;
}

void TEditTextForm::EditKeyDown(TFormEvent& event) {
  if (event.Shift != ShiftCtrl) return;
  void (TEditTextForm::*command)() = nullptr;
  switch (event.Key) {
    case VirtualKey::LetterA + ('X' - 'A'): command = &TEditTextForm::Cut; break;
    case VirtualKey::LetterA + ('C' - 'A'): command = &TEditTextForm::Copy; break;
    case VirtualKey::LetterA + ('V' - 'A'): command = &TEditTextForm::Paste; break;
    case VirtualKey::LetterA: command = &TEditTextForm::SelectAll; break;
    default: return;
  }
  // The popup menu's short cuts.
  event.Key = 0;
  m_dropKeyPress = true;
  (this->*command)();
}

void TEditTextForm::EditKeyPress(TFormEvent& event) {
  if (m_dropKeyPress) {
    m_dropKeyPress = false;
    event.Key = 0;
    return;
  }
  if (event.Key == KeyChar::Back) return;
  if (!IsMatrixChar(static_cast<char32_t>(event.Key))) {
    event.Key = 0;
    DialogServices().Beep();
    return;
  }
  const TEditState& edit = Edit();
  const int selected = TextLength(std::string_view(edit.Text).substr(
      static_cast<size_t>(std::clamp(edit.SelStart, 0, static_cast<int>(edit.Text.size()))),
      static_cast<size_t>(std::max(edit.SelLength, 0))));
  if (TextLength(edit.Text) - selected >= kMaxTextLength) event.Key = 0;
}

void TEditTextForm::EditKeyUp() {
  m_dropKeyPress = false;
  UpdatePreview();
  if (OnMacroPage()) {
    const std::u32string text = Utf8CodePoints(Text());
    const std::u32string own = Utf8CodePoints(NumberLabel());
    const size_t at = own.empty() ? std::u32string::npos : text.find(own);
    if (at != std::u32string::npos && at > 0 && text[at - 1] == U'%' && at + own.size() < text.size() &&
        text[at + own.size()] == U'%') {
      RestorePrevious();
      Message(TaviTextText::SelfCall);
      UpdatePreview();
      return;
    }
  }
  PreviousText = Text();
}

void TEditTextForm::PopupOpening() {
  const TEditState& edit = Edit();
  TFormState& f = Form();
  const bool selection = edit.SelLength > 0;
  f.Get<TMenuItemState>("PopupSelectAll").Enabled = !(edit.SelStart == 0 && edit.SelLength == static_cast<int>(edit.Text.size()));
  f.Get<TMenuItemState>("PopupCut").Enabled = selection;
  f.Get<TMenuItemState>("PopupCopy").Enabled = selection;
  f.Get<TMenuItemState>("PopupPaste").Enabled = !DialogServices().ClipboardText().empty();
}

void TEditTextForm::Copy() {
  const TEditState& edit = Edit();
  if (edit.SelLength <= 0) return;
  DialogServices().SetClipboardText(edit.Text.substr(static_cast<size_t>(edit.SelStart), static_cast<size_t>(edit.SelLength)));
  UpdatePreview();
}

void TEditTextForm::Cut() {
  if (Edit().SelLength <= 0) return;
  Copy();
  ReplaceSelection("");
  UpdatePreview();
}

void TEditTextForm::Paste() {
  std::string text = DialogServices().ClipboardText();
  ReplaceInvalidChars(text);
  ReplaceSelection(text);
  UpdatePreview();
}

void TEditTextForm::SelectAll() {
  TEditState& edit = Edit();
  edit.SelStart = 0;
  edit.SelLength = static_cast<int>(edit.Text.size());
}

void TEditTextForm::ReplaceSelection(const std::string& insert) {
  TEditState& edit = Edit();
  std::string text = edit.Text;
  const int start = std::clamp(edit.SelStart, 0, static_cast<int>(text.size()));
  const int length = std::clamp(edit.SelLength, 0, static_cast<int>(text.size()) - start);
  text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
  const std::string fitting = FirstCharacters(insert, std::max(0, kMaxTextLength - TextLength(text)));
  text.insert(static_cast<size_t>(start), fitting);
  edit.UserEdit(text, start + static_cast<int>(fitting.size()));
  edit.SelLength = 0;
}

void TEditTextForm::ChooseMacro() {
  TMakrolist* chooser = m_context.MacroChooser;
  if (!chooser) return;
  const TTableList& macros = m_context.Document.List(TableMacroText);
  auto& combo = chooser->Form().Get<TComboBoxState>("ComboBox1");
  combo.Clear();
  std::vector<const std::string*> captions;
  for (int i = 0; i < macros.Count(); ++i) {
    const TTableEntry& entry = macros.Entry(i);
    const std::string& text = entry.Text ? entry.Text->Text() : entry.Cell;
    if (HasTextCode(text) || entry.Caption == NumberLabel()) continue;
    combo.AddItem(entry.Caption + "    " + text);
    captions.push_back(&entry.Caption);
  }
  // A selected reference to a listed macro chooses its line.
  int preselect = combo.Items.empty() ? -1 : 0;
  const TEditState& edit = Edit();
  const std::u32string selected = Utf8CodePoints(std::string_view(edit.Text).substr(
      static_cast<size_t>(std::clamp(edit.SelStart, 0, static_cast<int>(edit.Text.size()))),
      static_cast<size_t>(std::max(edit.SelLength, 0))));
  if (selected.size() == kReferenceLength && selected.front() == U'%' && selected.back() == U'%' &&
      MacroText(macros, std::u32string_view(selected).substr(1, 3))) {
    std::string caption;
    for (char32_t c : selected.substr(1, 3)) AppendUtf8(caption, c);
    preselect = -1;
    for (size_t i = 0; i < captions.size(); ++i)
      if (*captions[i] == caption) preselect = static_cast<int>(i);
  }
  combo.Select(preselect);
  if (DialogServices().ShowModal(*chooser) != ModalResult::Ok) return;
  const std::string line = combo.ItemIndex >= 0 ? combo.Items[static_cast<size_t>(combo.ItemIndex)].Text : std::string();
  if (HasTextCode(line))
    Message(TaviTextText::MacroHasCodes);
  else
    ReplaceSelection("%" + FirstCharacters(line, 3) + "%");
  UpdatePreview();
}

void TEditTextForm::OkClick() {
  const std::string text = Text();
  if (OnMacroPage() && HasTextCode(text)) {
    const std::string reference = "%" + NumberLabel() + "%";
    for (int kind = TableInputText; kind <= TableMacroText; ++kind) {
      const TTableList& list = m_context.Document.List(kind);
      for (int i = 0; i < list.Count(); ++i) {
        const TTableEntry& entry = list.Entry(i);
        if (!entry.Text || entry.Text->Text().find(reference) == std::string::npos) continue;
        Message(TaviTextText::MacroInMacro);
        TEditState& edit = Edit();
        const int caret = CharacterIndex(edit.Text, edit.SelStart);
        edit.SelLength = ByteOffset(edit.Text, caret + kReferenceLength) - edit.SelStart;
        KeepOpen();
        return;
      }
    }
  }
  if (TextLength(Form().Get<TLabelState>("PreviewText").Caption) > kMatrixLineLength) {
    Message(TaviTextText::TextTooLong);
    KeepOpen();
    return;
  }
  const TTextExpansion expansion = ExpandText(text);
  if (expansion.MacroWithCodes) {
    KeepOpen();
    return;
  }
  if (expansion.Invalid) {
    Message(TaviTextText::InvalidSign);
    Form().ActiveControl = kEdit;
    KeepOpen();
  }
}

}  // namespace tavitext
