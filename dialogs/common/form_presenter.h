// TFormPresenter: the logic of one form over its TFormState. A form's class
// derives from it, builds its controls in its constructor, binds handlers to
// events by control name (On) and overrides the life-cycle handlers.
//
// The input calls below are what the user does. The Qt host calls them after
// copying the widgets' values into the form state, and copies the state back
// to the widgets after each; headless tests call them directly. Each answers
// false when the control cannot take the input (it is missing, or it or one of
// its containers is hidden or disabled). When the outermost input call ends
// with a modal result set (or a close asked for), the form's close query runs
// and, if it agrees, the form closes; otherwise the modal result goes back to 0.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/common/form_event.h"
#include "dialogs/common/form_state.h"

struct TTreeNode;

using TEventHandler = std::function<void(TFormEvent&)>;

// The virtual key that types the character on a US keyboard; characters
// beyond it share kOtherCharacterKey; 0 for none.
inline constexpr int kOtherCharacterKey = 223;
int VirtualKeyOfCharacter(int character);

// What shows a form on the screen (the Qt host's window). The presenter owns
// it, so the window lives as long as the form and keeps its controls between
// showings.
class IFormView {
 public:
  virtual ~IFormView() = default;
  // Copies the form state to the widgets now.
  virtual void Refresh() = 0;
};

class TFormPresenter : private IListSelectionObserver {
 public:
  explicit TFormPresenter(std::string formName);
  virtual ~TFormPresenter();
  TFormPresenter(const TFormPresenter&) = delete;
  TFormPresenter& operator=(const TFormPresenter&) = delete;

  const std::string& Name() const { return m_form.Name(); }
  TFormState& Form() { return m_form; }
  const TFormState& Form() const { return m_form; }

  IFormView* View() const { return m_view.get(); }
  void SetView(std::unique_ptr<IFormView> view) { m_view = std::move(view); }
  // Copies the form state to its view, for changes made outside an input call
  // (input calls are followed by a copy anyway).
  void Refresh() {
    if (m_view) m_view->Refresh();
  }

  // Binds the handler of an event of a control ("" for the form's own key
  // events); a second binding of the same pair replaces the first.
  void On(std::string_view control, TEventKind kind, TEventHandler handler);
  bool HasHandler(std::string_view control, TEventKind kind) const;
  // Runs the bound handler, if any; answers whether there was one.
  bool Fire(TFormEvent& event);

  // Life cycle. Create runs FormCreate once (the form registry calls it).
  void Create();
  bool IsCreated() const { return m_created; }
  // Starts a showing: modal result 0, FormShow, then FormActivate.
  void BeginShow(bool modal);
  bool IsShowing() const { return m_showing; }
  // Ends the showing without a close query (the window went away).
  void EndShow();
  bool IsModal() const { return m_modal; }
  int ModalResult() const { return m_form.ModalResult; }
  // Ends a modal showing with the result (a non-modal form just closes); the
  // close query still decides.
  void Close(int modalResult = ModalResult::Cancel);
  // Keeps the form open after a refused OK: the modal result goes back to 0.
  void KeepOpen() { m_form.ModalResult = ModalResult::None; }

