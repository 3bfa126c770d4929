// TFormEvent: one event of a form, addressed to a control by its name ("" for
// the form's own key events). Handlers read and change its fields: they clear
// Key to drop a key, set Allow false to refuse a cell or a close, set Handled
// to take a context request.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_types.h"

enum class TEventKind : uint8_t {
  Click,         // spin edits and up-down controls: an arrow (SpinButton, UpDownClick), Index 1 up, 0 down;
                 // list views: the left button went up over the list (also on empty space)
  DoubleClick,   // Index: the list item under the mouse, -1 on empty space
  Change,        // the user changed the control's value
  Enter,         // the control gets the focus; Key VirtualKey::Tab when Tab moved it (Shift: Shift+Tab)
  Exit,          // the control loses the focus (grids: Col, Row and Text of the current cell)
  SelectItem,    // Index and Selected: a list item's selection changed
  ColumnClick,   // Index: the column header clicked
  ContextPopup,  // X, Y in the control (-1, -1 from the keyboard); grids also Col, Row
  Popup,         // a popup menu is about to open
  KeyDown,       // Key: virtual key number; Shift
  KeyPress,      // Key: the character
  KeyUp,         // Key: virtual key number; Shift
  SelectCell,    // Col, Row: the cell the user moves to; Allow false refuses it
  LeaveCell,     // Col, Row, Text: the cell the user leaves and its edited text
  PickList,      // Col, Row: fill the grid's PickList for this cell's editor
  Timer,         // a timer fired
  Execute,       // an action runs
  MouseDown,     // the mouse button goes down on the control (cell grids: Button, Col, Row, X, Y, Shift;
                 // list views: Button, Index of the item pressed or -1, Shift; Allow (false on entry)
                 // set lets a drag of the list begin once the pointer passes the drag threshold;
                 // paint boxes: Button, X, Y, Shift and the figure there in Index)
  MouseUp,       // the mouse button that went down on the control goes up (cell grids, paint boxes: as MouseDown)
  MouseMove,     // the pointer moves on a cell grid: Col, Row, X, Y, Shift
  Edited,        // Index, Text: the user ended editing a list item's caption in place; the
                 // caption becomes Text as the handler leaves it (trees: the node being edited)
  Editing,       // a tree's in-place editing is about to begin for the node; Allow false refuses it
  StartDrag,     // a tree's selected node begins to be dragged
  EndDrag,       // a tree's dragged node is dropped: DropTarget of the tree, Shift the keys held
  DragOver,      // a drag passes over a control. Over a list view: Source, Index of the item under the
                 // pointer or -1, ItemTop, RowHeight, ClientHeight; over another control during the
                 // form's own drag: Text (its DragSource), X, Y. Allow (false on entry) set takes the drop
  DragDrop,      // a drag is dropped on a list view where DragOver took it: Source, Index
  Resize,        // a panel or the form ("") got a new size: Width, Height
};

const char* EventKindName(TEventKind kind);

// Where a drag is over a list view: the item under the pointer (-1 none), its
// top and a row's height in the list's client area, and that area's height.
struct TDragPlace {
  int Index = -1;
  int ItemTop = 0;
  int RowHeight = 0;
  int ClientHeight = 0;
};

struct TFormEvent {
  TFormEvent(TEventKind kind, std::string control) : Kind(kind), Control(std::move(control)) {}

  TEventKind Kind;
  std::string Control;
  int Key = 0;
  uint32_t Shift = ShiftNone;  // TShiftState bits
  int Index = -1;
  bool Selected = false;
  int Col = -1;
  int Row = -1;
  int X = -1;
  int Y = -1;
  TMouseButton Button = TMouseButton::None;
  std::string Text;
  std::string Source;  // the control a drag began on, "" for one from elsewhere
  int Width = -1;
  int Height = -1;
  // Where the item under a drag lies: its top and a row's height in the list's
  // client area, and that area's height.
  int ItemTop = 0;
  int RowHeight = 0;
  int ClientHeight = 0;
  bool Allow = true;
  bool Handled = false;
};
