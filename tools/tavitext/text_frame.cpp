#include "tools/tavitext/text_frame.h"

#include <stdexcept>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/utf_text.h"
#include "tools/tavitext/edit_text_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/text_codes.h"

namespace tavitext {

namespace {

constexpr TTextPageKind kPageKinds[] = {
    {0, "Input text", "Input No.", "Input No:"},
    {1, "Alarm text", "Input No.", "Input No:"},
    {2, "Output text", "Output No.", "Output No:"},
    {3, "Macro text", "Macro No.", "Macro No:"},
};

constexpr int kButtonWidth = 92;

void PlainMessage(const std::string& text) {
  DialogServices().MessageDialog({TMessageType::None, "", text, ButtonOk, 0});
}

}  // namespace

const TTextPageKind& TTextFrame::KindOf(int page) { return kPageKinds[page]; }

std::string TTextFrame::Control(int page, const char* suffix) {
  return std::string(TMainForm::kLists[static_cast<size_t>(page)]) + suffix;
}

void TTextFrame::Build(TFormState& f, int page) {
  const TTextPageKind& kind = KindOf(page);
  const std::string sheet = TMainForm::kPages[static_cast<size_t>(page)];
  const std::string list = TMainForm::kLists[static_cast<size_t>(page)];
  f.Get<TTabSheetState>(sheet).Layout = TLayout::Columns;
  // The title over the list, the button column beside them.
  const std::string frame = Control(page, "Frame");
  f.Add<TPanelState>(frame, sheet);
  auto& title = f.Add<TLabelState>(list + "Title", frame);
  title.Caption = kind.Title;
  title.Bold = true;
  title.TextColour = TColour::White;
  title.Colour = TColour::Gray;
  title.Bounds.Height = 22;
  auto& view = f.Add<TListViewState>(list, frame);
  view.Columns = {{kind.NumberColumn, 75}, {kind.Title, 300}};
  view.MultiSelect = true;
  view.PopupMenu = Control(page, "Popup");

  const std::string buttons = Control(page, "Buttons");
  auto& column = f.Add<TPanelState>(buttons, sheet);
  column.Layout = TLayout::Absolute;
  column.Bounds.Width = kButtonWidth + 16;
  const struct {
    const char* Suffix;
    const char* Caption;
    bool Shown;
  } kButtons[] = {{"EditButton", "&Edit...", true},
                  {"SendButton", "&Send...", true},
                  {"AddButton", "&Add...", false},
                  {"DeleteButton", "&Delete", false}};
  int top = 30;
  for (const auto& entry : kButtons) {
    auto& button = f.Add<TButtonState>(Control(page, entry.Suffix), buttons);
    button.Caption = entry.Caption;
    button.Visible = entry.Shown;
    button.Bounds = {8, top, kButtonWidth, 26};
    top += 32;
  }
  f.Get<TButtonState>(Control(page, "AddButton")).Enabled = false;

  const std::string popup = Control(page, "Popup");
  f.Add<TPopupMenuState>(popup);
  const struct {
    const char* Suffix;
    const char* Caption;
  } kItems[] = {{"PopupEdit", "Edit..."}, {"PopupDelete", "Delete"}, {"PopupSeparator1", "-"},
                {"PopupCut", "Cut"},       {"PopupCopy", "Copy"},     {"PopupPaste", "Paste"},
                {"PopupSeparator2", "-"},  {"PopupSelectAll", "Select all"}};
  for (const auto& item : kItems) f.Add<TMenuItemState>(Control(page, item.Suffix), popup).Caption = item.Caption;
}

TTextFrame::TTextFrame(TMainForm& mainForm, int page) : m_mainForm(mainForm), m_page(page) {
  const std::string list = TMainForm::kLists[static_cast<size_t>(page)];
  const auto bind = [this](const std::string& control, TEventKind kind, auto call) {
    m_mainForm.On(control, kind, [this, call](TFormEvent& event) { call(event); });
  };
  bind(Control(page, "EditButton"), TEventKind::Click, [this](TFormEvent&) {
    StartEdit(true);
    Edit();
  });
  bind(Control(page, "SendButton"), TEventKind::Click, [this](TFormEvent&) { Send(); });
  bind(Control(page, "DeleteButton"), TEventKind::Click, [this](TFormEvent&) { Delete(); });
  const auto editEntry = [this](TFormEvent&) {
    if (TListItem* item = List().Selected()) {
      if (TEditTextForm* editor = m_mainForm.Context().TextEditor) editor->SetText(EntryOf(*item).Text->Text());
    }
    StartEdit(true);
    Edit();
  };
  bind(list, TEventKind::DoubleClick, editEntry);
  bind(Control(page, "PopupEdit"), TEventKind::Click, editEntry);
  bind(Control(page, "PopupDelete"), TEventKind::Click, [this](TFormEvent&) { Delete(); });
  bind(Control(page, "PopupCut"), TEventKind::Click, [this](TFormEvent&) { Cut(); });
  bind(Control(page, "PopupCopy"), TEventKind::Click, [this](TFormEvent&) { Copy(); });
  bind(Control(page, "PopupPaste"), TEventKind::Click, [this](TFormEvent&) { Paste(); });
  bind(Control(page, "PopupSelectAll"), TEventKind::Click, [this](TFormEvent&) { SelectAll(); });
  bind(Control(page, "Popup"), TEventKind::Popup, [this](TFormEvent&) { UpdatePopup(); });
  bind(list, TEventKind::SelectItem, [this](TFormEvent&) { UpdatePopup(); });
  bind(list, TEventKind::KeyDown, [this](TFormEvent& event) { KeyDown(event); });
  bind(list, TEventKind::KeyPress, [this](TFormEvent& event) { KeyPress(event); });

  TTextPageCommands& commands = m_mainForm.TextPages[static_cast<size_t>(page)];
  commands.Cut = [this] { Cut(); };
  commands.Copy = [this] { Copy(); };
  commands.Paste = [this] { Paste(); };
  commands.SelectAll = [this] { SelectAll(); };
  commands.UpdatePopup = [this] { UpdatePopup(); };
}

TListViewState& TTextFrame::List() {
  return m_mainForm.Form().Get<TListViewState>(TMainForm::kLists[static_cast<size_t>(m_page)]);
}

TTableEntry& TTextFrame::EntryOf(const TListItem& item) { return *static_cast<TTableEntry*>(item.Data); }

void TTextFrame::FocusList() { m_mainForm.Form().ActiveControl = TMainForm::kLists[static_cast<size_t>(m_page)]; }

void TTextFrame::StartEdit(bool selectAll) {
  if (TEditTextForm* editor = m_mainForm.Context().TextEditor) editor->SelectAllOnShow = selectAll;
}

void TTextFrame::KeyDown(TFormEvent& event) {
  if (event.Shift != ShiftNone) return;
  if (event.Key == VirtualKey::Return || event.Key == VirtualKey::F1 + 1) {
    event.Key = 0;
    StartEdit(true);
    Edit();
  } else if (event.Key == VirtualKey::Delete) {
    event.Key = 0;
    Delete();
  }
}

void TTextFrame::KeyPress(TFormEvent& event) {
  if (event.Key < 0x20 || !IsMatrixChar(static_cast<char32_t>(event.Key))) return;
  std::string typed;
  AppendUtf8(typed, static_cast<char32_t>(event.Key));
  event.Key = 0;
  StartEdit(false);
  if (TEditTextForm* editor = m_mainForm.Context().TextEditor) editor->SetText(typed);
  Edit();
}

void TTextFrame::Edit() {
  TEditTextForm* editor = m_mainForm.Context().TextEditor;
  if (!editor) return;
  const TTextPageKind& kind = KindOf(m_page);
  TListViewState& list = List();
  const int count = list.SelCount();
  if (count == 0) {
    DialogServices().Beep();
    FocusList();
    return;
  }
  TListItem* first = list.Selected();
  if (count == 1) {
    editor->Prepare(kind.Title, kind.NumberLabel, first->Caption);
    if (editor->SelectAllOnShow) editor->SetText(EntryOf(*first).Text->Text());
  } else {
    editor->Prepare(kind.Title, kind.NumberLabel, TaviTextString(TaviTextText::Multiselect));
    editor->SetText("");
  }
  if (DialogServices().ShowModal(*editor) == ModalResult::Ok) {
    m_mainForm.Document().Modified = true;
    const std::string text = editor->Text();
    TBusyCursor busy;
    for (TListItem* item = first; item; item = list.NextSelected(item))
      if (!SetEntryText(*item, text)) break;
  }
  list.MakeVisible(first);
  FocusList();
}

bool TTextFrame::SetEntryText(TListItem& item, const std::string& text) {
  TTableEntry& entry = EntryOf(item);
  try {
    entry.Text->SetText(text);
  } catch (const std::invalid_argument& refusal) {
    PlainMessage(refusal.what());
    return false;
  }
  entry.Cell = text;
  item.SubItems = {text};
  return true;
}

void TTextFrame::ClearSelected() {
  TListViewState& list = List();
  TBusyCursor busy;
  list.BeginUpdate();
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item)) SetEntryText(*item, "");
  list.EndUpdate();
}