  // User input.
  bool Click(std::string_view control);
  bool DoubleClick(std::string_view control, int index = -1);
  bool Change(std::string_view control);
  // A spin edit's up (or down) button: with a Click handler on the spin edit
  // the handler steps the value (Click, Index 1 up, 0 down); without one the
  // value steps by the increment. False when the spin edit is not usable.
  bool SpinButton(std::string_view spinEdit, bool up);
  // An arrow of an up-down control (TUpDownState): the number steps in its
  // edit and Click follows; false when nothing changed (the end of the range)
  // or the control is not usable.
  bool UpDownClick(std::string_view upDown, bool up);
  // The focus moves to the control: Exit of the active control, then Enter.
  // An Exit handler that focuses a control itself (its own, to keep the
  // focus) ends the move there; the answer is then false.
  // key is VirtualKey::Tab when the Tab key moved the focus (shift ShiftShift
  // for Shift+Tab); the Enter event carries both.
  bool Focus(std::string_view control, int key = 0, uint32_t shift = ShiftNone);
  // The user selects (or deselects) the list's item; in a list without
  // MultiSelect the others lose the selection first. SelectItem is raised for
  // the item whether or not its selection changed, and for each other item
  // that changed (list_view_state.h: the program's changes raise it too).
  bool SelectItem(std::string_view listView, int index, bool selected = true);
  bool ColumnClick(std::string_view listView, int column);
  // In-place editing of a list item's caption (lists that are not ReadOnly):
  // the user starts it (a click on the selected item's caption), accepts the
  // edited text (Edited, then the caption becomes its Text) or cancels it.
  // The end calls answer false when no caption was being edited.
  bool EditCaption(std::string_view listView, int index);
  bool EndEditCaption(std::string_view listView, std::string text);
  bool CancelEditCaption(std::string_view listView);
  // The same for a tree's node captions (trees that are not ReadOnly): Editing
  // may refuse the start; Edited hands over the text, which becomes the caption
  // as the handler leaves it.
  bool EditNode(std::string_view tree, TTreeNode& node);
  bool EndEditNode(std::string_view tree, std::string text);
  bool CancelEditNode(std::string_view tree);
  // Dragging the selected node of a tree with DragNodes: StartDrag as it
  // begins, then EndDrag with the node it is dropped on (none: not on a node).
  bool StartDrag(std::string_view tree);
  bool DropNode(std::string_view tree, TTreeNode* target, uint32_t shift = ShiftNone);
  // Dragging a control within the form (a picture the user takes with the
  // mouse, or a button whose click starts it): BeginDrag makes it the form's
  // DragSource. While it lasts the host reports DragOver to the control under
  // the pointer that has a DragOver handler, with the point in that control;
  // the answer says whether a drop there is taken (false without a drag).
  // The next release of the mouse button (or, for a drag begun without a
  // button held, the next press) ends the drag: EndDragging.
  void BeginDrag(std::string source) { m_form.DragSource = std::move(source); }
  bool DragOver(std::string_view control, int x, int y);
  void EndDragging() { m_form.DragSource.clear(); }
  bool Dragging() const { return !m_form.DragSource.empty(); }
  // Opens the popup menu at (x, y) in the control: its Popup event now, the
  // menu itself once the input call is over (TFormState::PopupRequest).
  void OpenPopup(std::string_view menu, std::string_view control, int x, int y);
  // The user picks an item of a combo box or radio group.
  bool ChooseItem(std::string_view control, int index);
  // A context request at (x, y) in the control, (-1, -1) from the keyboard;
  // col and row name a grid's cell. Answers the popup menu to open after its
  // Popup event: the control's PopupMenu unless a handler took the request.
  std::string ContextPopup(std::string_view control, int x, int y, int col = -1, int row = -1);
  // One key pressed in the control: key down (the form's handler first with
  // key preview, then the control's), then Enter and Escape as the dialog keys
  // of the default and cancel buttons (unless the control wants them: a memo
  // with WantReturns, or what the host reports), then key press with the
  // character (0 for none). Key and character come back as the handlers left
  // them; the answer says whether the control still gets the key.
  bool Key(std::string_view control, int& key, int& character, uint32_t shift = ShiftNone,
           bool controlWantsKey = false);
  void KeyUp(std::string_view control, int key, uint32_t shift = ShiftNone);
  // Types text into an edit, editable combo box, spin edit or memo as the
  // keyboard would: per character Key, the change at the caret when the key
  // got through, Change and KeyUp ("\b" deletes before the caret).
  bool Type(std::string_view control, std::string_view text);
  // A grid's current cell moves (string and cell grids): SelectCell, which a
  // handler may refuse.
  bool SelectCell(std::string_view grid, int col, int row);
  // The user leaves a grid's cell with its edited text (stored in the cell first).
  void LeaveCell(std::string_view grid, int col, int row, std::string text);
  // A pick-list editor opens: the grid's PickList is emptied, then PickList.
  void PickList(std::string_view grid, int col, int row);
  bool Timer(std::string_view timer);
  bool Execute(std::string_view action);
  // Enter clicks the focused button or else the default button, Escape the
  // cancel button; answers whether a button was clicked.
  bool DialogKey(int key);
  // Clicks the button whose caption marks the character with "&".
  bool DialogChar(int character);
  // The mouse button goes down on a control, and up again after it went down
  // there (a held speed button); the release reaches the control even when
  // the press made it unusable. A click of the button follows its MouseUp.
  bool MouseDown(std::string_view control);
  bool MouseUp(std::string_view control);
  // The mouse on a cell grid: a button goes down on it, the pointer moves, the
  // button goes up; at is the cell under the pointer. Moves and the release
  // reach the grid even when it became unusable after the press. On a paint
  // box at.X and at.Y are the point; the event's Index is the figure there.
  bool MouseDown(std::string_view grid, TMouseButton button, TCellPoint at, uint32_t shift = ShiftNone);
  bool MouseMove(std::string_view grid, TCellPoint at, uint32_t shift = ShiftNone);
  bool MouseUp(std::string_view grid, TMouseButton button, TCellPoint at, uint32_t shift = ShiftNone);
  // A mouse button goes down on a list view over the item at index (-1 none),
  // after the selection followed the press; answers whether a drag of the list
  // may begin once the pointer passes the drag threshold (a MouseDown handler
  // allowed it).
  bool ListMouseDown(std::string_view listView, TMouseButton button, int index, uint32_t shift = ShiftNone);
  // A drag that began on source ("" elsewhere) passes over a list view at
  // place; answers whether a DragOver handler takes the drop there.
  bool DragOver(std::string_view listView, std::string_view source, const TDragPlace& place);
  // The drag is dropped on the list view over the item at index (-1 none).
  bool DragDrop(std::string_view listView, std::string_view source, int index);
  // A panel ("" the form itself) got a new size; a panel hears it also while
  // it is hidden or disabled.
  bool Resize(std::string_view panel, int width, int height);

 protected:
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}

 private:
  class TInput;
  void CheckClose();
  bool ClickCommand(std::string_view control, const std::string& action);
  bool TypeCharacter(TControlState& control, int character);
  // A key that moves a cell grid's focused cell; false for other keys.
  bool MoveCell(TCellGridState& grid, int key);
  bool CellGridMouse(TEventKind kind, std::string_view grid, TMouseButton button, TCellPoint at, uint32_t shift);
  // Key events go to the form first (with key preview), then to the control;
  // answers the key as the handlers left it.
  int RouteKey(TEventKind kind, std::string_view control, int key, uint32_t shift);
  // A list item's selection changed: SelectItem.
  void ListSelectionChanged(TListViewState& list, TListItem& item) override;

  TFormState m_form;
  std::map<std::string, std::map<TEventKind, TEventHandler>, std::less<>> m_handlers;
  bool m_created = false;
  bool m_showing = false;
  bool m_modal = false;
  bool m_closeRequested = false;
  bool m_closing = false;
  int m_inputDepth = 0;
  int m_focusRequests = 0;
  std::unique_ptr<IFormView> m_view;  // last: the view goes before the form state
};
