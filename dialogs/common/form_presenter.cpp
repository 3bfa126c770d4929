/*
 * Turns user input on a form into changes of the form's state and calls of bound handlers. An
 * input method typically checks that the control exists and is usable, updates its state in m_form
 * and passes a TFormEvent to Fire, which finds the handler that On stored. Handlers answer through
 * the event's fields, which the input method reads after Fire returns. Nested input calls share
 * one depth count, so a requested close is examined only when the outermost one ends. BeginShow
 * must come first, because CheckClose ignores a form that is not showing.
 */
#include "dialogs/common/form_presenter.h"

#include "dialogs/common/tree_view_state.h"
#include "dialogs/common/utf_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <vector>

// Both cases of a letter give the same key: 'b' and 'B' are LetterA + 1. The result 0 means that
// no key types the character, and RouteKey then sends no KeyDown or KeyUp for it.
int VirtualKeyOfCharacter(int character) {
  if (character >= '0' && character <= '9') return VirtualKey::Digit0 + (character - '0');
  if (character >= 'a' && character <= 'z') return VirtualKey::LetterA + (character - 'a');
  if (character >= 'A' && character <= 'Z') return VirtualKey::LetterA + (character - 'A');
  switch (character) {
    case ' ': return VirtualKey::Space;
    case KeyChar::Back: return VirtualKey::Back;
    case '\n':
    case KeyChar::Return: return VirtualKey::Return;
    case KeyChar::Escape: return VirtualKey::Escape;
    case '+': return VirtualKey::OemPlus;
    case ',': return VirtualKey::OemComma;
    case '-': return VirtualKey::OemMinus;
    case '.': return VirtualKey::OemPeriod;
    default: break;
  }
  // The shifted digits and the other keys of a US keyboard.
  static constexpr const char* kShiftedDigits = ")!@#$%^&*(";
  // The position in the string is the digit that shares the key: '%' stands at index 5 and gives
  // Digit0 + 5.
  for (int digit = 0; digit < 10; ++digit)
    if (character == kShiftedDigits[digit]) return VirtualKey::Digit0 + digit;
  // A string with two characters lists both that its key types. A string with one belongs to a key
  // whose other character the switch above has already answered.
  static constexpr struct {
    const char* Characters;
    int Key;
  } kOemKeys[] = {{";:", 186}, {"=", 187}, {"<", 188}, {"_", 189}, {">", 190}, {"/?", 191},
                  {"`~", 192}, {"[{", 219}, {"\\|", 220}, {"]}", 221}, {"'\"", 222}};
  for (const auto& oem : kOemKeys)
    for (const char* c = oem.Characters; *c; ++c)
      if (character == *c) return oem.Key;
  // Any other character: a key of its own.
  return character >= 0xA0 ? kOtherCharacterKey : 0;
}

namespace {

// The virtual key of a typed character, 0 for characters without one.
int VirtualKeyOf(int character) { return VirtualKeyOfCharacter(character); }

// Applies one typed character (8 deletes) to text at the caret; false when nothing changed.
bool EditAtCaret(std::string& text, int& caret, int character, int maxLength, bool upper) {
  // The caret is a byte offset, not a character count. Clamping it keeps erase and insert within
  // the text when the stored position lies beyond a text that has become shorter.
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (character == KeyChar::Back) {
    if (caret == 0) return false;
    // Backspace removes a whole UTF-8 character. With "é" (two bytes) and the caret at 2, start
    // goes from 1 back to 0 and both bytes are erased.
    int start = caret - 1;
    while (start > 0 && (static_cast<unsigned char>(text[static_cast<size_t>(start)]) & 0xC0) == 0x80) --start;
    text.erase(static_cast<size_t>(start), static_cast<size_t>(caret - start));
    caret = start;
    return true;
  }
  // Control characters insert nothing. The newline passes because TypeCharacter sends it for
  // Return in a memo.
  if (character < 32 && character != '\n') return false;
  // Limited to ASCII, since std::toupper is defined only for unsigned char values and EOF.
  if (upper && character < 128) character = std::toupper(character);
  std::string bytes;
  AppendUtf8(bytes, static_cast<char32_t>(character));
  // The limit is compared with UTF-8 bytes, and 0 means no limit. A character that would not fit
  // whole is refused, so the text never ends in half a character.
  if (maxLength > 0 && text.size() + bytes.size() > static_cast<size_t>(maxLength)) return false;
  text.insert(static_cast<size_t>(caret), bytes);
  caret += static_cast<int>(bytes.size());
  return true;
}

// The first single '&' marks the accelerator, and the search ends there. "Save && E&xit" skips the
// doubled ampersand as a pair and answers to 'x' and 'X'.
bool HasAccelerator(const std::string& caption, int character) {
  // Comparing i + 1 with the size keeps caption[i + 1] in range: an empty caption and a trailing
  // '&' yield no accelerator.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return character < 128 && std::tolower(static_cast<unsigned char>(caption[i + 1])) == std::tolower(character);
  }
  return false;
}

}  // namespace

// Counts nested input calls; the outermost one checks at its end whether the form closes.
class TFormPresenter::TInput {
 public:
  explicit TInput(TFormPresenter& presenter) : m_presenter(presenter) { ++m_presenter.m_inputDepth; }
  // CheckClose runs the form's close methods, which may throw. Destructors are noexcept by
  // default, so without noexcept(false) such an exception would end the program.
  ~TInput() noexcept(false) {
    // While an exception unwinds the stack the check is skipped, because a second exception
    // leaving this destructor would terminate the program. The close request stays stored and is
    // examined when a later outermost input ends.
    if (--m_presenter.m_inputDepth == 0 && std::uncaught_exceptions() == 0) m_presenter.CheckClose();
  }
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