void TTextFrame::Delete() {
  TListViewState& list = List();
  if (list.SelCount() == 0) {
    DialogServices().Beep();
    FocusList();
    return;
  }
  m_mainForm.Document().Modified = true;
  ClearSelected();
  list.MakeVisible(list.Selected());
  FocusList();
}

void TTextFrame::Cut() {
  TListItem* first = List().Selected();
  if (!first) return;
  DialogServices().SetClipboardText(EntryOf(*first).Text->Text());
  ClearSelected();
  m_mainForm.Document().Modified = true;
}

void TTextFrame::Copy() {
  if (TListItem* first = List().Selected()) DialogServices().SetClipboardText(EntryOf(*first).Text->Text());
}

void TTextFrame::Paste() {
  const std::string text = DialogServices().ClipboardText();
  const TTableList& macros = m_mainForm.Document().List(TableMacroText);
  // The length first: the expansion stops once the preview is too long.
  const TTextExpansion expansion = ExpandText(text, m_mainForm.Context().TextClock(), macros, kMatrixLineLength);
  if (expansion.TooLong) {
    PlainMessage(TaviTextString(TaviTextText::PasteTooLong));
    return;
  }
  // A reference to a macro with codes ends the expansion early: its own
  // message rather than that of the stray "%" it leaves.
  if (RefersToMacroWithCodes(text, macros)) {
    PlainMessage(TaviTextString(TaviTextText::MacroInMacro));
    return;
  }
  if (expansion.Invalid) {
    PlainMessage(TaviTextString(TaviTextText::InvalidSign));
    return;
  }
  TListViewState& list = List();
  bool changed = false;
  {
    TBusyCursor busy;
    list.BeginUpdate();
    for (TListItem* item = list.Selected(); item; item = list.NextSelected(item)) {
      if (!SetEntryText(*item, text)) break;
      changed = true;
    }
    list.EndUpdate();
  }
  if (changed) m_mainForm.Document().Modified = true;
}

void TTextFrame::SelectAll() {
  TListViewState& list = List();
  if (list.Count() == 0) return;
  list.BeginUpdate();
  for (int i = 0; i < list.Count(); ++i) {
    TListItem& item = list.Item(i);
    item.Selected = true;
    item.Focused = false;
  }
  list.EndUpdate();
  TListItem& last = list.Item(list.Count() - 1);
  last.Focused = true;
  list.MakeVisible(&last);
}

void TTextFrame::Send() {
  m_mainForm.ShowSendDialog(false);
  FocusList();
}

void TTextFrame::UpdatePopup() {
  TFormState& f = m_mainForm.Form();
  TListViewState& list = List();
  const bool selected = list.SelCount() > 0;
  for (const char* suffix : {"PopupEdit", "PopupDelete", "EditButton", "DeleteButton", "PopupCut", "PopupCopy"})
    f.FindControl(Control(m_page, suffix))->Enabled = selected;
  f.FindControl(Control(m_page, "PopupPaste"))->Enabled = selected && !DialogServices().ClipboardText().empty();
  f.FindControl(Control(m_page, "PopupSelectAll"))->Enabled = list.Count() > 0;
}

}  // namespace tavitext