 private:
  TFormPresenter& m_presenter;
};

TFormPresenter::TFormPresenter(std::string formName) : m_form(std::move(formName)) {
  m_form.SetListSelectionObserver(this);
}

// m_form is destroyed only after this body, so the observer is removed first; the list states can
// then no longer call a presenter that is being destroyed.
TFormPresenter::~TFormPresenter() { m_form.SetListSelectionObserver(nullptr); }

// Reports a selection change made on the list's state as a SelectItem event. Without a bound
// handler it returns before looking up the index, and an item that is not found in the list fires
// nothing.
void TFormPresenter::ListSelectionChanged(TListViewState& list, TListItem& item) {
  if (!HasHandler(list.Name, TEventKind::SelectItem)) return;
  TFormEvent event(TEventKind::SelectItem, list.Name);
  event.Index = list.IndexOf(&item);
  event.Selected = item.Selected;
  if (event.Index >= 0) Fire(event);
}

// Binding the same control and kind again replaces the former handler. The control's name is not
// checked against the form, so a misspelt name simply never fires. The name "" binds the form's
// own key and resize events.
void TFormPresenter::On(std::string_view control, TEventKind kind, TEventHandler handler) {
  auto it = m_handlers.find(control);
  if (it == m_handlers.end()) it = m_handlers.emplace(std::string(control), std::map<TEventKind, TEventHandler>()).first;
  it->second[kind] = std::move(handler);
}

bool TFormPresenter::HasHandler(std::string_view control, TEventKind kind) const {
  auto it = m_handlers.find(control);
  if (it == m_handlers.end()) return false;
  auto h = it->second.find(kind);
  // An empty function counts as no handler, so binding one switches the event off again.
  return h != it->second.end() && h->second;
}

// The result tells whether a handler ran, not what it decided; its decision is in the event's
// fields. Callers use this difference, as ClickCommand does when it falls back to the action.
bool TFormPresenter::Fire(TFormEvent& event) {
  // Makes an event fired outside any input method count as input too, so a handler that calls
  // Close finishes before the form closes.
  TInput input(*this);
  auto it = m_handlers.find(event.Control);
  if (it == m_handlers.end()) return false;
  auto h = it->second.find(event.Kind);
  if (h == it->second.end() || !h->second) return false;
  TEventHandler handler = h->second;  // the handler may bind another in its place
  handler(event);
  return true;
}

void TFormPresenter::Create() {
  if (m_created) return;
  // Set before FormCreate, so that a nested call of Create returns at once instead of creating
  // twice.
  m_created = true;
  FormCreate();
}

void TFormPresenter::BeginShow(bool modal) {
  Create();
  TInput input(*this);
  // The leftovers of an earlier showing are cleared before FormShow runs. Otherwise an old result
  // would close the form as soon as this call ends, while a result set in FormShow itself must
  // survive and does close it.
  m_form.ModalResult = ModalResult::None;
  m_closeRequested = false;
  m_showing = true;
  m_modal = modal;
  FormShow();
  FormActivate();
}

// Ends the showing without asking FormCloseQuery or running FormClose. ModalResult is left as it
// is, so it can still be read afterwards.
void TFormPresenter::EndShow() {
  m_showing = false;
  m_closeRequested = false;
}

// A modal form closes through its result and a modeless one through the flag, so modalResult has
// no effect on a modeless form. Passing ModalResult::None to a modal form requests nothing.
void TFormPresenter::Close(int modalResult) {
  if (m_modal)
    m_form.ModalResult = modalResult;
  else
    m_closeRequested = true;
  // Inside an input call the destructor of the outermost TInput makes this check after the
  // handlers have returned. Outside one nothing else would make it.
  if (m_inputDepth == 0) CheckClose();
}

void TFormPresenter::CheckClose() {
  // The depth is already 0 when TInput calls this, so an event fired within FormCloseQuery would
  // reach this method again at its end. m_closing stops that from asking a second time.
  if (!m_showing || m_closing) return;
  if (m_modal ? m_form.ModalResult == ModalResult::None : !m_closeRequested) return;
  m_closeRequested = false;
  m_closing = true;
  bool allowed = false;
  try {
    allowed = FormCloseQuery();
  } catch (...) {
    // An exception counts as a refusal. If m_closing stayed set, no later attempt could close the
    // form.
    m_closing = false;
    m_form.ModalResult = ModalResult::None;
    throw;
  }
  m_closing = false;
  if (!allowed) {
    // Without this reset the refused result would still be there after the next input, and the
    // user would be asked again each time.
    m_form.ModalResult = ModalResult::None;
    return;
  }
  // Cleared before FormClose, so that events fired while closing cannot start another close.
  // ModalResult keeps its value as the answer of the modal form.
  m_showing = false;
  FormClose();
}

// A Click handler bound to the control takes the place of its action; the action runs only when no
// handler was found. The answer is true even when neither exists.
bool TFormPresenter::ClickCommand(std::string_view control, const std::string& action) {
  TFormEvent event(TEventKind::Click, std::string(control));
  if (!Fire(event) && !action.empty()) Execute(action);
  return true;
}

bool TFormPresenter::Click(std::string_view name) {
  TInput input(*this);
  TControlState* control = m_form.FindControl(name);
  if (!control || !m_form.IsUsable(name)) return false;
  switch (control->Kind) {
    case TControlKind::Button: {
      auto& button = static_cast<TButtonState&>(*control);
      // A button linked to an action is only as usable as that action: a disabled action blocks
      // the click even when the button itself is enabled.
      if (!button.Action.empty() && !m_form.IsUsable(button.Action)) return false;
      // Set before the handler runs, so the handler can replace the result or reset it to None to
      // keep the form open. The close check follows only when the outermost input ends.
      if (button.ModalResult != ModalResult::None) m_form.ModalResult = button.ModalResult;
      return ClickCommand(name, button.Action);
    }
    case TControlKind::MenuItem: {
      auto& item = static_cast<TMenuItemState&>(*control);
      if (!item.Action.empty() && !m_form.IsUsable(item.Action)) return false;
      return ClickCommand(name, item.Action);
    }
    case TControlKind::ToolButton: {
      auto& button = static_cast<TToolButtonState&>(*control);
      if (!button.Action.empty() && !m_form.IsUsable(button.Action)) return false;
      return ClickCommand(name, button.Action);
    }
    case TControlKind::SpeedButton: {
      auto& button = static_cast<TSpeedButtonState&>(*control);
      if (!button.Action.empty() && !m_form.IsUsable(button.Action)) return false;
      // Flipped before the event, so the handler reads the new state.
      if (button.Toggle) button.Down = !button.Down;
      return ClickCommand(name, button.Action);
    }
    case TControlKind::Action: return Execute(name);
    case TControlKind::CheckBox: static_cast<TCheckBoxState&>(*control).UserToggle(); break;
    case TControlKind::RadioButton: {
      // The former state is taken before CheckRadio changes it. A click on a button that was
      // already checked succeeds but fires no Click event.
      const bool was = static_cast<TRadioButtonState&>(*control).Checked;
      m_form.CheckRadio(name);
      if (was) return true;
      break;
    }
    default: break;
  }
  TFormEvent event(TEventKind::Click, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::SpinButton(std::string_view name, bool up) {
  TInput input(*this);
  auto* spin = m_form.Find<TSpinEditState>(name);
  if (!spin || !m_form.IsUsable(name) || spin->ReadOnly) return false;
  // With a Click handler bound, the arrow only reports its direction and the handler does the
  // stepping. Without one the value changes here: value 5 and increment 2 give 3 for the down
  // arrow, followed by a Change event.
  if (HasHandler(name, TEventKind::Click)) {
    TFormEvent event(TEventKind::Click, std::string(name));
    event.Index = up ? 1 : 0;
    Fire(event);
  } else {
    spin->SetValue(spin->Value + (up ? spin->Increment : -spin->Increment));
    TFormEvent event(TEventKind::Change, std::string(name));
    Fire(event);
  }
  return true;
}

bool TFormPresenter::UpDownClick(std::string_view name, bool up) {
  TInput input(*this);
  auto* upDown = m_form.Find<TUpDownState>(name);
  if (!upDown || !m_form.IsUsable(name)) return false;
  // The edit's number is the position the arrow starts from.
  int position = upDown->Position;
  if (auto* edit = m_form.Find<TEditState>(upDown->Associate)) {
    const std::string& text = edit->Text;
    int value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be a number. "12" replaces the stored position, while "12a", " 12" and
    // an empty text leave Position in force.
    if (auto [p, ec] = std::from_chars(text.data(), end, value); ec == std::errc() && p == end && !text.empty())
      position = value;
  }
  // std::clamp needs a lower bound that is not above the upper one, so a Max below Min is raised
  // to Min. With range 0 to 10, increment 3 and the text "15", the start becomes 10 and the down
  // arrow gives 7.
  position = std::clamp(position, upDown->Min, std::max(upDown->Min, upDown->Max));
  const int next = std::clamp(position + (up ? upDown->Increment : -upDown->Increment), upDown->Min,
                              std::max(upDown->Min, upDown->Max));
  // At the end of the range the arrow does nothing: no event is fired and the answer is false.
  if (next == position) return false;
  upDown->Position = next;
  // The edit receives the number before the Click event, so a handler reading either control finds
  // the new value. No Change event is fired for the edit.
  if (auto* edit = m_form.Find<TEditState>(upDown->Associate)) edit->Text = std::to_string(next);
  TFormEvent event(TEventKind::Click, std::string(name));
  event.Index = up ? 1 : 0;
  Fire(event);
  return true;
}

bool TFormPresenter::DoubleClick(std::string_view name, int index) {
  TInput input(*this);
  if (!m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::DoubleClick, std::string(name));
  event.Index = index;
  Fire(event);
  return true;
}

// Only announces a change: the caller must have written the new value into the control's state
// already, as TypeCharacter does.
bool TFormPresenter::Change(std::string_view name) {
  TInput input(*this);
  if (!m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::Change, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::Focus(std::string_view name, int key, uint32_t shift) {
  TInput input(*this);
  // Every request counts, including one that is refused or names the control already focused. That
  // is how a call of Focus from within an Exit handler is noticed below, even when it asks for the
  // former control.
  ++m_focusRequests;
  if (!m_form.IsUsable(name)) return false;
  if (m_form.ActiveControl == name) return true;
  const std::string former = m_form.ActiveControl;
  // Taken after this call's own increment. If the count is 8 here and the Exit handler calls
  // Focus, it becomes 9 and this move is abandoned.
  const int requests = m_focusRequests;
  if (TControlState* old = m_form.FindControl(former)) {
    TFormEvent exit(TEventKind::Exit, former);
    if (old->Kind == TControlKind::StringGrid) {
      auto& grid = static_cast<TStringGridState&>(*old);
      exit.Col = grid.Col;
      exit.Row = grid.Row;
      // The current cell may lie outside the grid, for instance when it has no rows; Text then
      // stays empty.
      if (grid.Col < grid.ColCount() && grid.Row < grid.RowCount()) exit.Text = grid.Cell(grid.Col, grid.Row);
    } else if (old->Kind == TControlKind::CellGrid) {
      exit.Col = static_cast<TCellGridState&>(*old).Col;
      exit.Row = static_cast<TCellGridState&>(*old).Row;
    }
    Fire(exit);
    // The handler kept the focus (or moved it elsewhere): the move ends there.
    if (m_focusRequests != requests || m_form.ActiveControl != former) return false;
  }
  // Set before the Enter event, so its handler already sees the new focus and can move it on with
  // another Focus call.
  m_form.ActiveControl = std::string(name);
  TFormEvent enter(TEventKind::Enter, std::string(name));
  enter.Key = key;
  enter.Shift = shift;
  Fire(enter);
  return true;
}

bool TFormPresenter::SelectItem(std::string_view name, int index, bool selected) {
  TInput input(*this);
  auto* list = m_form.Find<TListViewState>(name);
  if (!list || !m_form.IsUsable(name) || index < 0 || index >= list->Count()) return false;
  TListItem& item = list->Item(index);
  if (selected) {
    // Selecting also moves the list's focus mark, leaving it on this item alone. Deselecting an
    // item does not touch the mark.
    for (int i = 0; i < list->Count(); ++i) list->Item(i).Focused = &list->Item(i) == &item;
    // Heard at once: a handler may change the list.
    for (int i = 0; i < list->Count() && !list->MultiSelect; ++i)
      if (TListItem& other = list->Item(i); &other != &item) other.Selected = false;
    // Handlers called while the other items were deselected may have inserted or removed rows, so
    // the old index can be stale. When the item is gone its reference must not be used any more.
    index = list->IndexOf(&item);
    if (index < 0) return true;
  }
  // This path fires its own SelectItem event below. A plain assignment would go the way of
  // ListSelectionChanged and report the same selection twice.
  item.Selected.SetQuietly(selected);
  TFormEvent event(TEventKind::SelectItem, std::string(name));
  event.Index = index;
  event.Selected = selected;
  Fire(event);
  return true;
}

bool TFormPresenter::ColumnClick(std::string_view name, int column) {
  TInput input(*this);
  auto* list = m_form.Find<TListViewState>(name);
  if (!list || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::ColumnClick, std::string(name));
  event.Index = column;
  Fire(event);
  return true;
}

bool TFormPresenter::EditCaption(std::string_view name, int index) {
  TInput input(*this);
  auto* list = m_form.Find<TListViewState>(name);
  if (!list || list->ReadOnly || !m_form.IsUsable(name) || index < 0 || index >= list->Count()) return false;
  TListItem& item = list->Item(index);
  // Editing is started only when it is not already running for this item, since the program may
  // have begun it before the view opens the editor.
  if (list->Editing() != &item) list->EditCaption(item);
  list->ClearEditRequest();  // the user's editor is open already
  return true;
}

bool TFormPresenter::EndEditCaption(std::string_view name, std::string text) {
  TInput input(*this);
  auto* list = m_form.Find<TListViewState>(name);
  TListItem* item = list ? list->Editing() : nullptr;
  if (!item) return false;
  // Editing ends and the request is cleared before the event, so a handler can start editing
  // another item without having its request wiped out.
  list->EndEditing();
  list->ClearEditRequest();
  TFormEvent event(TEventKind::Edited, std::string(name));
  event.Index = list->IndexOf(item);
  // The handler may rewrite this text; what it leaves in the event becomes the caption. The item
  // pointer may dangle after Fire, so it is followed only once IndexOf has found it again.
  event.Text = std::move(text);
  Fire(event);
  // The handler may have deleted the item.
  if (list->IndexOf(item) >= 0) item->Caption = std::move(event.Text);
  return true;
}

// No Edited event is fired, and the caption keeps its text because the editor's text never reached
// the item.
bool TFormPresenter::CancelEditCaption(std::string_view name) {
  TInput input(*this);
  auto* list = m_form.Find<TListViewState>(name);
  if (!list || !list->IsEditing()) return false;
  list->EndEditing();
  list->ClearEditRequest();
  return true;
}

bool TFormPresenter::EditNode(std::string_view name, TTreeNode& node) {
  TInput input(*this);
  auto* tree = m_form.Find<TTreeViewState>(name);
  if (!tree || tree->ReadOnly || !m_form.IsUsable(name) || !tree->Contains(&node)) return false;
  TFormEvent event(TEventKind::Editing, std::string(name));
  const TTreeNode* selected = tree->Selected;
  // The Editing event carries no index or node, so the node is selected first and the handler
  // finds it as the tree's selection.
  tree->Selected = &node;
  Fire(event);
  if (!event.Allow || !tree->Contains(&node)) {
    // On refusal the former selection returns, but only if the handler has not removed that node
    // from the tree.
    if (tree->Contains(selected)) tree->Selected = const_cast<TTreeNode*>(selected);
    return false;
  }
  tree->EditNode(node);
  tree->ClearEditRequest();  // the user's editor is open already
  return true;
}

bool TFormPresenter::EndEditNode(std::string_view name, std::string text) {
  TInput input(*this);
  auto* tree = m_form.Find<TTreeViewState>(name);
  TTreeNode* node = tree ? tree->Editing() : nullptr;
  if (!node) return false;
  TFormEvent event(TEventKind::Edited, std::string(name));
  event.Text = std::move(text);
  Fire(event);
  // The handler may have deleted the node.
  if (tree->Contains(node)) node->Text = std::move(event.Text);
  // Comes after the event, unlike in EndEditCaption: the event does not name the node, so the
  // handler needs the tree's Editing to still answer it.
  tree->EndEditing();
  return true;
}

bool TFormPresenter::CancelEditNode(std::string_view name) {
  TInput input(*this);
  auto* tree = m_form.Find<TTreeViewState>(name);
  if (!tree || !tree->Editing()) return false;
  tree->EndEditing();
  return true;
}

bool TFormPresenter::StartDrag(std::string_view name) {
  TInput input(*this);
  auto* tree = m_form.Find<TTreeViewState>(name);
  // The dragged node is the tree's selection, so a drag cannot start unless the selected node
  // belongs to the tree.
  if (!tree || !tree->DragNodes || !m_form.IsUsable(name) || !tree->Contains(tree->Selected)) return false;
  TFormEvent event(TEventKind::StartDrag, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::DropNode(std::string_view name, TTreeNode* target, uint32_t shift) {
  TInput input(*this);
  auto* tree = m_form.Find<TTreeViewState>(name);
  if (!tree || !tree->DragNodes || !m_form.IsUsable(name)) return false;
  // A target that is not in this tree becomes null, which the handler sees as a drop on no node.
  tree->DropTarget = tree->Contains(target) ? target : nullptr;
  TFormEvent event(TEventKind::EndDrag, std::string(name));
  event.Shift = shift;
  Fire(event);
  // Cleared after the event, so that no pointer to a node remains that the handler or later code
  // may delete.
  tree->DropTarget = nullptr;
  return true;
}

bool TFormPresenter::DragOver(std::string_view name, int x, int y) {
  TInput input(*this);
  // This overload serves the form's own drag, so it refuses everything while DragSource is empty.
  if (m_form.DragSource.empty() || !m_form.FindControl(name) || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::DragOver, std::string(name));
  event.Text = m_form.DragSource;
  event.X = x;
  event.Y = y;
  // Events start with Allow true. Reset here, a control without a DragOver handler refuses the
  // drop instead of accepting it.
  event.Allow = false;
  Fire(event);
  return event.Allow;
}

void TFormPresenter::OpenPopup(std::string_view menu, std::string_view control, int x, int y) {
  if (!m_form.Find<TPopupMenuState>(menu)) return;
  TFormEvent popup(TEventKind::Popup, std::string(menu));
  // Fired before the request is stored, so the handler can adapt the menu's items before anyone
  // acts on PopupRequest.
  Fire(popup);
  m_form.PopupRequest = TPopupRequest{std::string(menu), std::string(control), x, y};
}

// Works for combo boxes and radio groups; other kinds answer false. Choosing the current item
// again still fires the events.
bool TFormPresenter::ChooseItem(std::string_view name, int index) {
  TInput input(*this);
  TControlState* control = m_form.FindControl(name);
  if (!control || !m_form.IsUsable(name)) return false;
  if (auto* combo = m_form.Find<TComboBoxState>(name)) {
    if (index < 0 || index >= static_cast<int>(combo->Items.size())) return false;
    combo->Select(index);
    TFormEvent click(TEventKind::Click, std::string(name));
    // A combo box fires Click and then Change, a radio group only Click. Both find the new choice
    // already in the state.
    Fire(click);
    TFormEvent change(TEventKind::Change, std::string(name));
    Fire(change);
    return true;
  }
  if (auto* group = m_form.Find<TRadioGroupState>(name)) {
    if (index < 0 || index >= static_cast<int>(group->Items.size())) return false;
    group->ItemIndex = index;
    TFormEvent click(TEventKind::Click, std::string(name));
    Fire(click);
    return true;
  }
  return false;
}

std::string TFormPresenter::ContextPopup(std::string_view name, int x, int y, int col, int row) {
  TInput input(*this);
  TControlState* control = m_form.FindControl(name);
  if (!control || !m_form.IsUsable(name)) return {};
  TFormEvent event(TEventKind::ContextPopup, std::string(name));
  event.X = x;
  event.Y = y;
  event.Col = col;
  event.Row = row;
  Fire(event);
  // No menu opens when the handler set Handled, when the control names none, or when the name is
  // not a popup menu of the form.
  if (event.Handled || control->PopupMenu.empty() || !m_form.Find<TPopupMenuState>(control->PopupMenu)) return {};
  // Copied, because the Popup handler may assign another menu to the control while this name is
  // still needed as the answer.
  const std::string menu = control->PopupMenu;
  TFormEvent popup(TEventKind::Popup, menu);
  Fire(popup);
  return menu;
}

// With KeyPreview the form's handler sees the key before the control's. Each may replace it, and 0
// drops it: when the form sets Key to 0, the control's handler is not called. The answer is the
// key that is left.
int TFormPresenter::RouteKey(TEventKind kind, std::string_view name, int key, uint32_t shift) {
  if (key != 0 && m_form.KeyPreview) {
    TFormEvent event(kind, "");
    event.Key = key;
    event.Shift = shift;
    Fire(event);
    key = event.Key;
  }
  if (key != 0 && !name.empty()) {
    TFormEvent event(kind, std::string(name));
    event.Key = key;
    event.Shift = shift;
    Fire(event);
    key = event.Key;
  }
  return key;
}

bool TFormPresenter::Key(std::string_view name, int& key, int& character, uint32_t shift, bool controlWantsKey) {
  TInput input(*this);
  // The incoming values are kept to tell a dropped key from one that was never there. A character
  // without a virtual key arrives with key 0 and must still be typed.
  const int pressed = key;
  const int typed = character;
  key = RouteKey(TEventKind::KeyDown, name, key, shift);
  // The grid moves only after the handlers, with the key they left, so a handler can stop or
  // redirect an arrow key.
  if (auto* cells = m_form.Find<TCellGridState>(name); key != 0 && cells && m_form.IsUsable(name) && MoveCell(*cells, key))
    key = 0;
  if (pressed != 0) {
    const auto* memo = m_form.Find<TMemoState>(name);
    // Return stays with a memo that wants it, and with any control whose view asks for the key;
    // otherwise it may press a button of the form.
    const bool wanted = controlWantsKey || (key == VirtualKey::Return && memo && memo->WantReturns);
    // When a button takes the key, the character is dropped as well and no KeyPress follows. When
    // no button takes it, the key goes on as ordinary typing.
    if ((key == VirtualKey::Return || key == VirtualKey::Escape) && !wanted && DialogKey(key)) {
      key = 0;
      character = 0;
      return false;
    }
  }
  character = RouteKey(TEventKind::KeyPress, name, character, shift);
  // True lets the control process the stroke. It becomes false when a key or a character that came
  // in nonzero has been set to 0.
  return !(pressed != 0 && key == 0) && !(typed != 0 && character == 0);
}

void TFormPresenter::KeyUp(std::string_view name, int key, uint32_t shift) {
  TInput input(*this);
  RouteKey(TEventKind::KeyUp, name, key, shift);
}

bool TFormPresenter::Type(std::string_view name, std::string_view text) {
  TInput input(*this);
  TControlState* control = m_form.FindControl(name);
  if (!control || !m_form.IsUsable(name)) return false;
  const TControlKind kind = control->Kind;
  const auto* combo = m_form.Find<TComboBoxState>(name);
  // Only controls with an editable text accept typing; a combo box qualifies only with the
  // DropDown style.
  if (kind != TControlKind::Edit && kind != TControlKind::SpinEdit && kind != TControlKind::Memo &&
      !(combo && combo->Style == TComboStyle::DropDown))
    return false;
  // The Exit handler of the former control may keep the focus. The check in the loop then ends the
  // typing before the first character.
  Focus(name);
  // Stepping by code point makes "é" one key stroke rather than one for each byte.
  for (char32_t point : Utf8CodePoints(text)) {
    const int character = static_cast<int>(point);
    // A handler may have hidden or disabled the control, or moved the focus.
    if (!m_form.IsUsable(name) || m_form.ActiveControl != name) break;
    TypeCharacter(*control, character == '\n' ? KeyChar::Return : character);
  }
  return true;
}

// Plays one whole stroke: KeyDown and KeyPress through Key, the edit itself, Change, then KeyUp.
// The edit uses typed, which handlers may have replaced, while KeyUp uses the key originally
// pressed.
bool TFormPresenter::TypeCharacter(TControlState& control, int character) {
  const int virtualKey = VirtualKeyOf(character);
  int key = virtualKey;
  int typed = character;
  bool changed = false;
  if (Key(control.Name, key, typed)) {
    switch (control.Kind) {
      case TControlKind::Edit: {
        auto& edit = static_cast<TEditState&>(control);
        if (edit.ReadOnly || typed == KeyChar::Return || typed == KeyChar::Escape) break;
        std::string text = edit.Text;
        // The stored caret and selection are limited to the text. Typing 'x' into "abcd" with
        // SelStart 1 and SelLength 2 removes "bc" and gives "axd" with the caret at 2.
        int caret = std::clamp(edit.SelStart, 0, static_cast<int>(text.size()));
        // A selection gives way to the typed character; Backspace only deletes it.
        const int selected = std::clamp(edit.SelLength, 0, static_cast<int>(text.size()) - caret);
        if (selected > 0 && (typed == KeyChar::Back || typed >= 32)) {
          text.erase(static_cast<size_t>(caret), static_cast<size_t>(selected));
          if (typed != KeyChar::Back) EditAtCaret(text, caret, typed, edit.MaxLength, edit.UpperCase);
          // Deleting the selection is already a change, even when EditAtCaret then refuses the new
          // character.
          changed = true;
        } else {
          changed = EditAtCaret(text, caret, typed, edit.MaxLength, edit.UpperCase);
        }
        if (changed) edit.UserEdit(text, caret);
        break;
      }
      case TControlKind::ComboBox: {
        auto& combo = static_cast<TComboBoxState&>(control);
        if (typed == KeyChar::Return || typed == KeyChar::Escape) break;
        // Typed text no longer stands for a list entry, so the selection of the list is dropped.
        // The caret is updated directly in SelStart.
        if ((changed = EditAtCaret(combo.Text, combo.SelStart, typed, combo.MaxLength, false))) combo.ItemIndex = -1;
        break;
      }
      case TControlKind::SpinEdit: {
        auto& spin = static_cast<TSpinEditState&>(control);
        if (spin.ReadOnly || spin.TextReadOnly || typed == KeyChar::Return || typed == KeyChar::Escape) break;
        std::string text = spin.Text;
        // No caret is read from the state here: typing goes to the end of the text, as it does for
        // the memo below.
        int caret = static_cast<int>(text.size());
        if ((changed = EditAtCaret(text, caret, typed, 0, false))) spin.UserText(text);
        break;
      }
      case TControlKind::Memo: {
        auto& memo = static_cast<TMemoState&>(control);
        if (memo.ReadOnly || typed == KeyChar::Escape) break;
        int caret = static_cast<int>(memo.Text.size());
        changed = EditAtCaret(memo.Text, caret, typed == KeyChar::Return ? '\n' : typed, memo.MaxLength, false);
        break;
      }
      default: break;
    }
  }
  // Fired after the new text is stored and before KeyUp, so both handlers read the finished text.
  if (changed) Change(control.Name);
  KeyUp(control.Name, virtualKey);
  return changed;
}

// True means the grid used the key, and Key then drops it. The move itself goes through
// SelectCell, whose handler can still refuse it.
bool TFormPresenter::MoveCell(TCellGridState& grid, int key) {
  int col = grid.Col;
  int row = grid.Row;
  switch (key) {
    case VirtualKey::Left: --col; break;
    case VirtualKey::Right: ++col; break;
    case VirtualKey::Up: --row; break;
    case VirtualKey::Down: ++row; break;
    case VirtualKey::Home: col = 0; break;
    case VirtualKey::End: col = grid.ColCount() - 1; break;
    default: return false;
  }
  // The grid takes the key also where the focused cell cannot move.
  if (grid.Contains(col, row) && (col != grid.Col || row != grid.Row)) SelectCell(grid.Name, col, row);
  return true;
}

bool TFormPresenter::SelectCell(std::string_view name, int col, int row) {
  TInput input(*this);
  // The current cell of a string grid (outside its fixed header) or of a cell grid.
  int* currentCol = nullptr;
  // The two pointers let both kinds of grid share the event and the assignment below; they stay
  // null when the name is neither.
  int* currentRow = nullptr;
  bool inside = false;
  if (auto* cells = m_form.Find<TCellGridState>(name)) {
    currentCol = &cells->Col;
    currentRow = &cells->Row;
    inside = cells->Contains(col, row);
  } else if (auto* grid = m_form.Find<TStringGridState>(name)) {
    currentCol = &grid->Col;
    currentRow = &grid->Row;
    // Fixed header cells cannot become current: with FixedRows 1, row 0 is refused.
    inside = col >= grid->FixedCols && col < grid->ColCount() && row >= grid->FixedRows && row < grid->RowCount();
  }
  if (!currentCol || !m_form.IsUsable(name) || !inside) return false;
  TFormEvent event(TEventKind::SelectCell, std::string(name));
  event.Col = col;
  event.Row = row;
  // Fired before the move, so the handler finds the cell being left in the grid and the wanted one
  // in the event. A refusal leaves the position unchanged.
  Fire(event);
  if (!event.Allow) return false;
  *currentCol = col;
  *currentRow = row;
  return true;
}

void TFormPresenter::LeaveCell(std::string_view name, int col, int row, std::string text) {
  TInput input(*this);
  auto* grid = m_form.Find<TStringGridState>(name);
  if (!grid) return;
  // Stored before the event, so a handler that reads the grid finds the edited text. The text is
  // copied here because it is moved into the event afterwards. A cell outside the grid stores
  // nothing, but its event still fires.
  if (col >= 0 && col < grid->ColCount() && row >= 0 && row < grid->RowCount()) grid->Cell(col, row) = text;
  TFormEvent event(TEventKind::LeaveCell, std::string(name));
  event.Col = col;
  event.Row = row;
  event.Text = std::move(text);
  Fire(event);
}

void TFormPresenter::PickList(std::string_view name, int col, int row) {
  TInput input(*this);
  auto* grid = m_form.Find<TStringGridState>(name);
  if (!grid) return;
  // Emptied first, so that choices filled in for another cell do not appear when the handler adds
  // none.
  grid->PickList.clear();
  TFormEvent event(TEventKind::PickList, std::string(name));
  event.Col = col;
  event.Row = row;
  Fire(event);
}

bool TFormPresenter::Timer(std::string_view name) {
  TInput input(*this);
  auto* timer = m_form.Find<TTimerState>(name);
  // A tick that arrives after the timer was disabled is ignored.
  if (!timer || !timer->Enabled) return false;
  TFormEvent event(TEventKind::Timer, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::Execute(std::string_view name) {
  TInput input(*this);
  auto* action = m_form.Find<TActionState>(name);
  // Callers such as a key shortcut need no check of their own, since a disabled action answers
  // false. An enabled one answers true even without a handler.
  if (!action || !action->Enabled) return false;
  TFormEvent event(TEventKind::Execute, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::DialogKey(int key) {
  TInput input(*this);
  std::string target;
  if (key == VirtualKey::Return) {
    const TControlState* active = m_form.FindControl(m_form.ActiveControl);
    // On Return a usable button that has the focus goes before the form's default button.
    target = active && active->Kind == TControlKind::Button && m_form.IsUsable(active->Name) ? active->Name
                                                                                            : m_form.DefaultButton;
  } else if (key == VirtualKey::Escape) {
    target = m_form.CancelButton;
  }
  if (target.empty() || !m_form.IsUsable(target)) return false;
  // A click can still be refused, for example by a disabled action. Key then treats the stroke as
  // not taken.
  return Click(target);
}

bool TFormPresenter::DialogChar(int character) {
  TInput input(*this);
  for (auto& control : m_form.Controls()) {
    const std::string* caption = nullptr;
    if (auto* b = dynamic_cast<TButtonState*>(control.get())) caption = &b->Caption;
    if (auto* c = dynamic_cast<TCheckBoxState*>(control.get())) caption = &c->Caption;
    if (auto* r = dynamic_cast<TRadioButtonState*>(control.get())) caption = &r->Caption;
    if (auto* s = dynamic_cast<TSpeedButtonState*>(control.get())) caption = &s->Caption;
    // The first usable match in the order of the controls wins. Unusable ones are passed over, so
    // two controls can share a letter when only one is usable at a time. Returning at once also
    // ends the loop before a handler's changes to the controls could disturb it.
    if (caption && HasAccelerator(*caption, character) && m_form.IsUsable(control->Name)) return Click(control->Name);
  }
  return false;
}

bool TFormPresenter::MouseDown(std::string_view name) {
  TInput input(*this);
  if (!m_form.FindControl(name) || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::MouseDown, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::MouseUp(std::string_view name) {
  TInput input(*this);
  // Unlike MouseDown this does not ask whether the control is usable: the press may have disabled
  // it, and its handler still gets the matching release.
  if (!m_form.FindControl(name)) return false;
  TFormEvent event(TEventKind::MouseUp, std::string(name));
  Fire(event);
  return true;
}

bool TFormPresenter::CellGridMouse(TEventKind kind, std::string_view name, TMouseButton button, TCellPoint at,
                                   uint32_t shift) {
  TInput input(*this);
  const auto* box = m_form.Find<TPaintBoxState>(name);
  if (!box && !m_form.Find<TCellGridState>(name)) return false;
  // Only a press needs a usable control. Moves and releases are still delivered when the control
  // was disabled in between.
  if (kind == TEventKind::MouseDown && !m_form.IsUsable(name)) return false;
  TFormEvent event(kind, std::string(name));
  // A paint box finds the figure under the pointer itself; for a cell grid Index keeps its -1.
  if (box) event.Index = box->FigureAt(at.X, at.Y);
  event.Button = button;
  event.Col = at.Col;
  event.Row = at.Row;
  event.X = at.X;
  event.Y = at.Y;
  event.Shift = shift;
  Fire(event);
  return true;
}

bool TFormPresenter::MouseDown(std::string_view grid, TMouseButton button, TCellPoint at, uint32_t shift) {
  return CellGridMouse(TEventKind::MouseDown, grid, button, at, shift);
}

bool TFormPresenter::MouseMove(std::string_view grid, TCellPoint at, uint32_t shift) {
  return CellGridMouse(TEventKind::MouseMove, grid, TMouseButton::None, at, shift);
}

bool TFormPresenter::MouseUp(std::string_view grid, TMouseButton button, TCellPoint at, uint32_t shift) {
  return CellGridMouse(TEventKind::MouseUp, grid, button, at, shift);
}

bool TFormPresenter::ListMouseDown(std::string_view name, TMouseButton button, int index, uint32_t shift) {
  TInput input(*this);
  if (!m_form.Find<TListViewState>(name) || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::MouseDown, std::string(name));
  event.Button = button;
  event.Index = index;
  event.Shift = shift;
  // Without a handler that sets Allow, pressing the button on the list cannot begin a drag.
  event.Allow = false;
  Fire(event);
  return event.Allow;
}

bool TFormPresenter::DragOver(std::string_view name, std::string_view source, const TDragPlace& place) {
  TInput input(*this);
  if (!m_form.Find<TListViewState>(name) || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::DragOver, std::string(name));
  event.Source = source;
  event.Index = place.Index;
  event.ItemTop = place.ItemTop;
  event.RowHeight = place.RowHeight;
  event.ClientHeight = place.ClientHeight;
  // As in the other overload, a list refuses the drop unless its handler sets Allow. Source may be
  // empty here, for a drag from elsewhere.
  event.Allow = false;
  Fire(event);
  return event.Allow;
}

// Does not ask again whether the drop is allowed, so it should follow a DragOver on the same list
// that answered true.
bool TFormPresenter::DragDrop(std::string_view name, std::string_view source, int index) {
  TInput input(*this);
  if (!m_form.Find<TListViewState>(name) || !m_form.IsUsable(name)) return false;
  TFormEvent event(TEventKind::DragDrop, std::string(name));
  event.Source = source;
  event.Index = index;
  Fire(event);
  return true;
}

bool TFormPresenter::Resize(std::string_view name, int width, int height) {
  TInput input(*this);
  // The empty name stands for the form itself and needs no lookup; any other name must be a panel.
  if (!name.empty() && !m_form.Find<TPanelState>(name)) return false;
  TFormEvent event(TEventKind::Resize, std::string(name));
  event.Width = width;
  event.Height = height;
  Fire(event);
  return true;
}
